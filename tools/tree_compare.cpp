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
    Subtree(-1);
    if (Peek() == ';') ++at_;
    if (Peek() != '\0') Fail("text after the tree");
    return std::move(tree_);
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
    const int node = static_cast<int>(tree_.nodes.size());
    tree_.nodes.push_back({parent, 0.0, {}});
    if (Peek() == '(') {
      do {
        ++at_;
        Subtree(node);
      } while (Peek() == ',');
      if (Peek() != ')') Fail("')' expected");
      ++at_;
    } else {
      tree_.leaves.push_back(node);
    }
    tree_.nodes[static_cast<std::size_t>(node)].name = Label();
    if (Peek() == ':') {
      ++at_;
      tree_.nodes[static_cast<std::size_t>(node)].length = Number();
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
  Tree tree_;
};

using Split = std::vector<std::uint64_t>;

// The non-trivial splits of `tree` over the taxa of `index`, each written
// as the side that leaves out taxon 0.
std::set<Split> Splits(const Tree& tree, const std::map<std::string, int>& index) {
  const int m = static_cast<int>(index.size());
  const std::size_t words = (static_cast<std::size_t>(m) + 63) / 64;
  std::vector<Split> below(tree.nodes.size(), Split(words, 0));
  std::vector<int> count(tree.nodes.size(), 0);
  for (int leaf : tree.leaves) {
    const auto found = index.find(tree.nodes[static_cast<std::size_t>(leaf)].name);
    if (found == index.end()) continue;
    below[static_cast<std::size_t>(leaf)][static_cast<std::size_t>(found->second / 64)] |=
        std::uint64_t{1} << (found->second % 64);
    count[static_cast<std::size_t>(leaf)] = 1;
  }
  std::set<Split> splits;
  // Children come after their parent in parsing order.
  for (std::size_t v = tree.nodes.size(); v-- > 1;) {
    const auto parent = static_cast<std::size_t>(tree.nodes[v].parent);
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
  for (int leaf : tree.leaves) names.insert(tree.nodes[static_cast<std::size_t>(leaf)].name);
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
  for (int v = a;; v = tree.nodes[static_cast<std::size_t>(v)].parent) {
    aboveA[v] = up;
    if (tree.nodes[static_cast<std::size_t>(v)].parent < 0) break;
    up.length += tree.nodes[static_cast<std::size_t>(v)].length;
    ++up.edges;
  }
  PathLength fromB{0.0, 0};
  for (int v = b;; v = tree.nodes[static_cast<std::size_t>(v)].parent) {
    if (const auto met = aboveA.find(v); met != aboveA.end())
      return {fromB.length + met->second.length, fromB.edges + met->second.edges};
    fromB.length += tree.nodes[static_cast<std::size_t>(v)].length;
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
