/*
 * Folds and compares names byte by byte through fold_char, and reads a CASEMAPPING value by exact
 * match.
 */
#include "model/casemapping.h"

namespace model {

std::string fold(CaseMapping m, std::string_view s) {
  std::string out(s);
  for (char& c : out) c = fold_char(m, c);
  return out;
}

bool same(CaseMapping m, std::string_view a, std::string_view b) {
  // Folding turns one byte into one byte, so names of different lengths cannot be equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold_char(m, a[i]) != fold_char(m, b[i])) return false;
  return true;
}

CaseMapping parse_casemapping(std::string_view value) {
  if (value == "ascii") return CaseMapping::ascii;
  if (value == "rfc1459-strict" || value == "strict-rfc1459") return CaseMapping::rfc1459_strict;
  return CaseMapping::rfc1459;
}

}  // namespace model
