/*
 * Mirrors ZunoNetAccessHelper::request for a ZunoLogin: the same network refusal with a null
 * answer, then the shared start() applies the options and queues the request.
 */
#include "service/ZunoLoginHelper.h"

std::shared_ptr<ZunoLogin> ZunoLoginHelper::request(const ZunoNetRequestOptions& options,
                                                    ZunoApiV2Base::CompletionHandler complete,
                                                    ZunoApiV2Base::ErrorHandler error) {
  if (!ZunoNetAccessHelper::checkNetworkOrRefuse(
          [error](const ZunoErrorPtr& e) {
            if (error)
              error(e, nullptr);
          },
          options.delivery))
    return nullptr;
  // Upload parts are never applied, because start() skips them and this path makes no upload
  // request.
  auto login = std::make_shared<ZunoLogin>();
  ZunoNetAccessHelper::start(*login, options, std::move(complete), std::move(error));
  return login;
}
