#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "reader/file_sources.h"

namespace tritree {

enum class Compression { kNone, kGzip, kZstd, kBzip2 };

// The bytes at the start of a text that tell whether it is compressed.
constexpr std::size_t kCompressionMagicBytes = 4;

// The compression that the first kCompressionMagicBytes of a text announce.
Compression CompressionOf(std::string_view start);

// The bytes of `raw` as text: gzip, zstd and bzip2 data, told by their first
// bytes, come out decompressed, with every member, frame or stream that
// follows the first one; anything else comes out as it is. Only the first
// few bytes are read ahead, so pipes and standard input work. Compressed
// data that is corrupt or cut short throws InputError; a read error of
// `raw` comes through as the std::system_error it is.
std::unique_ptr<ByteSource> Decompressing(std::unique_ptr<ByteSource> raw);

}  // namespace tritree
