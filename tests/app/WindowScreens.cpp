/*
 * Finds what a window test clicks next: a table row by its label, a navigation bar's leftmost
 * button, a first-run guide to clear, and the app's screens reached through the window's root
 * controller. Each lookup returns null until its screen is up, settled and drawn where a click
 * would land, so a step waits rather than clicking into a transition. Screens walks from the login
 * root through what it presents: the phone form, the prepare screen with its live container and
 * room, or the user centre's navigation stack. fillLoginField adds two steps per field: a click
 * that gives it the focus, then typing until it reads the text.
 */
#include "tests/app/WindowScreens.h"

#include "account/ZunoLoginViewController.h"
#include "account/ZunoRegisterViewController.h"
#include "app/ZunoWindow.h"
#include "live_container/ZunoLiveViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "prepare/ZunoGuideMaskView.h"
#include "prepare/ZunoPrepareViewController.h"
#include "room_panels/ZunoLiveToolBarView.h"
#include "tests/app/WindowDriving.h"
#include "uikit/ProgressHUD.h"
#include "user_centre/ZunoUserCenterViewController.h"

namespace windowtest {

// Returns the table cell holding the first visible label that reads exactly `text`. The walk
// climbs superviews, so the cell nearest the label wins. A matching label outside any cell is
// passed over.
ViewPtr rowReading(const ViewPtr& root, const std::string& text) {
  for (const auto& label : viewsOf<ui::Label>(root)) {
    if (label->text() != text || !onScreen(label))
      continue;
    for (auto v = std::static_pointer_cast<ui::View>(label); v; v = v->superview())
      if (std::dynamic_pointer_cast<ui::TableViewCell>(v))
        return v;
  }
  return nullptr;
}

// Picks the on-screen button whose left edge, in window points, is under 100 and the smallest;
// buttons at x 8 and x 60 give the one at 8. Null if no button lies that far left.
ViewPtr backArrowOf(ui::NavigationController& nav) {
  std::shared_ptr<ui::Button> left;
  for (const auto& button : viewsOf<ui::Button>(nav.navigationBar())) {
    if (!onScreen(button))
      continue;
    const gfx::Rect r = button->convertRectTo(button->bounds(), nullptr);
    if (r.x() < 100 && (!left || r.x() < left->convertRectTo(left->bounds(), nullptr).x()))
      left = button;
  }
  return left;
}

// Clears at most `most` guides over a whole run, counting in `cleared`. The mask view's hole
// button is tried before the prepare guide. True means a click was made for this turn.
bool clearFirstRunGuide(RoadDriver& road, int& cleared, int most) {
  if (cleared >= most)
    return false;
  auto window = ZunoWindow::current();
  if (auto guide =
          std::dynamic_pointer_cast<ZunoGuideMaskView>(viewNamed(window, "ZunoGuideMaskView"));
      guide && onScreen(guide) && guide->holeButton()) {
    ++cleared;
    road.clickFor("the guide's hole", guide->holeButton());
    return true;
  }
  if (auto guide = viewNamed(window, "ZunoPrepareGuideView"); guide && onScreen(guide)) {
    ++cleared;
    std::shared_ptr<ui::View> picture;
    // The last interactive, visible view under the guide in traversal order takes the click; with
    // none, the guide itself is clicked.
    for (const auto& v : viewsOf<ui::View>(guide))
      if (v != guide && v->isUserInteractionEnabled() && onScreen(v))
        picture = v;
    road.clickFor("the user-centre guide", picture ? picture : guide);
    return true;
  }
  return false;
}

// Null while login presents another screen, so steps aim only at the login form itself.
std::shared_ptr<ZunoLoginViewController> loginScreen() {
  auto login = Screens::loginRoot();
  return login && !login->presentedViewController() ? login : nullptr;
}

void fillLoginField(std::vector<Step>& steps,
                    const std::string& name,
                    std::shared_ptr<ui::TextField> (ZunoLoginViewController::*field)() const,
                    const std::string& text) {
  // The field only while it holds the focus. Both steps share it, so typing starts only once the
  // click has made the field first responder.
  auto focused = [field]() -> std::shared_ptr<ui::TextField> {
    auto login = loginScreen();
    auto f = login ? ((*login).*field)() : nullptr;
    return f && f->isFirstResponder() ? f : nullptr;
  };
  steps.push_back({"the " + name + " field",
                   [field]() -> ViewPtr {
                     auto login = loginScreen();
                     return login ? ((*login).*field)() : nullptr;
                   },
                   [focused] { return focused() != nullptr; }});
  // The 0 and the text source fill Step's later members: this step types `text` at the focused
  // field and is done when the field reads it exactly.
  steps.push_back({name, focused,
                   [focused, text] { return focused() && focused()->text() == text; }, 0,
                   [text] { return text; }});
}

std::shared_ptr<ZunoLoginViewController> Screens::loginRoot() {
  auto window = ZunoWindow::current();
  return window ? std::dynamic_pointer_cast<ZunoLoginViewController>(window->rootViewController())
                : nullptr;
}

std::shared_ptr<ZunoLoginViewController> Screens::login() const {
  auto screen = loginRoot();
  // Login counts as shown only in portrait.
  return screen && screen->isVisible() && !ui::isLandscape(ui::Screen::main().orientation())
             ? screen
             : nullptr;
}

std::shared_ptr<ZunoRegisterViewController> Screens::phoneForm() const {
  auto l = loginRoot();
  auto nav = l ? std::dynamic_pointer_cast<ui::NavigationController>(l->presentedViewController())
               : nullptr;
  // Null mid-presentation or mid-push, so no click lands on a view still sliding in.
  if (!nav || nav->isBeingPresented() || nav->isTransitioning())
    return nullptr;
  auto form = std::dynamic_pointer_cast<ZunoRegisterViewController>(nav->topViewController());
  return form && form->isVisible() ? form : nullptr;
}

std::shared_ptr<ZunoPrepareViewController> Screens::prepare() const {
  return prepareScreen();
}

std::shared_ptr<ZunoLiveViewController> Screens::container() const {
  auto p = prepare();
  return p ? std::dynamic_pointer_cast<ZunoLiveViewController>(p->presentedViewController())
           : nullptr;
}

ViewPtr Screens::roomView() const {
  auto c = container();
  auto room = c ? c->viewController() : nullptr;
  // The room's view is read only once it is loaded, so this lookup never loads it.
  return room && room->isViewLoaded() ? room->view() : nullptr;
}

std::shared_ptr<ZunoLiveToolBarView> Screens::toolBar() const {
  return std::dynamic_pointer_cast<ZunoLiveToolBarView>(
      viewNamed(roomView(), "ZunoLiveToolBarView"));
}

std::shared_ptr<ui::NavigationController> Screens::centreNav() const {
  auto p = prepare();
  return p ? std::dynamic_pointer_cast<ui::NavigationController>(p->presentedViewController())
           : nullptr;
}

std::shared_ptr<ZunoUserCenterViewController> Screens::centre() const {
  auto nav = centreNav();
  return nav && !nav->viewControllers().empty()
             ? std::dynamic_pointer_cast<ZunoUserCenterViewController>(
                   nav->viewControllers().front())
             : nullptr;
}

bool Screens::pageInPlace() const {
  auto nav = centreNav();
  auto page = nav ? nav->topViewController() : nullptr;
  if (!page || !page->isViewLoaded() || nav->isTransitioning())
    return false;
  // A HUD that dims the window while the site answers keeps every click and key from the page: a
  // hand waits for it to go.
  auto hud = ProgressHUD::shared();
  // The HUD blocks input only while it is shown and not letting interaction through.
  if (hud->alpha() > 0 && !hud->interaction()) {
    note("the page " + page->className() + " waits under a HUD");
    return false;
  }
  // Where the bar drawn now leaves the page its room (a page that extends under a translucent
  // bar starts at the top).
  const gfx::Rect f = page->view()->frame();
  const gfx::Rect room = nav->contentFrame(*page);
  const gfx::Rect screen = ui::Screen::main().bounds();
  // The page must fill exactly the frame its navigation controller gives it, down to the screen's
  // bottom at full width. A page placed elsewhere is noted with its y and height.
  if (f != room || room.maxY() != screen.height() || room.width() != screen.width()) {
    note("the page " + page->className() + " sits at y " + std::to_string(f.y()) + ", " +
         std::to_string(f.height()) + " high, where the bar leaves it y " +
         std::to_string(room.y()));
    return false;
  }
  return true;
}

ViewPtr Screens::centreRow(const std::string& text) const {
  auto c = centre();
  if (!c || !pageInPlace())
    return nullptr;
  auto row = rowReading(c->view(), text);
  if (!row)
    return nullptr;
  const gfx::Rect r = row->convertRectTo(row->bounds(), nullptr);
  // A row whose bottom runs past the screen counts as absent, so it is never clicked off-screen.
  return r.maxY() <= ui::Screen::main().bounds().height() ? row : nullptr;
}

}  // namespace windowtest
