#pragma once

#include <memory>

class ZunoLiveDanmakuMsg;

// What a row of the interaction list tells its owner: the sender's name of a comment was
// tapped. Optional; the default does nothing.
class ZunoLiveDanmakuViewDelegate {
 public:
  virtual ~ZunoLiveDanmakuViewDelegate() = default;
  virtual void addToBalckList(const std::shared_ptr<ZunoLiveDanmakuMsg>& /*danmaku*/) {}
};
