#include "RoomPanelArt.h"

#include <string>

#include "platform/gfx/Path.h"
#include "platform/gfx/TextLayout.h"

namespace {

const gfx::Color kBlue = gfx::Color::rgb(35, 174, 230);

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
void closeMark(gfx::Canvas& c) {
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
  c.setFillColor(place <= 3 ? colours[place - 1] : kBlue.withAlpha(0.75));
  c.fillEllipse({2, 2, 21, 21});
  gfx::TextLayout text(std::to_string(place), gfx::Font::boldSystemFont(place < 10 ? 12 : 10),
                       gfx::Color::whiteColor());
  const gfx::Size size = text.size();
  text.draw(c, {(25 - size.width) / 2, (25 - size.height) / 2});
}

// The portrait room's one-time tip over the topic button: a white bubble whose point sits 15 pt
// left of its centre, right over the button.
void portraitTopicTip(gfx::Canvas& c) {
  const gfx::Size size{112, 38};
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
  gfx::TextLayout text("点这里添加话题", gfx::Font::systemFont(13), kBlue);
  const gfx::Size textSize = text.size();
  text.draw(c, {(size.width - textSize.width) / 2, (30 - textSize.height) / 2});
}

}  // namespace

bool writeRoomPanelArt(const std::filesystem::path& images, const ArtWriter& write) {
  bool ok = true;
  ok &= write(images / "live_topic_select@2x.png", {35, 44}, selectMark);
  ok &= write(images / "live_topic_close@2x.png", {31, 31}, closeMark);
  ok &= write(images / "live_topicTip_portrait@2x.png", {112, 38}, portraitTopicTip);
  const char* ranks[] = {"one", "two", "three", "four", "five",
                         "six", "seven", "eight", "nine", "ten"};
  for (int i = 0; i < 10; ++i)
    ok &= write(images / ("live_" + std::string(ranks[i]) + "_ico@2x.png"), {25, 25},
                [i](gfx::Canvas& c) { rankBadge(c, i + 1); });
  return ok;
}
