// The program's log: the terminal gets the program's lines; the app's log file gets those and
// the details the terminal is spared, each after its time; a file grown large is set aside
// when the next run opens it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/FileUtil.h"
#include "platform/base/Log.h"
#include "support/TestSupport.h"

namespace {

// Reads with getline, so a final newline adds no empty entry, and a missing file gives an empty
// list.
std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST(LogTest, TheAppsLogKeepsTheTerminalsLinesAndTheDetailsItIsSpared) {
  // The manual clock makes the time at the start of each file line exact. Advancing it by 61
  // seconds moves the later entries one minute and one second on.
  base::ScopedManualClock clock(1767225600.0);  // 2026-01-01 00:00:00 UTC
  testsupport::TempDir folder;
  const auto file = folder.path() / "app.log";
  std::vector<std::string> terminal;
  // The sink collects what the terminal gets: write() reaches the sink and the file, while
  // detail() reaches the file only.
  base::Log::setSink([&](const std::string& line) { terminal.push_back(line); });
  // This comes before any file is open, so it appears in neither the sink nor the file.
  base::Log::detail("before a file: nowhere");
  ASSERT_EQ(base::Log::setFile(file), "");
  base::Log::write("rtmp error: the ingest went away");
  clock.advance(61);
  // The file expects the line break turned into a space, so each entry stays on one line.
  base::Log::detail("rtmp error: the same again\non two lines");
  // detailOnce is true only the first time a key is seen, so the repeated call writes nothing.
  EXPECT_TRUE(base::Log::detailOnce("detail-once-key", "music: remarked once"));
  EXPECT_FALSE(base::Log::detailOnce("detail-once-key", "music: remarked once"));
  // An empty path closes the file, and later writes reach the sink alone.
  base::Log::setFile({});
  base::Log::write("after the file: the terminal only");
  // Unset so that no later write calls a lambda holding a reference to this test's vector after it
  // is gone.
  base::Log::setSink(nullptr);

  EXPECT_EQ(terminal, (std::vector<std::string>{"rtmp error: the ingest went away",
                                                "after the file: the terminal only"}));
  EXPECT_EQ(linesOf(file), (std::vector<std::string>{
                               "2026-01-01 00:00:00 rtmp error: the ingest went away",
                               "2026-01-01 00:01:01 rtmp error: the same again on two lines",
                               "2026-01-01 00:01:01 music: remarked once",
                           }));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // Only the owner may read and write the file.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(LogTest, ALargeLogIsSetAsideWhenOpenedAndAFileThatCannotBeOpenedSaysWhy) {
  testsupport::TempDir folder;
  const auto file = folder.path() / "app.log";
  { std::ofstream(file) << std::string(base::Log::kFileRotateBytes + 1, 'x'); }
  ASSERT_EQ(base::Log::setFile(file), "");
  base::Log::detail("a fresh start");
  base::Log::setFile({});
  EXPECT_EQ(std::filesystem::file_size(folder.path() / "app.log.1"),
            base::Log::kFileRotateBytes + 1);
  ASSERT_EQ(linesOf(file).size(), 1u);
  EXPECT_NE(linesOf(file)[0].find("a fresh start"), std::string::npos);

  // setFile gives an empty string on success, and otherwise a message naming the path that failed.
  const std::string why = base::Log::setFile(folder.path() / "no-such-folder" / "app.log");
  EXPECT_NE(why.find("no-such-folder"), std::string::npos) << why;
  // After a failed open there is no file, so detail writes nowhere and does not fail.
  base::Log::detail("goes nowhere, and nothing fails");
}

}  // namespace
