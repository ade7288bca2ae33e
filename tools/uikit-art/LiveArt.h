#pragma once

#include <filesystem>

#include "ArtWriter.h"

// The live room's interaction and gift pictures: membership badges, the empty-list pictures and
// the gift sender's name background.
bool writeLiveArt(const std::filesystem::path& images, const ArtWriter& write);
