#include "service/ZunoLogin.h"

void ZunoLogin::deliverFailure(const ZunoErrorPtr& error,
                               const ZunoResultPtr& cached,
                               FailureStep step) {
  (void)cached;  // a login has no cached reply
  // A refused reply goes with the error (no wrapper when the body was not JSON).
  ZunoResultPtr reply;
  if (step == FailureStep::Envelope && !response().isNil())
    reply = ZunoResult::object(response());
  deliverError(error, reply);
}
