// tritree-dist's run: the alignment read, its distances (or those of each
// bootstrap replicate) measured and written in the layout asked, the
// output whole or not at all.

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "frontend/dist_options.h"
#include "frontend/output.h"
#include "frontend/progress.h"
#include "frontend/run/run_progress.h"
#include "frontend/run/alignment_input.h"
#include "frontend/run/matrix_writers.h"
#include "tritree/read.h"
#include "tritree/thread_pool.h"

namespace tritree {
int RunDist(const DistCommand& command) {
  ProgressLine progress(ShowProgress(command.progress));
  const auto error = [&](const std::string& line) {
    progress.Clear();
    std::fprintf(stderr, "tritree-dist: %s\n", line.c_str());
  };
  const std::optional<Alignment> alignment = ReadAlignmentInput(command.input, command.alignment, error);
  if (!alignment) return 1;
  ThreadPool pool(command.threads);
  SequenceDistanceOptions options;
  if (const auto problem = DistanceOptionsFor(command.alignment, alignment->alphabet(), options)) {
    error(*problem);
    return 1;
  }
  options.pool = &pool;
  std::optional<Output> output;
  if (const auto problem = OpenOutput(output, command.output)) {
    error(*problem);
    return 1;
  }
  WrittenTaxa written{{}, command.outputLayout, true};
  for (int t = 0; t < alignment->size(); ++t) written.taxa.push_back(t);
  // Datasets of the pair and table layouts are told apart by a blank line.
  const bool blankBetween = command.outputLayout == Layout::kPairs || command.outputLayout == Layout::kTable;
  const long replicates = command.alignment.bootstrap;
  UnmeasuredPairs unmeasured;
  try {
  for (long k = 0; k < (replicates > 0 ? replicates : 1); ++k) {
    const SequenceDistances distances =
        replicates > 0 ? ComputeDistances(ResampledColumns(*alignment, command.alignment.seed, k), options)
                       : ComputeDistances(*alignment, options);
    const MeasuredEntries entries(distances.matrix);
    if (k == 0) {
      if (const auto why = CannotWrite(entries, written)) {
        error(*why);
        FinishOutputs({&*output}, false);
        return 1;
      }
    }
    if (k > 0 && blankBetween) std::fputc('\n', output->stream());
    WriteMatrix(entries, written, output->stream());
    unmeasured.Add(distances);
    if (replicates > 0)
      progress.Show("tritree-dist: " + std::to_string(k + 1) + " of " + std::to_string(replicates) + " replicates");
  }
  } catch (const std::invalid_argument& problem) {
    error(problem.what());
    FinishOutputs({&*output}, false);
    return 1;
  }
  progress.Clear();
  if (const auto notice = UnmeasuredNotice(unmeasured, options)) error(*notice);
  return FinishedOutputs({&*output}, true, error) ? 0 : 1;
}

}  // namespace tritree
