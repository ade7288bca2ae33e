/*
 * Builds the user centre's grouped table, which acts as its own data source, table delegate and
 * header delegate. make() constructs the table and then runs build(), which adds the parallax
 * cover header, its toast bar and a centred upload button. The table keeps only weak references to
 * these, so its setters do nothing once they are gone. It serves three sections: a 160-point
 * profile row, one 60-point row per help title, and one about row whose section footer holds the
 * log-out button and the version. Row taps, header and button taps and scrolls are forwarded to
 * userCenterDelegate while it exists.
 */
#include "user_centre/ZunoUserCenterTableView.h"

#include <algorithm>

#include "model/ZunoBundleInfo.h"
#include "model/ZunoLiveConfig.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Screen.h"
#include "user_centre/ZunoUserCenterDefaults.h"
#include "user_centre/ZunoUserHelpViewCell.h"
#include "user_centre/ZunoUserInfoKit.h"
#include "user_centre/ZunoUserMessageViewCell.h"

// build() calls shared_from_this(), which only works once a shared_ptr owns the object, so it
// cannot run inside the constructor.
std::shared_ptr<ZunoUserCenterTableView> ZunoUserCenterTableView::make() {
  auto table = std::make_shared<ZunoUserCenterTableView>();
  table->build();
  return table;
}

ZunoUserCenterTableView::ZunoUserCenterTableView()
    : ui::TableView({}, ui::TableViewStyle::Grouped) {}

void ZunoUserCenterTableView::build() {
  auto self = std::static_pointer_cast<ZunoUserCenterTableView>(shared_from_this());
  setDataSource(self);
  setTableDelegate(self);
  setMultipleTouchEnabled(false);
  double s = ZunoUserInfoKit::shorterScreenSide();
  // The header has the shorter screen side as its width and that side divided by 1.6 as its
  // height: for s = 375 it is 375 by 234.375.
  auto header = ParallaxHeaderView::parallaxHeaderViewWithImage(
      gfx::Image::named("userCenter_coverBg", ui::Screen::main().scale()), {s, s / 1.6});
  header->setDelegate(self);
  setTableHeaderView(header);
  headerView_ = header;
  setSeparatorInset(gfx::EdgeInsets{});

  auto toast = ZunoCoverToastBar::attach(*header, s - 8);
  toastView_ = toast;
  toastLbl_ = toast->label();

  auto upload = ZunoUserInfoKit::imageButton({}, "userCenter_postCover",
                                             base::bindWeak(self, [](ZunoUserCenterTableView& t) {
                                               if (auto d = t.userCenterDelegate_.lock())
                                                 d->uploadUserCover();
                                             }));
  // A button without an image is laid out as 60 by 60; for s = 375 that puts it at x 157.5, y
  // 87.19, centred in the header.
  gfx::Size size = upload->image() ? upload->image()->size() : gfx::Size{60, 60};
  upload->setFrame({(s - size.width) / 2, (s / 1.6 - size.height) / 2, size.width, size.height});
  header->addSubview(upload);
  upLoadBtn_ = upload;
}

void ZunoUserCenterTableView::updateToastStateMessasge(const std::string& text) {
  if (auto toast = toastView_.lock())
    toast->showMessage(text);
}

void ZunoUserCenterTableView::hiddenUpLoadBtn(bool hidden) {
  if (auto button = upLoadBtn())
    button->setHidden(hidden);
}

void ZunoUserCenterTableView::isUpLoadBtnEnabled(bool enabled) {
  if (auto button = upLoadBtn())
    button->setEnabled(enabled);
}

void ZunoUserCenterTableView::updateCoverImageWithLink(const std::string& link) {
  // Passes the same bundled cover image that build() used, next to the link.
  if (auto header = headerView())
    header->setHeadImage(link, gfx::Image::named("userCenter_coverBg", ui::Screen::main().scale()));
}

std::string ZunoUserCenterTableView::versionText() {
  // For a short version 2.1 and an app version 100 this gives V2.1.100.
  return "V" + ZunoBundleInfo::shortVersionString() + "." + ZunoLiveConfig::appVersion();
}

void ZunoUserCenterTableView::parallaxHeaderViewTaped() {
  if (auto d = userCenterDelegate_.lock())
    d->uploadUserCover();
}

int64_t ZunoUserCenterTableView::numberOfSections(ui::TableView&) {
  return 3;
}

int64_t ZunoUserCenterTableView::numberOfRows(ui::TableView&, int64_t section) {
  // Section 1 follows the number of help titles, so adding a title to ZunoUserCenterDefaults adds
  // a row; unknown sections are empty.
  switch (section) {
    case 0:
    case 2:
      return 1;
    case 1:
      return static_cast<int64_t>(ZunoUserCenterDefaults::userCenterHelpType().size());
    default:
      return 0;
  }
}

std::shared_ptr<ui::TableViewCell> ZunoUserCenterTableView::cellForRow(ui::TableView&,
                                                                       ui::IndexPath indexPath) {
  if (indexPath.section == 0) {
    auto cell =
        std::dynamic_pointer_cast<ZunoUserMessageViewCell>(dequeueReusableCell(kMessageIdentifier));
    if (!cell)
      cell = ZunoUserMessageViewCell::make(kMessageIdentifier);
    // Reads the room info from the shared config on each call, which is why the controller reloads
    // the table after it stores a new one.
    cell->updateUserMessage(ZunoLiveConfig::sharedConfig().roomInfo());
    // Adding a medal redraws only the profile section, with a fade; the block is bound weakly to
    // the table like the other callbacks here.
    cell->setMessageCellAddMedalBlock(
        base::bindWeak(std::static_pointer_cast<ZunoUserCenterTableView>(shared_from_this()),
                       [](ZunoUserCenterTableView& t) {
                         t.reloadSections({0}, ui::TableViewRowAnimation::Fade);
                       }));
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<ZunoUserHelpViewCell>(dequeueReusableCell(kHelpIdentifier));
  if (!cell)
    cell = ZunoUserHelpViewCell::make(kHelpIdentifier);
  if (indexPath.section == 1) {
    auto titles = ZunoUserCenterDefaults::userCenterHelpType();
    // A row outside the titles leaves whatever title the reused cell already had.
    if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < titles.size())
      cell->updateCellTitle(titles[static_cast<size_t>(indexPath.row)]);
  } else {
    // Section 2, and any section other than 0 and 1, shows the about-us title.
    cell->updateCellTitle(ZunoUserCenterDefaults::userAboutUsType());
  }
  return cell;
}

std::optional<double> ZunoUserCenterTableView::heightForRow(ui::TableView&,
                                                            ui::IndexPath indexPath) {
  switch (indexPath.section) {
    case 0:
      return 160.0;
    case 1:
    case 2:
      return 60.0;
    default:
      return 0.0;
  }
}

std::optional<double> ZunoUserCenterTableView::heightForHeader(ui::TableView&, int64_t section) {
  // Section 0 gets an almost zero header instead of the 15-point gap above sections 1 and 2.
  return section == 1 || section == 2 ? 15.0 : kTiny;
}

std::optional<double> ZunoUserCenterTableView::heightForFooter(ui::TableView&, int64_t section) {
  return section == 2 ? 118.0 : kTiny;
}

std::shared_ptr<ui::View> ZunoUserCenterTableView::viewForFooter(ui::TableView&, int64_t section) {
  if (section != 2)
    return nullptr;
  // Sized from the main screen's width, not the table's frame; the 118-point height matches
  // heightForFooter.
  double w = ui::Screen::main().bounds().size.width;
  auto footer = ui::View::make({0, 0, w, 118});
  auto logout = std::make_shared<ui::Button>(gfx::Rect{15, 21, w - 30, 52});
  logout->setBackgroundColor(gfx::Color::rgb(227, 40, 40));
  logout->setTitle("退出登录");
  logout->setTitleColor(gfx::Color::whiteColor());
  logout->titleLabel()->setFont(gfx::Font::systemFont(19));
  logout->setCornerRadius(3);
  logout->setClipsToBounds(true);
  logout->addAction(
      base::bindWeak(std::static_pointer_cast<ZunoUserCenterTableView>(shared_from_this()),
                     [](ZunoUserCenterTableView& t, ui::Control&, uint32_t) {
                       if (auto d = t.userCenterDelegate_.lock())
                         d->userLogout();
                     }),
      ui::ControlEventTouchUpInside);
  footer->addSubview(logout);
  auto version = ZunoUserInfoKit::label(12, gfx::Color::grayColor(), gfx::TextAlignment::Center,
                                        versionText());
  // The version starts 21 points below the 52-point button that begins at 21, so at y 94, and ends
  // at 106 inside the 118-point footer.
  version->setFrame({0, 21 + 52 + 21, w, 12});
  footer->addSubview(version);
  return footer;
}

void ZunoUserCenterTableView::willDisplayCell(ui::TableView&,
                                              ui::TableViewCell& cell,
                                              ui::IndexPath) {
  cell.setSeparatorInset({});
}

void ZunoUserCenterTableView::didSelectRow(ui::TableView&, ui::IndexPath indexPath) {
  // The selection highlight is cleared on every tap; taps in the profile section are not
  // forwarded.
  deselectRow(indexPath, true);
  if (indexPath.section == 1 || indexPath.section == 2)
    if (auto d = userCenterDelegate_.lock())
      d->userCenterCellClicked(indexPath);
}

void ZunoUserCenterTableView::scrollViewDidScroll(ui::ScrollView& scrollView) {
  // The offset reported is the table's own, whichever scroll view called; only the table's own
  // scrolling moves the header.
  if (auto d = userCenterDelegate_.lock())
    d->userTableContentOffset(contentOffset().y);
  if (&scrollView == this)
    if (auto header = headerView())
      header->layoutHeaderViewForScrollViewOffset(contentOffset());
}
