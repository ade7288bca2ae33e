/*
 * Streams a regular file through OpenSSL's MD5 and returns the digest as lower-case hex. It
 * returns nullopt on any open, file-type or read failure.
 */
#include "splash_component/FileMD5Hash.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

std::optional<std::string> FileMD5Hash::computeMD5HashOfFileInPath(
    const std::filesystem::path& path) {
  // Opened non-blocking and checked before reading: a FIFO where a file belongs must not wait
  // for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // Once fdopen succeeds, the FILE owns the descriptor and fclose closes it; fd is closed by hand
  // only when fdopen fails.
  std::unique_ptr<FILE, int (*)(FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
  if (!file) {
    ::close(fd);
    return std::nullopt;
  }
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
    return std::nullopt;
  unsigned char buffer[4096];
  for (;;) {
    size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    if (n > 0)
      EVP_DigestUpdate(ctx.get(), buffer, n);
    // A short read means end of file or an error, and ferror tells the two apart. A 10000-byte
    // file reads as 4096, 4096, then 1808; an 8192-byte file ends on a read of 0.
    if (n < sizeof buffer) {
      if (std::ferror(file.get()))
        return std::nullopt;
      break;
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  static const char* hex = "0123456789abcdef";
  std::string out;
  // Each byte becomes two characters, high nibble first: 0xa5 gives "a5".
  for (unsigned i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}
