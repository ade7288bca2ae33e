/*
 * Routes a share, by its platform type, to the QQ, WeChat or Weibo SDK and shows the results. QQ
 * messages are sent at once. WeChat and Weibo shares go through fetchThenSend, which runs the
 * blocking HTTP fetch and JPEG encoding on the global queue and then builds and sends the SDK
 * request on the main queue. When the shared manager is made, it becomes the WeChat and Weibo
 * managers' delegate, which is how their later result codes reach the two toast handlers.
 * resetManager() removes those links before dropping every shared instance.
 */
#include "share/ZunoShareManager.h"

#include <algorithm>
#include <cctype>

#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/gfx/ImageContext.h"
#include "platform/net/HttpClient.h"
#include "share/ZunoQQApiManager.h"
#include "share/ZunoWXApiManager.h"
#include "share/ZunoWeiboApiManager.h"
#include "uikit/ProgressHUD.h"

namespace {

std::shared_ptr<ZunoShareManager>& shareManager() {
  static std::shared_ptr<ZunoShareManager> shared;
  return shared;
}

bool isWebLink(const std::string& link) {
  std::string lower = link.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// The picture at `link`, decoded; null for anything but a complete http(s) picture.
gfx::ImagePtr fetchImage(const std::string& link) {
  if (!isWebLink(link))
    return nullptr;
  net::HttpRequest request;
  request.url = link;
  // The timeout and the byte cap make a slow or huge picture end as no picture, rather than a
  // stuck or oversized share.
  request.timeoutSeconds = ZunoShareManager::kImageFetchTimeout;
  request.maxResponseBytes = ZunoShareManager::kMaxImageBytes;
  net::HttpResult result = net::HttpClient::send(request);
  // A transport failure, any status other than 200, or an empty body each give null, and the share
  // then goes without a picture.
  if (!result.ok() || result.status() != 200 || result.response.body.empty())
    return nullptr;
  const auto* data = reinterpret_cast<const uint8_t*>(result.response.body.data());
  return gfx::Image::decode({data, result.response.body.size()});
}

std::optional<ZunoShareManager::Bytes> jpeg(const gfx::ImagePtr& image, double quality) {
  if (!image)
    return std::nullopt;
  auto bytes = image->encodeJPEG(quality);
  // An encoder that yields no bytes is treated like no picture.
  if (bytes.empty())
    return std::nullopt;
  return bytes;
}

}  // namespace

void ZunoShareManager::sharePlatformType(uint64_t type,
                                         const std::string& title,
                                         const std::string& description,
                                         const std::string& imageURL,
                                         const std::string& shareURL) {
  BASE_DCHECK_MAIN_THREAD();
  // Types 0 and 1 both go to QQ, with 1 marking a QZone share. Types 2 and 3 both go to WeChat as
  // scene 0 and scene 1. Type 4 is Weibo.
  switch (type) {
    case 0:
    case 1:
      sharedManager()->shareToQQWithTitle(title, description, imageURL, shareURL, type == 1);
      break;
    case 2:
    case 3:
      sharedManager()->shareToWeChatWithTitle(title, description, imageURL, shareURL,
                                              type == 2 ? 0 : 1);
      break;
    case 4:
      sharedManager()->shareToSinaWithTitle(title, description, imageURL, shareURL);
      break;
    default:
      break;
  }
}

std::shared_ptr<ZunoShareManager> ZunoShareManager::sharedManager() {
  BASE_DCHECK_MAIN_THREAD();
  if (!shareManager()) {
    shareManager() = std::make_shared<ZunoShareManager>();
    // The delegates are set only when the instance is created, and they remain until
    // resetManager() clears them.
    ZunoWXApiManager::sharedManager()->setWxDelegate(shareManager());
    ZunoWeiboApiManager::sharedManager()->setSinaDelegate(shareManager());
  }
  return shareManager();
}

void ZunoShareManager::resetManager() {
  BASE_DCHECK_MAIN_THREAD();
  // The delegates are cleared before the shared pointer is dropped, so the SDK managers keep no
  // link to a released instance. The SDK managers themselves are reset only after that.
  ZunoWXApiManager::sharedManager()->setWxDelegate({});
  ZunoWeiboApiManager::sharedManager()->setSinaDelegate({});
  shareManager().reset();
  ZunoWXApiManager::resetManager();
  ZunoQQApiManager::resetManager();
  ZunoWeiboApiManager::resetManager();
}

void ZunoShareManager::shareToQQWithTitle(const std::string& title,
                                          const std::string& description,
                                          const std::string& imageURL,
                                          const std::string& shareURL,
                                          bool isQzoneShare) {
  BASE_DCHECK_MAIN_THREAD();
  // If QQ is not installed, isQQAvailable() has already shown its HUD message, and nothing is
  // sent.
  if (!ZunoQQApiManager::isQQAvailable())
    return;
  auto qq = ZunoQQApiManager::sharedManager();
  // Called for its side effect: on first use it registers the app id with the QQ SDK before send()
  // runs.
  qq->oauth();
  // The QZone flag selects a different cflag value. The preview image goes as a link, not as
  // bytes.
  base::Value news = base::Value::dictionary({
      {"type", "news"},
      {"url", shareURL},
      {"title", title},
      {"description", description},
      {"previewImageURL", imageURL},
      {"cflag", isQzoneShare ? 1 : 4},
  });
  int code = ZunoQQApiManager::sdk().send(base::Value::dictionary({{"message", news}}));
  // Success and unknown codes show nothing; failures show an alert.
  qq->handleSendResult(code);
}

void ZunoShareManager::shareToWeChatWithTitle(const std::string& title,
                                              const std::string& description,
                                              const std::string& imageURL,
                                              const std::string& shareURL,
                                              int32_t scene) {
  BASE_DCHECK_MAIN_THREAD();
  if (!ZunoWXApiManager::isWeChatAvailable())
    return;
  fetchThenSend(
      [imageURL] { return weChatThumbnailWithLink(imageURL); },
      [title, description, shareURL, scene](std::optional<Bytes> thumbnail) {
        // Built on the main thread after the fetch. The share link goes in as the video URL.
        base::Value media = base::Value::dictionary({
            {"title", title},
            {"description", description},
            {"mediaTagName", kWeChatMediaTagName},
            {"mediaObject", base::Value::dictionary({{"type", "video"}, {"videoUrl", shareURL}})},
        });
        // Without a thumbnail the message is still sent, just without thumbData.
        if (thumbnail)
          media.set("thumbData", base::Value(std::move(*thumbnail)));
        ZunoWXApiManager::sdk().send(requestWithText(std::nullopt, media, false, scene));
      });
}

void ZunoShareManager::shareToSinaWithTitle(const std::string& title,
                                            const std::string& description,
                                            const std::string& imageURL,
                                            const std::string& shareURL) {
  BASE_DCHECK_MAIN_THREAD();
  if (!ZunoWeiboApiManager::isWeiboAvailable())
    return;
  // The text is built before the fetch, so the background step carries only the image link.
  std::string text = weiboText(title, description, shareURL);
  fetchThenSend(
      [imageURL] { return compressImageWithLink(imageURL); },
      [text](std::optional<Bytes> imageData) {
        base::Value message = base::Value::dictionary({{"text", text}});
        if (imageData)
          message.set("imageData", base::Value(std::move(*imageData)));
        base::Value request = base::Value::dictionary({
            {"message", message},
            {"authRequest",
             base::Value::dictionary({{"redirectURI", kWeiboRedirectURI}, {"scope", "all"}})},
            {"userInfo", base::Value::dictionary({{"ShareFromZunoLive", "Share_TO_Weibo"}})},
        });
        // The token is read at send time on the main thread, so a token stored during the fetch is
        // included. Without a token, the request has no accessToken.
        if (const auto& token = ZunoWeiboApiManager::sharedManager()->sinaAccessToken())
          request.set("accessToken", *token);
        ZunoWeiboApiManager::sdk().send(request);
      });
}

void ZunoShareManager::fetchThenSend(std::function<std::optional<Bytes>()> fetch,
                                     std::function<void(std::optional<Bytes>)> send) {
  // A share button must not freeze the screen for a slow picture: fetch aside, send on main.
  // The message goes even when the manager was reset meanwhile: the user asked for it.
  // `send` moves on to the main queue, so whatever it holds is released there.
  base::DispatchQueue::global()->post([fetch = std::move(fetch), send = std::move(send)]() mutable {
    // The blocking network and encoding work runs here, off the main thread. Its optional result
    // is moved to the main queue.
    auto bytes = fetch();
    base::DispatchQueue::main()->post(
        [send = std::move(send), bytes = std::move(bytes)]() mutable { send(std::move(bytes)); });
  });
}

base::Value ZunoShareManager::requestWithText(const std::optional<std::string>& text,
                                              const base::Value& mediaMessage,
                                              bool bText,
                                              int32_t scene) {
  // bText decides which payload is set, and the other key stays absent. With bText set and no
  // text, "text" is a default Value.
  base::Value request = base::Value::dictionary({{"bText", bText}, {"scene", scene}});
  if (bText)
    request.set("text", text ? base::Value(*text) : base::Value());
  else
    request.set("message", mediaMessage);
  return request;
}

std::optional<ZunoShareManager::Bytes> ZunoShareManager::compressImageWithLink(
    const std::string& link) {
  return jpeg(fetchImage(link), 0.6);
}

gfx::ImagePtr ZunoShareManager::compressImage(const gfx::ImagePtr& image, double width) {
  // A null picture or a zero width gives null, which keeps the height calculation from dividing by
  // zero.
  if (!image || image->size().width <= 0)
    return nullptr;
  // Keeps the aspect ratio: a 400 × 300 picture redrawn at width 100 becomes 100 × 75.
  gfx::Size size{width, image->size().height * width / image->size().width};
  return gfx::ImageContext::draw(size, 1.0, [&](gfx::Canvas& canvas) {
    image->drawInRect(canvas, {0, 0, size.width, size.height});
  });
}

std::optional<ZunoShareManager::Bytes> ZunoShareManager::weChatThumbnailWithLink(
    const std::string& link) {
  gfx::ImagePtr image = fetchImage(link);
  auto thumbnail = jpeg(image, 0.6);
  // Counts whole kilobytes: a 33,791-byte JPEG counts as 32 and is kept, while 33,792 bytes count
  // as 33 and trigger the redraw.
  if (thumbnail && thumbnailNeedsRedraw(thumbnail->size()))
    thumbnail = jpeg(compressImage(image, kThumbnailRedrawWidth), 0.9);
  return thumbnail;
}

std::string ZunoShareManager::weiboText(const std::string& title,
                                        const std::string& description,
                                        const std::string& shareURL) {
  // "A", "B" and "u" give "A\nB\n u".
  return title + "\n" + description + "\n " + shareURL;
}

void ZunoShareManager::didReceiveWechatShareMessageResponse(const sdk::ShareResponse& response) {
  BASE_DCHECK_MAIN_THREAD();
  // Only codes 0, -2 and -4 show a toast; any other code shows nothing.
  switch (response.code) {
    case 0:
      ProgressHUD::showSuccess("分享成功");
      break;
    case -2:
      ProgressHUD::showError("分享已取消");
      break;
    case -4:
      ProgressHUD::showError("授权失败");
      break;
    default:
      break;
  }
}

void ZunoShareManager::didReceiveSinaWeiboShareResponse(const sdk::ShareResponse& response) {
  BASE_DCHECK_MAIN_THREAD();
  // Weibo uses different numbers for the same three toasts (0, -1 and -8); every other code is
  // silent.
  switch (response.code) {
    case 0:
      ProgressHUD::showSuccess("分享成功");
      break;
    case -1:
      ProgressHUD::showError("分享已取消");
      break;
    case -8:
      ProgressHUD::showError("授权失败");
      break;
    default:
      break;
  }
}
