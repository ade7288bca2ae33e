#pragma once

#include <filesystem>

#include "ArtWriter.h"

// The user centre's pictures (cover header, slots, income, attestation, rows and tips) into
// `images`. Answers false when one could not be written.
bool drawUserCentreArt(const std::filesystem::path& images, const ArtWriter& write);
