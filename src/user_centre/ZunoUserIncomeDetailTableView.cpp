/*
 * Drives the income screen's table. make() constructs the table and then runs build(), which wires
 * the table as its own data source and delegate, builds the parallax header with the balance label
 * and fires the income request. The reply stores the model, writes the balance into the header and
 * reloads, so cellForRow then shows the hamster figures. While scrolling, scrollViewDidScroll
 * reports a fraction to the screen's delegate and stretches the header.
 */
#include "user_centre/ZunoUserIncomeDetailTableView.h"

#include "model/ZunoServiceHosts.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Screen.h"
#include "service/ZunoNetAccessHelper.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoCommonMethods.h"
#include "user_centre/ZunoUserCenterDefaults.h"
#include "user_centre/ZunoUserIncomeDetailViewCell.h"
#include "user_centre/ZunoUserInfoKit.h"

std::shared_ptr<ZunoUserIncomeDetailTableView> ZunoUserIncomeDetailTableView::make() {
  auto table = std::make_shared<ZunoUserIncomeDetailTableView>();
  table->build();
  return table;
}

ZunoUserIncomeDetailTableView::ZunoUserIncomeDetailTableView()
    : ui::TableView({}, ui::TableViewStyle::Grouped) {}

// Landscape divides by 375 and portrait by 667. For example, a 375 by 812 portrait screen gives a
// factor of about 1.217, so 245 becomes about 298; a 320 by 568 screen gives 0.85 and keeps 245.
double ZunoUserIncomeDetailTableView::scaledHeight(double designHeight) {
  auto size = ui::Screen::main().bounds().size;
  double factor = size.width > size.height ? size.height / 375 : size.height / 667;
  return factor <= 1 ? designHeight : designHeight * factor;
}

double ZunoUserIncomeDetailTableView::scrollFraction(double offsetY) {
  // For example, a 375-point shorter side gives 375 / 1.6 − 64 = 170.375, so an offset of 85
  // yields about 0.5. Offsets above the divisor yield more than 1, and negative offsets yield
  // negative fractions.
  double divisor = ZunoUserInfoKit::shorterScreenSide() / 1.6 - 64;
  if (divisor <= 0)
    return offsetY > 0 ? 1 : 0;
  return offsetY / divisor;
}

void ZunoUserIncomeDetailTableView::build() {
  // shared_from_this needs an owning shared_ptr, so this setup cannot run in the constructor;
  // make() calls it right after make_shared.
  auto self = std::static_pointer_cast<ZunoUserIncomeDetailTableView>(shared_from_this());
  setDataSource(self);
  setTableDelegate(self);
  setMultipleTouchEnabled(false);
  double s = ZunoUserInfoKit::shorterScreenSide();
  // The header is as wide as the shorter screen side and 245 design points high, scaled up on
  // taller screens.
  auto header = ParallaxHeaderView::parallaxHeaderViewWithImage(
      gfx::Image::named("userCenter_income_bg", ui::Screen::main().scale()),
      {s, scaledHeight(245)});
  setTableHeaderView(header);
  headerView_ = header;
  setSeparatorInset(gfx::EdgeInsets{});
  auto title =
      ZunoUserInfoKit::label(15, gfx::Color::rgb(186, 229, 251), gfx::TextAlignment::Left, "贝壳");
  title->setFrame({42, 86, s / 3, 15});
  header->addSubview(title);
  // The balance shows "0" until the reply replaces it.
  auto shell =
      ZunoUserInfoKit::label(70, gfx::Color::whiteColor(), gfx::TextAlignment::Center, "0");
  shell->setFont(gfx::Font::boldSystemFont(70));
  shell->setFrame({0, 123, s, ZunoUserInfoKit::figureHeight(*shell, 70)});
  header->addSubview(shell);
  shellLbl_ = shell;
  // The request starts last, after shellLbl_ exists for the reply to write into.
  requestUserTotalIncome();
}

void ZunoUserIncomeDetailTableView::requestUserTotalIncome() {
  BASE_DCHECK_MAIN_THREAD();
  // The wait dims the window and keeps touches and keys from the page until the site answers:
  // a page left meanwhile would leave the HUD hanging over the one under it.
  ProgressHUD::show("正在加载", false);
  ZunoNetRequestOptions options;
  options.method = ZunoRequestMethod::PostQuery;
  options.url = ZunoServiceHosts::url(ZunoSite::Live, "mhand/Assistant/income");
  options.resultKey = "data";
  options.resultClass = ZunoMappedClass::model<ZunoUserIncomeDetailModel>();
  // The reply handler reaches the table through a weak binding and receives it by reference.
  auto show = base::bindWeak(
      std::static_pointer_cast<ZunoUserIncomeDetailTableView>(shared_from_this()),
      [](ZunoUserIncomeDetailTableView& table, const ZunoResultPtr& result) {
        // A reply without a model of the expected class leaves the stored model and the balance
        // unchanged.
        if (auto model = result ? result->modelAs<ZunoUserIncomeDetailModel>() : nullptr) {
          table.incomeDetailModel_ = model;
          if (auto shell = table.shellLbl())
            shell->setText(ZunoCommonMethods::numberFormater(base::Value(model->brokerage)));
        }
        // The reload runs even without a model, so the row is redrawn from whatever model is
        // stored.
        table.reloadData();
      });
  ZunoNetAccessHelper::request(
      options,
      [show](const ZunoResultPtr& result) mutable {
        // The wait HUD is dismissed before the reply is applied.
        ProgressHUD::dismiss();
        show(result);
      },
      [](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        // The failure path shows the error message and touches neither the model nor the labels.
        ProgressHUD::showError(ZunoUserInfoKit::errorMessage(error));
      });
}

int64_t ZunoUserIncomeDetailTableView::numberOfRows(ui::TableView&, int64_t) {
  return 1;
}

std::shared_ptr<ui::TableViewCell> ZunoUserIncomeDetailTableView::cellForRow(ui::TableView&,
                                                                             ui::IndexPath) {
  auto cell =
      std::dynamic_pointer_cast<ZunoUserIncomeDetailViewCell>(dequeueReusableCell(kCellIdentifier));
  if (!cell)
    cell = ZunoUserIncomeDetailViewCell::make(kCellIdentifier);
  // Before the reply arrives, both figures are filled from empty strings.
  if (incomeDetailModel_)
    cell->updateCurrentHamster(incomeDetailModel_->hamster, incomeDetailModel_->monthHamster);
  else
    cell->updateCurrentHamster("", "");
  return cell;
}

std::optional<double> ZunoUserIncomeDetailTableView::heightForRow(ui::TableView&, ui::IndexPath) {
  return scaledHeight(195);
}

std::optional<double> ZunoUserIncomeDetailTableView::heightForHeader(ui::TableView&, int64_t) {
  // A near-zero section header height keeps the header practically invisible.
  return 0.0001;
}

std::optional<double> ZunoUserIncomeDetailTableView::heightForFooter(ui::TableView&, int64_t) {
  return kFooterHeight;
}

// The footer is rebuilt on each call, and its label height is measured for the current screen
// width.
std::shared_ptr<ui::View> ZunoUserIncomeDetailTableView::viewForFooter(ui::TableView&, int64_t) {
  double w = ui::Screen::main().bounds().size.width;
  auto footer = ui::View::make({0, 0, w, kFooterHeight});
  auto rules = ZunoUserInfoKit::label(12, gfx::Color::rgb(94, 101, 112), gfx::TextAlignment::Left,
                                      ZunoUserCenterDefaults::userIncomeTips());
  // The rules' font where it is installed, else the system font.
  if (auto font = gfx::Font::named("SinhalaSangamMN", 12))
    rules->setFont(font);
  rules->setNumberOfLines(0);
  rules->setLineBreakMode(gfx::LineBreakMode::WordWrap);
  // The height is measured against a 40-point narrower width with a 10000-point ceiling, so the
  // wrapped text is never cut by the measurement.
  double h = rules->sizeThatFits({w - 40, 10000}).height;
  rules->setFrame({20, 15, w - 40, h});
  footer->addSubview(rules);
  return footer;
}

void ZunoUserIncomeDetailTableView::willDisplayCell(ui::TableView&,
                                                    ui::TableViewCell& cell,
                                                    ui::IndexPath) {
  // The zero inset per cell matches the table-wide zero inset set in build().
  cell.setSeparatorInset({});
}

void ZunoUserIncomeDetailTableView::didSelectRow(ui::TableView&, ui::IndexPath indexPath) {
  deselectRow(indexPath, true);
}

void ZunoUserIncomeDetailTableView::scrollViewDidScroll(ui::ScrollView& scrollView) {
  // The fraction comes from this table's own offset and is reported for any scroll view that calls
  // in; only the table itself stretches the header.
  if (auto d = incomeDetailTableDelegate_.lock())
    d->tableViewDidScrollWithAlpha(scrollFraction(contentOffset().y));
  if (&scrollView == this)
    if (auto header = headerView())
      header->layoutHeaderViewForScrollViewOffset(contentOffset());
}
