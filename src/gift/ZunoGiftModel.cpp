#include "gift/ZunoGiftModel.h"

#include <utility>

#include "model/ZunoLiveConfig.h"

ZunoGiftModel::ZunoGiftModel() {
  for (base::Value* field : {&action, &giftId, &giftName, &giftType, &num, &price, &rcost, &rnd,
                             &comboCount, &senderUid, &username, &giftUrl})
    *field = base::Value(std::string());
}

std::shared_ptr<ZunoGiftModel> ZunoGiftModel::initModelWithDic(const base::Value& message) {
  auto model = std::shared_ptr<ZunoGiftModel>(new ZunoGiftModel(Absent{}));
  model->shouldDelete = true;
  // A message without a "data" object is a gift with nothing known of it: it still takes its
  // (hidden) row, as a nameless gift does.
  const base::Value* data = message.isDictionary() ? message.find("data") : nullptr;
  if (!data || !data->isDictionary())
    return model;
  const std::pair<const char*, base::Value*> fields[] = {
      {"action", &model->action},     {"giftId", &model->giftId}, {"giftName", &model->giftName},
      {"giftType", &model->giftType}, {"num", &model->num},       {"price", &model->price},
      {"rcost", &model->rcost},       {"rnd", &model->rnd},       {"super", &model->comboCount},
      {"uid", &model->senderUid},     {"uname", &model->username}};
  for (const auto& [key, field] : fields) {
    const base::Value* value = data->find(key);
    if (!value || value->isNull())
      continue;
    // Only scalars have a text form and an integer value; anything else is a broken message.
    if (!value->isString() && !value->isNumber())
      return nullptr;
    *field = *value;
  }
  const base::Value table = ZunoLiveConfig::sharedConfig().giftImageDic();
  if (table.isDictionary() && !model->giftId.isNull()) {
    const base::Value* url = table.find(text(model->giftId));
    if (url && (url->isString() || url->isNumber()))
      model->giftUrl = *url;
  }
  return model;
}

ZunoGiftRoute ZunoGiftModel::route() const {
  if (integer(num) < kBannerMaxCount && text(giftName) == kBannerGiftName)
    return ZunoGiftRoute::Banner;
  if (integer(comboCount) != 0)
    return ZunoGiftRoute::ComboTable;
  return ZunoGiftRoute::GiftTable;
}
