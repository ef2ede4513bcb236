#include "windows/ui/nick_colours.h"

#include <cmath>
#include <cstdint>

#include "windows/ui/colour_delegate.h"

namespace {

// Relative luminance of an sRGB colour.
double luminance(const QColor& c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double distance(const QColor& a, const QColor& b) {
  const int r = a.red() - b.red(), g = a.green() - b.green(), bl = a.blue() - b.blue();
  return std::sqrt(double(r * r + g * g + bl * bl));
}

// Each hue in a dark shade (for light backgrounds) and a light one (for
// dark backgrounds). No plain red: that is how highlights look.
struct Hue {
  QRgb dark, light;
};
constexpr Hue hues[] = {
    {0x0000c8, 0x6e96ff},  // blue
    {0x008200, 0x5adc5a},  // green
    {0x964b00, 0xdca05a},  // brown
    {0x8200a0, 0xc882ff},  // purple
    {0xc85f00, 0xffaa3c},  // orange
    {0x008080, 0x3cd2d2},  // teal
    {0x0064aa, 0x5abeff},  // sky
    {0xb40078, 0xff6ec8},  // magenta
    {0x6e6e00, 0xd2d250},  // olive
    {0x503cc8, 0xa096ff},  // violet
    {0x1e6e3c, 0x78e696},  // forest
    {0x46505a, 0xb4bed2},  // slate
    {0x783264, 0xdc96c8},  // plum
    {0x007858, 0x46dcaa},  // sea
    {0x966e00, 0xf0c83c},  // gold
    {0x5a3c1e, 0xc8aa8c},  // umber
};

constexpr double readable = 3.0;
// Closer than this to the highlight colour, a nickname would read as a
// highlight.
constexpr double like_highlight = 90;

}  // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<QColor> nick_palette(const QColor& background) {
  const QColor highlight = highlight_colour(background);
  std::vector<QColor> palette;
  for (const Hue& hue : hues) {
    const QColor dark = QColor::fromRgb(hue.dark), light = QColor::fromRgb(hue.light);
    const QColor best =
        contrast_ratio(dark, background) >= contrast_ratio(light, background) ? dark : light;
    if (contrast_ratio(best, background) < readable) continue;
    if (distance(best, highlight) < like_highlight) continue;
    palette.push_back(best);
  }
  return palette;
}

QColor nick_colour(std::string_view folded_nick, const std::vector<QColor>& palette) {
  if (palette.empty() || folded_nick.empty()) return QColor();
  // FNV-1a: the same on every machine and in every run.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : folded_nick) {
    hash ^= c;
    hash *= 16777619u;
  }
  return palette[hash % palette.size()];
}

QColor link_colour(const QColor& background) {
  const QColor dark(0, 70, 200), light(120, 175, 255);
  const QColor blue = contrast_ratio(dark, background) >= contrast_ratio(light, background) ? dark : light;
  if (contrast_ratio(blue, background) >= readable) return blue;
  // No blue reads there (a mid grey): black or white, the underline says
  // it is a link.
  return contrast_ratio(Qt::black, background) >= contrast_ratio(Qt::white, background) ? QColor(Qt::black)
                                                                                         : QColor(Qt::white);
}
