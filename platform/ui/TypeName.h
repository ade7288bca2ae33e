#pragma once

#include <string>
#include <typeinfo>

namespace ui {

// The readable name of a dynamic type without its namespaces ("Label" for ui::Label), as
// descriptions and logs show class names.
std::string unqualifiedTypeName(const std::type_info& type);

}  // namespace ui
