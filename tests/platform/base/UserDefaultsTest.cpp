/*
 * Tests the process-wide settings store: typed getters and setters, registered defaults, per-name
 * suites, and persistence to property-list files under the home's Library/Preferences. It also
 * tests how a load reacts to corrupt, oversized or unreadable files. Each test gets a fresh
 * temporary home from the fixture. restart() drops what the shared instances hold so the next
 * access reads the files again, and its flag chooses whether unwritten changes are written first.
 * Some tests swap the log sink to count the lines a load emits, and set it back to null before
 * asserting.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/AppFolders.h"
#include "platform/base/FileUtil.h"
#include "platform/base/Log.h"
#include "platform/base/PropertyList.h"
#include "platform/base/UserDefaults.h"
#include "support/TestSupport.h"
#include "support/WithoutFilePowers.h"

namespace {

using base::AppFolders;
using base::FileUtil;
using base::UserDefaults;
using base::Value;

// Each test runs against a fresh app home; restart() simulates the process ending and the
// next one starting (the shared stores forget everything and read their files again).
class UserDefaultsTest : public ::testing::Test {
 protected:
  // Home is set before the reset so that any store used in the test resolves its file under this
  // test's temporary folder; the false flag drops anything a previous test left without writing
  // it.
  void SetUp() override {
    AppFolders::setHome(home_.path());
    UserDefaults::resetSharedInstancesForTesting(false);
  }
  void TearDown() override {
    // Pending changes are discarded unwritten before the home override is cleared, so no later
    // write targets this folder.
    UserDefaults::resetSharedInstancesForTesting(false);
    AppFolders::setHome({});
  }
  // True writes unwritten changes as a normal exit would; false loses them. Either way the next
  // access loads from disk.
  static void restart(bool normalExit = true) {
    UserDefaults::resetSharedInstancesForTesting(normalExit);
  }
  // Every store's file is expected directly in this folder.
  std::filesystem::path prefs() const { return home_.path() / "Library" / "Preferences"; }

  testsupport::TempDir home_;
};

TEST_F(UserDefaultsTest, AFreshStoreAnswersEmptyValues) {
  auto& d = UserDefaults::standardUserDefaults();
  // Each getter of a missing key gives its empty answer: a null Value, nullopt, zero or false.
  EXPECT_TRUE(d.objectForKey("k").isNull());
  EXPECT_EQ(d.stringForKey("k"), std::nullopt);
  EXPECT_EQ(d.integerForKey("k"), 0);
  EXPECT_EQ(d.doubleForKey("k"), 0.0);
  EXPECT_EQ(d.floatForKey("k"), 0.0f);
  EXPECT_FALSE(d.boolForKey("k"));
  EXPECT_TRUE(d.arrayForKey("k").isNull());
  EXPECT_TRUE(d.dictionaryForKey("k").isNull());
  EXPECT_EQ(d.dataForKey("k"), std::nullopt);
  // Reading and synchronising an unchanged store writes nothing.
  EXPECT_TRUE(d.synchronize());
  // filePath() is known before any write; the file only appears once there is a change to
  // synchronise.
  EXPECT_FALSE(FileUtil::exists(d.filePath()));
}

// One stored Value and what the string, integer, double and bool getters should give for it; text
// is nullopt where the kind has no string form.
struct TypedCase {
  const char* name;
  Value stored;
  std::optional<std::string> text;
  int64_t integer;
  double number;
  bool flag;
};

TEST_F(UserDefaultsTest, TypedGettersConvertByThePlatformRules) {
  // Text reads numerically by its longest numeric prefix, so "  42abc" gives 42. A prefix beyond
  // int64 saturates to INT64_MAX while the double keeps 1e20. Text is true when it starts with Y
  // or T in either case, so "YES" reads as true but as 0. Value(0.5) truncates to 0 yet is true
  // because it is nonzero.
  const TypedCase cases[] = {
      {"integer", Value(12), "12", 12, 12.0, true},
      {"zero", Value(0), "0", 0, 0.0, false},
      {"double", Value(0.5), "0.5", 0, 0.5, true},
      {"integral double", Value(3.0), "3", 3, 3.0, true},
      {"yes", Value(true), "1", 1, 1.0, true},
      {"no", Value(false), "0", 0, 0.0, false},
      {"numeric text", Value("  42abc"), "  42abc", 42, 42.0, true},
      {"huge text", Value("99999999999999999999"), "99999999999999999999", INT64_MAX, 1e20, true},
      {"text YES", Value("YES"), "YES", 0, 0.0, true},
      {"text true", Value("True"), "True", 0, 0.0, true},
      {"text NO", Value("NO"), "NO", 0, 0.0, false},
      {"text 1", Value("1"), "1", 1, 1.0, true},
      {"text 0", Value("0"), "0", 0, 0.0, false},
      {"other text", Value("abc"), "abc", 0, 0.0, false},
      {"empty text", Value(""), "", 0, 0.0, false},
      {"array", Value::array({1}), std::nullopt, 0, 0.0, false},
      {"dictionary", Value::dictionary({{"a", 1}}), std::nullopt, 0, 0.0, false},
      {"data", Value(Value::Bytes{1}), std::nullopt, 0, 0.0, false},
      {"date", Value(Value::Date{5}), std::nullopt, 0, 0.0, false},
  };
  auto& d = UserDefaults::standardUserDefaults();
  for (const auto& c : cases) {
    // The same key is overwritten each round, so each case reads only its own value.
    d.setObject("key", c.stored);
    // objectForKey answers the value as stored, so Value(3.0) stays a double even though its text
    // is "3".
    EXPECT_EQ(d.objectForKey("key"), c.stored) << c.name;
    EXPECT_EQ(d.stringForKey("key"), c.text) << c.name;
    EXPECT_EQ(d.integerForKey("key"), c.integer) << c.name;
    EXPECT_EQ(d.doubleForKey("key"), c.number) << c.name;
    EXPECT_EQ(d.boolForKey("key"), c.flag) << c.name;
    // Container and data getters answer only for their own kind; any other stored kind gives null
    // or nullopt.
    EXPECT_EQ(d.arrayForKey("key").isNull(), !c.stored.isArray()) << c.name;
    EXPECT_EQ(d.dictionaryForKey("key").isNull(), !c.stored.isDictionary()) << c.name;
    EXPECT_EQ(d.dataForKey("key").has_value(), c.stored.isBytes()) << c.name;
  }
}

TEST_F(UserDefaultsTest, TypedSettersStoreTheirKinds) {
  auto& d = UserDefaults::standardUserDefaults();
  d.setInteger("i", -1);
  d.setBool("b", true);
  d.setDouble("d", 0.55);
  d.setFloat("f", 0.55f);
  EXPECT_EQ(d.objectForKey("i").type(), Value::Type::Integer);
  EXPECT_EQ(d.objectForKey("b").type(), Value::Type::Bool);
  EXPECT_EQ(d.doubleForKey("d"), 0.55);
  // A float is kept at single precision and widened when read.
  EXPECT_EQ(d.doubleForKey("f"), 0.550000011920929);
  EXPECT_EQ(d.floatForKey("f"), 0.55f);
  // After a normal-exit restart the values come back from the file with their kinds and the
  // float's widened value intact.
  restart();
  EXPECT_EQ(d.doubleForKey("f"), 0.550000011920929);
  EXPECT_EQ(d.integerForKey("i"), -1);
  EXPECT_TRUE(d.boolForKey("b"));
}

TEST_F(UserDefaultsTest, NullRemovesAndEmptyTextStays) {
  auto& d = UserDefaults::standardUserDefaults();
  d.setObject("accessKey", "abc");
  // Setting null removes the key outright rather than storing a null.
  d.setObject("accessKey", nullptr);
  EXPECT_EQ(d.stringForKey("accessKey"), std::nullopt);
  EXPECT_FALSE(d.persistentDomain().contains("accessKey"));
  // Empty text, unlike null, is a value: it is kept and read back as "".
  d.setObject("accessKey", "");
  EXPECT_EQ(d.stringForKey("accessKey"), "");
  // Nulls nested in containers are dropped when stored: the array loses its middle null and the
  // inner dictionary its only key, leaving an empty dictionary.
  d.setObject("list", Value::array({1, nullptr, Value::dictionary({{"x", nullptr}})}));
  EXPECT_EQ(d.arrayForKey("list"), Value::array({1, Value::dictionary()}));
  d.removeObjectForKey("list");
  EXPECT_TRUE(d.objectForKey("list").isNull());
  // The normal exit writes the empty string, which survives; the removed list stays gone.
  restart();
  EXPECT_EQ(d.stringForKey("accessKey"), "");
  EXPECT_TRUE(d.objectForKey("list").isNull());
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerReadsButAreNeverStored) {
  auto& d = UserDefaults::standardUserDefaults();
  // Registered defaults answer reads only for keys the store does not hold.
  d.registerDefaults({{"firstRunAppTime", -1}, {"flag", true}});
  EXPECT_EQ(d.integerForKey("firstRunAppTime"), -1);
  EXPECT_TRUE(d.boolForKey("flag"));
  d.setInteger("firstRunAppTime", 1767225600);
  EXPECT_EQ(d.integerForKey("firstRunAppTime"), 1767225600);
  // Removing the stored value lets the registered default answer again.
  d.removeObjectForKey("firstRunAppTime");
  EXPECT_EQ(d.integerForKey("firstRunAppTime"), -1);

  d.setObject("other", "x");
  // dictionaryRepresentation merges registrations with stored keys: firstRunAppTime and flag plus
  // other make 3, while persistentDomain and the file hold only other.
  auto representation = d.dictionaryRepresentation();
  EXPECT_EQ(representation.size(), 3u);
  EXPECT_EQ(d.persistentDomain(), (Value::Dictionary{{"other", "x"}}));
  ASSERT_TRUE(d.synchronize());
  auto onDisk = base::PropertyList::readFile(d.filePath());
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(*onDisk, Value::dictionary({{"other", "x"}}));

  // Registrations belong to the process: after a restart they are gone until made again.
  restart();
  EXPECT_EQ(d.integerForKey("firstRunAppTime"), 0);
}

TEST_F(UserDefaultsTest, ValuesSurviveARestart) {
  auto& d = UserDefaults::standardUserDefaults();
  // One value of each property-list kind is stored: dictionary, array, integer, data, date and
  // double.
  const Value gifts = Value::dictionary({{"12", "http://example.com/a.gif"}, {"13", ""}});
  d.setObject("giftImageDic", gifts);
  d.setObject("BAR_STATE_ARRAY", Value::array({1, 2, 3}));
  d.setObject("expires", 1767225600);
  d.setObject("blob", Value(Value::Bytes{0, 255}));
  d.setObject("when", Value(Value::Date{1767225600.5}));
  d.setDouble("LAST_RUN_APP_TIME", 1767225600.123456);
  ASSERT_TRUE(d.synchronize());
  // Everything was already written, so restart(false) loses nothing and the values are read back
  // from the file.
  restart(false);
  EXPECT_EQ(d.dictionaryForKey("giftImageDic"), gifts);
  EXPECT_EQ(d.arrayForKey("BAR_STATE_ARRAY"), Value::array({1, 2, 3}));
  // An integer stored with setObject reads back as its decimal text through stringForKey.
  EXPECT_EQ(d.stringForKey("expires"), "1767225600");
  EXPECT_EQ(d.dataForKey("blob"), (Value::Bytes{0, 255}));
  EXPECT_EQ(d.objectForKey("when"), Value(Value::Date{1767225600.5}));
  // The double keeps all its digits through the file.
  EXPECT_EQ(d.doubleForKey("LAST_RUN_APP_TIME"), 1767225600.123456);
}

TEST_F(UserDefaultsTest, UnwrittenChangesPersistOnANormalExitOnly) {
  auto& d = UserDefaults::standardUserDefaults();
  d.setObject("username", "anchor");
  // A normal exit writes the pending change, so the value is there after the restart.
  restart(true);
  EXPECT_EQ(d.stringForKey("username"), "anchor");
  d.setObject("username", "other");
  // An abnormal exit loses the unsynchronised change, and the last written value comes back.
  restart(false);
  EXPECT_EQ(d.stringForKey("username"), "anchor");
}

TEST_F(UserDefaultsTest, TheChangeHandlerHearsOfTheFirstUnwrittenChange) {
  std::vector<std::string> calls;
  // The handler is static, so it hears changes in every store; it is passed the store that
  // changed.
  UserDefaults::setChangeHandler([&calls](UserDefaults& store) {
    calls.push_back(store.suiteName());
    store.objectForKey("a");  // the store's lock is not held
  });
  auto& d = UserDefaults::suite("handled");
  d.setInteger("a", 1);
  d.setInteger("b", 2);
  // Removing a missing key is no change. The handler was called once, for the first unwritten
  // change, not for each one.
  d.removeObjectForKey("missing");
  EXPECT_EQ(calls, std::vector<std::string>{"handled"});
  // After a write the store has nothing unwritten, so the next change calls the handler a second
  // time.
  ASSERT_TRUE(d.synchronize());
  d.removeObjectForKey("a");
  EXPECT_EQ(calls.size(), 2u);
  // Null unsets the handler, and further changes call nothing.
  UserDefaults::setChangeHandler(nullptr);
  d.setInteger("c", 3);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(UserDefaultsTest, FilesArePrivate) {
  auto& d = UserDefaults::standardUserDefaults();
  d.setObject("accessKey", "secret");
  ASSERT_TRUE(d.synchronize());
  EXPECT_EQ(d.filePath(), prefs() / "Castnova.plist");
  // The file is owner read/write only and its folder owner-only.
  EXPECT_EQ(FileUtil::permissions(d.filePath()), mode_t{0600});
  EXPECT_EQ(FileUtil::permissions(prefs()), mode_t{0700});
  // A file someone opened up is closed down when next loaded and written.
  ::chmod(d.filePath().c_str(), 0644);
  restart(false);
  EXPECT_EQ(d.stringForKey("accessKey"), "secret");
  EXPECT_EQ(FileUtil::permissions(d.filePath()), mode_t{0600});
  // No temporary files are left next to it.
  EXPECT_EQ(FileUtil::listFolder(prefs()), std::vector<std::string>{"Castnova.plist"});
}

TEST_F(UserDefaultsTest, SuitesAreSharedPerNameAndKeptApart) {
  auto& danmaku = UserDefaults::suite("ZunoPlayerCommonDanmakuConfigName");
  auto& music = UserDefaults::suite("ZunoMusicPlayerConfig");
  // suite answers one shared instance per name. References stay in use across restart(), because
  // the reset makes the same instances read their files again.
  EXPECT_EQ(&danmaku, &UserDefaults::suite("ZunoPlayerCommonDanmakuConfigName"));
  EXPECT_NE(&danmaku, &music);
  // An empty name and the bundle identifier both map to the standard store.
  EXPECT_EQ(&UserDefaults::suite(""), &UserDefaults::standardUserDefaults());
  EXPECT_EQ(&UserDefaults::suite(AppFolders::bundleIdentifier()),
            &UserDefaults::standardUserDefaults());

  danmaku.setDouble("danmakuAlpha", 0.5);
  music.setInteger("playMode", 2);
  // Keys stay in their own suite: neither another suite nor the standard store sees them.
  EXPECT_TRUE(music.objectForKey("danmakuAlpha").isNull());
  EXPECT_TRUE(UserDefaults::standardUserDefaults().objectForKey("danmakuAlpha").isNull());
  // The standard store was only read, so it writes no file, and just the two suite files appear.
  UserDefaults::synchronizeAll();
  EXPECT_EQ(FileUtil::listFolder(prefs()),
            (std::vector<std::string>{"ZunoMusicPlayerConfig.plist",
                                      "ZunoPlayerCommonDanmakuConfigName.plist"}));
  restart(false);
  EXPECT_EQ(danmaku.doubleForKey("danmakuAlpha"), 0.5);
  EXPECT_EQ(music.integerForKey("playMode"), 2);
}

TEST_F(UserDefaultsTest, SuiteNamesCannotLeaveThePreferencesFolder) {
  // Names with separators, dot segments, a leading dot or non-ASCII text must each land as a file
  // in prefs() whose name does not start with a dot.
  for (const char* name : {"../../escape", "/etc/passwd", "..", ".hidden", "a/b", "名前"}) {
    auto& d = UserDefaults::suite(name);
    d.setBool("x", true);
    ASSERT_TRUE(d.synchronize()) << name << ": " << d.lastError();
    EXPECT_EQ(d.filePath().parent_path(), prefs()) << name;
    EXPECT_NE(d.filePath().filename().string()[0], '.') << name;
  }
  // Six names give six files, so no two of these names map to the same file.
  EXPECT_EQ(FileUtil::listFolder(prefs()).size(), 6u);
  // "../../escape" resolved from Preferences would reach the home folder itself; no file lands
  // there.
  EXPECT_FALSE(FileUtil::exists(home_.path() / "escape.plist"));
}

TEST_F(UserDefaultsTest, ACorruptFileIsSetAsideAndTheStoreStartsEmpty) {
  ASSERT_TRUE(FileUtil::makeFolders(prefs()));
  const auto file = prefs() / "Castnova.plist";
  // A property list cut off inside its dictionary, written before the store first loads.
  ASSERT_TRUE(FileUtil::writeFileAtomically(file, "<plist><dict><key>a</key>"));
  std::vector<std::string> lines;
  base::Log::setSink([&](const std::string& line) { lines.push_back(line); });
  auto& d = UserDefaults::standardUserDefaults();
  // The first read triggers the load, which fails, leaves the store empty and sets lastError.
  EXPECT_TRUE(d.objectForKey("a").isNull());
  EXPECT_FALSE(d.lastError().empty());
  // The bad bytes are moved unchanged to the file name plus ".corrupt".
  EXPECT_EQ(FileUtil::readFile(prefs() / "Castnova.plist.corrupt"), "<plist><dict><key>a</key>");
  // Said once, with the file, the reason and where it went.
  d.objectForKey("b");
  base::Log::setSink(nullptr);
  ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0].find("settings: cannot be read: " + file.string() + ": "), 0u) << lines[0];
  EXPECT_NE(lines[0].find("; kept aside as " + file.string() + ".corrupt; starting empty"),
            std::string::npos)
      << lines[0];
  // The store works after setting the file aside: new values are written to a fresh file and load
  // again.
  d.setObject("a", 1);
  ASSERT_TRUE(d.synchronize());
  restart(false);
  EXPECT_EQ(d.integerForKey("a"), 1);

  // A property list whose top level is not a dictionary counts as corrupt too.
  ASSERT_TRUE(base::PropertyList::writeFile(file, Value::array({1})));
  restart(false);
  EXPECT_TRUE(d.persistentDomain().empty());
  EXPECT_NE(d.lastError().find("not a dictionary"), std::string::npos);
}

// A settings file the app cannot open or read is no corrupt one: it stays as it is, the store
// starts empty and writes nothing over it, and once the file can be read again (its owner
// mends its permissions) what it held is all there, the session among it.
class UnreadableSettingsTest : public UserDefaultsTest {
 protected:
  // Writes one key to the standard store and restarts so nothing is held in memory, then answers
  // the file path for the test to spoil.
  std::filesystem::path keptFile() {
    auto& d = UserDefaults::standardUserDefaults();
    d.setObject("session", "kept");
    EXPECT_TRUE(d.synchronize());
    restart(false);
    return d.filePath();
  }
  // `mend` makes the file readable again. `kind` is what kept the store from it, `said` what
  // the log says of it first.
  void expectLeftAsItIs(const std::filesystem::path& file,
                        const std::function<void()>& mend,
                        UserDefaults::Unreadable kind = UserDefaults::Unreadable::File,
                        const std::string& said = "") {
    std::vector<std::string> lines;
    base::Log::setSink([&](const std::string& line) { lines.push_back(line); });
    auto& d = UserDefaults::standardUserDefaults();
    // The first read attempts the load and fails, so the kept session is not visible.
    EXPECT_TRUE(d.objectForKey("session").isNull());
    // A second read must add no log line.
    d.objectForKey("other");
    base::Log::setSink(nullptr);
    // While the store cannot reach its file, unreadableFile and unreadableKind report the path and
    // the cause.
    EXPECT_NE(d.unreadableFile().find(file.string()), std::string::npos) << d.unreadableFile();
    EXPECT_EQ(d.unreadableKind(), kind);
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0].find("settings: cannot be read: " + said), 0u) << lines[0];
    EXPECT_NE(lines[0].find("; left as it is and not written over;"), std::string::npos)
        << lines[0];
    // Unlike a corrupt file, nothing is moved aside.
    EXPECT_FALSE(FileUtil::exists(prefs() / "Castnova.plist.corrupt"));

    d.setObject("session", "new");
    // While the file is unreadable, synchronize refuses to write, so the pending change fails.
    EXPECT_FALSE(d.synchronize()) << "nothing is written over it";
    // Even a normal exit does not write the pending value over the file, so once it is mended the
    // kept value loads and the unreadable state clears.
    restart(true);
    mend();
    EXPECT_EQ(d.stringForKey("session"), "kept");
    EXPECT_EQ(d.unreadableFile(), "");
    EXPECT_EQ(d.unreadableKind(), UserDefaults::Unreadable::None);
  }
};

TEST_F(UnreadableSettingsTest, AFileWhoseReadFailsIsLeftAsItIs) {
  const auto file = keptFile();
  const auto kept = prefs() / "kept.plist";
  // The real contents move aside so that mend can put them back in the link's place.
  ASSERT_TRUE(FileUtil::move(file, kept));
  // A read that fails whoever reads, as a failing disk's does.
  std::filesystem::create_symlink("/proc/self/mem", file);
  expectLeftAsItIs(file, [&] {
    EXPECT_TRUE(std::filesystem::is_symlink(file)) << "the link is where it was";
    ASSERT_TRUE(FileUtil::move(kept, file));
  });
}

TEST_F(UnreadableSettingsTest, AFileTheAppMayNotReadIsLeftAsItIs) {
  const auto file = keptFile();
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  testsupport::WithoutFilePowers asAnyUser;
  // If the process can still read the file at mode 0, the case cannot be set up, so the mode is
  // restored and the test skips.
  if (FileUtil::readFile(file)) {
    ::chmod(file.c_str(), 0600);
    GTEST_SKIP() << "this process reads any file whatever its mode (it runs as root)";
  }
  expectLeftAsItIs(file, [&] { ASSERT_EQ(::chmod(file.c_str(), 0600), 0); });
}

// Nor is anything else that keeps the store from its file: no file in its place (a folder,
// whatever it holds, or a FIFO) is a corrupt file to be set aside, and a Preferences folder the
// app may not read hides whatever file is there. Each is left as it is and told by what is off.
TEST_F(UnreadableSettingsTest, WhatKeepsTheStoreFromItsFileIsLeftAsItIsAndNamed) {
  using Path = std::filesystem::path;
  // One way to keep the store from its file, with the cause it should report and the expected
  // start of its log line.
  struct Case {
    const char* name;
    // Puts the fault in the way of `file`, whose contents may first be moved to `kept`.
    std::function<void(const Path& file, const Path& kept)> spoil;
    // Finds the fault as it was put, and takes it away.
    std::function<void(const Path& file, const Path& kept)> mend;
    UserDefaults::Unreadable kind;
    std::function<std::string(const Path& file)> said;
  };
  const Path folder = prefs();
  // Clears whatever stands in the file's place and moves the saved contents back.
  auto putBack = [](const Path& file, const Path& kept) {
    ASSERT_TRUE(FileUtil::remove(file));
    ASSERT_TRUE(FileUtil::move(kept, file));
  };
  const std::vector<Case> cases = {
      {"a folder in the file's place",
       [](const Path& file, const Path& kept) {
         ASSERT_TRUE(FileUtil::move(file, kept));
         ASSERT_TRUE(FileUtil::makeFolders(file / "inside"));
         ASSERT_TRUE(FileUtil::writeFileAtomically(file / "inside" / "note", "mine"));
       },
       [&](const Path& file, const Path& kept) {
         // The note's survival shows the folder was neither set aside nor emptied.
         EXPECT_EQ(FileUtil::readFile(file / "inside" / "note"), "mine");
         putBack(file, kept);
       },
       UserDefaults::Unreadable::AFolderInItsPlace,
       [](const Path& file) { return file.string() + " is a folder, not a file"; }},
      {"a FIFO in the file's place",
       [](const Path& file, const Path& kept) {
         ASSERT_TRUE(FileUtil::move(file, kept));
         // A FIFO in the file's place is reported with the File kind, not as a folder.
         ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
       },
       [&](const Path& file, const Path& kept) {
         EXPECT_TRUE(std::filesystem::is_fifo(file));
         putBack(file, kept);
       },
       UserDefaults::Unreadable::File,
       [](const Path& file) { return "not a regular file: " + file.string(); }},
      {"a Preferences folder of mode 000",
       [&](const Path&, const Path&) { ASSERT_EQ(::chmod(folder.c_str(), 0), 0); },
       [&](const Path&, const Path&) { ASSERT_EQ(::chmod(folder.c_str(), 0700), 0); },
       UserDefaults::Unreadable::ItsFolder,
       [&](const Path& file) {
         // The message names both the file and the folder whose mode blocks it.
         return "cannot open " + file.string() + ": Permission denied: the folder " +
                folder.string() + " may not be read";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts from a freshly written file, since the last round's mend put the old one
    // back.
    const Path file = keptFile();
    const Path kept = prefs() / "kept.plist";
    c.spoil(file, kept);
    // As the anchor's app meets it, also where the tests run as root.
    testsupport::WithoutFilePowers asAnyUser;
    // If the process can still read, the round is mended and skipped, so the next one starts
    // clean.
    if (FileUtil::readFile(file)) {
      std::cout << c.name << ": skipped, this process reads any file whatever its mode\n";
      c.mend(file, kept);
      continue;
    }
    expectLeftAsItIs(
        file, [&] { c.mend(file, kept); }, c.kind, c.said(file));
    EXPECT_FALSE(FileUtil::exists(prefs() / "Castnova.plist.corrupt"));
  }
}

// A settings file far beyond what settings take is not read (it would take several times its
// size in memory): it is set aside as a corrupt one is, and the store starts empty.
TEST_F(UserDefaultsTest, AFileBeyondTheSizeBoundIsSetAsideUnread) {
  ASSERT_TRUE(FileUtil::makeFolders(prefs()));
  const auto file = prefs() / "Castnova.plist";
  // A string of kMaxFileSize characters plus the XML around it puts the file over the bound.
  const std::string big = base::PropertyList::writeXml(
      Value(Value::Dictionary{{"a", Value(std::string(UserDefaults::kMaxFileSize, 'x'))}}));
  ASSERT_TRUE(FileUtil::writeFileAtomically(file, big));
  auto& d = UserDefaults::standardUserDefaults();
  EXPECT_TRUE(d.objectForKey("a").isNull());
  EXPECT_NE(d.lastError().find("file too large"), std::string::npos) << d.lastError();
  EXPECT_EQ(FileUtil::readFile(prefs() / "Castnova.plist.corrupt"), big);
  // The original name is gone: the file was moved aside, not copied.
  EXPECT_FALSE(FileUtil::exists(file));
}

// Nor is a store written that could not be read back: the file keeps its last good contents.
TEST_F(UserDefaultsTest, AStoreGrownBeyondTheSizeBoundIsNotWritten) {
  auto& d = UserDefaults::standardUserDefaults();
  d.setObject("small", "kept");
  ASSERT_TRUE(d.synchronize());
  // With this value the stored set exceeds the bound, so writing it is refused.
  d.setObject("big", std::string(UserDefaults::kMaxFileSize, 'x'));
  EXPECT_FALSE(d.synchronize());
  EXPECT_NE(d.lastError().find("not written"), std::string::npos) << d.lastError();
  // The pending big value is discarded, and the file still holds the last good write with only
  // small.
  restart(false);
  EXPECT_EQ(d.stringForKey("small"), "kept");
  EXPECT_TRUE(d.objectForKey("big").isNull());
}

TEST_F(UserDefaultsTest, AFailedWriteKeepsTheChangesForTheNextTry) {
  auto& d = UserDefaults::standardUserDefaults();
  d.setObject("k", "v");
  // Put a folder where the file goes: the rename cannot replace it.
  ASSERT_TRUE(FileUtil::makeFolders(d.filePath() / "blocker"));
  // The write fails and the change stays pending.
  EXPECT_FALSE(d.synchronize());
  EXPECT_FALSE(d.lastError().empty());
  // With the folder gone, the retry succeeds without setting the value again.
  ASSERT_TRUE(FileUtil::remove(d.filePath()));
  EXPECT_TRUE(d.synchronize());
  restart(false);
  EXPECT_EQ(d.stringForKey("k"), "v");
}

TEST_F(UserDefaultsTest, ConcurrentUseLosesNothing) {
  auto& d = UserDefaults::suite("concurrent");
  constexpr int kThreads = 4;
  constexpr int kKeys = 250;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread writes its own keys, reads each back at once and synchronises every 50 keys, so
    // setters and writes overlap across threads.
    threads.emplace_back([&d, t] {
      for (int i = 0; i < kKeys; ++i) {
        const std::string key = "k" + std::to_string(t) + "-" + std::to_string(i);
        d.setInteger(key, i);
        EXPECT_EQ(d.integerForKey(key), i);
        if (i % 50 == 0)
          d.synchronize();
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  ASSERT_TRUE(d.synchronize());
  restart(false);
  // 4 threads × 250 keys give 1000 entries, all of which must reach the file.
  EXPECT_EQ(d.persistentDomain().size(), size_t{kThreads * kKeys});
  EXPECT_EQ(d.integerForKey("k3-249"), 249);
}

}  // namespace
