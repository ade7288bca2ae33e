#include "request/ZunoReplyReader.h"

#include <mutex>
#include <utility>

ZunoReplyReader::ZunoReplyReader(base::Json::ParseOptions options) : options_(std::move(options)) {}

ZunoReplyReader::~ZunoReplyReader() {
  end();
}

bool ZunoReplyReader::add(std::string_view piece) {
  if (!parser_.joinable())
    parser_ = std::thread([this] { parse(); });
  bool ready = false;
  {
    std::unique_lock lock(mutex_);
    roomMade_.wait(lock, [&] {
      BASE_DCHECK_HELD(mutex_);
      return buffer_.size() < kBufferBytes;
    });
    const bool wasShort = buffer_.size() < kBatchBytes;
    buffer_.append(piece);
    ready = wasShort && buffer_.size() >= kBatchBytes;
  }
  if (ready)
    batchReady_.notify_one();
  return true;
}

void ZunoReplyReader::end() {
  if (!parser_.joinable())
    return;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  batchReady_.notify_one();
  parser_.join();
}

std::optional<base::Value> ZunoReplyReader::takeParsed(std::string* error) {
  if (!parsed_ && error)
    *error = error_;
  return std::exchange(parsed_, std::nullopt);
}

bool ZunoReplyReader::next(std::string& batch) {
  {
    std::unique_lock lock(mutex_);
    batchReady_.wait(lock, [&] {
      BASE_DCHECK_HELD(mutex_);
      return buffer_.size() >= kBatchBytes || ended_;
    });
    if (buffer_.empty())
      return false;
    batch.clear();
    std::swap(batch, buffer_);
  }
  roomMade_.notify_one();
  return true;
}

void ZunoReplyReader::parse() {
  parsed_ =
      base::Json::parse([this](std::string& batch) { return next(batch); }, options_, &error_);
  // A parse that stopped early leaves the rest of the body to be read and dropped: the
  // transfer goes on to its end, and says itself whether it ended well.
  std::string rest;
  while (next(rest)) {
  }
}
