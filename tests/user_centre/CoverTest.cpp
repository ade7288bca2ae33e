/*
 * Tests the user centre's cover-settings screen against a simulated site. It first checks pure
 * rules: which upload action a slot status maps to, the minimum picture size, when an encoding is
 * redrawn smaller, how the upload address is escaped and signed, and which layers each slot state
 * shows. It then runs whole-screen flows. The fixture starts a UserInfoTestSite, points the
 * picker's album at a temporary folder of written JPEGs, and opens the screen only once its cover
 * list model has arrived. The pick helper drives the sheet, picker and cropper in a user's order,
 * waiting out each presentation before the next step, and site state is changed only under its
 * mutex.
 */
#include <gtest/gtest.h>

#include "model/ZunoError.h"
#include "platform/ui/ImagePickerController.h"
#include "request/ZunoApiV2Helper.h"
#include "service/YrHTTPProtoZNAuthGet.h"
#include "site-sim/SiteCommon.h"
#include "site-sim/SiteStateFile.h"
#include "tests/support/TestSupport.h"
#include "tests/user_centre/SyntheticPickerCamera.h"
#include "tests/user_centre/UserInfoPictures.h"
#include "tests/user_centre/UserInfoTestSite.h"
#include "user_centre/ZunoUserCenterViewController.h"
#include "user_centre/ZunoUserCoverItemView.h"
#include "user_centre/ZunoUserCoverSettingViewController.h"
#include "user_centre/ZunoUserIncomeDetailViewController.h"
#include "user_centre/ZunoUserIncomeListViewController.h"

namespace {

using Screen = ZunoUserCoverSettingViewController;

// Builds a slot model whose reason is always set, so a rejected slot has text to show. Status is
// the string the item view switches on; lock and cover default to off, and the id defaults to a
// non-empty value.
std::shared_ptr<ZunoUserCoverStateModel> slot(std::string status,
                                              bool lock = false,
                                              bool isCover = false,
                                              std::string id = "9") {
  auto model = std::make_shared<ZunoUserCoverStateModel>();
  model->status = std::move(status);
  model->lock = lock;
  model->iscover = isCover;
  model->coverId = std::move(id);
  model->reason = "模糊";
  return model;
}

// Statuses "1" and "-1" map to replace; anything else, including an empty string, maps to new.
TEST(CoverRulesTest, UploadActionAndSizeThresholds) {
  EXPECT_EQ(Screen::uploadActionFor("1"), "replace");
  EXPECT_EQ(Screen::uploadActionFor("-1"), "replace");
  EXPECT_EQ(Screen::uploadActionFor("2"), "new");
  EXPECT_EQ(Screen::uploadActionFor("0"), "new");
  EXPECT_EQ(Screen::uploadActionFor(""), "new");
  struct Case {
    int w, h;
    bool ok;
  };
  // The cases sit on each edge of the 470 by 293 minimum: one pixel short in either dimension
  // fails. The streamed width x height names the failing case.
  for (Case c : {Case{470, 293, true}, Case{469, 293, false}, Case{470, 292, false},
                 Case{1200, 900, true}}) {
    EXPECT_EQ(Screen::checkVaildImage(user_centre_test::flat(c.w, c.h)), c.ok) << c.w << "x" << c.h;
  }
  // A null image counts as invalid rather than passing the size check.
  EXPECT_FALSE(Screen::checkVaildImage(nullptr));
}

TEST(CoverRulesTest, LargeEncodingsAreRedrawnAt470WideAndSmallOnesSentAsTheyAre) {
  // Noise does not compress: far above 101 KiB at quality 0.6.
  auto big = user_centre_test::noise(960, 600);
  // This assertion keeps the test from passing vacuously if the generated picture ever compressed
  // below the 101 KiB cutoff.
  ASSERT_GE(big->encodeJPEG(0.6).size(), 101u * 1024);
  // The sent bytes are decoded back so their pixel size can be checked, since the redraw rule is
  // stated as a width.
  std::string sent = Screen::uploadBytesFor(*big);
  auto decoded =
      gfx::Image::decode(std::span(reinterpret_cast<const uint8_t*>(sent.data()), sent.size()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixelWidth(), 470);
  EXPECT_EQ(decoded->pixelHeight(), 294);  // 600 * 470 / 960, rounded
  // A flat colour compresses far below the cutoff, so the same 960x600 picture goes out at its own
  // width, unscaled.
  auto small = user_centre_test::flat(960, 600);
  ASSERT_LT(small->encodeJPEG(0.6).size(), 101u * 1024);
  sent = Screen::uploadBytesFor(*small);
  decoded =
      gfx::Image::decode(std::span(reinterpret_cast<const uint8_t*>(sent.data()), sent.size()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixelWidth(), 960);
}

TEST(CoverRulesTest, UploadAddressEscapesItsValuesAsTheSignDoes) {
  // Reserved characters must be percent-encoded (& as %26, = as %3D, space as %20), and the empty
  // pic_id must still appear as an empty parameter.
  std::string url = Screen::uploadURL("k&y=1", "52 01", "", "new");
  EXPECT_NE(url.find("/mhand/assistant/updateCover?access_key=k%26y%3D1&appkey="),
            std::string::npos)
      << url;
  EXPECT_NE(url.find("&roomId=52%2001&pic_id=&action=new&sign="), std::string::npos) << url;
  // The signature is recomputed from the raw, unescaped values; setValue takes the value first and
  // the key second. Equality shows the address signs the raw values, not their escaped forms.
  YrHTTPProtoZNAuthGet signer("");
  signer.setValue("k&y=1", "access_key");
  signer.setValue(ZunoApiV2Helper::clientKey(), "appkey");
  signer.setValue("52 01", "roomId");
  signer.setValue("", "pic_id");
  signer.setValue("new", "action");
  // The offset of 6 is the length of "&sign=", so the substring is exactly the signature at the
  // end of the address.
  EXPECT_EQ(url.substr(url.rfind("&sign=") + 6), signer.createSign());
  EXPECT_EQ(url.rfind("https://", 0), 0u);  // the configured live host, HTTPS by default
}

TEST(CoverSlotTest, EachStateShowsItsLayers) {
  struct Case {
    std::shared_ptr<ZunoUserCoverStateModel> state;
    bool status, centre, add, lock;
  };
  // Status -1 shows the status overlay; 0 shows the overlay and its centre button; 1 shows nothing
  // over the picture; 2 shows the add view, or only the lock view when locked.
  const std::vector<Case> cases = {
      {slot("-1"), true, false, false, false}, {slot("0"), true, true, false, false},
      {slot("1"), false, false, false, false}, {slot("2", true), false, false, false, true},
      {slot("2"), false, false, true, false},
  };
  for (const auto& c : cases) {
    auto item = ZunoUserCoverItemView::make(1);
    item->updateCoverItem(c.state);
    SCOPED_TRACE(c.state->status + (c.state->lock ? " locked" : ""));
    EXPECT_EQ(!item->statusView()->isHidden(), c.status);
    // The centre button counts as shown only while its overlay is visible too, because a visible
    // button inside a hidden overlay cannot be seen.
    EXPECT_EQ(!item->centerBtn()->isHidden() && c.status, c.centre);
    EXPECT_EQ(!item->coverAddView()->isHidden(), c.add);
    EXPECT_EQ(!item->coverLockedView()->isHidden(), c.lock);
  }
  auto rejected = ZunoUserCoverItemView::make(0);
  rejected->updateCoverItem(slot("-1"));
  // A rejected slot wraps the model's reason in parentheses, here the helper's fixed reason.
  EXPECT_EQ(rejected->reasonLbl()->text(), "(模糊)");
  EXPECT_FALSE(rejected->statusBtn()->isHidden());
  // An unknown state leaves the slot as it was.
  auto item = ZunoUserCoverItemView::make(2);
  item->updateCoverItem(slot("2", true));
  // Index 2 was locked with the level-20 tip. The unrecognised status "7" must leave both the lock
  // view and that tip in place.
  item->updateCoverItem(slot("7"));
  EXPECT_FALSE(item->coverLockedView()->isHidden());
  EXPECT_EQ(item->tipLbl()->text(), "达到20级可解锁");
  // lockTipFor gives a tip only for some indices: 0 and 4 give an empty string, 3 gives the
  // level-30 tip, and 2 gives the level-20 tip seen above.
  EXPECT_EQ(ZunoUserCoverItemView::lockTipFor(0), "");
  EXPECT_EQ(ZunoUserCoverItemView::lockTipFor(3), "达到30级可解锁");
  EXPECT_EQ(ZunoUserCoverItemView::lockTipFor(4), "");
}

class CoverScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.started()) << site_.error();
    // The album then lists only pictures the test writes into its temporary folder. TearDown
    // clears this global setting so it cannot carry into later tests.
    ui::ImagePickerController::setLibraryDirectory(pictures_.path());
  }
  void TearDown() override { ui::ImagePickerController::setLibraryDirectory({}); }

  // Replaces any earlier screen and lays it out only after the first cover list has arrived, so
  // the item views exist by the time a test queries them.
  std::shared_ptr<Screen> open() {
    screen_ = std::make_shared<Screen>();
    site_.show(screen_);
    EXPECT_TRUE(ZunoShellTestSite::waitFor([&] { return screen_->coverListModel() != nullptr; }));
    site_.window->layoutIfNeeded();
    return screen_;
  }
  void setSlots(std::vector<sitesim::SiteState::CoverSlot> slots) {
    // The site state is shared with the simulated server, so the demo room's slots are replaced
    // only while its mutex is held.
    std::lock_guard lock(site_.state().mutex());
    site_.state().roomById(sitesim::SiteState::kDemoRoomId)->coverSlots = std::move(slots);
  }
  // Album, pick `file`, and answers the cropper shown over the picker (null when none).
  std::shared_ptr<ui::ImageCropViewController> pick(int64_t slotIndex,
                                                    const std::filesystem::path& file) {
    screen_->tableItemCoverOptionSelected(slotIndex);
    auto sheet = screen_->actionSheet();
    if (!sheet)
      return nullptr;
    // Choice 1 is the album. A missing sheet or picker makes this helper return null, which
    // callers assert on.
    screen_->optionSheet(*sheet, 1);
    auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(presented());
    if (!picker)
      return nullptr;
    // Each presentation runs to its end, as a user's taps would wait for it.
    ZunoShellTestSite::waitFor([&] { return !picker->isBeingPresented(); }, 2);
    // A picture the screen accepts pushes a cropper onto the picker. A refused one leaves no
    // cropper, which is how the too-small test gets null.
    picker->pickFile(file);
    auto cropper =
        std::dynamic_pointer_cast<ui::ImageCropViewController>(picker->topViewController());
    if (cropper)
      ZunoShellTestSite::waitFor([&] { return !picker->isTransitioning(); }, 2);
    return cropper;
  }

  // What the screen presents (through its navigation controller).
  std::shared_ptr<ui::ViewController> presented() { return site_.nav->presentedViewController(); }

  // Members are destroyed in reverse order, so screen_ and the picture folder go before the site
  // they were used with.
  UserInfoTestSite site_;
  testsupport::TempDir pictures_;
  std::shared_ptr<Screen> screen_;
};

TEST_F(CoverScreenTest, LoadsTheSlotsAndMatchesItsPicture) {
  std::vector<sitesim::SiteState::CoverSlot> slots(4);
  slots[0] = {"301", "", 1, "", true, false};
  slots[1] = {"302", "", -1, "画面模糊", false, false};
  slots[2] = {"303", "", 0, "", false, false};
  // The fourth slot is left at its defaults except for the lock, which is what gives it the
  // level-30 tip checked below.
  slots[3].lock = true;
  setSlots(slots);
  open();
  auto table = screen_->tableView();
  ASSERT_TRUE(table);
  EXPECT_EQ(table->coverListArray().size(), 4u);
  EXPECT_EQ(table->toastView()->label()->text(), "当前封面为你的直播关键帧");
  EXPECT_FALSE(table->logoView()->isHidden());
  EXPECT_EQ(screen_->title(), "封面设置");
  auto last = table->itemView(3);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->tipLbl()->text(), "达到30级可解锁");
  // Compares the whole window with a stored reference picture, so any visual change to the screen
  // needs that picture regenerated.
  EXPECT_TRUE(matchesReference(*site_.window, "tests/user_centre/reference/room_cover.png"));
}

TEST_F(CoverScreenTest, TheSheetOffersSettingOnlyAnAcceptedPictureThatIsNotTheCover) {
  std::vector<sitesim::SiteState::CoverSlot> slots(4);
  slots[0] = {"301", "", 1, "", true, false};
  slots[1] = {"302", "", 1, "", false, false};
  slots[2] = {"303", "", -1, "", false, false};
  setSlots(slots);
  open();
  // Only slot 1, accepted and not the current cover, enables the first sheet entry. Slot 0 is
  // already the cover, slot 2 is rejected and slot 3 is empty.
  for (auto [index, enabled] :
       {std::pair{0, false}, std::pair{1, true}, std::pair{2, false}, std::pair{3, false}}) {
    screen_->tableItemCoverOptionSelected(index);
    auto sheet = screen_->actionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(!sheet->titleArray()[0].isDisabled, enabled) << index;
    EXPECT_EQ(sheet->titleArray()[1].optionTitle, "从相册选取");
    // Removing the sheet before the next round means each iteration inspects the sheet its own
    // selection opened.
    sheet->removeFromSuperview();
  }
  // Setting slot 1 as the cover reloads the slots.
  screen_->tableItemCoverOptionSelected(1);
  // Choice 0 sets the cover. Success is told on the HUD first, and only the reloaded list then
  // marks slot 1 as the cover.
  screen_->optionSheet(*screen_->actionSheet(), 0);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([] { return UserInfoTestSite::hudText() == "设置成功"; }));
  ASSERT_TRUE(
      ZunoShellTestSite::waitFor([&] { return screen_->coverListModel()->coverList[1]->iscover; }));
  EXPECT_EQ(screen_->coverListModel()->status, "1");
}

// User centre, its cover page, "+", the sheet: Escape cancels the sheet, and the cover page
// under it stays, as does the user centre under that; the sheet's choices still work after.
TEST_F(CoverScreenTest, EscapeCancelsTheSheetAndLeavesTheCoverPageUnderIt) {
  std::vector<sitesim::SiteState::CoverSlot> slots(2);
  slots[0] = {"301", "", 1, "", true, false};
  setSlots(slots);
  // Starting from the user centre gives a two-page stack, so the test can check that Escape stops
  // at each layer in turn.
  auto centre = ZunoUserCenterViewController::make([] {});
  site_.show(centre);
  // Each one-second advance of the manual clock lets the pending transition run to its end before
  // the next check.
  base::ScopedManualClock clock;
  centre->uploadUserCover();
  clock.advance(1);
  screen_ = std::dynamic_pointer_cast<Screen>(site_.nav->topViewController());
  ASSERT_TRUE(screen_);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return screen_->coverListModel() != nullptr; }));
  site_.window->layoutIfNeeded();
  screen_->tableItemCoverOptionSelected(1);
  auto sheet = screen_->actionSheet();
  ASSERT_TRUE(sheet);
  clock.advance(1);
  EXPECT_TRUE(site_.window->sendKeyCommand(ui::KeyCommand::Escape));
  clock.advance(1);
  EXPECT_FALSE(sheet->superview()) << "the sheet stayed";
  EXPECT_EQ(site_.nav->topViewController(), screen_) << "the page under the sheet went";
  // The stack still holds exactly the user centre and the cover page.
  EXPECT_EQ(site_.nav->viewControllers().size(), 2u);
  // The next sheet opens the album from its choice, over the same page.
  screen_->tableItemCoverOptionSelected(1);
  ASSERT_TRUE(screen_->actionSheet());
  clock.advance(1);
  // Takes the album choice through the sheet's own hide path, rather than optionSheet, to show
  // that path still opens the picker after an Escape.
  screen_->actionSheet()->hideViewWithIndex({0, 1});
  clock.advance(1);
  auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(presented());
  ASSERT_TRUE(picker) << "the sheet's choice did nothing";
  // Escape leaves the album as "取消" does, and the page is still there.
  EXPECT_TRUE(site_.window->sendKeyCommand(ui::KeyCommand::Escape));
  clock.advance(1);
  EXPECT_FALSE(presented());
  EXPECT_EQ(site_.nav->topViewController(), screen_);
  // With nothing over it, Escape goes back from the page to the user centre.
  EXPECT_TRUE(site_.window->sendKeyCommand(ui::KeyCommand::Escape));
  clock.advance(1);
  // With the picker gone, the third Escape pops the cover page itself.
  EXPECT_EQ(site_.nav->topViewController(), centre);
}

TEST_F(CoverScreenTest, AShortSlotListLeavesTheRestInTheirFirstLookAndUntappable) {
  std::vector<sitesim::SiteState::CoverSlot> slots(2);
  setSlots(slots);
  open();
  auto table = screen_->tableView();
  // Only two slots exist, so the third item keeps its initial locked look with an empty tip.
  EXPECT_EQ(table->coverListArray().size(), 2u);
  auto third = table->itemView(2);
  ASSERT_TRUE(third);
  EXPECT_FALSE(third->coverLockedView()->isHidden());
  EXPECT_EQ(third->tipLbl()->text(), "");
  screen_->tableItemCoverOptionSelected(2);  // no entry: nothing happens, nothing is sent
  EXPECT_FALSE(screen_->actionSheet());
  // A negative index also opens no sheet.
  screen_->tableItemCoverOptionSelected(-1);
  EXPECT_FALSE(screen_->actionSheet());
}

TEST_F(CoverScreenTest, APictureIsCroppedAndUploadedIntoAnEmptySlot) {
  // A 1280x800 noise picture is above every size limit, so it must pass through both the cropper
  // and the 470-wide redraw.
  auto file = user_centre_test::writeJpeg(pictures_.path(), "beach.jpg",
                                          *user_centre_test::noise(1280, 800));
  open();
  auto cropper = pick(0, file);
  ASSERT_TRUE(cropper);
  site_.window->layoutIfNeeded();
  // The mask: 355 wide (the shorter side less 20), 16:10, centred.
  EXPECT_NEAR(cropper->maskRect().width(), 355, 1e-9);
  // The expected height is 355 divided by 1.6 as a float widened to double, about 221.87. At a
  // 1e-9 tolerance an exact double 1.6 would not match.
  EXPECT_NEAR(cropper->maskRect().height(), 355 / static_cast<double>(1.6f), 1e-9);
  cropper->choose();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([] { return UserInfoTestSite::hudText() == "上传成功"; }));
  {
    std::lock_guard lock(site_.state().mutex());
    ASSERT_EQ(site_.state().uploadedCovers.size(), 1u);
    // The one stored upload must stay within 2 MiB.
    EXPECT_LE(site_.state().uploadedCovers[0].size(), 2u * 1024 * 1024);
  }
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return screen_->coverListModel()->coverList[0]->status == "0"; }));
  EXPECT_FALSE(presented());
  // The slot shows the uploaded picture (under review) from the link the site gave it.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    site_.window->layoutIfNeeded();
    auto slot = screen_->tableView()->itemView(0);
    // A width of 470 shows the slot is displaying the redrawn upload the site returned, not the
    // 1280-wide original.
    return slot && slot->image() && slot->image()->pixelWidth() == 470;
  }));
  EXPECT_FALSE(screen_->isUserSelectCamera());
}

// A newly registered account's cover and income are the site's to keep: after the site
// restarts from its state file (with nothing of the run in memory), the account's slot shows
// the picture it uploaded, and its income its own empty figures, not the demo anchor's.
TEST_F(CoverScreenTest, ANewAccountsCoverAndIncomeAreItsOwnAfterTheSiteRestarts) {
  {
    std::lock_guard lock(site_.state().mutex());
    // The account and its room are added together under the lock, so the site never sees one
    // without the other.
    sitesim::SiteState::Account newcomer;
    newcomer.username = "newcomer";
    newcomer.telephone = "13900000009";
    site_.state().roomOf(site_.state().addAccount(newcomer));
  }
  site_.useAccount("newcomer");
  auto file = user_centre_test::writeJpeg(pictures_.path(), "beach.jpg",
                                          *user_centre_test::noise(1280, 800));
  open();
  auto cropper = pick(0, file);
  ASSERT_TRUE(cropper);
  cropper->choose();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([] { return UserInfoTestSite::hudText() == "上传成功"; }));
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return screen_->coverListModel()->coverList[0]->status == "0"; }));

  testsupport::TempDir folder;
  // Saving to a fresh folder, then clearing rooms and pictures from memory, means anything the
  // reload shows can only have come from the file.
  ASSERT_TRUE(sitesim::SiteStateFile(site_.statePtr(), folder.path()).save());
  {
    std::lock_guard lock(site_.state().mutex());
    site_.state().rooms.clear();
    site_.state().coverPictures.clear();
  }
  std::string error;
  ASSERT_TRUE(sitesim::SiteStateFile(site_.statePtr(), folder.path()).load(&error)) << error;
  // The account is chosen again after the load, before the screen is opened.
  site_.useAccount("newcomer");

  open();
  ASSERT_EQ(screen_->coverListModel()->coverList.size(), 4u);
  EXPECT_EQ(screen_->coverListModel()->coverList[0]->status, "0");
  // The level-30 tip on slot 3 shows the reloaded room has the usual four slots.
  EXPECT_EQ(screen_->tableView()->itemView(3)->tipLbl()->text(), "达到30级可解锁");
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    site_.window->layoutIfNeeded();
    auto slot = screen_->tableView()->itemView(0);
    return slot && slot->image() && slot->image()->pixelWidth() == 470;
  })) << "the slot shows the uploaded picture";

  auto detail = std::make_shared<ZunoUserIncomeDetailViewController>();
  site_.show(detail);
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return detail->tableView() && detail->tableView()->incomeDetailModel(); }));
  // The new account's balance reads 0, not the demo room's figures.
  EXPECT_EQ(detail->tableView()->shellLbl()->text(), "0");
  auto records = std::make_shared<ZunoUserIncomeListViewController>();
  site_.show(records);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return records->incomeList() != nullptr; }));
  // The month button should show the first label that newIncomeMonths gives for the current time.
  const auto thisMonth = sitesim::SiteState::newIncomeMonths(sitesim::SiteCommon::now());
  EXPECT_EQ(records->leftBtn()->title().value_or(""), thisMonth[0].label);
  EXPECT_TRUE(records->tableView()->incomeListArray().empty());
}

TEST_F(CoverScreenTest, TooSmallPicturesStayInThePickerAndRefusedUploadsShowTheirMessage) {
  auto small =
      user_centre_test::writeJpeg(pictures_.path(), "small.jpg", *user_centre_test::flat(469, 300));
  open();
  // At 469 wide the picture is one pixel under the minimum, so no cropper appears and the size
  // message is shown.
  EXPECT_FALSE(pick(0, small));
  EXPECT_EQ(UserInfoTestSite::hudText(), "上传的封面图太小啦，请大于470*293");
  EXPECT_TRUE(presented());  // the picker stays
  // The picker is dismissed, and its departure awaited, so the next pick starts from the bare
  // screen.
  screen_->dismissViewController(false);
  ZunoShellTestSite::waitFor([&] { return !presented(); }, 2);

  auto big =
      user_centre_test::writeJpeg(pictures_.path(), "big.jpg", *user_centre_test::flat(940, 600));
  {
    std::lock_guard lock(site_.state().mutex());
    // A 100-byte cap makes any real upload too large, so the site's own refusal text reaches the
    // HUD.
    site_.state().maxCoverBytes = 100;
  }
  auto cropper = pick(0, big);
  ASSERT_TRUE(cropper);
  site_.window->layoutIfNeeded();
  cropper->choose();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([] { return UserInfoTestSite::hudText() == "图片过大"; }));
}

TEST_F(CoverScreenTest, AnUploadTheServerRefusesFailsAndStillReloads) {
  auto big =
      user_centre_test::writeJpeg(pictures_.path(), "big.jpg", *user_centre_test::flat(940, 600));
  open();
  auto cropper = pick(0, big);
  ASSERT_TRUE(cropper);
  site_.window->layoutIfNeeded();
  site_.http().setMaxBodyBytes(4096);  // the picture is answered with HTTP 413
  // The old model pointer is kept so the reload can be detected as a new object, even after a
  // failed upload.
  auto before = screen_->coverListModel();
  cropper->choose();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([] { return UserInfoTestSite::hudText() == "上传失败"; }));
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return screen_->coverListModel() != before; }));
}

// The upload's reply of the site with `member` added.
std::string uploadReplyWith(const std::string& member) {
  // Appends the member as a pad key after a successful envelope, so a case can be code 0 and still
  // too large to believe.
  return R"({"code":0,"msg":"ok","data":{},"pad":)" + member + "}";
}

// A reply that cannot be believed (its code given twice, no JSON, more than a reply may hold
// once read, within every bound of bytes and list lengths) is refused as every other reply
// of the site is: never taken as uploaded, nor told with words picked from it.
TEST_F(CoverScreenTest, AnUploadReplyThatCannotBeBelievedIsToldAsUnreadableData) {
  struct Case {
    const char* name;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"its code given twice, done last", R"({"code":-1,"msg":"ok","code":0})"},
      {"its code given twice, refused last", R"({"code":0,"msg":"ok","code":-1})"},
      {"no JSON", "ok"},
      {"80,000 keys, held whole as it came", uploadReplyWith(testsupport::jsonOfKeys(80000))},
      {"400,000 keys, read as it arrives", uploadReplyWith(testsupport::jsonOfKeys(400000))},
      {"1,000 lists of 1,000 zeros, read as it arrives",
       uploadReplyWith(testsupport::jsonListsOfZeros(1000, 1000))},
  };
  auto big =
      user_centre_test::writeJpeg(pictures_.path(), "big.jpg", *user_centre_test::flat(940, 600));
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the HUD each round keeps a success or error text from the previous case from
    // satisfying this case's wait.
    ProgressHUD::dismissWithoutAnimation();
    // Each scripted reply has status 200, so only its body can make the upload fail.
    site_.http().script("POST", "/live/mhand/assistant/updateCover",
                        sitesim::Reply::text(c.body, 200, "application/json"));
    auto cropper = pick(0, big);
    ASSERT_TRUE(cropper);
    site_.window->layoutIfNeeded();
    auto before = screen_->coverListModel();
    bool toldUploaded = false;
    cropper->choose();
    EXPECT_TRUE(ZunoShellTestSite::waitFor([&] {
      // Sampled on every poll, so a success text shown briefly before the data error replaces it
      // is still caught.
      toldUploaded = toldUploaded || UserInfoTestSite::hudText() == "上传成功";
      return UserInfoTestSite::hudText() == ZunoError::kDataErrorText;
    })) << UserInfoTestSite::hudText();
    EXPECT_FALSE(toldUploaded);
    // Every outcome reloads the slots.
    EXPECT_TRUE(ZunoShellTestSite::waitFor([&] { return screen_->coverListModel() != before; }));
    // The case's position plus one equals the number of uploads made so far. This shows each case
    // made exactly one real request.
    EXPECT_EQ(site_.http().requestsTo("/live/mhand/assistant/updateCover").size(),
              static_cast<size_t>(&c - cases.data() + 1));
  }
}

TEST_F(CoverScreenTest, CancellingACameraCropOpensTheCameraAgain) {
  // Gives the camera picker a source to take a picture from during the test.
  SyntheticPickerCamera camera;
  open();
  screen_->tableItemCoverOptionSelected(0);
  screen_->optionSheet(*screen_->actionSheet(), 2);  // "相机拍摄"
  EXPECT_TRUE(screen_->isUserSelectCamera());
  // Choosing the camera also hides the status bar.
  EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
  auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(presented());
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->sourceType(), ui::ImagePickerSourceType::Camera);
  ZunoShellTestSite::waitFor([&] { return !picker->isBeingPresented(); }, 2);
  ASSERT_TRUE(picker->takePicture());
  std::shared_ptr<ui::ImageCropViewController> cropper;
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    cropper = std::dynamic_pointer_cast<ui::ImageCropViewController>(picker->topViewController());
    return cropper != nullptr;
  }));
  ZunoShellTestSite::waitFor([&] { return !picker->isTransitioning(); }, 2);
  // Cancelling a camera crop must present a fresh camera picker, a different object from the
  // first, rather than returning to the first one.
  cropper->cancel();
  std::shared_ptr<ui::ImagePickerController> again;
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] {
        again = std::dynamic_pointer_cast<ui::ImagePickerController>(presented());
        return again && again != picker;
      },
      3));
  EXPECT_EQ(again->sourceType(), ui::ImagePickerSourceType::Camera);
}

TEST_F(CoverScreenTest, CancellingTheCropReturnsToTheAlbumAndLeavingTellsTheUserCentre) {
  struct Listener : ZunoUserCoverSettingViewDelegate {
    // Counts delegate notifications so the test can check that leaving the screen sends exactly
    // one.
    void userCoverChangedUpdate() override { ++calls; }
    int calls = 0;
  };
  auto big =
      user_centre_test::writeJpeg(pictures_.path(), "big.jpg", *user_centre_test::flat(940, 600));
  auto listener = std::make_shared<Listener>();
  // A plain page under the screen gives backView a page to return to.
  site_.show(std::make_shared<ui::ViewController>());
  screen_ = std::make_shared<Screen>();
  screen_->setDelegate(listener);
  site_.nav->pushViewController(screen_, false);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return screen_->coverListModel() != nullptr; }));
  auto cropper = pick(0, big);
  ASSERT_TRUE(cropper);
  auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(presented());
  ASSERT_TRUE(picker);
  // The album's picker: its own bar tint, sliding up, and the cropper pushed over the album.
  EXPECT_EQ(picker->navigationBar()->tintColor(), gfx::Color::rgb(8, 171, 255));
  EXPECT_EQ(picker->modalTransitionStyle(), ui::ModalTransitionStyle::CoverVertical);
  EXPECT_EQ(cropper->navigationController(), picker.get());
  EXPECT_EQ(picker->viewControllers().size(), 2u);
  EXPECT_FALSE(picker->presentedViewController());
  // Cancelling pops the cropper off the album's stack, leaving the picker presented with one
  // controller.
  cropper->cancel();
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return picker->viewControllers().size() == 1 && !picker->isTransitioning(); }, 3));
  EXPECT_EQ(presented(), picker);  // back in the album
  screen_->dismissViewController(false);
  ZunoShellTestSite::waitFor([&] { return !presented(); }, 2);
  // Leaving through backView notifies the delegate once.
  screen_->backView();
  EXPECT_EQ(listener->calls, 1);
}

}  // namespace
