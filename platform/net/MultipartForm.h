#pragma once

#include <string>
#include <vector>

namespace net {

struct HttpRequest;

// A multipart/form-data body: text fields and file parts, in the order added.
class MultipartForm {
 public:
  // A random boundary of 32 hexadecimal digits after a fixed prefix.
  MultipartForm();
  explicit MultipartForm(std::string boundary);

  void addField(std::string name, std::string value);
  void addFile(std::string name, std::string filename, std::string contentType, std::string bytes);

  const std::string& boundary() const { return boundary_; }
  // "multipart/form-data; boundary=..."
  std::string contentType() const;
  std::string body() const;
  // Makes `request` a POST carrying this form (body and Content-Type).
  void applyTo(HttpRequest& request) const;

  size_t partCount() const { return parts_.size(); }

 private:
  struct Part {
    std::string name;
    bool isFile = false;
    std::string filename;
    std::string contentType;
    std::string bytes;
  };
  std::string boundary_;
  std::vector<Part> parts_;
};

}  // namespace net
