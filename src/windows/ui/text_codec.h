#pragma once
// Shown text is decoded once, at the widget: valid UTF-8 as UTF-8, anything
// else as Windows-1252 (what older clients send); a TAB shows as a blank.
// Typed text is encoded as UTF-8.
#include <QString>
#include <string>
#include <string_view>

QString decode_for_display(std::string_view bytes);
std::string encode_typed(const QString& text);
