/*
 * A blocking test client on a loopback TCP socket, each with its own asio io_context. Bytes read
 * past the current reply wait in pending_, so pipelined replies on one connection come out one per
 * readReply call. readSome and readToEnd hand over pending_ before reading more. signedRequest
 * prepends the key parameters, signs them and sends one request on a connection it asks to close.
 */
#include "RawClient.h"

#include "site-sim/Signature.h"

namespace sitesimtest {

RawClient::RawClient(uint16_t port) : socket_(io_) {
  socket_.connect({asio::ip::make_address("127.0.0.1"), port});
  // no_delay sends each write at once, so timed requests are not held back by the socket.
  socket_.set_option(asio::ip::tcp::no_delay(true));
}

void RawClient::write(const std::string& bytes) {
  asio::write(socket_, asio::buffer(bytes));
}

std::string RawClient::readHead() {
  std::error_code ec;
  // read_until may read past the delimiter; n counts only through "\r\n\r\n", and the rest stays
  // in pending_ as body.
  size_t n = asio::read_until(socket_, asio::dynamic_buffer(pending_), "\r\n\r\n", ec);
  if (ec && n == 0)
    return {};
  std::string head = pending_.substr(0, n);
  pending_.erase(0, n);
  return head;
}

std::string RawClient::readReply() {
  std::string head = readHead();
  size_t length = 0;
  // The header is found by exact spelling and case; without it the reply is taken as head only.
  size_t pos = head.find("Content-Length: ");
  if (pos != std::string::npos)
    length = std::stoul(head.substr(pos + 16));
  std::error_code ec;
  if (pending_.size() < length)
    asio::read(socket_, asio::dynamic_buffer(pending_),
               asio::transfer_exactly(length - pending_.size()), ec);
  std::string body = pending_.substr(0, length);
  // min keeps the erase in range when the read stopped short on an error.
  pending_.erase(0, std::min(length, pending_.size()));
  return head + body;
}

std::string RawClient::readSome(std::error_code& error) {
  if (!pending_.empty()) {
    std::string out;
    out.swap(pending_);
    return out;
  }
  char buffer[65536];
  size_t n = socket_.read_some(asio::buffer(buffer), error);
  return std::string(buffer, n);
}

std::string RawClient::readToEnd() {
  std::string out;
  out.swap(pending_);
  std::error_code ec;
  asio::read(socket_, asio::dynamic_buffer(out), ec);
  return out;
}

std::string signedRequest(uint16_t httpPort,
                          const std::string& method,
                          const std::string& path,
                          const std::string& accessKey,
                          sitesim::Request::Pairs query) {
  // The keys go first, so query[1] is the appkey whose secret signs the request; sign itself is
  // appended last, outside the signed set.
  query.insert(query.begin(),
               {{"access_key", accessKey}, {"appkey", sitesim::Signature::clientKey()}});
  const std::string sign =
      sitesim::Signature::sign(query, *sitesim::Signature::secretFor(query[1].second));
  std::string target = path + "?";
  for (const auto& [name, value] : query)
    target += name + "=" + sitesim::Signature::percentEncode(value) + "&";
  target += "sign=" + sign;
  RawClient http(httpPort);
  http.write(method + " " + target +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  return http.readReply();
}

}  // namespace sitesimtest
