#pragma once
// Masks as servers and users write them ("*!*@*.example.net", "bob?"):
// "*" stands for any run of characters, none included, "?" for exactly one,
// and every other character for itself under the network's casemapping.
// Brackets are plain characters: "cool[guy]" is a nickname, not a set.
#include <string_view>

#include "model/casemapping.h"

namespace irc {

bool mask_match(std::string_view mask, std::string_view text,
                model::CaseMapping casemapping = model::CaseMapping::rfc1459);

}  // namespace irc
