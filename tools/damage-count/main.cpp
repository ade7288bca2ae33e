// damage-count PID FILE
//
// Counts what the X server on $DISPLAY received for the window of process PID: a client of its
// own, which the app does not know of, asks the server (DAMAGE) to say each time the window's
// pixels change, and takes the change back at once. A showing handed over as several pieces in
// one go lands as one change, so the count is the showings the server received, whatever the
// app counted itself. Waits for the window to appear (a top-level window whose _NET_WM_PID is
// PID), then rewrites FILE once a second, whole, with one line: the seconds of the monotonic
// clock and the changes counted so far. Ends when the window or the server goes, or on SIGINT
// or SIGTERM.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

volatile sig_atomic_t gStop = 0;
void onSignal(int) {
  gStop = 1;
}

double monotonic() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The top-level window of process `pid` among `parent`'s children, or 0.
Window findWindow(Display* display, Window parent, long pid, Atom pidAtom) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count))
    return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data && items == 1 && format == 32 && *reinterpret_cast<long*>(data) == pid)
      found = children[i];
    if (data)
      XFree(data);
  }
  if (children)
    XFree(children);
  return found;
}

bool writeCount(const std::string& path, unsigned long long count) {
  const std::string temporary = path + ".new";
  FILE* out = std::fopen(temporary.c_str(), "w");
  if (!out)
    return false;
  std::fprintf(out, "%.3f %llu\n", monotonic(), count);
  return std::fclose(out) == 0 && std::rename(temporary.c_str(), path.c_str()) == 0;
}

int gXErrors = 0;
int countError(Display*, XErrorEvent*) {
  ++gXErrors;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: damage-count PID FILE\n");
    return 2;
  }
  const long pid = std::strtol(argv[1], nullptr, 10);
  const std::string path = argv[2];
  signal(SIGINT, onSignal);
  signal(SIGTERM, onSignal);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "damage-count: no display\n");
    return 1;
  }
  int eventBase = 0, errorBase = 0;
  if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
    std::fprintf(stderr, "damage-count: the server has no DAMAGE\n");
    return 1;
  }
  XSetErrorHandler(countError);
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Window window = 0;
  while (!gStop && !(window = findWindow(display, DefaultRootWindow(display), pid, pidAtom))) {
    if (kill(pid_t(pid), 0) != 0 && errno == ESRCH)
      return 1;
    poll(nullptr, 0, 50);
  }
  if (!window)
    return 0;
  XSelectInput(display, window, StructureNotifyMask);
  const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
  XSync(display, False);
  unsigned long long count = 0;
  double written = 0;
  bool gone = false;
  while (!gStop && !gone) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == eventBase + XDamageNotify) {
        ++count;
        // Emptied again: the next change is told as soon as it lands.
        XDamageSubtract(display, damage, 0, 0);
      } else if (event.type == DestroyNotify) {
        gone = true;
      }
    }
    XFlush(display);
    const double now = monotonic();
    if (now - written >= 1.0) {
      writeCount(path, count);
      written = now;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    if (poll(&fd, 1, 1000 - int((monotonic() - written) * 1000)) > 0 &&
        (fd.revents & (POLLERR | POLLHUP)))
      break;
  }
  writeCount(path, count);
  return 0;
}
