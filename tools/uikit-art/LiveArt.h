#pragma once

#include <filesystem>
#include <functional>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Geometry.h"

// The live room's interaction and gift pictures: membership badges, the empty-list pictures and
// the gift sender's name background.
using ArtWriter = std::function<bool(const std::filesystem::path&,
                                     gfx::Size,
                                     const std::function<void(gfx::Canvas&)>&)>;
bool writeLiveArt(const std::filesystem::path& images, const ArtWriter& write);
