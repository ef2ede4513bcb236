#include "config/ui/fonts.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "common/text.h"
#include "config/appearance.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "config/ui/dialog_fields.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/window_places.h"
#include "windows/ui/scrollback_view.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"
#include "windows/ui/text_codec.h"

namespace {

// While this is set, change_font() asks it instead of opening a dialog; an empty function brings
// the dialog back.
std::function<bool(QFont&)> font_dialog_hook;

// Sets `role` to the colour of `index`, or back to the platform's own.
void set_role(QPalette& palette, QPalette::ColorRole role, int index, const QPalette& platform) {
  const QColor c = color_of_index(index);
  // The platform's colour has to be written back explicitly: `palette` is a copy of the widget's
  // own and may still hold an earlier choice.
  palette.setColor(role, c.isValid() ? c : platform.color(role));
}

// Every open chat window's lines and input line (with the window they are
// in), every "Who is here" list and the channel list (windows of their own).
template <typename F>
void for_each_chat_control(F apply) {
  for (Session* session : client().sessions()) {
    for (Conversation* r = session->conversations.head(); r; r = r->next.load()) {
      if (ChatWindow* chat = ChatWindow::of(r->window.load())) {
        apply(chat->input(), r, chat);
        apply(chat->scrollback(), r, chat);
      }
      if (QWidget* who = ui::window(r->who_window.load())) apply(who, r, nullptr);
    }
  }
  if (QWidget* list = ui::window(ui_windows().channel_list.load())) apply(list, nullptr, nullptr);
}

// The font dialog's sample shows the chat colours: the text colour or
// black on the background colour or white. The sample is the one line in a
// frame of its own.
void color_sample(QFontDialog& dialog) {
  // Index 0 means no colour chosen. It is swapped for -1 (black) here and -2 (white) below, while
  // an index without a colour falls back to the same pair further down.
  const QColor fore = color_of_index(settings().foreground_colour != 0 ? settings().foreground_colour : -1);
  const QColor back = color_of_index(settings().background_colour != 0 ? settings().background_colour : -2);
  for (QGroupBox* frame : dialog.findChildren<QGroupBox*>()) {
    const QList<QLineEdit*> lines = frame->findChildren<QLineEdit*>();
    if (lines.size() != 1) continue;
    QPalette palette = lines.front()->palette();
    palette.setColor(QPalette::Text, fore.isValid() ? fore : QColor(Qt::black));
    palette.setColor(QPalette::Base, back.isValid() ? back : QColor(Qt::white));
    lines.front()->setPalette(palette);
  }
}

}  // namespace

// Starts from the application's font, so an empty face name or a size of 0 keeps the platform's
// value for that part. Only family and size come from the settings.
QFont current_font() {
  QFont font = QApplication::font();
  if (!settings().font.szFacename.empty()) font.setFamily(QString::fromStdString(settings().font.szFacename));
  const int points = fixed_to_points(settings().font.fxPointSize);
  if (points > 0) font.setPointSize(points);
  return font;
}

QColor color_of_index(int index) {
  switch (index) {
    case -1: return QColor(0, 0, 0);
    case -2: return QColor(255, 255, 255);
    case 1: return QColor(0, 0, 255);
    case 2: return QColor(255, 0, 0);
    case 3: return QColor(255, 0, 255);
    case 4: return QColor(0, 255, 0);
    case 5: return QColor(0, 255, 255);
    case 6: return QColor(255, 255, 0);
    case 8: return QColor(128, 128, 128);
    case 9: return QColor(0, 0, 128);
    case 10: return QColor(128, 0, 0);
    case 11: return QColor(128, 0, 128);
    case 12: return QColor(0, 128, 0);
    case 13: return QColor(0, 128, 128);
    case 14: return QColor(128, 128, 0);
    case 15: return QColor(204, 204, 204);
    // 0, 7 and numbers outside the table give an invalid colour. Callers test isValid() and put
    // their own fallback in its place.
    default: return QColor();
  }
}

int real_avg_char_width(const QFont& font) {
  // Letters of both cases and digits, as chat text mixes them; rounded up
  // so that a wrapped line does not run past the edge.
  static const QString sample =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const QFontMetrics fm(font);
  // The sample has 62 characters: an advance of 450 pixels gives 7.26 each, returned as 8. The
  // lower bound of 1 keeps the result usable as a divisor.
  const double each = double(fm.horizontalAdvance(sample)) / sample.size();
  return std::max(1, int(std::ceil(each)));
}

void SetFontnColor(QWidget* w, QWidget* frame) {
  if (!w) return;
  w->setFont(current_font());
  const QPalette platform = QApplication::palette(w);
  QPalette palette = w->palette();
  for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    set_role(palette, role, settings().foreground_colour, platform);
  for (auto role : {QPalette::Base, QPalette::Window}) set_role(palette, role, settings().background_colour, platform);
  w->setPalette(palette);
  // The window around the control shows as its frame.
  if (frame && frame != w) {
    const QPalette frame_platform = QApplication::palette(frame);
    QPalette fp = frame->palette();
    set_role(fp, QPalette::Window, settings().frame_colour, frame_platform);
    frame->setPalette(fp);
    frame->setAutoFillBackground(true);
  }
}

void change_font(WindowId owner) {
  QFont chosen = current_font();
  bool ok = false;
  if (font_dialog_hook) {
    ok = font_dialog_hook(chosen);
  } else {
    QFontDialog dialog(current_font(), ui::window(owner));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setWindowTitle("Font");
    color_sample(dialog);
    ok = dialog.exec() == QDialog::Accepted;
    chosen = dialog.selectedFont();
  }
  if (!ok) return;
  settings().font.szFacename = text::cut(chosen.family().toStdString(), 31);
  // A fraction of a point is dropped, as the settings file keeps whole points.
  settings().font.fxPointSize = points_to_fixed(int(chosen.pointSizeF()));
  const QFont font = current_font();
  set_avg_char_width(real_avg_char_width(font));
  for_each_chat_control([&font](QWidget* control, Conversation* rec, ChatWindow* chat) {
    control->setFont(font);
    if (rec && chat) {
      const int cx = chat->width();
      if (cx > 70) rec->width.store(width_rule(cx, rec->width.load()));
    }
  });
  write_ini("default_font", font_setting_text(settings().font));
  write_ini("AvgCharWidth", text::format("%i", avg_char_width()));
}

namespace {

// A colour's combo box: every name, sorted; the current colour's name as
// its text (none for no colour set).
QComboBox* colour_choice(QWidget* parent, int current) {
  QComboBox* choice = list_field(parent, int(color_name_cap));
  std::vector<std::string> names;
  for (const ColorEntry& e : color_table) names.push_back(text::cut(e.name, color_name_cap));
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) choice->addItem(QString::fromStdString(name));
  choice->setCurrentIndex(-1);
  for (const ColorEntry& e : color_table)
    if (current != 0 && e.index == current) choice->setEditText(QString::fromUtf8(e.name));
  return choice;
}

// Takes a combo box's colour into `colour` and the settings file under
// `key`, when it names one.
void take_colour(const QComboBox* choice, int& colour, const char* key) {
  const std::string chosen = field_text(choice, color_name_cap);
  if (chosen.empty()) return;
  for (const ColorEntry& e : color_table) {
    if (chosen != e.name) continue;
    colour = e.index;
    write_ini(key, text::format("%i", e.index));
    return;
  }
}

}  // namespace

ColorsDialog::ColorsDialog(QWidget* parent)
    : QDialog(parent),
      foreground_(colour_choice(this, settings().foreground_colour)),
      background_(colour_choice(this, settings().background_colour)),
      frame_(colour_choice(this, settings().frame_colour)) {
  setWindowTitle(QStringLiteral("Select Colors"));
  ui::fit_to_title(this);
  QFormLayout* form = dialog_form();
  form->addRow(QStringLiteral("Foreground:"), foreground_);
  form->addRow(QStringLiteral("Background:"), background_);
  form->addRow(QStringLiteral("Frame:"), frame_);
  auto* buttons = new QDialogButtonBox(this);
  apply_ = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
  apply_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &ColorsDialog::apply);
  auto* layout = new QVBoxLayout(this);
  // Never smaller than every label and button needs, whatever the screen.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void ColorsDialog::apply() {
  take_colour(foreground_, settings().foreground_colour, "foreground_color");
  take_colour(background_, settings().background_colour, "backround_color");
  take_colour(frame_, settings().frame_colour, "frame_color");
  for_each_chat_control([](QWidget* control, Conversation*, ChatWindow* chat) { SetFontnColor(control, chat); });
}

void run_colors_dialog() {
  ColorsDialog dialog;
  dialog.exec();
}

void load_appearance() {
  // Has to come first: current_font() builds the font to be measured from the settings read here.
  read_font_and_colors();
  set_avg_char_width(real_avg_char_width(current_font()));
}

void set_font_dialog_hook(std::function<bool(QFont&)> hook) { font_dialog_hook = std::move(hook); }
