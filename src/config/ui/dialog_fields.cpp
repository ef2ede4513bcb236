/*
 * Moves text between Qt entry fields, the settings file and the byte strings the rest of the
 * program uses. Text is decoded on its way into a field and encoded, then cut, on its way out.
 * Settings pass through shown_value, so a stored single blank shows as an empty field. The
 * refusals and the unsaved notice end in message boxes.
 */
#include "config/ui/dialog_fields.h"
#include "windows/ui/message_boxes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

#include "common/text.h"
#include "config/settings.h"
#include "config/setup_values.h"
#include "net/sockets.h"
#include "windows/ui/text_codec.h"

QLineEdit* limited_field(QWidget* parent, int limit) {
  auto* field = new QLineEdit(parent);
  field->setMaxLength(limit);
  return field;
}

QComboBox* list_field(QWidget* parent, int limit) {
  auto* list = new QComboBox(parent);
  list->setEditable(true);
  // The list holds what the program puts there; what is typed goes in only
  // by Add (or, in the connection dialog, not at all).
  list->setInsertPolicy(QComboBox::NoInsert);
  // Room for a server entry or a channel name whatever the list holds.
  list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  list->setMinimumContentsLength(18);
  // The line edit exists only once the box is editable, so setEditable has to come first.
  list->lineEdit()->setMaxLength(limit);
  return list;
}

// The cut follows the encoding, so `cap` counts bytes while the field's own limit counts
// characters: 20 two-byte letters pass a limit of 32 but exceed a cap of 31.
std::string field_text(const QLineEdit* field, std::size_t cap) {
  return text::cut(encode_typed(field->text()), cap);
}

std::string field_text(const QComboBox* field, std::size_t cap) {
  return text::cut(encode_typed(field->currentText()), cap);
}

void show_text(QLineEdit* field, const std::string& bytes) { field->setText(decode_for_display(bytes)); }

void show_text(QComboBox* field, const std::string& bytes) {
  field->setEditText(decode_for_display(bytes));
}

std::string setting_text(const char* key) { return shown_value(settings_file()->text(key)); }

// An absent key leaves `value` untouched, so a caller can preset a default.
bool setting_present(const char* key, std::string& value) {
  const std::optional<std::string> found = settings_file()->find(key);
  if (!found) return false;
  value = shown_value(*found);
  return true;
}

void refuse_ok(const std::string& why) {
  ui::tell(nullptr, why, "Not accepted");
}

// A port number of 0 marks text that is no port, so "0" is refused too.
bool port_ok(const std::string& port, const char* field_name) {
  if (net::port_number(port) != 0) return true;
  refuse_ok(text::format("%s: \"%s\" is no port. A port is a number from 1 to 65535, "
                         "with \"+\" in front for TLS.",
                         field_name, text::cut(port, text::name_cap).c_str()));
  return false;
}

// The caller reads the failure counter before its first store and passes it here; an unchanged
// counter means nothing to report.
void tell_unsaved(int failures_before) {
  if (settings().unsaved.failures.load() == failures_before) return;
  ui::display_message(text::format("The settings could not be saved (%s). The changes hold "
                                   "until Zolvo ends.",
                                   last_store_failure().c_str()));
}

QFormLayout* dialog_form() {
  auto* form = new QFormLayout();
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  return form;
}
