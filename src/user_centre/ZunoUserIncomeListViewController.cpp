/*
 * Drives the monthly income screen. viewDidLoad builds the table and the bar buttons, then asks
 * for the server's default month. Each reply goes through a generation check, then showIncomeList,
 * which stores the model, titles the month button when the reply itself chose the month, and fills
 * the table. The month button toggles the drop-down, which is built from the stored model's
 * months. A choice from it re-titles the button and starts a new request. The table, drop-down and
 * month button are held weakly, so the view hierarchy owns them.
 */
#include "user_centre/ZunoUserIncomeListViewController.h"

#include "model/ZunoServiceHosts.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "service/ZunoNetAccessHelper.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoStringExtension.h"
#include "uikit/ZunoToastView.h"
#include "user_centre/ZunoUserInfoKit.h"

std::shared_ptr<ZunoUserIncomeListViewController> ZunoUserIncomeListViewController::self() {
  return std::static_pointer_cast<ZunoUserIncomeListViewController>(shared_from_this());
}

void ZunoUserIncomeListViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  setEdgesForExtendedLayout(0);
  view()->setBackgroundColor(gfx::Color::whiteColor());
  auto table = ZunoUserIncomeListTableView::make();
  table->setFrame(view()->bounds());
  table->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  view()->addSubview(table);
  tableView_ = table;

  // topBarBackButton places its button at y 20 for a screen's own bar; the next line moves it back
  // to the bar's origin.
  auto back = ZunoUserInfoKit::topBarBackButton(
      42, 0,
      base::bindWeak(self(), [](ZunoUserIncomeListViewController& s) { s.backItemClick(); }));
  back->setFrame({0, 0, 42, 44});
  // The month button shows only its arrow image until a title arrives from the reply or from a
  // choice.
  auto month = ZunoUserInfoKit::imageButton(
      {0, 0, 60, 44}, "userCenter_income_mouth",
      base::bindWeak(self(), [](ZunoUserIncomeListViewController& s) { s.leftItemClick(); }));
  month->setTitleColor(gfx::Color::whiteColor());
  month->titleLabel()->setFont(gfx::Font::systemFont(17));
  leftBtn_ = month;
  navigationItem().setLeftBarButtonItems(
      {ui::BarButtonItem::withCustomView(back), ui::BarButtonItem::withCustomView(month)});
  auto info = ZunoUserInfoKit::imageButton(
      {0, 0, 40, 44}, "userCenter_income_desc",
      base::bindWeak(self(), [](ZunoUserIncomeListViewController& s) { s.rightItemClick(); }));
  info->setImageEdgeInsets({0, 0, 0, -20});
  navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(info));
  // An empty month lets the server pick the default month, and it also marks the reply as the one
  // that titles the button.
  requestUserIncomeListInMonth("");
}

void ZunoUserIncomeListViewController::requestUserIncomeListInMonth(const std::string& month) {
  BASE_DCHECK_MAIN_THREAD();
  // Each request takes a new number, and a reply is used only if its number is still the latest.
  // Example: ask for month A (1), then B (2); if A answers last, 1 != 2 and A is dropped.
  const uint64_t generation = ++requestGeneration_;
  ZunoNetRequestOptions options;
  options.method = ZunoRequestMethod::PostQuery;
  options.url = ZunoServiceHosts::url(ZunoSite::Live, "mhand/Assistant/incomeList");
  options.params = {{"month", base::Value(month)}};
  options.resultKey = "data";
  options.resultClass = ZunoMappedClass::model<ZunoUserIncomeListModel>();
  options.maxListEntries = kMaxIncomeEntries;
  // A failure is told even after the anchor has left the list, and needs no screen for it. The
  // rows go to the screen only while it is there: the request lets go of its blocks on its own
  // thread, and a screen must be let go on the main one.
  ZunoNetAccessHelper::request(
      options,
      base::bindWeak(
          self(),
          [month, generation](ZunoUserIncomeListViewController& s, const ZunoResultPtr& result) {
            // A later month was asked for meanwhile: its answer decides.
            if (generation != s.requestGeneration_)
              return;
            // A null result, or one that does not map to the income model, leaves the screen as it
            // was.
            if (auto list = result ? result->modelAs<ZunoUserIncomeListModel>() : nullptr)
              s.showIncomeList(list, month.empty());
          }),
      // Every failure is told, also that of a month passed over since: it changes nothing else.
      [](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        ProgressHUD::showError(ZunoUserInfoKit::errorMessage(error));
      });
}

// titleFromReply is true only for the default-month request; a chosen month titled the button when
// it was picked.
void ZunoUserIncomeListViewController::showIncomeList(std::shared_ptr<ZunoUserIncomeListModel> list,
                                                      bool titleFromReply) {
  incomeList_ = list;
  if (titleFromReply && !list->months.empty() && list->months.front())
    setLeftItemInsetsWithTitle(list->months.front()->m);
  // The table may already be gone, while the model is still kept for the drop-down.
  if (auto table = tableView())
    table->updateIncomeTable(list->hamsters);
}

void ZunoUserIncomeListViewController::setLeftItemInsetsWithTitle(const std::string& title) {
  auto button = leftBtn();
  if (!button)
    return;
  button->setTitle(title);
  // The title's width at 17 points moves the arrow past the title, and the image's width pulls the
  // title back left. Example: a title 30 wide and a 10 x 6 image give image insets {23, 30, 15,
  // -30} and title insets {0, -10, 0, 10}.
  double w = ZunoStringExtension::sizeWithFontMaxH(title, gfx::Font::systemFont(17), 17).width;
  gfx::Size image = button->image() ? button->image()->size() : gfx::Size{};
  // The arrow after the title, low in the bar.
  button->setImageEdgeInsets({44 - image.height - 15, w, 15, -w});
  button->setTitleEdgeInsets({0, -image.width, 0, image.width});
}

void ZunoUserIncomeListViewController::closeMonthView() {
  if (auto month = monthView())
    month->removeFromSuperview();
  // The weak handle is cleared even when the drop-down had already removed itself.
  monthView_.reset();
}

void ZunoUserIncomeListViewController::leftItemClick() {
  BASE_DCHECK_MAIN_THREAD();
  // A second tap on the month button closes an open drop-down instead of stacking another.
  if (monthView()) {
    closeMonthView();
    return;
  }
  // Before the first reply there is no model, so the drop-down opens with no months.
  auto month = ZunoUserIncomeListMonthView::make(
      incomeList_ ? incomeList_->months : std::vector<std::shared_ptr<ZunoMonthModel>>{},
      leftBtn());
  // It covers the whole screen, so its catcher can see taps outside the list.
  month->setFrame(view()->bounds());
  month->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  // The button takes the month's label at once, and the request asks with its Ym value.
  month->setIncomeMonthBlock(
      base::bindWeak(self(), [](ZunoUserIncomeListViewController& s, const ZunoMonthModel& chosen) {
        s.setLeftItemInsetsWithTitle(chosen.m);
        s.requestUserIncomeListInMonth(chosen.Ym);
      }));
  view()->addSubview(month);
  monthView_ = month;
}

void ZunoUserIncomeListViewController::rightItemClick() {
  BASE_DCHECK_MAIN_THREAD();
  closeMonthView();
  ZunoToastView::makeWithText(kInfoText)->showInView();
}

void ZunoUserIncomeListViewController::backItemClick() {
  // Off a navigation stack the back button does nothing.
  if (auto nav = navigationController())
    nav->popViewController(true);
}
