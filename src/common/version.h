#pragma once
// The program's name, version and platform, as --version, the product
// window and the answer to a CTCP VERSION give them. The version is the
// project's version in CMakeLists.txt, the one the package is built as.

#ifndef ZOLVO_VERSION
#error "ZOLVO_VERSION comes from the build (CMake's project version)"
#endif

namespace product {

inline constexpr const char* name = "Zolvo";
inline constexpr const char* version = ZOLVO_VERSION;
inline constexpr const char* platform = "Linux";

}  // namespace product
