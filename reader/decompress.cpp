// Compressed input, told by its first bytes and decompressed as it is read:
// gzip through ISA-L's inflate, more than twice as fast as zlib's on text
// of distances; zstd and bzip2 through their own libraries.

#include "reader/decompress.h"

#include <bzlib.h>
#include <isa-l/igzip_lib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "tritree/read.h"

namespace tritree {
namespace {

// Large enough that a file is read in few calls.
constexpr std::size_t kInputBytes = std::size_t{256} << 10;

// Enough for a gzip member's header (10 bytes, then an extra field, a name
// and a comment) unless it is contrived.
constexpr std::size_t kMemberStartBytes = std::size_t{64} << 10;

// The magic numbers below need at most kCompressionMagicBytes.
constexpr std::size_t kPeekBytes = kCompressionMagicBytes;

constexpr std::string_view kGzipMagic = "\x1f\x8b";
constexpr std::string_view kZstdMagic = "\x28\xb5\x2f\xfd";
// Followed by the block size, '1' to '9'.
constexpr std::string_view kBzip2Magic = "BZh";

InputError Corrupt(std::string_view format, std::string_view reason = {}) {
  std::string message = "the " + std::string(format) + " data is corrupt";
  if (!reason.empty()) message += ": " + std::string(reason);
  return InputError(message);
}

InputError Truncated(std::string_view format) {
  return InputError("the " + std::string(format) + " data ends before its end (truncated file?)");
}

// The decoders count bytes in 32 bits; a larger buffer is filled in part.
std::uint32_t Clamp(std::size_t size) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

// The compressed bytes, the ones peeked at first. Once the raw source has
// said it is at its end it is not asked again: a terminal would wait for a
// second end of input.
class CompressedInput {
 public:
  CompressedInput(std::unique_ptr<ByteSource> raw, std::string_view peeked, bool ended)
      : raw_(std::move(raw)),
        buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kInputBytes)),
        peeked_(peeked.size()),
        ended_(ended) {
    std::memcpy(buffer_.get(), peeked.data(), peeked.size());
  }

  std::span<std::uint8_t> Peeked() const { return {buffer_.get(), peeked_}; }

  // The bytes not yet used, `unused` (within the buffer), then as many
  // more as make at least `wanted` bytes in one piece, or all that is left.
  std::span<std::uint8_t> Gather(std::span<const std::uint8_t> unused, std::size_t wanted) {
    std::uint8_t* const start = buffer_.get();
    std::size_t size = unused.size();
    if (size >= wanted) return {start + (unused.data() - start), size};
    if (size > 0) std::memmove(start, unused.data(), size);
    while (size < wanted && !ended_) {
      const std::size_t got = raw_->Read(reinterpret_cast<char*>(start + size), kInputBytes - size);
      ended_ = got == 0;
      size += got;
    }
    return {start, size};
  }

 private:
  std::unique_ptr<ByteSource> raw_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t peeked_;
  bool ended_;
};

class GzipSource final : public ByteSource {
 public:
  explicit GzipSource(CompressedInput input) : input_(std::move(input)) {
    Use(input_.Peeked());
    StartMember();
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    if (size == 0) return 0;
    for (;;) {
      if (state_.block_state == ISAL_BLOCK_FINISH) {
        // Members may follow one another, as cat and bgzip leave them.
        StartMember();
        if (state_.avail_in == 0) return 0;
      }
      state_.next_out = reinterpret_cast<std::uint8_t*>(buffer);
      state_.avail_out = Clamp(size);
      const std::uint32_t unused = state_.avail_in;
      const int status = isal_inflate(&state_);
      if (status != ISAL_DECOMP_OK) throw Corrupt("gzip", Reason(status));
      const auto produced =
          static_cast<std::size_t>(state_.next_out - reinterpret_cast<std::uint8_t*>(buffer));
      if (produced > 0) return produced;
      if (state_.block_state == ISAL_BLOCK_FINISH) continue;
      if (state_.avail_in == 0) {
        Use(input_.Gather({}, 1));
        if (state_.avail_in == 0) throw Truncated("gzip");
      } else if (state_.avail_in == unused) {
        // Room to write and bytes to read, yet nothing moved: rather an
        // error than a loop without end.
        throw Corrupt("gzip");
      }
    }
  }

 private:
  // ISA-L checks a header CRC right only when the whole header comes in
  // one piece, so each member starts with as many bytes as any header but
  // a contrived one takes. It parses the header and checks the member's
  // CRC and length itself.
  void StartMember() {
    Use(input_.Gather({state_.next_in, state_.avail_in}, kMemberStartBytes));
    const std::string_view start(reinterpret_cast<const char*>(state_.next_in),
                                 std::min<std::size_t>(state_.avail_in, kGzipMagic.size()));
    if (!kGzipMagic.starts_with(start))
      throw InputError("the gzip data is followed by bytes that are not gzip");
    std::uint8_t* const next = state_.next_in;
    const std::uint32_t available = state_.avail_in;
    isal_inflate_init(&state_);
    state_.crc_flag = ISAL_GZIP;
    state_.next_in = next;
    state_.avail_in = available;
  }

  void Use(std::span<std::uint8_t> bytes) {
    state_.next_in = bytes.data();
    state_.avail_in = static_cast<std::uint32_t>(bytes.size());
  }

  static std::string_view Reason(int status) {
    switch (status) {
      case ISAL_INVALID_BLOCK: return "invalid block";
      case ISAL_INVALID_SYMBOL: return "invalid code";
      case ISAL_INVALID_LOOKBACK: return "invalid distance";
      case ISAL_INVALID_WRAPPER: return "invalid member header";
      case ISAL_UNSUPPORTED_METHOD: return "unknown compression method";
      case ISAL_INCORRECT_CHECKSUM: return "wrong checksum";
      default: return {};
    }
  }

  CompressedInput input_;
  inflate_state state_{};
};

class ZstdSource final : public ByteSource {
 public:
  explicit ZstdSource(CompressedInput input)
      : input_(std::move(input)),
        context_(ZSTD_createDCtx()),
        in_{input_.Peeked().data(), input_.Peeked().size(), 0} {
    if (!context_) throw std::bad_alloc();
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    if (size == 0) return 0;
    for (;;) {
      ZSTD_outBuffer out{buffer, size, 0};
      const std::size_t consumed = in_.pos;
      // Goes from one frame to the next by itself.
      const std::size_t hint = ZSTD_decompressStream(context_.get(), &out, &in_);
      if (ZSTD_isError(hint)) Fail(hint, frameEnded_);
      // A call with nothing to do answers for the next frame, not the last.
      if (out.pos > 0 || in_.pos > consumed) frameEnded_ = hint == 0;
      if (out.pos > 0) return out.pos;
      if (in_.pos < in_.size) continue;
      const std::span<std::uint8_t> bytes = input_.Gather({}, 1);
      if (bytes.empty()) {
        if (frameEnded_) return 0;
        throw Truncated("zstd");
      }
      in_ = {bytes.data(), bytes.size(), 0};
    }
  }

 private:
  struct Free {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
  };

  [[noreturn]] static void Fail(std::size_t code, bool betweenFrames) {
    if (ZSTD_getErrorCode(code) == ZSTD_error_memory_allocation) throw std::bad_alloc();
    if (betweenFrames && ZSTD_getErrorCode(code) == ZSTD_error_prefix_unknown)
      throw InputError("the zstd data is followed by bytes that are not zstd");
    std::string reason = ZSTD_getErrorName(code);
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    throw Corrupt("zstd", reason);
  }

  CompressedInput input_;
  std::unique_ptr<ZSTD_DCtx, Free> context_;
  ZSTD_inBuffer in_;
  bool frameEnded_ = false;
};

class Bzip2Source final : public ByteSource {
 public:
  explicit Bzip2Source(CompressedInput input) : input_(std::move(input)) {
    Use(input_.Peeked());
    StartStream();
  }
  ~Bzip2Source() override { BZ2_bzDecompressEnd(&stream_); }
  Bzip2Source(const Bzip2Source&) = delete;
  Bzip2Source& operator=(const Bzip2Source&) = delete;

  std::size_t Read(char* buffer, std::size_t size) override {
    if (size == 0) return 0;
    for (;;) {
      if (streamEnded_) {
        // Streams may follow one another, as parallel compressors write them.
        if (stream_.avail_in == 0) Use(input_.Gather({}, 1));
        if (stream_.avail_in == 0) return 0;
        BZ2_bzDecompressEnd(&stream_);
        StartStream();
      }
      stream_.next_out = buffer;
      stream_.avail_out = Clamp(size);
      const int status = BZ2_bzDecompress(&stream_);
      if (status == BZ_STREAM_END) {
        streamEnded_ = true;
      } else if (status == BZ_MEM_ERROR) {
        throw std::bad_alloc();
      } else if (status == BZ_DATA_ERROR_MAGIC) {
        // The first stream's header was seen before this source was chosen.
        throw InputError("the bzip2 data is followed by bytes that are not bzip2");
      } else if (status != BZ_OK) {
        throw Corrupt("bzip2");
      }
      const auto produced = static_cast<std::size_t>(stream_.next_out - buffer);
      if (produced > 0) return produced;
      if (streamEnded_) continue;
      if (stream_.avail_in == 0) {
        Use(input_.Gather({}, 1));
        if (stream_.avail_in == 0) throw Truncated("bzip2");
      }
    }
  }

 private:
  void StartStream() {
    char* const next = stream_.next_in;
    const unsigned available = stream_.avail_in;
    stream_ = {};
    if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) throw std::bad_alloc();
    stream_.next_in = next;
    stream_.avail_in = available;
    streamEnded_ = false;
  }

  void Use(std::span<std::uint8_t> bytes) {
    stream_.next_in = reinterpret_cast<char*>(bytes.data());
    stream_.avail_in = static_cast<unsigned>(bytes.size());
  }

  CompressedInput input_;
  bz_stream stream_{};
  bool streamEnded_ = false;
};

// Text as it is, the peeked bytes first.
class PeekedSource final : public ByteSource {
 public:
  PeekedSource(std::unique_ptr<ByteSource> raw, std::string_view peeked, bool ended)
      : raw_(std::move(raw)), ended_(ended), size_(peeked.size()) {
    std::copy(peeked.begin(), peeked.end(), peeked_.begin());
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    if (next_ < size_) {
      const std::size_t n = std::min(size, size_ - next_);
      std::memcpy(buffer, peeked_.data() + next_, n);
      next_ += n;
      return n;
    }
    return ended_ ? 0 : raw_->Read(buffer, size);
  }

 private:
  std::unique_ptr<ByteSource> raw_;
  std::array<char, kPeekBytes> peeked_{};
  bool ended_;
  std::size_t size_;
  std::size_t next_ = 0;
};

}  // namespace

Compression CompressionOf(std::string_view start) {
  if (start.starts_with(kGzipMagic)) return Compression::kGzip;
  if (start.starts_with(kZstdMagic)) return Compression::kZstd;
  if (start.size() >= kPeekBytes && start.starts_with(kBzip2Magic) && start[kPeekBytes - 1] >= '1' &&
      start[kPeekBytes - 1] <= '9')
    return Compression::kBzip2;
  return Compression::kNone;
}

std::unique_ptr<ByteSource> Decompressing(std::unique_ptr<ByteSource> raw) {
  std::array<char, kPeekBytes> start{};
  std::size_t size = 0;
  bool ended = false;
  while (size < start.size() && !ended) {
    const std::size_t got = raw->Read(start.data() + size, start.size() - size);
    size += got;
    ended = got == 0;
  }
  const std::string_view peeked(start.data(), size);
  switch (CompressionOf(peeked)) {
    case Compression::kGzip:
      return std::make_unique<GzipSource>(CompressedInput(std::move(raw), peeked, ended));
    case Compression::kZstd:
      return std::make_unique<ZstdSource>(CompressedInput(std::move(raw), peeked, ended));
    case Compression::kBzip2:
      return std::make_unique<Bzip2Source>(CompressedInput(std::move(raw), peeked, ended));
    case Compression::kNone:
      break;
  }
  return std::make_unique<PeekedSource>(std::move(raw), peeked, ended);
}

}  // namespace tritree
