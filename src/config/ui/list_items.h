#pragma once
// Moving list-valued settings ("server", "notify", "preferred_channels")
// between one settings value and a combo box.
#include <string>

#include "config/setup_values.h"

#include "windows/pm.h"

// Fills the combo box from a list value: the first item becomes its entry
// text, every item is appended in order. An insertion error shows
// "list load error" and leaves the rest out.
void insert_list_items(pm::HWND list, const std::string& value);
// The combo box's items, each cut to `item_cap`, as a list value (at most
// 512 characters).
void string_list_items(pm::HWND list, std::string& dest, std::size_t item_cap = list_item_cap);
