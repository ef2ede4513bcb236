#pragma once
// Which top-level windows other windows cover entirely, as the X server
// reports them: a scrollback in a window nobody can see need not measure
// or paint the lines it receives. Only the xcb platform reports it; on
// others (and under a compositing window manager, which reports every
// window as visible) no window counts as covered.
class QWidget;

namespace covered_windows {

// Starts following the top-level window of `w` (once it has been shown).
void follow(QWidget* w);
// True while the X server reports the top-level window of `w` as wholly
// covered.
bool covered(const QWidget* w);

}  // namespace covered_windows
