#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One figure of the end panel's strip: which it is, its title and its text.
struct ZunoEndFigureCell {
  enum class Figure { Viewer, Fans, Points };
  Figure figure;
  std::string title;
  std::string text;
};

// The figures of one broadcast's end, as the room makes them and the end panel shows them. The
// room delivers them twice: first with `fans` and `rcost` 0 as soon as the broadcast ends, then
// with the gains once the site has answered. They travel typed from the room through the live
// container and the navigator to the prepare screen and its panel.
struct ZunoEndFigures {
  // The elapsed live time as the status bar shows it (empty when the room has no status bar).
  std::string time;
  // The peak viewer count as count text.
  std::string viewer;
  // Followers and points gained during the broadcast (0 when the start is unknown).
  int64_t fans = 0;
  int64_t rcost = 0;

  // The strip's figures in their order, each with its title; the duration is shown apart. The
  // end panel builds one cell per entry, so a figure listed here is a figure shown.
  std::vector<ZunoEndFigureCell> stripCells() const;

  bool operator==(const ZunoEndFigures&) const = default;
};

inline std::vector<ZunoEndFigureCell> ZunoEndFigures::stripCells() const {
  // Binding every field by name stops a new one from compiling until it is placed here too.
  const auto& [shownApart, peak, newFans, points] = *this;
  (void)shownApart;
  return {{ZunoEndFigureCell::Figure::Viewer, "观看人数峰值", peak},
          {ZunoEndFigureCell::Figure::Fans, "增加粉丝", std::to_string(newFans)},
          {ZunoEndFigureCell::Figure::Points, "获得积分", std::to_string(points)}};
}
