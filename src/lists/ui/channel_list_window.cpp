// The Channel List and the "Who is here" lists (one window procedure), and
// the channel search dialog.
#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QListView>
#include <QTimer>
#include <algorithm>

#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "lists/channel_list.h"
#include "lists/channel_search.h"
#include "lists/list_commands.h"
#include "lists/ui/list_windows.h"
#include "protocol/commands.h"
#include "resources/ids.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/text_codec.h"
#include "windows/ui/chat_windows.h"

namespace {

// New lines reach the view at most this often while a listing pours in;
// each time the list is whole and in order.
constexpr int publish_interval_ms = 40;
// Lines placed by one update at most; the rest follow at once in the next,
// so that placing a flood never holds the interface for long.
constexpr int publish_batch = 8192;

// The network whose channels the list shows.
Session& listed() {
  Session* network = listed_network.load();
  return network ? *network : client().session();
}

// The network the channel search dialog asks for.
Session* searched_network = nullptr;

// The view of the one Channel List. The lines live in channel_list; this
// tells the view what changed, keeping the selection on its line while
// new lines are merged in around it.
class ChannelListModel : public QAbstractListModel {
 public:
  explicit ChannelListModel(QObject* parent) : QAbstractListModel(parent) {
    listed().channel_list.set_listener(&heard, this);
  }
  ~ChannelListModel() override { listed().channel_list.drop_listener(this); }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : listed().channel_list.size();
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= listed().channel_list.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
      return decode_for_display(listed().channel_list.text(index.row()));
    return {};
  }

  // Brings the view up to date with the list.
  void publish(int batch = publish_batch) {
    scheduled_ = false;
    since_.start();
    if (const int n = std::min(listed().channel_list.waiting(), batch)) {
      const int from = listed().channel_list.size();
      beginInsertRows({}, from, from + n - 1);
      listed().channel_list.place_at_end(n);
      endInsertRows();
    }
    if (listed().channel_list.needs_merge()) {
      emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
      const QModelIndexList before = persistentIndexList();
      std::vector<const ChannelList::Entry*> kept;
      for (const QModelIndex& i : before)
        kept.push_back(i.row() < listed().channel_list.size() ? listed().channel_list.entry(i.row()) : nullptr);
      listed().channel_list.merge();
      QModelIndexList after;
      for (const ChannelList::Entry* e : kept) after.push_back(e ? index(e->row) : QModelIndex());
      changePersistentIndexList(before, after);
      emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    if (listed().channel_list.take_text_changes() && listed().channel_list.size() > 0)
      emit dataChanged(index(0), index(listed().channel_list.size() - 1));
    if (listed().channel_list.waiting() > 0) schedule(0);
  }

  // Everything at once, for a caller that reads the list right away.
  void publish_all() {
    while (listed().channel_list.waiting() > 0 || listed().channel_list.needs_merge()) publish(listed().channel_list.waiting());
  }

 private:
  static void heard(void* ctx, ChannelList::Change change) {
    auto* self = static_cast<ChannelListModel*>(ctx);
    switch (change) {
      case ChannelList::Change::about_to_clear:
        self->beginResetModel();
        break;
      case ChannelList::Change::cleared:
        self->endResetModel();
        break;
      case ChannelList::Change::changed:
        self->schedule(publish_interval_ms);
        break;
    }
  }
  void schedule(int interval_ms) {
    if (scheduled_) return;
    scheduled_ = true;
    const qint64 waited = since_.isValid() ? since_.elapsed() : interval_ms;
    QTimer::singleShot(int(std::max<qint64>(0, interval_ms - waited)), this, [this] {
      if (scheduled_) publish();
    });
  }

  bool scheduled_ = false;
  QElapsedTimer since_;
};

// List-box messages to the Channel List's list box, answered from the
// channel list.
pm::MRESULT channel_list_message(ChannelListModel* model, QListView* view, pm::Msg& m) {
  switch (m.id) {
    case pm::LM_DELETEALL:
      listed().channel_list.clear();
      return 1;
    case pm::LM_INSERTITEM:
      if (m.mp1 == pm::LIT_END)
        listed().channel_list.append(std::move(m.text));
      else
        listed().channel_list.put(std::move(m.text));
      return 0;
    default:
      break;
  }
  model->publish_all();
  switch (m.id) {
    case pm::LM_QUERYITEMCOUNT:
      return listed().channel_list.size();
    case pm::LM_QUERYITEMTEXT: {
      const int row = int(m.mp1);
      m.text = row >= 0 && row < listed().channel_list.size() ? listed().channel_list.text(row) : std::string();
      return pm::MRESULT(m.text.size());
    }
    case pm::LM_SEARCHSTRING: {
      const int row = listed().channel_list.find(word_of(m.text, 1));
      return row < 0 ? pm::LIT_NONE : row;
    }
    case pm::LM_QUERYSELECTION: {
      const int after = m.mp1 == pm::LIT_FIRST ? -1 : int(m.mp1);
      int found = -1;
      for (const QModelIndex& i : view->selectionModel()->selectedIndexes())
        if (i.row() > after && (found < 0 || i.row() < found)) found = i.row();
      return found < 0 ? pm::LIT_NONE : found;
    }
    case pm::LM_SELECTITEM:
      if (m.mp1 == pm::LIT_NONE)
        view->clearSelection();
      else
        view->selectionModel()->select(model->index(int(m.mp1)),
                                       m.mp2 ? QItemSelectionModel::ClearAndSelect
                                             : QItemSelectionModel::Deselect);
      return 1;
    case pm::LM_SETTOPINDEX:
      if (listed().channel_list.size() > 0)
        view->scrollTo(model->index(std::clamp(int(m.mp1), 0, listed().channel_list.size() - 1)),
                       QAbstractItemView::PositionAtTop);
      return 1;
    default:
      return 0;
  }
}

// The Channel List's list box shows the channel list.
void attach_channel_list(pm::HWND dlg) {
  const pm::HWND list = pm::window_from_id(dlg, ids::ctl_list);
  auto* view = qobject_cast<QListView*>(pm::widget_of(list));
  if (!view) return;
  QAbstractItemModel* old = view->model();
  auto* model = new ChannelListModel(view);
  view->setModel(model);
  delete old;
  pm::set_list_handler(list, [model, view](pm::Msg& m) {
    return channel_list_message(model, view, m);
  });
}

// The first selected line of the window's list, at most `cap` characters;
// empty when nothing is selected.
std::string selected_line(pm::HWND hwnd, std::size_t cap) {
  const pm::HWND list = pm::window_from_id(hwnd, ids::ctl_list);
  const pm::MRESULT at = pm::send(list, pm::LM_QUERYSELECTION, pm::LIT_FIRST);
  if (at < 0) return {};
  pm::Msg query{pm::LM_QUERYITEMTEXT, at, 0, {}};
  pm::send(list, query);
  return text::cut(query.text, cap);
}

void focus_input(nick_corr* rec) {
  QWidget* input = pm::widget_of(pm::window_from_id(rec->hwnd.load(), ids::ctl_input));
  if (!input) return;
  input->window()->activateWindow();
  input->setFocus();
}

void list_command(pm::HWND hwnd, int id) {
  const bool ban = id == ids::cmd_ban;
  const std::string line = selected_line(hwnd, ban ? 99 : text::name_cap);
  if (line.empty()) return;
  const std::string first = word_of(line, 1);
  // A "Who is here" list acts for its channel window.
  nick_corr* chan = find_whowin_corr(hwnd);
  switch (id) {
    case ids::cmd_who_is_here:
      if (!first.empty()) write_to_server(0, chan ? chan->session.windows.head() : nullptr, "/WHO " + first);
      return;
    case ids::cmd_private:
    case ids::cmd_dcc_chat_nick:
    case ids::cmd_dcc_send_nick:
      if (!first.empty()) run_nick_command(chan ? chan->hwnd.load() : 0, id, first);
      return;
    default:
      break;
  }
  if (!chan) return;  // the rest need the channel of a "Who is here" list
  if (ban) {
    const std::string command = ban_command(chan->name, line);
    if (command.empty()) return;
    write_to_server(0, chan, command);
  } else if (!first.empty()) {
    run_nick_command(chan->hwnd.load(), id, first);
  }
  focus_input(chan);
}

void join_on_double_click(pm::HWND hwnd) {
  auto* view = qobject_cast<QAbstractItemView*>(pm::widget_of(pm::window_from_id(hwnd, ids::ctl_list)));
  if (!view) return;
  QObject::connect(view, &QAbstractItemView::doubleClicked, view, [hwnd] {
    if (hwnd == hwndListDlg.load()) list_command(hwnd, ids::cmd_private);
  });
}

}  // namespace

void fit_list(pm::HWND hwnd, int cx, int cy) {
  const int bx = pm::query_sys_value(pm::SysValue::CxSizeBorder);
  const int by = pm::query_sys_value(pm::SysValue::CySizeBorder);
  // The list fills the window inside its borders: the title bar is the
  // window manager's, outside this area.
  pm::set_control_pos(hwnd, ids::ctl_list, {bx, by, cx - 2 * bx, cy - 2 * by});
}

void restore_main_frame() {
  pm::set_window_pos(hwndFrame, {}, pm::SWP_RESTORE | pm::SWP_ACTIVATE | pm::SWP_ZORDER);
}

pm::MRESULT ChLstProc(pm::HWND hwnd, pm::Msg& msg) {
  switch (msg.id) {
    case pm::WM_INITDLG:
      SetSysMenu(hwnd);
      if (pm::dialog_template(hwnd) == ids::dlg_list) {
        attach_channel_list(hwnd);
        join_on_double_click(hwnd);
      }
      return 0;
    case pm::WM_CHAR:
      // Enter on a Channel List line joins it, as a double click does.
      if (!(msg.mp1 & pm::KC_KEYUP) && msg.mp2 == '\r' && hwnd == hwndListDlg.load()) {
        list_command(hwnd, ids::cmd_private);
        return 1;
      }
      return 0;
    case pm::WM_SIZE:
      fit_list(hwnd, int(msg.mp1), int(msg.mp2));
      return 0;
    case pm::WM_MINIMIZE:
      restore_main_frame();
      return 0;
    case pm::WM_BUTTON2DOWN:
      pm::popup_menu(hwnd, hwnd == hwndListDlg.load() ? ids::menu_channel_list : ids::menu_who,
                     int(msg.mp1), int(msg.mp2), 0);
      return 0;
    case pm::WM_CLOSE:
      if (nick_corr* chan = find_whowin_corr(hwnd)) chan->who_hwnd.store(0);
      if (hwnd == hwndListDlg.load()) {
        hwndListDlg.store(0);
        // Nothing more arrives for a closed list; its lines go with it.
        listed().channel_list.clear();
        listed_network.store(nullptr);
      }
      pm::destroy_window(hwnd);
      return 0;
    case pm::WM_COMMAND: {
      const int id = int(msg.mp1 & 0xFFFF);
      // Enter, Escape and anything not from the pop-up menus leave the
      // window as it is.
      if (id != ids::DID_OK && id != ids::DID_CANCEL) list_command(hwnd, id);
      return 0;
    }
    default:
      return pm::def_dlg_proc(hwnd, msg);
  }
}

pm::MRESULT EntSearchProc(pm::HWND hwnd, pm::Msg& msg) {
  switch (msg.id) {
    case pm::WM_INITDLG:
      SetSysMenu(hwnd);
      for (int field : {ids::ctl_entry_field, ids::ctl_title_field})
        pm::send(pm::window_from_id(hwnd, field), pm::EM_SETTEXTLIMIT, text::name_cap);
      return 0;
    case pm::WM_COMMAND:
      switch (int(msg.mp1 & 0xFFFF)) {
        case ids::DID_OK:
          set_channel_search(searched_network ? *searched_network : client().session(),
                             pm::query_dlg_item_text(hwnd, ids::ctl_entry_field),
                             pm::query_dlg_item_text(hwnd, ids::ctl_title_field),
                             pm::query_dlg_item_text(hwnd, ids::ctl_search_min),
                             pm::query_dlg_item_text(hwnd, ids::ctl_search_max));
          pm::dismiss_dialog(hwnd, 1);
          return 0;
        case ids::DID_CANCEL:
          pm::dismiss_dialog(hwnd, 0);
          return 0;
        default:
          return 0;
      }
    default:
      return pm::def_dlg_proc(hwnd, msg);
  }
}

bool ask_channel_search(Session& session) {
  searched_network = &session;
  // Only OK ends the dialog with 1.
  return pm::dialog_box(hwndFrame, EntSearchProc, ids::dlg_channel_search) == 1;
}
