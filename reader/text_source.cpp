#include "text_source.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>

namespace tritree {

std::size_t TextSource::Read(char* buffer, std::size_t size) {
  const std::size_t got = std::min<std::uint64_t>(size, text_.size() - position_);
  std::copy_n(text_.data() + position_, got, buffer);
  position_ += got;
  Report();
  return got;
}

void TextSource::MoveTo(std::uint64_t position) {
  position_ = std::min<std::uint64_t>(position, text_.size());
  Report();
}

std::optional<MappedFile> MappedFile::Of(std::FILE* stream) {
  const int descriptor = fileno(stream);
  struct stat status;
  if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const off_t start = ftello(stream);
  if (start < 0 || start >= status.st_size) return std::nullopt;
  const auto size = static_cast<std::size_t>(status.st_size);
  void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
  if (mapping == MAP_FAILED) return std::nullopt;
  return MappedFile(mapping, size, static_cast<std::size_t>(start));
}

MappedFile::~MappedFile() {
  if (mapping_ != nullptr) munmap(mapping_, size_);
}

}  // namespace tritree
