#pragma once
// Setup ("Setup Options") and Setup 2: every setting of the settings file
// with a field of its own. Changes take effect on OK; Escape or closing
// the window takes nothing.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class SetupDialog : public QDialog {
  Q_OBJECT

 public:
  struct Fields {
    QComboBox *servers, *notify, *preferred;
    QLineEdit *port, *nick, *real_name, *user_id, *interval;
    QLineEdit *quit_message, *kick_message, *away_message;
    QLineEdit *dcc_folder, *dcc_block_size;
    QComboBox* window_layout;  // "separate" or "one window"
  };
  struct Boxes {
    QCheckBox *to_top, *private_to_top, *notice_to_top, *autolaunch, *beep, *auto_connect;
    QCheckBox* language_filter;  // never shown
    QCheckBox *dcc_receive, *dcc_chat;
    QCheckBox *nick_colours, *spell_check, *dcc_resume;
  };
  // Add puts the list's entry text at its top; Delete removes the item
  // picked. Neither stores anything.
  struct ListButtons {
    QPushButton *add, *remove;
  };

  explicit SetupDialog(QWidget* parent = nullptr);

  const Fields& fields() const { return fields_; }
  const Boxes& boxes() const { return boxes_; }
  ListButtons buttons_of(const QComboBox* list) const;
  QPushButton* ok_button() const { return ok_; }

  // OK: stores every field and sets what the program runs with, unless a
  // field must be mended first (the dialog then says which and stays).
  void accept() override;

 private:
  void fill();
  bool fields_ok();
  void store();
  void add_item(QComboBox* list);
  QWidget* list_row(QComboBox* list, ListButtons& buttons);

  Fields fields_{};
  Boxes boxes_{};
  ListButtons server_buttons_{}, notify_buttons_{}, preferred_buttons_{};
  QPushButton* ok_;
};

class Setup2Dialog : public QDialog {
  Q_OBJECT

 public:
  struct Fields {
    QLineEdit *log_folder, *alias_folder, *script_folder, *sound_player, *sound_argument;
    QLineEdit *flood_count, *flood_interval, *flood_pause;
  };
  struct Boxes {
    QCheckBox *log_channel, *log_private;
  };

  explicit Setup2Dialog(QWidget* parent = nullptr);

  const Fields& fields() const { return fields_; }
  const Boxes& boxes() const { return boxes_; }
  QPushButton* ok_button() const { return ok_; }

  void accept() override;

 private:
  void fill();
  void store();

  Fields fields_{};
  Boxes boxes_{};
  QPushButton* ok_;
};

// The menu commands: each opens a fresh dialog, beside any still open,
// gone once it is dismissed.
QDialog* open_setup();
QDialog* open_setup2();
