// The gifts the simulated viewers send are the catalogue's own: each under its catalogue id and
// name, so that the app shows each with its own picture.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>

#include "site-sim/CommentServer.h"
#include "site-sim/CrowdPictures.h"
#include "site-sim/SiteState.h"
#include "site-sim/ViewerCrowd.h"

namespace {

TEST(GiftCatalogueTest, EveryGiftSentIsInTheCatalogueWithAPictureOfItsOwn) {
  sitesim::SiteState state;
  std::map<int64_t, std::string> catalogue;
  for (const auto& gift : state.gifts)
    catalogue[gift.at("id").get<int64_t>()] = gift.at("name").get<std::string>();

  std::vector<std::string> sent = sitesim::CommentServer::sampleCommands();
  for (const auto& event : sitesim::ViewerCrowd::round(0))
    sent.push_back(event.json);
  size_t gifts = 0;
  for (const auto& text : sent) {
    const auto message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_object() || message.value("cmd", "") != "SEND_GIFT")
      continue;
    ++gifts;
    const auto& data = message.at("data");
    const int64_t id = data.at("giftId").get<int64_t>();
    const std::string name = data.at("giftName").get<std::string>();
    ASSERT_TRUE(catalogue.count(id)) << name << " has id " << id << ", not in the catalogue";
    EXPECT_EQ(catalogue[id], name) << "gift id " << id;
  }
  EXPECT_GE(gifts, 4u);

  // One picture a gift, none of them the parcel drawn for an unknown id.
  std::set<std::string> pictures = {sitesim::CrowdPictures::drawGift(0)};
  for (const auto& [id, name] : catalogue)
    EXPECT_TRUE(pictures.insert(sitesim::CrowdPictures::drawGift(id)).second) << name;
}

}  // namespace
