// The Python module's native part, tritree._tritree: matrices from numpy
// arrays, builds and completions with the GIL released, the reader, and
// trees; alignments, their distances and their bootstrap. tritree/__init__.py
// turns pandas and scikit-bio inputs into arrays and names, and sequences
// into alignments, before they reach it.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <tritree/array_matrix.h>
#include <tritree/bootstrap.h>
#include <tritree/sequence_distances.h>
#include <tritree/tritree.h>
#include <tritree/usable_memory.h>

namespace py = pybind11;

namespace {

using tritree::DistanceMatrix;

// The names of one of the library's tables, in its order.
template <class Value>
std::vector<std::string> NamesOf(std::span<const tritree::Named<Value>> table) {
  std::vector<std::string> names;
  for (const tritree::Named<Value>& entry : table) names.emplace_back(entry.name);
  return names;
}

// The choice a name selects in one of the library's tables, or a
// ValueError: "unknown method "x": the methods are triangle, nj, ...".
template <class Value>
Value ValueOf(std::span<const tritree::Named<Value>> table, const std::string& name, const char* what) {
  if (const std::optional<Value> value = tritree::ValueNamed(table, name)) return *value;
  throw py::value_error("unknown " + std::string(what) + " " + tritree::QuotedForMessage(name) + ": the " + what +
                        "s are " + tritree::ListOfNames(table, ","));
}

tritree::Method MethodOf(const std::string& name) { return ValueOf(tritree::MethodNames(), name, "method"); }
tritree::Refinement RefinementOf(const std::string& name) {
  return ValueOf(tritree::RefinementNames(), name, "refinement");
}
tritree::Layout LayoutOf(const std::string& name) { return ValueOf(tritree::LayoutNames(), name, "format"); }
tritree::SupportMetric MetricOf(const std::string& name) { return ValueOf(tritree::MetricNames(), name, "metric"); }
tritree::DistanceModel ModelOf(const std::string& name) {
  return ValueOf(tritree::DistanceModelNames(), name, "model");
}

constexpr tritree::Named<tritree::Alphabet> kAlphabets[] = {{tritree::Alphabet::kDna, "dna"},
                                                             {tritree::Alphabet::kProtein, "protein"}};

std::optional<tritree::Alphabet> AlphabetOf(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  return ValueOf(std::span<const tritree::Named<tritree::Alphabet>>(kAlphabets), *name, "alphabet");
}

// The quoting a name selects, or a ValueError: "quote must be "needed" or
// "all"".
tritree::NewickOptions::Quoting QuotingOf(const std::string& name) {
  const auto table = tritree::QuotingNames();
  if (const auto quoting = tritree::ValueNamed(table, name)) return *quoting;
  std::string choices;
  for (std::size_t k = 0; k < table.size(); ++k) {
    if (k > 0) choices.append(k + 1 < table.size() ? ", " : " or ");
    choices.append("\"").append(table[k].name).append("\"");
  }
  throw py::value_error("quote must be " + choices);
}

// The problem with a taxon's name, in the words the matrix readers use, or
// nothing: a name holding a control character (NUL, ESC, a newline, or
// U+0080 to U+009F, which terminals act on) would be written raw into
// Newick and messages; one longer than 64 KiB is refused as they refuse it.
std::optional<std::string> NameProblem(const std::string& name) {
  constexpr std::size_t kLongestName = 65536;
  if (name.size() > kLongestName)
    return "the name " + tritree::QuotedForMessage(name) + " is longer than " + std::to_string(kLongestName) +
           " bytes, the longest a name may be";
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    std::size_t width = 0;
    if (byte < 0x20 || byte == 0x7f) width = 1;
    if (byte == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(name[i + 1]) <= 0x9f)
      width = 2;
    if (width == 0) continue;
    std::string hex;
    for (std::size_t k = i; k < i + width; ++k) {
      char digits[5];
      std::snprintf(digits, sizeof digits, "\\x%02x", static_cast<unsigned char>(name[k]));
      hex += digits;
    }
    return "the name " + tritree::QuotedForMessage(name) + " contains the control character " + hex +
           "; names must be printable";
  }
  return std::nullopt;
}

// Refuses the names the programs would refuse in a matrix file: "name 2 of
// 4: the name ... contains the control character \x1b; ...".
void CheckNames(const std::vector<std::string>& names) {
  for (std::size_t k = 0; k < names.size(); ++k)
    if (const std::optional<std::string> problem = NameProblem(names[k]))
      throw py::value_error("name " + std::to_string(k + 1) + " of " + std::to_string(names.size()) + ": " +
                            *problem);
}

// Refuses, as MemoryError, a matrix of more taxa than `maxTaxa`, or by
// default than fit in the memory this process may use (the programs'
// --max-taxa): before its distances are made, which could otherwise take
// more memory than there is, and the process be killed rather than told.
void RefuseTooManyTaxa(long taxa, std::optional<long> maxTaxa) {
  const std::uint64_t usable = maxTaxa ? 0 : tritree::UsableMemory();
  const long allowed = maxTaxa ? *maxTaxa : tritree::TaxaThatFit(usable);
  if (taxa <= allowed) return;
  const std::string limit = maxTaxa ? " allowed (max_taxa)"
                                    : " whose distances fit in the memory this process may use (" +
                                          tritree::SizeText(static_cast<double>(usable)) + ")";
  const std::string text = "the matrix has " + std::to_string(taxa) + " taxa, more than the " +
                           std::to_string(allowed) + limit + ": their matrix would take " +
                           tritree::SizeText(tritree::MatrixBytes(taxa));
  PyErr_SetString(PyExc_MemoryError, text.c_str());
  throw py::error_already_set();
}

// A square float32 or float64 array, read in place; any other array is
// first converted to float64, once its size is known to fit.
class ArrayView {
 public:
  ArrayView(py::array array, std::size_t taxa, std::optional<long> maxTaxa) {
    if (array.ndim() != 2 || array.shape(0) != array.shape(1))
      throw py::value_error("the distances must be a square matrix, n x n");
    // The programs' words for a matrix of no taxa.
    if (array.shape(0) == 0)
      throw py::value_error("the number of taxa must be a whole number of at least 1, not \"0\"");
    if (static_cast<std::size_t>(array.shape(0)) != taxa)
      throw py::value_error("there are " + std::to_string(taxa) + " names for a " +
                            std::to_string(array.shape(0)) + " x " + std::to_string(array.shape(0)) + " matrix");
    RefuseTooManyTaxa(static_cast<long>(taxa), maxTaxa);
    const bool isFloat = py::isinstance<py::array_t<float>>(array);
    const bool isDouble = py::isinstance<py::array_t<double>>(array);
    if ((!isFloat && !isDouble) || !Aligned(array)) {
      array = py::array_t<double, py::array::forcecast>(array);
    }
    array_ = std::move(array);
    single_ = py::isinstance<py::array_t<float>>(array_);
    const auto item = static_cast<py::ssize_t>(array_.itemsize());
    rowStride_ = array_.strides(0) / item;
    columnStride_ = array_.strides(1) / item;
    data_ = array_.data();
  }

  // The first entry off the diagonal that is positive infinity, which no
  // matrix file may hold, as (row, column); negative infinity is missing,
  // as every negative number is. Needs no GIL.
  std::optional<std::pair<py::ssize_t, py::ssize_t>> Infinite() const {
    return single_ ? InfiniteIn(static_cast<const float*>(data_)) : InfiniteIn(static_cast<const double*>(data_));
  }

  // Needs no GIL: the array is held by this view.
  DistanceMatrix Matrix(std::vector<std::string> names, tritree::ThreadPool* pool = nullptr) const {
    if (single_)
      return tritree::MatrixFromArray(std::move(names), static_cast<const float*>(data_), rowStride_, columnStride_,
                                      pool);
    return tritree::MatrixFromArray(std::move(names), static_cast<const double*>(data_), rowStride_, columnStride_,
                                    pool);
  }

 private:
  template <class Value>
  std::optional<std::pair<py::ssize_t, py::ssize_t>> InfiniteIn(const Value* data) const {
    const py::ssize_t n = array_.shape(0);
    for (py::ssize_t i = 0; i < n; ++i)
      for (py::ssize_t j = 0; j < n; ++j)
        if (i != j && data[i * rowStride_ + j * columnStride_] == std::numeric_limits<Value>::infinity())
          return std::pair{i, j};
    return std::nullopt;
  }

  static bool Aligned(const py::array& array) {
    if (array.ndim() != 2) return true;  // refused above
    const auto item = static_cast<py::ssize_t>(array.itemsize());
    return array.strides(0) % item == 0 && array.strides(1) % item == 0 &&
           reinterpret_cast<std::uintptr_t>(array.data()) % static_cast<std::uintptr_t>(item) == 0;
  }

  // Owns a reference that keeps the numbers behind data_ alive, so the view has to outlive every
  // call of Matrix.
  py::array array_;
  const void* data_ = nullptr;
  bool single_ = false;
  py::ssize_t rowStride_ = 0;
  py::ssize_t columnStride_ = 0;
};

// A missing distance as the arrays given back hold it: NaN, where the
// library's matrices hold a negative number.
constexpr double kMissingInArray = std::numeric_limits<double>::quiet_NaN();

// A build's message, as Python sees it.
struct PyMessage {
  std::string severity;
  std::string kind;
  std::string text;
  std::vector<std::string> taxa;
};

std::vector<PyMessage> MessagesOf(std::span<const tritree::Message> given) {
  std::vector<PyMessage> messages;
  for (const tritree::Message& message : given) {
    PyMessage converted{std::string(tritree::NameIn(tritree::SeverityNames(), message.severity)),
                        std::string(tritree::NameIn(tritree::MessageKindNames(), message.kind)), message.text(), {}};
    for (const tritree::Message::Taxon& taxon : message.taxa) converted.taxa.push_back(taxon.name);
    messages.push_back(std::move(converted));
  }
  return messages;
}

// The notice of a matrix whose pairs were averaged, in the words the
// programs print for it on standard error.
PyMessage AveragedNotice() {
  return {"notice", "averaged", "the matrix is not symmetric: pairs whose two entries differ were averaged", {}};
}

// The matrix of an array and its names, refused as a matrix file would be
// refused for an infinite distance or a name that is not printable.
DistanceMatrix CheckedMatrix(const ArrayView& view, std::vector<std::string> names, tritree::ThreadPool* pool) {
  std::optional<std::pair<py::ssize_t, py::ssize_t>> infinite;
  {
    py::gil_scoped_release release;
    infinite = view.Infinite();
  }
  if (infinite) {
    const auto [i, j] = *infinite;
    throw py::value_error("row " + std::to_string(i + 1) + " (" + tritree::QuotedForMessage(names[i]) + "), column " +
                          std::to_string(j + 1) + " (" + tritree::QuotedForMessage(names[j]) +
                          "): \"inf\" is an infinite distance");
  }
  py::gil_scoped_release release;
  return view.Matrix(std::move(names), pool);
}

// Thrown through a build when Python has an exception to raise (a
// signal's, such as KeyboardInterrupt, or the progress callable's), which
// is left set until the GIL is taken back.
struct PythonErrorSet {};

// Refuses a progress argument that is neither None nor callable, before
// any work is done.
void CheckProgress(const py::object& progress) {
  if (!progress.is_none() && PyCallable_Check(progress.ptr()) == 0)
    throw py::type_error("progress must be None or a callable taking (done, total), not " +
                         std::string(py::str(py::type::handle_of(progress).attr("__name__"))));
}

// From work done without the GIL, on the thread that released it: takes
// the GIL, then calls `progress` (unless None) with `done` and `total`. A
// pending signal or what the callable raises is thrown as PythonErrorSet,
// to stop the work.
void TellPython(const py::object& progress, long done, long total) {
  py::gil_scoped_acquire acquire;
  if (PyErr_CheckSignals() != 0) throw PythonErrorSet{};
  if (progress.is_none()) return;
  try {
    progress(done, total);
  } catch (py::error_already_set& error) {
    error.restore();
    throw PythonErrorSet{};
  }
}

// BuildOptions::progress for a Python callable (none for None): the build
// calls it on its own thread, the calling one.
std::function<void(int, int)> ProgressOf(const py::object& progress) {
  if (progress.is_none()) return {};
  return [&progress](int done, int total) { TellPython(progress, done, total); };
}

// Runs `work` with the GIL released; an exception Python has set on the way
// is raised once the GIL is back.
template <class Work>
auto WithoutGil(Work&& work) {
  try {
    py::gil_scoped_release release;
    return work();
  } catch (const PythonErrorSet&) {
    throw py::error_already_set();
  }
}

// A failed build: raised as tritree.BuildError, a ValueError, with the
// error's text; the messages go with it.
// `messages` are those to give with it when not the report's own.
[[noreturn]] void ThrowFailure(const tritree::BuildReport& report,
                               std::optional<std::vector<PyMessage>> messages = std::nullopt) {
  std::string text = "no tree could be built";
  for (const tritree::Message& message : report.messages)
    if (message.severity == tritree::Message::Severity::kError) text = message.text();
  py::object error = py::module_::import("tritree._tritree").attr("BuildError")(text);
  error.attr("messages") = py::cast(messages ? *messages : MessagesOf(report.messages));
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}

// A built tree, its messages, and whether it is rooted where the build put
// its root.
class PyTree {
 public:
  PyTree(tritree::Tree tree, std::vector<PyMessage> messages, int taxa, bool rooted)
      : tree_(std::move(tree)), messages_(std::move(messages)), taxa_(taxa), rooted_(rooted) {}

  std::string Newick(const std::string& quote) const {
    tritree::NewickOptions options;
    options.quoting = QuotingOf(quote);
    return tritree::WriteNewick(tree_, options);
  }

  std::vector<std::string> Leaves() const {
    std::vector<std::string> names;
    for (int leaf : tree_.leaves()) names.push_back(tree_.node(leaf).name);
    return names;
  }

  double PathLength(int a, int b) const {
    // Tested before LeafOf is asked, and kept apart from the next case: with 5 taxa, 5 or -1 gives
    // an IndexError, while a number from 0 to 4 whose taxon was left out gives a KeyError.
    // Negative numbers don't count from the end as in a Python list.
    if (a < 0 || a >= taxa_ || b < 0 || b >= taxa_) throw py::index_error("no taxon of that number");
    if (tree_.LeafOf(a) == tritree::Tree::kNone || tree_.LeafOf(b) == tritree::Tree::kNone)
      throw py::key_error("the taxon is not in the tree");
    return tree_.PathLength(a, b);
  }

  // The nodes in preorder: (parent, length, taxon, name), parent -1 for the
  // root and taxon -1 for an inner node.
  std::vector<std::tuple<int, double, int, std::string>> Nodes() const {
    std::vector<std::tuple<int, double, int, std::string>> nodes;
    for (int v = 0; v < tree_.size(); ++v) {
      const tritree::Tree::Node& node = tree_.node(v);
      nodes.emplace_back(node.parent, node.length, node.taxon, node.name);
    }
    return nodes;
  }

  const std::vector<PyMessage>& Messages() const { return messages_; }
  const tritree::Tree& tree() const { return tree_; }
  int taxa() const { return taxa_; }
  bool rooted() const { return rooted_; }

 private:
  tritree::Tree tree_;
  std::vector<PyMessage> messages_;
  int taxa_;
  bool rooted_;
};

PyTree BuildTreeOf(py::array distances, std::vector<std::string> names, const std::string& method,
                   unsigned threads, const py::object& progress, std::optional<long> maxTaxa,
                   const std::string& refine) {
  tritree::BuildOptions options;
  options.method = MethodOf(method);
  options.refine = RefinementOf(refine);
  options.threads = threads;
  CheckProgress(progress);
  options.progress = ProgressOf(progress);
  CheckNames(names);
  const ArrayView view(std::move(distances), names.size(), maxTaxa);
  const int taxa = static_cast<int>(names.size());
  // One pool for the conversion and the build.
  tritree::PoolOrOwn pool(options);
  options.pool = pool.Get();
  DistanceMatrix matrix = CheckedMatrix(view, std::move(names), options.pool);
  const bool averaged = matrix.averaged();
  tritree::TreeResult result = WithoutGil([&] { return tritree::BuildTree(std::move(matrix), options); });
  std::vector<PyMessage> messages;
  if (averaged) messages.push_back(AveragedNotice());
  for (PyMessage& message : MessagesOf(result.messages)) messages.push_back(std::move(message));
  if (!result.tree) ThrowFailure(result, messages);
  return PyTree(std::move(*result.tree), std::move(messages), taxa, tritree::GivesRootedTree(options.method));
}

// The completed matrix as float64, NaN where a distance stays missing.
py::tuple CompletedOf(DistanceMatrix matrix, const std::string& method, const py::object& progress) {
  const bool averaged = matrix.averaged();
  tritree::BuildOptions options;
  options.method = MethodOf(method);
  CheckProgress(progress);
  options.progress = ProgressOf(progress);
  const auto n = static_cast<py::ssize_t>(matrix.size());
  py::array_t<double> completed({n, n});
  double* out = completed.mutable_data();
  tritree::CompletionResult result = WithoutGil([&] {
    tritree::CompletionResult made = tritree::CompleteMatrix(std::move(matrix), options);
    if (made.matrix) {
      const tritree::CompletedMatrix& completion = *made.matrix;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          const tritree::CompletedMatrix::Entry entry = completion(i, j);
          out[i * n + j] = entry.missing() ? kMissingInArray : entry.value;
        }
    }
    return made;
  });
  std::vector<PyMessage> messages;
  if (averaged) messages.push_back(AveragedNotice());
  for (PyMessage& message : MessagesOf(result.messages)) messages.push_back(std::move(message));
  if (!result.matrix) ThrowFailure(result, messages);
  return py::make_tuple(completed, py::cast(messages));
}

py::tuple CompleteOf(py::array distances, std::vector<std::string> names, const std::string& method,
                     const py::object& progress, std::optional<long> maxTaxa) {
  MethodOf(method);  // an unknown method, or progress that is not callable, before the array is read
  CheckProgress(progress);
  CheckNames(names);
  const ArrayView view(std::move(distances), names.size(), maxTaxa);
  return CompletedOf(CheckedMatrix(view, std::move(names), nullptr), method, progress);
}

// The trees of a list of trees and Newick lines; an error names the item
// as `item` and its number from 1.
std::vector<tritree::Tree> TreesOf(const py::list& given, const std::string& item) {
  std::vector<tritree::Tree> trees;
  trees.reserve(given.size());
  for (const py::handle tree : given) {
    const std::string which = item + " " + std::to_string(trees.size() + 1);
    if (py::isinstance<PyTree>(tree)) {
      trees.push_back(tree.cast<const PyTree&>().tree());
    } else if (py::isinstance<py::str>(tree)) {
      try {
        trees.push_back(tritree::ReadNewick(tree.cast<std::string>()));
      } catch (const tritree::NewickError& error) {
        throw py::value_error(which + ": " + error.what());
      }
    } else {
      throw py::type_error(which + " is neither a tritree.Tree nor a Newick string");
    }
  }
  return trees;
}

// The main tree with each inner node labelled with the support of the
// branch above it, from replicates given as trees or Newick lines. A
// replicate skipped (fewer than four of the main tree's taxa) is a notice,
// worded as tritree-support words it; none given, or all skipped, is an
// error, as there.
PyTree SupportOf(const PyTree& main, const py::list& replicates, const std::string& metric, bool percent,
                 unsigned threads) {
  tritree::SupportOptions options;
  options.metric = MetricOf(metric);
  options.threads = threads;
  std::vector<tritree::Tree> trees = TreesOf(replicates, "replicate");
  tritree::SupportResult result;
  tritree::Tree labelled;
  {
    py::gil_scoped_release release;
    result = tritree::ComputeSupport(main.tree(), trees, options);
    if (result.counted > 0) labelled = tritree::LabelledWithSupport(main.tree(), result, {.percent = percent});
  }
  // As tritree-support, no tree rather than one that no replicate judged.
  if (result.replicates == 0) throw py::value_error("no replicate is given");
  for (const tritree::Message& message : result.messages)
    if (message.severity == tritree::Message::Severity::kError) throw py::value_error(message.text());
  return PyTree(std::move(labelled), MessagesOf(result.messages), main.taxa(), main.rooted());
}

// Whether a tree's root has two children: a root standing on a branch, as
// rooting puts one, rather than a node joining three.
bool RootIsOnABranch(const tritree::Tree& tree) {
  int children = 0;
  for (int v = 1; v < tree.size(); ++v) children += tree.node(v).parent == 0 ? 1 : 0;
  return children == 2;
}

// The number of taxa of a tree: one more than its highest taxon number.
int TaxaOf(const tritree::Tree& tree) {
  int taxa = 0;
  for (int leaf : tree.leaves()) taxa = std::max(taxa, tree.node(leaf).taxon + 1);
  return taxa;
}

// A tree from Newick text: its taxa numbered in the order of their leaves,
// rooted when its root has two children.
PyTree TreeOfNewick(const std::string& text) {
  tritree::Tree tree;
  try {
    tree = tritree::ReadNewick(text);
  } catch (const tritree::NewickError& error) {
    throw py::value_error(std::string("Newick: ") + error.what());
  }
  const int taxa = TaxaOf(tree);
  const bool rooted = RootIsOnABranch(tree);
  return PyTree(std::move(tree), {}, taxa, rooted);
}

// The tree rooted at the midpoint of its longest path, or on the branch
// above an outgroup; std::invalid_argument (a missing length, names not in
// the tree) is raised as ValueError with its text.
PyTree RootedAtMidpoint(const PyTree& given) {
  return PyTree(tritree::RootAtMidpoint(given.tree()), given.Messages(), given.taxa(), true);
}

PyTree RootedWithOutgroup(const PyTree& given, const std::vector<std::string>& names) {
  return PyTree(tritree::RootWithOutgroup(given.tree(), names), given.Messages(), given.taxa(), true);
}

// The majority-rule consensus of trees given as trees or Newick lines, as
// tritree-support --consensus makes it; its notices (trees skipped, taxa
// left out) are the tree's messages; no consensus is a ValueError.
PyTree ConsensusOf(const py::list& given, bool percent) {
  std::vector<tritree::Tree> trees = TreesOf(given, "tree");
  tritree::ConsensusResult result;
  {
    py::gil_scoped_release release;
    result = tritree::MajorityConsensus(trees, {.percent = percent});
  }
  for (const tritree::Message& message : result.messages)
    if (message.severity == tritree::Message::Severity::kError) throw py::value_error(message.text());
  if (!result.tree) throw py::value_error("no tree is given");
  const int taxa = TaxaOf(*result.tree);
  return PyTree(std::move(*result.tree), MessagesOf(result.messages), taxa, false);
}

// An alignment, read or given, held for its distances and its bootstrap.
class PyAlignment {
 public:
  explicit PyAlignment(tritree::Alignment alignment) : alignment_(std::move(alignment)) {}

  const tritree::Alignment& alignment() const { return alignment_; }
  std::vector<std::string> Names() const { return alignment_.names(); }
  std::string AlphabetName() const {
    return std::string(tritree::NameIn(std::span<const tritree::Named<tritree::Alphabet>>(kAlphabets),
                                       alignment_.alphabet()));
  }

 private:
  tritree::Alignment alignment_;
};

PyAlignment AlignmentOfRows(std::vector<std::string> names, std::vector<std::string> rows,
                            const std::optional<std::string>& alphabet) {
  const std::optional<tritree::Alphabet> given = AlphabetOf(alphabet);
  if (names.size() != rows.size())
    throw py::value_error("there are " + std::to_string(names.size()) + " names for " + std::to_string(rows.size()) +
                          " sequences");
  py::gil_scoped_release release;
  return PyAlignment(tritree::Alignment(std::move(names), std::move(rows), given));
}

PyAlignment AlignmentOfFile(const std::string& path, const std::optional<std::string>& alphabet) {
  const tritree::AlignmentReadOptions options{.format = std::nullopt, .alphabet = AlphabetOf(alphabet)};
  py::gil_scoped_release release;
  return PyAlignment(tritree::ReadAlignmentFile(path, options));
}

PyAlignment AlignmentOfText(const py::bytes& text, const std::optional<std::string>& alphabet) {
  const tritree::AlignmentReadOptions options{.format = std::nullopt, .alphabet = AlphabetOf(alphabet)};
  const std::string_view view(text);
  py::gil_scoped_release release;
  return PyAlignment(tritree::ReadAlignmentText(view, options));
}

// How the distances of an alignment are measured, from the Python call's
// arguments: the model of the alignment's alphabet when none is named.
tritree::SequenceDistanceOptions DistanceOptionsOf(const tritree::Alignment& alignment,
                                                   const std::optional<std::string>& model,
                                                   std::optional<double> gamma, long minSites,
                                                   std::optional<double> saturatedCap) {
  tritree::SequenceDistanceOptions options;
  options.model = model ? ModelOf(*model) : tritree::DefaultDistanceModel(alignment.alphabet());
  const bool proteinModel = tritree::AlphabetOf(options.model) == tritree::Alphabet::kProtein;
  const bool proteinAlignment = alignment.alphabet() == tritree::Alphabet::kProtein;
  if (proteinModel != proteinAlignment) {
    throw py::value_error("model " + tritree::QuotedForMessage(*model) + " measures " +
                          (proteinModel ? "protein" : "DNA") + ", but the alignment is " +
                          (proteinAlignment ? "protein" : "DNA") + " (give alphabet= if it was told wrong)");
  }
  if (gamma && !(std::isfinite(*gamma) && *gamma > 0))
    throw py::value_error("gamma must be a positive number, the shape of the rates' distribution");
  options.gammaShape = gamma;
  if (minSites < 1) throw py::value_error("min_sites must be a whole number of at least 1");
  options.minSites = minSites;
  if (saturatedCap && !(std::isfinite(*saturatedCap) && *saturatedCap > 0))
    throw py::value_error("saturated must be None (left missing) or a positive number, the distance given");
  options.saturatedCap = saturatedCap;
  return options;
}

// The distances of an alignment, with the pairs left missing or capped and
// why.
struct PyDistances {
  DistanceMatrix matrix;
  tritree::SingleTriangularMatrix variances;  // for mvr and mvr-fill
  std::string model;
  long pairsTooFewSites = 0;
  long pairsSaturated = 0;
  std::optional<double> saturatedCap;
  long minSites = 1;
};

PyDistances DistancesOf(const PyAlignment& given, const std::optional<std::string>& model, std::optional<double> gamma,
                        long minSites, std::optional<double> saturatedCap, unsigned threads) {
  tritree::SequenceDistanceOptions options =
      DistanceOptionsOf(given.alignment(), model, gamma, minSites, saturatedCap);
  options.threads = threads;
  options.variances = true;
  tritree::SequenceDistances distances;
  {
    py::gil_scoped_release release;
    distances = tritree::ComputeDistances(given.alignment(), options);
  }
  return PyDistances{std::move(distances.matrix), std::move(distances.variances), std::string(tritree::NameIn(tritree::DistanceModelNames(), options.model)),
                     distances.pairsTooFewSites, distances.pairsSaturated, saturatedCap, minSites};
}

// The distances as float64, NaN where missing, 0 on the diagonal.
py::array_t<double> ArrayOf(const DistanceMatrix& matrix) {
  const auto n = static_cast<py::ssize_t>(matrix.size());
  py::array_t<double> distances({n, n});
  double* out = distances.mutable_data();
  {
    py::gil_scoped_release release;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) out[i * n + j] = i == j ? 0.0 : matrix.missing(i, j) ? kMissingInArray : matrix(i, j);
  }
  return distances;
}

// The tree of measured distances, built from them as they were measured
// (at double precision), as tritree --alignment builds it.
PyTree BuildTreeOfDistances(const PyDistances& distances, const std::string& method, unsigned threads,
                            const py::object& progress, const std::string& refine) {
  tritree::BuildOptions options;
  options.method = MethodOf(method);
  options.refine = RefinementOf(refine);
  options.threads = threads;
  options.variances = &distances.variances;
  CheckProgress(progress);
  options.progress = ProgressOf(progress);
  tritree::TreeResult result = WithoutGil([&] { return tritree::BuildTree(distances.matrix, options); });
  if (!result.tree) ThrowFailure(result);
  return PyTree(std::move(*result.tree), MessagesOf(result.messages), distances.matrix.size(),
                tritree::GivesRootedTree(options.method));
}

// The main tree of an alignment labelled with its bootstrap support, as
// tritree --alignment --bootstrap labels it. Its messages are the main
// build's, then the support's notices. `progress`, unless None, is called
// with each replicate done (from 1) and their number.
PyTree BootstrapOf(const PyAlignment& given, long replicates, std::uint64_t seed, const std::string& method,
                   const std::string& metric, bool percent, const std::optional<std::string>& model,
                   std::optional<double> gamma, long minSites, std::optional<double> saturatedCap,
                   unsigned threads, const py::object& progress, const std::string& refine) {
  if (replicates < 1) throw py::value_error("replicates must be a whole number of at least 1");
  CheckProgress(progress);
  const tritree::Alignment& alignment = given.alignment();
  tritree::BootstrapOptions bootstrap;
  bootstrap.replicates = replicates;
  bootstrap.seed = seed;
  bootstrap.distances = DistanceOptionsOf(alignment, model, gamma, minSites, saturatedCap);
  bootstrap.build.method = MethodOf(method);
  bootstrap.build.refine = RefinementOf(refine);
  bootstrap.distances.variances = tritree::WeighsByVariances(bootstrap.build.method);
  bootstrap.metric = MetricOf(metric);
  bootstrap.build.threads = threads;
  // Called on this thread between replicates: the time to stop on an
  // interruption.
  bootstrap.eachReplicate = [&](long replicate, const tritree::TreeResult&) {
    TellPython(progress, replicate, replicates);
  };
  tritree::TreeResult main;
  tritree::BootstrapResult result;
  tritree::Tree labelled;
  WithoutGil([&] {
    // One pool for the main tree and the replicates.
    tritree::PoolOrOwn pool(bootstrap.build);
    bootstrap.build.pool = pool.Get();
    tritree::SequenceDistanceOptions measured = bootstrap.distances;
    measured.pool = pool.Get();
    tritree::SequenceDistances measuredDistances = tritree::ComputeDistances(alignment, measured);
    tritree::BuildOptions mainOptions = bootstrap.build;
    if (measured.variances) mainOptions.variances = &measuredDistances.variances;
    main = tritree::BuildTree(std::move(measuredDistances.matrix), mainOptions);
    if (main.tree) {
      result = tritree::BootstrapSupport(alignment, *main.tree, bootstrap);
      if (result.support.counted > 0)
        labelled = tritree::LabelledWithSupport(*main.tree, result.support, {.percent = percent});
    }
  });
  if (!main.tree) ThrowFailure(main);
  for (const tritree::Message& message : result.support.messages)
    if (message.severity == tritree::Message::Severity::kError) throw py::value_error(message.text());
  // As tritree --alignment tells them: a replicate whose build gave no tree
  // is counted in one notice, not as a replicate of no taxa skipped.
  std::vector<tritree::Message> notices;
  for (const tritree::Message& message : result.support.messages) {
    if (message.kind != tritree::Message::Kind::kReplicateSkipped ||
        !std::binary_search(result.failed.begin(), result.failed.end(), message.number))
      notices.push_back(message);
  }
  std::vector<PyMessage> messages = MessagesOf(main.messages);
  for (PyMessage& message : MessagesOf(notices)) messages.push_back(std::move(message));
  if (!result.failed.empty()) {
    messages.push_back({"notice", "replicates_failed",
                        std::to_string(result.failed.size()) + " of " + std::to_string(replicates) +
                            " bootstrap replicates gave no tree, and judge no branch",
                        {}});
  }
  return PyTree(std::move(labelled), std::move(messages), alignment.size(),
                tritree::GivesRootedTree(bootstrap.build.method));
}

// A matrix read: its names and its distances as float64, NaN where missing.
py::tuple NamesAndArray(const DistanceMatrix& matrix) {
  return py::make_tuple(py::cast(matrix.names()), ArrayOf(matrix), matrix.averaged());
}

// A file that could not be opened, raised as the OSError of its errno
// (FileNotFoundError, PermissionError, ...) with its filename.
struct FileError : std::system_error {
  FileError(int error, std::string file) : std::system_error(error, std::generic_category(), file), path(std::move(file)) {}
  std::string path;
};

// A NaN read from a file is a distance that is not a number, which the
// programs refuse to build from (a missing one is written as a negative
// number): refused here too, in the build's words, as the arrays given
// back hold NaN for missing.
void RefuseNotANumber(const DistanceMatrix& matrix) {
  const int n = matrix.size();
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (!matrix.missing(i, j) && std::isnan(matrix(i, j)))
        throw py::value_error("the distance between " + tritree::QuotedForMessage(matrix.names()[i]) + " and " +
                              tritree::QuotedForMessage(matrix.names()[j]) + " is not a number");
}

// The matrices of a file, one after another.
class FileReader {
 public:
  FileReader(const std::string& path, const std::string& format, unsigned threads, std::optional<long> maxTaxa) {
    tritree::ReadOptions options;
    options.layout = LayoutOf(format);
    options.threads = threads;
    options.maxTaxa = maxTaxa ? *maxTaxa : tritree::TaxaThatFit(tritree::UsableMemory());
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) throw FileError(errno, path);
    try {
      py::gil_scoped_release release;
      reader_.emplace(file_, options);
    } catch (...) {
      std::fclose(file_);
      throw;
    }
  }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader() { Close(); }

  // The next matrix, or None after the last; the first must be there.
  py::object Next() {
    if (!reader_) return py::none();
    std::optional<DistanceMatrix> matrix;
    {
      py::gil_scoped_release release;
      matrix = reader_->Next();
      if (!matrix && count_ == 0)
        throw tritree::InputError("the input is empty: it must start with the number of taxa");
    }
    if (!matrix) {
      Close();
      return py::none();
    }
    ++count_;
    RefuseNotANumber(*matrix);
    return NamesAndArray(*matrix);
  }

  void Close() {
    // The reader goes first, as it was made on file_. Both members are left empty, so calling this
    // again, or destroying the object afterwards, does nothing more.
    reader_.reset();
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
  }

 private:
  std::FILE* file_ = nullptr;
  std::optional<tritree::MatrixReader> reader_;
  long count_ = 0;
};

}  // namespace

PYBIND11_MODULE(_tritree, module) {
  module.doc() = "The native part of tritree: see the tritree package.";

  py::object valueError = py::reinterpret_borrow<py::object>(PyExc_ValueError);
  py::object buildError = py::reinterpret_steal<py::object>(
      PyErr_NewExceptionWithDoc("tritree._tritree.BuildError",
                                "No tree could be built from the distances; messages holds the build's messages.",
                                valueError.ptr(), nullptr));
  module.attr("BuildError") = buildError;
  py::object alignmentError = py::reinterpret_steal<py::object>(
      PyErr_NewExceptionWithDoc("tritree._tritree.AlignmentError",
                                "The text is no alignment, or the sequences given are not aligned; line and column "
                                "(from 1) tell where, 0 when the problem lies with no one place.",
                                valueError.ptr(), nullptr));
  module.attr("AlignmentError") = alignmentError;

  py::register_exception_translator([](std::exception_ptr pointer) {
    try {
      if (pointer) std::rethrow_exception(pointer);
    } catch (const tritree::AlignmentError& error) {
      py::object raised = py::module_::import("tritree._tritree").attr("AlignmentError")(error.what());
      raised.attr("line") = error.line();
      raised.attr("column") = error.column();
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(raised.ptr())), raised.ptr());
    } catch (const tritree::TooManyTaxa& error) {
      PyErr_SetString(PyExc_MemoryError, error.what());
    } catch (const tritree::InputError& error) {
      PyErr_SetString(PyExc_ValueError, error.what());
    } catch (const FileError& error) {
      py::object oserror = py::reinterpret_borrow<py::object>(PyExc_OSError)(
          error.code().value(), error.code().message(), error.path);
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(oserror.ptr())), oserror.ptr());
    } catch (const std::system_error& error) {
      py::object oserror = py::reinterpret_borrow<py::object>(PyExc_OSError)(
          error.code().value(), error.code().message());
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(oserror.ptr())), oserror.ptr());
    } catch (const std::bad_alloc&) {
      // As the programs tell it; a size past what a vector can hold is one
      // too.
      PyErr_SetString(PyExc_MemoryError, "not enough memory");
    } catch (const std::length_error&) {
      PyErr_SetString(PyExc_MemoryError, "not enough memory");
    }
  });

  py::class_<PyMessage>(module, "Message", "A message of a build.")
      .def_readonly("severity", &PyMessage::severity, "\"notice\", \"warning\" or \"error\".")
      .def_readonly("kind", &PyMessage::kind, "Which message it is, such as \"taxon_left_out\".")
      .def_readonly("text", &PyMessage::text, "The message as one line of text.")
      .def_readonly("taxa", &PyMessage::taxa, "The names of the taxa it is about.")
      .def("__str__", [](const PyMessage& message) { return message.text; })
      .def("__repr__", [](const PyMessage& message) {
        return "Message(" + message.severity + ", " + py::repr(py::str(message.text)).cast<std::string>() + ")";
      });

  py::class_<PyTree>(module, "NativeTree", "A built tree.")
      .def("newick", &PyTree::Newick, py::arg("quote") = "needed")
      .def_property_readonly("leaves", &PyTree::Leaves)
      .def("path_length", &PyTree::PathLength, py::arg("a"), py::arg("b"))
      .def("nodes", &PyTree::Nodes)
      .def_property_readonly("messages", &PyTree::Messages)
      .def_property_readonly("rooted", &PyTree::rooted, "Whether the root is the build's own.");

  py::class_<FileReader>(module, "FileReader", "The matrices of a file.")
      .def(py::init<const std::string&, const std::string&, unsigned, std::optional<long>>(), py::arg("path"),
           py::arg("format") = "square", py::arg("threads") = 1, py::arg("max_taxa") = py::none())
      .def("next", &FileReader::Next)
      .def("close", &FileReader::Close);

  module.def("build_tree", &BuildTreeOf, py::arg("distances"), py::arg("names"), py::arg("method") = "triangle",
             py::arg("threads") = 1, py::arg("progress") = py::none(), py::arg("max_taxa") = py::none(),
             py::arg("refine") = "none", "Builds the tree of a square float32 or float64 array.");
  module.def("complete", &CompleteOf, py::arg("distances"), py::arg("names"), py::arg("method") = "triangle",
             py::arg("progress") = py::none(), py::arg("max_taxa") = py::none(),
             "Completes a square array: (completed float64 array, messages).");
  module.def(
      "check_taxa", [](long taxa, std::optional<long> maxTaxa) { RefuseTooManyTaxa(taxa, maxTaxa); },
      py::arg("taxa"), py::arg("max_taxa") = py::none(),
      "Raises MemoryError when the matrix of that many taxa is more than max_taxa, or than fits in memory.");
  module.def("read_newick", &TreeOfNewick, py::arg("text"), "Reads one tree from Newick text.");
  module.def("root_midpoint", &RootedAtMidpoint, py::arg("tree"),
             "The tree rooted at the midpoint of its longest path.");
  module.def("root_outgroup", &RootedWithOutgroup, py::arg("tree"), py::arg("names"),
             "The tree rooted on the branch above the outgroup.");
  module.def("consensus", &ConsensusOf, py::arg("trees"), py::arg("percent") = false,
             "The majority-rule consensus of trees.");
  module.def("branch_support", &SupportOf, py::arg("tree"), py::arg("replicates"), py::arg("metric") = "fbp",
             py::arg("percent") = false, py::arg("threads") = 1,
             "The tree with each inner node labelled with its branch's support in the replicates.");
  py::class_<PyAlignment>(module, "NativeAlignment", "Aligned sequences.")
      .def_property_readonly("names", &PyAlignment::Names)
      .def_property_readonly("alphabet", &PyAlignment::AlphabetName)
      .def_property_readonly("sites", [](const PyAlignment& given) { return given.alignment().sites(); });
  module.def("alignment_of_rows", &AlignmentOfRows, py::arg("names"), py::arg("rows"), py::arg("alphabet") = py::none(),
             "An alignment of named rows.");
  module.def("read_alignment_file", &AlignmentOfFile, py::arg("path"), py::arg("alphabet") = py::none(),
             "Reads an alignment file, compressed or not, in any format.");
  module.def("read_alignment_text", &AlignmentOfText, py::arg("text"), py::arg("alphabet") = py::none(),
             "Reads an alignment from its bytes, compressed or not, in any format.");

  py::class_<PyDistances>(module, "NativeDistances", "The distances of an alignment.")
      .def_property_readonly("names", [](const PyDistances& distances) { return distances.matrix.names(); })
      .def("array", [](const PyDistances& distances) { return ArrayOf(distances.matrix); })
      .def_readonly("model", &PyDistances::model)
      .def_readonly("pairs_too_few_sites", &PyDistances::pairsTooFewSites)
      .def_readonly("pairs_saturated", &PyDistances::pairsSaturated)
      .def_readonly("saturated_cap", &PyDistances::saturatedCap)
      .def_readonly("min_sites", &PyDistances::minSites);
  module.def("distances", &DistancesOf, py::arg("alignment"), py::arg("model") = py::none(),
             py::arg("gamma") = py::none(), py::arg("min_sites") = 1, py::arg("saturated") = py::none(),
             py::arg("threads") = 1, "The distances between an alignment's sequences.");
  module.def("build_tree_of_distances", &BuildTreeOfDistances, py::arg("distances"), py::arg("method") = "triangle",
             py::arg("threads") = 1, py::arg("progress") = py::none(), py::arg("refine") = "none",
             "Builds the tree of an alignment's distances.");
  module.def(
      "complete_distances",
      [](const PyDistances& distances, const std::string& method, const py::object& progress) {
        return CompletedOf(distances.matrix, method, progress);
      },
      py::arg("distances"), py::arg("method") = "triangle", py::arg("progress") = py::none(),
      "Completes an alignment's distances: (completed float64 array, messages).");
  module.def("bootstrap_tree", &BootstrapOf, py::arg("alignment"), py::arg("replicates"), py::arg("seed"),
             py::arg("method"), py::arg("metric") = "fbp", py::arg("percent") = false, py::arg("model") = py::none(),
             py::arg("gamma") = py::none(), py::arg("min_sites") = 1, py::arg("saturated") = py::none(),
             py::arg("threads") = 1, py::arg("progress") = py::none(), py::arg("refine") = "none",
             "The main tree of an alignment labelled with its bootstrap support.");
  module.def("models", [] { return NamesOf(tritree::DistanceModelNames()); },
             "The names of the distance models, DNA's then protein's.");
  module.def("methods", [] { return NamesOf(tritree::MethodNames()); }, "The names of the methods.");
  module.def("formats", [] { return NamesOf(tritree::LayoutNames()); }, "The names of the matrix formats.");
  module.attr("__version__") = TRITREE_VERSION;
}
