#include "irc/mask.h"

namespace irc {

bool mask_match(std::string_view mask, std::string_view text, model::CaseMapping casemapping) {
  constexpr std::size_t none = std::string_view::npos;
  std::size_t m = 0, t = 0;
  // The last "*" seen and where in the text its run ends for now: on a
  // mismatch the run grows by one character and matching resumes after it.
  // Going back to the last star alone is enough, so masks like "*a*a*a*b"
  // cost no more than their length times the text's.
  std::size_t star = none, run_end = 0;
  while (t < text.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      run_end = t;
    } else if (m < mask.size() &&
               (mask[m] == '?' ||
                model::fold_char(casemapping, mask[m]) == model::fold_char(casemapping, text[t]))) {
      ++m;
      ++t;
    } else if (star != none) {
      m = star + 1;
      t = ++run_end;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace irc
