#include "frontend/run/alignment_run.h"

#include <stdexcept>
#include <vector>

#include "frontend/check_alloc.h"
#include "frontend/run/alignment_input.h"
#include "frontend/run/built.h"
#include "frontend/run/replicate_support.h"
#include "frontend/run/tree_writing.h"
#include "tritree/bootstrap.h"
#include "tritree/names.h"
#include "tritree/support.h"

namespace tritree {

std::optional<DistanceMatrix> MeasuredMatrix(const Alignment& alignment, const Options& options, ThreadPool& pool,
                                             Printer& printer, SequenceDistanceOptions& measured,
                                             SingleTriangularMatrix& variances) {
  if (const auto problem = DistanceOptionsFor(options.alignmentOptions, alignment.alphabet(), measured)) {
    printer.Error(*problem);
    return std::nullopt;
  }
  measured.pool = &pool;
  measured.variances = WeighsByVariances(options.method);
  try {
    SequenceDistances distances = check_alloc([&] { return ComputeDistances(alignment, measured); });
    UnmeasuredPairs unmeasured;
    unmeasured.Add(distances);
    if (const auto notice = UnmeasuredNotice(unmeasured, measured)) printer.Error(*notice);
    variances = std::move(distances.variances);
    return std::move(distances.matrix);
  } catch (const std::invalid_argument& problem) {
    printer.Error(problem.what());
    return std::nullopt;
  }
}

std::optional<std::string> BootstrapLine(const Alignment& alignment, const Tree& main, const Options& options,
                                         const SequenceDistanceOptions& measured, ThreadPool& pool,
                                         Printer& printer, RunProgress& progress, std::FILE* trees) {
  Options asBuilt = options;
  asBuilt.rooting.reset();
  const TreeWriting writing = TreeWritingOf(asBuilt);
  const long replicates = options.alignmentOptions.bootstrap;
  BootstrapOptions bootstrap;
  bootstrap.replicates = replicates;
  bootstrap.seed = options.alignmentOptions.seed;
  bootstrap.distances = measured;
  bootstrap.build = BuildOptionsOf(options, pool);
  bootstrap.metric = options.metric;
  bootstrap.eachReplicate = [&](long replicate, const TreeResult& result) {
    if (trees != nullptr) {
      const std::string line = result.tree ? WrittenAsAsked(*result.tree, writing).line
                                           : (options.failedAs ? *options.failedAs + "\n" : std::string());
      std::fwrite(line.data(), 1, line.size(), trees);
    }
    progress.line().Show("tritree: " + std::to_string(replicate) + " of " + std::to_string(replicates) +
                         " bootstrap replicates");
  };
  const BootstrapResult result = check_alloc([&] { return BootstrapSupport(alignment, main, bootstrap); });
  progress.line().Clear();
  if (!result.failed.empty()) {
    printer.Error("notice: " + std::to_string(result.failed.size()) + " of " + std::to_string(replicates) +
                  " bootstrap replicates gave no tree, and judge no branch");
  }
  return LabelledSupportLine(main, result.support, result.failed, options, printer);
}

}  // namespace tritree
