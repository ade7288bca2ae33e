/*
 * Two shared panel builders. whiteLabel makes a label with the app font at the given size, white
 * text, the given alignment and the text. textList reads a reply value as a list of strings.
 */
#include "room_panels/ZunoPanelKit.h"

#include "uikit/ZunoFont.h"

std::shared_ptr<ui::Label> ZunoPanelKit::whiteLabel(const gfx::Rect& frame,
                                                    double fontSize,
                                                    std::string text,
                                                    gfx::TextAlignment alignment) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setFont(ZunoFont::fontWithSize(fontSize));
  label->setTextColor(gfx::Color::whiteColor());
  label->setTextAlignment(alignment);
  label->setText(std::move(text));
  return label;
}

std::optional<std::vector<std::string>> ZunoPanelKit::textList(const base::Value& list) {
  // A value that is not an array gives nullopt; an empty array gives an empty list. Callers can
  // tell the two apart.
  if (!list.isArray())
    return std::nullopt;
  std::vector<std::string> texts;
  for (const base::Value& element : list.arrayItems()) {
    // Strings and numbers are kept, in array order, through stringValue. For example, an array of
    // a string, a number and an object gives two entries.
    if (element.isString() || element.isNumber())
      texts.push_back(element.stringValue());
  }
  return texts;
}
