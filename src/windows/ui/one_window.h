#pragma once
// The one-window layout (window_layout=one, read at start): a main window
// with the tree of networks and their conversations on the left, the
// chosen conversation in the middle and its people on the right. Chat and
// general windows become its pages; list windows and dialogs stay windows
// of their own. With the separate layout (the default) nothing here acts.
#include <QList>
#include <QString>

#include "core/front_end.h"

class QWidget;
struct Conversation;
class Session;

namespace one_window {

// Whether this run shows one window. Read once, the first time asked.
bool enabled();
// For tests: the layout of this run.
void use_layout(bool one);

// A chat or general window becomes a page of the main window (made when
// first needed): listed in the tree under its network, shown at once when
// `activate`, else marked there and left behind.
void dock(QWidget* window, Session& network, bool activate);
// Whether `widget` is such a page.
bool docks(const QWidget* widget);
// The page that holds `widget`, or nullptr.
QWidget* page_of(QWidget* widget);
// What bringing a page forward (showing it, activating it) means here: it
// becomes the chosen conversation; brought back (raised without the
// keyboard, shown behind) nothing moves.
enum class Bring { back, forward };
void place(QWidget* page, Bring how);
// Whether the person sees `window` now: for a page, it is the chosen one
// and the main window is active; for any other window, it is active.
bool person_sees(const QWidget* window);
// A highlight arrived in a page the person does not see: its tree entry
// says so until it is chosen.
void mark_highlight(WindowId window);
// The people of a channel changed: the list beside it reads them again.
void members_changed(Conversation& channel);

// What F6 reaches beside a page's own parts: the people list (while it
// shows) and the tree. Nothing for a window that is not a page.
QList<QWidget*> side_parts(QWidget* page);

// The main window (nullptr until the first page docks), for tests.
QWidget* main_window();
// The tree's entries in order, as "network/label" (tests).
QStringList entries();
// Chooses the n-th conversation of the tree (0-based), as Alt+1..9 do.
void choose(int n);

}  // namespace one_window
