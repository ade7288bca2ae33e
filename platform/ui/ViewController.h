#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/NavigationItem.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace ui {

class NavigationController;

enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve, PartialCurl };
enum class ModalPresentationStyle { FullScreen, OverFullScreen, OverCurrentContext, Custom };
enum class StatusBarStyle { Default, LightContent };
enum RectEdge : uint32_t {
  RectEdgeNone = 0,
  RectEdgeTop = 1,
  RectEdgeLeft = 2,
  RectEdgeBottom = 4,
  RectEdgeRight = 8,
  RectEdgeAll = 15,
};

// Owns one screen's view, made lazily on first access (loadView, then viewDidLoad), and gets
// told when it appears and disappears. Controllers nest (children), present others modally and
// live in navigation stacks. Main thread only (checked in builds with threading checks).
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
 public:
  static constexpr double kPresentationDuration = 0.35;

  ViewController();
  ~ViewController() override;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // Defaults to the demangled C++ name without its namespace.
  virtual std::string className() const;

  // --- the view
  std::shared_ptr<View> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view);
  void loadViewIfNeeded() { view(); }
  // Makes the view; the default is a plain view the size of the screen.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  virtual void didReceiveMemoryWarning() {}
  // Whether the view is on screen now (between did-appear and will-disappear).
  bool isVisible() const { return appearance_ == Appearance::Appeared; }

  // Whether the page holds input the user typed or picked and has not sent: a view of its own
  // that shows and holds the user's input (View::holdsUserInput). A page whose form keeps more
  // (a picked photo) adds it. Escape never leaves such a page; its own back button still does.
  virtual bool holdsInput() const;

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  NavigationItem& navigationItem() { return navigationItem_; }
  uint32_t edgesForExtendedLayout() const { return edges_; }
  void setEdgesForExtendedLayout(uint32_t edges) { edges_ = edges; }

  // --- containment
  std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const {
    return children_;
  }
  void addChildViewController(std::shared_ptr<ViewController> child);
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
  virtual void didMoveToParentViewController(ViewController* /*parent*/) {}
  // The nearest navigation controller above (or this one).
  NavigationController* navigationController() const;

  // --- modal presentation
  void presentViewController(std::shared_ptr<ViewController> controller,
                             bool animated,
                             std::function<void()> completion = nullptr);
  // Dismisses what this controller presents or, when it presents nothing, itself.
  void dismissViewController(bool animated, std::function<void()> completion = nullptr);
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }
  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }

  // --- orientation and status bar
  virtual uint32_t supportedInterfaceOrientations() const {
    return InterfaceOrientationMaskPortrait;
  }
  virtual bool shouldAutorotate() const { return true; }
  virtual InterfaceOrientation preferredInterfaceOrientationForPresentation() const {
    return InterfaceOrientation::Portrait;
  }
  virtual bool prefersStatusBarHidden() const { return false; }
  virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
  // Re-reads the status bar wishes of the visible controller into the application.
  void setNeedsStatusBarAppearanceUpdate();
  // The screen turned (after the window took its new size).
  virtual void screenDidRotate();
  // When the interface's orientation is not one this controller supports, turns it to the
  // controller's preferred orientation for presentation (or, when that is not supported either,
  // the first it supports), as a full-screen presentation does. Answers whether it turned.
  bool turnToSupportedOrientation();

  // --- appearance (used by containers; balanced begin/end pairs)
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  // The children whose appearance follows this controller's.
  virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const;

  Responder* nextResponder() const override;

 private:
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

  std::shared_ptr<View> view_;
  std::string title_;
  NavigationItem navigationItem_;
  uint32_t edges_ = RectEdgeAll;
  std::weak_ptr<ViewController> parent_;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  std::weak_ptr<View> coveredView_;  // the view a full-screen presentation took off screen
  std::weak_ptr<View> coveredSuperview_;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
  // The orientation to turn back to when this controller's dismissal ends: set when its
  // full-screen presentation turned the interface.
  std::optional<InterfaceOrientation> orientationToRestore_;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  Appearance appearance_ = Appearance::Disappeared;
  bool appearanceAnimated_ = false;
};

}  // namespace ui
