/*
 * Reply model of the anchor's room, a flat record of numbers, flags and texts, each read from the
 * JSON key of its own name.
 */
#pragma once

#include <cstdint>
#include <string>

#include "model/ZunoBaseModel.h"

// The anchor's room: the "data" of "assistant/getRoomInfo". The prepare screen keeps it in
// ZunoLiveConfig::roomInfo(); screens read and change it on the main thread.
class ZunoLiveRoomInfo : public ZunoBaseModel {
 public:
  int64_t roomId = 0;
  int64_t online = 0;
  int64_t status = 0;
  int64_t fansNum = 0;
  int64_t master_level = 0;
  int64_t master_next_level = 0;
  int64_t master_score = 0;
  int64_t master_level_current = 0;
  int64_t max_level = 0;
  // Read from a number (non-zero is true) or from text by the platform's rules; any other JSON
  // kind fails the mapping.
  bool istry = false;
  // Kept as text: a numeric reply value becomes its decimal text, and a longer text is cut to
  // kMaxTextCodePoints.
  std::string try_time;
  int64_t end_day = 0;
  std::string title;
  std::string face;
  std::string uname;
  std::string rcost;
  bool is_medal = false;
  std::string medal_name;
  std::string medal_status;

  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, roomId);
    ZUNO_FIELD(f, online);
    ZUNO_FIELD(f, status);
    ZUNO_FIELD(f, fansNum);
    ZUNO_FIELD(f, master_level);
    ZUNO_FIELD(f, master_next_level);
    ZUNO_FIELD(f, master_score);
    ZUNO_FIELD(f, master_level_current);
    ZUNO_FIELD(f, max_level);
    ZUNO_FIELD(f, istry);
    ZUNO_FIELD(f, try_time);
    ZUNO_FIELD(f, end_day);
    ZUNO_FIELD(f, title);
    ZUNO_FIELD(f, face);
    ZUNO_FIELD(f, uname);
    ZUNO_FIELD(f, rcost);
    ZUNO_FIELD(f, is_medal);
    ZUNO_FIELD(f, medal_name);
    ZUNO_FIELD(f, medal_status);
  }
};
