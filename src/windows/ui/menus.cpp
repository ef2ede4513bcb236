/*
 * Builds the program's menus from tables of entries chosen by a menu id. menu_items() returns the
 * tree for an id, and fill() turns it into Qt actions, going down into submenus; the menu bar
 * differs only in its top level. Each command entry carries its id as the action's data and hands
 * that id to the caller's callback when triggered. The popup shown last is remembered, so that its
 * entries and check marks can be read back from the live actions.
 */
#include "windows/ui/menus.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <string>

#include "windows/ui/command_ids.h"

namespace ui {
namespace {

// One entry of a menu: a command, a submenu (command 0) or a separator.
// "&" marks the mnemonic.
struct Item {
  int command;
  const char* text;
  // Not empty makes the entry a submenu: the fill functions look at this and not at command 0.
  std::vector<Item> items;
};

const Item separator{ids::ctl_menu_separator, "", {}};

std::vector<Item> nick_options() {
  return {{ids::cmd_private, "&Private", {}},   {ids::cmd_dcc_chat_nick, "DCC &Chat", {}},
          {ids::cmd_dcc_send_nick, "DCC &Send", {}}, {ids::cmd_whois, "&Whois", {}},
          {ids::cmd_ping, "P&ing", {}},         {ids::cmd_version, "&Version", {}},
          {ids::cmd_op, "&Op", {}},             {ids::cmd_deop, "&Deop", {}},
          {ids::cmd_kick, "&Kick", {}}};
}

std::vector<Item> chat_popup_tail() {
  return {{ids::cmd_windows, "&Windows", {}}, separator,
          {ids::cmd_copy, "&Copy", {}},       {ids::cmd_paste, "&Paste", {}},
          {ids::cmd_stop_scroll, "S&top Scroll", {}}, separator,
          {ids::cmd_quit, "&Quit", {}}};
}

// Builds a fresh tree on each call, so callers may move entries out of it. An id without a table
// gives an empty menu.
std::vector<Item> menu_items(int menu_id) {
  switch (menu_id) {
    case ids::menu_main:
      return {{0, "&Server Options",
               {{ids::cmd_connect, "&Connect to server", {}},
                {ids::cmd_networks, "&Networks...", {}},
                {ids::cmd_disconnect, "&Disconnect from server", {}},
                separator,
                {ids::cmd_exit, "&Quit", {}}}},
              {0, "&Channels",
               {{ids::cmd_list_channels, "&List channels", {}},
                {ids::cmd_preferred_channels, "&Preferred channels", {}},
                {ids::cmd_join_channel, "&Join Channel", {}}}},
              {0, "&Users",
               {{ids::cmd_private_chat, "&Private Chat", {}},
                {ids::cmd_dcc_send, "DCC &Send", {}},
                {ids::cmd_dcc_chat, "DCC &Chat", {}},
                {ids::cmd_away, "I'm &Away", {}},
                {ids::cmd_back, "I'm &Back", {}}}},
              {0, "&Options",
               {{ids::cmd_setup, "&Setup", {}},
                {ids::cmd_setup2, "Setup&2", {}},
                {ids::cmd_font, "&Font", {}},
                {ids::cmd_colors, "C&olors", {}},
                {ids::cmd_save_positions, "Save &Window Positions", {}},
                {ids::cmd_tile, "&Tile Windows", {}},
                {ids::cmd_url_window, "&URL Window", {}},
                {ids::cmd_debug_log, "&Debug Log", {}}}},
              {ids::cmd_windows, "&Windows", {}}};
    case ids::menu_chan_popup: {
      std::vector<Item> items{{0, "&Nick Options", nick_options()},
                              separator,
                              {ids::cmd_channel_options, "Channel &Options", {}},
                              {ids::cmd_who_is_here, "Who is &here", {}}};
      for (Item& item : chat_popup_tail()) items.push_back(std::move(item));
      return items;
    }
    case ids::menu_popup: {
      std::vector<Item> items{{0, "&Nick Options", nick_options()}, separator};
      for (Item& item : chat_popup_tail()) items.push_back(std::move(item));
      return items;
    }
    case ids::menu_channel_list:
      // Join carries the same id as Private in the nickname menus. The callback receives only the
      // id, so whoever supplies it has to know which menu it was given for.
      return {{ids::cmd_private, "&Join", {}}, {ids::cmd_who_is_here, "&Who is here", {}}};
    case ids::menu_who: {
      std::vector<Item> items = nick_options();
      items.push_back({ids::cmd_ban, "&Ban", {}});
      return items;
    }
    case ids::menu_url_list:
      return {{ids::cmd_copy, "&Copy", {}}};
    default:
      return {};
  }
}

// The action is a child of the menu or bar it is added to and is deleted with it.
QAction* add_command(QWidget* to, const Item& item, const Chosen& chosen, int checked) {
  auto* action = new QAction(QString::fromUtf8(item.text), to);
  action->setData(item.command);
  // Only the matching entry becomes checkable; the others stay plain entries without a box.
  if (item.command == checked) {
    action->setCheckable(true);
    action->setChecked(true);
  }
  const int command = item.command;
  // The callback is captured by value, because an entry is triggered long after the function that
  // built the menu has returned.
  QObject::connect(action, &QAction::triggered, to, [chosen, command] { chosen(command); });
  to->addAction(action);
  return action;
}

// Passes the same callback and checked id down the tree, so an entry in a nested menu can be the
// checked one too.
void fill(QMenu* menu, const std::vector<Item>& items, const Chosen& chosen, int checked) {
  for (const Item& item : items) {
    if (item.command == ids::ctl_menu_separator)
      menu->addSeparator();
    else if (!item.items.empty())
      fill(menu->addMenu(QString::fromUtf8(item.text)), item.items, chosen, checked);
    else
      add_command(menu, item, chosen, checked);
  }
}

// The menu dies with its owner window; the guard forgets it then.
QPointer<QMenu> last_popup;

}  // namespace

void fill_menu(QMenu* menu, int menu_id, const Chosen& chosen, int checked) {
  fill(menu, menu_items(menu_id), chosen, checked);
}

void fill_menu_bar(QMenuBar* bar, int menu_id, const Chosen& chosen) {
  for (const Item& item : menu_items(menu_id)) {
    // Top-level entries without children, such as Windows in the main menu, sit on the bar as
    // direct commands. The 0 for checked marks nothing, since the tables use 0 only for entries
    // with children.
    if (item.items.empty())
      add_command(bar, item, chosen, 0);
    else
      fill(bar->addMenu(QString::fromUtf8(item.text)), item.items, chosen, 0);
  }
}

void popup_menu(QWidget* owner, int menu_id, QPoint at, Chosen chosen, int checked) {
  if (!owner) return;
  // At most one popup exists at a time. The old one may already be gone with its owner; the guard
  // is then null and the delete does nothing.
  delete last_popup;
  last_popup = new QMenu(owner);
  fill(last_popup, menu_items(menu_id), chosen, checked);
  // Returns at once instead of waiting for a choice. The menu object outlives its closing, until
  // the next popup or the end of its owner, so the two functions below can still read it.
  last_popup->popup(at);
}

// Lists ids depth first: a submenu adds no id of its own, its entries stand in its place, and
// separators appear as ctl_menu_separator. Without a popup the list is empty.
std::vector<int> last_popup_items() {
  std::vector<int> in_order;
  if (!last_popup) return in_order;
  std::function<void(QMenu*)> walk = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      if (a->isSeparator())
        in_order.push_back(ids::ctl_menu_separator);
      else if (a->menu())
        walk(a->menu());
      else
        in_order.push_back(a->data().toInt());
    }
  };
  walk(last_popup);
  return in_order;
}

bool last_popup_checks(int command) {
  if (!last_popup) return false;
  // A std::function held by name, since a lambda cannot otherwise call itself; it captures itself
  // by reference and is used only within this call.
  std::function<bool(QMenu*)> walk = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      if (a->menu() && walk(a->menu())) return true;
      // Comparing the id alone would not do: the entry may be present but unchecked.
      if (a->data().toInt() == command && a->isChecked()) return true;
    }
    return false;
  };
  return walk(last_popup);
}

}  // namespace ui
