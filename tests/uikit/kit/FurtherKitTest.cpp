/*
 * Tests smaller kit pieces, starting with a protocol chain that forwards a selector to the first
 * live target that implements it. A table delegate decorator turns each section header into row 0,
 * and a direction rule flips animation offsets. A text field gets its own clear button and
 * placeholder drawing. Last come helpers for ellipse views, alert orientation, cross-thread
 * notifications and a label's defaults. The local Target and Sections classes give delegates with
 * fixed, predictable answers.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/base/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "tests/uikit/kit/KitTestEnvironment.h"
#include "uikit/ZNAlertControllerOrientation.h"
#include "uikit/ZNAnimationKit.h"
#include "uikit/ZNNotificationHelper.h"
#include "uikit/ZNProtocolChain.h"
#include "uikit/ZNTableViewSectionHeaderDecorater.h"
#include "uikit/ZNUITextField.h"
#include "uikit/ZNViewEllipse.h"
#include "uikit/ZunoAttributeLabel.h"

namespace {

// A chain target that answers respondsToSelector from a fixed set of selector names.
class Target : public ZNChainTarget {
 public:
  explicit Target(std::set<std::string> implemented) : implemented_(std::move(implemented)) {}
  bool respondsToSelector(const std::string& selector) const override {
    return implemented_.count(selector) > 0;
  }

 private:
  std::set<std::string> implemented_;
};

TEST(ProtocolChain, FrontFirstSkipsGoneAndUndeclared) {
  // P declares required: and m:; both targets implement only m:.
  auto p = std::make_shared<ZNProtocol>(ZNProtocol{"P", {"required:"}, {"m:"}});
  auto a = std::make_shared<Target>(std::set<std::string>{"m:"});
  auto b = std::make_shared<Target>(std::set<std::string>{"m:"});
  ZNProtocolChain chain;
  chain.addLastWithWeakTarget(a, p);
  chain.addLastWithWeakTarget(b, p);
  // Lookup starts at the front, so the first appended target wins.
  EXPECT_EQ(chain.forwardingTargetForSelector("m:"), a);
  {
    auto c = std::make_shared<Target>(std::set<std::string>{"m:"});
    // addFirst puts c ahead of a.
    chain.addFirstWithWeakTarget(c, p);
    EXPECT_EQ(chain.forwardingTargetForSelector("m:"), c);
  }
  // The chain holds c weakly: once c leaves scope, lookup falls back to a, yet the dead entry
  // still counts in entryCount.
  EXPECT_EQ(chain.forwardingTargetForSelector("m:"), a);
  EXPECT_EQ(chain.entryCount(), 3u);
  EXPECT_TRUE(chain.respondsToSelector("m:"));
  // Declared but implemented by nobody; implemented but not declared.
  EXPECT_FALSE(chain.respondsToSelector("required:"));
  ZNProtocolChain other;
  auto q = std::make_shared<ZNProtocol>(ZNProtocol{"Q", {}, {"n:"}});
  other.addLastWithWeakTarget(a, q);
  // a implements m:, but Q does not declare it, so the chain does not claim it.
  EXPECT_FALSE(other.respondsToSelector("m:"));
  EXPECT_EQ(other.forwardingTargetForSelector("m:"), nullptr);
  // The chain's own methods are never forwarded.
  EXPECT_TRUE(other.respondsToSelector("description"));
  EXPECT_EQ(other.forwardingTargetForSelector("description"), nullptr);
  // The check reads the protocol's declarations, not any target.
  EXPECT_TRUE(ZNRuntimeKit::protocolImplementsRespondToSelector(*p, "required:"));
  EXPECT_FALSE(ZNRuntimeKit::protocolImplementsRespondToSelector(*p, "x:"));
}

class Sections : public ZNTableViewDelegate {
 public:
  // Section 0 has three rows and section 1 none; row heights are 40 plus the row index, and row
  // data is ten times the row.
  int64_t numberOfSections(ui::TableView&) override { return 2; }
  int64_t numberOfRows(ui::TableView&, int64_t section) override { return section == 0 ? 3 : 0; }
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath p) override {
    auto cell = table.dequeueReusableCell("row", p);
    cell->textLabel()->setText("row " + std::to_string(p.row));
    return cell;
  }
  std::shared_ptr<ui::View> viewForHeader(ui::TableView&, int64_t section) override {
    auto cell = std::make_shared<ui::TableViewCell>();
    cell->textLabel()->setText("header " + std::to_string(section));
    return cell;
  }
  std::optional<double> heightForHeader(ui::TableView&, int64_t) override { return 30; }
  std::optional<double> heightForRow(ui::TableView&, ui::IndexPath p) override {
    return 40 + static_cast<double>(p.row);
  }
  base::Value dataAtIndexPath(ui::IndexPath p) override { return base::Value(p.row * 10); }
};

TEST(SectionHeaderDecorator, HeaderBecomesRowZero) {
  KitTestEnvironment env;
  auto sections = std::make_shared<Sections>();
  ZNTableViewSectionHeaderDecorater decorator(sections);
  ui::TableView table({0, 0, 320, 400});
  // Section 0 gains a header row (3 + 1); the empty section 1 gets none.
  EXPECT_EQ(decorator.numberOfRows(table, 0), 4);
  EXPECT_EQ(decorator.numberOfRows(table, 1), 0);
  EXPECT_EQ(decorator.cellForRow(table, {0, 0})->textLabel()->text(), "header 0");
  // Decorated rows shift by one: row 2 shows source row 1.
  EXPECT_EQ(decorator.cellForRow(table, {0, 2})->textLabel()->text(), "row 1");
  EXPECT_EQ(*decorator.heightForRow(table, {0, 0}), 30);
  // Row 3 maps to source row 2, height 40 + 2 = 42, while row 0 takes the header height of 30.
  EXPECT_EQ(*decorator.heightForRow(table, {0, 3}), 42);
  // The header row carries no data; row 2 reads source row 1's value, 10.
  EXPECT_TRUE(decorator.dataAtIndexPath({0, 0}).isNull());
  EXPECT_EQ(decorator.dataAtIndexPath({0, 2}).intValue(), 10);
  sections.reset();
  // Rows drop to 0 once the test's pointer is released, so the decorator does not keep its
  // delegate alive.
  EXPECT_EQ(decorator.numberOfRows(table, 0), 0);
}

TEST(DirectionRule, Table) {
  struct Case {
    int32_t direction;
    double in, out;
  };
  // From in -30 and out -40: direction 1 makes both positive, 2 only out, 3 keeps both negative,
  // and 0 or an unknown value such as 9 makes only in positive.
  const Case cases[] = {{1, 30, 40}, {2, -30, 40}, {3, -30, -40}, {0, 30, -40}, {9, 30, -40}};
  for (const auto& c : cases) {
    double in = -30, out = -40;
    ZNAnimationKit::applyDirectionOfAnimation(c.direction, &in, &out);
    EXPECT_EQ(in, c.in) << c.direction;
    EXPECT_EQ(out, c.out) << c.direction;
  }
  double only = 5;
  // A null out pointer is accepted; direction 3 still turns in from 5 to -5.
  ZNAnimationKit::applyDirectionOfAnimation(3, &only, nullptr);
  EXPECT_EQ(only, -5);
}

class ClearListener : public ZNUITextFieldClearDelegate {
 public:
  // Counts calls so the test can see that one clear tap notified once.
  void TextFieClear() override { ++cleared; }
  int cleared = 0;
};

TEST(KitTextField, ClearButtonFollowsTheText) {
  KitTestEnvironment env;
  auto field = ZNUITextField::make({10, 10, 200, 30});
  env.window()->addSubview(field);
  field->setClearButtonImage(gfx::Image::filled(gfx::Color::redColor(), {10, 10}, 2));
  auto button = field->editCleanButton();
  ASSERT_TRUE(button);
  EXPECT_EQ(button->frame().size, (gfx::Size{30, 30}));
  EXPECT_EQ(field->rightView(), button);
  // The custom button is 30 x 30 and becomes the right view, with the built-in clear button turned
  // off.
  EXPECT_EQ(field->clearButtonMode(), ui::TextFieldViewMode::Never);

  field->setText("");
  // Setting empty text in code hides the button.
  EXPECT_TRUE(button->isHidden());
  ASSERT_TRUE(field->becomeFirstResponder());
  env.window()->sendText("a");
  EXPECT_EQ(field->text(), "a");
  EXPECT_FALSE(button->isHidden());
  env.window()->sendBackspace();
  EXPECT_EQ(field->text(), "");
  // Deleting back to empty from the keyboard leaves the button visible.
  EXPECT_FALSE(button->isHidden());

  auto listener = std::make_shared<ClearListener>();
  field->setClearDelegate(listener);
  field->setText("主播");
  EXPECT_FALSE(button->isHidden());
  // A tap empties the field, hides the button and tells the delegate once.
  button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(button->isHidden());
  EXPECT_EQ(listener->cleared, 1);
  field->resignFirstResponder();
  env.advance(1);

  // A coloured placeholder is drawn by the field in its own font.
  field->setText("");
  field->setPlaceholder("请输入勋章名称");
  field->setPlaceHolderColor(gfx::Color::redColor());
  field->setPlaceHolderFont(gfx::Font::boldSystemFont(18));
  // While the custom colour is set, the field reports a clear placeholder colour.
  EXPECT_EQ(field->placeholderColor(), gfx::Color::clearColor());
  auto picture = env.window()->snapshotImage(1.0);
  int reddish = 0;
  // Scans the field's 160 x 30 area of a scale-1 snapshot for strongly red pixels from the
  // placeholder.
  for (int x = 10; x < 170; ++x) {
    for (int y = 10; y < 40; ++y) {
      const gfx::Color c = picture->colorAtPoint({double(x) + 0.5, double(y) + 0.5});
      if (c.red8() > 200 && c.green8() < 120)
        ++reddish;
    }
  }
  EXPECT_GT(reddish, 20);
  field->setPlaceHolderColor(std::nullopt);
  // Removing the custom colour leaves the placeholder colour unset.
  EXPECT_EQ(field->placeholderColor(), std::nullopt);

  // A new image replaces the button.
  field->setClearButtonImage(gfx::Image::filled(gfx::Color::blueColor(), {10, 10}, 2));
  EXPECT_NE(field->editCleanButton(), button);
  // The old button is taken out of the view tree.
  EXPECT_EQ(button->superview(), nullptr);
}

TEST(SmallPieces, EllipseOrientationNotificationsLabel) {
  KitTestEnvironment env;
  ui::View cell(gfx::Rect{0, 0, 100, 44});
  // A clear border of width 0 with radius 15: only the rounding and clipping take effect.
  ZNViewEllipse::becomeEllipseViewWithBorderColor(cell, gfx::Color::clearColor(), 0, 15);
  EXPECT_TRUE(cell.clipsToBounds());
  EXPECT_DOUBLE_EQ(cell.cornerRadius(), 15);
  EXPECT_DOUBLE_EQ(cell.borderWidth(), 0);
  EXPECT_EQ(cell.borderColor(), gfx::Color::clearColor());

  EXPECT_EQ(ZNAlertControllerOrientation::supportedInterfaceOrientations(), 2u);
  // Every alert controller, whoever makes it, answers the same rule.
  for (auto style : {ui::AlertControllerStyle::Alert, ui::AlertControllerStyle::ActionSheet}) {
    auto alert = ui::AlertController::make("t", "m", style);
    EXPECT_EQ(alert->supportedInterfaceOrientations(),
              ZNAlertControllerOrientation::supportedInterfaceOrientations());
  }

  int heard = 0;
  int observer = 0;
  // The observer key is the address of a local int; the same address later unregisters it.
  ZNNotificationHelper::registerNotification(&observer, "ZNTestNote",
                                             [&](const base::Notification& n) {
                                               ++heard;
                                               EXPECT_EQ(n.userInfo["k"].intValue(), 7);
                                             });
  std::thread poster([] {
    ZNNotificationHelper::postNotification("ZNTestNote", nullptr,
                                           base::Value::dictionary({{"k", 7}}));
  });
  poster.join();
  // Posting from another thread does not run the block there: nothing is heard until the main run
  // loop turns.
  EXPECT_EQ(heard, 0);
  // Runs the main loop until the block has run once, with a limit of 5.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return heard == 1; }, 5));
  ZNNotificationHelper::unregisterNotification(&observer, "ZNTestNote");
  ZNNotificationHelper::postNotification("ZNTestNote", nullptr,
                                         base::Value::dictionary({{"k", 7}}));
  // After unregistering, a post drained through the loop no longer reaches the block.
  env.drain();
  EXPECT_EQ(heard, 1);
  // Drops any registrations still held for this observer.
  ZNNotificationHelper::unregsiterAllNotifications(&observer);

  ZunoAttributeLabel label(gfx::Rect{0, 0, 100, 40});
  EXPECT_EQ(label.backgroundColor(), gfx::Color::clearColor());
  // A new label has a clear background, 0.6 grey text, one line, top alignment and a 12-point
  // font.
  EXPECT_EQ(label.textColor(), gfx::Color::fromWhite(0.6, 1));
  EXPECT_EQ(label.numberOfLines(), 1);
  EXPECT_EQ(label.verticalAlignment(), ZunoAttributeLabel::VerticalAlignment::Top);
  ASSERT_TRUE(label.font());
  EXPECT_EQ(label.font()->pointSize(), 12);
  label.setFontSize(15);
  EXPECT_EQ(label.font()->pointSize(), 15);
}

}  // namespace
