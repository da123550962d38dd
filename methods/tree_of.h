#pragma once

#include "tritree/build.h"

namespace tritree {

// What a build hands back: its report, taken, with its tree when it built
// one. Build is a TriangleBuild or a NeighborJoining, or anything with
// TakeReport() and ExtractTree().
template <class Build>
TreeResult TreeOf(Build& build, bool built) {
  TreeResult result;
  static_cast<BuildReport&>(result) = build.TakeReport();
  if (built) result.tree = build.ExtractTree();
  return result;
}

}  // namespace tritree
