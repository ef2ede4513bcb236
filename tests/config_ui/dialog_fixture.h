#pragma once
// The real setup, connection and colour dialogs on the offscreen platform:
// their fields as bytes, and the settings file as stored.
#include <QComboBox>
#include <QLineEdit>

#include <fstream>
#include <sstream>
#include <string>

#include "support/ui_fixture.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/text_codec.h"

class DialogTest : public UiFixture {
 protected:
  // A dialog's fields, as bytes.
  static std::string text(const QLineEdit* field) { return encode_typed(field->text()); }
  static std::string text(const QComboBox* field) { return encode_typed(field->currentText()); }
  static void type(QLineEdit* field, const std::string& t) { field->setText(QString::fromStdString(t)); }
  static void type(QComboBox* field, const std::string& t) { field->setEditText(QString::fromStdString(t)); }
  static int limit(const QLineEdit* field) { return field->maxLength(); }
  static int limit(const QComboBox* field) { return field->lineEdit()->maxLength(); }
  static std::vector<std::string> items(const QComboBox* list) {
    std::vector<std::string> all;
    for (int i = 0; i < list->count(); ++i) all.push_back(encode_typed(list->itemText(i)));
    return all;
  }

  std::string settings_file() {
    std::ifstream in(dir_ + "/zolvo.ini");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // The value stored under key ("<absent>" when the key has no line).
  std::string stored(const std::string& key) {
    std::istringstream in(settings_file());
    // The "=" in the prefix keeps a key from matching a longer one that starts with it.
    for (std::string line; std::getline(in, line);)
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "<absent>";
  }

};
