/*
 * Loads web pictures through one store for the whole process, holding decoded pictures, failed
 * URLs and the URL each view last asked for. setImage and downloadImage screen the URL, then fetch
 * downloads and decodes on a global queue and returns to the main queue to update the store and
 * call back. setImage's callback sets the picture only if the view still wants that URL.
 * downloadImage also writes the decoded bytes to a file named by the MD5 of the URL, which
 * cachedImageForUrlStr reads back.
 */
#include "uikit/ZunoWebImage.h"

#include <map>
#include <set>

#include "platform/base/AppFolders.h"
#include "platform/base/Crypto.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/FileUtil.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

namespace {

// Main thread only: every call comes from there, and downloads hand their pictures back there.
struct Store {
  std::map<std::string, gfx::ImagePtr> cache;
  std::set<std::string> failed;
  // The URL each view asked for last; an older download does not overwrite a newer one.
  std::map<const ui::ImageView*, std::string> wanted;
};

Store& store() {
  // Allocated once and never freed, so the memory-warning observer can point at it for the whole
  // run.
  static Store* s = [] {
    auto* made = new Store;
    // Decoded pictures are given back on memory pressure, like the kit's other caches.
    base::NotificationCenter::defaultCenter().addObserver(
        made, ui::kApplicationDidReceiveMemoryWarningNotification, nullptr,
        [made](const base::Notification&) { made->cache.clear(); }, base::DispatchQueue::main());
    return made;
  }();
  return *s;
}

constexpr size_t kMaxCached = 200;

}  // namespace

gfx::ImagePtr ZunoWebImage::cachedImage(const std::string& url) {
  BASE_DCHECK_MAIN_THREAD();
  auto it = store().cache.find(url);
  return it == store().cache.end() ? nullptr : it->second;
}

void ZunoWebImage::clearMemory() {
  BASE_DCHECK_MAIN_THREAD();
  store().cache.clear();
}

void ZunoWebImage::setImage(const std::shared_ptr<ui::ImageView>& view,
                            const std::string& url,
                            gfx::ImagePtr placeholder,
                            uint32_t options,
                            std::function<void(gfx::ImagePtr)> completion) {
  BASE_DCHECK_MAIN_THREAD();
  if (!view)
    return;
  if (placeholder)
    view->setImage(placeholder);
  // Recorded before the cache check, so even a cache hit outdates a download still running for an
  // earlier URL of this view.
  store().wanted[view.get()] = url;
  if (auto hit = cachedImage(url)) {
    view->setImage(hit);
    if (completion)
      completion(hit);
    return;
  }
  // Only http and https URLs are fetched; rfind at position 0 tests the prefix. Other URLs, and
  // URLs that failed before when RetryFailed is not set, answer null later on the main queue.
  const bool schemeOk = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
  if (!schemeOk || ((options & RetryFailed) == 0 && store().failed.count(url))) {
    if (completion)
      base::DispatchQueue::main()->async([completion] { completion(nullptr); });
    return;
  }
  std::weak_ptr<ui::ImageView> weak = view;
  // The raw pointer is only used as a map key and is never dereferenced.
  const ui::ImageView* key = view.get();
  fetch(url, options, false, [weak, key, url, completion](gfx::ImagePtr image) {
    auto target = weak.lock();
    auto it = store().wanted.find(key);
    // The picture is set only if the view still exists and its latest request is this URL, so a
    // cell reused for URL B ignores A's late answer. The completion runs in either case.
    const bool current = target && it != store().wanted.end() && it->second == url;
    if (current)
      store().wanted.erase(it);
    if (current && image)
      target->setImage(image);
    if (completion)
      completion(image);
  });
}

void ZunoWebImage::fetch(const std::string& url,
                         uint32_t options,
                         bool keepOnDisk,
                         std::function<void(gfx::ImagePtr)> done) {
  // The scale is read on the main thread and captured, so the worker only downloads and decodes.
  const double scale = ui::Screen::main().scale();
  auto queue = base::DispatchQueue::global((options & LowPriority) ? base::QueuePriority::Low
                                                                   : base::QueuePriority::Default);
  // The completion may hold a view: it moves on to the main queue, so that the last reference
  // is never dropped here on the worker.
  queue->async([url, scale, keepOnDisk, done = std::move(done)]() mutable {
    net::HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 30;
    // A limit of 16 MiB (16 << 20 bytes), the same cap cachedImageForUrlStr uses when reading the
    // file back.
    request.maxResponseBytes = size_t{16} << 20;
    const net::HttpResult result = net::HttpClient::send(request);
    gfx::ImagePtr image;
    // A failure, a status other than 200, or a body that does not decode leaves image null, and
    // the main-queue step then records the URL as failed.
    if (result.ok() && result.status() == 200) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(result.response.body.data());
      image = gfx::Image::decode({bytes, result.response.body.size()}, scale);
      // Only bytes that decoded go to disk, so a later run never reads an error page back.
      if (image && keepOnDisk) {
        const auto path = defaultCachePathForKey(cacheKeyForURL(url));
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        base::FileUtil::writeFileAtomically(path, result.response.body);
      }
    }
    base::DispatchQueue::main()->async([url, image, done = std::move(done)] {
      if (image) {
        // Reaching 200 entries empties the whole cache before the insert, so the 201st distinct
        // picture leaves a cache of one.
        if (store().cache.size() >= kMaxCached)
          store().cache.clear();
        store().cache[url] = image;
        // A success takes the URL off the failed set, so later calls without RetryFailed may fetch
        // it again.
        store().failed.erase(url);
      } else {
        store().failed.insert(url);
      }
      if (done)
        done(image);
    });
  });
}

void ZunoWebImage::downloadImage(const std::string& url,
                                 uint32_t options,
                                 std::function<void(gfx::ImagePtr)> completion) {
  BASE_DCHECK_MAIN_THREAD();
  const bool schemeOk = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
  if (!schemeOk || ((options & RetryFailed) == 0 && store().failed.count(url))) {
    if (completion)
      base::DispatchQueue::main()->async([completion] { completion(nullptr); });
    return;
  }
  fetch(url, options, true, std::move(completion));
}

std::string ZunoWebImage::cacheKeyForURL(const std::string& url) {
  return url;
}

std::filesystem::path ZunoWebImage::defaultCachePathForKey(const std::string& key) {
  // The MD5 hex of the key gives a file name of fixed length.
  return base::AppFolders::caches() / "ZunoWebImageCache" / base::Crypto::md5Hex(key);
}

gfx::ImagePtr ZunoWebImage::cachedImageForUrlStr(const std::string& url) {
  // An empty URL answers null before either cache is touched.
  if (url.empty())
    return nullptr;
  const std::string key = cacheKeyForURL(url);
  if (auto hit = cachedImage(key))
    return hit;
  const auto path = defaultCachePathForKey(key);
  if (!base::FileUtil::isFile(path))
    return nullptr;
  // A cached copy that cannot be read is a miss: the picture is fetched again.
  auto bytes = base::FileUtil::readFile(path, nullptr, uint64_t{16} << 20);
  if (!bytes)
    return nullptr;
  return gfx::Image::decode({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()},
                            ui::Screen::main().scale());
}
