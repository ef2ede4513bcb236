#pragma once
// The chat font and colours on the real windows: applying them to a
// control, the font dialog, and the colour dialog ("Select Colors").
#include <QDialog>
#include <functional>

#include "core/front_end.h"

class QColor;
class QComboBox;
class QFont;
class QPushButton;
class QWidget;

// Applies the current font and colours to one control; the frame colour
// goes to `frame`, the window around it (none for a window of its own). A
// colour of 0 is the platform's own.
void SetFontnColor(QWidget* control, QWidget* frame = nullptr);

// Runs the font dialog for the chat window `owner`; on OK the new font goes
// to every open chat and list window and into the settings file.
void change_font(WindowId owner);

// "Select Colors": the text, background and frame colours by name. Apply
// (or Enter) stores them and recolours the open windows; the dialog stays
// until Escape or its close button. A name it does not offer changes
// nothing.
class ColorsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ColorsDialog(QWidget* parent = nullptr);

  QComboBox* foreground() const { return foreground_; }
  QComboBox* background() const { return background_; }
  QComboBox* frame() const { return frame_; }
  QPushButton* apply_button() const { return apply_; }

  void apply();
  void accept() override { apply(); }

 private:
  QComboBox *foreground_, *background_, *frame_;
  QPushButton* apply_;
};

// Runs the colour dialog modally (the Colors command).
void run_colors_dialog();

// Reads the stored font and colours and takes the line width from the
// real font (general window start-up).
void load_appearance();

// The current font as the toolkit draws it, and a colour index as a colour
// (invalid for 0 and unknown indices).
QFont current_font();
QColor color_of_index(int index);
// Average character width in pixels of `font`, measured on sample text.
int real_avg_char_width(const QFont& font);

// Tests: answers the font dialog instead of showing it (true for OK, with
// the font chosen written into the argument).
void set_font_dialog_hook(std::function<bool(QFont&)> hook);
