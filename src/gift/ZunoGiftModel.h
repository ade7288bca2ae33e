#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gift/ZunoRoomGiftModel.h"
#include "platform/base/Value.h"

// Where the room shows a gift: small counts of "辣条" in the banner strip, combo sends in the
// combo rows, any other gift in the plain gift rows.
enum class ZunoGiftRoute { Banner, ComboTable, GiftTable };

// One gift event, built from one "SEND_GIFT" comment message. Every field keeps the JSON scalar
// that arrived (a number or a text), so a count sent as 5 and one sent as "5" read alike through
// text() and integer(); a field whose key was missing is null (absent), which reads "" and 0.
//
// Made and read on the main thread; the gift rows that show a model own it.
class ZunoGiftModel : public ZunoRoomGiftModel {
 public:
  static constexpr const char* kBannerGiftName = "辣条";
  static constexpr int64_t kBannerMaxCount = 10;  // counts below this go to the banner strip

  // The placeholder of empty gift rows: every text field "", shouldDelete true.
  ZunoGiftModel();

  // The model of a gift message (the whole message, holding its "data" object), with giftUrl
  // looked up in the settings' gift image table; every field is absent when there is no "data"
  // object. Null, and nothing made, when one of the fields read is neither a number nor a text.
  static std::shared_ptr<ZunoGiftModel> initModelWithDic(const base::Value& message);

  // The text form of a field ("%@": a number as the platform prints it, absent as "").
  static std::string text(const base::Value& field) { return field.stringValue(); }
  // The integer value of a field (text by the platform's rules, absent as 0).
  static int64_t integer(const base::Value& field) { return field.intValue(); }

  ZunoGiftRoute route() const;

  base::Value action;
  base::Value giftName;
  base::Value giftType;
  base::Value num;
  base::Value price;
  base::Value rcost;
  base::Value rnd;
  base::Value comboCount;  // "super": 0, empty or absent means not part of a combo
  base::Value senderUid;   // "uid"
  base::Value username;    // "uname"
  bool shouldDelete = true;

 private:
  struct Absent {};
  explicit ZunoGiftModel(Absent) {}
};
