#include "service/ZunoLoginHelper.h"

#include "service/ZunoNetAccessHelper.h"

std::shared_ptr<ZunoLogin> ZunoLoginHelper::requestWithMethod(
    int method,
    const std::string& url,
    const base::Value::Dictionary& params,
    bool async,
    const std::optional<std::string>& resultKey,
    int resultType,
    const ZunoMappedClass& resultClass,
    ZunoApiV2Base::CompletionHandler complete,
    ZunoApiV2Base::ErrorHandler error) {
  if (!ZunoNetAccessHelper::checkHasReachableNetwork())
    return nullptr;
  auto login = std::make_shared<ZunoLogin>(url, resultKey);
  login->setParams(params);
  login->setMapClass(resultClass);
  login->setMapType(resultType);
  login->setCompletionHandler(std::move(complete));
  login->setErrorHandler(std::move(error));
  login->setRequestMethod(method);
  if (async)
    login->addToQueueAsync();
  else
    login->addToQueueSync();
  return login;
}
