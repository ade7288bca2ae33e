#pragma once

#include <filesystem>
#include <functional>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Geometry.h"

// Writes one picture: `size` in points, drawn by the function, at the tool's scale. Answers
// false when it could not be written.
using ArtWriter = std::function<
    bool(const std::filesystem::path&, gfx::Size, const std::function<void(gfx::Canvas&)>&)>;
