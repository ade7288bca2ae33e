#pragma once

#include "site-sim/CommentServer.h"

namespace sitesim {

// The second comment protocol's server: every packet is a 16-byte big-endian header (packet
// length, header length 16, version, operation, sequence) and a body. The client joins with a
// JSON handshake (operation 7) and is answered with operation 8; its heartbeats (operation 2)
// are answered with the viewer count (operation 3); commands go out as operation 5.
class CommentServerV2 final : public CommentServer {
 public:
  CommentServerV2() = default;
  ~CommentServerV2() override;

  std::string viewerCountPacket(int32_t count) const override;
  std::string commandPacket(const std::string& json) const override;
  // Any packet; `declaredLength` and `headerLength` override the header fields (to make
  // malformed headers and lengths that lie).
  static std::string packet(int32_t operation,
                            const std::string& body,
                            int64_t declaredLength = -1,
                            int headerLength = 16);

 protected:
  std::vector<ClientEvent> parseClient(std::string& buffer) const override;
  std::string greetingReply() const override;
};

}  // namespace sitesim
