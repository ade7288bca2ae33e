/*
 * Maps CASTNOVA_RENDERER onto a RendererChoice, with unset treated as empty. The match is exact
 * and case-sensitive, so "GPU" gives null.
 */
#include "platform/host/RendererChoice.h"

#include <cstdlib>
#include <string_view>

namespace host {

std::optional<RendererChoice> askedRenderer() {
  const char* asked = std::getenv("CASTNOVA_RENDERER");
  const std::string_view value = asked ? asked : "";
  if (value.empty())
    return RendererChoice::Automatic;
  if (value == "software")
    return RendererChoice::Software;
  if (value == "gpu")
    return RendererChoice::Gpu;
  return std::nullopt;
}

}  // namespace host
