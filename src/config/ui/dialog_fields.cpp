#include "config/ui/dialog_fields.h"

#include "common/text.h"
#include "config/settings.h"
#include "config/setup_values.h"

void set_limit(pm::HWND dlg, int id, int limit) {
  pm::send(pm::window_from_id(dlg, id), pm::EM_SETTEXTLIMIT, limit);
}

std::string field(pm::HWND dlg, int id, std::size_t cap) {
  return text::cut(pm::query_dlg_item_text(dlg, id), cap);
}

void set_check(pm::HWND dlg, int id, bool on) {
  pm::send(pm::window_from_id(dlg, id), pm::BM_SETCHECK, on ? 1 : 0);
}

bool checked(pm::HWND dlg, int id) {
  return pm::send(pm::window_from_id(dlg, id), pm::BM_QUERYCHECK) != 0;
}

std::string setting_text(const char* key) {
  std::string value;
  read_ini(key, value);
  return shown_value(value);
}

bool setting_present(const char* key, std::string& value) {
  std::string found;
  if (read_ini(key, found) != 1) return false;
  value = shown_value(found);
  return true;
}
