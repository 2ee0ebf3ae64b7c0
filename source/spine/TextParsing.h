// Small text helpers shared by the runtime's readers.
#pragma once

#include <string>
#include <string_view>

namespace skel {

std::string_view trimText(std::string_view text);
// An optional '-' and decimal digits only, within -limit..limit.
bool parseWholeNumber(std::string_view text, int limit, int* out);

}  // namespace skel
