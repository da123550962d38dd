// The words of the progress line: counts in the singular and plural, and
// the build of the next dataset beside the count of those done.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frontend/progress.h"

namespace tritree {
namespace {

TEST(DatasetsProgress, CountsAndTheBuildOfTheNextDataset) {
  struct Case {
    long done;
    std::uint64_t bytesRead;
    std::optional<DatasetBuild> building;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, std::nullopt, "tritree: 0 datasets done, 0 MiB read"},
      {1, 5 << 20, std::nullopt, "tritree: 1 dataset done, 5 MiB read"},
      {2, (3 << 20) - 1, std::nullopt, "tritree: 2 datasets done, 2 MiB read"},
      {3, 12 << 20, DatasetBuild{3, "placing taxa", 12000, 30000},
       "tritree: 3 datasets done, 12 MiB read; dataset 4: placing taxa, 40%"},
      {0, 0, DatasetBuild{0, "joining nodes", 0, 0}, "tritree: 0 datasets done, 0 MiB read; dataset 1: joining nodes, 0%"},
  };
  for (const Case& c : cases) EXPECT_EQ(DatasetsProgress("tritree", c.done, c.bytesRead, c.building), c.text);
}

TEST(BuildProgress, PercentRoundedDown) {
  EXPECT_EQ(BuildProgress("placing taxa", 2, 3), "placing taxa, 66%");
  EXPECT_EQ(BuildProgress("joining nodes", 7, 7), "joining nodes, 100%");
}

}  // namespace
}  // namespace tritree
