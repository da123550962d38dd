#include "frontend/program.h"

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "frontend/check_alloc.h"
#include "frontend/output.h"
#include "frontend/run/alignment_input.h"
#include "frontend/run/alignment_run.h"
#include "frontend/run/built.h"
#include "frontend/run/dataset_pipeline.h"
#include "frontend/run/matrix_input.h"
#include "frontend/run/printer.h"
#include "frontend/run/replicate_support.h"
#include "frontend/run/result_writer.h"
#include "frontend/run/run_progress.h"
#include "tritree/read.h"
#include "tritree/thread_pool.h"
#include "tritree/tree.h"

namespace tritree {
namespace {

// File names are shown whole in messages: their end tells them apart.
constexpr std::size_t kWhole = std::string_view::npos;

// One run of tritree or tritree-complete over its input: the datasets
// pipeline, handing each finished dataset to the writer of results (and
// with --replicates, to the support of the main tree's branches too).
class Run {
 public:
  Run(const Options& options, Build build)
      : options_(options),
        build_(build),
        progress_(options),
        printer_(options, progress_.line()),
        pool_(options.threads) {}

  int Go() {
    for (const std::string& argument : options_.ignored) {
      printer_.Error("ignoring the extra argument " + QuotedForMessage(argument, kWhole) + "; to write the " +
                     ProductOf(options_.program) + " to a file, use -o FILE");
    }
    if (options_.alignment) return GoAlignment();
    if (options_.replicates) return GoReplicates();
    Input input;
    std::optional<Output> output;
    if (!Open(input, options_.input) || !Open(output, options_.output)) return 1;
    ResultWriter writer(options_, printer_, output->stream());
    const bool read = DatasetPipeline(options_, build_, pool_, printer_, progress_, [&](FinishedDataset& finished) {
                        writer.Take(finished);
                        return true;
                      }).Go(input);
    progress_.line().Clear();
    const bool ok = read && writer.allBuilt();
    // The results of the datasets that gave one are kept even when others
    // failed; a run that wrote nothing leaves the file as it was.
    return Finished({&*output}, ok, ok || writer.wroteAny());
  }

 private:
  // tritree --replicates: the main matrix's tree, then a tree of each
  // replicate dataset, added to the support as they come, in input order;
  // then the main tree labelled with its support. Nothing is written
  // unless the labelled tree is. The trees are built unrooted: --root is
  // for the labelled tree.
  int GoReplicates() {
    Input input, replicates;
    std::optional<Output> output, trees;
    if (!Open(input, options_.input) ||
        !Open(replicates, *options_.replicates == "-" ? std::nullopt : options_.replicates) ||
        !Open(output, options_.output, HeldOutput()) || !Open(trees, options_.replicateTrees))
      return 1;
    Options asBuilt = options_;
    asBuilt.rooting.reset();
    ReplicateSupport support(options_, pool_, printer_, replicates.name);
    std::optional<Tree> main = BuildMain(input, asBuilt);
    if (!main || !support.Start(std::move(*main))) return 1;
    ResultWriter writer(options_, printer_, options_.replicateTrees ? trees->stream() : nullptr);
    bool ok = DatasetPipeline(asBuilt, build_, pool_, printer_, progress_, [&](FinishedDataset& finished) {
                writer.Take(finished);
                return support.Take(finished);
              }).Go(replicates);
    ok = support.Flush() && ok;
    progress_.line().Clear();
    if (ok) {
      const std::optional<std::string> line = support.LabelledLine();
      if (line) std::fwrite(line->data(), 1, line->size(), output->stream());
      ok = line.has_value();
    }
    return Finished({&*trees, &*output}, ok, ok);
  }

  // tritree --alignment: the tree of the alignment's distances, or with
  // --bootstrap the tree labelled with its support among its replicates'
  // trees (built unrooted, --root being for the labelled tree). Nothing is
  // written unless the tree is.
  int GoAlignment() {
    std::optional<Output> output, trees;
    if (!Open(output, options_.output, HeldOutput()) || !Open(trees, options_.replicateTrees)) return 1;
    const auto error = [this](const std::string& line) { printer_.Error(line); };
    const std::optional<std::string> path =
        *options_.alignment == "-" ? std::nullopt : std::optional<std::string>(options_.alignment);
    const std::optional<Alignment> alignment = ReadAlignmentInput(path, options_.alignmentOptions, error);
    SequenceDistanceOptions measured;
    std::optional<DistanceMatrix> matrix;
    SingleTriangularMatrix variances;
    if (alignment) matrix = MeasuredMatrix(*alignment, options_, pool_, printer_, measured, variances);
    if (!matrix) return Finished({&*trees, &*output}, false, false);
    const bool bootstrap = options_.alignmentOptions.bootstrap > 0;
    Options asBuilt = options_;
    if (bootstrap) asBuilt.rooting.reset();
    Built main = BuildOne(std::move(*matrix), asBuilt, measured.variances ? &variances : nullptr);
    if (main.error) printer_.Error(*main.error);
    if (main.cannotWrite) printer_.Error(*main.cannotWrite);
    if (!main.writeResult || main.error || main.cannotWrite) return Finished({&*trees, &*output}, false, false);
    if (!bootstrap) {
      main.writeResult(output->stream());
      return Finished({&*trees, &*output}, true, true);
    }
    const std::optional<std::string> line =
        BootstrapLine(*alignment, *main.tree, options_, measured, pool_, printer_, progress_,
                      options_.replicateTrees ? trees->stream() : nullptr);
    if (line) std::fwrite(line->data(), 1, line->size(), output->stream());
    return Finished({&*trees, &*output}, line.has_value(), line.has_value());
  }

  // The build of the run's one main matrix, on the run's pool with the
  // progress line, its messages printed; by the variances given, if any.
  Built BuildOne(DistanceMatrix matrix, const Options& options, const SingleTriangularMatrix* variances) {
    const bool averaged = matrix.averaged();
    BuildOptions buildOptions = BuildOptionsOf(options, pool_);
    buildOptions.variances = variances;
    if (progress_.enabled()) buildOptions.progress = progress_.OfBuild();
    Built built = check_alloc([&] { return build_(std::move(matrix), options, buildOptions); });
    progress_.line().Clear();
    printer_.PrintMessages(built, -1, averaged);
    return built;
  }

  // The main matrix's tree; nothing, with the messages printed, when
  // there is none.
  std::optional<Tree> BuildMain(const Input& input, const Options& options) {
    std::optional<DistanceMatrix> matrix;
    {
      MatrixInput matrices(input, ReadingOptions(options, pool_, progress_, input), printer_, SeveralDatasets(options));
      if (const auto problem = matrices.Next(-1, matrix)) {
        printer_.Error(*problem);
        return std::nullopt;
      }
    }
    Built main = BuildOne(std::move(*matrix), options, nullptr);
    if (!main.tree || !main.writeResult) return std::nullopt;
    return std::move(*main.tree);
  }

  // Ends the outputs, each file kept with `keep`; the exit status: 0 when
  // the run is `ok` and every output reached its reader.
  int Finished(std::initializer_list<Output*> outputs, bool ok, bool keep) {
    const bool finished = FinishedOutputs(outputs, keep, [&](const std::string& problem) { printer_.Error(problem); });
    return ok && finished ? 0 : 1;
  }

  // The file named, or standard input, to read; false, with the error
  // printed, when it cannot be opened.
  bool Open(Input& input, const std::optional<std::string>& path) {
    try {
      input = OpenInput(path);
      return true;
    } catch (const std::system_error& error) {
      printer_.Error("cannot open " + QuotedForMessage(*path, kWhole) + ": " + error.code().message());
      return false;
    }
  }

  // Standard output's tree waits for the replicate trees' file: printed only
  // once that file is written.
  bool HeldOutput() const { return options_.replicateTrees.has_value(); }

  // The file named, or standard output (its text `held` as Output says),
  // to write; false, with the error printed, when its temporary file cannot
  // be made.
  bool Open(std::optional<Output>& output, const std::optional<std::string>& path, bool held = false) {
    const std::optional<std::string> problem = OpenOutput(output, path, held);
    if (problem) printer_.Error(*problem);
    return !problem;
  }

  const Options& options_;
  const Build build_;
  RunProgress progress_;
  Printer printer_;
  // Last, so that it goes first: its destructor waits for a build still
  // running, which reads the options and the progress line, drops the
  // tasks not begun, and stops its helpers.
  ThreadPool pool_;
};

}  // namespace

int RunDatasets(const Options& options, Build build) { return Run(options, build).Go(); }

}  // namespace tritree
