#include "reader/text_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace tritree {

std::size_t PlacedSource::Read(char* buffer, std::size_t size) {
  const std::size_t got = position_ < this->size() ? ReadAt(position_, buffer, size) : 0;
  position_ += got;
  Report();
  return got;
}

void PlacedSource::MoveTo(std::uint64_t position) {
  position_ = std::min(position, size());
  Report();
}

std::size_t TextSource::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const {
  if (offset >= text_.size()) return 0;
  const std::size_t got = std::min<std::uint64_t>(size, text_.size() - offset);
  std::copy_n(text_.data() + offset, got, buffer);
  return got;
}

std::unique_ptr<RegularFileSource> RegularFileSource::Of(std::FILE* stream,
                                                         std::function<void(std::uint64_t)> progress) {
  const int descriptor = fileno(stream);
  struct stat status;
  if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  const off_t start = ftello(stream);
  if (start < 0 || start >= status.st_size) return nullptr;
  return std::unique_ptr<RegularFileSource>(
      new RegularFileSource(descriptor, static_cast<std::uint64_t>(start),
                            static_cast<std::uint64_t>(status.st_size - start), std::move(progress)));
}

std::size_t RegularFileSource::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t part = pread(descriptor_, buffer + got, size - got, static_cast<off_t>(start_ + offset + got));
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) throw std::system_error(errno, std::generic_category());
    if (part == 0) break;
    got += static_cast<std::size_t>(part);
  }
  return got;
}

}  // namespace tritree
