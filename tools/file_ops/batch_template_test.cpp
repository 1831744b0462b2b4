// Batch templates: what is a tag or a date token and what stays shell code, the values of a folder
// and a file, and hostile names in every place a template can put them, proved by running the
// result with sh.
#include "tools/file_ops/batch_template.h"
#include "platform/test_temp_dir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tools::file_ops {
namespace {

using Kind = TemplatePiece::Kind;

// Only the text is set; the other fields keep their defaults, so the piece compares equal to the
// Code pieces that parseTemplate builds.
TemplatePiece code(std::string text) {
  TemplatePiece p;
  p.text = std::move(text);
  return p;
}
TemplatePiece tag(BatchTag t) {
  TemplatePiece p;
  p.kind = Kind::Tag;
  p.tag = t;
  return p;
}
// The piece's tag keeps its default, so it matches what parseTemplate sets for a date piece.
TemplatePiece date(core::DateSource s, std::string format) {
  TemplatePiece p;
  p.kind = Kind::Date;
  p.text = std::move(format);
  p.source = s;
  return p;
}

// name becomes the suffix of each generated test name through the lambda given to
// INSTANTIATE_TEST_SUITE_P.
struct ParseRow {
  const char* name;
  const char* text;
  TemplateKind kind;
  ParsedTemplate want;
};

class Parsing : public ::testing::TestWithParam<ParseRow> {};

TEST_P(Parsing, SplitsTagsDatesAndCode) {
  EXPECT_EQ(parseTemplate(GetParam().text, GetParam().kind), GetParam().want);
}

using S = core::DateSource;
constexpr TemplateKind kFile = TemplateKind::File, kFolder = TemplateKind::Folder;

// The rows cover a "<" that starts no tag, tags in mixed case, file tags and dates left as code in
// a folder template, every date letter, an empty format, and a format cut short by "<" or a line
// break.
INSTANTIATE_TEST_SUITE_P(
    Templates, Parsing,
    ::testing::Values(
        ParseRow{"redirections_stay_code", "sort <Data.txt >out.txt", kFile, {code("sort <Data.txt >out.txt")}},
        ParseRow{"tags_in_any_case", "mv <MYFILE>.<MyExt> x", kFile,
                 {code("mv "), tag(BatchTag::File), code("."), tag(BatchTag::Ext), code(" x")}},
        ParseRow{"folder_tags_everywhere", "cd <myfold>;<MyDosFold><FOLDNOPATH>", kFolder,
                 {code("cd "), tag(BatchTag::Fold), code(";"), tag(BatchTag::DosFold), tag(BatchTag::FoldNoPath)}},
        ParseRow{"file_tags_not_in_a_folder_template", "<myFile><myDosFile><DM;yy>", kFolder,
                 {code("<myFile><myDosFile><DM;yy>")}},
        ParseRow{"the_four_date_sources", "<DC;a><DM;b><DA;c><DT;d>", kFile,
                 {date(S::Created, "a"), date(S::Modified, "b"), date(S::Accessed, "c"), date(S::Today, "d")}},
        ParseRow{"dates_side_by_side", "<DM;Monthdd><DT;yyyy>", kFile,
                 {date(S::Modified, "Monthdd"), date(S::Today, "yyyy")}},
        ParseRow{"an_empty_format", "<DT;>", kFile, {date(S::Today, "")}},
        ParseRow{"other_letters_and_cases_are_code", "<Dx;yy> <dM;yy> <DM yy> <D> <DM;yy", kFile,
                 {code("<Dx;yy> <dM;yy> <DM yy> <D> <DM;yy")}},
        ParseRow{"a_format_stops_at_a_bracket_or_line_break", "<DM;a<b> <DM;a\nb>", kFile,
                 {code("<DM;a<b> <DM;a\nb>")}},
        ParseRow{"a_tag_after_a_lone_bracket", "a < <myFile>", kFile, {code("a < "), tag(BatchTag::File)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines that give a tag to a second shell, which would read the name as code, and lines that do
// not: a shell without -c runs a script file, a line without a tag hands it no name, a comment runs
// nothing.
struct SecondShellRow {
  const char* name;
  const char* line;
  bool found;
};

class SecondShell : public ::testing::TestWithParam<SecondShellRow> {};

// The line is checked as a file template, and only whether anything was found is compared, not
// which line it was.
TEST_P(SecondShell, FindsTheLinesThatHandATagToASecondShell) {
  const std::vector<SecondShellLine> found = secondShellLines(GetParam().line, TemplateKind::File);
  EXPECT_EQ(!found.empty(), GetParam().found) << GetParam().line;
}

// The true rows reach a second shell through -c after a path, through joined options such as -lc,
// or after a ";"; the false rows lack a tag, lack -c or are comments, or hold "eval" only inside a
// longer word.
INSTANTIATE_TEST_SUITE_P(
    Templates, SecondShell,
    ::testing::Values(SecondShellRow{"sh_c", "sh -c 'echo <myFile>'", true},
                      SecondShellRow{"bash_c_in_double_quotes", "bash -c \"cat <myFold>\"", true},
                      SecondShellRow{"a_shell_by_its_path", "find . -exec /bin/sh -c 'rm <myDosFile>' \\;", true},
                      SecondShellRow{"options_together", "x=<myExt>; bash -lc \"echo $x\"", true},
                      SecondShellRow{"eval", "eval echo <myFile>", true},
                      SecondShellRow{"alias", "alias show='ls <myFold>'", true},
                      SecondShellRow{"su_c", "su -c 'rm <myFile>' root", true},
                      SecondShellRow{"su_command", "su root --command 'rm <myFile>'", true},
                      SecondShellRow{"ssh", "ssh backup@host cp <myFold>/<myDosFile> /srv", true},
                      SecondShellRow{"after_a_separator", "true;eval <myFile>", true},
                      SecondShellRow{"a_plain_command", "cp <myDosFile> /tmp/<myFile>.bak", false},
                      SecondShellRow{"a_script_file", "sh ./rename.sh <myDosFile>", false},
                      SecondShellRow{"a_second_shell_without_a_tag", "sh -c 'echo done'", false},
                      SecondShellRow{"a_comment", "  # sh -c 'echo <myFile>'", false},
                      SecondShellRow{"words_that_only_contain_one", "evaluate <myFile> shell", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SecondShell, NamesEachLineByItsNumberAsTyped) {
  // The first line ends in "\r\n" and a blank line and a comment follow, so the expected numbers
  // are 2 and 5, with each line reported without its "\r".
  const std::string text = "echo start\r\nsh -c 'echo <myFile>'\n\n# eval <myFile>\neval <myFile>\n";
  EXPECT_EQ(secondShellLines(text, TemplateKind::File),
            (std::vector<SecondShellLine>{{2, "sh -c 'echo <myFile>'"}, {5, "eval <myFile>"}}));
  // A folder template knows no file tags: "<myFile>" there is shell code, no name.
  EXPECT_TRUE(secondShellLines("eval <myFile>", TemplateKind::Folder).empty());
  // "<myFold>" is a folder tag, so the same eval line is reported in a folder template.
  EXPECT_EQ(secondShellLines("eval cd <myFold>", TemplateKind::Folder).size(), 1u);
}

TEST(BatchNames, BaseExtensionAndFolderValues) {
  struct Row {
    const char* name;
    const char* base;
    const char* ext;
  };
  // The rows test a split at the last dot, a name with no dot, a trailing dot, a leading dot and
  // two dots.
  for (const Row& r : {Row{"a.txt", "a", "txt"}, Row{"a", "a", ""}, Row{"a.", "a.", ""}, Row{".profile", "", "profile"},
                       Row{"a.b.c", "a.b", "c"}}) {
    const NameParts p = splitName(r.name);
    EXPECT_EQ(p.base, r.base) << r.name;
    EXPECT_EQ(p.ext, r.ext) << r.name;
  }
  // A trailing slash is dropped in a folder template, and dosFold always equals fold.
  TagValues v = folderValues("/home/u/x/", false);
  EXPECT_EQ(v.fold, "/home/u/x");
  EXPECT_EQ(v.dosFold, "/home/u/x");
  EXPECT_EQ(v.foldNoPath, "x");
  EXPECT_EQ(folderValues("/home/u/x", true).fold, "/home/u/x/");
  // The root is "/" in both templates (never "", which "cd" would take for home).
  v = folderValues("/", false);
  EXPECT_EQ(v.fold, "/");
  EXPECT_EQ(v.foldNoPath, "");
  EXPECT_EQ(fileValues("/", "a.txt").fold, "/");
  // "r.tar.gz" splits at its last dot into "r.tar" and "gz"; in a file template dosFold ends with
  // a slash, as fold does.
  v = fileValues("/d/", "r.tar.gz");
  EXPECT_EQ(v.file + "|" + v.ext + "|" + v.dosFile + "|" + v.dosFold, "r.tar|gz|r.tar.gz|/d/");
}

TEST(BatchDates, EachSourceGetsItsOwnStampAndTheFormatIsTheUsers) {
  // Created returns "", so "<DC;[yyyy]>" is expected to fill in as "[]"; each other source has a
  // stamp of its own, so the output shows which stamp each token read.
  const auto stamps = [](core::DateSource s) -> std::string {
    switch (s) {
      case S::Modified: return "05/03/2024 07:08:09";
      case S::Created: return "";  // not recorded by the file system
      case S::Accessed: return "31/12/1999 23:59:58";
      case S::Today: break;
    }
    return "01/02/2025 10:11:12";
  };
  core::ShellScriptBuilder job;
  const ParsedTemplate t =
      parseTemplate("echo <DM;yyyy-mo-dd> <DM;HHhh> <DC;[yyyy]> <DA;Month ss> <DT;ddmoyy>\n", kFile);
  ASSERT_EQ(appendTemplate(job, t, fileValues("/x/", "a"), stamps), core::QuoteError::None);
  // Traced from the stamps: "05/03/2024" gives 2024-03-05, "HH" stays as typed while hh gives 07,
  // Accessed "31/12/1999 23:59:58" gives December and 58, and Today gives 010225.
  EXPECT_EQ(job.text(), "echo 2024-03-05 HH07 [] December 58 010225\n");
}

// ---------------------------------------------------------------- hostile names, run with sh

struct ShRun {
  // exit stays at -1 when sh does not finish within ten seconds, which fails the test's check for
  // exit 0.
  int exit = -1;
  std::string out;
};

// Runs the script with sh in folder; what it printed.
ShRun runSh(const std::string& folder, const std::string& script) {
  // The script is written to job.sh in folder and run as sh's argument, with folder as the working
  // directory, so a stray touch would create PWNED there.
  const std::string path = folder + "/job.sh";
  std::ofstream(path, std::ios::binary) << script;
  QProcess sh;
  sh.setWorkingDirectory(QString::fromStdString(folder));
  sh.start(QStringLiteral("/bin/sh"), {QString::fromStdString(path)});
  if (!sh.waitForFinished(10000)) return {};
  return {sh.exitCode(), sh.readAllStandardOutput().toStdString()};
}

// When want is nullptr, the test builds the expected line from splitName: folder, base, ".",
// extension.
struct Place {
  const char* name;
  const char* text;  // a file template that prints what it says
  // What it prints for the folder "/f o'l$d/" and name n, or nullptr when the name is refused there.
  std::string (*want)(const std::string& n);
};

// The folder holds a space, a quote and "$", so the folder value must be quoted in every place as
// well.
std::string path(const std::string& n) { return "/f o'l$d/" + n + "\n"; }
std::string nameOnly(const std::string& n) { return n + "\n"; }
std::string ok(const std::string&) { return "ok\n"; }

// Each template puts values in a different place: bare, inside "..." and '...', as pieces of one
// word, inside $(...), in a here-document with and without quoting, and in a comment.
const Place kPlaces[] = {
    {"bare", "printf '%s\\n' <myFold><myDosFile>\n", path},
    {"double_quotes", "printf '%s\\n' \"<myFold><myDosFile>\"\n", path},
    {"single_quotes", "printf '%s\\n' '<myFold><myDosFile>'\n", path},
    {"pieces_of_one_word", "printf '%s\\n' <myFold>\"<myFile>\"'.'<myExt>\n", nullptr},
    {"command_substitution", "printf '%s\\n' \"$(printf '%s' <myDosFile>)\"\n", nameOnly},
    {"here_document", "cat <<EOF\n<myDosFile>\nEOF\n", nameOnly},
    {"literal_here_document", "cat <<'EOF'\n<myDosFile>\nEOF\n", nameOnly},
    {"comment", "# <myDosFile>\necho ok\n", ok},
};

// The names carry command substitutions, quotes and a backslash, a leading "-", a variable, glob
// characters, tag and date spellings that must not be parsed again, a ";", spaces, non-ASCII text,
// the here-document's closing word, and "!".
const char* const kNames[] = {
    "plain.txt",     "$(touch PWNED).txt", "`touch PWNED`.txt", "a'b\"c\\d.txt", "-n",         "$HOME",
    "* ?.txt",       "<DM;yyyy>.txt",      "<myFile>.txt",      "x;touch PWNED", "  sp  .txt", "ünï.txt",
    "\xff\xfe.bin",  "EOF",                "!x",
};

TEST(BatchHostileNames, EveryPlacePrintsTheNameAndNeverRunsIt) {
  platform::testing::TempDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const std::string dir = tmp.path().toStdString();
  for (const Place& place : kPlaces) {
    for (const char* n : kNames) {
      const std::string name = n;
      core::ShellScriptBuilder job;
      const core::QuoteError e = appendTemplate(job, parseTemplate(place.text, kFile), fileValues("/f o'l$d/", name),
                                                [](core::DateSource) { return std::string("01/01/2000 00:00:00"); });
      const std::string where = std::string(place.name) + " / " + name;
      // A here-document line that would read as its closing word is refused; nothing else is.
      if (name == "EOF" && std::string(place.name).find("here") != std::string::npos) {
        EXPECT_EQ(e, core::QuoteError::EndsHereDocument) << where;
        EXPECT_EQ(job.text(), "") << where;
        continue;
      }
      ASSERT_EQ(e, core::QuoteError::None) << where;
      const ShRun run = runSh(dir, job.text());
      EXPECT_EQ(run.exit, 0) << where << "\n" << job.text();
      std::string want;
      if (place.want) {
        want = place.want(name);
      } else {
        const NameParts p = splitName(name);
        want = "/f o'l$d/" + p.base + "." + p.ext + "\n";
      }
      // A value that begins an argument and starts with "-" is given as "./-n": the same file.
      if (name == "-n" && std::string(place.name) == "command_substitution") want = "./-n\n";
      EXPECT_EQ(run.out, want) << where << "\n" << job.text();
      // No PWNED file means no part of any name was run as code.
      EXPECT_FALSE(std::filesystem::exists(dir + "/PWNED")) << where << "\n" << job.text();
    }
  }
}

// A template appended for one name after another in one job: what a repeated template writes,
// and what it refuses, is what appendTemplate writes and refuses, in every place, after refusals
// and after code between the names, with date tokens and without.
TEST(BatchHostileNames, ARepeatedTemplateWritesWhatAppendTemplateWrites) {
  std::vector<std::string> texts;
  for (const Place& place : kPlaces) texts.emplace_back(place.text);
  // These add a date token, a comment after quoted tags, a backquote place that is refused, and a
  // template without a final line break.
  for (const char* text : {"echo <myDosFile> <DM;yyyy>\n", "echo \"<myFile>\" '<myExt>' # <myFold>\n",
                           "echo `ls <myDosFile>`\n", "printf '%s' <myFile>"})
    texts.emplace_back(text);
  const StampOf stamps = [](core::DateSource) { return std::string("01/02/2003 04:05:06"); };
  std::vector<std::string> names(std::begin(kNames), std::end(kNames));
  // These add an empty name, a name with a line break, "a.", ".profile" and "-".
  for (const char* more : {"", "new\nline", "a.", ".profile", "-"}) names.emplace_back(more);
  for (const std::string& text : texts) {
    const ParsedTemplate parsed = parseTemplate(text, kFile);
    RepeatedTemplate repeated(parsed);
    core::ShellScriptBuilder once, again;
    // The second pass uses another folder and follows code appended between the names, so a
    // repeated template is checked after both refusals and foreign text.
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::string& name : names) {
        const TagValues values = fileValues(pass == 0 ? "/f o'l$d/" : "/-d/", name);
        EXPECT_EQ(repeated.append(again, values, stamps), appendTemplate(once, parsed, values, stamps)) << text << name;
        // Comparing the whole text after every name shows that a refusal takes back exactly the
        // same text in both builders.
        ASSERT_EQ(again.text(), once.text()) << text << name;
      }
      once.appendCode("echo between\n");
      again.appendCode("echo between\n");
    }
    // Beyond the text, the builders' own state must match once all names are done.
    EXPECT_TRUE(again.sameStateAs(once)) << text;
  }
}

TEST(BatchHostileNames, UnsafePlacesAndControlCharactersAreRefused) {
  struct Row {
    const char* text;
    const char* name;
    core::QuoteError want;
  };
  // Three rows put a value where the job cannot quote it (backquotes, ${...}, $((...))); the other
  // three carry a line break, a tab or an escape, which are refused even in a comment or a quoted
  // here-document.
  for (const Row& r : {Row{"echo `ls <myDosFile>`\n", "a.txt", core::QuoteError::UnsupportedContext},
                       Row{"echo ${<myFile>}\n", "a.txt", core::QuoteError::UnsupportedContext},
                       Row{"echo $((<myExt>))\n", "a.1", core::QuoteError::UnsupportedContext},
                       Row{"echo <myDosFile>\n", "new\nline", core::QuoteError::ControlCharacter},
                       Row{"# <myDosFile>\n", "tab\there", core::QuoteError::ControlCharacter},
                       Row{"cat <<'E'\n<myDosFile>\nE\n", "esc\x1b", core::QuoteError::ControlCharacter}}) {
    core::ShellScriptBuilder job;
    // The code appended first must survive the refusal, which shows that the rollback stops at the
    // mark appendTemplate set.
    job.appendCode("echo before\n");
    EXPECT_EQ(appendTemplate(job, parseTemplate(r.text, kFile), fileValues("/d/", r.name),
                             [](core::DateSource) { return std::string(); }),
              r.want)
        << r.text;
    EXPECT_EQ(job.text(), "echo before\n") << "the refused file's text is taken back whole: " << r.text;
  }
}

}  // namespace
}  // namespace tools::file_ops
