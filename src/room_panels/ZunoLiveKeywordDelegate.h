#pragma once

// What the shield keyword panel asks of its room. Every method has an empty default: the panel
// sends each without checking further.
class ZunoLiveKeywordDelegate {
 public:
  virtual ~ZunoLiveKeywordDelegate() = default;
  // The anchor tapped the input row: fade the content out and start typing.
  virtual void beginEditKeyword() {}
  // The anchor tapped or swiped outside the content while typing.
  virtual void endKeywordEditing() {}
  // The panel has slid out and is about to leave the view tree.
  virtual void dismissKeywordView() {}
};
