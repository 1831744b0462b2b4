// Test support: running a test under a user's locale, such as es_ES.UTF-8, as the C library and
// Qt see it. The C library's locale is made for the test from the system's locale sources
// (localedef, from Debian's "locales" package) into a folder of the test's own, which LOCPATH
// names: no root and no system-wide locale-gen is needed. Only *_test.cpp and *_qtest.cpp files
// include it.
//
//   core::testing::UserLocale spanish("es_ES.UTF-8");
//   if (!spanish.ok()) GTEST_SKIP() << spanish.problem();
//   EXPECT_EQ(vb::Val("1.5"), 1.5);  // the C library reads "1,5" here
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace core::testing {

// For its lifetime the environment says the locale (LC_ALL, LANG) and the C library's locale is
// that locale (setlocale LC_ALL); the previous ones come back after. Where the locale cannot be
// made, the environment still says it (what Qt and our own locale lookups read), ok() is false and
// problem() says why.
class UserLocale {
 public:
  explicit UserLocale(const std::string& name) : name_(name) {
    for (const char* var : {"LC_ALL", "LANG", "LC_NUMERIC", "LC_MESSAGES", "LOCPATH"}) {
      const char* v = std::getenv(var);
      saved_[var] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    savedLocale_ = std::setlocale(LC_ALL, nullptr);
    ::unsetenv("LC_NUMERIC");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LC_ALL", name.c_str(), 1);
    ::setenv("LANG", name.c_str(), 1);
    const std::string folder = made(name, problem_);
    if (folder.empty()) return;
    ::setenv("LOCPATH", folder.c_str(), 1);
    const char* now = std::setlocale(LC_ALL, "");
    if (now == nullptr || name != now) {
      problem_ = "the C library did not take the locale " + name + " made in " + folder;
      return;
    }
    ok_ = true;
  }
  ~UserLocale() {
    for (const auto& [var, value] : saved_) {
      if (value) ::setenv(var.c_str(), value->c_str(), 1);
      else ::unsetenv(var.c_str());
    }
    std::setlocale(LC_ALL, savedLocale_.c_str());
  }
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;

  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] const std::string& problem() const { return problem_; }

 private:
  // The folder that holds the locale made for this test program ("" with problem set): made once
  // per program, as localedef takes a second or two.
  static std::string made(const std::string& name, std::string& problem) {
    static QTemporaryDir dir;
    static std::map<std::string, std::string> done;  // name -> problem ("" when made)
    if (!dir.isValid()) {
      problem = "no temporary folder for the locale";
      return {};
    }
    if (!done.count(name)) {
      // "es_ES.UTF-8": the source es_ES, the character map UTF-8.
      const auto dot = name.find('.');
      const QString source = QString::fromStdString(name.substr(0, dot));
      const QString charmap = dot == std::string::npos ? QStringLiteral("UTF-8") : QString::fromStdString(name.substr(dot + 1));
      QProcess p;
      p.start(QStringLiteral("localedef"), {QStringLiteral("-i"), source, QStringLiteral("-f"), charmap,
                                            dir.path() + QLatin1Char('/') + QString::fromStdString(name)});
      std::string why;
      if (!p.waitForStarted(10000)) {
        why = "localedef cannot be run (Debian: the package libc-bin)";
      } else if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why = "localedef could not make " + name + " (Debian: the package locales holds its sources): " +
              QString::fromLocal8Bit(p.readAllStandardError()).trimmed().toStdString();
      }
      done[name] = why;
    }
    problem = done[name];
    return problem.empty() ? dir.path().toStdString() : std::string();
  }

  std::string name_;
  std::map<std::string, std::optional<std::string>> saved_;
  std::string savedLocale_;
  std::string problem_;
  bool ok_ = false;
};

}  // namespace core::testing
