/*
 * Picks the reading from the bytes alone, trying ASCII, then UTF-8, then Windows-1252, so callers
 * pass no charset.
 */
#include "windows/ui/text_codec.h"

#include "common/text.h"

namespace {

bool all_ascii(std::string_view bytes) {
  // Unsigned matters: as a signed char, byte 0xE9 would be negative and pass for ASCII.
  for (unsigned char c : bytes)
    if (c >= 0x80) return false;
  return true;
}

QString decode_bytes(std::string_view bytes) {
  if (all_ascii(bytes)) return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
  // Must precede the fallback: C3 A9 is one é here, but two characters in Windows-1252.
  if (text::valid_utf8(bytes)) return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  const std::string recoded = text::cp1252_to_utf8(bytes);
  return QString::fromUtf8(recoded.data(), qsizetype(recoded.size()));
}

}  // namespace

QString decode_for_display(std::string_view bytes) {
  QString shown = decode_bytes(bytes);
  // A list row or a title would show a TAB as nothing.
  shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return shown;
}

std::string encode_typed(const QString& text) { return text.toUtf8().toStdString(); }
