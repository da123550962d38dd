#include "reference_joining.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace tritree::reference {
namespace {

// A symmetric table over every id a run can make, 2n - 1 of them.
class Table {
 public:
  explicit Table(int ids) : ids_(ids), cells_(static_cast<std::size_t>(ids) * static_cast<std::size_t>(ids)) {}
  double operator()(int a, int b) const { return cells_[Index(a, b)]; }
  void Set(int a, int b, double value) { cells_[Index(a, b)] = cells_[Index(b, a)] = value; }

 private:
  std::size_t Index(int a, int b) const {
    return static_cast<std::size_t>(a) * static_cast<std::size_t>(ids_) + static_cast<std::size_t>(b);
  }
  int ids_;
  std::vector<double> cells_;
};

struct Joining {
  Joining(const DistanceMatrix& matrix, Method method)
      : n(matrix.size()), method(method), delta(2 * n - 1), variance(2 * n - 1),
        children(static_cast<std::size_t>(2 * n - 1)), length(static_cast<std::size_t>(2 * n - 1), 0.0) {
    for (int a = 0; a < n; ++a) {
      active.push_back(a);
      for (int b = a + 1; b < n; ++b) {
        if (matrix.missing(a, b)) throw std::invalid_argument("reference joining: a distance is missing");
        delta.Set(a, b, matrix(a, b));
        variance.Set(a, b, matrix(a, b));
        largestDistance = std::max(largestDistance, std::fabs(matrix(a, b)));
      }
    }
  }

  int ActiveCount() const { return static_cast<int>(active.size()); }

  int n;
  Method method;
  Table delta;
  Table variance;  // BioNJ's only
  std::vector<int> active;                 // in increasing id order
  std::vector<std::vector<int>> children;  // of each id, in increasing id order
  std::vector<double> length;              // of each id's edge to its parent
  double largestDistance = 0;  // given
  bool roundedWeights = false;  // some BioNJ weight was not 1/2
  bool closeCall = false;
};

double RowSum(const Joining& joining, int a) {
  double sum = 0;
  for (int z : joining.active)
    if (z != a) sum += joining.delta(a, z);
  return sum;
}

struct Pair {
  int x, y;  // x < y
};

struct Candidate {
  double q;
  double distance;
  int x, y;
  auto Key() const { return std::make_tuple(q, distance, x, y); }
};

// The distances from a pair to the other two of four active nodes, summed
// smallest first. At four nodes Q(x, y) = -(this sum), and the other two
// nodes have the same four distances across: summed in one order, the two
// values stay equal in floating point as they are in exact arithmetic, so
// the tie goes to the smaller distance instead of to rounding.
double SumAcross(const Joining& joining, int x, int y) {
  std::vector<double> across;
  for (int z : joining.active) {
    if (z == x || z == y) continue;
    across.push_back(joining.delta(x, z));
    across.push_back(joining.delta(y, z));
  }
  std::sort(across.begin(), across.end());
  double sum = 0;
  for (double d : across) sum += d;
  return sum;
}

// Q of every pair of active nodes.
std::vector<Candidate> EveryPair(const Joining& joining) {
  const int r = joining.ActiveCount();
  std::vector<double> rowSum;
  for (int a : joining.active) rowSum.push_back(RowSum(joining, a));
  std::vector<Candidate> pairs;
  for (int i = 0; i < r; ++i) {
    for (int k = i + 1; k < r; ++k) {
      const int x = joining.active[static_cast<std::size_t>(i)];
      const int y = joining.active[static_cast<std::size_t>(k)];
      const double d = joining.delta(x, y);
      const double rx = rowSum[static_cast<std::size_t>(i)], ry = rowSum[static_cast<std::size_t>(k)];
      const double q = r == 4 ? -SumAcross(joining, x, y) : (r - 2) * d - (rx + ry);
      pairs.push_back({q, d, x, y});
    }
  }
  return pairs;
}

bool Complementary(const Candidate& a, const Candidate& b) {
  return a.x != b.x && a.x != b.y && a.y != b.x && a.y != b.y;
}

// Whether rounding may have decided between the best pair and another, so
// that in exact arithmetic the other may have tied or won:
// - their Q differ by no more than the errors a run's sums and reductions
//   can pile up, which grow with the largest distance given and, in Q,
//   with r;
// - or their Q are equal, but the distances carry rounding (a BioNJ weight
//   other than 1/2 went into them), so the tie itself may be an artefact;
//   except for a pair and its complement at four nodes, which SumAcross
//   makes tie exactly;
// - or their Q are equal and their distances differ by no more than rounding.
bool CloseCall(const Joining& joining, const std::vector<Candidate>& pairs, const Candidate& best) {
  constexpr double kRounding = 1e-10;
  const double distanceSlack = kRounding * joining.largestDistance;
  const double criterionSlack = distanceSlack * joining.ActiveCount();
  for (const Candidate& other : pairs) {
    if (&other == &best || std::fabs(other.q - best.q) > criterionSlack) continue;
    if (other.q != best.q) return true;
    if (joining.roundedWeights && !(joining.ActiveCount() == 4 && Complementary(other, best))) return true;
    if (other.distance != best.distance && std::fabs(other.distance - best.distance) <= distanceSlack)
      return true;
  }
  return false;
}

// The pair with the smallest Q, ties going to the smaller distance, then
// the smaller ids.
Pair ChoosePair(Joining& joining) {
  const std::vector<Candidate> pairs = EveryPair(joining);
  const Candidate& best = *std::min_element(
      pairs.begin(), pairs.end(), [](const Candidate& a, const Candidate& b) { return a.Key() < b.Key(); });
  if (CloseCall(joining, pairs, best)) joining.closeCall = true;
  return {best.x, best.y};
}

// BioNJ's weight of x in the new node's distances.
double Lambda(const Joining& joining, Pair pair) {
  const double vxy = joining.variance(pair.x, pair.y);
  if (vxy <= 0) return 0.5;
  double sum = 0;
  for (int z : joining.active)
    if (z != pair.x && z != pair.y) sum += joining.variance(pair.y, z) - joining.variance(pair.x, z);
  const double lambda = 0.5 + sum / (2 * (joining.ActiveCount() - 2) * vxy);
  return lambda < 0 ? 0 : lambda > 1 ? 1 : lambda;
}

void Join(Joining& joining, Pair pair) {
  const auto [x, y] = pair;
  const int r = joining.ActiveCount();
  const double dxy = joining.delta(x, y);
  const double lx = 0.5 * dxy + (RowSum(joining, x) - RowSum(joining, y)) / (2 * (r - 2));
  const double ly = dxy - lx;
  const int u = joining.n + (joining.n - r);
  const double lambda = joining.method == Method::kBioNJ ? Lambda(joining, pair) : 0.5;
  if (lambda != 0.5) joining.roundedWeights = true;
  for (int z : joining.active) {
    if (z == x || z == y) continue;
    if (joining.method == Method::kBioNJ) {
      joining.delta.Set(u, z, lambda * (joining.delta(x, z) - lx) + (1 - lambda) * (joining.delta(y, z) - ly));
      joining.variance.Set(u, z, lambda * joining.variance(x, z) + (1 - lambda) * joining.variance(y, z) -
                                     lambda * (1 - lambda) * joining.variance(x, y));
    } else {
      joining.delta.Set(u, z, 0.5 * (joining.delta(x, z) + joining.delta(y, z) - dxy));
    }
  }
  joining.children[static_cast<std::size_t>(u)] = {x, y};
  joining.length[static_cast<std::size_t>(x)] = lx;
  joining.length[static_cast<std::size_t>(y)] = ly;
  // x and y copied: clang before 16 cannot capture a structured binding.
  std::erase_if(joining.active, [x = x, y = y](int v) { return v == x || v == y; });
  joining.active.push_back(u);  // the largest id so far, so the order holds
}

// The last three nodes around the centre, or the last two halving their
// distance.
void AttachLastNodes(Joining& joining) {
  const std::vector<int>& last = joining.active;
  if (last.size() == 2) {
    const double half = 0.5 * joining.delta(last[0], last[1]);
    joining.length[static_cast<std::size_t>(last[0])] = joining.length[static_cast<std::size_t>(last[1])] = half;
    return;
  }
  const int a = last[0], b = last[1], c = last[2];
  const double la = 0.5 * (joining.delta(a, b) + joining.delta(a, c) - joining.delta(b, c));
  joining.length[static_cast<std::size_t>(a)] = la;
  joining.length[static_cast<std::size_t>(b)] = joining.delta(a, b) - la;
  joining.length[static_cast<std::size_t>(c)] = joining.delta(a, c) - la;
}

void AppendPreorder(const Joining& joining, const DistanceMatrix& matrix, int id, int parent,
                    std::vector<Tree::Node>& nodes) {
  const int self = static_cast<int>(nodes.size());
  Tree::Node node{parent, joining.length[static_cast<std::size_t>(id)], Tree::kNone, {}};
  if (id < joining.n) {
    node.taxon = id;
    node.name = matrix.names()[static_cast<std::size_t>(id)];
  }
  nodes.push_back(std::move(node));
  for (int child : joining.children[static_cast<std::size_t>(id)])
    AppendPreorder(joining, matrix, child, self, nodes);
}

}  // namespace

JoinedTree JoinNeighbors(const DistanceMatrix& matrix, Method method) {
  if (method != Method::kNeighborJoining && method != Method::kBioNJ)
    throw std::invalid_argument("reference joining: neither neighbor joining nor BioNJ");
  if (matrix.size() < 2) throw std::invalid_argument("reference joining: fewer than two taxa");
  Joining joining(matrix, method);
  while (joining.ActiveCount() > 3) Join(joining, ChoosePair(joining));
  AttachLastNodes(joining);
  std::vector<Tree::Node> nodes{{Tree::kNone, 0.0, Tree::kNone, {}}};
  for (int id : joining.active) AppendPreorder(joining, matrix, id, 0, nodes);
  return {Tree(std::move(nodes)), joining.closeCall};
}

}  // namespace tritree::reference
