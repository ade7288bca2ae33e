#pragma once

#include <string>

// The owner of a captcha dialog: it gets the typed text and resends its request with it.
class ZunoCaptchaViewDelegate {
 public:
  virtual ~ZunoCaptchaViewDelegate() = default;
  virtual void didDoneCaptchaInput(const std::string& text) = 0;
  virtual void refreshWith3rd() = 0;
  virtual void clickCancelAction() = 0;
};
