#include "config/setup_values.h"

#include "common/text.h"

std::vector<std::string> split_list_value(std::string_view value) {
  std::vector<std::string> items;
  for (std::string_view w = text::next_word(value); !w.empty(); w = text::next_word(value))
    items.emplace_back(w);
  return items;
}

std::string join_list_value(const std::vector<std::string>& items, std::size_t item_cap) {
  std::string value;
  for (const std::string& item : items) {
    value += text::cut(item, item_cap);
    value += ' ';
    if (value.size() >= list_value_cap) break;
  }
  return text::cut(value, list_value_cap);
}

namespace {

// The next run of characters not in `delims`, after skipping any of them.
std::string_view next_run(std::string_view& rest, std::string_view delims) {
  const std::size_t start = rest.find_first_not_of(delims);
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  const std::size_t end = rest.find_first_of(delims);
  std::string_view run = rest.substr(0, end);
  // The delimiter that ends a run is used up with it.
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return run;
}

}  // namespace

TypedServer split_typed_server(std::string_view text) {
  TypedServer t;
  // An IPv6 address stands in brackets, its colons no separators:
  // "[2001:db8::1]:6667".
  const std::size_t close = text.find(']');
  if (!text.empty() && text[0] == '[' && close != std::string_view::npos) {
    t.host = std::string(text.substr(1, close - 1));
    text.remove_prefix(close + 1);
  } else {
    t.host = std::string(next_run(text, ":"));
  }
  const std::string_view port = next_run(text, ": ");
  if (port.empty()) return t;
  t.port = std::string(port);
  t.has_port = true;
  t.password = std::string(next_run(text, " "));
  return t;
}

std::string shown_value(const std::string& value) { return value == " " ? std::string() : value; }
