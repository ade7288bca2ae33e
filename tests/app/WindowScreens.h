#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "tests/app/WindowDriving.h"

class ZunoLiveToolBarView;
class ZunoLiveViewController;
class ZunoLoginViewController;
class ZunoPrepareViewController;
class ZunoRegisterViewController;
class ZunoUserCenterViewController;

// The app's screens as the window tests find them in the window, standing still: the login
// screen and the phone flows over it, the prepare screen, the live room presented over it, and
// the user centre's pages. Each answers null while its screen is not shown (or still moves).
// Main thread only.
namespace windowtest {

using ViewPtr = std::shared_ptr<ui::View>;

// The table row on screen whose label reads `text`, under `root`.
ViewPtr rowReading(const ViewPtr& root, const std::string& text);
// The back arrow drawn at the left of a navigation bar.
ViewPtr backArrowOf(ui::NavigationController& nav);
// The login screen as the window's root while it presents nothing, or null.
std::shared_ptr<ZunoLoginViewController> loginScreen();
// Two steps: a login field clicked, then `text` typed into it.
void fillLoginField(std::vector<Step>& steps,
                    const std::string& name,
                    std::shared_ptr<ui::TextField> (ZunoLoginViewController::*field)() const,
                    const std::string& text);

// An interlude of a road (RoadDriver::Interlude): the prepare screen's first-run guides go with
// a click on what they point at, the user-centre guide with a click anywhere on it; at most
// `most` of them, counted in `cleared`.
bool clearFirstRunGuide(RoadDriver& road, int& cleared, int most);

class Screens {
 public:
  // `note` is told why a screen is not yet as it should be (RoadDriver::note).
  explicit Screens(std::function<void(const std::string&)> note = {}) : note_(std::move(note)) {}

  // The login screen as the window's root, and once it stands upright and visible.
  static std::shared_ptr<ZunoLoginViewController> loginRoot();
  std::shared_ptr<ZunoLoginViewController> login() const;
  // The phone flow's form over the login screen, standing still.
  std::shared_ptr<ZunoRegisterViewController> phoneForm() const;

  std::shared_ptr<ZunoPrepareViewController> prepare() const;
  std::shared_ptr<ZunoLiveViewController> container() const;
  ViewPtr roomView() const;
  std::shared_ptr<ZunoLiveToolBarView> toolBar() const;

  std::shared_ptr<ui::NavigationController> centreNav() const;
  std::shared_ptr<ZunoUserCenterViewController> centre() const;
  // The user centre's page on top, of class T, once its navigation stands still.
  template <class T>
  std::shared_ptr<T> top() const {
    auto nav = centreNav();
    return nav && !nav->isTransitioning() ? std::dynamic_pointer_cast<T>(nav->topViewController())
                                          : nullptr;
  }
  // The user centre's page on top sits below the bar drawn over it (none of it hidden under the
  // bar), and a page without the bar fills the screen.
  bool pageInPlace() const;
  // A row of the user centre's table, on screen.
  ViewPtr centreRow(const std::string& text) const;

 private:
  void note(const std::string& why) const {
    if (note_)
      note_(why);
  }

  std::function<void(const std::string&)> note_;
};

}  // namespace windowtest
