#pragma once

#include <string>

// What the topic picker asks of its room. Every method has an empty default.
class ZunoLiveTopicDelegate {
 public:
  virtual ~ZunoLiveTopicDelegate() = default;
  // Start typing a custom topic (fade the picker out, bring up the input bar).
  virtual void beginEditKeyword() {}
  // The picker has slid out and is about to leave the view tree.
  virtual void dismissKeywordView() {}
  // A tap or swipe outside the panel while typing.
  virtual void endKeywordEditing() {}
  // Put this topic on the stream.
  virtual void topicDidSelected(const std::string& /*topic*/) {}
};
