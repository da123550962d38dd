#pragma once

// The whole interface: read a distance matrix, build its triangle insertion
// tree or complete it, and write the tree as Newick.

#include "tritree/build.h"
#include "tritree/byte_source.h"
#include "tritree/distance_matrix.h"
#include "tritree/read.h"
#include "tritree/thread_pool.h"
#include "tritree/tree.h"
#include "tritree/triangular_matrix.h"
#include "tritree/version.h"
