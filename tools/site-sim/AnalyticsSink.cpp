#include "site-sim/AnalyticsSink.h"

#include <deque>
#include <mutex>

#include "platform/base/CheckedMutex.h"

namespace sitesim {

struct AnalyticsSink::State {
  base::CheckedMutex mutex;
  std::vector<Batch> batches GUARDED_BY(mutex);
  size_t requests GUARDED_BY(mutex) = 0;
  // Scripted faults, used in order: a status, or 0 for a closed connection.
  std::deque<int> faults GUARDED_BY(mutex);
};

AnalyticsSink::AnalyticsSink(HttpServer& server, std::string path)
    : path_(std::move(path)), state_(std::make_shared<State>()) {
  // The route holds only a weak pointer, so once the sink is destroyed its route answers 404
  // instead of touching freed state.
  std::weak_ptr<State> weak = state_;
  server.route("POST", path_, [weak](const Request& request) {
    auto state = weak.lock();
    if (!state)
      return Reply::withStatus(404);
    std::lock_guard lock(state->mutex);
    ++state->requests;
    // Faults are taken before the body is read, so a faulted request is counted but never parsed
    // or recorded.
    if (!state->faults.empty()) {
      const int fault = state->faults.front();
      state->faults.pop_front();
      return fault == 0 ? Reply::closeConnection() : Reply::withStatus(fault);
    }
    // A body that says gzip but does not decode is refused, as a real server would.
    const bool saysGzip = request.headerOr("Content-Encoding") == "gzip";
    if (saysGzip && !request.gzipDecoded)
      return Reply::text("body is not gzip data\n", 400);
    Batch batch;
    if (!parseBody(request.body, &batch))
      return Reply::text("malformed report batch\n", 400);
    batch.gzipEncoded = request.gzipDecoded;
    state->batches.push_back(std::move(batch));
    return Reply::text("", 200);
  });
}

AnalyticsSink::~AnalyticsSink() = default;

// Example: "H\x01a\x02b\x02" gives header "H" and records "a" and "b", while "H\x01" alone gives
// no records. Bytes after the last 0x02, or a 0x01 inside a record, return false. *batch is
// written only on success.
bool AnalyticsSink::parseBody(const std::string& body, Batch* batch) {
  const size_t headerEnd = body.find('\x01');
  if (headerEnd == std::string::npos)
    return false;
  Batch parsed;
  parsed.header = body.substr(0, headerEnd);
  size_t start = headerEnd + 1;
  while (start < body.size()) {
    const size_t end = body.find('\x02', start);
    if (end == std::string::npos)
      return false;
    std::string record = body.substr(start, end - start);
    if (record.find('\x01') != std::string::npos)
      return false;
    parsed.records.push_back(std::move(record));
    start = end + 1;
  }
  *batch = std::move(parsed);
  return true;
}

std::vector<AnalyticsSink::Batch> AnalyticsSink::batches() const {
  std::lock_guard lock(state_->mutex);
  return state_->batches;
}

size_t AnalyticsSink::requestCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

// A status of 0 is queued as 500, because 0 in the queue means a closed connection.
void AnalyticsSink::failNext(int status, int times) {
  std::lock_guard lock(state_->mutex);
  for (int i = 0; i < times; ++i)
    state_->faults.push_back(status == 0 ? 500 : status);
}

void AnalyticsSink::dropNext(int times) {
  std::lock_guard lock(state_->mutex);
  for (int i = 0; i < times; ++i)
    state_->faults.push_back(0);
}

void AnalyticsSink::clear() {
  std::lock_guard lock(state_->mutex);
  state_->batches.clear();
  state_->requests = 0;
  state_->faults.clear();
}

}  // namespace sitesim
