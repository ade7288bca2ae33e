/*
 * Demangles the type name with the C++ ABI demangler, falls back to the raw name if that fails,
 * and keeps only what follows the last "::".
 */
#include "platform/ui/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>

namespace ui {

std::string unqualifiedTypeName(const std::type_info& type) {
  const char* mangled = type.name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled) ? demangled : mangled;
  std::free(demangled);
  const auto pos = name.rfind("::");
  return pos == std::string::npos ? name : name.substr(pos + 2);
}

}  // namespace ui
