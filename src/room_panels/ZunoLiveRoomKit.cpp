/*
 * Builds shared pieces for the room views: images are looked up by name at the main screen's
 * scale, and labels come back with font, colour and alignment already set.
 */
#include "room_panels/ZunoLiveRoomKit.h"

#include "platform/ui/Screen.h"

gfx::ImagePtr ZunoLiveRoomKit::image(std::string_view name) {
  return gfx::Image::named(name, ui::Screen::main().scale());
}

std::shared_ptr<ui::Label> ZunoLiveRoomKit::label(gfx::FontPtr font,
                                                  gfx::Color color,
                                                  gfx::TextAlignment alignment) {
  auto label = std::make_shared<ui::Label>();
  label->setFont(std::move(font));
  label->setTextColor(color);
  label->setTextAlignment(alignment);
  return label;
}
