#pragma once
// Small helpers the setup and connection dialogs share: fields with their
// limits, reading a field cut to what its setting holds, settings texts,
// and saying why OK left a dialog open.
#include <QString>
#include <string>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QWidget;

// The limit an entry field has unless a dialog sets another.
constexpr int field_default_limit = 32;

// An entry field taking at most `limit` characters.
QLineEdit* limited_field(QWidget* parent, int limit = field_default_limit);
// An editable list (servers, the notify list, preferred channels): what is
// typed is its entry text, the items what the setting holds; Enter presses
// the dialog's default button.
QComboBox* list_field(QWidget* parent, int limit);

// A field's text as bytes, at most `cap` of them.
std::string field_text(const QLineEdit* field, std::size_t cap);
std::string field_text(const QComboBox* field, std::size_t cap);
// Shows bytes in a field, decoded as every shown text is.
void show_text(QLineEdit* field, const std::string& bytes);
void show_text(QComboBox* field, const std::string& bytes);

// A setting's text as a field shows it: absent, empty or no file is "".
std::string setting_text(const char* key);
// True when the key is in the file; `value` then holds its text ("" for
// an empty value).
bool setting_present(const char* key, std::string& value);

// Says why OK left the dialog open, naming the field to mend.
void refuse_ok(const std::string& why);
// True when `port` is a server port (1 to 65535, "+" in front for TLS);
// otherwise refuses OK naming the field.
bool port_ok(const std::string& port, const char* field_name);
// After a dialog's stores: when any failed since `failures_before`, says
// once that the changes hold only until the program ends.
void tell_unsaved(int failures_before);

// A form whose fields grow with the dialog, as every dialog's form does.
QFormLayout* dialog_form();
