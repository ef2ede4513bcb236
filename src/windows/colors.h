#pragma once
// mIRC formatting codes as runs of text with one look each: bold (2),
// italic (29), underline (31), reverse (22), plain (15) and colour (3,
// followed by up to two digits, and a comma with up to two more for the
// background). Colours 0-15 are the classic sixteen, 16-98 the extended
// ones, 99 the default.
#include <string>
#include <string_view>
#include <vector>

struct ColourRun {
  std::string text;
  bool bold = false, italic = false, underline = false, reverse = false;
  int fg = -1, bg = -1;  // -1: the window's own colour
  bool operator==(const ColourRun&) const = default;
};

std::vector<ColourRun> colour_runs(std::string_view line);
// True when the line holds any formatting code.
bool has_format_codes(std::string_view line);
// The RGB value of mIRC colour n (0-98); -1 for 99 and anything else.
int mirc_rgb(int n);
