#pragma once

#include <cstdint>
#include <string>

#include "model/ZunoBaseModel.h"

// One viewer comment of the interaction list, with the sender's badges. The page builds it field
// by field from a live "DANMU_MSG" or a history entry; once queued it is never changed.
// `hash()` combines the text, the sender and the send time, so two sends of the same text by the
// same viewer in the same second compare alike.
class ZunoLiveDanmakuMsg : public ZunoBaseModel {
 public:
  int64_t timestamp = 0;  // seconds since 1970; 0 when the message carries none
  std::string danmaku;
  int64_t userid = 0;
  std::string username;
  int64_t ishousing = 0;  // 1: an admin of this room
  int64_t isvip = 0;      // 1: monthly membership
  int64_t issvip = 0;     // 1: annual membership
  int64_t mlevel = 0;     // fan-medal level; 0: no medal
  std::string mname;
  std::string roomname;
  int64_t roomid = 0;
  int64_t mcolor = 0;   // 0xRRGGBB
  int64_t ullevel = 0;  // user level; 0: no badge
  int64_t level = 0;
  int64_t ulcolor = 0;  // 0xRRGGBB

  uint64_t hash() const;

  void describeFields(ZunoModelFields& f) override;
};
