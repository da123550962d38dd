#pragma once

#include <memory>

#include "byte_source.h"

namespace tritree {

// Temporary pass-through until the decoders land.
inline std::unique_ptr<ByteSource> Decompressing(std::unique_ptr<ByteSource> raw) { return raw; }

}  // namespace tritree
