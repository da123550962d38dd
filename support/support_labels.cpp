// Support values as the labels of a tree's inner nodes.

#include <cmath>
#include <utility>
#include <vector>

#include "tritree/support.h"

namespace tritree {

std::string SupportLabel(double support, const SupportLabels& labels) {
  if (!std::isfinite(support)) return "";
  // Thousandths of the whole: three decimals of a proportion, one of a
  // percentage.
  const long thousandths = std::lround(support * 1000.0);
  const long whole = labels.percent ? 10 : 1000;
  std::string text = std::to_string(thousandths / whole);
  long fraction = thousandths % whole;
  if (fraction < 0) fraction = -fraction;
  if (fraction == 0) return text;
  std::string digits = std::to_string(fraction + whole).substr(1);  // with its leading zeros
  while (digits.back() == '0') digits.pop_back();
  if (thousandths < 0 && thousandths / whole == 0) text = "-0";
  return text + '.' + digits;
}

Tree LabelledWithSupport(const Tree& main, const SupportResult& result, const SupportLabels& labels) {
  std::vector<Tree::Node> nodes;
  nodes.reserve(static_cast<std::size_t>(main.size()));
  for (int v = 0; v < main.size(); ++v) {
    Tree::Node node = main.node(v);
    if (!main.IsLeaf(v)) {
      const auto at = static_cast<std::size_t>(v);
      node.name = v == main.root() || at >= result.support.size() ? "" : SupportLabel(result.support[at], labels);
    }
    nodes.push_back(std::move(node));
  }
  return Tree(std::move(nodes));
}

}  // namespace tritree
