// The controls of the table-built windows: scrollbacks over LineModel and
// entry fields, with the semantics the list-box messages promise.
#include <QLineEdit>
#include <algorithm>

#include "windows/ui/pm_internal.h"
#include "windows/ui/scrollback_view.h"
#include "windows/ui/ui_thread.h"

namespace pm::detail {
namespace {

// A table-built scrollback answers the list-box messages through the
// view's own methods.
MRESULT list_message(Window& w, Msg& m) {
  LineModel& model = *w.model;
  auto* scrollback = dynamic_cast<ScrollbackView*>(w.view);
  switch (m.id) {
    case LM_QUERYITEMCOUNT:
      return model.count();
    case LM_INSERTITEM:
    case LM_APPENDLINE:
      if (!scrollback) return LIT_ERROR;
      scrollback->append_line(std::move(m.text),
                              LineLook{(m.mp2 & LIF_EMPHASIS) != 0, lif_stamp_bytes(m.mp2),
                                       lif_speaker_at(m.mp2), lif_speaker_bytes(m.mp2)});
      return model.count() - 1;
    case LM_DELETEALL:
      if (scrollback) scrollback->clear_lines();
      return 1;
    case LM_SETTOPINDEX:
      if (scrollback) scrollback->show_row_at_top(int(std::max<MPARAM>(m.mp1, 0)));
      return 1;
    case LM_QUERYTOPINDEX: {
      const int top = scrollback ? scrollback->top_row() : -1;
      return top < 0 ? LIT_NONE : top;
    }
    case LM_QUERYITEMTEXT: {
      const LineModel::Item* item = model.item(int(m.mp1));
      m.text = item ? item->text : std::string();
      return MRESULT(m.text.size());
    }
    case LM_SELECTITEM:
      model.flush();
      if (w.view) {
        auto mode = m.mp2 ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
        if (m.mp1 == LIT_NONE)
          w.view->clearSelection();
        else
          w.view->selectionModel()->select(model.index(int(m.mp1)), mode);
      }
      return 1;
    case LM_QUERYSELECTION: {
      model.flush();
      if (!w.view) return LIT_NONE;
      int after = m.mp1 == LIT_FIRST ? -1 : int(m.mp1);
      for (int i = after + 1; i < model.count(); ++i)
        if (w.view->selectionModel()->isRowSelected(i, QModelIndex())) return i;
      return LIT_NONE;
    }
    default:
      return 0;
  }
}

}  // namespace

MRESULT control_message(Window& w, Msg& m) {
  if (w.model && m.id != EM_SETTEXTLIMIT) return list_message(w, m);
  switch (m.id) {
    case EM_SETTEXTLIMIT:
      if (auto* e = dynamic_cast<QLineEdit*>(w.widget)) e->setMaxLength(int(m.mp1));
      return 1;
    default:
      return 0;
  }
}

}  // namespace pm::detail
