/*
 * Splits a line holding mIRC control bytes into runs of evenly styled text, and maps colour
 * numbers to RGB values. colour_runs walks the bytes once with the current look held in one
 * ColourRun: a control byte first closes the run so far, then changes the look for the text after
 * it. Runs carry colour numbers, which mirc_rgb translates separately.
 */
#include "windows/colors.h"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Reads one or two digits at line[i]; -2 when there are none.
int read_number(std::string_view line, std::size_t& i) {
  if (i >= line.size() || !digit(line[i])) return -2;
  int n = line[i++] - '0';
  // Stops after two digits, so "123" gives 12 and leaves the 3 as text; "04" gives 4.
  if (i < line.size() && digit(line[i])) n = n * 10 + (line[i++] - '0');
  return n;
}

}  // namespace

bool has_format_codes(std::string_view line) {
  // These are the six codes colour_runs acts on; a code added there belongs here too.
  for (char c : line)
    if (c == 2 || c == 3 || c == 15 || c == 22 || c == 29 || c == 31) return true;
  return false;
}

std::vector<ColourRun> colour_runs(std::string_view line) {
  std::vector<ColourRun> runs;
  ColourRun cur;
  // Keeps the look and clears only the text. The empty check stops adjacent codes, such as bold
  // then italic, from producing empty runs.
  auto start_new = [&] {
    if (!cur.text.empty()) runs.push_back(cur);
    cur.text.clear();
  };
  for (std::size_t i = 0; i < line.size();) {
    const unsigned char c = static_cast<unsigned char>(line[i++]);
    switch (c) {
      case 2: start_new(); cur.bold = !cur.bold; break;
      case 29: start_new(); cur.italic = !cur.italic; break;
      case 31: start_new(); cur.underline = !cur.underline; break;
      case 22: start_new(); cur.reverse = !cur.reverse; break;
      case 15: start_new(); cur = ColourRun{}; break;
      case 3: {
        start_new();
        const int fg = read_number(line, i);
        if (fg == -2) {  // a lone colour code ends the colours
          cur.fg = cur.bg = -1;
          break;
        }
        // Two digits reach 99 at most, so only 99 becomes -1. Without a comma and digit the
        // background stays: after "4,2" a later "7" gives 7 on 2.
        cur.fg = fg > 98 ? -1 : fg;
        // A comma counts only when a digit follows it; otherwise it is text.
        if (i + 1 < line.size() && line[i] == ',' && digit(line[i + 1])) {
          ++i;
          const int bg = read_number(line, i);
          cur.bg = bg > 98 ? -1 : bg;
        }
        break;
      }
      case '\n':
      case '\r':
      case '\t':
        cur.text += ' ';
        break;
      default:
        // c is unsigned, so the bytes of UTF-8 letters, 0x80 and up, pass through unchanged.
        if (c >= 32 || c >= 0x80) cur.text += static_cast<char>(c);
        break;  // other control bytes are dropped
    }
  }
  if (!cur.text.empty()) runs.push_back(cur);
  return runs;
}

int mirc_rgb(int n) {
  static const int classic[16] = {0xFFFFFF, 0x000000, 0x00007F, 0x009300, 0xFF0000, 0x7F0000,
                                  0x9C009C, 0xFC7F00, 0xFFFF00, 0x00FC00, 0x009393, 0x00FFFF,
                                  0x0000FC, 0xFF00FF, 0x7F7F7F, 0xD2D2D2};
  static const int extended[83] = {
      0x470000, 0x472100, 0x474700, 0x324700, 0x004700, 0x00472c, 0x004747, 0x002747, 0x000047,
      0x2e0047, 0x470047, 0x47002a, 0x740000, 0x743a00, 0x747400, 0x517400, 0x007400, 0x007449,
      0x007474, 0x004074, 0x000074, 0x4b0074, 0x740074, 0x740045, 0xb50000, 0xb56300, 0xb5b500,
      0x7db500, 0x00b500, 0x00b571, 0x00b5b5, 0x0063b5, 0x0000b5, 0x7500b5, 0xb500b5, 0xb5006b,
      0xff0000, 0xff8c00, 0xffff00, 0xb2ff00, 0x00ff00, 0x00ffa0, 0x00ffff, 0x008cff, 0x0000ff,
      0xa500ff, 0xff00ff, 0xff0098, 0xff5959, 0xffb459, 0xffff71, 0xcfff60, 0x6fff6f, 0x65ffc9,
      0x6dffff, 0x59b4ff, 0x5959ff, 0xc459ff, 0xff66ff, 0xff59bc, 0xff9c9c, 0xffd39c, 0xffff9c,
      0xe2ff9c, 0x9cff9c, 0x9cffdb, 0x9cffff, 0x9cd3ff, 0x9c9cff, 0xdc9cff, 0xff9cff, 0xff94d3,
      0x000000, 0x131313, 0x282828, 0x363636, 0x4d4d4d, 0x656565, 0x818181, 0x9f9f9f, 0xbcbcbc,
      0xe2e2e2, 0xffffff};
  if (n >= 0 && n < 16) return classic[n];
  // Colour 16 reads extended[0] and 98 reads extended[82], the last entry.
  if (n >= 16 && n < 99) return extended[n - 16];
  return -1;
}
