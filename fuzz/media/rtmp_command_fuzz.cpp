// Commands an RTMP server sends during a push: whatever the bytes, inspecting them and telling
// whether librtmp can read them must not read past the message, crash or leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/RtmpPublisher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so any over-read is caught by the sanitizer.
  std::vector<uint8_t> body(data, data + size);
  std::string code;
  media::RtmpPublisher::inspectServerCommand(body.empty() ? nullptr : body.data(), body.size(),
                                             &code);
  media::RtmpPublisher::isReadableCommand(body.empty() ? nullptr : body.data(), body.size());
  return 0;
}
