#pragma once
// What the list windows send: the words they take from a selected line and
// the command lines of the Channel Options dialog.
#include <string>
#include <string_view>
#include <vector>

#include "core/front_end.h"

struct Conversation;

// The n-th blank-separated word of a line (from 1); empty when it has fewer.
std::string word_of(std::string_view line, int n);

// Mode boxes of the Channel Options dialog in the order their letters are
// gathered: s, m, n, t, i, l, p.
constexpr const char mode_letters[] = "smntilp";
struct ModeBoxes {
  bool ticked[7] = {};
};

// "Change Options": the plus command with the ticked letters and the user
// limit (its first 3 characters, only when "User limit" is ticked), then
// the minus command with the others. Both always, even with no letters.
std::vector<std::string> change_options_commands(const std::string& channel,
                                                 const ModeBoxes& boxes,
                                                 const std::string& limit);

// "~Ban" on a "Who is here" line: a ban on "*!" and the line's third word
// (its user@host); empty when the line has no third word.
std::string ban_command(const std::string& channel, const std::string& line);

// The channel record whose Channel Options dialog is dlg, or nullptr.
Conversation* conversation_of_options_window(WindowId dlg);
