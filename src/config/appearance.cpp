/*
 * Moves the chat font and the three window colours from the settings file's text into settings(),
 * and writes the font back as text. read_font_and_colors takes one snapshot of the file and
 * changes just the values it can read, so the defaults stay for the rest. font_setting_text writes
 * the form that parse_font_setting reads.
 */
#include "config/appearance.h"

#include "common/text.h"
#include "config/settings.h"


// Indices as the desktop numbers them (black -1, white -2); "Default" has
// none and stands for no colour set.
const std::array<ColorEntry, color_count> color_table = {{
    {"Black", -1},      {"Blue", 1},        {"Red", 2},        {"Pink", 3},
    {"Green", 4},       {"Cyan", 5},        {"Yellow", 6},     {"Dark Gray", 8},
    {"Dark Blue", 9},   {"Dark Red", 10},   {"Dark Pink", 11}, {"Dark Green", 12},
    {"Dark Cyan", 13},  {"Brown", 14},      {"Pale Gray", 15}, {"White", -2},
    {"Default", 0},
}};

std::string font_text(const FontRecord& font) {
  return text::format("%i.%s", fixed_to_points(font.fxPointSize), font.szFacename.c_str());
}

std::string font_setting_text(const FontRecord& font) { return font_text(font) + "."; }

bool parse_font_setting(std::string_view value, FontRecord& font) {
  int points = 0;
  if (scan_ints(value, &points, 1) != 1) return false;
  // Set before the face is looked at: "12.Mono." gives 12 * 65535 = 786420 and "Mono", while "12"
  // or "12.." changes the size and keeps the old face.
  font.fxPointSize = points_to_fixed(points);
  const std::size_t dot = value.find('.');
  if (dot == std::string_view::npos) return true;  // no face read: the old one stays
  std::string_view face = value.substr(dot + 1);
  face = face.substr(0, face.find('.'));
  if (!face.empty()) font.szFacename = text::cut(face, 31);
  return true;
}

void read_font_and_colors() {
  const std::shared_ptr<const IniValues> file = settings_file();
  if (const auto value = file->find("default_font")) parse_font_setting(*value, settings().font);
  const auto read_color = [&file](const char* key, int& into) {
    int index = 0;
    const auto value = file->find(key);
    // A value that does not start with a number leaves the colour as it was.
    if (value && scan_ints(*value, &index, 1) == 1) into = index;
  };
  read_color("foreground_color", settings().foreground_colour);
  read_color("backround_color", settings().background_colour);
  read_color("frame_color", settings().frame_colour);
}
