#pragma once
// Moving list-valued settings ("server", "notify", "preferred_channels")
// between one settings value and an editable list.
#include <string>

#include "config/setup_values.h"

class QComboBox;

// Fills the list from a list value: every item in order, the first also
// as its entry text, none chosen.
void insert_list_items(QComboBox* list, const std::string& value);
// The list's items, each cut to `item_cap`, as a list value (at most 512
// characters).
std::string list_value_of(const QComboBox* list, std::size_t item_cap = list_item_cap);
