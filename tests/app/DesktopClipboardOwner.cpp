// Kept apart, as SdlX11Window.cpp is: the X11 headers define macros (Bool, Status...) that
// clash with the app's own names.
#include "tests/app/DesktopClipboardOwner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <thread>

namespace windowtest {

// Shared by the constructor, the answering thread and the destructor. The thread reads stop and
// writes owns while the test's thread writes stop and reads owns, so both are atomic.
struct DesktopClipboardOwner::Impl {
  Display* display = nullptr;
  Window window = 0;
  Atom clipboard = 0, targets = 0, type = 0;
  std::string data;
  std::atomic<bool> owns{false};
  std::atomic<bool> stop{false};
  std::thread thread;

  // Answers one request for the clipboard: its list of types, its data, or a refusal.
  void answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // When the requestor names no property, the reply uses the target atom as the property.
    reply.property = request.property != None ? request.property : request.target;
    if (request.target == targets) {
      // The list holds just two atoms, TARGETS itself and the one offered type, written as 32-bit
      // items of type ATOM.
      const Atom offered[] = {targets, type};
      XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 2);
    } else if (request.target == type) {
      // The data is written as 8-bit items, so the item count is its byte length.
      XChangeProperty(display, request.requestor, reply.property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(data.data()),
                      static_cast<int>(data.size()));
    } else {
      // Any other target is refused by a reply whose property is None.
      reply.property = None;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
  }

  void run() {
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    while (!stop) {
      // Events that Xlib has already read into its queue are drained first, because poll only sees
      // bytes still unread on the socket.
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest)
          answer(event.xselectionrequest);
        else if (event.type == SelectionClear)
          owns = false;
      }
      // Woken by the server, or every 50 ms to see whether it is to end.
      poll(&fd, 1, 50);
    }
  }
};

DesktopClipboardOwner::DesktopClipboardOwner(std::string type, std::string data)
    : impl_(std::make_unique<Impl>()) {
  Impl& i = *impl_;
  i.display = XOpenDisplay(nullptr);
  if (!i.display)
    return;
  i.data = std::move(data);
  i.window = XCreateSimpleWindow(i.display, DefaultRootWindow(i.display), 0, 0, 1, 1, 0, 0, 0);
  i.clipboard = XInternAtom(i.display, "CLIPBOARD", False);
  i.targets = XInternAtom(i.display, "TARGETS", False);
  i.type = XInternAtom(i.display, type.c_str(), False);
  XSetSelectionOwner(i.display, i.clipboard, i.window, CurrentTime);
  // The claim is read back from the server, and it holds only if the server now names this window
  // as owner.
  i.owns = XGetSelectionOwner(i.display, i.clipboard) == i.window;
  XFlush(i.display);
  // The lambda keeps a reference to the heap-held Impl, which lives until the destructor has
  // joined the thread.
  i.thread = std::thread([&i] { i.run(); });
}

DesktopClipboardOwner::~DesktopClipboardOwner() {
  Impl& i = *impl_;
  // No display means no thread was started, so there is nothing to join or close.
  if (!i.display)
    return;
  // The thread sees stop within one 50 ms poll, so the join waits at most about that long.
  i.stop = true;
  i.thread.join();
  XDestroyWindow(i.display, i.window);
  XCloseDisplay(i.display);
}

bool DesktopClipboardOwner::owns() const {
  return impl_->owns;
}

}  // namespace windowtest
