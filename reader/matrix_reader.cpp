// Reading matrices: the count, then each record's name and distances,
// straight into one triangle, averaging the pairs whose entries differ;
// one matrix after another from the same input.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <deque>
#include <istream>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "reader/decompress.h"
#include "reader/parallel_square.h"
#include "reader/read_internal.h"
#include "reader/text_source.h"
#include "reader/token_reader.h"
#include "tritree/read.h"
#include "tritree/thread_pool.h"

namespace tritree {
namespace {

// Internal node numbers reach 2n - 2, which must fit an int.
constexpr int kMaxTaxa = std::numeric_limits<int>::max() / 2;

// A count has at most ten digits; a longer token, however long, is refused
// from its first bytes.
constexpr std::size_t kLongestCount = 64;

// Strict names fill this many columns.
constexpr std::size_t kStrictNameWidth = 10;

// The start of the text, kept for a second reading in other layouts when
// the first one fails.
constexpr std::size_t kRecordedBytes = std::size_t{1} << 20;

// The input ran out, as opposed to holding something that is not a matrix:
// when only the start of a text is read again in another layout, running
// out is no fault of that layout.
class InputEnds : public InputError {
 public:
  using InputError::InputError;
};

std::string Number(int k) { return std::to_string(k); }

// Keeps a copy of the first bytes that pass.
class RecordingSource : public ByteSource {
 public:
  explicit RecordingSource(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t got = source_->Read(buffer, size);
    if (recorded_.size() < kRecordedBytes)
      recorded_.append(buffer, std::min(got, kRecordedBytes - recorded_.size()));
    if (got == 0) complete_ = true;
    return got;
  }
  const std::string& recorded() const { return recorded_; }
  bool complete() const { return complete_; }  // the whole input is recorded

 private:
  std::unique_ptr<ByteSource> source_;
  std::string recorded_;
  bool complete_ = false;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view text) : text_(text) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t got = std::min(size, text_.size());
    std::copy_n(text_.data(), got, buffer);
    text_.remove_prefix(got);
    return got;
  }

 private:
  std::string_view text_;
};

// Tokens, with a look ahead for the layouts that tell from the first
// record whether the diagonal is there.
class Tokens {
 public:
  explicit Tokens(TokenReader& reader) : reader_(reader) {}

  std::string_view Next() {
    if (ahead_.empty()) return reader_.Next();
    current_ = std::move(ahead_.front());
    ahead_.pop_front();
    return current_;
  }

  // The token k places ahead (0 is the next one); empty past the end.
  std::string_view Peek(std::size_t k) {
    while (ahead_.size() <= k) {
      if (!ahead_.empty() && ahead_.back().empty()) return {};  // the end
      ahead_.emplace_back(reader_.Next());
    }
    return ahead_[k];
  }

  // Whether no token waits in the look ahead: then the reader's own quick
  // path may take the next one.
  bool NothingAhead() const { return ahead_.empty(); }
  TokenReader& reader() { return reader_; }

  std::string_view NextAtMost(std::size_t limit, bool& cut) { return reader_.NextAtMost(limit, cut); }
  std::string_view NextField(std::size_t width) { return reader_.NextField(width); }

 private:
  TokenReader& reader_;
  std::deque<std::string> ahead_;
  std::string current_;
};

bool IsNumber(std::string_view token) {
  float value;
  return !token.empty() && ParseDistance(token, value);
}

// The count of the next matrix; nothing when only white space is left. The
// first of the input may follow a UTF-8 byte-order mark, which some editors
// write at the start of a text file.
std::optional<int> ReadCount(Tokens& tokens, bool first) {
  constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
  bool cut = false;
  std::string_view token = tokens.NextAtMost(kLongestCount, cut);
  if (first && token.starts_with(kByteOrderMark)) {
    token.remove_prefix(kByteOrderMark.size());
    if (token.empty() && !cut) token = tokens.NextAtMost(kLongestCount, cut);
  }
  if (token.empty()) return std::nullopt;
  const std::string shown = QuotedForMessage(token);
  std::string_view digits = token;
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
  if (cut && std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
    throw InputError("the number of taxa " + shown + " is too large");
  long long count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  const bool whole = !cut && end == digits.data() + digits.size() &&
                     (error == std::errc() || error == std::errc::result_out_of_range);
  if (!whole || digits[0] == '-' || (error == std::errc() && count < 1))
    throw InputError("the number of taxa must be a whole number of at least 1, not " + shown);
  if (error == std::errc::result_out_of_range || count > kMaxTaxa)
    throw InputError("the number of taxa " + shown + " is too large");
  return static_cast<int>(count);
}

// The records of one matrix in the given layout. Memory grows with the
// records read, never with the count alone, since the input may not back
// it.
class RecordReader {
 public:
  RecordReader(Tokens& tokens, Layout layout, int n)
      : tokens_(tokens), reader_(tokens.reader()), layout_(layout), n_(n) {}

  DistanceMatrix Read() {
    for (int i = 0; i < n_; ++i) {
      ReadName(i);
      switch (layout_) {
        case Layout::kSquare:
        case Layout::kStrict:
          ReadSquareRecord(i);
          break;
        case Layout::kLower:
          ReadLowerRecord(i);
          break;
        case Layout::kUpper:
          ReadUpperRecord(i);
          break;
      }
    }
    if (layout_ == Layout::kLower) FillFromLower();
    if (wide_) return DistanceMatrix(std::move(names_), std::move(doubles_), averaged_);
    return DistanceMatrix(std::move(names_), std::move(singles_), averaged_);
  }

 private:
  static constexpr int kBatchRecords = 64;

  void ReadName(int i) {
    std::string_view name;
    if (layout_ == Layout::kStrict) {
      name = tokens_.NextField(kStrictNameWidth);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    } else {
      name = tokens_.Next();
    }
    if (name.empty()) {
      throw InputEnds("the input ends before record " + Number(i + 1) + " of " + Number(n_) +
                          ": expected a name and " + Number(RecordLength(i)) + " distances",
                      i + 1);
    }
    // A control character would break the tree line (a NUL ends it for C
    // readers) or act on a terminal.
    if (const std::string_view control = ControlCharacterIn(name); !control.empty()) {
      throw InputError("record " + Number(i + 1) + " of " + Number(n_) + ": the name " +
                           QuotedForMessage(name) + " contains the control character " + Hex(control) +
                           "; names must be printable",
                       i + 1, std::string(name));
    }
    names_.emplace_back(name);
  }

  // The distances that record i holds.
  int RecordLength(int i) const {
    switch (layout_) {
      case Layout::kLower:
        return i + (diagonal_ ? 1 : 0);
      case Layout::kUpper:
        return n_ - i - (diagonal_ ? 0 : 1);
      default:
        return n_;
    }
  }

  // The second entry of each pair arrives in a later record, in the column
  // of the first entry's row. Comparing it at once would visit one stored
  // row per entry; instead the records' earlier entries wait until a batch
  // of records is complete, and are then compared row by stored row, each
  // stored row met once per batch at consecutive places.
  void ReadSquareRecord(int i) {
    if (i == 0) {
      ReadFirstSquareRecord();
      return;
    }
    const auto width = static_cast<std::size_t>(n_);
    if (batchSize_ == 0) batchStart_ = i;
    // Grown a record at a time, so that it never outgrows what was read.
    if (batch_.size() < (static_cast<std::size_t>(batchSize_) + 1) * width)
      batch_.resize((static_cast<std::size_t>(batchSize_) + 1) * width);
    float* const earlier = &batch_[static_cast<std::size_t>(batchSize_++) * width];
    if (wide_) {
      ReadSquareRecordInto(i, earlier, doubles_);
    } else {
      ReadSquareRecordInto(i, earlier, singles_);
    }
    if (batchSize_ == kBatchRecords || i == n_ - 1) SymmetrizeBatch();
  }

  template <class Cell>
  void ReadSquareRecordInto(int i, float* earlier, BasicTriangularMatrix<Cell>& triangle) {
    const std::span<Cell> later = triangle.NewRow(static_cast<std::size_t>(n_ - i - 1));
    for (int j = 0; j < n_; ++j) {
      const float value = ReadDistance(i, j, j);
      if (j < i) {
        earlier[j] = value;
      } else if (j > i) {
        later[static_cast<std::size_t>(j - i - 1)] = value;
      }
    }
  }

  // Averages every pair whose second entry is in the batch.
  void SymmetrizeBatch() {
    const auto n = static_cast<std::size_t>(n_);
    const int batchEnd = batchStart_ + batchSize_;
    for (int j = 0; j < batchEnd - 1; ++j) {
      for (int i = std::max(j + 1, batchStart_); i < batchEnd; ++i) {
        const float arriving = batch_[static_cast<std::size_t>(i - batchStart_) * n + static_cast<std::size_t>(j)];
        if (wide_) {
          if (!Symmetrize(doubles_(j, i), arriving)) averaged_ = true;
          continue;
        }
        double mean;
        const SingleAveraging averaging = SymmetrizeSingle(singles_(j, i), arriving, mean);
        if (averaging == SingleAveraging::kSame) continue;
        averaged_ = true;
        if (averaging == SingleAveraging::kNeedsDouble) {
          Widen();
          doubles_(j, i) = mean;
        }
      }
    }
    batchSize_ = 0;
  }

  // The first record has no earlier distances, and its row grows with the
  // distances read.
  void ReadFirstSquareRecord() {
    std::vector<float> later;
    ReadDistance(0, 0, 0);
    for (int j = 1; j < n_; ++j) later.push_back(ReadDistance(0, j, j));
    singles_.AppendRow(later);
  }

  void Widen() {
    doubles_ = std::move(singles_).ConvertedAndReleased<double>();
    wide_ = true;
  }

  // Record i holds the distances to the taxa before it, then perhaps the
  // diagonal, which the first records tell: after the first name comes
  // either the second name or the first diagonal entry and then the second
  // name.
  void ReadLowerRecord(int i) {
    if (i == 0) diagonal_ = IsNumber(tokens_.Peek(0)) && (n_ == 1 || !IsNumber(tokens_.Peek(1)));
    for (int j = 0; j < i; ++j) lower_.push_back(ReadDistance(i, j, j));
    if (diagonal_) ReadDistance(i, i, i);
  }

  // Row i of the triangle holds the cells (i, j > i), which a lower layout
  // gives in records j: they are gathered once every record is in.
  void FillFromLower() {
    const auto cell = [this](int j, int i) {  // (j, i), i < j
      return lower_[static_cast<std::size_t>(j) * static_cast<std::size_t>(j - 1) / 2 + static_cast<std::size_t>(i)];
    };
    for (int i = 0; i < n_; ++i) {
      const std::span<float> row = singles_.NewRow(static_cast<std::size_t>(n_ - i - 1));
      for (int j = i + 1; j < n_; ++j) row[static_cast<std::size_t>(j - i - 1)] = cell(j, i);
    }
    std::vector<float>().swap(lower_);
  }

  // Record i holds perhaps the diagonal, then the distances to the taxa
  // after it; the first record tells which by its length: n - 1 numbers
  // and then the second name, or n numbers.
  void ReadUpperRecord(int i) {
    if (i == 0) diagonal_ = IsNumber(tokens_.Peek(static_cast<std::size_t>(n_ - 1)));
    int k = 0;
    if (diagonal_) ReadDistance(i, i, k++);
    std::vector<float> later;
    for (int j = i + 1; j < n_; ++j) later.push_back(ReadDistance(i, j, k++));
    singles_.AppendRow(later);
  }

  // A problem with the distance in column j of record i.
  [[noreturn]] void FailAt(int i, int j, const std::string& problem) const {
    throw InputError("record " + Number(i + 1) + " of " + Number(n_) + " (" +
                         QuotedForMessage(names_.back()) + "), distance " + Number(j + 1) + " of " +
                         Number(n_) + ": " + problem,
                     i + 1, names_.back(), j + 1);
  }

  // The distance in column j of record i, the record's k-th. Most take the
  // quick path, parsed where they lie in the read buffer; the rest, errors
  // among them, go through a token of their own, out of the way of the
  // loops over distances.
  float ReadDistance(int i, int j, int k) {
    float value;
    if (tokens_.NothingAhead() &&
        reader_.TryNext([&value](const char* p, const char* end) { return ParsePlainDecimal(p, end, value); }))
      return value;
    return ReadDistanceToken(i, j, k);
  }

  [[gnu::noinline]] float ReadDistanceToken(int i, int j, int k) {
    float value;
    const std::string_view token = tokens_.Next();
    if (token.empty()) {
      throw InputEnds("the input ends in record " + Number(i + 1) + " of " + Number(n_) + " (" +
                          QuotedForMessage(names_.back()) + ") after " + Number(k) + " of its " +
                          Number(RecordLength(i)) + " distances",
                      i + 1, names_.back(), k + 1);
    }
    if (!ParseDistance(token, value)) FailAt(i, j, QuotedForMessage(token) + " is not a number");
    if (i != j && value == std::numeric_limits<float>::infinity())
      FailAt(i, j, QuotedForMessage(token) + " is an infinite distance");
    return value;
  }

  Tokens& tokens_;
  TokenReader& reader_;
  const Layout layout_;
  const int n_;
  std::vector<std::string> names_;
  // The distances, at single precision until averaging a pair needs more.
  SingleTriangularMatrix singles_;
  TriangularMatrix doubles_;
  bool wide_ = false;
  bool averaged_ = false;
  bool diagonal_ = false;  // triangular layouts: whether records hold it
  // The square batch: its first record, its size, and its records'
  // distances to earlier taxa, n places for each record.
  int batchStart_ = 0;
  int batchSize_ = 0;
  std::vector<float> batch_;
  // The lower layout's records, one after another.
  std::vector<float> lower_;
};

std::unique_ptr<ByteSource> Counted(std::unique_ptr<ByteSource> source, const ReadOptions& options) {
  if (!options.progress) return source;
  return std::make_unique<CountingSource>(std::move(source), options.progress);
}

// Whether the start of a text reads as a matrix in `layout`: wholly, or up
// to where the recorded start was cut. The recorded text is decompressed
// already, so it goes straight to the tokens.
bool ReadsAs(Layout layout, const RecordingSource& recording) {
  MemorySource text(recording.recorded());
  TokenReader reader(text);
  Tokens tokens(reader);
  try {
    if (const std::optional<int> count = ReadCount(tokens, true)) RecordReader(tokens, layout, *count).Read();
    return true;
  } catch (const InputEnds&) {
    return !recording.complete();
  } catch (const InputError&) {
    return false;
  }
}

unsigned ReadingThreads(const ReadOptions& options) {
  return options.pool ? options.pool->threads() : options.threads;
}

}  // namespace

struct MatrixReader::State {
  State(std::unique_ptr<ByteSource> raw, ReadOptions readOptions)
      : options(std::move(readOptions)),
        source(std::make_unique<RecordingSource>(Decompressing(Counted(std::move(raw), options)))),
        tokenReader(*source),
        tokens(tokenReader) {}

  // Input that the parallel reader may read at any place.
  State(std::unique_ptr<PlacedSource> raw, ReadOptions readOptions)
      : options(std::move(readOptions)),
        text(raw.get()),
        source(std::make_unique<RecordingSource>(Decompressing(std::move(raw)))),
        tokenReader(*source),
        tokens(tokenReader) {}

  // The records of a matrix of n taxa, read on several threads where the
  // input allows it; nothing when the one-thread reader is to read them.
  std::optional<DistanceMatrix> ReadInParallel(int n) {
    if (text == nullptr || ReadingThreads(options) < 2 || options.layout != Layout::kSquare ||
        !tokens.NothingAhead())
      return std::nullopt;
    char magic[kCompressionMagicBytes];
    const std::size_t magicBytes = text->ReadAt(0, magic, sizeof magic);
    if (CompressionOf({magic, magicBytes}) != Compression::kNone) return std::nullopt;
    const std::uint64_t start = tokenReader.Position();
    std::optional<ParallelRead> read =
        ReadSquareRecordsInParallel(*text, start, n, Pool(), options.chunkBytes, ReportingFrom(start));
    if (!read) return std::nullopt;
    text->MoveTo(start + read->length);
    tokenReader.Resume(start + read->length);
    return std::move(read->matrix);
  }

  // The options' pool, or one of the reader's own, made at the first use.
  ThreadPool& Pool() {
    if (options.pool) return *options.pool;
    if (!ownPool) ownPool = std::make_unique<ThreadPool>(options.threads);
    return *ownPool;
  }

  // Progress within records that start at `start`, as positions in the input.
  std::function<void(std::uint64_t)> ReportingFrom(std::uint64_t start) const {
    if (!options.progress) return {};
    return [this, start](std::uint64_t done) { options.progress(start + done); };
  }

  ReadOptions options;
  PlacedSource* text = nullptr;  // the raw source, when it can be read at any place
  std::unique_ptr<ThreadPool> ownPool;
  std::unique_ptr<RecordingSource> source;
  TokenReader tokenReader;
  Tokens tokens;
  int matricesRead = 0;
};

MatrixReader::MatrixReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
MatrixReader::MatrixReader(std::unique_ptr<ByteSource> source, ReadOptions options)
    : state_(std::make_unique<State>(std::move(source), std::move(options))) {}
// A regular file is read at its places, for the parallel reader.
MatrixReader::MatrixReader(std::FILE* stream, ReadOptions options) {
  if (ReadingThreads(options) > 1) {
    if (std::unique_ptr<RegularFileSource> file = RegularFileSource::Of(stream, options.progress)) {
      state_ = std::make_unique<State>(std::unique_ptr<PlacedSource>(std::move(file)), std::move(options));
      return;
    }
  }
  state_ = std::make_unique<State>(std::make_unique<FileSource>(stream), std::move(options));
}
MatrixReader::MatrixReader(std::istream& stream, ReadOptions options)
    : MatrixReader(std::make_unique<StreamSource>(stream), std::move(options)) {}
MatrixReader MatrixReader::OfText(std::string_view text, ReadOptions options) {
  auto source = std::make_unique<TextSource>(text, options.progress);
  return MatrixReader(std::make_unique<State>(std::unique_ptr<PlacedSource>(std::move(source)), std::move(options)));
}
MatrixReader::MatrixReader(MatrixReader&&) noexcept = default;
MatrixReader& MatrixReader::operator=(MatrixReader&&) noexcept = default;
MatrixReader::~MatrixReader() = default;

std::optional<DistanceMatrix> MatrixReader::Next() {
  State& state = *state_;
  const bool first = state.matricesRead++ == 0;
  try {
    const std::optional<int> count = ReadCount(state.tokens, first);
    if (!count) return std::nullopt;
    if (std::optional<DistanceMatrix> matrix = state.ReadInParallel(*count)) return matrix;
    return RecordReader(state.tokens, state.options.layout, *count).Read();
  } catch (InputEnds&) {
    throw;
  } catch (InputError& error) {
    // When the usual layout fails within the records of the first matrix,
    // another layout may explain the text; the error then says which.
    if (first && state.options.layout == Layout::kSquare && error.record() > 0) {
      for (const Layout other : {Layout::kLower, Layout::kUpper, Layout::kStrict}) {
        if (!ReadsAs(other, *state.source)) continue;
        error.SetLikelyLayout(other);
        break;
      }
    }
    throw;
  }
}

DistanceMatrix ReadMatrix(std::unique_ptr<ByteSource> source, const ReadOptions& options) {
  MatrixReader reader(std::move(source), options);
  std::optional<DistanceMatrix> matrix = reader.Next();
  if (!matrix) throw InputError("the input is empty: it must start with the number of taxa");
  return std::move(*matrix);
}

DistanceMatrix ReadMatrix(std::FILE* stream, const ReadOptions& options) {
  return ReadMatrix(std::make_unique<FileSource>(stream), options);
}

DistanceMatrix ReadMatrix(std::istream& stream, const ReadOptions& options) {
  return ReadMatrix(std::make_unique<StreamSource>(stream), options);
}

DistanceMatrix ReadMatrixFile(const std::filesystem::path& path, const ReadOptions& options) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::system_error(errno, std::generic_category(), path.string());
  // Closed on every way out; a read-only stream has nothing to lose at close.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
  return ReadMatrix(file, options);
}

}  // namespace tritree
