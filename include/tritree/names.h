#pragma once

// The names that the programs' options and the Python module give to the
// library's choices: one table for each, which parsers, help texts and
// error messages read, so that a new method, layout or metric is added to
// its table here and nowhere else.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tritree/message.h"
#include "tritree/tree.h"

#pragma GCC visibility push(default)
namespace tritree {

// The choices of the other headers (tritree/build.h, read.h, support.h,
// sequence_distances.h), declared here so that this header stands below
// them all; each table is defined beside the code of its choices.
enum class Method;
enum class Layout;
enum class Similarity;
enum class SupportMetric;
enum class DistanceModel;
enum class Refinement;

// A choice and the name that selects it, with a few words on what it is
// for help texts (empty where the option's own words say it).
template <class Value>
struct Named {
  Value value;
  std::string_view name;
  std::string_view gloss = {};
};

// Methods, in the order of Methods(); the first is the matrix default.
std::span<const Named<Method>> MethodNames();
// Refinements of a built tree (--refine); the first is the default.
std::span<const Named<Refinement>> RefinementNames();
// Input and output layouts of a distance matrix (--format, --output-format).
std::span<const Named<Layout>> LayoutNames();
// Kinds of similarity read in place of distances (--similarity).
std::span<const Named<Similarity>> SimilarityNames();
// Support metrics (--metric); the first is the default.
std::span<const Named<SupportMetric>> MetricNames();
// When names are quoted in a Newick line (--quote); the first is the default.
std::span<const Named<NewickOptions::Quoting>> QuotingNames();
// Models of the distances between sequences (--model), DNA's then
// protein's.
std::span<const Named<DistanceModel>> DistanceModelNames();
// Message kinds, as the Python module gives them ("taxon_left_out").
std::span<const Named<Message::Kind>> MessageKindNames();
// Message severities, as the Python module gives them ("notice").
std::span<const Named<Message::Severity>> SeverityNames();

// Whether a method's tree is rooted where the build put its root: the
// triangle method's is, the neighbor-joining family's are unrooted trees
// written with their last three nodes joined at the root.
bool GivesRootedTree(Method method);

// Whether a method weighs each distance by its variance when given one
// (BuildOptions::variances): mvr and mvr-fill.
bool WeighsByVariances(Method method);

// The value a name selects in a table, if any.
template <class Value>
std::optional<Value> ValueNamed(std::span<const Named<Value>> table, std::string_view name) {
  for (const Named<Value>& entry : table)
    if (entry.name == name) return entry.value;
  return std::nullopt;
}

// The name of a value in a table; empty when it has none.
template <class Value>
std::string_view NameIn(std::span<const Named<Value>> table, Value value) {
  for (const Named<Value>& entry : table)
    if (entry.value == value) return entry.name;
  return {};
}

// The names of a table as a message lists them: "a, b or c" (`last` "or"),
// or "a, b, c" when `last` is ",".
template <class Value>
std::string ListOfNames(std::span<const Named<Value>> table, std::string_view last = "or") {
  std::string text;
  for (std::size_t k = 0; k < table.size(); ++k) {
    if (k > 0 && (k + 1 < table.size() || last == ",")) {
      text += ", ";
    } else if (k > 0) {
      text += ' ';
      text += last;
      text += ' ';
    }
    text += table[k].name;
  }
  return text;
}

}  // namespace tritree
#pragma GCC visibility pop
