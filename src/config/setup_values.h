#pragma once
// The values the setup and connection dialogs move between fields and the
// settings file: list values and the server text typed into the
// connection dialog.
#include <string>
#include <string_view>
#include <vector>

// A list value holds its items in order, each followed by one blank.
constexpr std::size_t list_item_cap = 49;
constexpr std::size_t list_value_cap = 512;

// The items of a list value: split at blanks, runs of blanks counting as
// one. An empty value and the one-blank "not found" give no items.
std::vector<std::string> split_list_value(std::string_view value);
// Items (each cut to `item_cap` characters, 49 unless a list's items are
// longer, as servers with their passwords are) each followed by one blank,
// the whole cut to 512 characters.
std::string join_list_value(const std::vector<std::string>& items,
                            std::size_t item_cap = list_item_cap);

// The server text of the connection dialog: "host", "host:port",
// "host:port:password" or "host:port password"; an IPv6 host in brackets.
struct TypedServer {
  std::string host, port, password;
  bool has_port = false;
};
TypedServer split_typed_server(std::string_view text);

// A settings value as the dialogs show it: the one-blank "not found"
// result is no text at all.
std::string shown_value(const std::string& value);
