#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace gfx {

// A named picture (Image::named) that cannot be read: no file of it ships, or the one there is
// no regular file, too large, or does not decode. `path` is the file that would not do (the
// first one looked for when none is there); `reason` says why: "missing", "not a regular
// file", "too large: ...", "could not be read", "could not be decoded (...)". `name` lasts as
// long as the call that hands it over.
struct MissingPicture {
  std::string_view name;
  std::filesystem::path path;
  std::string reason;
};

// Picture files are input like any other: one that is missing or broken must not take the app
// down, least of all in a live room. Image::named answers null for it, so it draws as nothing,
// and the handler hears of it first: once for each resources folder, name and scale until the
// named cache is purged (the failure is kept, so the file is not read again on every draw).
// The default handler, in every build, logs one line per name with the file and the reason
// ("gfx: picture "NAME" draws as nothing: PATH: REASON"). That every picture the code names
// ships and decodes is checked by app_pictures_test. Empty names and names that are no plain
// file name are refused without a report.
//
// Tests and check tools install their own handler (which may call the default it replaced);
// an empty one restores the default. Answers the handler it replaces. The handler runs on the
// thread that asked for the picture, without locks held.
using MissingPictureHandler = std::function<void(const MissingPicture& picture)>;
MissingPictureHandler setMissingPictureHandler(MissingPictureHandler handler);

}  // namespace gfx
