// Writing: first-child/next-sibling links from the parent links, then one
// iterative walk from the root that appends the Newick text.

#include <charconv>
#include <string>
#include <string_view>

#include "state.h"

namespace tritree {
namespace {

// A name with a character that Newick gives a meaning is quoted, its own
// quotes doubled; any other name is written as it stands.
void AppendName(std::string& dst, std::string_view name) {
  if (name.find_first_of("()[]':;,") == std::string_view::npos) {
    dst += name;
    return;
  }
  dst += '\'';
  for (char c : name) {
    if (c == '\'') dst += '\'';
    dst += c;
  }
  dst += '\'';
}

// ":%.5f" of the node's edge length, then `close`.
void AppendLength(std::string& dst, double length, char close) {
  char text[400];
  text[0] = ':';
  const auto result = std::to_chars(text + 1, text + sizeof text - 1, length,
                                    std::chars_format::fixed, 5);
  *result.ptr = close;
  dst.append(text, result.ptr + 1);
}

void AppendEntry(std::string& dst, int v, char close) {
  if (tree[v].child == 0) AppendName(dst, Xmn[v]);
  AppendLength(dst, tree[v].length, close);
}

}  // namespace

void CompTree() {
  for (int i = 1; i <= Nsmax; ++i) tree[i].child = tree[i].sibling = 0;
  for (int i = 1; i < Nsmax; ++i) {
    const int p = tree[i].parent;
    if (p == 0) continue;
    if (tree[p].child == 0) {
      tree[p].child = i;
      continue;
    }
    int last = tree[p].child;
    while (tree[last].sibling > 0) last = tree[last].sibling;
    tree[last].sibling = i;
  }
}

void FormatTree(std::string& dst) {
  dst.clear();
  int v = Nsmax;
  for (;;) {
    if (tree[v].child > 0) {
      dst += '(';
      const int first = tree[v].child;
      tree[v].child = -first;  // entered: its entry comes after its children
      v = first;
    } else if (tree[v].sibling != 0) {
      AppendEntry(dst, v, ',');
      v = tree[v].sibling;
    } else if (tree[v].parent == 0) {
      dst += ';';
      return;
    } else {
      AppendEntry(dst, v, ')');
      v = tree[v].parent;
    }
  }
}

}  // namespace tritree
