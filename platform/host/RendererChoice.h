#pragma once

#include <optional>

namespace host {

// How the window reaches the display, as CASTNOVA_RENDERER asks: unset or empty leaves it to the
// window, which chooses by what the display offers (WindowDisplay); "software" composes the
// window on the CPU and "gpu" with GL.
enum class RendererChoice { Automatic, Software, Gpu };

// The choice the environment asks for, or null when CASTNOVA_RENDERER names none of them: a
// program refuses such a value in words rather than take the automatic choice for it.
std::optional<RendererChoice> askedRenderer();

}  // namespace host
