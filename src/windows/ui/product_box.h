#pragma once
// The product box: the program's name, what it is, its version. It shows
// over windows already connecting and goes on its own after five seconds,
// on OK, any key or a click anywhere on it.
#include <QDialog>

class QTimer;

class ProductBox : public QDialog {
  Q_OBJECT

 public:
  explicit ProductBox(QWidget* parent = nullptr);

  // The timer that ends it (tests).
  QTimer* timer() const { return timer_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QTimer* timer_;
};

// Shows a product box without waiting for it.
ProductBox* show_product_info();
