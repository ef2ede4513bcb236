#pragma once
// The program's icon in the desktop's tray (where the desktop has one and
// tray_icon is not "no"). It counts the highlights and private messages
// that arrive in windows the person is not looking at, says them in its
// tooltip ("Zolvo: 2 highlights in #chan") and wears a mark while any are
// unread; turning to such a window clears its count. A click raises the
// last active window; its menu lists the open windows, sets away or back
// on every connected network, and quits as the general window's menu does.
// User-interface thread.
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <string>

#include "core/front_end.h"

class QSystemTrayIcon;
class QWindow;

class TrayIcon : public QObject {
  Q_OBJECT
 public:
  // `show_icon` false: the counts and the menu without an icon on the
  // screen (tests on the offscreen platform, which has no tray).
  explicit TrayIcon(bool show_icon, QObject* parent = nullptr);
  ~TrayIcon() override;

  // A highlight (or, `highlight` false, a private message) arrived in
  // `window` while the person looked elsewhere.
  void attention(WindowId window, bool highlight);
  // The person turned to `window`: its lines are read.
  void window_active(WindowId window);

  int unread() const;  // lines counted in windows still open
  QString tooltip() const;
  // The icon as it stands: the program's, marked while lines are unread.
  QIcon icon() const { return unread() > 0 ? marked_ : plain_; }
  // The menu, its entries made afresh from the windows now open.
  QMenu& menu();
  bool away() const { return away_; }

  // The menu's and the icon's actions.
  void raise_last_active();
  void toggle_away();
  void quit();

 private:
  struct Unread {
    int highlights = 0, private_lines = 0;
  };
  void forget_closed_windows();
  void refresh();
  void focus_moved(QWindow* now);

  std::map<WindowId, Unread> unread_;
  WindowId last_active_ = 0;
  bool away_ = false;
  QIcon plain_, marked_;
  QMenu menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

// The program's own icon: the installed theme's, else the one built in.
QIcon program_icon();

// Shows the tray icon when the desktop has a tray and tray_icon is not
// "no". Once, after the general window exists.
void start_tray_icon();
// The tray icon, or nullptr when there is none.
TrayIcon* tray_icon();
// For tests: puts `tray` in place (nullptr: none).
void use_tray_icon(std::unique_ptr<TrayIcon> tray);
