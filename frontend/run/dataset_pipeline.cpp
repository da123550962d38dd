#include "frontend/run/dataset_pipeline.h"

#include <string>
#include <utility>

#include "frontend/check_alloc.h"

namespace tritree {

DatasetPipeline::DatasetPipeline(const Options& options, Build build, ThreadPool& pool, Printer& printer,
                                 RunProgress& progress, DatasetSink sink)
    : options_(options),
      build_(build),
      pool_(pool),
      printer_(printer),
      progress_(progress),
      sink_(std::move(sink)),
      severalDatasets_(SeveralDatasets(options)) {}

bool DatasetPipeline::Go(const Input& input) {
  const bool read = ReadAll(input);
  FinishAll();
  return read;
}

bool DatasetPipeline::ReadAll(const Input& input) {
  MatrixInput matrices(input, ReadingOptions(options_, pool_, progress_, input), printer_, severalDatasets_);
  for (long k = 0; (!options_.datasets || k < *options_.datasets) && !stopped_; ++k) {
    while (!pending_.empty() && pending_.size() >= options_.threads) FinishOldest();
    std::optional<DistanceMatrix> matrix;
    if (const auto problem = matrices.Next(k, matrix)) {
      FinishAll();
      printer_.Error(*problem);
      return false;
    }
    if (!matrix) {
      if (k <= options_.firstDataset) {
        printer_.Error("--datasets " + std::to_string(options_.firstDataset + 1) + "-" +
                       std::to_string(*options_.datasets) + ": the input holds only " + std::to_string(k) +
                       (k == 1 ? " dataset" : " datasets"));
        return false;
      }
      break;
    }
    // A dataset before the range is read for its place, and dropped.
    if (k >= options_.firstDataset) Start(k, std::move(*matrix));
  }
  return true;
}

// Builds dataset k as a task of the pool, on the threads that the other
// datasets leave free.
void DatasetPipeline::Start(long dataset, DistanceMatrix matrix) {
  const bool averaged = matrix.averaged();
  BuildOptions buildOptions = BuildOptionsOf(options_, pool_);
  if (progress_.enabled() && !severalDatasets_) buildOptions.progress = progress_.OfBuild();
  const bool showBuild = progress_.enabled() && severalDatasets_;
  pending_.push_back({pool_.Later([this, dataset, showBuild, matrix = std::move(matrix),
                                   buildOptions = std::move(buildOptions)]() mutable {
                        if (showBuild) buildOptions.progress = progress_.OfDatasetBuild(dataset);
                        return build_(std::move(matrix), options_, buildOptions);
                      }),
                      dataset, averaged});
}

void DatasetPipeline::FinishOldest() {
  Pending oldest = std::move(pending_.front());
  pending_.pop_front();
  FinishedDataset finished{oldest.dataset, oldest.averaged,
                           check_alloc([&] { return oldest.built.Get(); },
                                       printer_.DatasetPrefix(oldest.dataset).c_str())};
  progress_.line().Clear();
  if (!sink_(finished)) stopped_ = true;
  progress_.DatasetDone();
}

void DatasetPipeline::FinishAll() {
  while (!pending_.empty()) FinishOldest();
}

}  // namespace tritree
