#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Image;
}

// The identity attestation form the attestation screens fill in. The commit call reads
// capture, cardType, cardNumber, idenImg1ID, idenImg2ID and realname; a missing text goes out
// as "".
class ZunoUserAttestation {
 public:
  std::optional<std::string> realname;
  std::optional<std::string> phoneNumber;  // shown, never sent
  int64_t cardType = 0;
  std::optional<std::string> cardTypeString;
  std::optional<std::string> cardNumber;
  std::optional<std::string> capture;  // the SMS code
  std::shared_ptr<const gfx::Image> idenImg1;
  int64_t idenImg1ID = 0;
  std::shared_ptr<const gfx::Image> idenImg2;
  int64_t idenImg2ID = 0;

  const std::vector<std::string>& cardList() const { return cardList_; }
  // Stores the list and selects its first entry (none for an empty list).
  void setCardList(std::vector<std::string> list) {
    cardList_ = std::move(list);
    cardType = 0;
    cardTypeString = cardList_.empty() ? std::nullopt : std::optional(cardList_.front());
  }

 private:
  std::vector<std::string> cardList_;
};
