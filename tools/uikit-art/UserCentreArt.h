#pragma once

#include <filesystem>
#include <functional>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Geometry.h"

// Writes one picture: `size` in points, drawn by `draw`, at the tool's scale.
using ArtWriter = std::function<bool(const std::filesystem::path& path,
                                     gfx::Size size,
                                     const std::function<void(gfx::Canvas&)>& draw)>;

// The user centre's pictures (cover header, slots, income, attestation, rows and tips) into
// `images`. Answers false when one could not be written.
bool drawUserCentreArt(const std::filesystem::path& images, const ArtWriter& write);
