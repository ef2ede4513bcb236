/*
 * Edits a working copy of the stored networks: the networks on the left, the chosen one's fields
 * on the right, each server in a dialog of its own. Rows of networks_ and entries of
 * networks_list_ run in parallel, and current_ is the index whose fields are on screen.
 * take_fields moves typed text into the copy and must run before current_ or the order changes;
 * show_fields goes the other way. OK and Connect both go through store, which checks the copy
 * before saving it, while Cancel drops it. Connect then picks a session and starts the connection.
 */
#include "config/ui/network_list_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "common/text.h"
#include "config/settings.h"
#include "core/client.h"
#include "protocol/connection.h"
#include "protocol/pass_line.h"
#include "windows/output.h"
#include "windows/ui/text_codec.h"

namespace {

// The one list window, if it is open. It deletes itself on closing, and QPointer then turns null
// by itself, so no code here has to reset it.
QPointer<NetworkListDialog> open_dialog;

constexpr int default_tls_port = 6697;
constexpr int default_plain_port = 6667;

QString shown(std::string_view bytes) { return decode_for_display(bytes); }
std::string typed(const QLineEdit* field) { return encode_typed(field->text()); }

// Blanks at either end of a name are no part of it.
std::string trimmed(std::string_view s) {
  s = text::skip_blanks(s);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // Returns a copy, not a view: callers pass the temporary string from typed(), which is gone by
  // the end of their statement.
  return std::string(s);
}

// The counterpart of field_words in take_fields: the words "a" and "b" show as "a b", and no words
// give an empty field.
std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// A field with the label that names it (Alt and the marked letter reach
// it) and the name a screen reader says.
QLineEdit* add_field(QFormLayout* form, const QString& label, const QString& name,
                     QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setAccessibleName(name);
  auto* shown_label = new QLabel(label, parent);
  shown_label->setBuddy(field);
  form->addRow(shown_label, field);
  return field;
}

// A password field, shown as dots until "Show" is ticked.
QWidget* password_row(QLineEdit* field, QCheckBox* show, QWidget* parent) {
  field->setEchoMode(QLineEdit::Password);
  // One character more than the limit fits, so an entry that is too long stays distinct from one
  // of exactly the limit instead of being cut down to it.
  field->setMaxLength(int(pass_password_max) + 1);
  show->setAccessibleName(QObject::tr("Show the password"));
  // The field is the connection's context object, so the lambda cannot run with a dangling pointer
  // once the field is destroyed.
  QObject::connect(show, &QCheckBox::toggled, field, [field](bool on) {
    field->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
  });
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(field, 1);
  layout->addWidget(show);
  return row;
}

QLabel* refusal_label(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  // The texts can hold network names and raw lines of the settings file; as plain text, a "<" in
  // them shows as typed and is not read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet("color: #b00000");
  label->setAccessibleName(QObject::tr("What needs mending"));
  label->hide();
  return label;
}

// An empty text hides the label, so it takes no room in the layout until there is something to
// say.
void tell(QLabel* label, const std::string& text) {
  label->setText(shown(text));
  label->setVisible(!text.empty());
}

// One line for the server list, such as "myhost/6697  TLS  password". It only says that a password
// is set and does not show it.
QString server_row(const NetworkServer& server) {
  QString row = shown(server.host) + "/" + QString::number(server.port);
  if (server.tls) row += QObject::tr("  TLS");
  if (!server.password.empty()) row += QObject::tr("  password");
  return row;
}

// "New network", "New network (2)" ...: a name no other network has.
std::string unused_name(const std::vector<NetworkEntry>& networks) {
  // Ends because the list is finite. With "New network" and "New network (2)" taken, k = 3 gives
  // "New network (3)". The comparison ignores case, so "new network" counts as taken too.
  for (int k = 1;; ++k) {
    const std::string name = k == 1 ? "New network" : "New network (" + std::to_string(k) + ")";
    if (std::none_of(networks.begin(), networks.end(),
                     [&](const NetworkEntry& n) { return text::iequals(n.name, name); }))
      return name;
  }
}

// The object name is the key by which NetworkListDialog::button finds the button. The accessible
// name drops the shortcut mark, so "Rena&me" is read as "Rename"; the caller may set a fuller one
// afterwards.
QPushButton* named_button(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAccessibleName(QString(text).remove('&'));
  return button;
}

}  // namespace

// ---- one server -------------------------------------------------------------------

ServerDialog::ServerDialog(const NetworkServer& server, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Server"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* form = new QFormLayout;
  host_ = add_field(form, tr("&Host:"), tr("Host"), this);
  host_->setMaxLength(int(text::host_cap));
  host_->setText(shown(server.host));
  host_->setPlaceholderText(tr("irc.libera.chat"));
  // Room for a long host name or an IPv6 address.
  host_->setMinimumWidth(host_->fontMetrics().averageCharWidth() * 36);

  port_ = new QSpinBox(this);
  // The range has to come before the value: a new spin box allows 0 to 99 and would clamp 6697 to
  // 99. It also keeps the port that server() reads back within 1 to 65535.
  port_->setRange(1, 65535);
  port_->setValue(server.port);
  port_->setAccessibleName(tr("Port"));
  auto* port_label = new QLabel(tr("&Port:"), this);
  port_label->setBuddy(port_);
  form->addRow(port_label, port_);

  tls_ = new QCheckBox(tr("Connect with &TLS"), this);
  tls_->setChecked(server.tls);
  form->addRow(QString(), tls_);
  // Ticking TLS on the usual plain port moves to the usual TLS port, and
  // back.
  connect(tls_, &QCheckBox::toggled, this, [this](bool on) {
    // Connected after setChecked above, so opening a stored server does not move its port. Ticking
    // turns 6667 into 6697 and unticking turns 6697 into 6667; a port such as 7000 stays as it is
    // either way.
    if (on && port_->value() == default_plain_port) port_->setValue(default_tls_port);
    if (!on && port_->value() == default_tls_port) port_->setValue(default_plain_port);
  });

  password_ = new QLineEdit(this);
  password_->setAccessibleName(tr("Server password"));
  password_->setText(shown(server.password));
  show_ = new QCheckBox(tr("Sh&ow"), this);
  auto* password_label = new QLabel(tr("Pass&word:"), this);
  password_label->setBuddy(password_);
  form->addRow(password_label, password_row(password_, show_, this));

  refusal_ = refusal_label(this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &ServerDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ServerDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(refusal_);
  layout->addWidget(buttons);
}

NetworkServer ServerDialog::server() const {
  NetworkServer server;
  // A host typed with the brackets of an IPv6 address is the address.
  std::string host = trimmed(typed(host_));
  // "[::1]" becomes "::1". The size test leaves a bare "[]" as typed, so the brackets are not
  // stripped down to an empty host.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  server.host = host;
  server.port = port_->value();
  server.tls = tls_->isChecked();
  // Taken as typed, unlike the host: a blank at either end may belong to the password.
  server.password = typed(password_);
  return server;
}

// Closes only when server_refusal finds nothing to object to. Otherwise the dialog stays open with
// the reason shown and the focus on the field concerned; the host field stands in for a refusal
// that names neither port nor password.
void ServerDialog::accept() {
  const NetworkRefusal refused = server_refusal(server());
  if (!refused) {
    QDialog::accept();
    return;
  }
  tell(refusal_, refused.text);
  using F = NetworkRefusal::Field;
  QWidget* field = refused.field == F::port ? static_cast<QWidget*>(port_)
                   : refused.field == F::password ? static_cast<QWidget*>(password_)
                                                  : static_cast<QWidget*>(host_);
  field->setFocus();
}

// ---- the list ---------------------------------------------------------------------

NetworkListDialog::NetworkListDialog(Session& from, QWidget* parent)
    : QDialog(parent), session_id_(from.id()) {
  setWindowTitle(tr("Network List"));
  setAttribute(Qt::WA_DeleteOnClose);
  const std::shared_ptr<const NetworkList> stored = network_list();
  // A copy, so edits touch neither the stored list nor its other readers until store() succeeds,
  // and Cancel has nothing to undo.
  networks_list_ = stored->networks;

  // Left: the networks and what changes the list.
  networks_ = new QListWidget(this);
  networks_->setAccessibleName(tr("Networks"));
  auto* networks_label = new QLabel(tr("&Networks:"), this);
  networks_label->setBuddy(networks_);
  for (const NetworkEntry& network : networks_list_) {
    auto* item = new QListWidgetItem(shown(network.name), networks_);
    // List items are not editable by default; without this flag editItem, and so Rename, could not
    // open the name for typing.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  auto* add = named_button(tr("&Add"), "add", this);
  auto* remove = named_button(tr("&Remove"), "remove", this);
  auto* rename = named_button(tr("Rena&me"), "rename", this);
  auto* up = named_button(tr("Move u&p"), "up", this);
  auto* down = named_button(tr("Move &down"), "down", this);
  add->setAccessibleName(tr("Add a network"));
  remove->setAccessibleName(tr("Remove the network"));
  rename->setAccessibleName(tr("Rename the network"));
  up->setAccessibleName(tr("Move the network up"));
  down->setAccessibleName(tr("Move the network down"));
  auto* list_buttons = new QHBoxLayout;
  for (QPushButton* b : {add, remove, rename}) list_buttons->addWidget(b);
  auto* move_buttons = new QHBoxLayout;
  for (QPushButton* b : {up, down}) move_buttons->addWidget(b);
  auto* left = new QVBoxLayout;
  left->addWidget(networks_label);
  left->addWidget(networks_, 1);
  left->addLayout(list_buttons);
  left->addLayout(move_buttons);

  // Right: the chosen network.
  auto* form = new QFormLayout;
  servers_ = new QListWidget(this);
  servers_->setAccessibleName(tr("Servers"));
  auto* servers_label = new QLabel(tr("&Servers:"), this);
  servers_label->setBuddy(servers_);
  auto* add_server = named_button(tr("Add ser&ver..."), "add_server", this);
  auto* edit_server_button = named_button(tr("&Edit..."), "edit_server", this);
  auto* remove_server_button = named_button(tr("Dele&te"), "remove_server", this);
  add_server->setAccessibleName(tr("Add a server"));
  edit_server_button->setAccessibleName(tr("Edit the server"));
  remove_server_button->setAccessibleName(tr("Delete the server"));
  auto* server_buttons = new QVBoxLayout;
  for (QPushButton* b : {add_server, edit_server_button, remove_server_button})
    server_buttons->addWidget(b);
  server_buttons->addStretch(1);
  auto* servers_row = new QWidget(this);
  auto* servers_layout = new QHBoxLayout(servers_row);
  servers_layout->setContentsMargins(0, 0, 0, 0);
  servers_layout->addWidget(servers_, 1);
  servers_layout->addLayout(server_buttons);
  form->addRow(servers_label, servers_row);

  nick_ = add_field(form, tr("Nic&kname:"), tr("Nickname"), this);
  nick_->setMaxLength(int(text::name_cap));
  const std::string global_nick = settings_file()->path("nickname");
  nick_->setPlaceholderText(global_nick.empty()
                                ? tr("the nickname of Setup")
                                : tr("the nickname of Setup: %1").arg(shown(global_nick)));
  alternates_ = add_field(form, tr("A&lternates:"), tr("Alternate nicknames"), this);
  alternates_->setPlaceholderText(tr("tried in turn while the nickname is taken"));
  sasl_user_ = add_field(form, tr("SASL &user:"), tr("SASL user"), this);
  sasl_user_->setMaxLength(255);
  sasl_password_ = new QLineEdit(this);
  sasl_password_->setAccessibleName(tr("SASL password"));
  show_sasl_ = new QCheckBox(tr("Show"), this);
  auto* sasl_label = new QLabel(tr("SASL pass&word:"), this);
  sasl_label->setBuddy(sasl_password_);
  form->addRow(sasl_label, password_row(sasl_password_, show_sasl_, this));
  channels_ = add_field(form, tr("C&hannels:"), tr("Channels to join"), this);
  channels_->setPlaceholderText(tr("#zolvo #linux"));
  start_ = new QCheckBox(tr("C&onnect at start"), this);
  start_->setAccessibleName(tr("Connect at start"));
  form->addRow(QString(), start_);
  // What set_fields_enabled switches together: these make sense only while a network is chosen. A
  // new control for the chosen network belongs here too.
  fields_ = {servers_, add_server, edit_server_button, remove_server_button, nick_,
             alternates_, sasl_user_, sasl_password_, show_sasl_, channels_, start_};

  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 2);
  columns->addLayout(form, 5);

  refusal_ = refusal_label(this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* connect_button = named_button(tr("&Connect"), "connect", this);
  connect_button->setToolTip(tr("Saves the list and connects the chosen network"));
  // ActionRole keeps this button out of the box's accepted and rejected signals; its own clicked
  // signal leads to connect_chosen.
  buttons->addButton(connect_button, QDialogButtonBox::ActionRole);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("ok");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancel");

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  // Lines of the settings file the list could not read are said, since
  // storing the list drops them.
  if (!stored->refused.empty()) {
    std::string lines = "Not read from zolvo.ini (OK stores the list without them):";
    for (const std::string& refused : stored->refused) lines += "\n" + refused;
    // A label apart from refusal_, so a later refusal does not overwrite the list of unread lines.
    auto* unread = refusal_label(this);
    unread->setObjectName("unread");
    tell(unread, lines);
    layout->addWidget(unread);
  }
  layout->addWidget(refusal_);
  layout->addWidget(buttons);

  // Connected only once the rows are filled, so building the list does not call back into a
  // half-built dialog. The first choose() comes from setCurrentRow at the end of the constructor.
  connect(networks_, &QListWidget::currentRowChanged, this, &NetworkListDialog::choose);
  connect(networks_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // The finished edit of a name arrives here, not through take_fields. The row is also the index
    // into networks_list_, which is why add_network extends that vector before it creates the
    // item.
    const int row = networks_->row(item);
    if (row >= 0 && row < int(networks_list_.size()))
      networks_list_[std::size_t(row)].name = encode_typed(item->text().trimmed());
  });
  connect(add, &QPushButton::clicked, this, &NetworkListDialog::add_network);
  connect(remove, &QPushButton::clicked, this, &NetworkListDialog::remove_network);
  connect(rename, &QPushButton::clicked, this, &NetworkListDialog::rename_network);
  connect(up, &QPushButton::clicked, this, [this] { move_network(-1); });
  connect(down, &QPushButton::clicked, this, [this] { move_network(1); });
  connect(add_server, &QPushButton::clicked, this, [this] { edit_server(-1); });
  connect(edit_server_button, &QPushButton::clicked, this,
          [this] { edit_server(servers_->currentRow()); });
  // A double click, not Enter: Enter is the dialog's OK.
  connect(servers_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { edit_server(servers_->row(item)); });
  connect(remove_server_button, &QPushButton::clicked, this, &NetworkListDialog::remove_server);
  connect(buttons, &QDialogButtonBox::accepted, this, &NetworkListDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &NetworkListDialog::reject);
  connect(connect_button, &QPushButton::clicked, this, &NetworkListDialog::connect_chosen);

  // With no networks nothing is chosen and the fields stay disabled; otherwise choosing row 0
  // enables and fills them through choose().
  set_fields_enabled(false);
  if (!networks_list_.empty()) networks_->setCurrentRow(0);
  networks_->setFocus();
}

QPushButton* NetworkListDialog::button(const char* name) const {
  return findChild<QPushButton*>(name);
}

// Found as a child because edit_server makes this dialog its parent; null when there is none.
ServerDialog* NetworkListDialog::server_dialog() const { return findChild<ServerDialog*>(); }

// Not const: what has been typed for the shown network is still only in the fields, and has to be
// taken in first.
std::vector<NetworkEntry> NetworkListDialog::list() {
  take_fields();
  return networks_list_;
}

void NetworkListDialog::set_fields_enabled(bool on) {
  for (QWidget* w : fields_) w->setEnabled(on);
}

// The order matters: the fields still belong to the old current_, so they are taken before it
// changes. Going from row 0 to row 2 saves into entry 0, then shows entry 2. Row -1 means none is
// chosen, which empties and disables the fields.
void NetworkListDialog::choose(int row) {
  take_fields();
  current_ = row;
  show_fields();
}

// The shown network's fields into the list.
void NetworkListDialog::take_fields() {
  // Nothing shown, nothing to take. remove_network relies on this when it sets current_ to -1.
  if (current_ < 0 || current_ >= int(networks_list_.size())) return;
  NetworkEntry& network = networks_list_[std::size_t(current_)];
  network.nick = trimmed(typed(nick_));
  network.alternates = field_words(typed(alternates_));
  network.sasl_user = trimmed(typed(sasl_user_));
  network.sasl_password = typed(sasl_password_);
  network.channels = field_words(typed(channels_));
  network.connect_at_start = start_->isChecked();
}

void NetworkListDialog::show_fields() {
  const bool shown_one = current_ >= 0 && current_ < int(networks_list_.size());
  set_fields_enabled(shown_one);
  // An empty entry stands in when no network is chosen, so the same lines below clear the fields.
  const NetworkEntry none;
  const NetworkEntry& network = shown_one ? networks_list_[std::size_t(current_)] : none;
  nick_->setText(shown(network.nick));
  alternates_->setText(shown(joined(network.alternates)));
  sasl_user_->setText(shown(network.sasl_user));
  sasl_password_->setText(shown(network.sasl_password));
  // Each network shown starts with its password hidden, even if "Show" was ticked for the one
  // before.
  show_sasl_->setChecked(false);
  channels_->setText(shown(joined(network.channels)));
  start_->setChecked(network.connect_at_start);
  show_servers();
}

void NetworkListDialog::show_servers() {
  servers_->clear();
  if (current_ < 0 || current_ >= int(networks_list_.size())) return;
  for (const NetworkServer& server : networks_list_[std::size_t(current_)].servers)
    servers_->addItem(server_row(server));
  if (servers_->count() > 0) servers_->setCurrentRow(0);
}

void NetworkListDialog::add_network() {
  take_fields();
  NetworkEntry network;
  network.name = unused_name(networks_list_);
  // Before the item exists: setFlags and setCurrentItem below can emit signals whose handlers look
  // up this row in networks_list_. setCurrentItem also runs choose(), which moves current_ to the
  // new entry.
  networks_list_.push_back(network);
  auto* item = new QListWidgetItem(shown(network.name), networks_);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  networks_->setCurrentItem(item);
  networks_->editItem(item);
}

void NetworkListDialog::remove_network() {
  const int row = networks_->currentRow();
  if (row < 0) return;
  // Removing entry 1 of three moves entry 2 into its place. If current_ stayed 1, the take_fields
  // inside choose() would write the removed network's fields over that one.
  current_ = -1;  // its fields go with it
  networks_list_.erase(networks_list_.begin() + row);
  {
    // Taking the item changes the current row and would call choose() in the middle of the
    // removal. Blocked, it is called once below, with the row as it stands afterwards. takeItem
    // hands over the item, hence the delete.
    const QSignalBlocker quiet(networks_);
    delete networks_->takeItem(row);
  }
  choose(networks_->currentRow());
}

void NetworkListDialog::rename_network() {
  if (QListWidgetItem* item = networks_->currentItem()) networks_->editItem(item);
}

void NetworkListDialog::move_network(int by) {
  const int row = networks_->currentRow();
  const int to = row + by;
  // The row is tested as well as the target: with none chosen, -1 + 1 = 0 would pass as a valid
  // target.
  if (row < 0 || to < 0 || to >= networks_->count()) return;
  take_fields();
  std::swap(networks_list_[std::size_t(row)], networks_list_[std::size_t(to)]);
  // Holds to the end of the method. The fields on screen still belong to the moved network, so
  // only current_ has to follow it; a choose() during the take and insert would save them under a
  // wrong index.
  const QSignalBlocker quiet(networks_);
  QListWidgetItem* item = networks_->takeItem(row);
  networks_->insertItem(to, item);
  networks_->setCurrentRow(to);
  current_ = to;
}

// Row -1 adds a server, any other row edits that one. An edit with no row chosen also arrives as
// -1 and so opens an empty dialog.
void NetworkListDialog::edit_server(int row) {
  if (current_ < 0) return;
  const std::vector<NetworkServer>& servers = networks_list_[std::size_t(current_)].servers;
  if (row >= int(servers.size())) return;
  NetworkServer start;
  if (row >= 0) start = servers[std::size_t(row)];
  auto* dialog = new ServerDialog(start, this);
  const int network = current_;
  // open() returns at once, so the result is handled here. Indices are captured, not references,
  // since the vectors can reallocate, and they are checked again before use. The closing dialog is
  // deleted later from the event loop, so server() can still read its fields.
  connect(dialog, &QDialog::accepted, this, [this, dialog, network, row] {
    if (network >= int(networks_list_.size())) return;
    std::vector<NetworkServer>& list = networks_list_[std::size_t(network)].servers;
    if (row >= 0 && row < int(list.size())) list[std::size_t(row)] = dialog->server();
    else list.push_back(dialog->server());
    if (network != current_) return;
    show_servers();
    // show_servers has chosen row 0 again. An edited server gets its own row back; one added to
    // two others is row 3 - 1 = 2.
    servers_->setCurrentRow(row >= 0 ? row : servers_->count() - 1);
  });
  dialog->open();
}

void NetworkListDialog::remove_server() {
  const int row = servers_->currentRow();
  if (current_ < 0 || row < 0) return;
  std::vector<NetworkServer>& servers = networks_list_[std::size_t(current_)].servers;
  if (row >= int(servers.size())) return;
  servers.erase(servers.begin() + row);
  show_servers();
  // The next server takes the place of the deleted one, or the new last one does: deleting row 2
  // of three gives min(2, 1) = 1. Deleting the only server gives -1, none chosen.
  servers_->setCurrentRow(std::min(row, servers_->count() - 1));
}

void NetworkListDialog::show_refusal(int network, const NetworkRefusal& refusal) {
  // First, because changing the network refills the server list and chooses its row 0; the refused
  // server's row is set after that. A negative index means the refusal belongs to no single
  // network.
  if (network >= 0 && network != networks_->currentRow()) networks_->setCurrentRow(network);
  const std::string name = network >= 0 ? networks_list_[std::size_t(network)].name : "";
  tell(refusal_, name.empty() ? refusal.text : name + ": " + refusal.text);
  using F = NetworkRefusal::Field;
  QWidget* field = networks_;
  switch (refusal.field) {
    case F::servers:
    case F::host:
    case F::port:
    case F::password:
      if (refusal.server >= 0) servers_->setCurrentRow(refusal.server);
      // Host, port and password are edited in ServerDialog, so the focus goes to the server's row
      // here. A refused name, or no field at all, leaves it on the network list.
      field = servers_;
      break;
    case F::nick: field = nick_; break;
    case F::alternates: field = alternates_; break;
    case F::sasl_user: field = sasl_user_; break;
    case F::sasl_password: field = sasl_password_; break;
    case F::channels: field = channels_; break;
    case F::name:
    case F::none: break;
  }
  field->setFocus();
}

// Returns false only for a refused list, which keeps the dialog open. A failed save still returns
// true: the person is told in a chat window, and the dialog closes.
bool NetworkListDialog::store() {
  take_fields();
  int which = -1;
  if (const NetworkRefusal refused = list_refusal(networks_list_, &which)) {
    show_refusal(which, refused);
    return false;
  }
  // The names as checked (channels with their "#").
  show_fields();
  if (store_network_list(networks_list_) != 0) {
    // Looked up by id because the dialog does not block the other windows, and the session it was
    // opened from may be gone by now; the client's main session takes its place.
    Session* session = client().session_by_id(session_id_);
    if (!session) session = &client().session();
    print_msg(1, session->conversations.head(),
              text::format("The network list could not be saved (%s). It holds until Zolvo "
                           "ends.\n",
                           last_store_failure().c_str()));
  }
  return true;
}

void NetworkListDialog::accept() {
  if (store()) QDialog::accept();
}

void NetworkListDialog::connect_chosen() {
  const int row = networks_->currentRow();
  if (row < 0) {
    tell(refusal_, "Choose the network to connect to.");
    networks_->setFocus();
    return;
  }
  if (!store()) return;
  // Read back from the stored list by name, so the entry is the one just saved, and the shared
  // pointer keeps it alive after the dialog is gone.
  const std::shared_ptr<const NetworkEntry> network =
      network_named(networks_list_[std::size_t(row)].name);
  Session* from = client().session_by_id(session_id_);
  if (!from) from = &client().session();
  // The base class's accept, since this class's own would store the list a second time. From here
  // on the method works with locals only.
  QDialog::accept();
  if (!network) return;
  // A network connected already is not connected twice.
  for (Session* session : client().sessions()) {
    const std::shared_ptr<const NetworkEntry> in_use = session->listed_network_in_use();
    // Names compare without case, and a session counts only while its reader_id is not 0; one that
    // used this network but is down does not stop a new connection.
    if (in_use && text::iequals(in_use->name, network->name) && session->reader_id.load() != 0) {
      print_msg(1, session->conversations.head(),
                text::format("Connected to %s already\n", network->name.c_str()));
      return;
    }
  }
  // The network the list was opened from, while it is down; otherwise one
  // beside it, in a general window of its own.
  Session* target = from;
  if (from->reader_id.load() != 0) {
    // The new session gets its general window before connecting, so the connection's messages have
    // a window to go to.
    target = &client().add_session();
    front_end().open_general_window(*target);
  }
  connect_listed_network(*target, network);
}

void open_network_list(Session& session) {
  // A second call brings the open window forward with its unsaved edits. It keeps the session it
  // was first opened from.
  if (open_dialog) {
    open_dialog->raise();
    open_dialog->activateWindow();
    return;
  }
  // Without a parent it is a window of its own, freed by WA_DeleteOnClose when it closes.
  open_dialog = new NetworkListDialog(session);
  open_dialog->show();
  open_dialog->raise();
  open_dialog->activateWindow();
}

NetworkListDialog* open_network_list_dialog() { return open_dialog.data(); }
