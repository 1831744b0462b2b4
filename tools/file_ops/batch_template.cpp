/*
 * Splits a batch template into code, tag and date pieces in one left-to-right scan for "<", then
 * appends those pieces to a core::ShellScriptBuilder once for each folder or file. Each tag's text
 * is looked up in a TagValues that folderValues, fileValues and setFileName fill. appendTemplate
 * walks the pieces on every call and puts the job back at its mark on the first refused value.
 * RepeatedTemplate instead turns a template without dates into a core::ShellTemplate once, then
 * passes only the values on each call. secondShellLines reuses the parser line by line, with each
 * tag replaced by a blank, to find lines whose command words hand text to another shell.
 */
#include "tools/file_ops/batch_template.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace tools::file_ops {

namespace {

// One lower-case spelling and the tag it stands for; folderTag marks the three tags that a folder
// template also accepts.
struct TagSpelling {
  std::string_view text;  // lower case
  BatchTag tag;
  bool folderTag;
};

// parseTemplate searches these in order and stops at the first match; no spelling is a prefix of
// another, so the order never changes which tag is found.
constexpr std::array<TagSpelling, 6> kTags = {{
    {"<myfold>", BatchTag::Fold, true},
    {"<mydosfold>", BatchTag::DosFold, true},
    {"<foldnopath>", BatchTag::FoldNoPath, true},
    {"<myfile>", BatchTag::File, false},
    {"<myext>", BatchTag::Ext, false},
    {"<mydosfile>", BatchTag::DosFile, false},
}};

// lower must already be lower case, because only the text's characters are folded; false when
// fewer than lower.size() characters remain after at.
bool startsWithCaseless(std::string_view text, std::size_t at, std::string_view lower) {
  if (text.size() - at < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != lower[i]) return false;
  }
  return true;
}

// The length of the date token at text[at] ("<DM;fmt>"), or 0 when none starts there.
std::size_t dateTokenLength(std::string_view text, std::size_t at) {
  // At least five characters are needed, as in "<DT;>"; e.g. "<DM;yy>" at 0 gives end 6 and a
  // length of 7.
  if (text.size() - at < 5 || text[at + 1] != 'D' || text[at + 3] != ';') return 0;
  if (std::string_view("CMAT").find(text[at + 2]) == std::string_view::npos) return 0;
  // The format runs to the first "<", ">" or line break, and only a ">" closes the token, so
  // "<DM;a<b>" stays code.
  const std::size_t end = text.find_first_of("<>\n", at + 4);
  if (end == std::string_view::npos || text[end] != '>') return 0;
  return end - at + 1;
}

// Merges a run into the previous piece when that piece is code, so two code pieces never stand
// side by side; an empty run adds nothing.
void appendCode(ParsedTemplate& out, std::string_view code) {
  if (code.empty()) return;
  if (!out.empty() && out.back().kind == TemplatePiece::Kind::Code) {
    out.back().text += code;
  } else {
    out.push_back({.kind = TemplatePiece::Kind::Code, .text = std::string(code)});
  }
}

// Keeps at least one character, so "/" and "///" both become "/", while "/a//" becomes "/a".
std::string_view withoutTrailingSlash(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return folder;
}

const std::string& valueOf(const TagValues& v, BatchTag tag) {
  switch (tag) {
    case BatchTag::Fold: return v.fold;
    case BatchTag::DosFold: return v.dosFold;
    case BatchTag::FoldNoPath: return v.foldNoPath;
    case BatchTag::File: return v.file;
    case BatchTag::Ext: return v.ext;
    // DosFile leaves the switch and takes the return below, so every path returns a value.
    case BatchTag::DosFile: break;
  }
  return v.dosFile;
}

// The command words of a line of shell code, each without the folders before it ("/bin/sh" is
// "sh"): the runs of characters between blanks, separators and quotes.
std::vector<std::string_view> commandWords(std::string_view code) {
  // Quotes, "$" and brackets count as breaks, so "sh -c 'echo x'" yields the words sh, -c, echo
  // and x.
  constexpr std::string_view kBreaks = " \t;|&()`'\"<>{}$";
  std::vector<std::string_view> words;
  for (std::size_t at = code.find_first_not_of(kBreaks); at != std::string_view::npos;) {
    const std::size_t end = std::min(code.find_first_of(kBreaks, at), code.size());
    std::string_view word = code.substr(at, end - at);
    // A slash in last place is kept, so "a/" stays whole; "/bin/sh" becomes "sh".
    if (const std::size_t slash = word.rfind('/'); slash != std::string_view::npos && slash + 1 < word.size()) {
      word.remove_prefix(slash + 1);
    }
    words.push_back(word);
    at = end < code.size() ? code.find_first_not_of(kBreaks, end) : std::string_view::npos;
  }
  return words;
}

// "-c", or short options that hold a c ("-ec", "-lc"): the shell's next argument is code.
bool isCommandOption(std::string_view word) {
  // "-lc" and "-c" match; "--command" does not, since its second character is "-", and "-x" does
  // not, since it holds no c.
  return word.size() >= 2 && word[0] == '-' && word[1] != '-' && word.find('c') != std::string_view::npos;
}

// Whether code runs a second shell on text of its own: a shell with -c, su with -c, eval, alias,
// ssh.
bool handsToSecondShell(std::string_view code) {
  constexpr std::array<std::string_view, 6> kShells = {"sh", "bash", "dash", "zsh", "ksh", "ash"};
  const std::vector<std::string_view> words = commandWords(code);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view w = words[i];
    // Whole words are compared, so "evaluate" does not count as "eval".
    if (w == "eval" || w == "alias" || w == "ssh") return true;
    const bool shell = std::find(kShells.begin(), kShells.end(), w) != kShells.end();
    // Any later word on the line counts as the option, so "find . -exec /bin/sh -c ..." is found,
    // while "sh ./rename.sh" is not.
    if (shell || w == "su") {
      for (std::size_t j = i + 1; j < words.size(); ++j) {
        if (isCommandOption(words[j]) || (w == "su" && words[j] == "--command")) return true;
      }
    }
  }
  return false;
}

}  // namespace

std::vector<SecondShellLine> secondShellLines(std::string_view templateText, TemplateKind kind) {
  std::vector<SecondShellLine> out;
  int number = 0;
  // Using <= makes a last line without a line break count; text that ends in "\n" yields one more
  // empty line, which is skipped as blank.
  for (std::size_t from = 0; from <= templateText.size();) {
    std::size_t end = templateText.find('\n', from);
    if (end == std::string_view::npos) end = templateText.size();
    std::string_view line = templateText.substr(from, end - from);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // number also counts blank and comment lines, so it matches the line numbers of the template
    // as typed.
    ++number;
    from = end + 1;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;  // blank, or a comment
    std::string code;
    bool tagged = false;
    for (const TemplatePiece& p : parseTemplate(line, kind)) {
      if (p.kind == TemplatePiece::Kind::Tag) {
        tagged = true;
        // A blank stands in for the tag, so the tag still separates words but its value is never
        // inspected; tagged keeps lines without a tag out of the result.
        code += ' ';
      } else if (p.kind == TemplatePiece::Kind::Code) {
        code += p.text;
      }
    }
    if (tagged && handsToSecondShell(code)) out.push_back({number, std::string(line)});
  }
  return out;
}

ParsedTemplate parseTemplate(std::string_view text, TemplateKind kind) {
  ParsedTemplate out;
  std::size_t codeFrom = 0;
  std::size_t at = text.find('<');
  while (at != std::string_view::npos) {
    TemplatePiece piece;
    std::size_t length = 0;
    for (const TagSpelling& t : kTags) {
      // File tags are taken only in a file template; in a folder template "<myFile>" is left as
      // shell code.
      if ((t.folderTag || kind == TemplateKind::File) && startsWithCaseless(text, at, t.text)) {
        piece = {.kind = TemplatePiece::Kind::Tag, .text = {}, .tag = t.tag};
        length = t.text.size();
        break;
      }
    }
    if (length == 0 && kind == TemplateKind::File) {
      length = dateTokenLength(text, at);
      if (length > 0) {
        piece = {.kind = TemplatePiece::Kind::Date,
                 .text = std::string(text.substr(at + 4, length - 5)),
                 .tag = BatchTag::Fold,
                 .source = core::dateSourceOfLetter(text[at + 2])};
      }
    }
    if (length == 0) {
      // A "<" that starts no tag or token stays in the pending code, and the search resumes one
      // character later; e.g. in "a < <myFile>" the "<" at 2 is skipped and the one at 4 becomes
      // the tag.
      at = text.find('<', at + 1);
      continue;
    }
    // The code that precedes the piece is flushed first, so the pieces keep the order of the text.
    appendCode(out, text.substr(codeFrom, at - codeFrom));
    out.push_back(std::move(piece));
    codeFrom = at + length;
    at = text.find('<', codeFrom);
  }
  appendCode(out, text.substr(codeFrom));
  return out;
}

bool usesDates(const ParsedTemplate& parsed) {
  return std::any_of(parsed.begin(), parsed.end(),
                     [](const TemplatePiece& p) { return p.kind == TemplatePiece::Kind::Date; });
}

NameParts splitName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A name with no dot, or one that ends in a dot, keeps its whole text as the base: "a." gives
  // base "a." and no extension, while ".profile" gives an empty base.
  if (dot == std::string_view::npos || dot + 1 == name.size()) return {std::string(name), {}};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

TagValues folderValues(std::string_view folder, bool forFileTemplate) {
  const std::string_view bare = withoutTrailingSlash(folder);
  TagValues v;
  v.fold = std::string(bare);
  // The root gets no second slash, so it stays "/" in both kinds of template; e.g. "/home/u/x/"
  // gives "/home/u/x/" for a file template and "/home/u/x" for a folder template.
  if (forFileTemplate && bare != "/") v.fold += '/';
  v.dosFold = v.fold;
  const std::size_t slash = bare.rfind('/');
  // A path without a slash, such as "x", is its own name.
  v.foldNoPath = bare == "/" ? std::string() : std::string(slash == std::string_view::npos ? bare : bare.substr(slash + 1));
  return v;
}

TagValues fileValues(std::string_view folder, std::string_view name) {
  TagValues v = folderValues(folder, true);
  setFileName(v, name);
  return v;
}

void setFileName(TagValues& v, std::string_view name) {
  // As splitName, in the strings v has (one file after another reuses their memory).
  const std::size_t dot = name.rfind('.');
  const bool ext = dot != std::string_view::npos && dot + 1 < name.size();
  // assign writes into the strings v already holds, so their memory is reused from one file to the
  // next.
  v.file.assign(ext ? name.substr(0, dot) : name);
  v.ext.assign(ext ? name.substr(dot + 1) : std::string_view());
  v.dosFile.assign(name);
}

core::QuoteError appendTemplate(core::ShellScriptBuilder& job, const ParsedTemplate& parsed,
                                const TagValues& values, const StampOf& stampOf) {
  // The mark is set before the first piece, so backToMark also removes the code and dates this
  // call has already appended.
  job.mark();
  for (const TemplatePiece& p : parsed) {
    switch (p.kind) {
      case TemplatePiece::Kind::Code: job.appendCode(p.text); break;
      // Date text is appended as code, so it is not quoted as a value.
      case TemplatePiece::Kind::Date: job.appendCode(core::formatDateStamp(stampOf(p.source), p.text)); break;
      case TemplatePiece::Kind::Tag:
        if (const core::QuoteError e = job.appendValue(valueOf(values, p.tag)); e != core::QuoteError::None) {
          job.backToMark();
          return e;
        }
        break;
    }
  }
  return core::QuoteError::None;
}

// parsed_ is declared before dates_, so it has already been moved in when usesDates reads it.
RepeatedTemplate::RepeatedTemplate(ParsedTemplate parsed) : parsed_(std::move(parsed)), dates_(usesDates(parsed_)) {
  // With date tokens, shell_ stays empty and append walks the pieces on every call instead.
  if (dates_) return;
  for (const TemplatePiece& p : parsed_) {
    if (p.kind == TemplatePiece::Kind::Tag) {
      shell_.addValue();
      tags_.push_back(p.tag);
    } else {
      shell_.addCode(p.text);
    }
  }
}

core::QuoteError RepeatedTemplate::append(core::ShellScriptBuilder& job, const TagValues& values,
                                          const StampOf& stampOf) {
  if (dates_) return appendTemplate(job, parsed_, values, stampOf);
  // slots_ holds views into the strings of values; it is cleared and refilled on each call and
  // read only by the append below.
  slots_.clear();
  for (const BatchTag tag : tags_) slots_.push_back(valueOf(values, tag));
  return job.appendTemplate(shell_, slots_);
}

}  // namespace tools::file_ops
