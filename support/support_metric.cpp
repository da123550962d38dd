#include <array>

#include "tritree/support.h"

namespace tritree {
namespace {

struct Named {
  SupportMetric metric;
  std::string_view name;
};
constexpr std::array<Named, 2> kNames = {{{SupportMetric::kBootstrap, "fbp"}, {SupportMetric::kTransfer, "tbe"}}};
constexpr std::array<SupportMetric, 2> kMetrics = {SupportMetric::kBootstrap, SupportMetric::kTransfer};

}  // namespace

std::span<const SupportMetric> SupportMetrics() { return kMetrics; }

std::optional<SupportMetric> MetricNamed(std::string_view name) {
  for (const Named& entry : kNames)
    if (entry.name == name) return entry.metric;
  return std::nullopt;
}

std::string_view NameOf(SupportMetric metric) {
  for (const Named& entry : kNames)
    if (entry.metric == metric) return entry.name;
  return {};
}

}  // namespace tritree
