#pragma once
// The connection dialog ("Connection Information"): a server and an
// identity typed in, then a connection to it.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class Session;

// Where the dialog's connection goes: the network it was opened from,
// a network added beside it, or that network after it is left.
struct ConnectionTarget {
  enum class Way { same, add, replace };
  Session* session = nullptr;
  Way way = Way::same;
};

class ConnectionDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ConnectionDialog(ConnectionTarget target, QWidget* parent = nullptr);

  QComboBox* server() const { return server_; }
  QLineEdit* port() const { return port_; }
  QCheckBox* tls() const { return tls_; }
  QLineEdit* password() const { return password_; }
  QLineEdit* nick() const { return nick_; }
  QLineEdit* real_name() const { return real_name_; }
  QLineEdit* user_id() const { return user_id_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }

  // OK: connects when the fields hold a connection, else says what to
  // mend and stays open.
  void accept() override;

 private:
  Session& shown_session() const;
  void show_identity();
  void take_list_entry(int index);
  bool fields_ok();
  std::string typed_port();
  std::string chosen_port();
  std::string chosen_password();
  void take_server(Session& session);
  Session& session_to_connect();

  ConnectionTarget target_;
  QComboBox* server_;
  QLineEdit *port_, *password_, *nick_, *real_name_, *user_id_;
  QCheckBox* tls_;
  QPushButton *ok_, *cancel_;
};

// Runs the dialog modally for `target` (user-interface thread).
void run_connection_dialog(ConnectionTarget target);
