// Page text from downloaded HTML: any bytes must give some text, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/WebView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string html(reinterpret_cast<const char*>(data), size);
  const auto page = ui::WebView::extract(html, "https://site.example/docs/page.html");
  for (const auto& link : page.links) {
    (void)ui::WebView::resolve("https://site.example/docs/page.html", link.url);
  }
  return 0;
}
