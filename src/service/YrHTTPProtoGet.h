#pragma once

#include <string>

#include "service/YrHTTPProtoBase.h"

// An unsigned GET: urlBase + "?" + "name=value" pairs in name order, values escaped only where a
// URL does not allow the character ("&", "=", "+" and "/" stay). No parameters: urlBase.
class YrHTTPProtoGet : public YrHTTPProtoBase {
 public:
  using YrHTTPProtoBase::YrHTTPProtoBase;

  std::string prepareURLString() const override;
  std::string traceRequest() const;
  std::string traceResponse(bool includeBody) const;
};
