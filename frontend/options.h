#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/cli/command_line.h"
#include "frontend/alignment_options.h"
#include "tritree/build.h"
#include "tritree/read.h"
#include "tritree/tree.h"
#include "tritree/support.h"

namespace tritree {

// Which program is running: the options they share, and those of
// tritree-complete alone.
enum class Program { kTree, kComplete };

// Where to root the tree (--root): at the midpoint of its longest path, or
// on the branch above an outgroup, named by its taxa.
struct Rooting {
  enum class Kind { kMidpoint, kOutgroup };
  Kind kind = Kind::kMidpoint;
  std::vector<std::string> outgroup;
};

struct Options {
  Program program = Program::kTree;
  // The input file as named; none for standard input.
  std::optional<std::string> input;
  // The output file; none for standard output.
  std::optional<std::string> output;
  Layout layout = Layout::kSquare;
  std::optional<Similarity> similarity;  // --similarity
  // The most taxa a pair list may name (--max-taxa).
  std::optional<long> maxTaxa;
  // How many matrices to read; none for all of them.
  std::optional<long> datasets = 1;
  // With --datasets FROM-TO, FROM - 1: the datasets before it are read
  // and not built. A range always numbers its datasets in messages.
  long firstDataset = 0;
  bool datasetRange = false;
  Method method = Method::kTriangle;
  bool methodGiven = false;
  // tritree: what is done to a tree of the neighbor-joining family once
  // built (--refine); an alignment's default is kAlignmentRefinement.
  Refinement refine = Refinement::kNone;
  bool refineGiven = false;
  unsigned threads = 1;
  enum class Progress { kWhenTerminal, kNever, kAlways } progress = Progress::kWhenTerminal;
  // tritree: negative branch lengths written as 0.
  bool negativeAsZero = false;
  // tritree: every name quoted in the Newick line, not only those that need it.
  bool quoteAll = false;
  // tritree: the tree rooted so before it is written; none to write it as built.
  std::optional<Rooting> rooting;
  // tritree-complete: leave out the taxa that the tree could not place.
  bool dropUnplaced = false;
  // tritree-complete: names padded to 10 columns.
  Layout outputLayout = Layout::kSquare;  // tritree-complete's output
  // The line written in place of the result of each dataset that gives
  // none; none to write nothing there.
  std::optional<std::string> failedAs;
  // tritree --replicates: the file of replicate matrices ("-" for standard
  // input), whose trees give the support of the main tree's branches.
  std::optional<std::string> replicates;
  // Where the replicates' trees are written, one line each; none for nowhere.
  std::optional<std::string> replicateTrees;
  SupportMetric metric = SupportMetric::kBootstrap;
  bool percent = false;
  // tritree --alignment: the alignment whose distances are the matrix
  // ("-" for standard input); none when the input is a matrix. Its
  // options, among them --bootstrap, whose replicates give the support.
  std::optional<std::string> alignment;
  AlignmentOptions alignmentOptions;
  // Arguments after the input, which are ignored.
  std::vector<std::string> ignored;
};

// What the command line asks of tritree or tritree-complete: a run with
// options, or the help, the version or a usage error. A first argument
// that names a file that can be opened is the input, even
// when it starts with '-', unless it is "--" or one of the program's options;
// "-" alone is standard input.
cli::CommandLine<Options> ParseCommandLine(Program program, int argc, char** argv);

// The program's name as messages give it.
const char* ProgramName(Program program);

}  // namespace tritree
