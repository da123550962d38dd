#pragma once

#include <cstdio>
#include <string>

#pragma GCC visibility push(default)
namespace tritree {

// The whole text of a stream, for inputs read at once, such as Newick
// files: gzip, zstd and bzip2 data, told by their first bytes, come out
// decompressed (every member, frame or stream of them); anything else
// comes out as it is. Throws InputError (tritree/read.h) for compressed
// data that is corrupt or cut short, and std::system_error when the stream
// cannot be read.
std::string ReadWholeText(std::FILE* stream);

}  // namespace tritree
#pragma GCC visibility pop
