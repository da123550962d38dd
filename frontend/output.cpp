#include "frontend/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "frontend/interrupted_output.h"
#include "tritree/read.h"

namespace tritree {
namespace {

std::string Reason(int error) { return error != 0 ? std::string(": ") + std::strerror(error) : ""; }

std::string Quoted(const std::string& path) { return QuotedForMessage(path, std::string::npos); }

// mkstemp makes the file private; the result keeps the mode of the file it
// replaces, or gets what a new file would.
mode_t ModeOfReplacement(const struct stat* existing) {
  if (existing != nullptr) return existing->st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

Output::Output(const std::optional<std::string>& path, bool hold) : path_(path) {
  if (!path_) {
    if (hold) stream_ = open_memstream(&heldText_, &heldSize_);
    if (stream_ == nullptr) throw std::system_error(errno, std::generic_category());
    return;
  }
  struct stat existing;
  const bool exists = stat(path_->c_str(), &existing) == 0;
  // A link to nothing is refused as a path in a missing folder would be:
  // writing through it would create a file where the user may not expect one,
  // and replacing it would break the link.
  struct stat link;
  if (!exists && lstat(path_->c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    throw std::system_error(ENOENT, std::generic_category());
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device, a pipe or the like is written in place: renaming over it
    // would replace it with a file.
    stream_ = std::fopen(path_->c_str(), "wb");
    if (stream_ == nullptr) throw std::system_error(errno, std::generic_category());
    inPlace_ = true;
    return;
  }
  // A link keeps pointing where it did: the file it names is replaced.
  std::string target = *path_;
  if (exists) {
    if (char* resolved = realpath(path_->c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  // Beside the file, so that the rename stays within one file system.
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  temporary_ = directory + "." + base + ".XXXXXX";
  renameTo_ = target;
  int descriptor;
  {
    const InterruptsHeld held;
    descriptor = mkstemp(temporary_.data());
    if (descriptor < 0) throw std::system_error(errno, std::generic_category());
    interruptSlot_ = RemoveOnInterrupt(temporary_.c_str());
  }
  fchmod(descriptor, ModeOfReplacement(exists ? &existing : nullptr));
  stream_ = fdopen(descriptor, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    close(descriptor);
    unlink(temporary_.c_str());
    ForgetOnInterrupt(interruptSlot_);
    throw std::system_error(error, std::generic_category());
  }
}

Output::~Output() {
  Close(false);
  Discard();
}

std::optional<std::string> Output::Close(bool keep) {
  if (stream_ == nullptr || stream_ == stdout) return std::nullopt;
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (!path_) {
    // The held text: closing its stream sets heldText_ and heldSize_.
    if (std::fclose(stream) == 0) return std::nullopt;
    return "cannot write to standard output" + Reason(errno);
  }
  const bool written = std::fflush(stream) == 0 && !std::ferror(stream) &&
                       (inPlace_ || fsync(fileno(stream)) == 0);
  const int writeError = written ? 0 : errno;
  const bool closed = std::fclose(stream) == 0;
  const int closeError = closed ? 0 : errno;
  if ((written && closed) || (!keep && !inPlace_)) return std::nullopt;
  return "cannot write to " + Quoted(*path_) + Reason(written ? closeError : writeError);
}

void Output::Discard() {
  std::free(heldText_);
  heldText_ = nullptr;
  if (temporary_.empty()) return;
  unlink(temporary_.c_str());
  ForgetOnInterrupt(interruptSlot_);
  temporary_.clear();
}

std::optional<std::string> Output::Commit() {
  if (heldText_ != nullptr) {
    std::fwrite(heldText_, 1, heldSize_, stdout);
    std::free(heldText_);
    heldText_ = nullptr;
    return std::nullopt;
  }
  if (temporary_.empty()) return std::nullopt;
  if (std::rename(temporary_.c_str(), renameTo_.c_str()) == 0) {
    ForgetOnInterrupt(interruptSlot_);
    temporary_.clear();
    return std::nullopt;
  }
  const int error = errno;
  Discard();
  return "cannot write to " + Quoted(*path_) + Reason(error);
}

std::optional<std::string> CloseStandardOutput() {
  // After a failed write errno still holds its reason: nothing since has
  // been a call that fails.
  const bool failedBefore = std::ferror(stdout) != 0;
  const int reasonBefore = failedBefore ? errno : 0;
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  if (closed && !failedBefore) return std::nullopt;
  const int reason = !closed && errno != 0 ? errno : reasonBefore;
  return "cannot write to standard output" + Reason(reason);
}

std::vector<std::string> FinishOutputs(std::initializer_list<Output*> outputs, bool keep) {
  std::vector<std::string> problems;
  for (Output* output : outputs)
    if (auto problem = output->Close(keep)) problems.push_back(std::move(*problem));
  bool whole = keep && problems.empty();
  // The held text (standard output's) is printed once the files are known
  // good; the files are renamed once standard output is too.
  if (whole)
    for (Output* output : outputs)
      if (output->holdsText()) output->Commit();
  if (auto problem = CloseStandardOutput()) {
    problems.push_back(std::move(*problem));
    whole = false;
  }
  for (Output* output : outputs) {
    if (!whole) {
      output->Discard();
    } else if (auto problem = output->Commit()) {
      problems.push_back(std::move(*problem));
      whole = false;  // the rest are left as they were
    }
  }
  return problems;
}

std::optional<std::string> OpenOutput(std::optional<Output>& output, const std::optional<std::string>& path,
                                      bool hold) {
  try {
    output.emplace(path, hold);
    return std::nullopt;
  } catch (const std::system_error& error) {
    return "cannot write to " + (path ? Quoted(*path) : std::string("standard output")) + ": " +
           error.code().message();
  }
}

}  // namespace tritree
