/*
 * Turns list lines and dialog boxes into command texts, and finds the conversation that owns a
 * dialog; the command builders only return strings and leave the sending to their caller.
 */
#include "lists/list_commands.h"

#include "common/text.h"
#include "core/client.h"
#include "windows/registry.h"

std::string word_of(std::string_view line, int n) {
  std::string_view word;
  for (int i = 0; i < n; ++i) {
    word = text::next_word(line);
    if (word.empty()) return {};
  }
  return std::string(word);
}

// With s and l ticked and a limit of 12345, channel #c gives "/MODE #c +sl 123" and "/MODE #c
// -mntip". Index 5 below must stay the position of l in mode_letters.
std::vector<std::string> change_options_commands(const std::string& channel,
                                                 const ModeBoxes& boxes,
                                                 const std::string& limit) {
  std::string plus, minus;
  for (int i = 0; i < 7; ++i) (boxes.ticked[i] ? plus : minus) += mode_letters[i];
  const bool limited = boxes.ticked[5];
  const std::string argument = limited ? text::cut(limit, 3) : std::string();
  return {text::format("/MODE %s +%s %s", channel.c_str(), plus.c_str(), argument.c_str()),
          text::format("/MODE %s -%s", channel.c_str(), minus.c_str())};
}

std::string ban_command(const std::string& channel, const std::string& line) {
  const std::string address = word_of(line, 3);
  if (address.empty()) return {};
  return text::format("/MODE %s +b *!%s", channel.c_str(), address.c_str());
}

Conversation* conversation_of_options_window(WindowId dlg) {
  // Zero names no window, so it must not match a record that stores 0.
  if (dlg == 0) return nullptr;
  for (Session* session : client().sessions())
    for (Conversation* r = session->conversations.head(); r; r = r->next.load())
      if (r->options_window.load() == dlg) return r;
  return nullptr;
}
