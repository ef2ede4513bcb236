#pragma once
// A server password travels in one PASS line: "PASS ", the password and
// CR LF in the protocol's 512 bytes. A longer one would be cut and the
// login fail for no reason the person could see, so it is refused where it
// is entered and at connect, saying why.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/text.h"

inline constexpr std::size_t pass_password_max = 512 - 5 - 2;

// Why `password` cannot be sent ("the password is too long: ..."), for
// the caller to put after what it names; empty when it fits.
inline std::string password_refusal(std::string_view password) {
  if (password.size() <= pass_password_max) return {};
  return text::format("the password is too long: a server password can be at most %zu bytes "
                      "(one PASS line)",
                      pass_password_max);
}
