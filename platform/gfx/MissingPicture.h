#pragma once

#include <functional>
#include <string_view>

namespace gfx {

// A named picture (Image::named) that the resources do not hold, or whose file does not
// decode, is a programming error: the code asks for a picture that does not ship. The handler
// hears of each such name before Image::named answers null. The default, in every build with
// checks (CASTNOVA_DCHECKS, as the threading checks), prints the name and where it was looked
// for and aborts, so that a test run stops the day a picture goes missing; in a release build
// it does nothing and the picture draws as nothing. Empty names and names that are no plain
// file name are refused without a report.
//
// Tests of the release behaviour install their own handler; an empty one restores the
// default. Answers the handler it replaces.
using MissingPictureHandler = std::function<void(std::string_view name)>;
MissingPictureHandler setMissingPictureHandler(MissingPictureHandler handler);

}  // namespace gfx
