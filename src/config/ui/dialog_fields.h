#pragma once
// Small helpers the setup and connection dialogs share: reading a field
// cut to what the setting holds, limits, check boxes and settings texts.
#include <string>

#include "windows/pm.h"

// The limit an entry field has unless a dialog sets another.
constexpr int field_default_limit = 32;

void set_limit(pm::HWND dlg, int id, int limit);
// The field's text, at most `cap` characters.
std::string field(pm::HWND dlg, int id, std::size_t cap);
void set_check(pm::HWND dlg, int id, bool on);
bool checked(pm::HWND dlg, int id);
// A setting's text as a field shows it: absent, empty or no file is "".
std::string setting_text(const char* key);
// True when the key is in the file; `value` then holds its text ("" for
// an empty value).
bool setting_present(const char* key, std::string& value);

// Says why OK left the dialog open, naming the field to mend.
void refuse_ok(pm::HWND dlg, const std::string& why);
// True when `port` is a server port (1 to 65535, "+" in front for TLS);
// otherwise refuses OK naming the field.
bool port_ok(pm::HWND dlg, const std::string& port, const char* field_name);
// After a dialog's stores: when any failed since `failures_before`, says
// once that the changes hold only until the program ends.
void tell_unsaved(int failures_before);
