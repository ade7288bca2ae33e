#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/FileUtil.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/LinkOpener.h"
#include "support/TestSupport.h"

namespace ui {
namespace {

// A stand-in for xdg-open: a shell script that prints what it likes and ends with the status
// given; the link arrives as its first argument, as xdg-open gets it.
std::vector<std::string> command(const std::string& script) {
  return {"sh", "-c", script, "xdg-open"};
}

struct OpenCase {
  const char* name;
  std::vector<std::string> command;
  bool opened;
  const char* reason;
  const char* logged;  // the one line of the app's log, "" for none
};

// The reason goes to the caller, who tells the user; the command's words go to the app's log
// file, and the terminal hears nothing of them.
TEST(LinkOpenerTest, TheCommandsEndDecidesAndItsWordsReachOnlyTheAppsLog) {
  const std::string url = "https://example.com/app/id42?access_key=secret";
  const OpenCase cases[] = {
      {"a browser took it", command("exit 0"), true, "", ""},
      {"no program for links",
       command("echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3"), false,
       "系统中没有可以打开链接的程序",
       "browser: could not open https://example.com/app/id42?…: sh ended with status 3 "
       "(\"xdg-open: no method available for opening 'https://example.com/app/id42?…'\")"},
      {"the browser failed", command("echo starting; echo 'gio: Operation not supported'; exit 4"),
       false, "打开链接的程序出错了",
       "browser: could not open https://example.com/app/id42?…: sh ended with status 4 "
       "(\"gio: Operation not supported\")"},
      // The end is seen whether the output closes first or stays open after it.
      {"the output closed before the end",
       command("echo 'gio: Operation not supported'; exec >&- 2>&-; sleep 0.2; exit 4"), false,
       "打开链接的程序出错了",
       "browser: could not open https://example.com/app/id42?…: sh ended with status 4 "
       "(\"gio: Operation not supported\")"},
      {"the output kept open past the end by a program it started",
       command("sleep 0.3 & echo 'no method'; exit 3"), false, "系统中没有可以打开链接的程序",
       "browser: could not open https://example.com/app/id42?…: sh ended with status 3 "
       "(\"no method\")"},
      {"no such command",
       {"/nonexistent/xdg-open"},
       false,
       "系统中没有可以打开链接的程序",
       "browser: could not open https://example.com/app/id42?…: cannot start "
       "/nonexistent/xdg-open (No such file or directory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir folder;
    const auto logFile = folder.path() / "app.log";
    ASSERT_EQ(base::Log::setFile(logFile), "");
    std::vector<std::string> terminal;
    base::Log::setSink([&](const std::string& line) { terminal.push_back(line); });
    std::optional<LinkOpenResult> result;
    CommandLinkOpener(c.command).open(url, [&](const LinkOpenResult& r) { result = r; });
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return result.has_value(); }));
    base::Log::setSink(nullptr);
    base::Log::setFile({});
    EXPECT_EQ(result->opened, c.opened);
    EXPECT_EQ(result->reason, c.reason);
    EXPECT_TRUE(terminal.empty()) << terminal.front();
    // Each line of the app's log is its time, then the line.
    std::vector<std::string> logged;
    std::istringstream file(base::FileUtil::readFile(logFile).value_or(""));
    for (std::string line; std::getline(file, line);)
      logged.push_back(line.size() > 20 ? line.substr(20) : line);
    EXPECT_EQ(logged, std::string(c.logged).empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{c.logged});
  }
}

// A command still running at the decision counts as opened; should it fail after all (a program
// that took its time to find no browser), the caller hears that too.
TEST(LinkOpenerTest, AFailureAfterTheDecisionIsToldAfterTheOpening) {
  base::ScopedManualClock clock;
  testsupport::TempDir folder;
  const auto givenUp = folder.path() / "given-up";
  base::Log::setSink([](const std::string&) {});
  std::vector<LinkOpenResult> results;
  // It ends with the test's folder, whatever happens to the test.
  CommandLinkOpener(command("until [ -e '" + givenUp.string() + "' ] || [ ! -d '" + folder.str() +
                            "' ]; do sleep 0.01; done; exit 4"))
      .open("https://example.com/", [&](const LinkOpenResult& r) { results.push_back(r); });
  clock.advance(5);
  base::RunLoop::main().runPending();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].opened);
  std::ofstream(givenUp).put('\n');
  const bool told = base::RunLoop::main().runUntil([&] { return results.size() > 1; });
  base::Log::setSink(nullptr);
  ASSERT_TRUE(told);
  EXPECT_FALSE(results[1].opened);
  EXPECT_EQ(results[1].reason, "打开链接的程序出错了");
}

TEST(LinkOpenerTest, TheApplicationTellsTheCallerWhenTheSystemCouldNotOpenALink) {
  auto& app = Application::shared();
  app.setLinkOpener(std::make_shared<CommandLinkOpener>(command("exit 3")));
  base::Log::setSink([](const std::string&) {});
  std::optional<LinkOpenResult> result;
  EXPECT_TRUE(app.openURL("https://example.com/", [&](const LinkOpenResult& r) { result = r; }));
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return result.has_value(); }));
  base::Log::setSink(nullptr);
  EXPECT_FALSE(result->opened);
  EXPECT_EQ(result->reason, "系统中没有可以打开链接的程序");
  // Another app's scheme has nobody to take it here, and no browser is asked.
  app.registerInstalledScheme("weixin");
  EXPECT_FALSE(app.openURL("weixin://app"));
  app.reset();
}

}  // namespace
}  // namespace ui
