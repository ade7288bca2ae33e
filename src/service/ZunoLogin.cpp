#include "service/ZunoLogin.h"

void ZunoLogin::main() {
  ZunoErrorPtr error;
  if (!request(&error)) {
    deliverError(error, nullptr);
    finish();
    return;
  }
  if (!responseValid(&error)) {
    // The refused reply goes with the error (no wrapper when the body was not JSON).
    ZunoResultPtr reply = response().isNil() ? nullptr : ZunoResult::object(response());
    deliverError(error, reply);
    finish();
    return;
  }
  if (isCancelled()) {
    finish();
    return;
  }
  ZunoResultPtr result = mappedResponse(&error);
  if (result) {
    callBackWithMappedResponse(result);
    deliverCompletion(result);
  } else {
    if (!error)
      error = ZunoError::getErrorWithDomain(ZunoOrmErrorDomain, 159, std::nullopt, std::nullopt,
                                            ZUNO_ERROR_TRACKER());
    deliverError(error, nullptr);
  }
  finish();
}
