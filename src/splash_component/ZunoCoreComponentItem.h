#pragma once

#include <memory>

#include "platform/base/Value.h"

// An item of a component, mapped from a JSON object. needCache: the item has a file to cache;
// isTemp: that file lives in the staging folder, not the installed one.
class ZunoCoreComponentItem {
 public:
  virtual ~ZunoCoreComponentItem() = default;

  bool needCache = false;
  bool isTemp = false;

  virtual bool cacheToDisk() { return false; }
  virtual bool isCached() const { return false; }
};

// An item that only carries JSON (declared for further components).
class ZunoCoreComponentJsonItem : public ZunoCoreComponentItem {
 public:
  base::Value jsonData;
};
