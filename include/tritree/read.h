#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "tritree/byte_source.h"
#include "tritree/distance_matrix.h"
#include "tritree/quoted.h"

#pragma GCC visibility push(default)
namespace tritree {

class ThreadPool;

// How the records of a matrix are laid out.
enum class Layout {
  // Each record a name (one word) and all n distances.
  kSquare,
  // Record i holds the distances to taxa 1 to i - 1, or 1 to i with the
  // diagonal; which one is told by the first records.
  kLower,
  // Record i holds the distances to taxa i + 1 to n, or i to n with the
  // diagonal; which one is told by the first record.
  kUpper,
  // As kSquare, but each name is the first kStrictNameWidth (10)
  // characters of its record's line, blanks included (trailing ones
  // dropped); a distance may follow the name without a blank.
  kStrict,
  // No count: one line per pair, two names and a distance, then perhaps
  // more fields, separated by tabs, commas or blanks (as the first line
  // is); a first line whose third field is not a number is a header. Taxa
  // are numbered as their names first appear; a pair not listed is
  // missing, a pair listed both ways is averaged, a pair listed twice the
  // same way is an error; a taxon's distance to itself must be 0. A blank
  // line ends a matrix, and the next one starts after it.
  kPairs,
  // No count: a header line of n names after a first cell that is empty
  // or a label, then n rows of a name (the header's names in order) and n
  // distances, separated by tabs, or by commas when the header holds no
  // tab. An empty cell or NA is missing; of a pair whose one entry is
  // missing, the other is taken; the diagonal is ignored.
  kTable,
};

// What the numbers of a matrix are, when they are not distances: the
// similarities that genome tools write (average nucleotide identity,
// containment or Jaccard estimates), in percent (0 to 100) or as a
// fraction (0 to 1). Each one read, s, becomes the distance 1 - s/100 or
// 1 - s; a similarity of 0, which these tools write where they found
// nothing in common or computed nothing, becomes missing, as does one
// that is missing already. A pair given twice (in both triangles of a
// square matrix, both ways in a pair list) is averaged first.
enum class Similarity { kPercent, kFraction };

// The layout that --format names ("square", "lower", "upper", "strict",
// "pairs", "table"), if any.
std::optional<Layout> LayoutNamed(std::string_view name);

// The columns of a name in the strict layout.
inline constexpr std::size_t kStrictNameWidth = 10;

struct ReadOptions {
  Layout layout = Layout::kSquare;
  // Called from time to time with the number of bytes taken from the input
  // so far, as stored (compressed or not).
  std::function<void(std::uint64_t)> progress;
  // Threads that read a square matrix from a regular file or a text in
  // memory, uncompressed (through a FILE*, ReadMatrixFile or
  // MatrixReader::OfText); the result and any error are those of one
  // thread.
  unsigned threads = 1;
  // The size of the pieces that those threads take in turn.
  std::size_t chunkBytes = std::size_t{1} << 20;
  // When set, the reading threads are this pool's instead, shared with
  // whatever else uses it (see thread_pool.h), and `threads` is not read.
  ThreadPool* pool = nullptr;
  // The most taxa a pair list may name, checked before its matrix is made:
  // a few lines of pairs can name more taxa than a machine has memory for
  // (every taxon's distances to all the others). None for no limit.
  std::optional<long> maxTaxa;
  // When set, the numbers read are similarities of this kind, each turned
  // into a distance (see Similarity); a similarity above 100 percent or
  // above 1 is an InputError.
  std::optional<Similarity> similarity;
};

// Text that is not a distance matrix. what() is one line that says what is
// wrong and where, without a program name; record(), name() and
// distance() give the place on their own.
class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& message, int record = 0, std::string name = {},
                      int distance = 0)
      : std::runtime_error(message), record_(record), name_(std::move(name)), distance_(distance) {}

  // The record (1 to n) where the problem lies; 0 when it lies before the
  // records, in the count. In the pairs and table layouts, the line (from
  // 1, counted from the start of the input); 0 when the problem lies with
  // no one line.
  int record() const { return record_; }
  // That record's name as read; empty when the record has none yet.
  const std::string& name() const { return name_; }
  // The distance within the record (1 to n); 0 when the problem is not
  // with one distance. In the pairs and table layouts, the field of the
  // line (from 1), or 0.
  int distance() const { return distance_; }
  // A layout in which the text reads without this error, when the square
  // layout failed and another one explains the text.
  std::optional<Layout> likelyLayout() const { return likelyLayout_; }
  void SetLikelyLayout(Layout layout) { likelyLayout_ = layout; }

 private:
  int record_;
  std::string name_;
  int distance_;
  std::optional<Layout> likelyLayout_;
};

// The InputError of a pair list naming more taxa than ReadOptions::maxTaxa
// allows, raised before their matrix is made.
class TooManyTaxa : public InputError {
 public:
  using InputError::InputError;
};

// Reads matrices one after another from one input, as files of several
// datasets (bootstrap replicates, for instance) hold them. Input compressed
// with gzip, zstd or bzip2 is recognised by its first bytes and read
// decompressed.
class MatrixReader {
 public:
  explicit MatrixReader(std::FILE* stream, ReadOptions options = {});
  explicit MatrixReader(std::istream& stream, ReadOptions options = {});
  explicit MatrixReader(std::unique_ptr<ByteSource> source, ReadOptions options = {});
  // Reads `text`, which must outlive the reader.
  static MatrixReader OfText(std::string_view text, ReadOptions options = {});
  MatrixReader(MatrixReader&&) noexcept;
  MatrixReader& operator=(MatrixReader&&) noexcept;
  ~MatrixReader();

  // The next matrix, or nothing when only white space is left. Throws as
  // ReadMatrix does.
  std::optional<DistanceMatrix> Next();

  // Throws the error, if any, that reading ahead past the matrix Next()
  // returned last ran into (compressed data that is corrupt, or followed
  // by bytes of another kind; a read error), and that Next() throws once
  // the text of the next matrix reaches it. A matrix whose text ends
  // before such an error is whole, and comes first. For a caller that
  // takes one matrix and wants what was read of the input sound, as
  // ReadMatrix does.
  void ThrowHeldError() const;

 private:
  struct State;
  explicit MatrixReader(std::unique_ptr<State> state);
  // The next matrix as the text gives it, similarities not yet turned.
  std::optional<DistanceMatrix> NextAsWritten();
  std::unique_ptr<State> state_;
};

// Reads a matrix: the number of taxa n, then n records of a name and n
// distances (in the square layout), separated by any white space. Distances are read at single
// precision; the diagonal is read and ignored; a negative distance is
// missing; each pair whose two entries differ is averaged. Whatever follows
// the last record is not read. Throws InputError for text that is not such
// a matrix and std::system_error when the stream cannot be read.
DistanceMatrix ReadMatrix(std::FILE* stream, const ReadOptions& options = {});
DistanceMatrix ReadMatrix(std::istream& stream, const ReadOptions& options = {});
// Also throws std::system_error when the file cannot be opened.
DistanceMatrix ReadMatrixFile(const std::filesystem::path& path, const ReadOptions& options = {});

}  // namespace tritree
#pragma GCC visibility pop
