#pragma once

#include "site-sim/CommentServer.h"

namespace sitesim {

// The first comment protocol's server: 2-byte big-endian packet types; the client greets with
// a 12-byte hello (01 01 00 0C, room id, user id) and keeps alive with the echo 01 02 00 04;
// the server sends viewer counts (type 1, 6 bytes), plain comments (type 2) and JSON commands
// (type 4), the last two with their own 2-byte length at offset 2.
class CommentServerV1 final : public CommentServer {
 public:
  CommentServerV1() = default;
  ~CommentServerV1() override;

  std::string viewerCountPacket(int32_t count) const override;
  std::string commandPacket(const std::string& json) const override;
  // A plain-text comment.
  static std::string textPacket(const std::string& text);
  // A packet of a self-length type with the given body; `declaredLength` overrides the length
  // field (to make one that lies).
  static std::string packet(uint16_t type, const std::string& body, int declaredLength = -1);

 protected:
  std::vector<ClientEvent> parseClient(std::string& buffer) const override;
  std::string greetingReply() const override;
};

}  // namespace sitesim
