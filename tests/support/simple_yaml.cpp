/*
 * Parses a small subset of YAML in two passes. First parse cuts the document into lines with their
 * number, indent and text, dropping blanks and comments; then Reader walks them once with the
 * cursor at_, recursing into block for deeper indentation. A block consumes the lines at its own
 * indent and returns at the first that does not belong, so a line that no block claims comes back
 * to document, which rejects it through fail.
 */
#include "simple_yaml.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace yaml {
namespace {

struct Line {
  int number;
  std::size_t indent;
  std::string text;
};

[[noreturn]] void fail(int number, const std::string& why) {
  throw std::runtime_error("yaml line " + std::to_string(number) + ": " + why);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted scalar at the start of s; s is left after its closing quote.
std::string quoted(std::string& s, int number) {
  const char quote = s[0];
  std::string out;
  std::size_t i = 1;
  for (;; ++i) {
    if (i >= s.size()) fail(number, "unclosed quote");
    const char c = s[i];
    if (c == quote) {
      // Inside single quotes a doubled quote stands for one, so 'it''s' yields it's; a quote not
      // followed by another closes the scalar.
      if (quote == '\'' && i + 1 < s.size() && s[i + 1] == '\'') {
        out += '\'';
        ++i;
        continue;
      }
      break;
    }
    if (c != '\\' || quote == '\'') {
      out += c;
      continue;
    }
    if (++i >= s.size()) fail(number, "escape at the end");
    switch (s[i]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case '/': out += '/'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case '0': out += '\0'; break;
      case 'x': {
        // i stands on the x, so the digits are at i + 1 and i + 2: \x41 gives 4 * 16 + 1 = 65, the
        // letter A. Adding 2 leaves i on the last digit for the loop's own step.
        if (i + 2 >= s.size() || hex_digit(s[i + 1]) < 0 || hex_digit(s[i + 2]) < 0)
          fail(number, "bad \\x escape");
        out += char(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
        i += 2;
        break;
      }
      default: fail(number, std::string("unknown escape \\") + s[i]);
    }
  }
  s.erase(0, i + 1);
  return out;
}

std::string trim(const std::string& s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

Node scalar_of(std::string s, int number) {
  s = trim(s);
  Node n;
  n.kind = Node::scalar;
  if (!s.empty() && (s[0] == '"' || s[0] == '\'')) {
    n.text = quoted(s, number);
    // quoted has cut the scalar off s, so only blanks or a comment may remain.
    if (!trim(s).empty() && trim(s)[0] != '#') fail(number, "text after a quoted scalar");
    return n;
  }
  if (!s.empty() && (s[0] == '[' || s[0] == '{' || s[0] == '&' || s[0] == '*' || s[0] == '|' ||
                     s[0] == '>'))
    fail(number, "unsupported YAML: " + s);
  n.text = s;
  return n;
}

class Reader {
 public:
  explicit Reader(std::vector<Line> lines) : lines_(std::move(lines)) {}

  Node document() {
    if (lines_.empty()) return {};
    Node n = block(lines_[0].indent);
    if (at_ < lines_.size()) fail(lines_[at_].number, "unexpected indentation");
    return n;
  }

 private:
  bool item_at(std::size_t indent) const {
    return at_ < lines_.size() && lines_[at_].indent == indent &&
           (lines_[at_].text == "-" || lines_[at_].text.rfind("- ", 0) == 0);
  }

  Node block(std::size_t indent) { return item_at(indent) ? sequence(indent) : mapping(indent); }

  Node sequence(std::size_t indent) {
    Node n;
    n.kind = Node::sequence;
    while (item_at(indent)) {
      Line& line = lines_[at_];
      const std::size_t content = line.text.find_first_not_of(' ', 1);
      if (content == std::string::npos) {  // "-" alone: the item is the block below
        ++at_;
        n.items.push_back(at_ < lines_.size() && lines_[at_].indent > indent
                              ? block(lines_[at_].indent)
                              : Node{});
        continue;
      }
      // "- rest": read rest as a line of its own, indented where it starts.
      line.indent += content;
      // "- a: 1" at indent 2 has content 2, so it becomes "a: 1" at indent 4, and a following "b:
      // 2" at indent 4 joins the same mapping. at_ stays put here because block must read the
      // rewritten line again.
      line.text.erase(0, content);
      if (line.text.rfind("- ", 0) == 0 || line.text == "-" || key_end(line.text) != std::string::npos)
        n.items.push_back(block(line.indent));
      else {
        n.items.push_back(scalar_of(line.text, line.number));
        ++at_;
      }
    }
    return n;
  }

  // Where the key of "key: value" ends (at its colon), npos for no key.
  static std::size_t key_end(const std::string& s) {
    if (!s.empty() && (s[0] == '"' || s[0] == '\'')) {
      const std::size_t close = s.find(s[0], 1);
      if (close == std::string::npos || close + 1 >= s.size() || s[close + 1] != ':') return std::string::npos;
      return close + 1;
    }
    // A colon ends the key only before a space or at the end of the line: in "a:b: c" the key is
    // a:b, and 12:30 holds no key.
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s[i] == ':' && (i + 1 == s.size() || s[i + 1] == ' ')) return i;
    return std::string::npos;
  }

  Node mapping(std::size_t indent) {
    Node n;
    n.kind = Node::mapping;
    while (at_ < lines_.size() && lines_[at_].indent == indent && !item_at(indent)) {
      const Line& line = lines_[at_];
      const std::size_t colon = key_end(line.text);
      if (colon == std::string::npos) fail(line.number, "expected key: value");
      std::string key = line.text.substr(0, colon);
      if (!key.empty() && (key[0] == '"' || key[0] == '\'')) key = quoted(key, line.number);
      const std::string rest = trim(line.text.substr(colon + 1));
      const int number = line.number;
      ++at_;
      Node value;
      // A comment after the colon counts as no value, so "key: # note" still takes the block
      // below. With neither a deeper block nor items at this indent, the value stays a null node.
      if (!rest.empty() && rest[0] != '#') {
        value = scalar_of(rest, number);
      } else if (at_ < lines_.size() && lines_[at_].indent > indent) {
        value = block(lines_[at_].indent);
      } else if (item_at(indent)) {
        value = sequence(indent);  // "key:" with its items at its own indentation
      }
      if (!n.fields.emplace(key, std::move(value)).second) fail(number, "repeated key " + key);
    }
    return n;
  }

  std::vector<Line> lines_;
  std::size_t at_ = 0;
};

}  // namespace

const Node& Node::operator[](const std::string& key) const {
  // One shared null node answers missing keys, so lookups can be chained without a check at each
  // step; being static, it outlives the call that returns it.
  static const Node none;
  auto it = fields.find(key);
  return it == fields.end() ? none : it->second;
}

std::vector<std::string> Node::strings() const {
  std::vector<std::string> out;
  // An item that is itself a sequence or mapping gives an empty string, so positions still match
  // those in items.
  for (const Node& item : items) out.push_back(item.text);
  return out;
}

Node parse(const std::string& document) {
  std::vector<Line> lines;
  std::istringstream in(document);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // Without a tab, find gives npos, which is less than nothing, so only a tab ahead of the first
    // other character fails. A tab after text passes: in "a", tab, "b" the test is 1 < 0.
    if (raw.find('\t') < raw.find_first_not_of(" \t")) fail(number, "tab in indentation");
    const std::size_t indent = raw.find_first_not_of(' ');
    if (indent == std::string::npos || raw[indent] == '#') continue;
    std::string text = raw.substr(indent);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    lines.push_back({number, indent, std::move(text)});
  }
  return Reader(std::move(lines)).document();
}

Node load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::ostringstream all;
  all << in.rdbuf();
  return parse(all.str());
}

}  // namespace yaml
