/*
 * Tests the web image loader against the site simulator's captcha page, served over loopback HTTP.
 * Before each test the fixture starts the simulator, installs its service and captcha pages and
 * empties the loader's memory cache. The first test loads a picture into a view, reuses it in a
 * second view and then drops it on a memory warning. The second test covers a fetch that fails and
 * an address that is not a web address.
 */
#include <gtest/gtest.h>

#include "site-sim/CaptchaSite.h"
#include "site-sim/ServiceSites.h"
#include "site-sim/SiteSim.h"
#include "tests/uikit/kit/KitTestEnvironment.h"
#include "uikit/ZunoAvatar.h"
#include "uikit/ZunoUnity.h"
#include "uikit/ZunoWebImage.h"

namespace {

// Pictures come over loopback HTTP from the site simulator's captcha page.
class WebImage : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(site_.start(0, &error)) << error;
    sitesim::CaptchaSite::install(site_.http(), sitesim::ServiceSites::install(site_.http()),
                                  false);
    // Emptied before each test so that a picture kept by an earlier test cannot make the first
    // load finish at once.
    ZunoWebImage::clearMemory();
  }
  KitTestEnvironment env_;
  sitesim::SiteSim site_;
};

TEST_F(WebImage, LoadsIntoTheViewAndKeepsIt) {
  auto view = std::make_shared<ui::ImageView>(gfx::Rect{0, 0, 100, 40});
  const std::string url = site_.origin() + "/account/captcha";
  ZunoUnity::zn_setImageWithURL(view, url);
  // The fetch is asynchronous, so right after the call the view has no image yet.
  EXPECT_EQ(view->image(), nullptr);
  // Turns the main run loop until the picture arrives, with a bound of 10.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return view->image() != nullptr; }, 10));
  EXPECT_GT(view->image()->pixelWidth(), 0);
  EXPECT_EQ(ZunoWebImage::cachedImage(url), view->image());

  // A second view gets the kept picture at once.
  auto again = std::make_shared<ui::ImageView>();
  ZunoUnity::zn_setImageWithURL(again, url);
  // No run loop turn comes between the call and this check, so the equality shows the cache
  // answered straight away.
  EXPECT_EQ(again->image(), view->image());

  // Given back on a memory warning.
  ui::Application::shared().receiveMemoryWarning();
  // Draining lets any work the warning posts run before the cache is read.
  env_.drain();
  EXPECT_EQ(ZunoWebImage::cachedImage(url), nullptr);
}

TEST_F(WebImage, PlaceholderStaysWhenThePictureFails) {
  auto avatar = std::make_shared<ZunoAvatar>();
  auto placeholder = gfx::Image::filled(gfx::Color::grayColor(), {10, 10}, 2);
  bool done = false;
  // Starts as the placeholder so that a completion that really passes null can be seen.
  gfx::ImagePtr got = placeholder;
  ZunoWebImage::setImage(avatar, site_.origin() + "/no/such/picture.png", placeholder,
                         ZunoWebImage::None, [&](gfx::ImagePtr image) {
                           got = image;
                           done = true;
                         });
  // The placeholder is in the avatar at once, before the fetch ends.
  EXPECT_EQ(avatar->image(), placeholder);
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 10));
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(avatar->image(), placeholder);

  // Only web addresses are fetched.
  done = false;
  ZunoWebImage::setImage(avatar, "file:///etc/hostname", nullptr, ZunoWebImage::RetryFailed,
                         [&](gfx::ImagePtr image) {
                           got = image;
                           done = true;
                         });
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 10));
  EXPECT_EQ(got, nullptr);
}

}  // namespace
