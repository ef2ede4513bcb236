/*
 * Moves text, limits and check marks between dialog controls and their callers, and words the
 * boxes shown when OK is refused or a store fails. Texts from the settings file pass through
 * shown_value(), so a lone blank shows as no text. A caller notes settings().unsaved.failures
 * before its stores and hands that number to tell_unsaved() afterwards.
 */
#include "config/ui/dialog_fields.h"

#include "common/text.h"
#include "config/settings.h"
#include "config/setup_values.h"
#include "net/sockets.h"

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

std::string setting_text(const char* key) { return shown_value(settings_file()->text(key)); }

bool setting_present(const char* key, std::string& value) {
  const std::optional<std::string> found = settings_file()->find(key);
  // An absent key leaves `value` as the caller set it.
  if (!found) return false;
  value = shown_value(*found);
  return true;
}

void refuse_ok(pm::HWND dlg, const std::string& why) {
  pm::message_box(dlg, why, "Not accepted", 0, pm::MB_OK | pm::MB_ICONHAND | pm::MB_MOVEABLE);
}

bool port_ok(pm::HWND dlg, const std::string& port, const char* field_name) {
  // port_number() gives 0 for text that is no port, so 0 itself is refused too.
  if (net::port_number(port) != 0) return true;
  refuse_ok(dlg, text::format("%s: \"%s\" is no port. A port is a number from 1 to 65535, "
                              "with \"+\" in front for TLS.",
                              field_name, text::cut(port, text::name_cap).c_str()));
  return false;
}

void tell_unsaved(int failures_before) {
  if (settings().unsaved.failures.load() == failures_before) return;
  pm::display_message(text::format("The settings could not be saved (%s). The changes hold "
                                   "until Zolvo ends.",
                                   last_store_failure().c_str()));
}
