// The castnova program's command line as a user meets it: asking for help is answered on
// standard output by a run that ends well, with a line for every option and every environment
// setting the app reads; an option it does not know, or one without its value, is named on
// standard error before the usage, with the status of a wrong command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/ToolProcess.h"

namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& line : lines)
    all += line + "\n";
  return all;
}

TEST(CastnovaCommandLineTest, HelpIsAnsweredOnStandardOutputAndAWrongOptionIsNamed) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* named;  // the first line on standard error; null: the help on standard output
  };
  const Case cases[] = {
      {{"--help"}, 0, nullptr},
      {{"-h"}, 0, nullptr},
      {{"--bogus"}, 2, "castnova: no such option: --bogus"},
      {{"--headless", "--no-such-option"}, 2, "castnova: no such option: --no-such-option"},
      {{"help"}, 2, "castnova: no such option: help"},
      {{"--headless", "--seconds"}, 2, "castnova: --seconds needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    testsupport::ToolProcessOptions options;
    options.standardError = testsupport::ToolProcessOptions::StandardError::Capture;
    testsupport::ToolProcess program(CASTNOVA_PATH, c.arguments, options);
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.exitStatus(), c.status);
    const bool help = c.named == nullptr;
    const auto said = help ? program.lines() : program.errorLines();
    const auto silent = help ? program.errorLines() : program.lines();
    EXPECT_TRUE(silent.empty()) << joined(silent);
    size_t usage = 0;
    if (!help) {
      ASSERT_FALSE(said.empty());
      EXPECT_EQ(said[0], c.named) << joined(said);
      usage = 1;
    }
    ASSERT_GT(said.size(), usage);
    EXPECT_EQ(said[usage].rfind("usage: castnova ", 0), 0u) << joined(said);
  }
}

// A renderer the window does not have is refused in words before anything starts, as a wrong
// option is, instead of leaving the choice to the window as if nothing had been asked.
TEST(CastnovaCommandLineTest, ARendererThatDoesNotExistIsRefused) {
  for (const char* renderer : {"xrender", "GPU", "software ", "opengl"}) {
    SCOPED_TRACE(renderer);
    testsupport::ToolProcessOptions options;
    options.standardError = testsupport::ToolProcessOptions::StandardError::Capture;
    // Were the value taken, the run would end by itself at once, having reached nothing.
    const std::string scratch = ::testing::TempDir() + "castnova-renderer";
    options.environment = {std::string("CASTNOVA_RENDERER=") + renderer,
                           "CASTNOVA_HOME=" + scratch + "/home",
                           "CASTNOVA_SITE_ORIGIN=http://127.0.0.1:9"};
    testsupport::ToolProcess program(
        CASTNOVA_PATH, {"--headless", "--seconds", "0.5", "--snapshots", scratch + "/screens"},
        options);
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.exitStatus(), 2);
    EXPECT_TRUE(program.lines().empty()) << joined(program.lines());
    const auto said = program.errorLines();
    ASSERT_EQ(said.size(), 1u) << joined(said);
    EXPECT_EQ(said[0], std::string("castnova: CASTNOVA_RENDERER wants software or gpu (or nothing, "
                                   "to choose by the display), not \"") +
                           renderer + "\"");
  }
}

// Each option of the usage has a line of its own in the help, and so has each environment
// setting that the app's code reads: a new setting cannot be left out of it.
TEST(CastnovaCommandLineTest, HelpExplainsEveryOptionAndEveryEnvironmentSettingTheAppReads) {
  testsupport::ToolProcess program(CASTNOVA_PATH, {"--help"});
  ASSERT_TRUE(program.started());
  ASSERT_EQ(program.exitStatus(), 0);
  const std::vector<std::string> lines = program.lines();
  ASSERT_FALSE(lines.empty());
  auto explained = [&](const std::string& name) {
    for (const auto& line : lines) {
      const size_t at = line.find(name);
      // At the start of the line after its indent, followed by a blank and words.
      if (at != std::string::npos && at > 0 && line.find_first_not_of(' ') == at &&
          line.size() > at + name.size() + 2 && line[at + name.size()] == ' ')
        return true;
    }
    return false;
  };
  // The options, as the usage names them.
  std::set<std::string> options;
  const std::regex option(R"(--[a-z-]+)");
  for (const auto& line : lines) {
    if (line.empty())
      break;
    for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it)
      options.insert(it->str());
  }
  EXPECT_GE(options.size(), 12u) << joined(lines);
  for (const auto& name : options)
    EXPECT_TRUE(explained(name) || explained("-h, " + name)) << name << " has no line";
  // The settings, as the app's code names them. Those of the picture comparison are read by the
  // tests alone.
  const char* source = std::getenv("CASTNOVA_SOURCE_DIR");
  ASSERT_TRUE(source && *source);
  const std::set<std::string> testsOnly = {"CASTNOVA_UPDATE_REFERENCES",
                                           "CASTNOVA_CREATE_REFERENCES"};
  const std::regex setting(R"re("(CASTNOVA_[A-Z0-9_]+)")re");
  std::set<std::string> settings;
  for (const char* tree : {"src", "platform", "tools/castnova"}) {
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(source) / tree)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
        continue;
      std::ifstream in(entry.path());
      const std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      for (std::sregex_iterator it(text.begin(), text.end(), setting), end; it != end; ++it) {
        if (!testsOnly.count((*it)[1].str()))
          settings.insert((*it)[1].str());
      }
    }
  }
  EXPECT_GE(settings.size(), 10u);
  for (const auto& name : settings)
    EXPECT_TRUE(explained(name)) << name << " has no line in the help";
}

}  // namespace
