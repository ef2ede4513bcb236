/*
 * Shows modal message boxes, or lets a hook answer them instead. tell() and ask() look at the hook
 * first and reach show_box() only when it is empty, so with a hook set nothing waits for a person.
 * display_message() ends in tell() too, after moving to the user-interface thread if needed.
 */
#include "windows/ui/message_boxes.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include "windows/ui/window_places.h"
#include "windows/ui/text_codec.h"
#include "windows/ui/ui_thread.h"

namespace ui {
namespace {

// An empty function, the state at the start, means that boxes are really shown.
BoxAnswer& hook() {
  static BoxAnswer answer;
  return answer;
}

QMessageBox::StandardButton show_box(QWidget* owner, const std::string& text, const std::string& title,
                                     QMessageBox::Icon icon, bool question, bool no_by_default) {
  QMessageBox box(owner);
  box.setWindowTitle(decode_for_display(title));
  box.setText(decode_for_display(text));
  box.setIcon(icon);
  // Must come after setWindowTitle(): the width is measured from the box's title.
  fit_message_box(box);
  if (question) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(no_by_default ? QMessageBox::No : QMessageBox::Yes);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  return QMessageBox::StandardButton(box.exec());
}

}  // namespace

void answer_boxes(BoxAnswer answer) { hook() = std::move(answer); }

void display_message(const std::string& text) {
  // The text is captured by value, since call_later() may run this after the caller's string is
  // gone.
  auto show = [text] { tell(nullptr, text, "Zolvo Message"); };
  if (on_ui_thread())
    show();
  else
    call_later(show);
}

void tell(QWidget* owner, const std::string& text, const std::string& title, bool error) {
  if (hook()) {
    hook()(text, false);
    return;
  }
  show_box(owner, text, title, error ? QMessageBox::Critical : QMessageBox::NoIcon, false, false);
}

bool ask(QWidget* owner, const std::string& text, const std::string& title, bool no_by_default) {
  // The hook's answer is returned as it is: true counts as Yes.
  if (hook()) return hook()(text, true);
  return show_box(owner, text, title, QMessageBox::Question, true, no_by_default) == QMessageBox::Yes;
}

void fit_message_box(QMessageBox& box) {
  // The box sizes itself from its text alone and would cut a longer title;
  // a spacer across its grid keeps it as wide as the title needs.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(ui::title_width(box.windowTitle()), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace ui
