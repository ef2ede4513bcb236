/*
 * Shows the people of one channel in a three-column table and runs nickname commands on the row
 * chosen. A change reaches the window through who_is_here_changed, which schedules one refresh;
 * that copies the member list out of the network model and hands it to set_members, which turns
 * the difference into row removals and insertions for the view. The window keeps only the ids of
 * its network and record and looks the conversation up on each use, so a lookup that finds nothing
 * empties the table and makes commands do nothing. Mouse and keyboard both end in run_command,
 * which takes a row number valid at that moment.
 */
#include "lists/ui/who_is_here.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <QTimer>
#include <QVBoxLayout>
#include <unordered_set>

#include "core/client.h"
#include "core/session.h"
#include "lists/ui/list_keys.h"
#include "lists/ui/list_windows.h"
#include "protocol/commands.h"
#include "windows/ui/command_ids.h"
#include "windows/registry.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/menus.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/text_codec.h"

namespace {

// What makes a row the same row: the nickname as spelled and its marks. A
// rename or a new mark is a row that goes and one that comes, in its new
// place.
std::string identity(const model::Member& m) { return m.nick + '\x01' + m.prefixes; }

// Empty only when both parts are unknown; with one part known the "@" stays, so user "ann" without
// a host gives "ann@".
std::string address_of(const model::Member& m) {
  if (m.user.empty() && m.host.empty()) return {};
  return m.user + "@" + m.host;
}

}  // namespace

// ---- the model -------------------------------------------------------------------

int WhoIsHereModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a row of this flat table and has no children; answering with the full count
  // would make the tree view nest the table inside each row.
  return parent.isValid() ? 0 : int(rows_.size());
}

int WhoIsHereModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns;
}

// Names the marks in the order they are held, so "alice" with "@+" becomes "alice, operator,
// voiced". A mark outside these five is left unspoken.
std::string WhoIsHereModel::spoken(const model::Member& m) {
  std::string said = m.nick;
  for (char mark : m.prefixes) {
    switch (mark) {
      case '~': said += ", owner"; break;
      case '&': said += ", administrator"; break;
      case '@': said += ", operator"; break;
      case '%': said += ", half-operator"; break;
      case '+': said += ", voiced"; break;
      default: break;
    }
  }
  if (m.away) said += ", away";
  return said;
}

// The prefixes are held highest first, so the first character alone is the rank shown: "@+" and
// "alice" give "@alice".
std::string WhoIsHereModel::marked(const model::Member& m) {
  return m.prefixes.empty() ? m.nick : m.prefixes.substr(0, 1) + m.nick;
}

QVariant WhoIsHereModel::data(const QModelIndex& index, int role) const {
  // An invalid index has row -1, which would become a huge subscript below.
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  const model::Member& m = rows_[std::size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case nickname:
          return decode_for_display(marked(m));
        case address:
          return decode_for_display(address_of(m));
        case real_name:
          return decode_for_display(m.real_name);
        default:
          return {};
      }
    case Qt::ToolTipRole: {
      // The same for every column, since the row's person is what counts: "alice!ann@host", then
      // the real name and "(away)" on lines of their own when known.
      std::string tip = m.nick;
      if (const std::string a = address_of(m); !a.empty()) tip += "!" + a;
      if (!m.real_name.empty()) tip += "\n" + m.real_name;
      if (m.away) tip += "\n(away)";
      return decode_for_display(tip);
    }
    case Qt::ForegroundRole:
      if (m.away) return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
      // An empty value leaves the view to its usual text colour.
      return {};
    case Qt::AccessibleTextRole:
      // What a screen reader says of a person: the marks in words.
      if (index.column() == nickname) return decode_for_display(spoken(m));
      return {};
    default:
      return {};
  }
}

QVariant WhoIsHereModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case nickname:
      return QStringLiteral("Nickname");
    case address:
      return QStringLiteral("User@host");
    case real_name:
      return QStringLiteral("Real name");
    default:
      return {};
  }
}

// Changes the rows in three steps: remove those gone, check that the rest keep their relative
// order, then insert the newcomers. Each change sits between its begin and end calls, because Qt
// adjusts the selection and current row from them; changing rows_ outside them would leave the
// view pointing at the wrong people.
void WhoIsHereModel::set_members(std::vector<model::Member> members) {
  std::unordered_set<std::string> staying;
  staying.reserve(members.size());
  for (const model::Member& m : members) staying.insert(identity(m));
  // Those who left, from the bottom so that the rows above keep their
  // numbers; runs of neighbours go in one step.
  for (int row = int(rows_.size()) - 1; row >= 0;) {
    if (staying.count(identity(rows_[std::size_t(row)]))) {
      --row;
      continue;
    }
    // With rows a, b, c, d and only a and d staying, the walk reaches c, extends first back to b,
    // removes rows 1 to 2 and goes on at row 0.
    int first = row;
    while (first > 0 && !staying.count(identity(rows_[std::size_t(first - 1)]))) --first;
    beginRemoveRows({}, first, row);
    rows_.erase(rows_.begin() + first, rows_.begin() + row + 1);
    endRemoveRows();
    row = first - 1;
  }
  // Those who stayed are in the new order already unless the order itself
  // changed (a new case mapping or PREFIX): then the view starts afresh.
  std::size_t kept = 0;
  // Counts how many of the remaining rows turn up, in order, in the new list. Rows a, c against a,
  // b, c reach 2, so inserting is enough; rows c, a reach only 1 and force the reset.
  for (const model::Member& m : members)
    if (kept < rows_.size() && identity(rows_[kept]) == identity(m)) ++kept;
  if (kept != rows_.size()) {
    // A reset loses the selection and current row, which is why it is kept for a changed order.
    beginResetModel();
    rows_ = std::move(members);
    endResetModel();
    return;
  }
  // The remaining rows appear in the new list in the same order, so a mismatch at i means a
  // newcomer belongs there. Rows a, c against a, b, c: a matches, b goes in at 1, and c, now at 2,
  // matches.
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i < rows_.size() && identity(rows_[i]) == identity(members[i])) {
      // Same identity does not mean same contents: the new record brings the current address, real
      // name and away state.
      rows_[i] = std::move(members[i]);
      continue;
    }
    beginInsertRows({}, int(i), int(i));
    rows_.insert(rows_.begin() + std::ptrdiff_t(i), std::move(members[i]));
    endInsertRows();
  }
  // User, host, real name and away may have changed on any row.
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, columns - 1));
}

// ---- the window ------------------------------------------------------------------

WhoIsHereWindow::WhoIsHereWindow(Conversation& channel)
    : network_(channel.session.id()),
      record_(channel.number),
      view_(new QTreeView(this)),
      model_(new WhoIsHereModel(this)) {
  // Closing destroys the window, so code elsewhere should find it by id rather than keep a
  // pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Who is here"));
  view_->setAccessibleName(QStringLiteral("People in ") + decode_for_display(channel.name));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->setModel(model_);
  view_->setRootIsDecorated(false);
  view_->setUniformRowHeights(true);
  view_->setAllColumnsShowFocus(true);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Measuring every row for its width would cost a whole channel on each
  // change: the nickname column takes room for a long nickname instead.
  const QFontMetrics fm(view_->font());
  view_->header()->resizeSection(WhoIsHereModel::nickname, fm.averageCharWidth() * 14);
  view_->header()->resizeSection(WhoIsHereModel::address, fm.averageCharWidth() * 24);
  view_->header()->setStretchLastSection(true);
  QObject::connect(view_, &QAbstractItemView::doubleClicked, this,
                   [this](const QModelIndex& i) { run_command(ids::cmd_private, i.row()); });
  QObject::connect(view_, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& at) { context_menu(at); });
  // From the keyboard: Enter opens a private conversation, the Menu key
  // or Shift+F10 the Nick Options, Escape closes.
  view_->installEventFilter(this);
  give_list_keys(this, view_, [this] { menu_for_current(); });
  resize(320, 300);
  // Read at once rather than scheduled, so the window has its rows before it is first shown.
  refresh();
}

// The first call starts the timer and later ones find the flag set. A direct refresh() in between
// clears the flag, and the pending timer then does nothing. With this window as the timer's
// context, it cannot fire after the window is destroyed.
void WhoIsHereWindow::schedule_refresh() {
  if (scheduled_) return;
  scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    if (scheduled_) refresh();
  });
}

Conversation* WhoIsHereWindow::channel() const {
  Session* network = client().session_by_id(network_);
  return network ? network->conversations.at(record_) : nullptr;
}

void WhoIsHereWindow::refresh() {
  scheduled_ = false;
  Conversation* rec = channel();
  std::optional<model::Channel> now;
  if (rec) now = rec->session.model.channel(rec->name);
  // With the network gone, or the channel no longer in the model, the table is emptied rather than
  // left showing old names.
  model_->set_members(now ? std::move(now->members) : std::vector<model::Member>{});
}

void WhoIsHereWindow::context_menu(const QPoint& at) {
  const QModelIndex under = view_->indexAt(at);
  if (!under.isValid()) return;
  view_->setCurrentIndex(under);
  // The row may move before a choice is made; the choice acts for the
  // person right-clicked.
  const std::string nick = model_->member(under.row()).nick;
  ui::popup_menu(view_->viewport(), ids::menu_who, view_->viewport()->mapToGlobal(at),
                 [this, nick](int id) {
                   // Looks the nickname up again as spelled, since refreshes may have shifted the
                   // rows; if the person has left or been renamed, nothing is run.
                   for (int row = 0; row < model_->rowCount(); ++row)
                     if (model_->member(row).nick == nick) return run_command(id, row);
                 });
}

void WhoIsHereWindow::menu_for_current() {
  const QModelIndex current = view_->currentIndex();
  if (!current.isValid()) return;
  context_menu(view_->visualRect(current).center());
}

bool WhoIsHereWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == view_ && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && view_->currentIndex().isValid()) {
      run_command(ids::cmd_private, view_->currentIndex().row());
      // Consumes the key so that the view does not act on the same Enter as well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void WhoIsHereWindow::run_command(int id, int row) {
  Conversation* rec = channel();
  if (!rec || row < 0 || row >= model_->rowCount()) return;
  // A copy, because member() refers into rows_, which a refresh may change.
  const model::Member m = model_->member(row);
  const WindowId chat = rec->window.load();
  switch (id) {
    case ids::cmd_private:
    case ids::cmd_dcc_chat_nick:
    case ids::cmd_dcc_send_nick:
      run_nick_command(chat, id, m.nick);
      // These three return here and skip the step below that moves the focus back to the channel's
      // input line.
      return;
    case ids::cmd_ban:
      // Without the person's address there is nothing to ban by.
      if (m.host.empty()) return;
      write_to_server(0, *rec, "/MODE " + rec->name + " +b *!" + m.user + "@" + m.host);
      break;
    default:
      run_nick_command(chat, id, m.nick);
      break;
  }
  // Back to typing in the channel.
  if (QWidget* input = input_line_of(chat)) {
    input->window()->activateWindow();
    input->setFocus();
  }
}

// Clears the record's id only while it still names this window, so that closing an old window
// cannot wipe the id of a newer one.
void WhoIsHereWindow::closeEvent(QCloseEvent* e) {
  if (Conversation* rec = channel(); rec && rec->who_window.load() == ui::id_of(this))
    rec->who_window.store(0);
  QWidget::closeEvent(e);
}

void WhoIsHereWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
    restore_main_window();
}

// ---- opening and finding -----------------------------------------------------------

WindowId open_who_is_here(Conversation& channel) { return ui::adopt(new WhoIsHereWindow(channel)); }

WhoIsHereWindow* who_is_here_window(WindowId id) {
  return id ? ui::window_as<WhoIsHereWindow>(id) : nullptr;
}

// Finds the window through who_window alone; 0 there means none is open and the call does nothing.
void who_is_here_changed(Conversation& channel) {
  if (WhoIsHereWindow* w = who_is_here_window(channel.who_window.load())) w->schedule_refresh();
}
