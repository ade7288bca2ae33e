#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/AppFolders.h"
#include "platform/base/FileUtil.h"
#include "support/TestSupport.h"

namespace {

using base::AppFolders;
using base::FileUtil;

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(FileUtilTest, MakesFoldersWithTheirModeAndListsThem) {
  testsupport::TempDir dir;
  const auto deep = dir.path() / "a" / "b" / "c";
  ASSERT_TRUE(FileUtil::makeFolders(deep, 0700));
  EXPECT_TRUE(FileUtil::isFolder(deep));
  EXPECT_EQ(FileUtil::permissions(deep), mode_t{0700});
  EXPECT_EQ(FileUtil::permissions(dir.path() / "a"), mode_t{0700});
  EXPECT_TRUE(FileUtil::makeFolders(deep));  // already there

  ASSERT_TRUE(FileUtil::writeFileAtomically(dir.path() / "a" / "z.txt", "z"));
  ASSERT_TRUE(FileUtil::writeFileAtomically(dir.path() / "a" / "m.txt", "m"));
  EXPECT_EQ(FileUtil::listFolder(dir.path() / "a"),
            (std::vector<std::string>{"b", "m.txt", "z.txt"}));

  std::string error;
  EXPECT_TRUE(FileUtil::listFolder(dir.path() / "none", &error).empty());
  EXPECT_FALSE(error.empty());
  // A file in the way of a folder.
  EXPECT_FALSE(FileUtil::makeFolders(dir.path() / "a" / "z.txt" / "sub", 0700, &error));
  EXPECT_FALSE(error.empty());
}

TEST(FileUtilTest, WritesReadsMovesAndRemoves) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "f.bin";
  const std::string content("bytes\0with nul", 14);
  ASSERT_TRUE(FileUtil::writeFileAtomically(file, content, 0640));
  EXPECT_TRUE(FileUtil::exists(file));
  EXPECT_TRUE(FileUtil::isFile(file));
  EXPECT_FALSE(FileUtil::isFolder(file));
  EXPECT_EQ(FileUtil::permissions(file), mode_t{0640});
  EXPECT_EQ(FileUtil::readFile(file), content);

  // Replacing keeps no temporary files behind.
  ASSERT_TRUE(FileUtil::writeFileAtomically(file, "second"));
  EXPECT_EQ(FileUtil::readFile(file), "second");
  EXPECT_EQ(FileUtil::permissions(file), mode_t{0600});
  EXPECT_EQ(FileUtil::listFolder(dir.path()), std::vector<std::string>{"f.bin"});

  const auto moved = dir.path() / "g.bin";
  ASSERT_TRUE(FileUtil::move(file, moved));
  EXPECT_FALSE(FileUtil::exists(file));
  EXPECT_EQ(FileUtil::readFile(moved), "second");

  ASSERT_TRUE(FileUtil::makeFolders(dir.path() / "tree" / "leaf"));
  ASSERT_TRUE(FileUtil::writeFileAtomically(dir.path() / "tree" / "leaf" / "x", "x"));
  EXPECT_TRUE(FileUtil::remove(dir.path() / "tree"));
  EXPECT_FALSE(FileUtil::exists(dir.path() / "tree"));
  EXPECT_TRUE(FileUtil::remove(dir.path() / "tree"));  // nothing there is fine
}

TEST(FileUtilTest, AFifoIsRefusedWithoutWaitingForAWriter) {
  testsupport::TempDir dir;
  const auto fifo = dir.path() / "settings.plist";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Outcome {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<std::string> content;
    std::string error;
  };
  auto outcome = std::make_shared<Outcome>();
  std::thread reader([outcome, fifo] {
    std::string error;
    auto content = FileUtil::readFile(fifo, &error);
    std::lock_guard lock(outcome->mutex);
    outcome->content = std::move(content);
    outcome->error = std::move(error);
    outcome->finished = true;
    outcome->done.notify_all();
  });
  bool finished = false;
  {
    std::unique_lock lock(outcome->mutex);
    // A bound only a hang can miss.
    finished =
        outcome->done.wait_for(lock, std::chrono::seconds(20), [&] { return outcome->finished; });
  }
  if (!finished) {
    // Free the blocked reader: a writer's open lets its open return.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
      ::close(fd);
  }
  reader.join();
  EXPECT_TRUE(finished) << "reading a FIFO waited for a writer";
  EXPECT_FALSE(outcome->content);
  EXPECT_NE(outcome->error.find("not a regular file"), std::string::npos) << outcome->error;
}

TEST(FileUtilTest, FailuresAnswerAnErrorText) {
  testsupport::TempDir dir;
  std::string error;
  EXPECT_FALSE(FileUtil::readFile(dir.path() / "missing", &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  EXPECT_FALSE(FileUtil::readFile(dir.path(), &error));  // a folder
  EXPECT_FALSE(error.empty());

  ASSERT_TRUE(FileUtil::writeFileAtomically(dir.path() / "big", std::string(100, 'x')));
  EXPECT_FALSE(FileUtil::readFile(dir.path() / "big", &error, 99));
  EXPECT_NE(error.find("too large"), std::string::npos);
  EXPECT_TRUE(FileUtil::readFile(dir.path() / "big", &error, 100));

  error.clear();
  EXPECT_FALSE(FileUtil::writeFileAtomically(dir.path() / "no" / "such" / "f", "x", 0600, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(FileUtil::move(dir.path() / "missing", dir.path() / "other", &error));
  EXPECT_FALSE(FileUtil::permissions(dir.path() / "missing"));
}

// A failed read gives its kind beside its text, so that no caller reads the words: a file
// missing (or a path through a file), a folder or a FIFO, one beyond the limit, and one whose
// read fails (as on a failing disk) with the system's words for it.
TEST(FileUtilTest, AFailedReadGivesItsKind) {
  using Kind = FileUtil::ReadError::Kind;
  testsupport::TempDir dir;
  ASSERT_TRUE(FileUtil::writeFileAtomically(dir.path() / "big", std::string(100, 'x')));
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/proc/self/mem", dir.path() / "unreadable");
  struct Case {
    const char* name;
    std::filesystem::path path;
    Kind kind;
    const char* cause;  // the error's cause, "" for none
    uint64_t size;
  };
  const Case cases[] = {
      {"missing", dir.path() / "missing", Kind::Missing, "No such file or directory", 0},
      {"under a file", dir.path() / "big" / "f", Kind::Missing, "Not a directory", 0},
      {"a folder", dir.path(), Kind::NotRegularFile, "", 0},
      {"a FIFO", dir.path() / "fifo", Kind::NotRegularFile, "", 0},
      {"too large", dir.path() / "big", Kind::TooLarge, "", 100},
      {"unreadable", dir.path() / "unreadable", Kind::Unreadable, "Input/output error", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileUtil::ReadError error;
    EXPECT_FALSE(FileUtil::readFile(c.path, error, 99));
    EXPECT_EQ(error.kind, c.kind);
    EXPECT_EQ(error.cause, c.cause);
    EXPECT_EQ(error.size, c.size);
    // The same text as the plain form's, which names the path.
    std::string text;
    EXPECT_FALSE(FileUtil::readFile(c.path, &text, 99));
    EXPECT_EQ(error.text, text);
    EXPECT_NE(text.find(c.path.string()), std::string::npos) << text;
  }
}

// Where someone else may put a link in a file's place (to any file of the machine, or to none),
// a read that refuses links reads the file only when the file itself stands there, and says
// why it refused; the plain read follows the link as before.
TEST(FileUtilTest, AReadThatRefusesLinksReadsOnlyTheFileStandingThere) {
  using Kind = FileUtil::ReadError::Kind;
  using Links = FileUtil::Links;
  testsupport::TempDir dir;
  ASSERT_TRUE(FileUtil::writeFileAtomically(dir.path() / "file", "mine"));
  std::filesystem::create_symlink(dir.path() / "file", dir.path() / "link");
  std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "dangling");
  struct Case {
    const char* name;
    const char* file;
    Links links;
    std::optional<std::string> content;  // none: refused
  };
  const Case cases[] = {
      {"a file", "file", Links::Refuse, "mine"},
      {"a link followed", "link", Links::Follow, "mine"},
      {"a link refused", "link", Links::Refuse, std::nullopt},
      {"a link to nothing refused", "dangling", Links::Refuse, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileUtil::ReadError error;
    EXPECT_EQ(FileUtil::readFile(dir.path() / c.file, error, 99, c.links), c.content);
    if (!c.content) {
      EXPECT_EQ(error.kind, Kind::NotRegularFile);
      EXPECT_EQ(error.text, "a link, not a file: " + (dir.path() / c.file).string());
    }
  }
}

// An earlier run's leftovers go from the folders its writes wrote in, and nothing else does: not
// a file below them, nor one elsewhere in the home, nor any file a link leads to, whether the
// link stands for a folder on the way (Library, Documents, a written folder itself), inside a
// written folder, or in a leftover's place; nor a folder named out of the home.
TEST(FileUtilTest, TheSweepOfLeftoversStaysInTheWrittenFoldersAndFollowsNoLink) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link -> what it names
    std::string file;
    bool removed;
  };
  const std::vector<std::filesystem::path> written = {"Library/Preferences", "Documents/report",
                                                      "../outside"};
  const Case cases[] = {
      {"a leftover in a written folder", {}, "home/Library/Preferences/.C.plist.tmp-AbCdEf", true},
      {"one in another", {}, "home/Documents/report/.force.tmp-q1w2e3", true},
      {"a folder not written", {}, "home/Library/Other/.x.tmp-AbCdEf", false},
      {"the home itself", {}, "home/.x.tmp-AbCdEf", false},
      {"below a written folder", {}, "home/Library/Preferences/old/.x.tmp-AbCdEf", false},
      {"a name too short", {}, "home/Library/Preferences/.x.tmp-AbCdE", false},
      {"out of the home", {}, "outside/.x.tmp-AbCdEf", false},
      {"Library a link out",
       {{"home/Library", "outside"}},
       "outside/Preferences/.x.tmp-AbCdEf",
       false},
      {"Documents a link out",
       {{"home/Documents", "outside"}},
       "outside/report/.x.tmp-AbCdEf",
       false},
      {"a written folder a link out",
       {{"home/Library/Preferences", "outside"}},
       "outside/.x.tmp-AbCdEf",
       false},
      {"a link out inside a written folder",
       {{"home/Library/Preferences/out", "outside"}},
       "outside/.x.tmp-AbCdEf",
       false},
      {"a link named like a leftover",
       {{"home/Library/Preferences/.x.tmp-AbCdEf", "outside/.y.tmp-AbCdEf"}},
       "outside/.y.tmp-AbCdEf",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::filesystem::path home = dir.path() / "home";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(dir.path() / "outside");
    for (const auto& [link, target] : c.links) {
      std::filesystem::create_directories((dir.path() / link).parent_path());
      std::filesystem::create_symlink(dir.path() / target, dir.path() / link);
    }
    const std::filesystem::path file = dir.path() / c.file;
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(FileUtil::writeFileAtomically(file, "half"));
    EXPECT_EQ(FileUtil::removeAbandonedTemporaryFiles(home, written), c.removed ? 1u : 0u);
    EXPECT_EQ(std::filesystem::exists(file), !c.removed);
    for (const auto& [link, target] : c.links)
      EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / link)) << link;
  }
}

std::atomic<bool> gWriteHeld{false};
std::atomic<bool> gWriteLetGo{false};

// Holds the write that calls it where it has taken its slot among the writes under way and
// makes its file next: a thread stopped there, or blocked in the file system.
void holdTheWrite() {
  gWriteHeld = true;
  while (!gWriteLetGo)
    std::this_thread::yield();
}

// The end gives the writes up though one of them is held where it makes its file's name: a
// signal's handler waiting for it for good ended nothing, and its process stayed on. The
// write let go after the end makes no file that the end would have left behind.
TEST(FileUtilDeathTest, GivingUpTheWritesEndsThoughOneIsHeldMakingItsName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // An end that waits for good is ended here, and the test fails instead of hanging.
        ::alarm(30);
        bool written = true;
        std::vector<std::string> left;
        {
          testsupport::TempDir dir;
          FileUtil::setBeforeMakingTemporaryFileForTesting(holdTheWrite);
          std::thread writer([&written, file = dir.path() / "file"] {
            written = FileUtil::writeFileAtomically(file, "data");
          });
          while (!gWriteHeld)
            std::this_thread::yield();
          FileUtil::abandonAtomicWrites();
          gWriteLetGo = true;
          writer.join();
          left = testsupport::temporaryFilesUnder(dir.path());
        }
        if (written || !left.empty()) {
          std::fprintf(stderr, "written after the end: %d, left: %zu\n", written, left.size());
          std::_Exit(1);
        }
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

class AppFoldersTest : public ::testing::Test {
 protected:
  void TearDown() override { AppFolders::setHome({}); }
  testsupport::TempDir dir_;
};

TEST_F(AppFoldersTest, FoldersLiveUnderTheHomeAndArePrivate) {
  const auto home = dir_.path() / "home";
  AppFolders::setHome(home);
  EXPECT_EQ(AppFolders::home(), home);
  EXPECT_EQ(AppFolders::documents(), home / "Documents");
  EXPECT_EQ(AppFolders::library(), home / "Library");
  EXPECT_EQ(AppFolders::caches(), home / "Library" / "Caches");
  EXPECT_EQ(AppFolders::preferences(), home / "Library" / "Preferences");
  for (const auto& folder : {home, home / "Documents", home / "Library", home / "Library/Caches",
                             home / "Library/Preferences"}) {
    EXPECT_TRUE(FileUtil::isFolder(folder)) << folder;
    EXPECT_EQ(FileUtil::permissions(folder), mode_t{0700}) << folder;
  }
}

// A home that keeps nothing is found out before the session's settings are lost in it, with
// the path and the cause.
TEST_F(AppFoldersTest, AHomeThatCannotKeepSettingsSaysWhy) {
  struct Case {
    const char* name;
    const char* fileInTheWay;  // a file made where a folder belongs, under the home
    const char* problem;       // "" when the settings can be kept
  };
  const Case cases[] = {
      {"writable", nullptr, ""},
      {"file as home", "", "cannot make folder HOME: File exists"},
      {"file as library", "Library", "cannot make folder HOME/Library: File exists"},
      {"file as preferences", "Library/Preferences",
       "cannot make folder HOME/Library/Preferences: File exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto home = dir_.path() / c.name;
    if (c.fileInTheWay) {
      const auto file = *c.fileInTheWay ? home / c.fileInTheWay : home;
      ASSERT_TRUE(FileUtil::makeFolders(file.parent_path()));
      ASSERT_TRUE(FileUtil::writeFileAtomically(file, "in the way"));
    }
    AppFolders::setHome(home);
    std::string expected = c.problem;
    if (const auto at = expected.find("HOME"); at != std::string::npos)
      expected.replace(at, 4, home.string());
    EXPECT_EQ(AppFolders::preferencesWriteProblem(), expected);
    // The check leaves nothing behind.
    if (expected.empty()) {
      EXPECT_EQ(FileUtil::listFolder(home / "Library" / "Preferences").size(), 0u);
    }
  }
}

TEST_F(AppFoldersTest, AnOpenPreferencesFolderIsClosedDown) {
  const auto prefs = dir_.path() / "Library" / "Preferences";
  ASSERT_TRUE(FileUtil::makeFolders(prefs, 0755));
  AppFolders::setHome(dir_.path());
  EXPECT_EQ(AppFolders::preferences(), prefs);
  EXPECT_EQ(FileUtil::permissions(prefs), mode_t{0700});
}

TEST_F(AppFoldersTest, HomeComesFromTheEnvironmentWithoutAnOverride) {
  AppFolders::setHome({});
  {
    ScopedEnv home("CASTNOVA_HOME", (dir_.path() / "env-home").c_str());
    EXPECT_EQ(AppFolders::home(), dir_.path() / "env-home");
  }
  {
    ScopedEnv home("CASTNOVA_HOME", nullptr);
    ScopedEnv xdg("XDG_DATA_HOME", dir_.str().c_str());
    EXPECT_EQ(AppFolders::home(), dir_.path() / "Castnova");
  }
  {
    ScopedEnv home("CASTNOVA_HOME", nullptr);
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv user("HOME", dir_.str().c_str());
    EXPECT_EQ(AppFolders::home(), dir_.path() / ".local" / "share" / "Castnova");
  }
}

TEST_F(AppFoldersTest, ResourcesComeFromTheEnvironmentOrTheSourceTree) {
  {
    ScopedEnv resources("CASTNOVA_RESOURCES", "/opt/castnova/resources");
    EXPECT_EQ(AppFolders::resources(), "/opt/castnova/resources");
    EXPECT_EQ(AppFolders::resource("images/a.png"), "/opt/castnova/resources/images/a.png");
  }
  ScopedEnv resources("CASTNOVA_RESOURCES", nullptr);
  EXPECT_EQ(AppFolders::resources(), testsupport::sourceDir() / "resources");
}

TEST_F(AppFoldersTest, BundleIdentifierHasADefault) {
  EXPECT_EQ(AppFolders::bundleIdentifier(), "Castnova");
  AppFolders::setBundleIdentifier("org.example.app");
  EXPECT_EQ(AppFolders::bundleIdentifier(), "org.example.app");
  AppFolders::setBundleIdentifier("");
  EXPECT_EQ(AppFolders::bundleIdentifier(), "Castnova");
}

}  // namespace
