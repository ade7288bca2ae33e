#include "service/ZunoUploadSimpleApi.h"

#include "model/ZunoLiveConfig.h"
#include "platform/net/MultipartForm.h"
#include "request/ZunoApiV2Helper.h"

std::optional<net::HttpRequest> ZunoUploadSimpleApi::customeRequest() {
  if (!customReq_)
    return std::nullopt;
  const std::string accessKey = ZunoLiveConfig::sharedConfig().accessKey().value_or(std::string());
  const std::string appkey = ZunoApiV2Helper::clientKey();
  const std::string sign = ZunoApiV2Helper::createSign(
      {{"access_key", base::Value(accessKey)}, {"appkey", base::Value(appkey)}});

  net::HttpRequest request;
  // The access key comes from a server; it is encoded so that no character of it can end the
  // value early (a plain key is unchanged by this).
  request.url = apiPath() + "?access_key=" + ZunoApiV2Helper::encodeUrl(accessKey) +
                "&appkey=" + appkey + "&sign=" + sign;
  net::MultipartForm form;
  for (const auto& [name, bytes] : bodyParams_)
    form.addField(name, bytes);
  form.applyTo(request);
  return request;
}
