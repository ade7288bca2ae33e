// The whole road through the user centre against the simulator, as the anchor takes it:
// presented over the screen before it, every sub-screen opened and left, a cover uploaded
// from a picture folder, and log-out handed back once the user centre has gone.
#include <gtest/gtest.h>

#include "platform/ui/ImagePickerController.h"
#include "tests/user_centre/UserInfoPictures.h"
#include "tests/user_centre/UserInfoTestSite.h"
#include "user_centre/ZunoAboutUsViewController.h"
#include "user_centre/ZunoUserAccountSecurityViewController.h"
#include "user_centre/ZunoUserCenterViewController.h"
#include "user_centre/ZunoUserIncomeDetailViewController.h"
#include "user_centre/ZunoUserIncomeListViewController.h"
#include "user_centre/attestation/ZunoUserAttestationViewController.h"

namespace {

// Polls until the navigation controller's top is a T and returns it. If waitFor gives up, the last
// cast was null, so callers must ASSERT on the result.
template <class T>
std::shared_ptr<T> waitForTop(ui::NavigationController& nav) {
  std::shared_ptr<T> top;
  ZunoShellTestSite::waitFor([&] {
    top = std::dynamic_pointer_cast<T>(nav.topViewController());
    return top != nullptr;
  });
  return top;
}

TEST(UserCentreWalkTest, EverySubScreenACoverUploadAndLogOut) {
  UserInfoTestSite site;
  ASSERT_TRUE(site.started()) << site.error();
  // The picture folder holds one 1024 by 640 noise JPEG, and the image picker's library points at
  // it.
  testsupport::TempDir pictures;
  auto picture = user_centre_test::writeJpeg(pictures.path(), "stage.jpg",
                                             *user_centre_test::noise(1024, 640));
  ui::ImagePickerController::setLibraryDirectory(pictures.path());

  int logouts = 0;
  auto presenter = std::make_shared<ui::ViewController>();
  site.window->setRootViewController(presenter);
  auto centre = ZunoUserCenterViewController::make([&] { ++logouts; });
  auto nav = ZunoBaseNavigationController::make(centre);
  // Presented with animation here, where the fixture tests present without it.
  presenter->presentViewController(nav, true);
  // A cover-state model shows that the first replies are in before any row is tapped.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return centre->coverStateModel() != nullptr; }));

  // Income, then its records, and back.
  centre->userCenterCellClicked({1, 0});
  // Row {1, 0} pushes the income screen.
  auto income = waitForTop<ZunoUserIncomeDetailViewController>(*nav);
  ASSERT_TRUE(income);
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return income->tableView() && income->tableView()->incomeDetailModel(); }));
  // The right item pushes the records list. backItemClick then returns to income, and income's
  // backView returns to the centre.
  income->rightItemClick();
  auto records = waitForTop<ZunoUserIncomeListViewController>(*nav);
  ASSERT_TRUE(records);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return records->incomeList() != nullptr; }));
  records->backItemClick();
  ASSERT_TRUE(waitForTop<ZunoUserIncomeDetailViewController>(*nav));
  income->backView();
  ASSERT_EQ(waitForTop<ZunoUserCenterViewController>(*nav), centre);

  // Attestation, security and about: each opens with the app's back button, which leads back.
  auto visit = [&](ui::IndexPath row, auto* screenType, const std::function<bool()>& ready) {
    using Screen = std::remove_pointer_t<decltype(screenType)>;
    // screenType is only a null pointer of the wanted class, so one lambda can wait for a
    // different screen class per row. ready must hold before the back button is pressed; on
    // timeout the HUD text, the load state and the top title are printed.
    centre->userCenterCellClicked(row);
    auto screen = waitForTop<Screen>(*nav);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(ZunoShellTestSite::waitFor(ready))
        << UserInfoTestSite::hudText() << "|" << screen->isViewLoaded() << "|"
        << nav->topViewController()->title();
    auto back = screen->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(back && back->customView());
    // Presses the screen's own custom back button with touch-up-inside, which must pop back to the
    // centre.
    std::dynamic_pointer_cast<ui::Button>(back->customView())
        ->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(waitForTop<ZunoUserCenterViewController>(*nav), centre);
  };
  visit({1, 1}, static_cast<ZunoUserAttestationViewController*>(nullptr), [&] {
    auto form =
        std::dynamic_pointer_cast<ZunoUserAttestationViewController>(nav->topViewController());
    return form && !form->dataArray().empty();
  });
  // The security screen is ready once its title is set. The about screen needs nothing loaded.
  visit({1, 2}, static_cast<ZunoUserAccountSecurityViewController*>(nullptr),
        [&] { return nav->topViewController()->title() == "账号安全中心"; });
  visit({2, 0}, static_cast<ZunoAboutUsViewController*>(nullptr), [] { return true; });

  // A cover from the picture folder into the first open slot.
  centre->uploadUserCover();
  // uploadUserCover pushes the cover settings screen.
  auto covers = waitForTop<ZunoUserCoverSettingViewController>(*nav);
  ASSERT_TRUE(covers);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return covers->coverListModel() != nullptr; }));
  covers->tableItemCoverOptionSelected(0);
  ASSERT_TRUE(covers->actionSheet());
  // Index {0, 1} picks the sheet's second entry, which must present an image picker on nav.
  covers->actionSheet()->hideViewWithIndex({0, 1});  // "从相册选取", after the sheet has gone
  std::shared_ptr<ui::ImagePickerController> picker;
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    picker = std::dynamic_pointer_cast<ui::ImagePickerController>(nav->presentedViewController());
    return picker != nullptr;
  }));
  // Picking the written JPEG must put a crop screen on top of the picker.
  ASSERT_TRUE(picker->pickFile(picture));
  auto cropper =
      std::dynamic_pointer_cast<ui::ImageCropViewController>(picker->topViewController());
  ASSERT_TRUE(cropper);
  // The window is laid out first, so the crop view has its real size before the move.
  site.window->layoutIfNeeded();
  cropper->moveBy({-40, 0});
  cropper->choose();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([] { return UserInfoTestSite::hudText() == "上传成功"; }));
  {
    std::lock_guard lock(site.state().mutex());
    // Exactly one cover reached the site, read under its mutex.
    EXPECT_EQ(site.state().uploadedCovers.size(), 1u);
  }
  covers->backView();
  ASSERT_EQ(waitForTop<ZunoUserCenterViewController>(*nav), centre);

  // Log-out: the user centre goes first, then the presenter hears of it.
  centre->userLogout();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return logouts == 1; }));
  EXPECT_FALSE(presenter->presentedViewController());
  // Points the picker's library back at an empty path, so later tests do not see this test's
  // folder.
  ui::ImagePickerController::setLibraryDirectory({});
}

}  // namespace
