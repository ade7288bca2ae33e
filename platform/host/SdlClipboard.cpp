#include "platform/host/SdlClipboard.h"

#include <SDL.h>

namespace host {

std::optional<std::string> SdlClipboard::text() const {
  // One read: asking first whether there is text would fetch it from its owner twice. An empty
  // text is no text.
  char* text = SDL_GetClipboardText();
  std::optional<std::string> out;
  if (text && *text)
    out = std::string(text);
  SDL_free(text);
  return out;
}

void SdlClipboard::setText(const std::string& text) {
  // SDL takes text up to its first NUL: a text with one inside goes as far as that.
  SDL_SetClipboardText(text.c_str());
}

}  // namespace host
