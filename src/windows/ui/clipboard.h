#pragma once
// Copying scrollback lines to the system clipboard and pasting clipboard
// text into a chat window's input line.
#include <string>

#include "core/front_end.h"

// Makes text the clipboard's text.
void copy_to_clip(const std::string& text);
// Puts the clipboard's text, at most 512 characters and with formatting
// codes removed, into buffer. Leaves buffer unchanged when the clipboard
// holds no text.
void copy_from_clip(std::string& buffer);

// The selected lines of the chat window's scrollback, in list order, each
// followed by one blank, on one line. Every copied line counts twice its
// length against a limit of 5000 (lines skipped count once); once the count
// reaches it, no further line is taken.
std::string selected_lines_text(WindowId chat);
// Copies the selected lines to the clipboard and clears the selection.
void copy_selected_lines(WindowId chat);
// Appends the clipboard's text to the chat window's input line.
void paste_to_input(WindowId chat);
