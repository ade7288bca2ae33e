/*
 * Runs the income screen with its own top bar in place of the navigation bar. viewDidLoad builds
 * the bar and the income table and lays the bar on top; the table then calls back with a scroll
 * fraction, which fades the title. isNextVc_ records whether the screen is leaving for the records
 * page, and viewWillDisappear uses it to show the navigation bar again.
 */
#include "user_centre/ZunoUserIncomeDetailViewController.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"
#include "platform/ui/NavigationController.h"
#include "user_centre/ZunoUserIncomeListViewController.h"
#include "user_centre/ZunoUserInfoKit.h"

std::shared_ptr<ZunoUserIncomeDetailViewController> ZunoUserIncomeDetailViewController::self() {
  return std::static_pointer_cast<ZunoUserIncomeDetailViewController>(shared_from_this());
}

void ZunoUserIncomeDetailViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  setEdgesForExtendedLayout(0);
  view()->setBackgroundColor(gfx::Color::whiteColor());
  double w = view()->bounds().width();
  // The bar is 64 points high and stretches with the view's width.
  auto top = ui::View::make({0, 0, w, 64});
  top->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  view()->addSubview(top);
  topView_ = top;
  auto back = ZunoUserInfoKit::topBarBackButton(
      54, 10, base::bindWeak(self(), [](ZunoUserIncomeDetailViewController& s) { s.backView(); }));
  top->addSubview(back);
  backBtn_ = back;
  double half = ZunoUserInfoKit::shorterScreenSide() / 2;
  auto title =
      ZunoUserInfoKit::label(17, gfx::Color::whiteColor(), gfx::TextAlignment::Center, "我的收益");
  // The title is half the shorter screen side wide and centred in the bar below its top 20 points.
  title->setFrame({(w - half) / 2, 20, half, 44});
  title->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin |
                             ui::AutoresizingFlexibleRightMargin);
  top->addSubview(title);
  tilteView_ = title;
  auto records = std::make_shared<ui::Button>(gfx::Rect{w - 85, 20, 85, 44});
  records->setTitle("收益记录");
  records->setTitleColor(gfx::Color::whiteColor());
  records->titleLabel()->setFont(gfx::Font::systemFont(17));
  records->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
  records->addAction(base::bindWeak(self(), [](ZunoUserIncomeDetailViewController& s, ui::Control&,
                                               uint32_t) { s.rightItemClick(); }),
                     ui::ControlEventTouchUpInside);
  top->addSubview(records);

  auto table = ZunoUserIncomeDetailTableView::make();
  table->setIncomeDetailTableDelegate(self());
  table->setFrame(view()->bounds());
  table->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  view()->addSubview(table);
  tableView_ = table;
  // The table was added after the bar and would cover it, so the bar is brought back to the front.
  view()->bringSubviewToFront(top.get());
}

void ZunoUserIncomeDetailViewController::viewWillAppear(bool animated) {
  // The flag resets on every appearance, including the return from the records page.
  isNextVc_ = false;
  if (auto nav = navigationController())
    nav->setNavigationBarHidden(true, animated);
}

void ZunoUserIncomeDetailViewController::viewWillDisappear(bool animated) {
  // The navigation bar is shown again only when leaving via "收益记录"; any other departure leaves it
  // hidden.
  if (!isNextVc_)
    return;
  if (auto nav = navigationController())
    nav->setNavigationBarHidden(false, animated);
}

void ZunoUserIncomeDetailViewController::tableViewDidScrollWithAlpha(double fraction) {
  auto title = tilteView();
  if (!title)
    return;
  // For example, a fraction of 0.4 gives alpha 0.6, and anything at or above 1 gives 0. A fraction
  // at or below 0 only unhides the title and leaves its alpha as it was.
  if (fraction > 0)
    title->setAlpha(std::max(0.0, 1 - fraction));
  else
    title->setHidden(false);
}

void ZunoUserIncomeDetailViewController::rightItemClick() {
  BASE_DCHECK_MAIN_THREAD();
  // The flag is set before the push so that this screen's viewWillDisappear sees it.
  isNextVc_ = true;
  if (auto nav = navigationController())
    nav->pushViewController(std::make_shared<ZunoUserIncomeListViewController>(), true);
}

void ZunoUserIncomeDetailViewController::backView() {
  if (auto nav = navigationController())
    nav->popViewController(true);
}
