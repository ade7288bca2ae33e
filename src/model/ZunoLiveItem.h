#pragma once

#include <optional>
#include <string>

// The room meta of one broadcast, filled by hand from the "api/room_info" reply (not a reply
// model). Every field starts absent; `comment`, `start`, `start_at`, `vip` and `svip` are never
// filled. `cmt` and `cmtPort` are the comment server's host and port.
class ZunoLiveItem {
 public:
  std::optional<std::string> room_id;
  std::optional<std::string> title;
  std::optional<std::string> cover;
  std::optional<std::string> mid;
  std::optional<std::string> attention;
  std::optional<std::string> online;
  std::optional<std::string> comment;
  std::optional<std::string> create;
  std::optional<std::string> create_at;
  std::optional<std::string> start;
  std::optional<std::string> start_at;
  std::optional<std::string> sch_id;
  std::optional<std::string> status;
  std::optional<std::string> uname;
  std::optional<std::string> face;
  std::optional<std::string> cmt;
  std::optional<std::string> cmtPort;
  std::optional<std::string> vip;
  std::optional<std::string> svip;
  // Why every field is absent when the reply came and was refused as it was read: the reader's
  // words, naming the reply ("the reply of /live/api/room_info is no JSON: ..."). Empty when the
  // reply was read.
  std::string refusal;
};
