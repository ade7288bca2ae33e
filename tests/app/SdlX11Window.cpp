// Kept apart: the X11 headers behind SDL_syswm.h define macros (Bool, Status...) that clash
// with the app's own names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

// The X11 id of the host's SDL window and its size, or 0 when there is none (yet).
unsigned long sdlX11Window(int* width, int* height) {
  SDL_Window* w = SDL_GetWindowFromID(1);
  if (!w)
    return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11)
    return 0;
  SDL_GetWindowSize(w, width, height);
  return static_cast<unsigned long>(info.info.x11.window);
}

namespace {
int ignoreXError(Display*, XErrorEvent*) {
  return 0;
}

// The channel under `mask` of an X pixel, as 0-255.
unsigned char channelOf(unsigned long pixel, unsigned long mask) {
  if (mask == 0)
    return 0;
  int shift = 0;
  while (!((mask >> shift) & 1))
    ++shift;
  return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / (mask >> shift));
}
}  // namespace

// The SDL window `windowId` as the X server shows it now, as opaque RGBA rows of its size; false
// when there is no such window or the server gives no picture of it (one not mapped). The
// capture goes over SDL's own connection after a round trip, so whatever SDL sent the server
// before is in it.
bool sdlX11Capture(uint32_t windowId, int* width, int* height, std::vector<unsigned char>* rgba) {
  SDL_Window* w = SDL_GetWindowFromID(windowId);
  if (!w)
    return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  Display* display = info.info.x11.display;
  const Window window = info.info.x11.window;
  XSync(display, False);
  // A window not viewable gives an error, which the default handler would end the process for.
  auto previous = XSetErrorHandler(ignoreXError);
  XWindowAttributes attributes{};
  XImage* image = nullptr;
  if (XGetWindowAttributes(display, window, &attributes) && attributes.width > 0 &&
      attributes.height > 0)
    image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (!image)
    return false;
  *width = attributes.width;
  *height = attributes.height;
  rgba->assign(static_cast<size_t>(*width) * static_cast<size_t>(*height) * 4, 255);
  for (int y = 0; y < *height; ++y) {
    for (int x = 0; x < *width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      unsigned char* out = rgba->data() + (static_cast<size_t>(y) * *width + x) * 4;
      out[0] = channelOf(pixel, image->red_mask);
      out[1] = channelOf(pixel, image->green_mask);
      out[2] = channelOf(pixel, image->blue_mask);
    }
  }
  XDestroyImage(image);
  return true;
}
