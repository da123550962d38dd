#include "random_tree.h"

#include <charconv>
#include <map>
#include <utility>

namespace tritree {
namespace {

// Leaves are nodes 0..n-1, the root node n, inner nodes above it.
struct Shape {
  std::vector<int> parent;
  std::vector<double> length;
};

Shape GrowShape(int n, double shortest, double longest, std::mt19937& random) {
  Shape shape{std::vector<int>(static_cast<std::size_t>(2 * n - 1), -1),
              std::vector<double>(static_cast<std::size_t>(2 * n - 1), 0.0)};
  for (int leaf = 0; leaf < 3; ++leaf) shape.parent[leaf] = n;
  for (int leaf = 3, inner = n + 1; leaf < n; ++leaf, ++inner) {
    const int sister = std::uniform_int_distribution<int>(0, leaf - 1)(random);
    shape.parent[inner] = shape.parent[sister];
    shape.parent[sister] = inner;
    shape.parent[leaf] = inner;
  }
  std::uniform_real_distribution<double> draw(shortest, longest);
  for (std::size_t v = 0; v < shape.parent.size(); ++v)
    if (shape.parent[v] != -1) shape.length[v] = draw(random);
  return shape;
}

void FillPaths(const Shape& shape, RandomTree& tree) {
  const std::size_t n = tree.names.size();
  tree.distance.assign(n, std::vector<double>(n, 0.0));
  tree.edges.assign(n, std::vector<int>(n, 0));
  for (std::size_t i = 0; i < n; ++i) {
    std::map<int, std::pair<double, int>> aboveI;  // ancestor -> path from i
    std::pair<double, int> up{0.0, 0};
    for (int v = static_cast<int>(i); v != -1; v = shape.parent[v]) {
      aboveI[v] = up;
      up = {up.first + shape.length[v], up.second + 1};
    }
    for (std::size_t j = 0; j < n; ++j) {
      std::pair<double, int> path{0.0, 0};
      int v = static_cast<int>(j);
      for (; !aboveI.contains(v); v = shape.parent[v])
        path = {path.first + shape.length[v], path.second + 1};
      tree.distance[i][j] = path.first + aboveI[v].first;
      tree.edges[i][j] = path.second + aboveI[v].second;
    }
  }
}

void AppendNewick(const Shape& shape, const std::vector<std::vector<int>>& children,
                  const std::vector<std::string>& names, int v, std::string& out) {
  if (children[v].empty()) {
    out += names[v];
  } else {
    out += '(';
    for (std::size_t k = 0; k < children[v].size(); ++k) {
      if (k > 0) out += ',';
      AppendNewick(shape, children, names, children[v][k], out);
    }
    out += ')';
  }
  if (shape.parent[v] == -1) return;
  char text[32];
  out += ':';
  out.append(text, std::to_chars(text, text + sizeof text, shape.length[v]).ptr);
}

}  // namespace

RandomTree GrowRandomTree(int n, double shortest, double longest, std::mt19937& random) {
  const Shape shape = GrowShape(n, shortest, longest, random);
  RandomTree tree;
  for (int i = 0; i < n; ++i) tree.names.push_back(std::string(1, 't').append(std::to_string(i + 1)));
  FillPaths(shape, tree);
  std::vector<std::vector<int>> children(shape.parent.size());
  for (std::size_t v = 0; v < shape.parent.size(); ++v)
    if (shape.parent[v] != -1) children[static_cast<std::size_t>(shape.parent[v])].push_back(static_cast<int>(v));
  AppendNewick(shape, children, tree.names, n, tree.newick);
  tree.newick += ';';
  return tree;
}

}  // namespace tritree
