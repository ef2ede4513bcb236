// The controls of the table-built windows: scrollbacks over LineModel and
// entry fields, with the semantics the list-box messages promise.
#include <QLineEdit>
#include <algorithm>

#include "windows/ui/pm_internal.h"
#include "windows/ui/scrollback_view.h"
#include "windows/ui/ui_thread.h"

namespace pm::detail {
namespace {

// A list view owns its model.
void apply_pending_top(LineModel* m) {
  // A combo box's model has the combo as its parent, which the cast turns into null, so only list
  // views take a top row here.
  if (auto* view = dynamic_cast<TopIndexed*>(m->parent())) view->apply_top();
}

// What a delivery slice changed reaches the view once, at its end.
void finish_list_change(Window& w) {
  LineModel* model = w.model;
  ui::at_slice_end(model, [model] {
    model->flush();
    apply_pending_top(model);
  });
}

MRESULT list_message(Window& w, Msg& m) {
  LineModel& model = *w.model;
  QAbstractItemView* view = w.view;
  switch (m.id) {
    case LM_QUERYITEMCOUNT:
      return model.count();
    case LM_INSERTITEM: {
      // A scrollback takes the second parameter as the line's look
      // (emphasis, timestamp).
      int at = model.insert(m.mp1, std::move(m.text), view ? m.mp2 : 0);
      finish_list_change(w);
      return at;
    }
    case LM_APPENDLINE: {
      auto* scrollback = dynamic_cast<ScrollbackView*>(view);
      if (!scrollback) return LIT_ERROR;
      const int at = model.insert(LIT_END, std::move(m.text), m.mp2);
      model.keep_last(scrollback->lines_kept());
      // Past the last row: the newest line whole at the bottom (the view
      // stays while the person reads back).
      if (scrollback->follows_new_lines()) scrollback->pending_top = model.count();
      finish_list_change(w);
      return at;
    }
    case LM_DELETEITEM:
      model.remove(int(m.mp1));
      finish_list_change(w);
      return model.count();
    case LM_DELETEALL:
      model.clear();
      finish_list_change(w);
      return 1;
    case LM_SETTOPINDEX:
      if (w.top) {
        w.top->pending_top = int(std::max<MPARAM>(m.mp1, 0));
        finish_list_change(w);
      }
      return 1;
    case LM_QUERYTOPINDEX:
      if (auto* scrollback = dynamic_cast<ScrollbackView*>(view)) {
        const int top = scrollback->top_row();
        return top < 0 ? LIT_NONE : top;
      }
      if (view) {
        QModelIndex top = view->indexAt(QPoint(1, 1));
        return top.isValid() ? top.row() : LIT_NONE;
      }
      return LIT_NONE;
    case LM_SEARCHSTRING:
      return model.search_prefix(m.text, m.mp2);
    case LM_QUERYITEMTEXT: {
      const LineModel::Item* item = model.item(int(m.mp1));
      m.text = item ? item->text : std::string();
      return MRESULT(m.text.size());
    }
    case LM_SETITEMTEXT:
      model.set_text(int(m.mp1), std::move(m.text));
      finish_list_change(w);
      return 1;
    case LM_SETITEMHANDLE:
      model.set_handle(int(m.mp1), m.mp2);
      return 1;
    case LM_QUERYITEMHANDLE: {
      const LineModel::Item* item = model.item(int(m.mp1));
      return item ? item->handle : 0;
    }
    case LM_SELECTITEM:
      model.flush();
      if (view) {
        auto mode = m.mp2 ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
        if (m.mp1 == LIT_NONE)
          view->clearSelection();
        else
          view->selectionModel()->select(model.index(int(m.mp1)), mode);
      }
      return 1;
    case LM_QUERYSELECTION: {
      model.flush();
      if (!view) return LIT_NONE;
      int after = m.mp1 == LIT_FIRST ? -1 : int(m.mp1);
      for (int i = after + 1; i < model.count(); ++i)
        if (view->selectionModel()->isRowSelected(i, QModelIndex())) return i;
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

