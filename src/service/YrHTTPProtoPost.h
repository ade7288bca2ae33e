#pragma once

#include <string>

#include "service/YrHTTPProtoBase.h"

// An unsigned POST to urlBase: a form body of "name=value" pairs (no content type of its own),
// or with useMultiPartForm a multipart/form-data body with a random boundary.
class YrHTTPProtoPost : public YrHTTPProtoBase {
 public:
  using YrHTTPProtoBase::YrHTTPProtoBase;

  bool useMultiPartForm() const {
    checkSender();
    return useMultiPartForm_;
  }
  void setUseMultiPartForm(bool multipart) {
    checkSender();
    useMultiPartForm_ = multipart;
  }

  net::HttpRequest prepareRequest() const override;
  // The form body.
  virtual std::string formBody() const;
  // The multipart body with `boundary`: each parameter as one text part, then the closing line.
  std::string multipartBody(const std::string& boundary) const;
  // A random 32-bit number as 8 hex digits.
  static std::string makeBoundary();

 private:
  bool useMultiPartForm_ = false;
};
