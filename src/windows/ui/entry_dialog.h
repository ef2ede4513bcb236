#pragma once
// The one-line entry dialog with which menu commands ask for a nickname or
// a channel name, the prompt as its title.
#include <QDialog>
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

class EntryDialog : public QDialog {
  Q_OBJECT

 public:
  explicit EntryDialog(const std::string& prompt, QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }
  // What was typed, at most 31 characters.
  std::string answer() const;

 private:
  QLineEdit* field_;
  QPushButton *ok_, *cancel_;
};

// Runs the dialog modally: the answer given with "~OK"; nothing after
// "Cancel" or Escape.
std::optional<std::string> ask_entry(const std::string& prompt);
