// The Channel Options dialog: a channel's modes, topic and bans.
#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "lists/list_commands.h"
#include "lists/ui/list_windows.h"
#include "protocol/commands.h"
#include "resources/ids.h"
#include "windows/registry.h"
#include "windows/ui/main_frame.h"

namespace {

constexpr std::size_t topic_limit = 100;
constexpr std::size_t topic_sent = 99;
constexpr std::size_t user_limit_field = 4;
constexpr std::size_t ban_cap = 99;

// The mode boxes in the order their letters are gathered (s m n t i l p).
constexpr int mode_boxes[7] = {ids::ctl_mode_secret,     ids::ctl_mode_moderated,
                               ids::ctl_mode_no_outside, ids::ctl_mode_topic_ops,
                               ids::ctl_mode_invite,     ids::ctl_mode_limit,
                               ids::ctl_mode_private};

void change_title(pm::HWND hwnd, Conversation* chan) {
  const std::string topic = text::cut(pm::query_dlg_item_text(hwnd, ids::ctl_title_field), topic_sent);
  write_to_server(0, *chan, text::format("/TOPIC %s :%s", chan->name.c_str(), topic.c_str()));
}

void change_options(pm::HWND hwnd, Conversation* chan) {
  ModeBoxes boxes;
  for (int i = 0; i < 7; ++i)
    boxes.ticked[i] = pm::send(pm::window_from_id(hwnd, mode_boxes[i]), pm::BM_QUERYCHECK) == 1;
  const std::string limit = pm::query_dlg_item_text(hwnd, ids::ctl_limit_field);
  for (std::string& line : change_options_commands(chan->name, boxes, limit))
    write_to_server(0, *chan, std::move(line));
}

void unban(pm::HWND hwnd, Conversation* chan) {
  const pm::HWND bans = pm::window_from_id(hwnd, ids::ctl_ban_list);
  const pm::MRESULT at = pm::send(bans, pm::LM_QUERYSELECTION, pm::LIT_FIRST);
  if (at < 0) return;
  pm::Msg query{pm::LM_QUERYITEMTEXT, at, 0, {}};
  pm::send(bans, query);
  const std::string mask = text::cut(query.text, ban_cap);
  // The list keeps the mask: it shows the bans as they were when opened.
  write_to_server(0, *chan, text::format("/MODE %s -b %s", chan->name.c_str(), mask.c_str()));
}

}  // namespace

pm::MRESULT ChanOptProc(pm::HWND hwnd, pm::Msg& msg) {
  switch (msg.id) {
    case pm::WM_INITDLG:
      SetSysMenu(hwnd);
      pm::send(pm::window_from_id(hwnd, ids::ctl_limit_field), pm::EM_SETTEXTLIMIT, user_limit_field);
      pm::send(pm::window_from_id(hwnd, ids::ctl_title_field), pm::EM_SETTEXTLIMIT, topic_limit);
      return 0;
    case ids::msg_set_item_text: {
      const int id = int(msg.mp1 & 0xFFFF);
      if (id == ids::ctl_title_field && settings().language_filter.load() == 1) filter_inbound(msg.text);
      pm::set_dlg_item_text(hwnd, id, msg.text);
      return 0;
    }
    case pm::WM_COMMAND: {
      Conversation* chan = conversation_of_options_window(hwnd);
      if (!chan) return 0;
      switch (int(msg.mp1 & 0xFFFF)) {
        case ids::ctl_change_title:
          change_title(hwnd, chan);
          break;
        case ids::ctl_change_options:
          change_options(hwnd, chan);
          break;
        case ids::ctl_unban:
          unban(hwnd, chan);
          break;
        default:
          break;  // Enter and Escape leave the dialog open.
      }
      return 0;
    }
    case pm::WM_CLOSE:
      if (Conversation* chan = conversation_of_options_window(hwnd)) chan->options_window.store(0);
      pm::destroy_window(hwnd);
      return 0;
    default:
      return pm::def_dlg_proc(hwnd, msg);
  }
}
