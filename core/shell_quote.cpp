#include "core/shell_quote.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace core {

namespace {

// Longer lines are kept only this far: no here-document delimiter the builder follows is longer.
constexpr std::size_t kLineKept = 4096;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isOperator(char c) { return c == ';' || c == '&' || c == '|' || c == '<' || c == '>' || c == '(' || c == ')'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Eight bytes at a time (names are mostly plain: whole words of them are passed over at once).
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

std::uint64_t wordAt(std::string_view v, std::size_t at) {
  std::uint64_t w = 0;
  std::memcpy(&w, v.data() + at, sizeof w);
  return w;
}
// Non-zero when a byte of w is zero (exact: no byte is reported that is not there).
constexpr std::uint64_t zeroByteIn(std::uint64_t w) { return (w - kOnes) & ~w & kHighs; }
// Non-zero when a byte of w equals b.
constexpr std::uint64_t byteIn(std::uint64_t w, unsigned char b) { return zeroByteIn(w ^ (kOnes * b)); }
// Non-zero when a byte of w is below 0x20 or is 0x7F (a byte from 0x80 up has its top bit, which
// ~w clears).
constexpr bool controlInWord(std::uint64_t w) { return (((w - kOnes * 0x20) & ~w & kHighs) | byteIn(w, 0x7F)) != 0; }

// Appends v with each ' written '\'' (closing the quote, an escaped quote, opening it again).
void appendReplacingQuote(std::string& out, std::string_view v) {
  for (std::size_t at = v.find('\''); at != std::string_view::npos; at = v.find('\'')) {
    out.append(v.substr(0, at));
    out += "'\\''";
    v.remove_prefix(at + 1);
  }
  out.append(v);
}

// The bytes a backslash escapes: inside "..." and in the body of a here-document that expands.
struct ByteSet {
  std::array<bool, 256> in{};
  bool doubleQuote = false;  // '"' is one of them ('$', '`' and '\' always are)
  constexpr explicit ByteSet(bool withDoubleQuote) : doubleQuote(withDoubleQuote) {
    for (const char c : std::string_view("$`\\")) in[static_cast<unsigned char>(c)] = true;
    in['"'] = withDoubleQuote;
  }
  [[nodiscard]] constexpr bool inWord(std::uint64_t w) const {
    return (byteIn(w, '$') | byteIn(w, '`') | byteIn(w, '\\') | (doubleQuote ? byteIn(w, '"') : 0)) != 0;
  }
};
constexpr ByteSet kDoubleQuoteSpecial(true);
constexpr ByteSet kHereDocumentSpecial(false);

// Appends v with a backslash before each of its bytes in special.
void appendEscaping(std::string& out, std::string_view v, const ByteSet& special) {
  std::size_t from = 0, i = 0;
  while (i < v.size()) {
    if (i + 8 <= v.size() && !special.inWord(wordAt(v, i))) {
      i += 8;
      continue;
    }
    const std::size_t end = std::min(i + 8, v.size());
    for (; i < end; ++i) {
      if (!special.in[static_cast<unsigned char>(v[i])]) continue;
      out.append(v.substr(from, i - from));
      out += '\\';
      from = i;  // the byte itself goes with the next stretch
    }
  }
  out.append(v.substr(from));
}

bool isArgumentContext(ShellContext c) {
  return c == ShellContext::Bare || c == ShellContext::DoubleQuoted || c == ShellContext::SingleQuoted;
}

// Appends the value v (not empty, without control characters) written for context (never
// Unsupported); dotSlash: "./" goes in front (a value that begins a word and begins with "-").
void appendQuoted(std::string& out, std::string_view v, ShellContext context, bool dotSlash) {
  const std::string_view prefix = dotSlash ? "./" : "";
  switch (context) {
    case ShellContext::Bare:
      out += '\'';
      out += prefix;
      appendReplacingQuote(out, v);
      out += '\'';
      return;
    case ShellContext::SingleQuoted:
      out += prefix;
      appendReplacingQuote(out, v);
      return;
    case ShellContext::DoubleQuoted:
      out += prefix;
      appendEscaping(out, v, kDoubleQuoteSpecial);
      return;
    case ShellContext::HereDocument:
      appendEscaping(out, v, kHereDocumentSpecial);
      return;
    case ShellContext::Comment:
    case ShellContext::HereDocumentLiteral:
    case ShellContext::Unsupported:
      out += v;
      return;
  }
}

std::string_view withoutLeadingTabs(std::string_view s) {
  const std::size_t i = s.find_first_not_of('\t');
  return i == std::string_view::npos ? std::string_view{} : s.substr(i);
}

}  // namespace

bool holdsControlCharacter(std::string_view value) {
  std::size_t i = 0;
  for (; i + 8 <= value.size(); i += 8) {
    if (controlInWord(wordAt(value, i))) return true;
  }
  for (; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

Quoted quoteForShell(std::string_view value, const QuoteOptions& options) {
  if (holdsControlCharacter(value)) return {.text = {}, .error = QuoteError::ControlCharacter};
  if (options.context == ShellContext::Unsupported) return {.text = {}, .error = QuoteError::UnsupportedContext};
  Quoted q;
  if (value.empty()) return q;  // Bare writes nothing; the quoted contexts have nothing to write
  const bool dotSlash = isArgumentContext(options.context) && options.beginsWord && value.front() == '-';
  q.text.reserve(value.size() + 4);
  appendQuoted(q.text, value, options.context, dotSlash);
  return q;
}

std::optional<std::string> shellArgument(std::string_view value) {
  if (value.empty()) return std::string("''");
  Quoted q = quoteForShell(value, {.context = ShellContext::Bare, .beginsWord = true});
  if (!q.ok()) return std::nullopt;
  return std::move(q.text);
}

// --- builder ---------------------------------------------------------------------------------

ShellScriptBuilder::ShellScriptBuilder() = default;

void ShellScriptBuilder::appendCode(std::string_view code) {
  text_ += code;
  for (const char c : code) state_.feed(c);
}

QuoteError ShellScriptBuilder::appendValue(std::string_view value) {
  if (holdsControlCharacter(value)) return QuoteError::ControlCharacter;
  if (value.empty()) return QuoteError::None;  // writes nothing, changes nothing
  if (state_.pending != Pending::None) return appendValueAfterPending(value);
  // The usual place: the value is written straight into the text, and the state moves on as it
  // would have by reading it (State::valueWritten), without reading it character by character.
  const ShellContext ctx = state_.context();
  if (ctx == ShellContext::Unsupported) return QuoteError::UnsupportedContext;
  const std::size_t start = text_.size();
  appendQuoted(text_, value, ctx, isArgumentContext(ctx) && state_.beginsWord() && value.front() == '-');
  const std::string_view written = std::string_view(text_).substr(start);
  if (const Frame* here = state_.hereBody(); here && couldEndHereDocument(*here, state_.line, written)) {
    text_.resize(start);
    return QuoteError::EndsHereDocument;
  }
  state_.valueWritten(written, ctx);
  return QuoteError::None;
}

QuoteError ShellScriptBuilder::appendTemplate(ShellTemplate& t, std::span<const std::string_view> values) {
  if (values.size() != t.values_) return QuoteError::UnsupportedContext;  // a caller's mistake: nothing written
  bool again = t.known_ && state_ == t.from_;
  for (std::size_t i = 0; again && i < values.size(); ++i) again = values[i].empty() == t.empty_[i];
  if (again) {
    const std::size_t start = text_.size();
    std::size_t v = 0;
    for (const ShellTemplate::Piece& p : t.pieces_) {
      if (!p.value) {
        text_ += p.code;
        continue;
      }
      const std::string_view value = values[v];
      const ShellTemplate::Landing at = t.landings_[v++];
      if (holdsControlCharacter(value)) {
        text_.resize(start);
        return QuoteError::ControlCharacter;
      }
      if (!value.empty())
        appendQuoted(text_, value, at.context, isArgumentContext(at.context) && at.beginsWord && value.front() == '-');
    }
    if (!t.cycle_) state_ = t.to_;
    return QuoteError::None;
  }
  // Piece by piece, noting where each value lands; it serves again only where no value met a
  // here-document's body (whose line a value's bytes may close) or a pending construct.
  mark();
  bool reusable = true;
  std::vector<ShellTemplate::Landing> landings(values.size());
  std::size_t v = 0;
  for (const ShellTemplate::Piece& p : t.pieces_) {
    if (!p.value) {
      appendCode(p.code);
      continue;
    }
    const std::string_view value = values[v];
    if (!value.empty()) {
      reusable = reusable && state_.pending == Pending::None && !state_.lost && state_.hereBody() == nullptr;
      landings[v] = {.context = state_.context(), .beginsWord = state_.beginsWord()};
    }
    if (const QuoteError e = appendValue(value); e != QuoteError::None) {
      backToMark();
      return e;
    }
    ++v;
  }
  t.known_ = reusable;
  if (reusable) {
    t.empty_.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) t.empty_[i] = values[i].empty();
    t.landings_ = std::move(landings);
    t.from_ = mark_.state;
    t.to_ = state_;
    t.cycle_ = t.from_ == t.to_;
  }
  return QuoteError::None;
}

void ShellTemplate::addCode(std::string_view code) {
  if (code.empty()) return;
  if (pieces_.empty() || pieces_.back().value) pieces_.push_back({});
  pieces_.back().code += code;
  known_ = false;
}

void ShellTemplate::addValue() {
  pieces_.push_back({.value = true});
  ++values_;
  known_ = false;
}

bool ShellScriptBuilder::couldEndHereDocument(const Frame& here, std::string_view line, std::string_view written) {
  // A line that could still become the closing delimiter must not depend on a name.
  const std::string whole = std::string(line) + std::string(written);
  const std::string_view seen = here.body.stripTabs ? withoutLeadingTabs(whole) : std::string_view(whole);
  return here.body.delimiter.compare(0, seen.size(), seen) == 0 && seen.size() <= here.body.delimiter.size();
}

// Right after "<" or "$(": the value decides what they are, so it is tried on a copy of the state,
// read character by character, and kept only when it leaves the script where it found it.
QuoteError ShellScriptBuilder::appendValueAfterPending(std::string_view value) {
  State probe = state_;
  // A redirection "<" or an opened "$(" is decided by any character but "(": a value is one.
  if (probe.pending == Pending::Less) {
    probe.pending = Pending::None;
  } else if (probe.pending == Pending::DollarParen) {
    probe.pending = Pending::None;
    probe.push(FrameKind::CommandSub);
  }
  const ShellContext ctx = probe.context();
  const Quoted q = quoteForShell(value, {.context = ctx, .beginsWord = probe.beginsWord()});
  if (!q.ok()) return q.error;
  if (const Frame* here = probe.hereBody(); here && couldEndHereDocument(*here, probe.line, q.text))
    return QuoteError::EndsHereDocument;
  const std::size_t depth = probe.frames.size();
  const FrameKind kind = probe.frames.back().kind;
  for (const char c : q.text) probe.feed(c);
  // The written value must leave the script where it found it; anything else is a fault of ours,
  // and refusing is the safe answer.
  if (probe.lost || probe.pending != Pending::None || probe.frames.size() != depth || probe.frames.back().kind != kind ||
      probe.context() != ctx)
    return QuoteError::UnsupportedContext;
  state_ = std::move(probe);
  text_ += q.text;
  return QuoteError::None;
}

ShellContext ShellScriptBuilder::context() const { return state_.context(); }

bool ShellScriptBuilder::atTopLevel() const {
  return !state_.lost && state_.pending == Pending::None && state_.frames.size() == 1 &&
         state_.frames.back().hereDocs.empty();
}

bool ShellScriptBuilder::sameStateAs(const ShellScriptBuilder& other) const { return state_ == other.state_; }

ShellScriptBuilder::Checkpoint ShellScriptBuilder::checkpoint() const { return {text_.size(), state_}; }

void ShellScriptBuilder::rollback(const Checkpoint& at) {
  if (at.size <= text_.size()) text_.resize(at.size);
  state_ = at.state;
}

void ShellScriptBuilder::mark() {
  mark_.size = text_.size();
  mark_.state = state_;  // assigned over the last mark: its memory serves again
}

void ShellScriptBuilder::backToMark() { rollback(mark_); }

std::string ShellScriptBuilder::takeText() {
  std::string out = std::move(text_);
  text_.clear();
  return out;
}

// --- the lexer ---------------------------------------------------------------------------------

// What reading text, a value written for ctx (not Unsupported, after no pending construct),
// character by character would do, in one step. Inside a here-document's body every character
// goes into the line. Inside the
// value's own quotes (Bare: '...', each ' as '\'') or the script's (SingleQuoted, DoubleQuoted),
// each character, or escaped character, makes the word beneath have content; a quote that a '\''
// closes and opens again leaves a quote frame like the one it replaces (only startsWord differs,
// and content() clears it either way), and the code frame's plain word is "!" (it already is inside
// the script's quotes). In a comment or a here-document's body, a character without a line break
// after a backslash changes nothing else. The text never holds a line break.
void ShellScriptBuilder::State::valueWritten(std::string_view text, ShellContext ctx) {
  if (line.size() < kLineKept && hereBody() != nullptr) line.append(text.substr(0, kLineKept - line.size()));
  switch (ctx) {
    case ShellContext::Bare: {
      Frame& f = frames.back();
      f.wordOpen = true;
      f.wordEmpty = false;
      f.plainWord = "!";
      return;
    }
    case ShellContext::DoubleQuoted:
    case ShellContext::SingleQuoted: content(); return;
    case ShellContext::Comment:
    case ShellContext::HereDocument:
    case ShellContext::HereDocumentLiteral:
    case ShellContext::Unsupported: return;
  }
}

bool ShellScriptBuilder::State::has(FrameKind kind) const {
  return std::any_of(frames.begin(), frames.end(), [kind](const Frame& f) { return f.kind == kind; });
}

const ShellScriptBuilder::Frame* ShellScriptBuilder::State::hereBody() const {
  for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    if (it->kind == FrameKind::HereBody) return &*it;
  return nullptr;
}

ShellContext ShellScriptBuilder::State::context() const {
  if (lost) return ShellContext::Unsupported;
  for (const Frame& f : frames) {
    if (f.kind == FrameKind::Parameter || f.kind == FrameKind::Backtick || f.kind == FrameKind::Arithmetic)
      return ShellContext::Unsupported;
  }
  switch (pending) {
    case Pending::None:
    case Pending::Less:
      break;
    case Pending::DollarParen:
      return ShellContext::Bare;
    default:
      return ShellContext::Unsupported;  // after "\" or "$", or in a delimiter
  }
  switch (frames.back().kind) {
    case FrameKind::Code:
    case FrameKind::CommandSub: return ShellContext::Bare;
    case FrameKind::DoubleQuote: return ShellContext::DoubleQuoted;
    case FrameKind::SingleQuote: return ShellContext::SingleQuoted;
    case FrameKind::Comment: return ShellContext::Comment;
    case FrameKind::HereBody:
      return frames.back().body.literal ? ShellContext::HereDocumentLiteral : ShellContext::HereDocument;
    default: return ShellContext::Unsupported;
  }
}

bool ShellScriptBuilder::State::beginsWord() const {
  const Frame& f = frames.back();
  switch (f.kind) {
    case FrameKind::Code:
    case FrameKind::CommandSub: return f.wordEmpty;
    case FrameKind::DoubleQuote:
    case FrameKind::SingleQuote: return f.startsWord;
    default: return false;
  }
}

void ShellScriptBuilder::State::push(FrameKind kind) {
  Frame f;
  f.kind = kind;
  if (kind == FrameKind::DoubleQuote || kind == FrameKind::SingleQuote) {
    const Frame& below = frames.back();
    f.startsWord = (below.kind == FrameKind::Code || below.kind == FrameKind::CommandSub) && below.wordEmpty;
  }
  frames.push_back(std::move(f));
}

void ShellScriptBuilder::State::pop() {
  if (frames.size() <= 1) {
    lost = true;
    return;
  }
  if (!frames.back().hereDocs.empty()) lost = true;  // "$(cat <<E)": bodies that can never start
  frames.pop_back();
}

// A character that belongs to the current word of the code frame beneath any quote.
void ShellScriptBuilder::State::content() {
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    if (it->kind == FrameKind::DoubleQuote || it->kind == FrameKind::SingleQuote) {
      it->startsWord = false;
      continue;
    }
    if (it->kind == FrameKind::Code || it->kind == FrameKind::CommandSub) {
      it->wordOpen = true;
      it->wordEmpty = false;
    }
    return;
  }
}

void ShellScriptBuilder::State::endWord(Frame& f) {
  // "case ... in a) ..." inside "$(...)" has a ")" that does not close it: too much to follow.
  if (f.plainWord == "case" && has(FrameKind::CommandSub)) lost = true;
  f.wordOpen = false;
  f.wordEmpty = true;
  f.plainWord.clear();
}

void ShellScriptBuilder::State::startHereBody() {
  Frame& code = frames.back();
  if (code.hereDocs.empty()) return;
  Frame body;
  body.kind = FrameKind::HereBody;
  body.body = code.hereDocs.front();
  code.hereDocs.erase(code.hereDocs.begin());
  frames.push_back(std::move(body));
}

void ShellScriptBuilder::State::feed(char c) {
  if (lost) return;
  if (c != '\n' && line.size() < kLineKept && hereBody() != nullptr) line += c;
  if (pending == Pending::HereDelim) {
    if (feedHereDelim(c)) return;
  } else if (pending != Pending::None && resolvePending(c)) {
    return;
  }
  if (lost) return;
  if (c == '\n') {
    const bool done = newlineInHereBody();
    line.clear();
    if (done || lost) return;
  }
  switch (frames.back().kind) {
    case FrameKind::Code:
    case FrameKind::CommandSub: feedCode(c); break;
    case FrameKind::Comment:
      if (c == '\n') {
        pop();
        feedCode(c);
      }
      break;
    default: feedQuoteOrExpansion(c); break;
  }
}

// The line just ended: does it close the innermost here-document? True when the newline is used up.
bool ShellScriptBuilder::State::newlineInHereBody() {
  const Frame* here = hereBody();
  if (here == nullptr) return false;
  const std::string_view seen = here->body.stripTabs ? withoutLeadingTabs(line) : std::string_view(line);
  if (seen == here->body.delimiter) {
    if (&frames.back() != here) {
      lost = true;  // ends inside its own "$(" or quote: the shell would fail here
      return true;
    }
    pop();
    startHereBody();
    return true;
  }
  return frames.back().kind == FrameKind::HereBody;
}

bool ShellScriptBuilder::State::resolvePending(char c) {
  const Pending p = pending;
  pending = Pending::None;
  Frame& f = frames.back();
  const bool code = f.kind == FrameKind::Code || f.kind == FrameKind::CommandSub;
  switch (p) {
    case Pending::Backslash:
      if (f.kind == FrameKind::HereBody && c == '\n') lost = true;  // a continued line: too much to follow
      else if (code && c != '\n') {
        content();
        f.plainWord = "!";
      }
      return true;
    case Pending::Dollar:
      if (c == '(') {
        pending = Pending::DollarParen;
        return true;
      }
      if (c == '{') {
        push(FrameKind::Parameter);
        return true;
      }
      if (c == '\'' && code) lost = true;  // $'...' quotes differently in bash than in dash
      return false;
    case Pending::DollarParen:
      if (c == '(') {
        push(FrameKind::Arithmetic);
        frames.back().depth = 2;
        return true;
      }
      push(FrameKind::CommandSub);
      return false;
    case Pending::Less:
      if (c == '<') {
        pending = Pending::LessLess;
        return true;
      }
      return false;
    case Pending::LessLess:
      if (c == '<' || hereBody() != nullptr) {  // "<<<", or a here-document inside a body
        lost = true;
        return true;
      }
      delim = HereDoc{};
      delimStarted = false;
      delimQuote = 0;
      delimEscape = false;
      pending = Pending::HereDelim;
      if (c == '-') {
        delim.stripTabs = true;
        return true;
      }
      return feedHereDelim(c);
    case Pending::None:
    case Pending::HereDelim: break;
  }
  return false;
}

// One character of a here-document's delimiter word; false when the word ended before it.
bool ShellScriptBuilder::State::feedHereDelim(char c) {
  if (delimEscape) {
    delimEscape = false;
    if (delimQuote == '"' && std::string_view("$`\"\\\n").find(c) == std::string_view::npos) delim.delimiter += '\\';
    delim.delimiter += c;
    return true;
  }
  if (delimQuote == '\'') {
    if (c == '\'') delimQuote = 0;
    else delim.delimiter += c;
    return true;
  }
  if (delimQuote == '"') {
    if (c == '"') delimQuote = 0;
    else if (c == '\\') delimEscape = true;
    else delim.delimiter += c;
    return true;
  }
  if (!delimStarted && isBlank(c)) return true;
  if (c == '\'' || c == '"' || c == '\\') {
    delimStarted = true;
    delim.literal = true;
    if (c == '\\') delimEscape = true;
    else delimQuote = c;
    return true;
  }
  if (isBlank(c) || c == '\n' || isOperator(c)) {
    pending = Pending::None;
    if (!delimStarted || delim.delimiter.size() >= kLineKept) {
      lost = true;
      return true;
    }
    frames.back().hereDocs.push_back(delim);
    return false;
  }
  delimStarted = true;
  delim.delimiter += c;
  return true;
}

void ShellScriptBuilder::State::feedCode(char c) {
  Frame& f = frames.back();
  switch (c) {
    case '\\':
      pending = Pending::Backslash;
      return;
    case '\'':
    case '"':
      f.wordOpen = true;
      f.plainWord = "!";
      push(c == '"' ? FrameKind::DoubleQuote : FrameKind::SingleQuote);
      return;
    case '`':
      content();
      f.plainWord = "!";
      push(FrameKind::Backtick);
      return;
    case '$':
      content();
      f.plainWord = "!";
      pending = Pending::Dollar;
      return;
    case '#':
      if (!f.wordOpen) {
        push(FrameKind::Comment);
        return;
      }
      break;
    case ' ':
    case '\t':
    case ';':
    case '&':
    case '|':
    case '>':
      endWord(f);
      return;
    case '\n':
      endWord(f);
      startHereBody();
      return;
    case '<':
      endWord(f);
      pending = Pending::Less;
      return;
    case '(':
      endWord(f);
      ++f.depth;
      return;
    case ')':
      endWord(f);
      if (f.depth > 0) --f.depth;
      else if (f.kind == FrameKind::CommandSub) pop();
      return;
    default:
      break;
  }
  content();
  if (isLetter(c) && f.plainWord != "!" && f.plainWord.size() < 8) f.plainWord += c;
  else f.plainWord = "!";
}

void ShellScriptBuilder::State::feedQuoteOrExpansion(char c) {
  Frame& f = frames.back();
  switch (f.kind) {
    case FrameKind::SingleQuote:
      if (c == '\'') pop();
      else content();
      return;
    case FrameKind::DoubleQuote:
      if (c == '"') {
        pop();
        return;
      }
      content();
      if (c == '\\') pending = Pending::Backslash;
      else if (c == '$') pending = Pending::Dollar;
      else if (c == '`') push(FrameKind::Backtick);
      return;
    case FrameKind::Backtick:
      if (c == '\\') pending = Pending::Backslash;
      else if (c == '`') pop();
      return;
    case FrameKind::Parameter:
      if (c == '}') pop();
      else if (c == '\\') pending = Pending::Backslash;
      else if (c == '$') pending = Pending::Dollar;
      else if (c == '`') push(FrameKind::Backtick);
      else if (c == '"') push(FrameKind::DoubleQuote);
      else if (c == '\'') {
        // Inside "${...}" shells disagree on what a single quote is.
        if (has(FrameKind::DoubleQuote)) lost = true;
        else push(FrameKind::SingleQuote);
      }
      return;
    case FrameKind::Arithmetic:
      if (c == '(') ++f.depth;
      else if (c == ')' && --f.depth == 0) pop();
      return;
    case FrameKind::HereBody:
      if (f.body.literal) return;
      if (c == '\\') pending = Pending::Backslash;
      else if (c == '$') pending = Pending::Dollar;
      else if (c == '`') push(FrameKind::Backtick);
      return;
    default:
      return;
  }
}

}  // namespace core
