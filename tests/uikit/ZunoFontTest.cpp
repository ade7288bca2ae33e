// The app font's states at start-up: registered at once, converted first, or left on the
// fallback, with the converted file removed whenever it cannot be registered.
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "FtfTestFont.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "support/ZunoTestEnvironment.h"
#include "uikit/ZunoFont.h"
#include "uikit/ZunoFontRegistry.h"

namespace fs = std::filesystem;

namespace {

// Records every path it is asked to register, then either fails (returning no name) or adds
// `fullName` to `names`, so that a later `fontNamed` lookup finds it. Any name not in `names`
// gives null. The system font is always a font named "System", which the tests read as the
// fallback being drawn. It never opens the file, so a few arbitrary bytes register as readily as a
// real font.
class FakeRegistry : public ZunoFontRegistry {
 public:
  std::optional<std::string> registerFontFile(const std::string& path) override {
    registered.push_back(path);
    if (failRegistration)
      return std::nullopt;
    names.insert(fullName);
    return fullName;
  }
  gfx::FontPtr fontNamed(const std::string& name, double size) override {
    if (!names.count(name))
      return nullptr;
    return font(name, size);
  }
  gfx::FontPtr systemFont(double size) override { return font("System", size); }

  // Builds a font whose family and full name are both `name`, so `fullName()` in the tests returns
  // exactly what was asked for.
  static gfx::FontPtr font(const std::string& name, double size) {
    gfx::Font::Face face;
    face.family = name;
    face.fullName = name;
    return std::make_shared<const gfx::Font>(face, size);
  }

  // The name every successful registration reports. Tests compare `currentFontName()` against this
  // string to see that the converted file was taken.
  std::string fullName = "Converted Face";
  bool failRegistration = false;
  std::set<std::string> names;
  std::vector<std::string> registered;
};

// Holds posted work until the test runs it.
class ManualQueue : public base::Executor {
 public:
  void post(base::Task task) override { tasks.push_back(std::move(task)); }
  bool runsOnCurrentThread() const override { return true; }
  // Runs tasks in the order they were posted. The loop checks for emptiness again after each task,
  // so work posted by a running task also runs before `runAll` returns.
  void runAll() {
    while (!tasks.empty()) {
      base::Task task = std::move(tasks.front());
      tasks.pop_front();
      task();
    }
  }
  std::deque<base::Task> tasks;
};

class ZunoFontTest : public ::testing::Test {
 protected:
  // `env_` is built from these options in its member initializer, which runs before `SetUp`, so
  // the environment exists before any font state is installed.
  static ZunoTestEnvironment::Options options() {
    ZunoTestEnvironment::Options options;
    options.resetAppFont = true;
    return options;
  }
  // The registry and conversion queue are installed before the source path, so that nothing
  // `ZunoFont` does afterwards reaches the real platform or a real thread. The source font is
  // copied into the test's own folder so that tests may delete or replace it without touching the
  // built font.
  void SetUp() override {
    registry_ = std::make_shared<FakeRegistry>();
    queue_ = std::make_shared<ManualQueue>();
    ZunoFont::setRegistry(registry_);
    ZunoFont::setConversionQueue(queue_);
    source_ = env_.path() / "HYQiH18030F50.ttf";
    fs::copy_file(ZUNO_APP_FONT_PATH, source_);
    ZunoFont::setSourceFontPath(source_);
  }

  // Runs the queued conversion, then the registration it hands to the main queue.
  void finishConversion() {
    // The background queue must run first. The registration it hands on only exists in the main
    // run loop once the conversion has finished, so the reverse order would leave the registration
    // unrun.
    queue_->runAll();
    base::RunLoop::main().runPending();
  }

  // An empty string means `fontWithSize` returned no font at all, which is different from the
  // fallback's "System".
  std::string fontName(double size = 14) {
    gfx::FontPtr font = ZunoFont::fontWithSize(size);
    return font ? font->fullName() : "";
  }

  ZunoTestEnvironment env_{options()};
  std::shared_ptr<FakeRegistry> registry_;
  std::shared_ptr<ManualQueue> queue_;
  fs::path source_;
};

// The converted file already exists, so `load` registers it synchronously and queues no
// conversion. The fake registry ignores the four bytes written.
TEST_F(ZunoFontTest, ConvertedFontPresentIsRegisteredAtOnce) {
  fs::create_directories(ZunoFont::fontFolder());
  ftftest::writeFile(ZunoFont::convertedFontPath(), {0, 1, 0, 0});
  ZunoFont::load();
  EXPECT_EQ(ZunoFont::currentFontName(), "Converted Face");
  EXPECT_EQ(registry_->registered,
            std::vector<std::string>{ZunoFont::convertedFontPath().string()});
  EXPECT_TRUE(queue_->tasks.empty());
  EXPECT_EQ(fontName(), "Converted Face");
}

// A converted file that cannot be registered is deleted. Without that, every later start would
// retry it instead of converting afresh.
TEST_F(ZunoFontTest, ConvertedFontThatFailsToRegisterIsRemoved) {
  fs::create_directories(ZunoFont::fontFolder());
  ftftest::writeFile(ZunoFont::convertedFontPath(), {0, 1, 0, 0});
  registry_->failRegistration = true;
  ZunoFont::load();
  EXPECT_EQ(ZunoFont::currentFontName(), ZunoFont::kFallbackFontName);
  EXPECT_FALSE(fs::exists(ZunoFont::convertedFontPath()));
  EXPECT_EQ(fontName(), "System");  // the fallback stays drawable
}

// On first launch, `load` creates the font folder and queues exactly one conversion, and the
// fallback stays in use until that conversion has run.
TEST_F(ZunoFontTest, FirstLaunchConvertsThenRegisters) {
  ZunoFont::load();
  EXPECT_TRUE(fs::is_directory(ZunoFont::fontFolder()));
  EXPECT_EQ(ZunoFont::currentFontName(), ZunoFont::kFallbackFontName);
  ASSERT_EQ(queue_->tasks.size(), 1u);
  EXPECT_EQ(fontName(), "System");
  finishConversion();
  EXPECT_TRUE(fs::exists(ZunoFont::convertedFontPath()));
  EXPECT_EQ(ZunoFont::currentFontName(), "Converted Face");
  EXPECT_EQ(fontName(), "Converted Face");
}

// The single recorded path shows that registration was tried once after conversion. The failure
// then leaves no converted file behind.
TEST_F(ZunoFontTest, RegistrationFailingAfterConversionKeepsTheFallback) {
  registry_->failRegistration = true;
  ZunoFont::load();
  finishConversion();
  EXPECT_EQ(registry_->registered.size(), 1u);
  EXPECT_EQ(ZunoFont::currentFontName(), ZunoFont::kFallbackFontName);
  EXPECT_FALSE(fs::exists(ZunoFont::convertedFontPath()));
  EXPECT_EQ(fontName(), "System");
}

// A source that is no font, or whose read fails (as on a failing disk), changes nothing but
// the log, which names the file once.
TEST_F(ZunoFontTest, FailedConversionChangesNothing) {
  // Both passes share one fixture. The source is removed first, then replaced by either a symlink
  // whose read fails or a plain text file. The log sink captures lines only while `load` and the
  // conversion run, and exactly one line is expected in each pass.
  for (const bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable ? "unreadable" : "not a font");
    fs::remove(source_);
    if (unreadable)
      fs::create_symlink("/proc/self/mem", source_);
    else
      ftftest::writeFile(source_, {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
    std::vector<std::string> lines;
    base::Log::setSink([&](const std::string& line) { lines.push_back(line); });
    ZunoFont::load();
    finishConversion();
    base::Log::setSink(nullptr);
    EXPECT_TRUE(registry_->registered.empty());
    EXPECT_FALSE(fs::exists(ZunoFont::convertedFontPath()));
    EXPECT_EQ(ZunoFont::currentFontName(), ZunoFont::kFallbackFontName);
    EXPECT_EQ(lines, std::vector<std::string>{"font: " + source_.string() +
                                              " cannot be made into the app font; the text "
                                              "keeps the fallback font"});
  }
}

// With no source file, nothing is queued, so there is no conversion that could fail later.
TEST_F(ZunoFontTest, MissingSourceLeavesTheFallback) {
  ZunoFont::setSourceFontPath(env_.path() / "missing.ttf");
  ZunoFont::load();
  EXPECT_TRUE(queue_->tasks.empty());
  EXPECT_EQ(ZunoFont::currentFontName(), ZunoFont::kFallbackFontName);
}

// When the registry already knows the app font by name, `load` stops there: no conversion is
// queued and the font folder is not even created.
TEST_F(ZunoFontTest, AnInstalledAppFontNeedsNothingMore) {
  registry_->names.insert(ZunoFont::kAppFontName);
  ZunoFont::load();
  EXPECT_EQ(ZunoFont::currentFontName(), ZunoFont::kAppFontName);
  EXPECT_TRUE(queue_->tasks.empty());
  EXPECT_FALSE(fs::exists(ZunoFont::fontFolder()));
}

// A regular file sitting where the font folder belongs does not stop `load`; it ends up as a
// directory.
TEST_F(ZunoFontTest, APlainFileNamedFontsIsReplacedByAFolder) {
  fs::create_directories(ZunoFont::fontFolder().parent_path());
  ftftest::writeFile(ZunoFont::fontFolder(), {1});
  ZunoFont::load();
  EXPECT_TRUE(fs::is_directory(ZunoFont::fontFolder()));
}

// An empty path resets the source to the default, which must be the build's own font file or the
// one in the repository's resources.
TEST_F(ZunoFontTest, TheDefaultSourceIsTheCompactFontTheBuildMade) {
  ZunoFont::setSourceFontPath({});
  const fs::path source = ZunoFont::sourceFontPath();
  EXPECT_TRUE(fs::is_regular_file(source)) << source;
  EXPECT_EQ(source.filename(), "HYQiH18030F50.ttf");
  // Nothing outside the checkout or its build folder is needed.
  EXPECT_TRUE(
      fs::equivalent(source, ZUNO_APP_FONT_PATH) ||
      fs::equivalent(source, testsupport::sourceDir() / "resources" / ZunoFont::kSourceResource));
}

// Both an empty path and a path to a nonexistent file are refused before anything reaches the
// registry.
TEST_F(ZunoFontTest, InstallFontRefusesMissingFiles) {
  EXPECT_FALSE(ZunoFont::installFont(""));
  EXPECT_FALSE(ZunoFont::installFont((env_.path() / "none.ttf").string()));
  EXPECT_TRUE(registry_->registered.empty());
}

// A converted file the platform's fonts cannot take, as no font or as a file whose read fails
// (as on a failing disk), is removed with one line that names it and says why.
TEST_F(ZunoFontTest, AConvertedFileThatIsNoFontIsRemovedAndSaid) {
  // `setRegistry(nullptr)` leaves registration to the platform's own registry, so here the file's
  // contents matter, unlike with `FakeRegistry`.
  struct Case {
    const char* name;
    bool unreadable;
    const char* why;
  };
  for (const Case c : {Case{"no font", false, "(it is no font)"},
                       Case{"unreadable", true, "Input/output error"}}) {
    SCOPED_TRACE(c.name);
    ZunoFont::setRegistry(nullptr);
    fs::create_directories(ZunoFont::fontFolder());
    const fs::path converted = ZunoFont::convertedFontPath();
    if (c.unreadable)
      fs::create_symlink("/proc/self/mem", converted);
    else
      ftftest::writeFile(converted, {0, 1, 0, 0, 0, 0, 0, 0});
    std::vector<std::string> lines;
    base::Log::setSink([&](const std::string& line) { lines.push_back(line); });
    ZunoFont::load();
    base::Log::setSink(nullptr);
    // `symlink_status` checks the entry itself. A plain `exists` would follow the link, so the
    // check would not show that the link was removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(converted)));
    EXPECT_EQ(ZunoFont::currentFontName(), ZunoFont::kFallbackFontName);
    EXPECT_NE(ZunoFont::fontWithSize(12), nullptr);
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0].find("font: " + converted.string() + " cannot be registered"), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
    // Drops any work `load` queued, so that it cannot run during the next pass.
    queue_->tasks.clear();
  }
}

// The full path with a real conversion and the platform registry. The font it yields carries the
// app font's name and the requested point size.
TEST_F(ZunoFontTest, ThePlatformRegistryTakesTheConvertedFont) {
  ZunoFont::setRegistry(nullptr);
  ZunoFont::load();
  finishConversion();
  EXPECT_EQ(ZunoFont::currentFontName(), ZunoFont::kAppFontName);
  gfx::FontPtr font = ZunoFont::fontWithSize(17);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->fullName(), ZunoFont::kAppFontName);
  EXPECT_EQ(font->pointSize(), 17);
}

}  // namespace
