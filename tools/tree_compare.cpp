#include "tree_compare.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>

namespace tritree {
namespace {

class NewickParser {
 public:
  explicit NewickParser(std::string_view text) : text_(text) {}

  Tree Parse() {
    Subtree(Tree::kNone);
    if (Peek() == ';') ++at_;
    if (Peek() != '\0') Fail("text after the tree");
    return Tree(std::move(nodes_));
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::invalid_argument("Newick: " + what + " at byte " + std::to_string(at_));
  }

  // The next character after white space, or '\0' at the end.
  char Peek() {
    while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos)
      ++at_;
    return at_ < text_.size() ? text_[at_] : '\0';
  }

  void Subtree(int parent) {
    const auto node = nodes_.size();
    nodes_.push_back({parent, 0.0, Tree::kNone, {}});
    if (Peek() == '(') {
      do {
        ++at_;
        Subtree(static_cast<int>(node));
      } while (Peek() == ',');
      if (Peek() != ')') Fail("')' expected");
      ++at_;
    } else {
      nodes_[node].taxon = leaves_++;
    }
    nodes_[node].name = Label();
    if (Peek() == ':') {
      ++at_;
      nodes_[node].length = Number();
    }
  }

  std::string Label() {
    std::string label;
    if (Peek() == '\'') {
      for (++at_;; ++at_) {
        if (at_ >= text_.size()) Fail("unclosed quote");
        if (text_[at_] == '\'') {
          if (at_ + 1 < text_.size() && text_[at_ + 1] == '\'') {
            ++at_;
          } else {
            ++at_;
            return label;
          }
        }
        label += text_[at_];
      }
    }
    while (at_ < text_.size() &&
           std::string_view("()[]':;, \t\r\n").find(text_[at_]) == std::string_view::npos)
      label += text_[at_++];
    return label;
  }

  double Number() {
    Peek();
    double value = 0;
    const char* begin = text_.data() + at_;
    const auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), value);
    if (error != std::errc()) Fail("branch length expected");
    at_ += static_cast<std::size_t>(end - begin);
    return value;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::vector<Tree::Node> nodes_;
  int leaves_ = 0;
};

using Split = std::vector<std::uint64_t>;

// The non-trivial splits of `tree` over the taxa of `index`, each written
// as the side that leaves out taxon 0.
std::set<Split> Splits(const Tree& tree, const std::map<std::string, int>& index) {
  const int m = static_cast<int>(index.size());
  const std::size_t words = (static_cast<std::size_t>(m) + 63) / 64;
  const auto nodes = static_cast<std::size_t>(tree.size());
  std::vector<Split> below(nodes, Split(words, 0));
  std::vector<int> count(nodes, 0);
  for (int leaf : tree.leaves()) {
    const auto found = index.find(tree.node(leaf).name);
    if (found == index.end()) continue;
    below[static_cast<std::size_t>(leaf)][static_cast<std::size_t>(found->second / 64)] |=
        std::uint64_t{1} << (found->second % 64);
    count[static_cast<std::size_t>(leaf)] = 1;
  }
  std::set<Split> splits;
  // Children come after their parent.
  for (std::size_t v = nodes; v-- > 1;) {
    const auto parent = static_cast<std::size_t>(tree.parent(static_cast<int>(v)));
    for (std::size_t w = 0; w < words; ++w) below[parent][w] |= below[v][w];
    count[parent] += count[v];
    if (count[v] < 2 || count[v] > m - 2) continue;
    Split side = below[v];
    if (side[0] & 1) {
      for (auto& word : side) word = ~word;
      if (m % 64) side.back() &= (std::uint64_t{1} << (m % 64)) - 1;
    }
    splits.insert(std::move(side));
  }
  return splits;
}

std::set<std::string> LeafNames(const Tree& tree) {
  std::set<std::string> names;
  for (int leaf : tree.leaves()) names.insert(tree.node(leaf).name);
  return names;
}

int CountMissingFrom(const std::set<Split>& from, const std::set<Split>& in) {
  return static_cast<int>(std::count_if(from.begin(), from.end(),
                                        [&](const Split& s) { return !in.contains(s); }));
}

}  // namespace

Tree ParseNewick(std::string_view text) { return NewickParser(text).Parse(); }

PathLength PathBetween(const Tree& tree, int a, int b) {
  std::map<int, PathLength> aboveA;  // ancestor of a -> path from a to it
  PathLength up{0.0, 0};
  for (int v = a;; v = tree.parent(v)) {
    aboveA[v] = up;
    if (tree.parent(v) == Tree::kNone) break;
    up.length += tree.length(v);
    ++up.edges;
  }
  PathLength fromB{0.0, 0};
  for (int v = b;; v = tree.parent(v)) {
    if (const auto met = aboveA.find(v); met != aboveA.end())
      return {fromB.length + met->second.length, fromB.edges + met->second.edges};
    fromB.length += tree.length(v);
    ++fromB.edges;
  }
}

SplitDistance RobinsonFoulds(const Tree& a, const Tree& b) {
  const std::set<std::string> namesA = LeafNames(a), namesB = LeafNames(b);
  std::map<std::string, int> index;
  for (const std::string& name : namesA)
    if (namesB.contains(name)) index.emplace(name, static_cast<int>(index.size()));
  const int m = static_cast<int>(index.size());
  const std::set<Split> splitsA = Splits(a, index), splitsB = Splits(b, index);
  return {CountMissingFrom(splitsA, splitsB) + CountMissingFrom(splitsB, splitsA),
          m > 3 ? 2 * (m - 3) : 0, m};
}

}  // namespace tritree
