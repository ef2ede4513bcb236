#pragma once
// Nickname colours: each speaker's nickname in a colour of its own, the
// same for the same person in every window and every run, chosen from a
// palette readable on the chat's background.
#include <QColor>
#include <QStringView>

#include <string_view>
#include <vector>

// The contrast between two colours as WCAG defines it: 1 (none) to 21
// (black on white).
double contrast_ratio(const QColor& a, const QColor& b);

// The colours nicknames are drawn in on `background`: up to sixteen hues,
// each in the shade that stands out more on it, without those that stand
// out too little (under 3:1) or look like the highlight colour. Empty when
// none is readable (a mid-grey background): nicknames keep the text colour.
std::vector<QColor> nick_palette(const QColor& background);

// The colour of a nickname folded under its network's casemapping: a
// stable hash of the folded bytes into the palette (empty: invalid).
QColor nick_colour(std::string_view folded_nick, const std::vector<QColor>& palette);

// The colour links are drawn in on `background`: a blue that reads on it
// (3:1), else black or white.
QColor link_colour(const QColor& background);

// Where the nickname of a line's person stands in the layout's text (its
// characters; length 0: nobody).
struct SpeakerSpan {
  int start = 0;
  int length = 0;
  bool operator==(const SpeakerSpan&) const = default;
};
