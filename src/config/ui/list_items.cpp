#include "config/ui/list_items.h"

#include <QComboBox>
#include <vector>

#include "common/text.h"
#include "config/setup_values.h"
#include "windows/ui/text_codec.h"

void insert_list_items(QComboBox* list, const std::string& value) {
  const std::vector<std::string> items = split_list_value(value);
  for (const std::string& item : items) list->addItem(decode_for_display(item));
  // The first item shows as the entry text, but none is chosen: Delete
  // removes only an item the person picked.
  list->setCurrentIndex(-1);
  if (!items.empty()) list->setEditText(decode_for_display(items.front()));
}

std::string list_value_of(const QComboBox* list, std::size_t item_cap) {
  std::vector<std::string> items;
  for (int i = 0; i < list->count(); ++i)
    items.push_back(text::cut(encode_typed(list->itemText(i)), item_cap));
  return join_list_value(items, item_cap);
}
