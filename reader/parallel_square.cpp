// Two passes over pieces of the text, each on all threads: the first counts
// the tokens of each piece, so that a running sum tells which record and
// column each piece starts at; the second converts each piece where it
// lies, the upper entry of each pair straight into the triangle and the
// lower one into a second triangle of floats. A last pass averages the
// pairs a batch of records at a time, as the one-thread reader does.

#include "parallel_square.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "text.h"
#include "token_reader.h"

namespace tritree {
namespace {

// Records averaged together: their lower entries meet each stored row once,
// at consecutive places.
constexpr int kBatchRecords = 64;

// Calls work(0) to work(count - 1) on up to `threads` threads, each taking
// the next index as it is free. The first exception thrown is rethrown
// once every thread has stopped.
template <class Work>
void OnThreads(unsigned threads, std::size_t count, const Work& work) {
  std::atomic<std::size_t> next = 0;
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto run = [&] {
    try {
      for (std::size_t k; (k = next.fetch_add(1)) < count;) work(k);
    } catch (...) {
      const std::lock_guard lock(failureLock);
      if (!failure) failure = std::current_exception();
      next = count;
    }
  };
  {
    std::vector<std::jthread> helpers;
    const auto helperCount = static_cast<std::size_t>(std::max(1u, threads)) - 1;
    for (std::size_t t = 0; t < std::min(helperCount, count > 0 ? count - 1 : 0); ++t) helpers.emplace_back(run);
    run();
  }
  if (failure) std::rethrow_exception(failure);
}

struct Piece {
  std::size_t begin;
  std::size_t end;
  std::uint64_t tokens = 0;
  std::uint64_t firstToken = 0;  // counted from the first name
};

// A piece of about `bytes` from `begin` on, ending at white space or at
// the end of the text, so that no token is cut.
Piece PieceFrom(std::string_view text, std::size_t begin, std::size_t bytes) {
  std::size_t end = begin + std::min(bytes, text.size() - begin);
  while (end < text.size() && !IsSpace(text[end])) ++end;
  return {begin, end};
}

// Every piece starts at white space or at the start of the text, which
// follows the count, so a token starts wherever a non-blank follows a
// blank.
std::uint64_t CountTokens(std::string_view part) {
  std::uint64_t count = 0;
  bool afterSpace = true;
  for (const char c : part) {
    const bool space = IsSpace(c);
    count += static_cast<std::uint64_t>(afterSpace && !space);
    afterSpace = space;
  }
  return count;
}

// Cuts the text into pieces and counts their tokens, a growing round of
// pieces at a time, until the records' `wanted` tokens are found or the
// text ends: text after the records, such as further matrices, is counted
// at most once more than the records themselves.
std::vector<Piece> CountedPieces(std::string_view text, std::uint64_t wanted, unsigned threads,
                                 std::size_t chunkBytes) {
  std::vector<Piece> pieces;
  std::uint64_t counted = 0;
  std::size_t cut = 0;
  for (std::size_t round = std::max(1u, threads); counted < wanted && cut < text.size(); round *= 2) {
    const std::size_t first = pieces.size();
    while (pieces.size() - first < round && cut < text.size()) {
      pieces.push_back(PieceFrom(text, cut, chunkBytes));
      cut = pieces.back().end;
    }
    OnThreads(threads, pieces.size() - first, [&](std::size_t k) {
      Piece& piece = pieces[first + k];
      piece.tokens = CountTokens(text.substr(piece.begin, piece.end - piece.begin));
    });
    for (std::size_t k = first; k < pieces.size(); ++k) {
      pieces[k].firstToken = counted;
      counted += pieces[k].tokens;
    }
  }
  if (counted < wanted) return {};
  while (pieces.back().firstToken >= wanted) pieces.pop_back();
  return pieces;
}

// Where the values of one matrix go: row i of the triangle holds the upper
// entries (i, j > i); `lower` holds the lower entries (i, j < i), record
// after record.
class Destination {
 public:
  explicit Destination(int n) : n_(n) {
    const auto cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2;
    lower_ = std::make_unique_for_overwrite<float[]>(cells);
    rows_.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) rows_.push_back(triangle_.NewRow(static_cast<std::size_t>(n - 1 - i)).data());
  }

  int size() const { return n_; }

  void Put(int i, int j, float value) {
    if (j > i) {
      rows_[static_cast<std::size_t>(i)][j - i - 1] = value;
    } else if (j < i) {
      lower_[LowerStart(i) + static_cast<std::size_t>(j)] = value;
    }
  }

  // Averages the pairs whose lower entry lies in records [first, end);
  // false when some pair was averaged.
  bool SymmetrizeRecords(int first, int end) {
    bool same = true;
    for (int j = 0; j < end - 1; ++j) {
      double* const row = rows_[static_cast<std::size_t>(j)];
      for (int i = std::max(j + 1, first); i < end; ++i)
        if (!Symmetrize(row[i - j - 1], lower_[LowerStart(i) + static_cast<std::size_t>(j)])) same = false;
    }
    return same;
  }

  TriangularMatrix TakeTriangle() {
    lower_.reset();
    return std::move(triangle_);
  }

 private:
  static std::size_t LowerStart(int i) {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(i - 1) / 2;
  }

  int n_;
  TriangularMatrix triangle_;
  std::vector<double*> rows_;
  std::unique_ptr<float[]> lower_;
};

// What converting one piece found.
struct PieceResult {
  bool clean = true;
  std::vector<std::string> names;  // those of the records that start in the piece, in order
  std::size_t recordsEnd = 0;      // where the last distance ends, for the piece that holds it
};

// The distance token at p: on the quick path when it is a plain decimal
// ending at white space or at the end of the piece; nullptr when the
// one-thread reader would refuse it.
const char* ConvertDistance(const char* p, const char* end, bool diagonal, float& value) {
  const char* stop = ParsePlainDecimal(p, end, value);
  if (stop != nullptr && (stop == end || IsSpace(*stop))) return stop;
  stop = p;
  while (stop != end && !IsSpace(*stop)) ++stop;
  if (!ParseDistance({p, static_cast<std::size_t>(stop - p)}, value)) return nullptr;
  if (!diagonal && value == std::numeric_limits<float>::infinity()) return nullptr;
  return stop;
}

PieceResult ConvertPiece(std::string_view text, const Piece& piece, std::uint64_t tokensWanted,
                         Destination& destination, const std::atomic<bool>& givenUp) {
  PieceResult result;
  if (givenUp) {
    result.clean = false;
    return result;
  }
  const auto recordTokens = static_cast<std::uint64_t>(destination.size()) + 1;
  auto record = static_cast<int>(piece.firstToken / recordTokens);
  auto column = static_cast<int>(piece.firstToken % recordTokens);  // 0 for the name
  const char* p = text.data() + piece.begin;
  const char* const end = text.data() + piece.end;
  const std::uint64_t last = std::min(tokensWanted, piece.firstToken + piece.tokens);
  for (std::uint64_t token = piece.firstToken; token < last; ++token) {
    while (IsSpace(*p)) ++p;
    if (column == 0) {
      const char* stop = p;
      while (stop != end && !IsSpace(*stop)) ++stop;
      const std::string_view name(p, static_cast<std::size_t>(stop - p));
      if (!ControlCharacterIn(name).empty()) {
        result.clean = false;
        return result;
      }
      result.names.emplace_back(name);
      p = stop;
    } else {
      float value;
      p = ConvertDistance(p, end, column - 1 == record, value);
      if (p == nullptr) {
        result.clean = false;
        return result;
      }
      destination.Put(record, column - 1, value);
    }
    if (++column == destination.size() + 1) {
      column = 0;
      ++record;
    }
  }
  if (last == tokensWanted) result.recordsEnd = static_cast<std::size_t>(p - text.data());
  return result;
}

}  // namespace

std::optional<ParallelRead> ReadSquareRecordsInParallel(std::string_view text, int n, unsigned threads,
                                                        std::size_t chunkBytes) {
  const std::uint64_t tokensWanted = static_cast<std::uint64_t>(n) * (static_cast<std::uint64_t>(n) + 1);
  // Each token takes a byte and a blank: a shorter text cannot hold the
  // records, and memory is not taken for them.
  if (text.size() < 2 * tokensWanted - 1) return std::nullopt;
  const std::vector<Piece> pieces = CountedPieces(text, tokensWanted, threads, std::max<std::size_t>(1, chunkBytes));
  if (pieces.empty()) return std::nullopt;

  Destination destination(n);
  std::vector<PieceResult> results(pieces.size());
  std::atomic<bool> givenUp = false;
  OnThreads(threads, pieces.size(), [&](std::size_t k) {
    results[k] = ConvertPiece(text, pieces[k], tokensWanted, destination, givenUp);
    if (!results[k].clean) givenUp = true;
  });
  if (givenUp) return std::nullopt;

  const int batches = (n + kBatchRecords - 1) / kBatchRecords;
  std::vector<char> batchSame(static_cast<std::size_t>(batches));
  OnThreads(threads, static_cast<std::size_t>(batches), [&](std::size_t b) {
    const int first = static_cast<int>(b) * kBatchRecords;
    batchSame[b] = destination.SymmetrizeRecords(first, std::min(n, first + kBatchRecords));
  });
  const bool averaged = std::ranges::count(batchSame, 0) > 0;

  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(n));
  for (PieceResult& result : results)
    std::ranges::move(result.names, std::back_inserter(names));
  return ParallelRead{DistanceMatrix(std::move(names), destination.TakeTriangle(), averaged),
                      results.back().recordsEnd};
}

}  // namespace tritree
