// libFuzzer target: one whole run on an input held in memory, from the
// reader (with its averaging; in any layout, and up to three datasets, as
// the input's first byte chooses) through the builder (by any method, also
// chosen by the first byte) to the Newick writer,
// and the completion of the matrix from the same tree; and the reader on
// several threads against the reader on one. Beyond what the
// sanitizers catch, it aborts when a run breaks the programs' promises:
// refused input gets one printable line; a built tree is one well-formed
// Newick line over the input's names; a build fails exactly when it gives
// no tree and exactly when one of its messages is an error; each message
// is one printable line and names taxa of the input by their number and
// name; the completion succeeds exactly when the tree does, keeps every
// known distance and fills a missing one only with a finite path length.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sanitizer/common_interface_defs.h>

#include "core/distance_storage.h"
#include "tritree/build.h"
#include "tritree/read.h"

namespace {

// The reader allocates only as records arrive, so a count cannot reserve
// memory on its own; this cap keeps the builder's cubic time small when the
// fuzzer is allowed long inputs.
constexpr int kMaxTaxa = 256;

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

bool HasControl(std::string_view text) {
  for (char c : text)
    if (IsControl(c)) return true;
  return false;
}

// Walks a tree line "(E,E,E);" where each E is a leaf "label:length" or a
// group "(E,E):length": the root has three children (two when there are
// only two names), every other group two;
// labels are the input's names (each used as often as it occurs), quoted
// when they hold a Newick character; lengths have five decimals.
class NewickCheck {
 public:
  NewickCheck(std::string_view line, const std::vector<std::string>& names)
      : line_(line), names_(names.size()) {
    for (const std::string& name : names) ++unused_[name];
  }

  bool Valid() {
    if (HasControl(line_) || !Take('(')) return false;
    std::vector<int> children{0};  // per open group
    for (;;) {
      if (Take('(')) {
        children.push_back(0);
        continue;
      }
      if (!Leaf()) return false;
      ++children.back();
      while (!Take(',')) {
        if (!Take(')')) return false;
        const int count = children.back();
        children.pop_back();
        if (children.empty()) return count == (names_ == 2 ? 2 : 3) && line_.substr(pos_) == ";";
        if (count != 2 || !Length()) return false;
        ++children.back();
      }
    }
  }

 private:
  bool Take(char c) {
    if (pos_ >= line_.size() || line_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  bool Leaf() {
    std::string label;
    if (Take('\'')) {
      for (;;) {
        if (pos_ >= line_.size()) return false;
        const char c = line_[pos_++];
        if (c == '\'' && !Take('\'')) break;
        label += c;
      }
    } else {
      constexpr std::string_view kQuoted = "()[]':;,";
      while (pos_ < line_.size() && kQuoted.find(line_[pos_]) == std::string_view::npos)
        label += line_[pos_++];
    }
    const auto name = unused_.find(label);
    if (label.empty() || name == unused_.end() || name->second == 0) return false;
    --name->second;
    return Length();
  }

  bool Digits(std::size_t atLeast, std::size_t atMost) {
    std::size_t count = 0;
    while (pos_ < line_.size() && line_[pos_] >= '0' && line_[pos_] <= '9') ++pos_, ++count;
    return count >= atLeast && count <= atMost;
  }

  bool Length() {
    if (!Take(':')) return false;
    Take('-');
    return Digits(1, 400) && Take('.') && Digits(5, 5);
  }

  std::string_view line_;
  std::size_t names_;
  std::size_t pos_ = 0;
  std::map<std::string, int> unused_;
};

// Reported through the sanitizer, whose output survives -close_fd_mask.
[[noreturn]] void Broken(const char* promise, std::string_view detail) {
  const std::string report =
      "broken promise: " + std::string(promise) + ": " + tritree::QuotedForMessage(detail, 300);
  __sanitizer_report_error_summary(report.c_str());
  std::abort();
}

// Why the completion does not fit the matrix it started from; empty when it does.
std::string CompletionFault(const tritree::CompletedMatrix& completed,
                            const tritree::DistanceMatrix& given) {
  if (completed.size() != given.size()) return "size";
  for (int i = 0; i < given.size(); ++i) {
    for (int j = i + 1; j < given.size(); ++j) {
      const double before = given(i, j);
      const tritree::CompletedMatrix::Entry after = completed(i, j);
      const bool kept = !after.fromTree && after.value == static_cast<float>(before);
      const bool filled = after.fromTree ? std::isfinite(after.value) : after.value == -1.0;
      if (before < 0 ? !filled : !kept)
        return "(" + std::to_string(i) + ", " + std::to_string(j) + ")";
    }
  }
  return "";
}

}  // namespace

// The plain text of every message is one printable line.
bool MessagesPrintable(const tritree::BuildReport& report) {
  for (const tritree::Message& message : report.messages)
    if (HasControl(message.text())) return false;
  return true;
}

// Every taxon a message names is one of the matrix's, by number and name.
bool MessagesNameTaxa(const tritree::BuildReport& report, const tritree::DistanceMatrix& matrix) {
  for (const tritree::Message& message : report.messages)
    for (const tritree::Message::Taxon& taxon : message.taxa)
      if (taxon.index < 0 || taxon.index >= matrix.size() ||
          taxon.name != matrix.names()[static_cast<std::size_t>(taxon.index)])
        return false;
  return true;
}

bool AnyError(const tritree::BuildReport& report) {
  for (const tritree::Message& message : report.messages)
    if (message.severity == tritree::Message::Severity::kError) return true;
  return false;
}

// One matrix through every promise: its tree, and its completion.
void CheckBuilds(const tritree::DistanceMatrix& matrix, const tritree::BuildOptions& options) {
  if (matrix.size() > kMaxTaxa) return;
  const tritree::TreeResult built = tritree::BuildTree(matrix, options);
  if (built.tree && !NewickCheck(tritree::WriteNewick(*built.tree), matrix.names()).Valid())
    Broken("a built tree is a well-formed line", tritree::WriteNewick(*built.tree));
  if (built.tree.has_value() != (built.failure == tritree::Failure::kNone))
    Broken("a build fails exactly when it gives no tree", std::to_string(built.messages.size()));
  if (AnyError(built) != (built.failure != tritree::Failure::kNone))
    Broken("a build fails exactly when one of its messages is an error", std::to_string(built.messages.size()));
  if (!MessagesPrintable(built)) Broken("messages are printable", built.messages.back().text());
  if (!MessagesNameTaxa(built, matrix)) Broken("messages name taxa of the matrix", built.messages.back().text());

  const tritree::CompletionResult completed = tritree::CompleteMatrix(matrix, options);
  if (completed.matrix.has_value() != built.tree.has_value())
    Broken("the completion succeeds exactly when the tree does", "");
  if (const std::string fault = completed.matrix ? CompletionFault(*completed.matrix, matrix) : "";
      !fault.empty())
    Broken("the completion keeps known distances and fills missing ones", fault);
}

// Everything a reader hands back for up to `datasets` matrices, as text.
std::string ReadOutcome(tritree::MatrixReader& reader, int datasets) {
  std::string text;
  try {
    for (int k = 0; k < datasets; ++k) {
      const std::optional<tritree::DistanceMatrix> matrix = reader.Next();
      if (!matrix) return text + "end";
      for (const std::string& name : matrix->names()) text += name + ' ';
      for (int i = 0; i < matrix->size(); ++i)
        for (int j = i + 1; j < matrix->size(); ++j)
          text += std::to_string(std::bit_cast<std::uint64_t>((*matrix)(i, j))) + ' ';
      text += matrix->averaged() ? "averaged" : "";
      text += tritree::DistanceStorage::SinglePrecision(*matrix) ? "\n" : " wide\n";
    }
  } catch (const tritree::InputError& error) {
    text += std::string("error: ") + error.what() + ' ' + std::to_string(error.record()) + ' ' + error.name() + ' ' +
            std::to_string(error.distance()) + ' ' +
            std::to_string(error.likelyLayout() ? static_cast<int>(*error.likelyLayout()) : -1);
  }
  return text;
}

// The text read on several threads, in pieces of a few bytes so that
// records straddle them, gives what one thread gives.
void CheckParallelReading(std::string_view text, const tritree::ReadOptions& options, int datasets) {
  std::FILE* input = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  if (input == nullptr) return;
  tritree::MatrixReader alone(input, options);
  const std::string expected = ReadOutcome(alone, datasets);
  std::fclose(input);
  tritree::ReadOptions parallel = options;
  parallel.threads = 3;
  parallel.chunkBytes = 1 + text.size() % 13;
  tritree::MatrixReader together = tritree::MatrixReader::OfText(text, parallel);
  if (ReadOutcome(together, datasets) != expected) Broken("several threads read as one does", expected);
}

// The first byte chooses the layout (its two lowest bits), whether several
// datasets are read (the next bit) and the method (the bits above); the
// rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr tritree::Layout kLayouts[] = {tritree::Layout::kSquare, tritree::Layout::kLower,
                                          tritree::Layout::kUpper, tritree::Layout::kStrict};
  const tritree::ReadOptions options{kLayouts[data[0] % 4], {}};
  const int datasets = data[0] & 4 ? 3 : 1;
  const std::span<const tritree::Method> methods = tritree::Methods();
  tritree::BuildOptions buildOptions;
  buildOptions.method = methods[(data[0] >> 3) % methods.size()];
  std::FILE* input = fmemopen(const_cast<std::uint8_t*>(data + 1), size - 1, "rb");
  if (input == nullptr) return 0;  // fmemopen refuses an empty buffer
  CheckParallelReading({reinterpret_cast<const char*>(data + 1), size - 1}, options, datasets);
  try {
    tritree::MatrixReader reader(input, options);
    for (int k = 0; k < datasets; ++k) {
      const std::optional<tritree::DistanceMatrix> matrix = reader.Next();
      if (!matrix) break;
      CheckBuilds(*matrix, buildOptions);
    }
  } catch (const tritree::InputError& error) {
    const std::string_view message = error.what();
    if (message.empty() || HasControl(message)) Broken("a refused input gets one printable line", message);
  }
  std::fclose(input);
  return 0;
}
