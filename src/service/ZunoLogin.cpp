#include "service/ZunoLogin.h"

void ZunoLogin::deliverFailure(const ZunoErrorPtr& error,
                               const ZunoResultPtr& cached,
                               FailureStep step) {
  (void)cached;  // a login has no cached reply
  // The words a screen shows for the failure, as every signed request's error carries them.
  error->setMMsg(failureMMsg(*error));
  // A refused reply goes with the error (no wrapper when the body was not JSON).
  ZunoResultPtr reply;
  if (step == FailureStep::Envelope && !response().isNil())
    reply = ZunoResult::object(response());
  deliverError(error, reply);
}
