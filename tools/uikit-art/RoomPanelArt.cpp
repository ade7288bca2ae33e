#include "RoomPanelArt.h"

#include <cmath>
#include <numbers>
#include <string>

#include "platform/gfx/Path.h"
#include "platform/gfx/TextLayout.h"

namespace {

const gfx::Color kPanelBlue = gfx::Color::rgb(35, 174, 230);

// A blue tick: the chosen topic.
void selectMark(gfx::Canvas& c) {
  c.setStrokeColor(gfx::Color::rgb(0, 166, 252));
  c.setLineWidth(2.2);
  c.setLineCap(gfx::LineCap::Round);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  c.moveTo({10, 22});
  c.lineTo({15, 27});
  c.lineTo({25, 16});
  c.strokePath();
}

// A small white cross: closes the topic watermark.
void watermarkCloseMark(gfx::Canvas& c) {
  c.setStrokeColor(gfx::Color::whiteColor().withAlpha(0.9));
  c.setLineWidth(1.6);
  c.setLineCap(gfx::LineCap::Round);
  c.strokeLine({11, 11}, {20, 20});
  c.strokeLine({20, 11}, {11, 20});
}

// A rank badge: gold, silver and bronze discs for the first three places, blue for the rest,
// with the place number.
void rankBadge(gfx::Canvas& c, int place) {
  const gfx::Color colours[] = {gfx::Color::rgb(246, 190, 46), gfx::Color::rgb(176, 186, 197),
                                gfx::Color::rgb(214, 140, 82)};
  c.setFillColor(place <= 3 ? colours[place - 1] : kPanelBlue.withAlpha(0.75));
  c.fillEllipse({2, 2, 21, 21});
  gfx::TextLayout text(std::to_string(place), gfx::Font::boldSystemFont(place < 10 ? 12 : 10),
                       gfx::Color::whiteColor());
  const gfx::Size size = text.size();
  text.draw(c, {(25 - size.width) / 2, (25 - size.height) / 2});
}

// The portrait room's one-time tip over the topic button: a white bubble whose point sits 15 pt
// left of its centre, right over the button; narrow enough that its left edge stays on screen
// over the first button of the bar.
void portraitTopicTip(gfx::Canvas& c) {
  const gfx::Size size{92, 38};
  const double pointX = size.width / 2 - 15;
  c.setFillColor(gfx::Color::whiteColor().withAlpha(0.95));
  c.beginPath();
  c.addRoundedRect({0, 0, size.width, 30}, 6);
  c.fillPath();
  c.beginPath();
  c.moveTo({pointX - 6, 29});
  c.lineTo({pointX, size.height});
  c.lineTo({pointX + 6, 29});
  c.fillPath();
  gfx::TextLayout text("点这里添加话题", gfx::Font::systemFont(12), kPanelBlue);
  const gfx::Size textSize = text.size();
  text.draw(c, {(size.width - textSize.width) / 2, (30 - textSize.height) / 2});
}

// The landscape room's one-time tip beside the topic button: the same white bubble, its point
// on the right at the button (the tip's centre sits 2 pt above the button's, so the point sits
// 2 pt below the bubble's middle).
void landscapeTopicTip(gfx::Canvas& c) {
  const gfx::Size size{120, 34};
  const double body = size.width - 8, pointY = size.height / 2 + 2;
  c.setFillColor(gfx::Color::whiteColor().withAlpha(0.95));
  c.beginPath();
  c.addRoundedRect({0, 2, body, 30}, 6);
  c.fillPath();
  c.beginPath();
  c.moveTo({body - 1, pointY - 6});
  c.lineTo({size.width, pointY});
  c.lineTo({body - 1, pointY + 6});
  c.fillPath();
  gfx::TextLayout text("点这里添加话题", gfx::Font::systemFont(13), kPanelBlue);
  const gfx::Size textSize = text.size();
  text.draw(c, {(body - textSize.width) / 2, 2 + (30 - textSize.height) / 2});
}

// A hand seen from its back with the forefinger out, its tip at (0, 0), pointing up.
void hand(gfx::Canvas& c) {
  c.setFillColor(gfx::Color::whiteColor());
  c.setStrokeColor(gfx::Color::rgb(0, 0, 0, 0.25));
  c.setLineWidth(1.2);
  c.setLineJoin(gfx::LineJoin::Round);
  gfx::Path palm;
  palm.moveTo({-6, 4});
  palm.addArc({0, 4}, 6, std::numbers::pi, 0, true);
  palm.lineTo({6, 26});
  palm.curveTo({12, 22}, {18, 24}, {18, 30});
  palm.curveTo({24, 28}, {28, 32}, {28, 36});
  palm.curveTo({34, 35}, {36, 40}, {36, 44});
  palm.lineTo({36, 58});
  palm.curveTo({36, 70}, {28, 78}, {16, 78});
  palm.lineTo({4, 78});
  palm.curveTo({-6, 78}, {-10, 70}, {-14, 62});
  palm.lineTo({-22, 46});
  palm.curveTo({-24, 41}, {-18, 37}, {-13, 42});
  palm.lineTo({-6, 50});
  palm.close();
  c.fill(palm);
  c.stroke(palm);
}

// The tab panel's first-run hint: a finger drawing the swipe that opens the panel, the way it
// goes shown by an arrow and a trail, and the words under it.
void gestureHint(gfx::Canvas& c, gfx::Size size, bool vertical) {
  const gfx::Color trail = gfx::Color::whiteColor().withAlpha(0.85);
  c.setStrokeColor(trail);
  c.setFillColor(trail);
  c.setLineWidth(3);
  c.setLineCap(gfx::LineCap::Round);
  c.setLineJoin(gfx::LineJoin::Round);
  gfx::Point fingerTip;
  if (vertical) {
    // Up: the trail from the finger to an arrow head above it.
    const double x = size.width / 2;
    c.strokeLine({x, 58}, {x, 14});
    c.beginPath();
    c.moveTo({x - 9, 22});
    c.lineTo({x, 10});
    c.lineTo({x + 9, 22});
    c.strokePath();
    fingerTip = {x, 62};
  } else {
    // Left: the trail from the finger to an arrow head on the left.
    const double y = 30;
    c.strokeLine({size.width - 36, y}, {12, y});
    c.beginPath();
    c.moveTo({20, y - 9});
    c.lineTo({8, y});
    c.lineTo({20, y + 9});
    c.strokePath();
    fingerTip = {size.width - 54, y + 4};
  }
  c.save();
  c.translate(fingerTip.x, fingerTip.y);
  hand(c);
  c.restore();
  gfx::TextLayout text(vertical ? "上滑查看互动" : "左滑查看互动", gfx::Font::systemFont(13),
                       gfx::Color::whiteColor());
  const gfx::Size t = text.size();
  c.setFillColor(gfx::Color::rgb(0, 0, 0, 0.45));
  const gfx::Rect pill{(size.width - t.width) / 2 - 10, size.height - t.height - 8, t.width + 20,
                       t.height + 6};
  c.fill(gfx::Path::roundedRect(pill, pill.size.height / 2));
  text.draw(c, {(size.width - t.width) / 2, pill.origin.y + 3});
}

// The seven-day ranking's coin: a gold disc with a rim and a small star.
void coin(gfx::Canvas& c) {
  c.setFillColor(gfx::Color::rgb(246, 190, 46));
  c.fillEllipse({0.5, 0.5, 14, 14});
  c.setStrokeColor(gfx::Color::rgb(214, 150, 20));
  c.setLineWidth(1);
  c.strokeEllipse({2.5, 2.5, 10, 10});
  c.setFillColor(gfx::Color::rgb(255, 246, 210));
  c.beginPath();
  for (int i = 0; i < 10; ++i) {
    const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const double r = i % 2 == 0 ? 3.6 : 1.5;
    const gfx::Point p{7.5 + r * std::cos(angle), 7.5 + r * std::sin(angle)};
    if (i == 0)
      c.moveTo(p);
    else
      c.lineTo(p);
  }
  c.closePath();
  c.fillPath();
}

}  // namespace

bool writeRoomPanelArt(const std::filesystem::path& images, const ArtWriter& write) {
  bool ok = true;
  ok &= write(images / "live_topic_select@2x.png", {35, 44}, selectMark);
  ok &= write(images / "live_topic_close@2x.png", {31, 31}, watermarkCloseMark);
  ok &= write(images / "live_topicTip_portrait@2x.png", {92, 38}, portraitTopicTip);
  ok &= write(images / "live_topicTip_landscape@2x.png", {120, 34}, landscapeTopicTip);
  ok &= write(images / "live_vertical_gesture@2x.png", {110, 180}, [](gfx::Canvas& c) {
    gestureHint(c, {110, 180}, true);
  });
  ok &= write(images / "live_horizontal_gesture@2x.png", {170, 140}, [](gfx::Canvas& c) {
    gestureHint(c, {170, 140}, false);
  });
  ok &= write(images / "live_coin_ico@2x.png", {15, 15}, coin);
  const char* ranks[] = {"one", "two",   "three", "four", "five",
                         "six", "seven", "eight", "nine", "ten"};
  for (int i = 0; i < 10; ++i)
    ok &= write(images / ("live_" + std::string(ranks[i]) + "_ico@2x.png"), {25, 25},
                [i](gfx::Canvas& c) { rankBadge(c, i + 1); });
  return ok;
}
