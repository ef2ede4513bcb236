#pragma once
// The Network List: the networks of the settings, on the left, and the
// chosen one's servers, nickname and alternates, SASL login, channels and
// start switch on the right. OK stores the list (and the settings snapshot
// follows); Cancel forgets what was changed; Connect stores it too and
// connects the chosen network.
#include <QDialog>
#include <cstdint>
#include <vector>

#include "config/networks.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class Session;

// One server: host, port, TLS and password. Opened without waiting (open()),
// it hands the server back through `finished`.
class ServerDialog : public QDialog {
 public:
  ServerDialog(const NetworkServer& server, QWidget* parent);
  NetworkServer server() const;

  QLineEdit* host() const { return host_; }
  QSpinBox* port() const { return port_; }
  QCheckBox* tls() const { return tls_; }
  QLineEdit* password() const { return password_; }
  QCheckBox* show_password() const { return show_; }
  QLabel* refusal() const { return refusal_; }

  void accept() override;

 private:
  QLineEdit* host_;
  QSpinBox* port_;
  QCheckBox* tls_;
  QLineEdit* password_;
  QCheckBox* show_;
  QLabel* refusal_;
};

class NetworkListDialog : public QDialog {
 public:
  NetworkListDialog(Session& from, QWidget* parent = nullptr);

  // The widgets, for the keyboard's sake named and tied to their labels;
  // tests fill them as a person would.
  QListWidget* networks() const { return networks_; }
  QListWidget* servers() const { return servers_; }
  QLineEdit* nick() const { return nick_; }
  QLineEdit* alternates() const { return alternates_; }
  QLineEdit* sasl_user() const { return sasl_user_; }
  QLineEdit* sasl_password() const { return sasl_password_; }
  QCheckBox* show_sasl_password() const { return show_sasl_; }
  QLineEdit* channels() const { return channels_; }
  QCheckBox* connect_at_start() const { return start_; }
  QLabel* refusal() const { return refusal_; }
  QPushButton* button(const char* name) const;
  // The server dialog Add or Edit opened, while it is open.
  ServerDialog* server_dialog() const;
  // The list as the dialog holds it now (the shown network's fields taken).
  std::vector<NetworkEntry> list();

  void accept() override;

 private:
  void add_network();
  void remove_network();
  void rename_network();
  void move_network(int by);
  void choose(int row);
  void take_fields();
  void show_fields();
  void edit_server(int row);  // -1: a new one
  void remove_server();
  void show_servers();
  void set_fields_enabled(bool on);
  // Checks and stores the list; false with the reason shown.
  bool store();
  void connect_chosen();
  void show_refusal(int network, const NetworkRefusal& refusal);

  std::uint32_t session_id_;
  std::vector<NetworkEntry> networks_list_;
  int current_ = -1;
  QListWidget* networks_;
  QListWidget* servers_;
  QLineEdit *nick_, *alternates_, *sasl_user_, *sasl_password_, *channels_;
  QCheckBox *show_sasl_, *start_;
  QLabel* refusal_;
  std::vector<QWidget*> fields_;
};

// Opens the Network List for the network of `session`, or raises the one
// open.
void open_network_list(Session& session);
// The open Network List, or nullptr.
NetworkListDialog* open_network_list_dialog();
