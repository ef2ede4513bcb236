#pragma once
// A reader for the plain YAML of the public parser test vectors: block
// mappings and sequences by indentation ("- " items, also at their key's
// own indentation), double-quoted scalars with the escapes those files use
// (\\ \" \t \r \n \xHH), single-quoted and plain scalars, whole-line
// comments. Flow style, anchors and multi-line scalars are not read: a file
// that holds them fails loudly rather than reading wrong.
#include <map>
#include <string>
#include <vector>

namespace yaml {

struct Node {
  enum Kind { null, scalar, sequence, mapping } kind = null;
  std::string text;
  std::vector<Node> items;
  std::map<std::string, Node> fields;

  // The field `key` of a mapping; a null node when absent.
  const Node& operator[](const std::string& key) const;
  // A sequence's scalars; empty for a null node.
  std::vector<std::string> strings() const;
};

// Throws std::runtime_error naming the line on what it cannot read.
Node parse(const std::string& document);
Node load(const std::string& path);

}  // namespace yaml
