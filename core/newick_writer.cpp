// The Newick writer: one walk over the tree, without recursion, so that the
// depth of a tree costs no stack.

#include <charconv>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/newick_syntax.h"
#include "tritree/tree.h"

namespace tritree {
namespace {

// A name with a character that Newick gives a meaning, or any non-empty
// name when all are quoted, is quoted, its own quotes doubled; any other
// name is written as it stands. An inner node's label is quoted only when
// Newick needs it: a label such as a branch's support is no name, and
// readers that take a quoted label for a name refuse it.
void AppendName(std::string& out, std::string_view name, NewickOptions::Quoting quoting) {
  const bool quoted = quoting == NewickOptions::Quoting::kAll
                          ? !name.empty()
                          : name.find_first_of(kNewickSpecial) != std::string_view::npos;
  if (!quoted) {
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

// ":%.5f" of an edge length.
void AppendLength(std::string& out, double length) {
  char text[400];
  text[0] = ':';
  const auto result = std::to_chars(text + 1, text + sizeof text, length, std::chars_format::fixed, 5);
  out.append(text, result.ptr);
}

}  // namespace

std::string WriteNewick(const Tree& tree, const NewickOptions& options) {
  std::string out;
  if (tree.size() == 0) return out;
  // A node's label (a leaf's name, an inner node's label if it has one)
  // and its length, if it has one: the root's 0 stands for none.
  const auto appendLabelAndLength = [&](int v) {
    AppendName(out, tree.node(v).name, tree.IsLeaf(v) ? options.quoting : NewickOptions::Quoting::kNeeded);
    double length = tree.length(v);
    if (!tree.HasLength(v) || (v == tree.root() && length == 0)) return;
    // A length of -0 (from distances given as -0, say) is no less than 0
    // but is written "-0.00000": it is written as 0 too.
    if (options.negativeLengthsAsZero && length <= 0) length = 0.0;
    AppendLength(out, length);
  };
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
    appendLabelAndLength(v);
    if (open.empty()) break;  // a tree of one leaf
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
      appendLabelAndLength(closed);
      if (open.empty()) {
        out += ';';
        return out;
      }
    }
  }
  out += ';';
  return out;
}

}  // namespace tritree
