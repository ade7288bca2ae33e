#pragma once

#include <functional>
#include <memory>
#include <string>

#include "model/SKVObject.h"
#include "model/ZunoError.h"

class ZunoUserModel;
class ZunoUserAttestation;
class ZunoUploadImageModel;
class ZunoAttestationCheck;

// The account site's calls of the user centre: the account's own information and the identity
// attestation. Each action gets a result and an error, exactly one of them set (a bool result
// is false with an error, true without), on the main queue; without a network nothing is sent
// and the error is ZunoNetAccessHelper::noNetworkError().
// The errors made here have code -10000, so showErrorDescription() shows their own text.
class ZunoUserAttestationApi {
 public:
  template <class T>
  using Action = std::function<void(const std::shared_ptr<T>& result, const ZunoErrorPtr& error)>;
  using BoolAction = std::function<void(bool ok, const ZunoErrorPtr& error)>;
  using ObjectAction = std::function<void(const SKVObject& data, const ZunoErrorPtr& error)>;

  static constexpr int64_t kErrorCode = -10000;

  // "/api/myinfo": the whole reply mapped to ZunoUserModel.
  static void getUserInfoAction(Action<ZunoUserModel> action);
  // "/api/identify/applyIden" with the form's capture, card type and number, both photo ids and
  // real name. A refusal gives "ZunoGetUserInfoError" with the text of the server's code.
  static void commitAttestationAppleIden(const ZunoUserAttestation& form, BoolAction action);
  // "/api/identify/idenList": the reply's "data" (the ID card kinds), wrapped.
  static void getAttestationIdenListAction(ObjectAction action);
  // POST "/api/identify/upload", multipart part "img_file" = `jpegBytes` (the photo encoded as
  // JPEG of quality 1.0 by the caller). The answer's "data" gives image_id and image_url.
  static void uploadAttestationIdenPhoto(const std::string& jpegBytes,
                                         Action<ZunoUploadImageModel> action);
  // "/api/identify/checkStatus": the "data" mapped to ZunoAttestationCheck.
  static void checkAttestationIdenStatusAction(Action<ZunoAttestationCheck> action);
  // "/api/identify/captureGet": the server texts an SMS code to the bound phone.
  static void getAttestationCaptureAction(BoolAction action);

  // The commit's text for a failure code.
  static std::string commitErrorText(int64_t code);
};
