#pragma once
// The chat font and colours on the real windows: applying them to a
// control, the font dialog, and the colour dialog ("Select Colors").
#include <functional>

#include "windows/pm.h"

class QColor;
class QFont;

// Applies the current font and colours to one control; the frame colour
// goes to the dialog around it. A colour of 0 is the platform's own.
void SetFontnColor(pm::HWND control);

// Runs the font dialog for the chat window `owner`; on OK the new font goes
// to every open chat and list window and into the settings file.
void change_font(pm::HWND owner);

pm::MRESULT ColorDlgProc(pm::HWND hwnd, pm::Msg& msg);
int InitPresParamDemoDlg(pm::HWND hwnd);
int UpdatePresParamDemoDlg(pm::HWND hwnd);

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
