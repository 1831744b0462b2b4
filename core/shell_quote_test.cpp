/*
 * Builds shell scripts from hostile values in many template positions and runs them under each
 * distinct installed shell, expecting every value printed back byte for byte and no stray files.
 * Further tests pin down the single-value quoters (shellArgument, quoteForShell), the refusal of
 * control characters, per-byte escaping, and the context the builder tracks after code. They also
 * cover refusal of values that could end a here-document, and checkpoint, rollback and takeText.
 * Two seeded random tests check that appending a value leaves the same text and state as reading
 * its quoted text as code, and that a ShellTemplate matches appending its pieces one by one.
 */
#include "core/shell_quote.h"
#include "platform/test_temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using core::QuoteError;
using core::ShellContext;
using core::ShellScriptBuilder;

// Names that would run, expand, split or read as options if they reached the shell unquoted.
const std::vector<std::string> kHostile = {
    "$(touch x1)", "`touch x2`", "a'b", "a\"b", "-n", "--help", "$HOME", "${HOME}", "*", "?", "[a]", "a b",
    ";touch x3", "|touch x4", "&touch x5", "a\\b", "\\", "'", "\"", "$", "!x", "~", "#x", "%s", "$((1+2))",
    "{a,b}", ">x6", "<x7", "(x)", "\xFF\xFE bad utf-8", "\xC3\xA9t\xC3\xA9", "EOF", "-", "a)b", "a}b"};

// A template: code before and after the value, and how the value reads in the output.
struct Place {
  // Used both as the generated test-name suffix and by PrintTo in failure messages.
  const char* name;
  // Code appended before the value; with after it must bring the builder back to the top level.
  const char* before;
  const char* after;
  bool dashPrefixed;  // the value begins a word: "-x" comes out as "./-x"
  // Text the template itself prints around the value; only the mid-word places set these, e.g.
  // bareMidWord prints "pre" + value + "post".
  const char* outBefore = "";
  const char* outAfter = "";
};

// Each template prints the value on its own line. The assignment prints it through "$v" and the
// here-documents through cat, so a leading dash is never prefixed there. In hereDocumentTabs the
// tab before the value is stripped by <<-, which is why nothing is expected before the value.
const std::vector<Place> kPlaces = {
    {"bare", "printf '%s\\n' ", "\n", true},
    {"bareMidWord", "printf '%s\\n' pre", "post\n", false, "pre", "post"},
    {"afterEmptyQuotes", "printf '%s\\n' ''", "\n", true},
    {"doubleQuoted", "printf '%s\\n' \"", "\"\n", true},
    {"doubleQuotedMid", "printf '%s\\n' \"pre ", " post\"\n", false, "pre ", " post"},
    {"singleQuoted", "printf '%s\\n' '", "'\n", true},
    {"assignment", "v=", "; printf '%s\\n' \"$v\"\n", false},
    {"inCommandSub", "printf '%s\\n' \"$(printf '%s' ", ")\"\n", true},
    {"doubleQuotedInCommandSub", "printf '%s\\n' \"$(printf '%s' \"", "\")\"\n", true},
    {"hereDocument", "cat <<EOF\n", "\nEOF\n", false},
    {"hereDocumentLiteral", "cat <<'EOF'\n", "\nEOF\n", false},
    {"hereDocumentTabs", "cat <<-END\n\t", "\n\tEND\n", false},
};

// Lets gtest show a Place by its name instead of dumping its bytes.
void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }

// /bin/sh and whichever of dash and bash are installed, each once.
std::vector<std::string> availableShells() {
  // Keeps the path as listed, not the resolved one, so the shell is started under the name it was
  // found by.
  std::vector<std::string> out;
  QStringList seen;
  for (const char* sh : {"/bin/sh", "/bin/dash", "/bin/bash", "/usr/bin/dash", "/usr/bin/bash"}) {
    // canonicalFilePath resolves symlinks and is empty for a missing file; if /bin/sh resolves to
    // the same binary as /bin/dash, only /bin/sh is kept.
    const QString real = QFileInfo(QString::fromLatin1(sh)).canonicalFilePath();
    if (real.isEmpty() || seen.contains(real)) continue;
    seen << real;
    out.emplace_back(sh);
  }
  return out;
}

struct ScriptResult {
  // Standard output only; standard error is not read.
  std::string out;
  QStringList left;  // files in the working folder after the run, besides the script
};

// Writes the script to job.sh in dir and runs the shell with that file as its argument and dir as
// its working folder, waiting up to 20 seconds.
ScriptResult runScript(const std::string& shell, const std::string& script, const QString& dir) {
  const QString path = dir + QStringLiteral("/job.sh");
  QFile f(path);
  // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function returning a value; a
  // failed open still lets the run go on and fail later.
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(script.data(), static_cast<qint64>(script.size()));
  f.close();
  QProcess p;
  p.setWorkingDirectory(dir);
  p.start(QString::fromLatin1(shell.c_str()), {path});
  EXPECT_TRUE(p.waitForFinished(20000));
  const QByteArray out = p.readAllStandardOutput();
  // Any file the hostile names manage to create, such as x1 from "$(touch x1)" or x6 from ">x6",
  // shows up here.
  QStringList left = QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot);
  left.removeAll(QStringLiteral("job.sh"));
  left.removeAll(QStringLiteral("-n"));  // the fixture for the option test
  return {out.toStdString(), left};
}

class ShellQuoting : public ::testing::TestWithParam<Place> {};

TEST_P(ShellQuoting, HostileNamesArriveIntactAndNothingRuns) {
  const Place& place = GetParam();
  platform::testing::TempDir dir;
  ASSERT_TRUE(dir.isValid());
  ShellScriptBuilder job;
  std::string expected;
  for (const std::string& value : kHostile) {
    // The checkpoint is taken before the template's code, so a refused value also removes the code
    // written for it and the script stays well formed for the next value.
    const auto at = job.checkpoint();
    job.appendCode(place.before);
    const QuoteError e = job.appendValue(value);
    if (e != QuoteError::None) {
      job.rollback(at);
      // Only a value that could close its here-document is refused here.
      EXPECT_EQ(e, QuoteError::EndsHereDocument) << value;
      // Among the hostile names only "EOF" can match the delimiter of the EOF here-documents.
      EXPECT_EQ(value, "EOF");
      continue;
    }
    job.appendCode(place.after);
    // kHostile holds no empty string, so front() is valid; only "-n", "--help" and "-" begin with
    // a dash, e.g. "-n" in the bare place prints "./-n".
    const bool prefixed = place.dashPrefixed && value.front() == '-';
    expected += std::string(place.outBefore) + (prefixed ? "./" : "") + value + place.outAfter + "\n";
  }
  // The script is run only once it is complete, with no quote, substitution or here-document left
  // open.
  ASSERT_TRUE(job.atTopLevel()) << job.text();
  for (const std::string& shell : availableShells()) {
    // The same folder is used for each shell, which works only because a passing run leaves
    // nothing behind.
    const ScriptResult run = runScript(shell, job.text(), dir.path());
    EXPECT_EQ(run.out, expected) << shell << "\n" << job.text();
    EXPECT_TRUE(run.left.isEmpty()) << shell << " created " << run.left.join(u' ').toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Places, ShellQuoting, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

// A file literally named "-n" exists, so the quoted argument must name it rather than act as cat's
// option.
TEST(ShellQuote, AnArgumentBeginningWithADashIsNotTakenForAnOption) {
  platform::testing::TempDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile f(dir.path() + QStringLiteral("/-n"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("contents\n");
  f.close();
  // shellArgument quotes in single quotes and prefixes a leading dash with "./"; a refused value
  // gives nullopt.
  const std::optional<std::string> arg = core::shellArgument("-n");
  ASSERT_TRUE(arg);
  EXPECT_EQ(*arg, "'./-n'");
  // Taken for "number the lines", cat would read its input instead and print nothing.
  const ScriptResult run = runScript("/bin/sh", "cat " + *arg + " </dev/null\n", dir.path());
  EXPECT_EQ(run.out, "contents\n");
  // The empty string still becomes a word of its own.
  EXPECT_EQ(core::shellArgument(""), "''");
}

TEST(ShellQuote, ControlCharactersAreRefusedEverywhere) {
  // Tab and newline are refused like the rest, as is DEL (0x7F).
  for (const char* bad : {"line\nbreak", "tab\there", "cr\r", "bell\a", "del\x7F"}) {
    EXPECT_FALSE(core::shellArgument(bad)) << bad;
    for (const ShellContext c : {ShellContext::Bare, ShellContext::DoubleQuoted, ShellContext::Comment,
                                 ShellContext::HereDocumentLiteral})
      EXPECT_EQ(core::quoteForShell(bad, {.context = c}).error, QuoteError::ControlCharacter);
    // The builder refuses the value even in a comment, and writes none of it: the text is still
    // just the code before it.
    ShellScriptBuilder job;
    job.appendCode("# ");
    EXPECT_EQ(job.appendValue(bad), QuoteError::ControlCharacter);
    EXPECT_EQ(job.text(), "# ");
  }
}

// Names are looked at several bytes at a time: every byte value is told apart at every place.
TEST(ShellQuote, EveryByteIsToldApartWhereverItStands) {
  // Byte 0 is left out; every other byte value stands at each of the 19 offsets of a run of 'a's.
  for (int b = 1; b < 256; ++b) {
    const char c = static_cast<char>(b);
    // The same test holdsControlCharacter must give: below 0x20 or DEL.
    const bool control = b < 0x20 || b == 0x7F;
    // These three get a backslash in both double quotes and here-documents; '"' only in double
    // quotes. E.g. '"' at 3 gives aaa\"a… in double quotes and is unchanged in a here-document,
    // while bytes from 0x80 up pass unchanged in both.
    const bool escaped = c == '$' || c == '`' || c == '\\';
    for (std::size_t at = 0; at < 19; ++at) {
      std::string name(19, 'a');
      name[at] = c;
      ASSERT_EQ(core::holdsControlCharacter(name), control) << b << " at " << at;
      if (control) continue;
      std::string inDouble = name, inHere = name;
      inDouble.insert(at, escaped || c == '"' ? "\\" : "");
      inHere.insert(at, escaped ? "\\" : "");
      ASSERT_EQ(core::quoteForShell(name, {.context = ShellContext::DoubleQuoted}).text, inDouble) << b << " at " << at;
      ASSERT_EQ(core::quoteForShell(name, {.context = ShellContext::HereDocument}).text, inHere) << b << " at " << at;
    }
  }
}

struct ContextCase {
  const char* name;
  const char* code;
  ShellContext expected;
};

class BuilderContext : public ::testing::TestWithParam<ContextCase> {};

// The context comes only from the code read so far; the probe value "v" then shows whether
// appendValue agrees with it.
TEST_P(BuilderContext, FollowsTheScript) {
  ShellScriptBuilder job;
  job.appendCode(GetParam().code);
  EXPECT_EQ(job.context(), GetParam().expected) << GetParam().code;
  // A value is refused exactly where the context is unsupported.
  const QuoteError e = job.appendValue("v");
  EXPECT_EQ(e == QuoteError::UnsupportedContext, GetParam().expected == ShellContext::Unsupported);
}

// The expectations show, among others, that a here-document body starts only after the newline
// (hereDocNotYet), that a second delimiter takes over once the first body ends (secondHereDoc),
// and that inside $( the context is bare again even in double quotes or a here-document.
INSTANTIATE_TEST_SUITE_P(
    Table, BuilderContext,
    ::testing::Values(
        ContextCase{"start", "", ShellContext::Bare},
        ContextCase{"openDouble", "echo \"a ", ShellContext::DoubleQuoted},
        ContextCase{"closedDouble", "echo \"a\" ", ShellContext::Bare},
        ContextCase{"escapedQuote", "echo \\\" ", ShellContext::Bare},
        ContextCase{"quoteInDouble", "echo \"a'b ", ShellContext::DoubleQuoted},
        ContextCase{"openSingle", "echo 'a\"b ", ShellContext::SingleQuoted},
        ContextCase{"comment", "echo hi # ", ShellContext::Comment},
        ContextCase{"hashInWord", "echo a#", ShellContext::Bare},
        ContextCase{"afterRedirect", "cat <", ShellContext::Bare},
        ContextCase{"commentEnds", "# it's\necho ", ShellContext::Bare},
        ContextCase{"hereDoc", "cat <<EOF\n", ShellContext::HereDocument},
        ContextCase{"hereDocQuoted", "cat << 'EOF'\n", ShellContext::HereDocumentLiteral},
        ContextCase{"hereDocPartlyQuoted", "cat <<E\"O\"F >out\n", ShellContext::HereDocumentLiteral},
        ContextCase{"hereDocNotYet", "cat <<EOF; echo ", ShellContext::Bare},
        ContextCase{"hereDocQuotesLiteral", "cat <<EOF\nit's \"", ShellContext::HereDocument},
        ContextCase{"hereDocEnded", "cat <<EOF\nx\nEOF\necho ", ShellContext::Bare},
        ContextCase{"hereDocTabsEnded", "cat <<-EOF\n\tx\n\t\tEOF\n", ShellContext::Bare},
        ContextCase{"secondHereDoc", "cat <<A - <<'B'\nx\nA\n", ShellContext::HereDocumentLiteral},
        ContextCase{"commandSubInHereDoc", "cat <<EOF\n$(echo ", ShellContext::Bare},
        ContextCase{"commandSub", "echo \"$(echo ", ShellContext::Bare},
        ContextCase{"parenQuotedInCommandSub", "echo \"$(echo ')' ", ShellContext::Bare},
        ContextCase{"closedCommandSub", "echo \"$(echo a) ", ShellContext::DoubleQuoted},
        ContextCase{"subshellInCommandSub", "x=$( (echo a) ; echo ", ShellContext::Bare},
        ContextCase{"simpleParameter", "echo \"${HOME} ", ShellContext::DoubleQuoted},
        ContextCase{"backtick", "echo `echo ", ShellContext::Unsupported},
        ContextCase{"closedBacktick", "echo `date` ", ShellContext::Bare},
        ContextCase{"parameterWord", "echo ${x:-", ShellContext::Unsupported},
        ContextCase{"arithmetic", "echo $((1+", ShellContext::Unsupported},
        ContextCase{"closedArithmetic", "echo $((1+(2))) ", ShellContext::Bare},
        ContextCase{"afterDollar", "echo $", ShellContext::Unsupported},
        ContextCase{"afterDollarInDouble", "echo \"$", ShellContext::Unsupported},
        ContextCase{"afterBackslash", "echo \\", ShellContext::Unsupported},
        ContextCase{"afterBackslashInHereDoc", "cat <<EOF\n\\", ShellContext::Unsupported},
        ContextCase{"inDelimiter", "cat <<", ShellContext::Unsupported},
        ContextCase{"ansiQuote", "echo $'a", ShellContext::Unsupported},
        ContextCase{"hereString", "cat <<< ", ShellContext::Unsupported},
        ContextCase{"caseInCommandSub", "x=$(case a in a) echo ", ShellContext::Unsupported},
        ContextCase{"caseAtTop", "case a in a) echo ", ShellContext::Bare},
        ContextCase{"singleInDoubleParameter", "echo \"${x:-'}'}\" ", ShellContext::Unsupported}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShellScriptBuilderTest, AValueThatCouldCloseItsHereDocumentIsRefused) {
  struct Case {
    const char* code;
    const char* value;
    QuoteError expected;
  };
  // A value is refused when, standing at the start of a body line, it could make the whole line
  // equal the delimiter, or begin it. "EOF.txt" cannot, and after "x" the line no longer starts at
  // the delimiter. <<- strips leading tabs, so "\t\t" then "EOF" is refused, while a plain <<
  // keeps the tab. A quoted delimiter such as '$x' is compared as written.
  for (const Case& c : {Case{"cat <<EOF\n", "EOF", QuoteError::EndsHereDocument},
                        Case{"cat <<EOF\n", "EO", QuoteError::EndsHereDocument},  // "F" could follow
                        Case{"cat <<EOF\nE", "OF", QuoteError::EndsHereDocument},
                        Case{"cat <<EOF\n", "EOF.txt", QuoteError::None},
                        Case{"cat <<EOF\nx", "EOF", QuoteError::None},
                        Case{"cat <<-EOF\n\t\t", "EOF", QuoteError::EndsHereDocument},
                        Case{"cat <<EOF\n\t", "EOF", QuoteError::None},
                        Case{"cat <<'$x'\n", "$x", QuoteError::EndsHereDocument}}) {
    ShellScriptBuilder job;
    job.appendCode(c.code);
    EXPECT_EQ(job.appendValue(c.value), c.expected) << c.code << c.value;
  }
}

// A value is written straight into the script and the state moved on in one step: exactly as if
// its quoted text had been read as code, character by character, wherever a value can stand and
// whatever code and values follow.
TEST(ShellScriptBuilderTest, AWrittenValueLeavesTheScriptAsReadingItWould) {
  // Starting points: every template's opening code plus code that leaves the builder in other
  // states, including partial words such as "cas".
  std::vector<std::string> starts;
  for (const Place& p : kPlaces) starts.emplace_back(p.before);
  for (const char* code : {"", "echo a#", "cat <", "echo \"$(echo ", "x=$( (echo a) ; echo ", "cat <<EOF\n$(echo ",
                           "cat <<-EOF\n\t", "echo \"a'b ", "echo hi # ", "cat <<A - <<'B'\nx\nA\n", "cas",
                           "x=$(cas", "echo \"$(echo \"", "v=pre"})
    starts.emplace_back(code);
  // Quote, substitution, comment and redirection characters, the delimiter letters, and non-ASCII
  // bytes including one that is not UTF-8.
  const std::string alphabet = "ab -'\"\\$`#(){}<>;|&*?~!=EOF\xC3\xA9\xFF";
  // Code put between values that can open or close quotes, substitutions and here-documents, or
  // end a line.
  const std::vector<std::string> between = {"", " ", "x", "\"", "'", "\n", ")", "EOF\n", "\t", "$(", "<"};
  // A fixed seed, so every run draws the same cases and a failure repeats.
  std::mt19937 rng(20240307);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  for (int round = 0; round < 4000; ++round) {
    ShellScriptBuilder written, read;
    const std::string& start = starts[pick(starts.size())];
    written.appendCode(start);
    read.appendCode(start);
    for (int step = 0; step < 4; ++step) {
      // One value in three starts from a hostile name with 0 to 2 characters added; the rest are 1
      // to 6 random characters, so no value is empty.
      std::string value = pick(3) == 0 ? kHostile[pick(kHostile.size())] : std::string();
      const std::size_t extra = value.empty() ? 1 + pick(6) : pick(3);
      for (std::size_t n = 0; n < extra; ++n) value += alphabet[pick(alphabet.size())];
      const std::size_t before = written.text().size();
      if (written.appendValue(value) == QuoteError::None) {
        // Only the bytes appendValue added are fed to the second builder, as code.
        read.appendCode(std::string_view(written.text()).substr(before));
        ASSERT_EQ(written.text(), read.text());
        // Equal text alone is not enough; the tracked state (quotes, here-documents, nesting) must
        // match as well.
        ASSERT_TRUE(written.sameStateAs(read)) << written.text();
      } else {
        // A refusal must leave the text exactly as before, since nothing else rolls it back here.
        ASSERT_EQ(written.text().size(), before) << "a refused value writes nothing";
      }
      const std::string& code = between[pick(between.size())];
      written.appendCode(code);
      read.appendCode(code);
    }
  }
}

// A template appended over and over writes and refuses what its pieces appended one by one would,
// also where it is written again without reading its code (from where it began before, with the
// same values empty), after refusals and after code between the appends.
TEST(ShellScriptBuilderTest, ATemplateAppendedAgainWritesWhatItsPiecesWould) {
  // Snippets that start and end here-documents, substitutions and quotes, and ones the builder
  // refuses values after, such as "`", "${", "\\" and "$".
  const std::vector<std::string> snippets = {
      "cat <<EOF\n", "cat <<'EOF'\n", "cat <<-EOF\n\t", "EOF\n", "$(", ")", "\"", "'", "`", "${", "}", "# ", "\n",
      "<", "<<", "x=", " ", "E", "case ", "cp -- ", " \"", "\"\n", " copy.", "echo ", "\\", "$"};
  const std::string alphabet = "ab -'\"\\$`#(){}<>;|&*?~!=EOF\xC3\xA9";
  std::mt19937 rng(4711);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  for (int round = 0; round < 3000; ++round) {
    core::ShellTemplate t;
    std::vector<std::string> codes;  // "" stands for a value's slot
    // Between 1 and 5 pieces, each a value slot or a code snippet at even odds.
    for (std::size_t n = 1 + pick(5); n > 0; --n) {
      if (pick(2) == 0) {
        codes.emplace_back();
        t.addValue();
      } else {
        codes.push_back(snippets[pick(snippets.size())]);
        t.addCode(codes.back());
      }
    }
    ShellScriptBuilder byPiece, byTemplate;
    // The same template is appended ten times to the same two builders, so each append starts from
    // whatever state the last one left.
    for (int append = 0; append < 10; ++append) {
      std::vector<std::string> values;
      for (const std::string& code : codes) {
        if (!code.empty()) continue;
        // One value in five starts empty, the others with "n", and each gets 0 to 3 random
        // characters.
        std::string v = pick(5) == 0 ? std::string() : "n";
        for (std::size_t k = pick(4); k > 0; --k) v += alphabet[pick(alphabet.size())];
        // About one value in 40 ends in a newline, a control character, so refusals happen
        // regularly.
        if (pick(40) == 0) v += '\n';
        values.push_back(v);
      }
      // The reference appends the pieces in order and, at the first refused value, rolls back
      // everything this append wrote.
      const auto at = byPiece.checkpoint();
      QuoteError expected = QuoteError::None;
      std::size_t v = 0;
      for (const std::string& code : codes) {
        if (!code.empty()) {
          byPiece.appendCode(code);
        } else if ((expected = byPiece.appendValue(values[v++])) != QuoteError::None) {
          byPiece.rollback(at);
          break;
        }
      }
      const std::vector<std::string_view> views(values.begin(), values.end());
      // The template must give the same error and, when refused, write nothing, leaving the same
      // text and state as the rolled-back reference.
      ASSERT_EQ(byTemplate.appendTemplate(t, views), expected) << byPiece.text();
      ASSERT_EQ(byTemplate.text(), byPiece.text());
      ASSERT_TRUE(byTemplate.sameStateAs(byPiece)) << byPiece.text();
      // One append in six is followed by code, so the template is also written after a change of
      // state.
      if (pick(6) == 0) {
        const std::string& code = snippets[pick(snippets.size())];
        byPiece.appendCode(code);
        byTemplate.appendCode(code);
      }
    }
  }
}

TEST(ShellScriptBuilderTest, TextCanBeTakenInPiecesAndRolledBack) {
  ShellScriptBuilder job;
  job.appendCode("cat <<EOF\n");
  const auto before = job.checkpoint();
  job.appendCode("a ");
  ASSERT_EQ(job.appendValue("$x"), QuoteError::None);
  // Inside an unquoted here-document a dollar is escaped with a backslash.
  EXPECT_EQ(job.text(), "cat <<EOF\na \\$x");
  job.rollback(before);
  EXPECT_EQ(job.text(), "cat <<EOF\n");
  // takeText hands over the text so far and empties it, while the tracked context stays.
  EXPECT_EQ(job.takeText(), "cat <<EOF\n");
  EXPECT_EQ(job.context(), ShellContext::HereDocument);  // the state outlives the text
  job.appendCode("EOF\n");
  EXPECT_TRUE(job.atTopLevel());
  // Only what was appended after the take remains.
  EXPECT_EQ(job.text(), "EOF\n");
}

}  // namespace
