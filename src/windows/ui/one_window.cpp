/*
 * Holds chat windows as pages of one main window, beside a tree of networks and conversations and
 * a list of the channel's people. dock() turns a window into a page and makes the main window when
 * there is none. Entries store window ids, not pointers, and pages are found from them and back.
 * Choosing a page, by mouse, key or call, ends in chosen(), which switches the stack, clears the
 * highlight mark and reloads the people. Title changes and destroyed pages come back through an
 * event filter and a signal.
 */
#include "windows/ui/one_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <optional>

#include "common/text.h"
#include "config/settings.h"
#include "core/client.h"
#include "core/session.h"
#include "lists/ui/who_is_here.h"
#include "windows/ui/command_ids.h"
#include "windows/registry.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/window_places.h"
#include "windows/ui/text_codec.h"

namespace one_window {
namespace {

constexpr int page_role = Qt::UserRole + 1;     // the page's window id, on a conversation's entry
constexpr int network_role = Qt::UserRole + 2;  // the network's id, on a network's entry
constexpr int marked_role = Qt::UserRole + 3;   // a highlight waits in the page

}  // namespace

// The main window: the tree, the chosen conversation, its people.
class MainWindow : public QWidget {
 public:
  MainWindow() {
    setObjectName(QStringLiteral("one-window"));
    setWindowTitle(QStringLiteral("Zolvo"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(this);
    layout->addWidget(split);
    tree_ = new QTreeWidget(split);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(2);
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tree_->setAccessibleName(QStringLiteral("Conversations"));
    pages_ = new QStackedWidget(split);
    people_ = new QListView(split);
    people_->setAccessibleName(QStringLiteral("People"));
    people_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    members_ = new WhoIsHereModel(this);
    people_->setModel(members_);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    split->setSizes({170, 620, 150});
    // Where Save Window Positions left it, unless that is too small to use.
    if (const auto saved = read_position("one_window"); saved && saved->cx >= 320 && saved->cy >= 240)
      ui::put(this, *saved);
    else
      resize(960, 560);
    // Mouse, shortcuts and choose() only move the current item; this connection is what switches
    // the page.
    QObject::connect(tree_, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* now, QTreeWidgetItem*) { chosen(now); });
    QObject::connect(people_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
      if (QWidget* page = pages_->currentWidget())
        run_nick_command(ui::id_of(page), ids::cmd_private, members_->member(i.row()).nick);
    });
    keys();
  }

  // The pages belong to the windows they are: they leave before the main
  // window goes, and are not deleted with it.
  ~MainWindow() override {
    closing_ = true;
    // removeWidget() neither deletes the page nor clears its parent, so setParent(nullptr) is what
    // saves it from being deleted with the stack. The pages move up as one leaves, so index 0 is
    // taken until none is left.
    while (pages_->count() > 0) {
      QWidget* page = pages_->widget(0);
      pages_->removeWidget(page);
      page->removeEventFilter(this);
      page->setParent(nullptr);
    }
  }

  void add(QWidget* page, Session& session, bool activate) {
    const WindowId handle = ui::id_of(page);
    const Conversation* rec = conversation_of_window(handle);
    QTreeWidgetItem* network = network_entry(&session);
    pages_->addWidget(page);
    page->installEventFilter(this);
    QTreeWidgetItem* item;
    if (!rec || rec->name.empty()) {
      // The network's own entry stands for its general window.
      item = network;
    } else {
      item = new QTreeWidgetItem(network);
      add_close_button(item, page);
    }
    // The id must be on the entry before retitle() runs, which finds the entry by that id.
    item->setData(0, page_role, QVariant::fromValue<qulonglong>(handle));
    network->setExpanded(true);
    retitle(page);
    // The id is captured rather than the page, which is already being torn down when destroyed()
    // is emitted.
    QObject::connect(page, &QObject::destroyed, this, [this, handle] { forget(handle); });
    // The count includes the new page, so 1 means it is the first: it is shown even without
    // `activate`, so that the main window has something chosen.
    if (activate || pages_->count() == 1) show(page, true);
    else refresh_entry(page);
  }

  void show(QWidget* page, bool focus) {
    QTreeWidgetItem* item = entry_of(page);
    // Setting the item that is current already sends no signal, so chosen() is called directly in
    // that case.
    if (item && tree_->currentItem() != item) {
      tree_->setCurrentItem(item);  // calls chosen()
    } else {
      chosen(item);
    }
    if (focus) {
      if (!isVisible()) QWidget::show();
      raise();
      activateWindow();
    }
  }

  QWidget* current() const { return pages_->currentWidget(); }
  QList<QWidget*> side_parts() const {
    QList<QWidget*> parts;
    if (people_->isVisible()) parts << people_;
    parts << tree_;
    return parts;
  }
  bool sees(const QWidget* page) const { return isActiveWindow() && pages_->currentWidget() == page; }

  void mark(QWidget* page) {
    if (QTreeWidgetItem* item = entry_of(page)) {
      item->setData(0, marked_role, true);
      refresh_entry(page);
    }
  }

  // Other channels need no update here: read_people() fetches the members afresh whenever a page
  // is chosen.
  void people_changed(const Conversation& channel) {
    if (current() && ui::id_of(current()) == channel.window.load()) read_people();
  }

  QStringList entries() const {
    QStringList out;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
      const QTreeWidgetItem* item = *it;
      const QString parent = item->parent() ? item->parent()->text(0) + QLatin1Char('/') : QString();
      out << parent + item->text(0);
    }
    return out;
  }

  // Counts networks and conversations alike in tree order: with network A holding two channels and
  // then network B, 0 is A and 3 is B. A number past the end does nothing.
  void choose(int n) {
    int at = 0;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it, ++at)
      if (at == n) return tree_->setCurrentItem(*it);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::WindowTitleChange && watched->isWidgetType())
      retitle(static_cast<QWidget*>(watched));
    return QWidget::eventFilter(watched, e);
  }
  // chosen() calls activated() only while the main window is active; a page chosen in the
  // background gets that call here.
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    // The chosen conversation is seen while the main window is active.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
      if (auto* chat = qobject_cast<ChatWindow*>(current())) chat->activated();
  }
  // Closing the main window is closing the first general window: the
  // program asks and ends.
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (QWidget* first = ui::window(ui_windows().general_window.load())) first->close();
  }

 private:
  void keys() {
    for (int n = 0; n < 9; ++n) {
      auto* key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + n)), this);
      key->setContext(Qt::WindowShortcut);
      QObject::connect(key, &QShortcut::activated, this, [this, n] { choose(n); });
    }
    auto step = [this](int by) {
      QList<QTreeWidgetItem*> all;
      for (QTreeWidgetItemIterator it(tree_); *it; ++it) all << *it;
      if (all.isEmpty()) return;
      const int at = std::max<int>(0, int(all.indexOf(tree_->currentItem())));
      // Adding the size keeps the index from going negative: with 5 entries, back from 0 is (0 - 1
      // + 5) % 5 = 4, and on from 4 is (4 + 1 + 5) % 5 = 0.
      tree_->setCurrentItem(all[(at + by + all.size()) % all.size()]);
    };
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
    QObject::connect(next, &QShortcut::activated, this, [step] { step(1); });
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
    QObject::connect(previous, &QShortcut::activated, this, [step] { step(-1); });
  }

  // Finds the network's top-level entry by session id or makes it. A conversation docked before
  // its general window makes the entry too; it then has no page id until that window arrives.
  QTreeWidgetItem* network_entry(const Session* session) {
    const qulonglong id = session ? session->id() : 0;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
      if (tree_->topLevelItem(i)->data(0, network_role).toULongLong() == id) return tree_->topLevelItem(i);
    auto* item = new QTreeWidgetItem(tree_);
    item->setData(0, network_role, id);
    item->setText(0, session ? decode_for_display(network_name(*session)) : QString());
    return item;
  }

  void add_close_button(QTreeWidgetItem* item, QWidget* page) {
    auto* close = new QToolButton(tree_);
    close->setText(QStringLiteral("x"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close ") + item->text(0));
    // Should the page be gone already, the pointer is null and the click does nothing. The entry
    // is not removed here but by forget(), once the page is destroyed, so it stays if the page
    // refuses to close.
    const QPointer<QWidget> guarded = page;
    QObject::connect(close, &QToolButton::clicked, this, [guarded] {
      if (guarded) guarded->close();
    });
    tree_->setItemWidget(item, 1, close);
  }

  QTreeWidgetItem* entry_of(const QWidget* page) const {
    const qulonglong handle = ui::id_of(page);
    // Zero is ruled out because entries without a page also read as 0 and would match.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
      if ((*it)->data(0, page_role).toULongLong() == handle && handle != 0) return *it;
    return nullptr;
  }

  // The entry follows the page's title: its name, the unread marker in
  // bold, a waiting highlight in the highlight colour, and both in words
  // for a screen reader.
  void retitle(QWidget* page) {
    QTreeWidgetItem* item = entry_of(page);
    if (!item) return;
    const Conversation* rec = conversation_of_window(ui::id_of(page));
    if (rec && rec->name.empty()) {
      item->setText(0, decode_for_display(network_name(rec->session)));
    } else if (rec) {
      item->setText(0, decode_for_display(rec->name));
    }
    refresh_entry(page);
    if (page == current()) setWindowTitle(page->windowTitle() + QStringLiteral(" - Zolvo"));
  }

  void refresh_entry(QWidget* page) {
    QTreeWidgetItem* item = entry_of(page);
    if (!item) return;
    // The current page never counts as unread, so chosen() refreshes both the page it leaves and
    // the one it shows.
    const bool unread = page->windowTitle().startsWith(QLatin1String(unseen_marker)) && page != current();
    const bool marked = item->data(0, marked_role).toBool();
    QFont font = tree_->font();
    font.setBold(unread || marked);
    item->setFont(0, font);
    item->setForeground(0, marked ? QBrush(QColor(0xc0, 0x20, 0x20)) : QBrush());
    QString said = item->text(0);
    if (marked) said += QStringLiteral(", highlight");
    else if (unread) said += QStringLiteral(", new lines");
    item->setData(0, Qt::AccessibleTextRole, said);
  }

  // A null item, a network entry without a page or an id that finds no window leaves the current
  // page as it is.
  void chosen(QTreeWidgetItem* item) {
    if (!item) return;
    const WindowId handle = WindowId(item->data(0, page_role).toULongLong());
    QWidget* page = handle ? ui::window(handle) : nullptr;
    if (!page) return;
    QWidget* before = current();
    // The page going out of sight must not hand the keyboard on by
    // itself: that would land on the tree's next entry and choose it.
    const bool typing_there = before && before != page && before->isAncestorOf(QApplication::focusWidget());
    if (typing_there) tree_->setFocus(Qt::OtherFocusReason);
    pages_->setCurrentWidget(page);
    item->setData(0, marked_role, false);
    auto* chat = qobject_cast<ChatWindow*>(page);
    if (chat && isActiveWindow()) chat->activated();
    refresh_entry(page);
    if (before) refresh_entry(before);
    setWindowTitle(page->windowTitle() + QStringLiteral(" - Zolvo"));
    if (chat) chat->input()->setFocus();
    read_people();
  }

  // The people list shows only for channels. A channel the model does not hold shows an empty
  // list, so the names of the page before do not linger.
  void read_people() {
    const Conversation* rec = current() ? conversation_of_window(ui::id_of(current())) : nullptr;
    std::optional<model::Channel> now;
    if (rec && rec->is_channel()) now = rec->session.model.channel(rec->name);
    people_->setVisible(rec && rec->is_channel());
    members_->set_members(now ? std::move(now->members) : std::vector<model::Member>{});
  }

  void forget(WindowId handle) {
    if (closing_) return;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
      QTreeWidgetItem* item = *it;
      if (item->data(0, page_role).toULongLong() != handle) continue;
      // A conversation's entry goes; a network's entry stays while conversations hang under it and
      // only loses its page id, so choosing it does nothing.
      if (item->parent()) {
        delete item;
      } else {
        item->setData(0, page_role, 0);
        if (item->childCount() == 0) delete item;
      }
      break;
    }
    // Brings title, input focus and people in line with the page now on top; chosen() ignores a
    // null entry.
    if (QWidget* now = current()) chosen(entry_of(now));
  }

  QTreeWidget* tree_;
  QStackedWidget* pages_;
  QListView* people_;
  WhoIsHereModel* members_;
  bool closing_ = false;
};

namespace {

// The pointer turns null when the main window is deleted, so the next docked page gets a new one.
MainWindow& the_main_window() {
  QPointer<MainWindow>& main = ui_windows().one_window_main;
  if (!main) main = new MainWindow;
  return *main;
}

// The main window while it exists.
MainWindow* existing_main_window() { return ui_windows().one_window_main; }

}  // namespace

// The setting is read on the first call and the answer kept, so later changes to the setting do
// not take effect here. If use_layout() was called first, the setting is not read at all.
bool enabled() {
  std::optional<bool>& one = ui_windows().one_window_layout;
  if (!one) one = settings().window_layout.load() == Settings::WindowLayout::one;
  return *one;
}

void use_layout(bool one) { ui_windows().one_window_layout = one; }

void dock(QWidget* page, Session& network, bool activate) {
  if (!page || !enabled()) return;
  page->setProperty("one_window_page", true);
  // Makes the page a plain child widget, so that it can sit inside the stack instead of being a
  // window of its own.
  page->setWindowFlags(Qt::Widget);
  the_main_window().add(page, network, activate);
}

bool docks(const QWidget* widget) { return widget && widget->property("one_window_page").toBool(); }

// Starts with the widget itself, so a page is its own answer; null when no page is found up the
// parent chain.
QWidget* page_of(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (docks(w)) return w;
  return nullptr;
}

void place(QWidget* page, Bring how) {
  MainWindow* main = existing_main_window();
  if (!main || !docks(page)) return;
  if (how == Bring::forward) main->show(page, true);
}

bool person_sees(const QWidget* window) {
  // isActiveWindow() speaks for the whole main window and would be true for its hidden pages too,
  // so a page is checked through sees().
  if (docks(window)) {
    MainWindow* main = existing_main_window();
    return main && main->sees(window);
  }
  return window && window->isActiveWindow();
}

void mark_highlight(WindowId window) {
  QWidget* page = ui::window(window);
  MainWindow* main = existing_main_window();
  // A page in view needs no mark; otherwise the mark stays until chosen() shows the page.
  if (main && docks(page) && !main->sees(page)) main->mark(page);
}

void members_changed(Conversation& channel) {
  if (MainWindow* main = existing_main_window()) main->people_changed(channel);
}

QList<QWidget*> side_parts(QWidget* page) {
  MainWindow* main = existing_main_window();
  if (!main || !docks(page)) return {};
  return main->side_parts();
}

QWidget* main_window() { return existing_main_window(); }

QStringList entries() {
  MainWindow* main = existing_main_window();
  return main ? main->entries() : QStringList();
}

void choose(int n) {
  if (MainWindow* main = existing_main_window()) main->choose(n);
}

}  // namespace one_window
