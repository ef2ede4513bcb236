#pragma once
// Shown text is decoded once, at the widget: valid UTF-8 as UTF-8, anything
// else as code page 437. Typed text is encoded as UTF-8.
#include <QString>
#include <string>
#include <string_view>

QString decode_for_display(std::string_view bytes);
std::string encode_typed(const QString& text);
