/*
 * Moves a list setting between one stored string and a combo box: one function splits the string
 * and appends its items, the other reads them back by index and joins them.
 */
#include "config/ui/list_items.h"

#include <vector>

#include "common/text.h"
#include "config/setup_values.h"
#include "windows/ui/main_frame.h"

void insert_list_items(pm::HWND list, const std::string& value) {
  const std::vector<std::string> items = split_list_value(value);
  if (!items.empty()) pm::set_window_text(list, items.front());
  for (const std::string& item : items) {
    const pm::MRESULT at = pm::send(list, pm::LM_INSERTITEM, pm::LIT_END, 0, item);
    if (at < 0) {  // LIT_ERROR or a memory error
      DisplayMessage("list load error");
      return;
    }
  }
}

void string_list_items(pm::HWND list, std::string& dest, std::size_t item_cap) {
  const pm::MRESULT count = pm::send(list, pm::LM_QUERYITEMCOUNT);
  std::vector<std::string> items;
  // Items are read in list order, so the stored order is the displayed one; an empty list gives an
  // empty join.
  for (pm::MRESULT i = 0; i < count; ++i) {
    pm::Msg query{pm::LM_QUERYITEMTEXT, i, 0, {}};
    pm::send(list, query);
    items.push_back(text::cut(query.text, item_cap));
  }
  dest = join_list_value(items, item_cap);
}
