#include "tritree/text_input.h"

#include <memory>

#include "reader/decompress.h"
#include "reader/file_sources.h"

namespace tritree {

std::string ReadWholeText(std::FILE* stream) {
  const std::unique_ptr<ByteSource> source = Decompressing(std::make_unique<FileSource>(stream));
  std::string text;
  constexpr std::size_t kStep = 1 << 20;
  for (;;) {
    const std::size_t size = text.size();
    text.resize(size + kStep);
    const std::size_t got = source->Read(text.data() + size, kStep);
    text.resize(size + got);
    if (got == 0) return text;
  }
}

}  // namespace tritree
