// Kept apart: the X11 headers behind SDL_syswm.h define macros (Bool, Status...) that clash
// with the app's own names.
#include <SDL.h>
#include <SDL_syswm.h>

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
