/*
 * Builds a small dialog that closes itself, showing a picture and a few lines of text. The
 * constructor lays out and sizes the box, then starts a one-shot timer. The timer, the OK button,
 * a key and a left click all end in accept(), which also frees the box. show_product_info() places
 * a new box and returns without running a loop of its own, so the timer and input need the
 * application's event loop.
 */
#include "windows/ui/product_box.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "common/version.h"
#include "windows/ui/window_places.h"

namespace {

constexpr int shown_ms = 5000;

// The program's own icon, as the desktop's menu shows it; a drawn mark
// where no icon is installed.
QPixmap product_picture() {
  const QIcon icon = QApplication::windowIcon();
  // An icon can be non-null and still offer no sizes; its pixmap could then be empty, so both are
  // tested before the drawn mark is skipped.
  if (!icon.isNull() && !icon.availableSizes().isEmpty()) return icon.pixmap(48, 48);
  QPixmap pix(48, 48);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(40, 90, 160));
  p.setPen(Qt::NoPen);
  p.drawEllipse(2, 2, 44, 44);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  f.setPointSize(20);
  p.setFont(f);
  p.drawText(pix.rect(), Qt::AlignCenter, "Z");
  return pix;
}

}  // namespace

ProductBox::ProductBox(QWidget* parent) : QDialog(parent), timer_(new QTimer(this)) {
  // Nobody else deletes the box: accept() closes it, and this attribute then frees it with its
  // child timer and labels.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Product Information"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  auto* picture = new QLabel(this);
  picture->setPixmap(product_picture());
  picture->setAccessibleName(QStringLiteral("Zolvo"));
  form->addRow(picture);
  for (const std::string& line : {std::string("Zolvo"), std::string("A simple and fully functional"),
                                  std::string("IRC client for ") + product::platform,
                                  std::string("Version ") + product::version})
    form->addRow(new QLabel(QString::fromStdString(line), this));
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  // A click anywhere on it, on a label too, ends it.
  for (QLabel* label : findChildren<QLabel*>()) label->installEventFilter(this);
  layout->activate();
  resize(std::max(layout->totalSizeHint().width(), ui::title_width(windowTitle())),
         layout->totalSizeHint().height());
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &QDialog::accept);
  timer_->start(shown_ms);
}

void ProductBox::keyPressEvent(QKeyEvent*) { accept(); }

void ProductBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) accept();
}

// Returning true stops the press here, so it does not go on to the box and call accept() a second
// time.
bool ProductBox::eventFilter(QObject*, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    accept();
    return true;
  }
  return false;
}

// The returned pointer dangles once the box closes, so callers must not keep it. Centring relies
// on the size the constructor set: a 300x200 box on a 1920x1080 area at the origin moves to
// 959-149, 539-99, which is (810, 440).
ProductBox* show_product_info() {
  auto* box = new ProductBox();
  // In the middle of the screen, over the windows already connecting.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    box->move(screen->availableGeometry().center() - box->rect().center());
  box->show();
  box->raise();
  box->activateWindow();
  return box;
}
