/*
 * Returns base::Crypto::md5Hex of the text unchanged.
 */
#include "splash_component/ZunoCCHelper.h"

#include "platform/base/Crypto.h"

std::string ZunoCCHelper::md5StringForString(std::string_view text) {
  return base::Crypto::md5Hex(text);
}
