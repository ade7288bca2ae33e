#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "share/WeiboApiMangagerDelegate.h"
#include "share/ZunoWXApiManagerDelegate.h"

// Turns one share request (platform type, title, description, image link, page link) into the
// message of the right share app's SDK, and shows the outcome as a HUD toast or an alert.
// Platform types: 0 QQ, 1 QZone, 2 WeChat chat, 3 WeChat moments, 4 Weibo; any other value
// shares nothing.
//
// Main thread only. The WeChat and Weibo shares first fetch the image link on a background
// queue (http and https only, at most kMaxImageBytes) and send on the main thread when it is
// back; a fetch that fails sends the message without its picture. The QQ shares send at once
// (the QQ app fetches its preview picture itself) and show an alert for a failed send; the
// WeChat and Weibo outcomes come back later, when their app hands a URL back to the
// application, and show as HUD toasts.
//
//   ZunoShareManager::sharePlatformType(2, "#祖诺祖诺直播# 晚安", "播主：小白",
//                                       face, "http://live.example/5201");
class ZunoShareManager : public ZunoWXApiManagerDelegate,
                         public WeiboApiMangagerDelegate,
                         public std::enable_shared_from_this<ZunoShareManager> {
 public:
  using Bytes = std::vector<uint8_t>;

  static constexpr const char* kWeChatMediaTagName = "WECHAT_TAG_JUMP_SHOWRANK";
  static constexpr const char* kWeiboRedirectURI = "https://api.weibo.com/oauth2/default.html";
  // A share picture larger than this is not fetched to the end (the share goes without it).
  static constexpr size_t kMaxImageBytes = size_t{4} << 20;
  static constexpr double kImageFetchTimeout = 15;
  // The WeChat thumbnail: the 0.6-quality JPEG while it is 32 whole kilobytes or less,
  // otherwise a redraw this many points wide at quality 0.9.
  static constexpr size_t kThumbnailMaxKilobytes = 32;
  static constexpr double kThumbnailRedrawWidth = 100;

  static void sharePlatformType(uint64_t type,
                                const std::string& title,
                                const std::string& description,
                                const std::string& imageURL,
                                const std::string& shareURL);

  // Made once; becomes the WeChat and Weibo managers' delegate when made.
  static std::shared_ptr<ZunoShareManager> sharedManager();
  // Drops this and the three SDK managers' shared instances.
  static void resetManager();

  void shareToQQWithTitle(const std::string& title,
                          const std::string& description,
                          const std::string& imageURL,
                          const std::string& shareURL,
                          bool isQzoneShare);
  // `scene` 0 chat, 1 moments.
  void shareToWeChatWithTitle(const std::string& title,
                              const std::string& description,
                              const std::string& imageURL,
                              const std::string& shareURL,
                              int32_t scene);
  void shareToSinaWithTitle(const std::string& title,
                            const std::string& description,
                            const std::string& imageURL,
                            const std::string& shareURL);

  // The WeChat send request: the text when `bText`, else the media message.
  static base::Value requestWithText(const std::optional<std::string>& text,
                                     const base::Value& mediaMessage,
                                     bool bText,
                                     int32_t scene);
  // Fetches the link (blocking; not on the main thread) and answers the picture as JPEG at
  // quality 0.6; none for a link that is not http(s), a failed or oversized fetch, or bytes
  // that are no picture.
  static std::optional<Bytes> compressImageWithLink(const std::string& link);
  // The picture redrawn `width` points wide, its height in proportion, at scale 1.
  static gfx::ImagePtr compressImage(const gfx::ImagePtr& image, double width);
  // The WeChat thumbnail of the picture at `link` (blocking, like compressImageWithLink).
  static std::optional<Bytes> weChatThumbnailWithLink(const std::string& link);
  // Whether a 0.6-quality JPEG of this many bytes is too large for a WeChat thumbnail.
  static bool thumbnailNeedsRedraw(size_t jpegBytes) {
    return jpegBytes / 1024 > kThumbnailMaxKilobytes;
  }
  // "%@\n%@\n %@": title, description and page link, a space before the link.
  static std::string weiboText(const std::string& title,
                               const std::string& description,
                               const std::string& shareURL);

  // ZunoWXApiManagerDelegate, WeiboApiMangagerDelegate: the result toasts.
  void didReceiveWechatShareMessageResponse(const sdk::ShareResponse& response) override;
  void didReceiveSinaWeiboShareResponse(const sdk::ShareResponse& response) override;

 private:
  // Runs `fetch` on a background queue and hands its bytes to `send` on the main thread.
  void fetchThenSend(std::function<std::optional<Bytes>()> fetch,
                     std::function<void(std::optional<Bytes>)> send);
};
