/*
 * Collects analytics records in memory and in a per-store file, then uploads them as one gzipped
 * POST of a header record followed by the current batch. addReport() encodes a report through
 * ZunoReportItem and appends it to the batch, or to the waiting list once the batch is full or an
 * upload is running. It then saves and re-arms a single delayed attempt. trySendReport() checks
 * the store's conditions and calls sendReport(), whose request runs on sharedQueue() and whose
 * outcome comes back to the main thread. The store's own loadReport()/saveReport() pick the file;
 * loadReportFile() and saveReportFile() do the work.
 */
#include "service/ZunoReportBase.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include "model/ZunoLiveConfig.h"
#include "model/ZunoServiceHosts.h"
#include "platform/base/AppFolders.h"
#include "platform/base/CheckedMutex.h"
#include "platform/base/Clock.h"
#include "platform/base/FileUtil.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/PropertyList.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakBind.h"
#include "platform/net/HttpClient.h"
#include "service/ZNDeviceModel.h"
#include "service/ZunoDateFormatter.h"
#include "service/ZunoReachability.h"
#include "service/ZunoReportItem.h"

namespace {

// Time limit for one upload request; a request that times out counts as not delivered and the
// batch stays.
constexpr double kUploadTimeoutSeconds = 30.0;

// Guards fixedHeader().
base::CheckedMutex& headerMutex() {
  static base::CheckedMutex m;
  return m;
}

// Process-wide cache of the part of the header after the time; empty until the first
// encodedHeader() and again after resetHeaderForTesting().
std::optional<std::string>& fixedHeader() {
  static std::optional<std::string> header;
  return header;
}

// A negative first-run time in the settings means unset: it becomes now in whole seconds and is
// stored, so later processes stamp the same "fts". The installation text is encoded as a whole, so
// its "=" and "&" go out as %3D and %26.
std::string buildFixedHeader() {
  ZunoLiveConfig& config = ZunoLiveConfig::sharedConfig();
  int64_t firstRun = config.firstRunAppTime();
  if (firstRun < 0) {
    firstRun = static_cast<int64_t>(std::floor(base::Clock::current().wallTime()));
    config.setFirstRunAppTime(firstRun);
  }
  std::string installation =
      "fts=" + ZunoDateFormatter::stringWithReportFormat(static_cast<double>(firstRun)) + "&";
  installation += "proid=1&";
  installation += "chid=AppStore&";
  installation += "pid=41&";
  installation += "brand=Apple&";
  installation += "model=" + ZNDeviceModel::currentModel()->name() + "&";
  installation += "osver=" + ZNDeviceModel::currentSystemVersion();
  std::string fixed = "^^";
  fixed += ZunoReportItem::stringByUriEncode(installation);
  fixed += ZunoReportBase::kHeaderEnd;
  return fixed;
}

}  // namespace

ZunoReportBase::ZunoReportBase() = default;

ZunoReportBase::~ZunoReportBase() {
  pendingTry_.cancel();
}

// Only the fixed part is cached; the leading time is read on every call. The copy is taken under
// the lock, so a concurrent reset cannot change it while it is in use.
std::string ZunoReportBase::encodedHeader() {
  std::string fixed;
  {
    std::lock_guard lock(headerMutex());
    if (!fixedHeader())
      fixedHeader() = buildFixedHeader();
    fixed = *fixedHeader();
  }
  // The time uses the same 14-digit report format that starts each record, so the header reads as
  // the time of the upload, not of the reports.
  return ZunoDateFormatter::stringWithReportFormat(base::Clock::current().wallTime()) + fixed;
}

void ZunoReportBase::resetHeaderForTesting() {
  std::lock_guard lock(headerMutex());
  fixedHeader().reset();
}

base::OperationQueue& ZunoReportBase::sharedQueue() {
  // Allocated once and never deleted, so the queue stays alive for operations still on it
  // regardless of static destruction order.
  static base::OperationQueue* queue = new base::OperationQueue("ZunoReportQueue");
  return *queue;
}

std::filesystem::path ZunoReportBase::reportPath() {
  std::filesystem::path path = base::AppFolders::documents() / "report";
  // Checked on every call, so a folder removed while running is made again before the next read or
  // write.
  if (!base::FileUtil::isFolder(path))
    base::FileUtil::makeFolders(path);
  return path;
}

// Any failure yields an empty string: when the stream cannot be set up, or when deflate does not
// reach the end of the stream.
std::string ZunoReportBase::gzipCompress(std::string_view data) {
  z_stream stream{};
  // 15 window bits + 16: gzip framing rather than zlib's.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    return {};
  std::string out;
  // deflateBound gives the worst-case compressed size for this input, so a single
  // deflate(Z_FINISH) call has room to finish the whole stream.
  out.resize(deflateBound(&stream, static_cast<uLong>(data.size())) + 32);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  const size_t produced = out.size() - stream.avail_out;
  deflateEnd(&stream);
  // Anything other than Z_STREAM_END means the output was not completed, so nothing partial is
  // returned.
  if (result != Z_STREAM_END)
    return {};
  out.resize(produced);
  return out;
}

// Both lists start empty, so a subclass whose loadReport() does nothing begins with an empty
// store.
void ZunoReportBase::init() {
  cachedReports_.clear();
  sendingReports_.clear();
  loadReport();
}

void ZunoReportBase::addReport(const std::string& action, const base::Value& params) {
  // Off the main thread, the work is posted with copies of the action and parameters. The store is
  // held only weakly, so a store dropped before the post runs receives nothing.
  if (base::RunLoop::isMainThread()) {
    addReportOnMain(action, params);
    return;
  }
  std::weak_ptr<ZunoReportBase> weak = weak_from_this();
  base::DispatchQueue::main()->async([weak, action, params] {
    if (auto self = weak.lock())
      self->addReportOnMain(action, params);
  });
}

void ZunoReportBase::addReportOnMain(const std::string& action, const base::Value& params) {
  // An empty action gives no record, so the report is dropped before anything is saved or
  // scheduled.
  std::optional<std::string> record = ZunoReportItem(action, params).encodedString();
  if (!record)
    return;
  // While an upload runs the batch is frozen: new records wait behind it.
  if (sendingReports_.size() < kBatchSize && !isSending())
    sendingReports_.push_back(*record);
  else
    cachedReports_.push_back(*record);
  // The whole store is rewritten after every record; the record argument itself is ignored by the
  // stores' savers.
  saveReport(*record);
  scheduleTrySend();
}

// Cancelling first keeps at most one attempt pending, so reports arriving 1 s apart push the
// attempt back each time; it fires 3 s after the last one.
void ZunoReportBase::scheduleTrySend() {
  pendingTry_.cancel();
  std::weak_ptr<ZunoReportBase> weak = weak_from_this();
  pendingTry_ = base::DispatchQueue::main()->after(
      kSendDelaySeconds, base::bindWeak(weak, &ZunoReportBase::trySendReport));
}

// The sending flag is checked first and set before sendReport(), so an attempt firing during an
// upload returns at once.
void ZunoReportBase::trySendReport() {
  if (isSending())
    return;
  if (!ZunoReachability::isReachable())
    return;
  if (sendingReports_.empty())
    return;
  setSending(true);
  sendReport();
}

void ZunoReportBase::sendReport() {
  std::string body = encodedHeader();
  for (const std::string& record : sendingReports_)
    body += record;

  net::HttpRequest request;
  request.method = "POST";
  request.url = ZunoServiceHosts::url(ZunoSite::Analytics, kUploadPath);
  request.headers.set("Content-Encoding", "gzip");
  // The body is no form; keep the client from labelling it as one.
  request.headers.set("Content-Type", "");
  request.body = gzipCompress(body);
  request.timeoutSeconds = kUploadTimeoutSeconds;
  // The client sends the true Content-Length of the (compressed) body itself.

  const size_t sentCount = sendingReports_.size();
  std::weak_ptr<ZunoReportBase> weak = weak_from_this();
  sharedQueue().addOperation([weak, request = std::move(request), sentCount] {
    const net::HttpResult result = net::HttpClient::send(request);
    // Only a completed request answered with status 200 counts. Any other status or a failed
    // request leaves the batch as it is; the next scheduled attempt retries it.
    const bool delivered = result.ok() && result.status() == 200;
    // The outcome is applied on the main thread in one step, so a report added meanwhile
    // either waits behind the batch or comes after this step, and is never dropped with it.
    base::DispatchQueue::main()->async([weak, sentCount, delivered] {
      if (auto self = weak.lock())
        self->uploadFinished(sentCount, delivered);
    });
  });
}

// The flag is cleared after didSentReport(); the attempt that call schedules runs later on the
// main thread, so it finds the flag already clear.
void ZunoReportBase::uploadFinished(size_t sentCount, bool delivered) {
  if (delivered)
    didSentReport(sentCount);
  setSending(false);
}

// Example: a batch of 10 is delivered while 15 records wait. All 10 are erased, room becomes 10,
// 10 waiting records move into the batch and 5 still wait. The min keeps the erase in range if the
// batch now holds fewer than sentCount.
void ZunoReportBase::didSentReport(size_t sentCount) {
  const size_t sent = std::min(sentCount, sendingReports_.size());
  sendingReports_.erase(sendingReports_.begin(), sendingReports_.begin() + static_cast<long>(sent));
  // Room is zero when the batch already holds ten or more, so nothing moves in that case.
  const size_t room = kBatchSize > sendingReports_.size() ? kBatchSize - sendingReports_.size() : 0;
  const size_t moved = std::min(room, cachedReports_.size());
  sendingReports_.insert(sendingReports_.end(), cachedReports_.begin(),
                         cachedReports_.begin() + static_cast<long>(moved));
  cachedReports_.erase(cachedReports_.begin(), cachedReports_.begin() + static_cast<long>(moved));
  saveReport({});
  // A fresh attempt is armed so records moved into the batch go out without waiting for another
  // report.
  scheduleTrySend();
}

// A missing file, an unreadable file or a root that is not an array all leave the store empty.
void ZunoReportBase::loadReportFile(const std::filesystem::path& path) {
  cachedReports_.clear();
  sendingReports_.clear();
  if (!base::FileUtil::isFile(path))
    return;
  // Records that cannot be read are lost as records past their age are: reporting goes on.
  std::optional<base::Value> root = base::PropertyList::readFile(path);
  if (!root || !root->isArray())
    return;
  std::vector<std::string> records;
  for (const base::Value& item : root->arrayItems()) {
    // Only texts can be records; anything else in the file is not ours to send.
    if (item.isString())
      records.push_back(item.string());
  }
  // Records are dropped only from the head, and dropping stops at the first one that is short, has
  // an unreadable time or is younger than seven days. Example: with ages 8 d, 9 d, 1 d and 10 d,
  // the first two go and the last two stay.
  const double cutOff = base::Clock::current().wallTime() - kMaxRecordAgeSeconds;
  size_t first = 0;
  for (; first < records.size(); ++first) {
    const std::string& record = records[first];
    // A text under 14 characters cannot hold the time stamp; it stops the drop and is kept.
    if (record.size() < 14)
      break;
    std::optional<double> time = ZunoDateFormatter::dateFromString(
        std::string_view(record).substr(0, 14), ZunoDateFormatter::kReportPattern);
    if (!time || *time >= cutOff)
      break;
  }
  // The first ten surviving records form the batch and the rest wait, as addReport() would have
  // split them.
  for (size_t i = first; i < records.size(); ++i) {
    if (sendingReports_.size() < kBatchSize)
      sendingReports_.push_back(std::move(records[i]));
    else
      cachedReports_.push_back(std::move(records[i]));
  }
}

// The batch is written first and the waiting records after it, so a reload puts the same records
// at the front.
void ZunoReportBase::saveReportFile(const std::filesystem::path& path) const {
  base::Value::Array all;
  all.reserve(sendingReports_.size() + cachedReports_.size());
  for (const std::string& record : sendingReports_)
    all.emplace_back(record);
  for (const std::string& record : cachedReports_)
    all.emplace_back(record);
  // A failed write leaves the lists in memory as they are; the next change writes again.
  base::PropertyList::writeFile(path, base::Value(std::move(all)));
}
