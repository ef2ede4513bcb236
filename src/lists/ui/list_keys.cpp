#include "lists/ui/list_keys.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

namespace {

// Gives the list the keyboard each time its window is shown.
class FocusOnShow : public QObject {
 public:
  FocusOnShow(QWidget* window, QAbstractItemView* list) : QObject(window), list_(list) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show && list_) {
      QAbstractItemModel* model = list_->model();
      if (model && !list_->currentIndex().isValid() && model->rowCount() > 0)
        list_->setCurrentIndex(model->index(0, 0));
      list_->setFocus(Qt::OtherFocusReason);
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  QPointer<QAbstractItemView> list_;
};

}  // namespace

void give_list_keys(QWidget* window, QAbstractItemView* list, std::function<void()> menu_for_current) {
  new FocusOnShow(window, list);
  auto* close_key = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  QObject::connect(close_key, &QShortcut::activated, window, &QWidget::close);
  if (!menu_for_current) return;
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
    auto* menu_key = new QShortcut(key, window);
    QObject::connect(menu_key, &QShortcut::activated, window, menu_for_current);
  }
}
