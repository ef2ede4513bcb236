#include "config/ui/fonts.h"

#include <QApplication>
#include <QColor>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QWidget>
#include <cmath>

#include "common/text.h"
#include "config/appearance.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "resources/ids.h"
#include "resources/resources.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/chat_windows.h"

namespace {

std::function<bool(QFont&)> font_dialog_hook;

QWidget* control_widget(pm::HWND hwnd) { return hwnd ? pm::widget_of(hwnd) : nullptr; }

// Sets `role` to the colour of `index`, or back to the platform's own.
void set_role(QPalette& palette, QPalette::ColorRole role, int index, const QPalette& platform) {
  const QColor c = color_of_index(index);
  palette.setColor(role, c.isValid() ? c : platform.color(role));
}

void apply_font(pm::HWND hwnd, const QFont& font) {
  if (QWidget* w = control_widget(hwnd)) w->setFont(font);
}

// Every open chat window's list and input field, every "Who is here" list
// and the channel list.
template <typename F>
void for_each_chat_control(F apply) {
  for (Session* session : client().sessions()) {
    for (Conversation* r = session->conversations.head(); r; r = r->next.load()) {
      if (pm::HWND chat = r->window.load()) {
        apply(pm::window_from_id(chat, ids::ctl_input), r, chat);
        apply(pm::window_from_id(chat, ids::ctl_scrollback), r, chat);
      }
      if (pm::HWND who = r->who_window.load()) apply(who, r, 0);
    }
  }
  if (pm::HWND list = hwndListDlg.load()) apply(list, nullptr, 0);
}

const std::string* color_name(const ColorEntry& e) { return res::find_string(e.string_id); }

// The font dialog's sample shows the chat colours: the text colour or
// black on the background colour or white. The sample is the one line in a
// frame of its own.
void color_sample(QFontDialog& dialog) {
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

int& color_of_combo(int id) {
  if (id == ids::ctl_color_fore) return settings().foreground_colour;
  if (id == ids::ctl_color_back) return settings().background_colour;
  return settings().frame_colour;
}

const char* key_of_combo(int id) {
  if (id == ids::ctl_color_fore) return "foreground_color";
  if (id == ids::ctl_color_back) return "backround_color";
  return "frame_color";
}

constexpr int combos[] = {ids::ctl_color_fore, ids::ctl_color_back, ids::ctl_color_frame};

}  // namespace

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
    default: return QColor();
  }
}

int real_avg_char_width(const QFont& font) {
  // Letters of both cases and digits, as chat text mixes them; rounded up
  // so that a wrapped line does not run past the edge.
  static const QString sample =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const QFontMetrics fm(font);
  const double each = double(fm.horizontalAdvance(sample)) / sample.size();
  return std::max(1, int(std::ceil(each)));
}

void SetFontnColor(pm::HWND control) {
  QWidget* w = control_widget(control);
  if (!w) return;
  w->setFont(current_font());
  const QPalette platform = QApplication::palette(w);
  QPalette palette = w->palette();
  for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    set_role(palette, role, settings().foreground_colour, platform);
  for (auto role : {QPalette::Base, QPalette::Window}) set_role(palette, role, settings().background_colour, platform);
  w->setPalette(palette);
  // The dialog around the control shows as its frame.
  if (QWidget* frame = control_widget(pm::query_parent(control)); frame && frame != w) {
    const QPalette frame_platform = QApplication::palette(frame);
    QPalette fp = frame->palette();
    set_role(fp, QPalette::Window, settings().frame_colour, frame_platform);
    frame->setPalette(fp);
    frame->setAutoFillBackground(true);
  }
}

void change_font(pm::HWND owner) {
  QFont chosen = current_font();
  bool ok = false;
  if (font_dialog_hook) {
    ok = font_dialog_hook(chosen);
  } else {
    QFontDialog dialog(current_font(), pm::widget_of(owner));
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
  for_each_chat_control([&font](pm::HWND control, Conversation* rec, pm::HWND chat) {
    apply_font(control, font);
    if (rec && chat) {
      const int cx = pm::query_window_pos(chat).cx;
      if (cx > 70) rec->width.store(width_rule(cx, rec->width.load()));
    }
  });
  write_ini("default_font", font_setting_text(settings().font));
  write_ini("AvgCharWidth", text::format("%i", avg_char_width()));
}

int InitPresParamDemoDlg(pm::HWND hwnd) {
  std::vector<std::string> names;
  for (const ColorEntry& e : color_table) {
    const std::string* name = color_name(e);
    if (!name) {
      DisplayMessage("Couldn't load color table");
      return 0;
    }
    names.push_back(text::cut(*name, color_name_cap));
  }
  for (int id : combos) {
    const pm::HWND combo = pm::window_from_id(hwnd, id);
    const int current = color_of_combo(id);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const pm::MRESULT at =
          pm::send(combo, pm::LM_INSERTITEM, pm::LIT_SORTASCENDING, 0, names[i]);
      if (at < 0) {
        DisplayMessage(id == ids::ctl_color_fore ? "Couldn't load Foreground colors"
                                                 : "Couldn't load Backround colors");
        return 0;
      }
      // No colour set shows as an empty entry.
      if (current != 0 && color_table[i].index == current) pm::set_window_text(combo, names[i]);
    }
  }
  return 1;
}

int UpdatePresParamDemoDlg(pm::HWND hwnd) {
  for (int id : combos) {
    const std::string chosen = text::cut(pm::query_dlg_item_text(hwnd, id), color_name_cap);
    if (chosen.empty()) continue;
    for (const ColorEntry& e : color_table) {
      const std::string* name = color_name(e);
      if (!name || *name != chosen) continue;
      color_of_combo(id) = e.index;
      write_ini(key_of_combo(id), text::format("%i", e.index));
      break;
    }
  }
  SetSysMenu(hwndFrame);
  for_each_chat_control([](pm::HWND control, Conversation*, pm::HWND) { SetFontnColor(control); });
  return 1;
}

pm::MRESULT ColorDlgProc(pm::HWND hwnd, pm::Msg& msg) {
  switch (msg.id) {
    case pm::WM_INITDLG:
      SetSysMenu(hwnd);
      if (!InitPresParamDemoDlg(hwnd)) pm::dismiss_dialog(hwnd, 0);
      return 0;
    case pm::WM_COMMAND:
      switch (msg.mp1 & 0xFFFF) {
        case ids::DID_OK:
          UpdatePresParamDemoDlg(hwnd);
          return 0;
        case ids::DID_CANCEL:
          pm::dismiss_dialog(hwnd, 1);
          return 0;
        default:
          return pm::def_dlg_proc(hwnd, msg);
      }
    default:
      return pm::def_dlg_proc(hwnd, msg);
  }
}

void load_appearance() {
  read_font_and_colors();
  set_avg_char_width(real_avg_char_width(current_font()));
}

void set_font_dialog_hook(std::function<bool(QFont&)> hook) { font_dialog_hook = std::move(hook); }
