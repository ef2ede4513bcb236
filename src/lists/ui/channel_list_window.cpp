// The Channel List window and the channel search dialog.
#include "lists/ui/channel_list_window.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "common/text.h"
#include "config/settings.h"
#include "core/client.h"
#include "lists/channel_list.h"
#include "lists/channel_search.h"
#include "lists/ui/list_keys.h"
#include "lists/list_commands.h"
#include "lists/ui/list_windows.h"
#include "protocol/commands.h"
#include "windows/ui/command_ids.h"
#include "windows/registry.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/menus.h"
#include "windows/ui/one_window.h"
#include "windows/ui/window_places.h"
#include "windows/ui/text_codec.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"

namespace {

// New lines reach the view at most this often while a listing pours in;
// each time the list is whole and in order.
constexpr int publish_interval_ms = 40;
// Lines placed by one update at most; the rest follow at once in the next,
// so that placing a flood never holds the interface for long.
constexpr int publish_batch = 8192;

// The network whose channels the list shows.
Session& listed() {
  Session* network = ui_windows().listed_network.load();
  return network ? *network : client().session();
}

enum Column { channel_column, users_column, topic_column, column_count };

// A line's three fields: "#chan users topic", or a bare name.
struct Fields {
  std::string_view channel, users, topic;
};
Fields fields_of(std::string_view line) {
  Fields f;
  const std::size_t a = line.find(' ');
  f.channel = line.substr(0, a);
  if (a == std::string_view::npos) return f;
  const std::size_t b = line.find(' ', a + 1);
  f.users = line.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1);
  if (b != std::string_view::npos) f.topic = line.substr(b + 1);
  return f;
}

}  // namespace

// The view of the one Channel List. The lines live in channel_list; this
// tells the view what changed, keeping the selection on its line while new
// lines are merged in around it.
class ChannelListModel : public QAbstractTableModel {
 public:
  explicit ChannelListModel(QObject* parent)
      : QAbstractTableModel(parent), network_(listed().id()) {
    lines().set_listener(&heard, this);
  }
  ~ChannelListModel() override {
    if (Session* network = client().session_by_id(network_)) network->channel_list.drop_listener(this);
  }

  // The listed network's lines; none once that network is gone (the
  // window may outlive it until it is deleted).
  ChannelList& lines() const {
    static ChannelList none;
    Session* network = client().session_by_id(network_);
    return network ? network->channel_list : none;
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : lines().size();
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : column_count;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= lines().size()) return {};
    const std::string& line = lines().text(index.row());
    const Fields f = fields_of(line);
    const std::string_view shown[] = {f.channel, f.users, f.topic};
    switch (role) {
      case Qt::DisplayRole:
        return decode_for_display(shown[index.column()]);
      case Qt::ToolTipRole:
        return decode_for_display(line);
      case Qt::UserRole:  // what a click on the heading sorts by
        if (index.column() == users_column) {
          // A bare name, with no count yet, sorts below every count.
          if (f.users.empty()) return qlonglong(-1);
          return qlonglong(std::atoll(std::string(f.users).c_str()));
        }
        return decode_for_display(shown[index.column()]).toLower();
      case Qt::TextAlignmentRole:
        if (index.column() == users_column) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
      default:
        return {};
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const names[] = {"Channel", "Users", "Topic"};
    return section >= 0 && section < column_count ? QString(names[section]) : QVariant();
  }

  // Brings the view up to date with the list.
  void publish(int batch = publish_batch) {
    scheduled_ = false;
    since_.start();
    if (const int n = std::min(lines().waiting(), batch)) {
      const int from = lines().size();
      beginInsertRows({}, from, from + n - 1);
      lines().place_at_end(n);
      endInsertRows();
    }
    if (lines().needs_merge()) {
      emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
      const QModelIndexList before = persistentIndexList();
      std::vector<const ChannelList::Entry*> kept;
      for (const QModelIndex& i : before)
        kept.push_back(i.row() < lines().size() ? lines().entry(i.row()) : nullptr);
      lines().merge();
      QModelIndexList after;
      for (int k = 0; k < before.size(); ++k)
        after.push_back(kept[std::size_t(k)] ? index(kept[std::size_t(k)]->row, before[k].column())
                                             : QModelIndex());
      changePersistentIndexList(before, after);
      emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    if (lines().take_text_changes() && lines().size() > 0)
      emit dataChanged(index(0, 0), index(lines().size() - 1, column_count - 1));
    if (lines().waiting() > 0) schedule(0);
  }

  // Everything at once, for a caller that reads the list right away.
  void publish_all() {
    while (lines().waiting() > 0 || lines().needs_merge()) publish(lines().waiting());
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

  std::uint32_t network_;  // by id, never by address
  bool scheduled_ = false;
  QElapsedTimer since_;
};

// ---- the window ------------------------------------------------------------------

ChannelListWindow::ChannelListWindow()
    : model_(new ChannelListModel(this)),
      sorted_(new QSortFilterProxyModel(this)),
      view_(new QTreeView(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Channel List"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  sorted_->setSourceModel(model_);
  sorted_->setSortRole(Qt::UserRole);
  // Until a heading is clicked the lines stay as the list keeps them:
  // ascending by channel name, bare names last.
  sorted_->sort(-1);
  view_->setModel(sorted_);
  view_->setRootIsDecorated(false);
  view_->setUniformRowHeights(true);
  view_->setAllColumnsShowFocus(true);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  QHeaderView* header = view_->header();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(false);
  header->setStretchLastSection(true);
  const QFontMetrics fm(view_->font());
  header->resizeSection(channel_column, fm.averageCharWidth() * 18);
  // Room for the heading with its sort mark.
  header->resizeSection(users_column, fm.horizontalAdvance(QStringLiteral("Users")) + fm.height() * 2);
  // A click sorts by the column, ascending; a second click on it turns the
  // order round.
  QObject::connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
    Qt::SortOrder order = Qt::AscendingOrder;
    if (sorted_->sortColumn() == column && sorted_->sortOrder() == Qt::AscendingOrder)
      order = Qt::DescendingOrder;
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, order);
    sorted_->sort(column, order);
  });
  QObject::connect(view_, &QAbstractItemView::doubleClicked, this,
                   [this](const QModelIndex& i) { run_command(ids::cmd_private, i.row()); });
  QObject::connect(view_, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& at) { context_menu(at); });
  view_->installEventFilter(this);
  view_->setAccessibleName(QStringLiteral("Channels"));
  give_list_keys(this, view_, [this] {
    const QModelIndex current = view_->currentIndex();
    if (current.isValid()) context_menu(view_->visualRect(current).center());
  });
  resize(420, 320);
}

int ChannelListWindow::source_row(int row) const {
  return sorted_->mapToSource(sorted_->index(row, 0)).row();
}

std::vector<std::string> ChannelListWindow::shown_lines() {
  model_->publish_all();
  std::vector<std::string> shown;
  for (int row = 0; row < sorted_->rowCount(); ++row) shown.push_back(line_at(row));
  return shown;
}

std::string ChannelListWindow::line_at(int row) {
  const int source = source_row(row);
  if (source < 0 || source >= model_->lines().size()) return {};
  return model_->lines().text(source);
}

void ChannelListWindow::run_command(int id, int row) {
  const std::string first = word_of(text::cut(line_at(row), text::name_cap), 1);
  if (first.empty()) return;
  Conversation* general = listed().conversations.head();
  switch (id) {
    case ids::cmd_who_is_here:
      write_to_server(0, *general, "/WHO " + first);
      return;
    case ids::cmd_private:
      run_nick_command(general ? general->window.load() : 0, id, first);
      return;
    default:
      return;
  }
}

void ChannelListWindow::context_menu(const QPoint& at) {
  const QModelIndex under = view_->indexAt(at);
  if (under.isValid()) view_->setCurrentIndex(under);
  ui::popup_menu(view_->viewport(), ids::menu_channel_list, view_->viewport()->mapToGlobal(at),
                 [this](int id) {
                   // The line selected when the choice is made; none, nothing.
                   const QModelIndexList chosen = view_->selectionModel()->selectedRows();
                   if (!chosen.isEmpty()) run_command(id, chosen.first().row());
                 });
}

bool ChannelListWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == view_ && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter on a line joins it, as a double click does.
      const QModelIndexList chosen = view_->selectionModel()->selectedRows();
      if (!chosen.isEmpty()) run_command(ids::cmd_private, chosen.first().row());
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void ChannelListWindow::closeEvent(QCloseEvent* e) {
  UiWindows& windows = ui_windows();
  if (windows.channel_list.load() == ui::id_of(this)) {
    windows.channel_list.store(0);
    // Nothing more arrives for a closed list; its lines go with it.
    model_->lines().clear();
    windows.listed_network.store(nullptr);
  }
  QWidget::closeEvent(e);
}

void ChannelListWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
    restore_main_window();
}

void ChannelListWindow::clear() { model_->lines().clear(); }

void ChannelListWindow::add_preferred(std::string name) { model_->lines().append(std::move(name)); }

WindowId open_channel_list_window() { return ui::adopt(new ChannelListWindow()); }

ChannelListWindow* channel_list_window(WindowId id) {
  return id ? ui::window_as<ChannelListWindow>(id) : nullptr;
}

void clear_channel_list(WindowId list) {
  if (ChannelListWindow* window = channel_list_window(list)) window->clear();
}

void post_clear_channel_list(WindowId list) {
  if (list == 0) return;
  ui::post(list, [list] { clear_channel_list(list); });
}

void add_preferred_channel(WindowId list, std::string name) {
  if (ChannelListWindow* window = channel_list_window(list)) window->add_preferred(std::move(name));
}

// ---- helpers of the other list windows --------------------------------------------

// The program's main window: the one window of that layout, else the
// first network's general window.
void restore_main_window() {
  QWidget* main = one_window::main_window();
  if (!main) main = ui::window(ui_windows().general_window.load());
  if (main && main->isVisible()) ui::bring_forward(main);
}

// ---- the channel search dialog ------------------------------------------------------

ChannelSearchDialog::ChannelSearchDialog(QWidget* parent)
    : QDialog(parent),
      name_(new QLineEdit(this)),
      topic_(new QLineEdit(this)),
      min_(new QLineEdit(this)),
      max_(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Channel Search Criteria"));
  name_->setMaxLength(int(text::name_cap));
  topic_->setMaxLength(int(text::name_cap));
  auto* form = new QFormLayout();
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->addRow(QStringLiteral("Channel Name"), name_);
  form->addRow(QStringLiteral("Channel Topic"), topic_);
  form->addRow(QStringLiteral("Users in Channel, Min"), min_);
  form->addRow(QStringLiteral("Max"), max_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  layout->addLayout(form);
  layout->addWidget(buttons);
  ui::fit_to_title(this);
}

bool ask_channel_search(Session& session) {
  ChannelSearchDialog dialog;
  if (dialog.exec() != QDialog::Accepted) return false;
  const auto typed = [](const QLineEdit* field) { return encode_typed(field->text()); };
  set_channel_search(session, typed(dialog.name()), typed(dialog.topic()), typed(dialog.min()),
                     typed(dialog.max()));
  return true;
}
