/*
 * Keeps a count of unread highlights and private messages per window and turns it into the tray
 * icon's image, tooltip and menu. Lines come in through attention(); focus changes reach
 * window_active() by way of focus_moved() and drop that window's entry. Both paths lead to
 * refresh(), which hands the picture and text to the icon if there is one. An entry can outlive
 * its window until menu() clears it out, so unread() and tooltip() ask ui::exists() for
 * themselves.
 */
#include "windows/ui/tray_icon.h"

#include <QApplication>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "common/text.h"
#include "config/settings.h"
#include "core/client.h"
#include "core/session.h"
#include "lists/window_list.h"
#include "protocol/commands.h"
#include "windows/ui/command_ids.h"
#include "windows/registry.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/text_codec.h"

namespace {

// Sent with AWAY when the settings give no away message.
constexpr const char* default_away_reason = "Away";
// Windows named in the tooltip before "and N more".
constexpr std::size_t named_windows = 3;

std::unique_ptr<TrayIcon>& the_tray() {
  static std::unique_ptr<TrayIcon> tray;
  return tray;
}

QString plural(int n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

// "#a", "#a and #b", "#a, #b and #c", "#a, #b, #c and 2 more".
QString names_in_words(const std::vector<QString>& names) {
  if (names.size() == 1) return names[0];
  const std::size_t shown = std::min(names.size(), named_windows);
  QString words;
  for (std::size_t i = 0; i < shown; ++i) {
    // " and " goes before the last name when none is left out; with five names the three shown are
    // joined by commas and the line after the loop adds " and 2 more".
    if (i > 0) words += (i + 1 == shown && shown == names.size()) ? QStringLiteral(" and ") : QStringLiteral(", ");
    words += names[i];
  }
  if (shown < names.size()) words += QStringLiteral(" and %1 more").arg(names.size() - shown);
  return words;
}

// The name a window goes by in the tooltip: its channel or the person,
// the network for a general window.
QString window_name(WindowId window) {
  Conversation* rec = conversation_of_window(window);
  // A window without a conversation goes by its title, and one already gone gives an empty name.
  if (!rec) {
    QWidget* w = ui::window(window);
    return w ? w->windowTitle() : QString();
  }
  const std::string name = rec->name.empty() ? network_name(rec->session) : rec->name;
  return decode_for_display(text::visible_name(name, text::name_cap));
}

// The program's icon with a mark in its lower right corner.
QIcon with_mark(const QIcon& icon) {
  QIcon marked;
  for (int size : {16, 22, 24, 32, 48, 64}) {
    QPixmap pixmap = icon.pixmap(size, size);
    // An icon with no picture at this size still gets its mark, on a transparent ground.
    if (pixmap.isNull()) {
      pixmap = QPixmap(size, size);
      pixmap.fill(Qt::transparent);
    }
    QPainter paint(&pixmap);
    paint.setRenderHint(QPainter::Antialiasing);
    const qreal d = size * 0.5;
    // Low on the right: the icon's own speech bubble is high on the right.
    const qreal side = pixmap.width() / pixmap.devicePixelRatio();
    // The painter works in logical units, so the pixmap's width is divided by its pixel ratio. At
    // size 32 with a 32-unit pixmap the dot is 16 across and starts at (16, 16), with a white rim
    // 2 wide.
    const QRectF dot(side - d, side - d, d, d);
    paint.setPen(QPen(Qt::white, std::max(1.0, size / 16.0)));
    paint.setBrush(QColor(0xe0, 0x1b, 0x24));
    paint.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
    marked.addPixmap(pixmap);
  }
  return marked;
}

// Zero when the current session has no conversation yet; callers take zero as no window.
WindowId general_window() {
  Conversation* head = client().session().conversations.head();
  return head ? head->window.load() : 0;
}

}  // namespace

QIcon program_icon() {
  QIcon built_in;
  for (int size : {16, 32, 48, 64, 128, 256})
    built_in.addFile(QStringLiteral(":/icons/zolvo-%1.png").arg(size), QSize(size, size));
  return QIcon::fromTheme(QStringLiteral(ZOLVO_APP_ID), built_in);
}

// marked_ is drawn from plain_, which works because the header declares plain_ first; keep that
// order.
TrayIcon::TrayIcon(bool show_icon, QObject* parent)
    : QObject(parent), plain_(program_icon()), marked_(with_mark(plain_)) {
  connect(qApp, &QGuiApplication::focusWindowChanged, this, &TrayIcon::focus_moved);
  // Refilled each time it is about to open, so windows opened or closed since then are listed
  // rightly.
  connect(&menu_, &QMenu::aboutToShow, this, [this] { menu(); });
  if (show_icon) {
    icon_ = std::make_unique<QSystemTrayIcon>();
    icon_->setContextMenu(&menu_);
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
      if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick) raise_last_active();
    });
  }
  menu();
  refresh();
  if (icon_) icon_->show();
}

// Defined here, where QSystemTrayIcon is a complete type; the header only declares it, and
// unique_ptr needs the whole type to delete it.
TrayIcon::~TrayIcon() = default;

// The first line for a window creates its entry with both counts at zero. Whether the person is
// looking at the window is for the caller to decide.
void TrayIcon::attention(WindowId window, bool highlight) {
  Unread& u = unread_[window];
  ++(highlight ? u.highlights : u.private_lines);
  refresh();
}

void TrayIcon::window_active(WindowId window) {
  if (window == 0) return;
  // Remembered even when nothing was unread there, since a click on the icon raises this window.
  last_active_ = window;
  if (unread_.erase(window) > 0) refresh();
}

void TrayIcon::forget_closed_windows() {
  // erase() returns the entry after the removed one, so the loop goes on from a valid iterator.
  for (auto it = unread_.begin(); it != unread_.end();)
    it = ui::exists(it->first) ? std::next(it) : unread_.erase(it);
}

int TrayIcon::unread() const {
  int n = 0;
  for (const auto& [window, u] : unread_)
    if (ui::exists(window)) n += u.highlights + u.private_lines;
  return n;
}

// A window with both kinds of line is named in both parts. Two highlights in #chan, one private
// message from alice and away set give "Zolvo: 2 highlights in #chan; 1 private message from
// alice; away".
QString TrayIcon::tooltip() const {
  int highlights = 0, private_lines = 0;
  std::vector<QString> highlighted, from;
  for (const auto& [window, u] : unread_) {
    if (!ui::exists(window)) continue;
    if (u.highlights > 0) {
      highlights += u.highlights;
      highlighted.push_back(window_name(window));
    }
    if (u.private_lines > 0) {
      private_lines += u.private_lines;
      from.push_back(window_name(window));
    }
  }
  QStringList parts;
  if (highlights > 0)
    parts << plural(highlights, "highlight", "highlights") + QStringLiteral(" in ") + names_in_words(highlighted);
  if (private_lines > 0)
    parts << plural(private_lines, "private message", "private messages") + QStringLiteral(" from ") +
                 names_in_words(from);
  if (away_) parts << QStringLiteral("away");
  return parts.isEmpty() ? QStringLiteral("Zolvo") : QStringLiteral("Zolvo: ") + parts.join(QStringLiteral("; "));
}

QMenu& TrayIcon::menu() {
  // Deletes the entries made last time, so no pointer to one of this menu's actions may be kept
  // across a call.
  menu_.clear();
  forget_closed_windows();
  for (const WindowListLine& line : window_list_lines(client().sessions())) {
    // "&" would mark a shortcut key.
    QString name = decode_for_display(line.name).replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (auto it = unread_.find(line.window); it != unread_.end())
      name += QStringLiteral(" (%1)").arg(it->second.highlights + it->second.private_lines);
    // The entry holds the window's id, not a pointer: the window may close while the menu is open,
    // and the action checks again before raising it.
    const WindowId window = line.window;
    menu_.addAction(name, this, [window] {
      if (ui::exists(window)) front_end().raise_window(window);
    });
  }
  menu_.addSeparator();
  menu_.addAction(away_ ? QStringLiteral("Back") : QStringLiteral("Away"), this, &TrayIcon::toggle_away);
  menu_.addSeparator();
  menu_.addAction(QStringLiteral("Quit"), this, &TrayIcon::quit);
  return menu_;
}

void TrayIcon::raise_last_active() {
  // Falls back to the general window when the last active one has closed or none was active yet.
  const WindowId window = ui::exists(last_active_) ? last_active_ : general_window();
  if (window != 0) front_end().raise_window(window);
}

void TrayIcon::toggle_away() {
  away_ = !away_;
  // A setting left out reads as a blank.
  std::string reason = settings().away_message.get();
  // Catches an empty message as well as one of blanks alone; "/AWAY" with no text after it would
  // mean being back.
  if (reason.find_first_not_of(' ') == std::string::npos) reason = default_away_reason;
  for (Session* session : client().sessions()) {
    // Networks where registration is not complete are passed over.
    if (session->registered.load() != 1) continue;
    send_by_program(session->conversations.general(), away_ ? "/AWAY " + reason : std::string("/AWAY"));
  }
  refresh();
}

void TrayIcon::quit() {
  // As Quit in the general window's menu: asked once, QUIT everywhere.
  if (const WindowId general = general_window()) chat_command(general, ids::cmd_exit);
}

void TrayIcon::refresh() {
  if (!icon_) return;
  icon_->setIcon(icon());
  icon_->setToolTip(tooltip());
}

void TrayIcon::focus_moved(QWindow* now) {
  // Null when the focus has left the program; the counts then stay, and last_active_ keeps its
  // window for the next click.
  if (now)
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowHandle() == now) {
        window_active(ui::id_of(w));
        break;
      }
  // A window closed takes its count with it.
  refresh();
}

void start_tray_icon() {
  if (text::iequals(settings_file()->text("tray_icon"), "no")) return;
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  the_tray() = std::make_unique<TrayIcon>(true);
}

TrayIcon* tray_icon() { return the_tray().get(); }

// The tray held before, if any, is destroyed here.
void use_tray_icon(std::unique_ptr<TrayIcon> tray) { the_tray() = std::move(tray); }
