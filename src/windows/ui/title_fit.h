#pragma once
// Top-level windows never narrower than their title: the window manager
// cuts a title that does not fit, and the title says what the window is.
#include <QString>

class QWidget;

namespace ui {

// The width a top-level window needs to show `title` whole beside the
// window manager's buttons, from the real font's metrics.
int title_width(const QString& title);
// Keeps a top-level window of the program's own at least as wide as its
// title needs, now and whenever the title changes.
void fit_to_title(QWidget* window);

}  // namespace ui
