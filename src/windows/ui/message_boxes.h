#pragma once
// The program's message boxes, widened so that their whole title shows.
#include <functional>
#include <string>

class QMessageBox;
class QWidget;

namespace ui {

// "Zolvo Message" with an error icon and OK. On the user-interface thread
// it is shown at once; from any other thread it is handed over.
void display_message(const std::string& text);

// A box with OK; `error` gives it the error icon.
void tell(QWidget* owner, const std::string& text, const std::string& title, bool error = true);

// A question with Yes and No; true for Yes. Enter answers No when
// `no_by_default`, else Yes.
bool ask(QWidget* owner, const std::string& text, const std::string& title,
         bool no_by_default = false);

// Tests and benchmarks: answer every box without showing it. The hook sees
// the box's text and whether it asks; its answer is Yes for a question.
using BoxAnswer = std::function<bool(const std::string& text, bool question)>;
void answer_boxes(BoxAnswer answer);

// Widens a message box so that its whole title shows.
void fit_message_box(QMessageBox& box);

}  // namespace ui
