// Every picture the code names ships in resources/ and decodes. A missing or broken picture
// only logs a line and draws as nothing in the app, so this is where one fails the build.
//
// The names are the code's own: every string literal in src/ that looks like a picture name of
// the families the shipped pictures belong to ("live_...", "prepare_...", ...), less the few
// literals of those families that name something else. A name built at run time from pieces
// ("music_playing_" + n) shows up here as a piece that does not ship: such names are written
// whole in the code.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/gfx/Image.h"
#include "platform/gfx/MissingPicture.h"
#include "support/TestSupport.h"

namespace {

// Literals of the pictures' families that are no picture: report event ids and a JSON key.
const std::set<std::string> kNotPictures = {"live_Gifts_tab_show", "live_fans_tab_show",
                                            "live_interaction_tab_show", "live_temporary_tab_show",
                                            "user_level"};

const std::regex kPictureFile(R"(^(.+?)(@[23]x)?\.(png|jpg|jpeg|gif)$)");

std::filesystem::path imagesDir() {
  return testsupport::sourceDir() / "resources" / "images";
}

// "live_", "prepare_", ...: what the shipped pictures' names start with.
std::set<std::string> families() {
  std::set<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(imagesDir())) {
    std::smatch m;
    const std::string file = entry.path().filename().string();
    if (entry.is_regular_file() && std::regex_match(file, m, kPictureFile))
      out.insert(m[1].str().substr(0, m[1].str().find('_') + 1));
  }
  return out;
}

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every literal in the sources under src/ that matches `pattern` (its first group).
std::set<std::string> literals(const std::regex& pattern) {
  std::set<std::string> out;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(testsupport::sourceDir() / "src")) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
      continue;
    const std::string text = readAll(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
      out.insert((*it)[1].str());
  }
  return out;
}

std::set<std::string> namedPictures() {
  const std::set<std::string> prefixes = families();
  std::set<std::string> out;
  for (const std::string& literal : literals(std::regex(R"re("([A-Za-z][A-Za-z0-9_]*)")re"))) {
    if (kNotPictures.count(literal))
      continue;
    for (const std::string& prefix : prefixes)
      if (literal.rfind(prefix, 0) == 0)
        out.insert(literal);
  }
  return out;
}

// What is wrong with the files of `stem` in `dir`: none there, or one that does not decode.
std::string brokenFiles(const std::filesystem::path& dir, const std::string& stem) {
  std::string problems;
  bool any = false;
  for (const char* suffix : {"", "@2x", "@3x"})
    for (const char* ext : {".png", ".jpg", ".jpeg", ".gif"}) {
      const auto path = dir / (stem + suffix + ext);
      if (!std::filesystem::exists(path))
        continue;
      any = true;
      std::string why;
      if (!gfx::Image::fromFile(path, &why))
        problems += " " + why + ";";
    }
  return any ? problems : " no file;";
}

TEST(PicturesTest, EveryPictureTheCodeNamesShipsAndDecodes) {
  const std::set<std::string> names = namedPictures();
  // The two the app needs first and at its worst moment, as a check that the scan sees the code.
  EXPECT_TRUE(names.count("login_background"));
  EXPECT_TRUE(names.count("live_lose_power"));
  // Names others know keep their spelling, odd as it is.
  EXPECT_TRUE(names.count("prepare_filp_camera"));
  EXPECT_TRUE(names.count("live_filpCamera_normal"));
  testsupport::ScopedEnv resources("CASTNOVA_RESOURCES",
                                   (testsupport::sourceDir() / "resources").c_str());
  std::vector<std::string> reported;
  auto previous = gfx::setMissingPictureHandler([&](const gfx::MissingPicture& picture) {
    reported.push_back(std::string(picture.name) + ": " + picture.path.string() + ": " +
                       picture.reason);
  });
  for (const std::string& name : names) {
    EXPECT_TRUE(gfx::Image::named(name, 2.0)) << name;
    const std::string problems = brokenFiles(imagesDir(), name);
    EXPECT_TRUE(problems.empty()) << name << ":" << problems;
  }
  gfx::setMissingPictureHandler(std::move(previous));
  EXPECT_TRUE(reported.empty()) << testing::PrintToString(reported)
                                << "\n(a name built from pieces at run time? write it whole)";
  // The HUD's pictures are files of its own folder, read without a name.
  const std::set<std::string> hud = literals(std::regex(R"re("(progresshud-[a-z]+)")re"));
  EXPECT_TRUE(hud.count("progresshud-error"));
  for (const std::string& name : hud) {
    const std::string problems = brokenFiles(imagesDir() / "ProgressHUD.bundle", name);
    EXPECT_TRUE(problems.empty()) << name << ":" << problems;
  }
}

}  // namespace
