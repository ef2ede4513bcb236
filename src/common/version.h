#pragma once
// The program's name, version and platform, as --version, the product
// window and the answer to a CTCP VERSION give them.

namespace product {

inline constexpr const char* name = "Zolvo";
inline constexpr const char* version = "1.2o";
inline constexpr const char* platform = "Linux";

}  // namespace product
