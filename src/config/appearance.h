#pragma once
// The chat font and the three colours every chat and list window shares:
// the colour table, the font texts of the settings file, and the current
// choice. User-interface thread, except avg_char_width (config/hooks.h).
#include <array>
#include <string>
#include <string_view>

// Whole points and the 16.16 value of the font record convert with 65535.
constexpr int point_factor = 65535;
inline int points_to_fixed(int points) { return points * point_factor; }
inline int fixed_to_points(int fixed) { return fixed / point_factor; }

// A font as the font dialog gives it; the current one is settings().font.
struct FontRecord {
  std::string szFacename;          // up to 31 characters; empty: the desktop's font
  int fxPointSize = 10 * point_factor;
};

// "%i.%s": the font as a window takes it.
std::string font_text(const FontRecord& font);
// "%i.%s.": the font as "default_font" holds it.
std::string font_setting_text(const FontRecord& font);
// Reads "default_font" the way "%i.%[^.]s" does: the number, the dot,
// the face up to the next dot. False when no number leads.
bool parse_font_setting(std::string_view value, FontRecord& font);

// One entry of the colour table: its name and its index.
struct ColorEntry {
  const char* name;  // as the colour dialog offers it
  int index;  // 0 for "Default": no colour set
};
constexpr int color_count = 17;
extern const std::array<ColorEntry, color_count> color_table;
constexpr std::size_t color_name_cap = 19;

// Reads "default_font", "foreground_color", "backround_color" and
// "frame_color" into the current choice (absent keys leave the defaults).
void read_font_and_colors();
