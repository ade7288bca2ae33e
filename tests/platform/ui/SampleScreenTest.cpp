/*
 * Builds one screen of common controls under a navigation bar, snapshots the window and compares
 * the picture with a stored reference. Each colour channel may differ by up to 8, and at most 0.2
 * percent of the pixels may differ beyond that. The Rows source supplies the table's three rows.
 */
#include <gtest/gtest.h>

#include "platform/base/Clock.h"
#include "platform/gfx/ImageCompare.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"

namespace ui {
namespace {

class Rows : public TableViewDataSource {
 public:
  int64_t numberOfRows(TableView&, int64_t) override { return 3; }
  std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
    auto cell = table.dequeueReusableCell("row", p);
    const char* titles[] = {"礼物榜", "粉丝勋章", "设置"};
    // The modulo keeps the index inside the three titles, whatever row is asked for.
    cell->textLabel()->setText(titles[p.row % 3]);
    // Only the third row gets a checkmark; the others get a disclosure indicator.
    cell->setAccessoryType(p.row == 2 ? TableViewCellAccessoryType::Checkmark
                                      : TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
  }
};

// Every common control on one screen: Chinese text, rounded corners, borders, outlined
// (stroke-then-fill) text, a navigation bar and a table. Compared with a kept picture so that
// any change in how views draw shows up.
TEST(SampleScreen, MatchesTheReferencePicture) {
  base::ScopedManualClock clock;
  auto window = std::make_shared<Window>();
  window->setBackgroundColor(gfx::Color::whiteColor());
  auto screen = std::make_shared<ViewController>();
  screen->setTitle("直播设置");
  screen->setEdgesForExtendedLayout(RectEdgeNone);
  auto nav = std::make_shared<NavigationController>(screen);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  auto root = screen->view();
  root->setBackgroundColor(gfx::Color::fromWhite(0.95));
  screen->navigationItem().setRightBarButtonItem(BarButtonItem::withTitle("完成", nullptr));

  auto title = std::make_shared<Label>(gfx::Rect{16, 12, 343, 48});
  title->setText("今晚八点，一起来看直播吧！Live at 8");
  title->setFont(gfx::Font::boldSystemFont(18));
  title->setNumberOfLines(2);
  root->addSubview(title);

  auto outlined = std::make_shared<Label>(gfx::Rect{16, 60, 343, 30});
  outlined->setText("弹幕：主播好厉害 666");
  outlined->setFont(gfx::Font::boldSystemFont(20));
  outlined->setTextColor(gfx::Color::whiteColor());
  gfx::TextDrawOptions stroke;
  stroke.mode = gfx::TextDrawMode::StrokeThenFill;
  stroke.strokeWidth = 3;
  stroke.strokeColor = gfx::Color::blackColor();
  outlined->setDrawOptions(stroke);
  root->addSubview(outlined);

  auto button = std::make_shared<Button>(gfx::Rect{16, 100, 160, 40});
  button->setTitle("开始直播");
  button->setBackgroundColor(gfx::Color::rgb(251, 114, 153));
  button->setCornerRadius(20);
  button->setBorderWidth(2);
  button->setBorderColor(gfx::Color::rgb(200, 60, 100));
  root->addSubview(button);

  auto avatar = std::make_shared<ImageView>(gfx::Rect{200, 96, 48, 48});
  avatar->setImage(gfx::Image::filled(gfx::Color::rgb(35, 173, 229), {48, 48}));
  avatar->setCornerRadius(24);
  avatar->setClipsToBounds(true);
  root->addSubview(avatar);

  auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
  spinner->setCenter({300, 120});
  spinner->startAnimating();
  root->addSubview(spinner);

  auto field = std::make_shared<TextField>(gfx::Rect{16, 156, 343, 36});
  field->setBorderStyle(TextBorderStyle::RoundedRect);
  field->setPlaceholder("输入直播标题");
  root->addSubview(field);

  auto toggle = std::make_shared<Switch>(gfx::Rect{16, 204, 0, 0});
  toggle->setOn(true);
  root->addSubview(toggle);
  auto slider = std::make_shared<Slider>(gfx::Rect{84, 204, 275, 31});
  slider->setValue(0.6);
  root->addSubview(slider);
  auto progress = std::make_shared<ProgressView>(gfx::Rect{16, 248, 343, 2});
  progress->setProgress(0.3);
  root->addSubview(progress);

  auto rows = std::make_shared<Rows>();
  auto table = std::make_shared<TableView>(gfx::Rect{0, 262, 375, 180}, TableViewStyle::Grouped);
  table->setDataSource(rows);
  root->addSubview(table);

  auto toolbar = std::make_shared<Toolbar>(gfx::Rect{0, 559, 375, 44});
  toolbar->setItems({BarButtonItem::withTitle("美颜", nullptr), BarButtonItem::flexibleSpace(),
                     BarButtonItem::withTitle("翻转", nullptr)});
  root->addSubview(toolbar);

  auto image = window->snapshotImage();
  ASSERT_TRUE(image);
  // The pixel size is checked first, so a change of size fails here with a plain message rather
  // than as a picture mismatch.
  EXPECT_EQ(image->pixelWidth(), 750);
  EXPECT_EQ(image->pixelHeight(), 1334);
  gfx::ImageCompare::Options options;
  options.channelTolerance = 8;
  // 0.002 of the 750 x 1334 = 1,000,500 pixels lets about 2001 pixels differ.
  options.maxDifferingShare = 0.002;
  const auto result = gfx::ImageCompare::compareWithFile(
      *image, testsupport::sourceDir() / "tests/platform/ui/reference/sample_screen.png", options);
  EXPECT_TRUE(result.matches) << result.message;
  // Stops the spinner and hides the window only after the picture is taken and compared.
  spinner->stopAnimating();
  window->setHidden(true);
}

}  // namespace
}  // namespace ui
