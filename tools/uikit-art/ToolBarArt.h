#pragma once

#include <filesystem>

#include "LiveArt.h"

// The room's tool bar and option fan marks and the music panel's controls: a white ring with a
// short glyph, blue when selected, grey when disabled.
bool writeToolBarArt(const std::filesystem::path& images, const ArtWriter& write);
