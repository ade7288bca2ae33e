/*
 * Builds the JSON options every reply is read with, and parses a reply body while it arrives. The
 * transfer thread hands pieces to add(), which appends them to a bounded buffer under mutex_. A
 * parse thread, started with the first piece, pulls them out through next() in batches.
 * batchReady_ wakes the parser once a batch's worth has piled up or the body has ended. roomMade_
 * wakes the writer once the parser has emptied the buffer or refused the body. parsed_ and error_
 * may only be read after end() has joined the thread; refusal(), read() and the destructor all
 * call it first.
 */
#include "request/ZunoReplyReader.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "model/ZunoModelFields.h"
#include "request/ZunoApiV2Base.h"

base::Json::ParseOptions ZunoReplyReader::replyOptions(size_t maxListEntries,
                                                       base::Json::KeptItems kept) {
  base::Json::ParseOptions options;
  options.maxHeldBytes = kMaxHeldBytes;
  options.maxStringCodePoints = ZunoModelFields::kMaxTextCodePoints;
  options.maxArrayItems = maxListEntries;
  options.keptItems = kept;
  // The larger of the two bounds wins. A bound of 10000 entries gives 10000 × 2048 = 20,480,000
  // bytes, above the 8 MiB floor. A bound of 1000 gives 2,048,000, so the 8,388,608-byte floor
  // holds.
  options.maxValueBytes = std::max(kMaxValueBytes, maxListEntries * kValueBytesPerListEntry);
  // A reply whose code is given twice, done and refused, may have done what it refuses: it
  // cannot be believed, and is taken as a reply that cannot be read.
  options.refuseRepeatedKeys = true;
  return options;
}

base::Json::ParseOptions ZunoReplyReader::replyOptions() {
  return replyOptions(ZunoApiV2Base::kDefaultMaxListEntries, base::Json::KeptItems::First);
}

std::string ZunoReplyReader::refusalText(std::string_view name, const std::string& parseError) {
  const std::string reply = "the reply of " + std::string(name);
  // The too-large prefix is cut off, so only the parser's detail follows "holds more than allowed:
  // ".
  if (base::Json::refusedAsTooLarge(parseError))
    return reply + " holds more than allowed: " + parseError.substr(base::Json::kTooLarge.size());
  return reply + " is no JSON" + (parseError.empty() ? std::string() : ": " + parseError);
}

std::string ZunoReplyReader::replyName(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  if (const size_t scheme = url.find("://"); scheme != std::string_view::npos) {
    const size_t path = url.find('/', scheme + 3);
    url = path == std::string_view::npos ? std::string_view("/") : url.substr(path);
  }
  return std::string(url);
}

ZunoReplyReader::ZunoReplyReader(base::Json::ParseOptions options) : options_(std::move(options)) {}

ZunoReplyReader::~ZunoReplyReader() {
  end();
}

bool ZunoReplyReader::add(std::string_view piece) {
  if (!started_) {
    started_ = true;
    // The thread captures `this`, so the reader must not go before it is joined. The destructor's
    // end() does that join.
    parser_ = std::thread([this] { parse(); });
  }
  bool ready = false;
  {
    std::unique_lock lock(mutex_);
    roomMade_.wait(lock, [&] {
      BASE_DCHECK_HELD(mutex_);
      // The test comes before the append, so one large piece may push the buffer past
      // kBufferBytes. The next piece then waits until the parser has taken the buffer.
      return buffer_.size() < kBufferBytes || refused_;
    });
    if (refused_)
      return false;
    const bool wasShort = buffer_.size() < kBatchBytes;
    buffer_.append(piece);
    // Only crossing the batch threshold wakes the parser. For example, 200 KiB held plus a 100 KiB
    // piece makes 300 KiB, which crosses 256 KiB and wakes it. Later pieces while the buffer is
    // still above the threshold wake nobody, because the parser's wait already finds its condition
    // true.
    ready = wasShort && buffer_.size() >= kBatchBytes;
  }
  if (ready)
    batchReady_.notify_one();
  return true;
}

void ZunoReplyReader::end() {
  // There is no thread when no piece came, or when end() has already joined it; either way there
  // is nothing to wait for.
  if (!parser_.joinable())
    return;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  // The wake comes even with less than a batch held, so the parser takes the remainder and then
  // sees the end.
  batchReady_.notify_one();
  parser_.join();
}

std::optional<std::string> ZunoReplyReader::refusal() {
  end();
  // No piece means no parse ran, so there is nothing refused to report.
  if (parsed_ || !started_)
    return std::nullopt;
  return error_;
}

std::optional<base::Value> ZunoReplyReader::takeParsed(std::string* error) {
  if (!parsed_ && error)
    *error = error_;
  // The value is moved out, so a second call returns none.
  return std::exchange(parsed_, std::nullopt);
}

void ZunoReplyReader::attach(net::HttpRequest& request, size_t heldBytes) {
  name_ = replyName(request.url);
  request.bodySink = [this](std::string_view piece) { return add(piece); };
  // A refusal is told with the request's own outcome: the reply named, and why.
  request.bodyVerdict = [this]() -> std::optional<std::string> {
    if (auto refused = refusal())
      return refusalText(name_, *refused);
    return std::nullopt;
  };
  request.sinkAboveBytes = heldBytes;
}

std::optional<base::Value> ZunoReplyReader::read(const net::HttpResult& result,
                                                 std::string* refusalWords) {
  end();
  std::string why;
  std::optional<base::Value> value;
  // There are three outcomes. A transfer error gives words only when its kind is BodyRefused. A
  // sunk body gives the streamed parse. A body held whole is parsed here with the same options.
  if (result.error) {
    if (result.error->kind == net::HttpErrorKind::BodyRefused)
      why = result.error->message;
  } else if (result.response.bodySunk) {
    if (!(value = takeParsed(&why)))
      why = refusalText(name_, why);
  } else if (!(value = base::Json::parse(result.response.body, options_, &why))) {
    why = refusalText(name_, why);
  }
  if (refusalWords)
    *refusalWords = std::move(why);
  return value;
}

bool ZunoReplyReader::next(std::string& batch) {
  {
    std::unique_lock lock(mutex_);
    batchReady_.wait(lock, [&] {
      BASE_DCHECK_HELD(mutex_);
      return buffer_.size() >= kBatchBytes || ended_;
    });
    // The end has come with nothing left, so the parse sees the end of its input.
    if (buffer_.empty())
      return false;
    batch.clear();
    // Clearing and then swapping gives the buffer back the parser's previous string, so its
    // capacity is reused for the next batch.
    std::swap(batch, buffer_);
  }
  roomMade_.notify_one();
  return true;
}

void ZunoReplyReader::parse() {
  parsed_ =
      base::Json::parse([this](std::string& batch) { return next(batch); }, options_, &error_);
  if (!parsed_) {
    // Refused: the transfer stops at its next piece, and what it had given is let go.
    {
      std::lock_guard lock(mutex_);
      refused_ = true;
      // The refusal frees what was buffered. It also sets the flag that makes add() return false,
      // and the notify releases a writer blocked waiting for room.
      buffer_.clear();
      buffer_.shrink_to_fit();
    }
    roomMade_.notify_one();
  }
}
