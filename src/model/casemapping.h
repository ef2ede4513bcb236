#pragma once
// How a network compares channel names and nicknames. IRC servers fold
// case their own way (CASEMAPPING in the 005 reply): under the RFC's
// rule "[]\~" are the lower-case forms of "{}|^", so "#Chan[x]" and
// "#chan{X}" are one channel. Folding only ASCII letters would keep two
// records for one person.
#include <string>
#include <string_view>

namespace model {

enum class CaseMapping { ascii, rfc1459, rfc1459_strict };

// The byte folded as the mapping says (upper to lower case). Inline: every
// name of every event goes through it.
inline char fold_char(CaseMapping m, char c) {
  if (c >= 'A' && c <= 'Z') return char(c - 'A' + 'a');
  if (m == CaseMapping::ascii) return c;
  switch (c) {
    case '[': return '{';
    case ']': return '}';
    case '\\': return '|';
    case '~': return m == CaseMapping::rfc1459 ? '^' : c;
    default: return c;
  }
}

std::string fold(CaseMapping m, std::string_view s);
bool same(CaseMapping m, std::string_view a, std::string_view b);

// The CASEMAPPING value as a mapping. A value this program does not know
// (rfc7613 and the like) falls back to rfc1459, which every server treats
// at least as loosely for the names that matter.
CaseMapping parse_casemapping(std::string_view value);

}  // namespace model
