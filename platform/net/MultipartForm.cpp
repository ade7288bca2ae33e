/*
 * Builds a multipart/form-data request body from text fields and file parts, kept in the order
 * they were added. addField and addFile append parts. body() then writes each part as a boundary
 * line, a Content-Disposition header, a Content-Type header for files, a blank line and the raw
 * bytes, and ends with the closing boundary. contentType() gives the matching header value, and
 * applyTo() sets method, body and header together so that all three use the same boundary.
 */
#include "platform/net/MultipartForm.h"

#include <random>

#include "platform/net/HttpClient.h"

namespace net {

namespace {

// Names and file names go between double quotes in the part header: quotes and line breaks
// are escaped as browsers do, so a name from outside cannot end the header early.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"')
      out += "%22";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else
      out += c;
  }
  out += '"';
  return out;
}

// Drops CR and LF so that a caller's content type cannot start a new header line. Every other byte
// passes unchanged.
std::string headerValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != '\r' && c != '\n')
      out += c;
  }
  return out;
}

// Four 32-bit draws from random_device, each written as eight hex digits starting from the lowest
// nibble, give 32 digits after the fixed prefix.
std::string randomBoundary() {
  static const char* kHex = "0123456789abcdef";
  std::random_device rd;
  std::string out = "----CastnovaFormBoundary";
  for (int i = 0; i < 4; ++i) {
    uint32_t r = rd();
    for (int j = 0; j < 8; ++j) {
      out += kHex[r & 0xF];
      r >>= 4;
    }
  }
  return out;
}

}  // namespace

MultipartForm::MultipartForm() : boundary_(randomBoundary()) {}

MultipartForm::MultipartForm(std::string boundary) : boundary_(std::move(boundary)) {}

void MultipartForm::addField(std::string name, std::string value) {
  // A text field has isFile false, so body() writes neither a filename nor a Content-Type for it.
  parts_.push_back(Part{std::move(name), false, {}, {}, std::move(value)});
}

void MultipartForm::addFile(std::string name,
                            std::string filename,
                            std::string contentType,
                            std::string bytes) {
  parts_.push_back(
      Part{std::move(name), true, std::move(filename), std::move(contentType), std::move(bytes)});
}

std::string MultipartForm::contentType() const {
  return "multipart/form-data; boundary=" + boundary_;
}

std::string MultipartForm::body() const {
  std::string out;
  for (const auto& part : parts_) {
    out += "--" + boundary_ + "\r\n";
    out += "Content-Disposition: form-data; name=" + quoted(part.name);
    if (part.isFile)
      out += "; filename=" + quoted(part.filename);
    out += "\r\n";
    if (part.isFile) {
      // An empty content type on a file part falls back to application/octet-stream.
      out += "Content-Type: " +
             headerValue(part.contentType.empty() ? "application/octet-stream" : part.contentType) +
             "\r\n";
    }
    out += "\r\n";
    out += part.bytes;
    // The CRLF after the data lets the next boundary line, or the closing one, start on its own
    // line.
    out += "\r\n";
  }
  // The trailing "--" marks the end of the body. With no parts the body is only this line.
  out += "--" + boundary_ + "--\r\n";
  return out;
}

void MultipartForm::applyTo(HttpRequest& request) const {
  request.method = "POST";
  request.body = body();
  request.headers.set("Content-Type", contentType());
}

}  // namespace net
