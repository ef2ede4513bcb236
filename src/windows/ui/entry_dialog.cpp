/*
 * Builds a modal dialog with one text field and turns what was typed into an encoded,
 * length-limited string, or into no value if the dialog is dismissed.
 */
#include "windows/ui/entry_dialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/text.h"
#include "windows/ui/window_places.h"
#include "windows/ui/text_codec.h"

EntryDialog::EntryDialog(const std::string& prompt, QWidget* parent)
    : QDialog(parent), field_(new QLineEdit(this)) {
  setWindowTitle(decode_for_display(prompt));
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  // Enter in the field presses this button, so a name can be typed and confirmed from the
  // keyboard.
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  // Never smaller than every label and button needs, whatever the screen.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  layout->addWidget(field_);
  layout->addWidget(buttons);
  ui::fit_to_title(this);
}

std::string EntryDialog::answer() const {
  // The cut comes after the encoding, so the limit applies to the encoded string and not to the
  // field's QString.
  return text::cut(encode_typed(field_->text()), text::name_cap);
}

std::optional<std::string> ask_entry(const std::string& prompt) {
  EntryDialog dialog(prompt);
  // Closing the window counts as a rejection too. OK on an empty field still returns a value, so
  // callers must check for empty text separately from nullopt.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.answer();
}
