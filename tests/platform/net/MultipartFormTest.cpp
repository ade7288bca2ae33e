#include <gtest/gtest.h>

#include "platform/net/HttpClient.h"
#include "platform/net/MultipartForm.h"

namespace {

TEST(MultipartFormTest, WritesPartsInOrderWithFixedBoundary) {
  net::MultipartForm form("XyZ");
  form.addField("title", "hello");
  form.addFile("img_file", "a.jpg", "image/jpeg", std::string("\xFF\xD8\0\r\n", 5));
  const std::string expected =
      "--XyZ\r\n"
      "Content-Disposition: form-data; name=\"title\"\r\n"
      "\r\n"
      "hello\r\n"
      "--XyZ\r\n"
      "Content-Disposition: form-data; name=\"img_file\"; filename=\"a.jpg\"\r\n"
      "Content-Type: image/jpeg\r\n"
      "\r\n" +
      std::string("\xFF\xD8\0\r\n", 5) +
      "\r\n"
      "--XyZ--\r\n";
  EXPECT_EQ(form.body(), expected);
  EXPECT_EQ(form.contentType(), "multipart/form-data; boundary=XyZ");
}

TEST(MultipartFormTest, EscapesQuotesAndLineBreaksInNames) {
  net::MultipartForm form("b");
  form.addFile("n\"x", "evil\"\r\nX-Injected: 1.txt", "text/plain\r\nX: y", "data");
  std::string body = form.body();
  EXPECT_NE(body.find("name=\"n%22x\"; filename=\"evil%22%0D%0AX-Injected: 1.txt\""),
            std::string::npos);
  EXPECT_EQ(body.find("\r\nX-Injected"), std::string::npos);
  EXPECT_NE(body.find("Content-Type: text/plainX: y\r\n"), std::string::npos);
}

TEST(MultipartFormTest, RandomBoundariesDifferAndApplySetsRequest) {
  net::MultipartForm a, b;
  EXPECT_NE(a.boundary(), b.boundary());
  EXPECT_GE(a.boundary().size(), 32u);

  net::HttpRequest request;
  request.headers.add("content-type", "text/plain");
  a.addField("k", "v");
  a.applyTo(request);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, a.body());
  EXPECT_EQ(request.headers.values("Content-Type"), std::vector<std::string>{a.contentType()});
}

}  // namespace
