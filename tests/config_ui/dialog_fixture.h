#pragma once
// The real setup, connection and colour dialogs on the offscreen platform.
#include <QComboBox>
#include <QLineEdit>

#include <fstream>
#include <sstream>
#include <string>

#include "support/ui_fixture.h"
#include "windows/pm.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/text_codec.h"

class DialogTest : public UiFixture {
 protected:
  void TearDown() override {
    if (dlg_ && pm::is_window(dlg_)) pm::destroy_window(dlg_);
    UiFixture::TearDown();
  }
  pm::HWND open(pm::WindowProc proc, int template_id) {
    dlg_ = pm::load_dialog(hwndFrame, proc, template_id);
    return dlg_;
  }
  std::string text(int id) { return pm::query_dlg_item_text(dlg_, id); }
  void type(int id, const std::string& t) { pm::set_dlg_item_text(dlg_, id, t); }
  bool ticked(int id) { return pm::send(pm::window_from_id(dlg_, id), pm::BM_QUERYCHECK) != 0; }
  void tick(int id, bool on) { pm::send(pm::window_from_id(dlg_, id), pm::BM_SETCHECK, on); }
  void press(int id) { pm::send(dlg_, pm::WM_COMMAND, id); }
  int limit(int id) {
    QWidget* w = pm::widget_of(pm::window_from_id(dlg_, id));
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->maxLength();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->lineEdit()->maxLength();
    return -1;
  }
  std::vector<std::string> items(int id) { return pm::list_items(pm::window_from_id(dlg_, id)); }

  // The fields of a dialog written as a Qt class, as bytes.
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
    for (std::string line; std::getline(in, line);)
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "<absent>";
  }

  pm::HWND dlg_ = 0;
};
