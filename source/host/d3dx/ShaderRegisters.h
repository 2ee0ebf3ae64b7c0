// Gives every global shader constant without an explicit register its own constant register,
// in declaration order, the way model 2.0 pixel shaders number their parameters.
#pragma once

#include <string>

namespace d3dx {

// Returns the source with ": register(cN)" added to each global constant that has none.
// Registers already named by the source are left where they are and skipped.
std::string assignConstantRegisters(const std::string& source);

}  // namespace d3dx
