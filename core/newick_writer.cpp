// The Newick writer: one walk over the tree, without recursion, so that the
// depth of a tree costs no stack.

#include <charconv>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tritree/tree.h"

namespace tritree {
namespace {

// A name with a character that Newick gives a meaning is quoted, its own
// quotes doubled; any other name is written as it stands.
void AppendName(std::string& out, std::string_view name) {
  if (name.find_first_of("()[]':;, \t") == std::string_view::npos) {
    out += name;
    return;
  }
  out += '\'';
  for (char c : name) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
}

// ":%.5f" of the node's edge length.
void AppendLength(std::string& out, double length) {
  char text[400];
  text[0] = ':';
  const auto result = std::to_chars(text + 1, text + sizeof text, length, std::chars_format::fixed, 5);
  out.append(text, result.ptr);
}

}  // namespace

std::string WriteNewick(const Tree& tree, const NewickOptions& options) {
  const auto lengthOf = [&](int v) {
    const double length = tree.length(v);
    return options.negativeLengthsAsZero && length < 0 ? 0.0 : length;
  };
  std::string out;
  if (tree.size() == 0) return out;
  // The open inner nodes, each with the place of its next child.
  struct Open {
    int node;
    std::size_t next;
  };
  std::vector<Open> open;
  int v = tree.root();
  for (;;) {
    if (!tree.IsLeaf(v)) {
      out += '(';
      open.push_back({v, 1});
      v = tree.children(v)[0];
      continue;
    }
    AppendName(out, tree.node(v).name);
    if (open.empty()) break;  // a tree of one leaf
    AppendLength(out, lengthOf(v));
    for (;;) {
      Open& innermost = open.back();
      const std::span<const int> children = tree.children(innermost.node);
      if (innermost.next < children.size()) {
        out += ',';
        v = children[innermost.next++];
        break;
      }
      out += ')';
      const int closed = innermost.node;
      open.pop_back();
      if (open.empty()) {
        out += ';';
        return out;
      }
      AppendLength(out, lengthOf(closed));
    }
  }
  out += ';';
  return out;
}

}  // namespace tritree
