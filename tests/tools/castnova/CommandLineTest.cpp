// The castnova program's command line as a user meets it: asking for help is answered on
// standard output by a run that ends well; an option it does not know is refused with the
// usage on standard error and the status of a wrong command line.
#include <gtest/gtest.h>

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

TEST(CastnovaCommandLineTest, HelpIsAnsweredOnStandardOutputAndAWrongOptionIsRefused) {
  struct Case {
    const char* argument;
    int status;
    bool usageOnStandardOutput;
  };
  const Case cases[] = {
      {"--help", 0, true},
      {"-h", 0, true},
      {"--no-such-option", 2, false},
      {"help", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    testsupport::ToolProcessOptions options;
    options.standardError = testsupport::ToolProcessOptions::StandardError::Capture;
    testsupport::ToolProcess program(CASTNOVA_PATH, {c.argument}, options);
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.exitStatus(), c.status);
    const auto said = c.usageOnStandardOutput ? program.lines() : program.errorLines();
    const auto silent = c.usageOnStandardOutput ? program.errorLines() : program.lines();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0].rfind("usage: castnova ", 0), 0u) << joined(said);
    EXPECT_TRUE(silent.empty()) << joined(silent);
  }
}

}  // namespace
