#include "config/ui/connection_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/text.h"
#include "config/settings.h"
#include "config/setup_values.h"
#include "config/ui/dialog_fields.h"
#include "config/ui/list_items.h"
#include "core/client.h"
#include "net/sockets.h"
#include "protocol/connection.h"
#include "protocol/leaving.h"
#include "protocol/pass_line.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/window_places.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/text_codec.h"

namespace {

constexpr const char* default_userid = "zu2dur";
constexpr int nick_limit = 32;
constexpr int real_name_limit = 250;
constexpr std::size_t nick_cap = 31, real_name_cap = 250, user_id_cap = 31;
// The list's items hold their whole server entry, password and all; only
// the host and port are shown.
constexpr int entry_role = Qt::UserRole;

// The value `key` proposes for a field that shows `current`. Without a
// settings file the field keeps what the session holds (what was typed
// here last time).
std::string looked_up(const SharedText& current, const char* key) {
  const std::shared_ptr<const IniValues> file = settings_file();
  return shown_value(file->find(key).value_or(file->file_read() ? " " : current.get()));
}

// A server entry as the list shows it: without its password.
std::string shown_entry(const std::string& entry) {
  const NamedEntry named = split_entry_nick(entry);
  const ServerEntry server = split_server_entry(named.entry);
  if (server.password.empty()) return entry;
  const std::string shown = server_entry_text(server.host, server.port, "");
  return named.nick.empty() ? shown : named.nick + "@" + shown;
}

bool wants_tls(const std::string& port) { return !port.empty() && port[0] == '+'; }
std::string without_tls_mark(const std::string& port) {
  return wants_tls(port) ? port.substr(1) : port;
}

}  // namespace

ConnectionDialog::ConnectionDialog(ConnectionTarget target, QWidget* parent)
    : QDialog(parent),
      target_(target),
      server_(list_field(this, int(text::server_text_cap))),
      port_(limited_field(this, net::port_text_cap)),
      // Never cut: a password too long for its PASS line is refused on OK,
      // saying why.
      password_(new QLineEdit(this)),
      nick_(limited_field(this, nick_limit)),
      real_name_(limited_field(this, real_name_limit)),
      user_id_(limited_field(this)),
      tls_(new QCheckBox(QStringLiteral("TLS"), this)) {
  setWindowTitle(QStringLiteral("Connection Information"));
  ui::fit_to_title(this);
  password_->setEchoMode(QLineEdit::Password);
  auto* form = dialog_form();
  form->addRow(QStringLiteral("IRC Server"), server_);
  form->addRow(QStringLiteral("Port"), port_);
  form->addRow(QString(), tls_);
  form->addRow(QStringLiteral("Server Password"), password_);
  form->addRow(QStringLiteral("Nickname"), nick_);
  form->addRow(QStringLiteral("Real Name"), real_name_);
  form->addRow(QStringLiteral("Userid"), user_id_);
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &ConnectionDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ConnectionDialog::reject);
  auto* layout = new QVBoxLayout(this);
  // Never smaller than every label and button needs, whatever the screen.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  layout->addLayout(form);
  layout->addWidget(buttons);

  for (const std::string& entry : split_list_value(settings_file()->text("server"))) {
    server_->addItem(decode_for_display(shown_entry(entry)), decode_for_display(entry));
  }
  server_->setCurrentIndex(-1);
  connect(server_, qOverload<int>(&QComboBox::activated), this,
          [this](int index) { take_list_entry(index); });
  show_identity();
}

Session& ConnectionDialog::shown_session() const {
  return target_.session ? *target_.session : client().session();
}

// What the fields show: the session's values, filled from the settings
// where the run has not set them yet; realname and userid always. Nothing
// reaches the session before OK, so Cancel changes nothing.
void ConnectionDialog::show_identity() {
  const Session& session = shown_session();
  const std::string port = session.server_port.get().empty() ? looked_up(session.server_port, "port")
                                                             : session.server_port.get();
  tls_->setChecked(wants_tls(port));
  show_text(port_, without_tls_mark(port));
  if (!session.server_host.get().empty()) {
    show_text(server_, session.server_host.get());
  } else if (server_->count() > 0) {
    // The first server of the list, its password in the password field
    // and the TLS box as its port says.
    show_text(server_, encode_typed(server_->itemText(0)));
    const ServerEntry first = split_server_entry(
        split_entry_nick(encode_typed(server_->itemData(0, entry_role).toString())).entry);
    show_text(password_, first.password);
    if (first.has_port) tls_->setChecked(wants_tls(first.port));
  }
  show_text(nick_, session.nick.get().empty() ? looked_up(session.nick, "nickname") : session.nick.get());
  show_text(real_name_, looked_up(session.real_name, "realname"));
  show_text(user_id_, looked_up(session.user_id, "userid"));
}

// A server picked from the list: its host, and its port, TLS and password
// in their own fields.
void ConnectionDialog::take_list_entry(int index) {
  if (index < 0) return;
  const std::string entry = encode_typed(server_->itemData(index, entry_role).toString());
  const ServerEntry server = split_server_entry(split_entry_nick(entry).entry);
  // Another server's password never goes along.
  show_text(password_, server.password);
  if (!server.has_port) return;
  show_text(server_, server_entry_text(server.host, "", ""));
  tls_->setChecked(wants_tls(server.port));
  show_text(port_, without_tls_mark(server.port));
}

// The port as typed: after the host, else in the Port field.
std::string ConnectionDialog::typed_port() {
  const TypedServer typed = split_typed_server(field_text(server_, text::server_text_cap));
  return typed.has_port ? typed.port : field_text(port_, net::port_text_cap);
}

// The port the connection takes: TLS ticked puts the "+" in front.
std::string ConnectionDialog::chosen_port() {
  const std::string port = typed_port();
  return tls_->isChecked() && !wants_tls(port) ? "+" + port : port;
}

// The password field, when filled; else one typed after the port.
std::string ConnectionDialog::chosen_password() {
  const std::string field = encode_typed(password_->text());
  if (!field.empty()) return field;
  const TypedServer typed = split_typed_server(field_text(server_, text::server_text_cap));
  return typed.has_port ? typed.password : std::string();
}

// A connection needs a nickname, a port that is one and a password that
// fits its PASS line. OK refuses naming the field.
bool ConnectionDialog::fields_ok() {
  if (text::skip_blanks(field_text(nick_, nick_cap)).empty()) {
    refuse_ok("Nickname: a nickname is needed to connect.");
    return false;
  }
  const TypedServer typed = split_typed_server(field_text(server_, text::server_text_cap));
  if (typed.host.empty()) return true;  // said in the general window
  if (!port_ok(typed_port(), typed.has_port ? "IRC Server" : "Port")) return false;
  const bool in_field = !password_->text().isEmpty();
  if (const std::string why = password_refusal(chosen_password()); !why.empty()) {
    refuse_ok(std::string(in_field ? "Server Password: " : "IRC Server: ") + why + ".");
    return false;
  }
  return true;
}

void ConnectionDialog::take_server(Session& session) {
  const TypedServer typed = split_typed_server(field_text(server_, text::server_text_cap));
  session.server_host.set(typed.host);
  session.server_port.set(chosen_port());
  session.server_password.set(chosen_password());
  // The server typed is this network's server from now on: a lost
  // connection comes back to it.
  session.own_entry.set(server_entry_text(session.server_host.get(), session.server_port.get(),
                                          session.server_password.get()));
  session.network.set("");
}

// The session OK connects: the one shown, a new one beside it, or the one
// shown once it has left its server.
Session& ConnectionDialog::session_to_connect() {
  Session& shown = shown_session();
  switch (target_.way) {
    case ConnectionTarget::Way::add: {
      Session& added = client().add_session();
      front_end().open_general_window(added);
      return added;
    }
    case ConnectionTarget::Way::replace:
      quit_server(shown, settings().quit_message.get());
      return shown;
    case ConnectionTarget::Way::same:
      break;
  }
  return shown;
}

void ConnectionDialog::accept() {
  if (!fields_ok()) return;
  if (split_typed_server(field_text(server_, text::server_text_cap)).host.empty()) {
    // Without a host a connection would go to whatever an empty address
    // means to the system.
    print_msg(0, shown_session().conversations.head(), "No server is configured\n");
    QDialog::accept();
    return;
  }
  Session& session = session_to_connect();
  take_server(session);
  session.nick.set(field_text(nick_, nick_cap));
  session.real_name.set(field_text(real_name_, real_name_cap));
  session.user_id.set(field_text(user_id_, user_id_cap));
  if (session.user_id.get().empty()) session.user_id.set(default_userid);
  start_ident_thread();
  if (session.reader_id.load() == 0) {
    session.server_chosen.store(true);
    start_reader_thread(session);
    if (Conversation* head = session.conversations.head())
      if (QWidget* general = ui::window(head->window.load()))
        general->setWindowTitle(decode_for_display(session.server_host.get()));
    front_end().networks_changed();
  }
  QDialog::accept();
}

void run_connection_dialog(ConnectionTarget target) {
  ConnectionDialog dialog(target);
  dialog.exec();
}
