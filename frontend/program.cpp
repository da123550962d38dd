#include "program.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "check_alloc.h"
#include "tritree/read.h"

namespace tritree {
namespace {

// File names are shown whole in messages: their end tells them apart.
constexpr std::size_t kWhole = std::string_view::npos;

// Where the matrix comes from, as messages name it.
struct Input {
  std::FILE* stream = stdin;
  std::string name = "standard input";
  // Why standard input is read although a file was named; empty otherwise.
  std::string fallback;
};

// The named file, or standard input when there is none or it cannot be
// opened. A name that opens but cannot be read, such as a directory, is
// reported as a read error, not replaced by standard input.
Input OpenInput(int argc, char** argv) {
  Input input;
  if (argc < 2) return input;
  if (std::FILE* file = std::fopen(argv[1], "rb")) {
    input.stream = file;
    input.name = QuotedForMessage(argv[1], kWhole);
  } else {
    const int reason = errno;
    input.fallback = " (standard input was read because " + QuotedForMessage(argv[1], kWhole) +
                     " cannot be opened: " + std::strerror(reason) + ")";
  }
  return input;
}

// The matrix, or nothing after printing why the input is not one.
std::optional<DistanceMatrix> ReadInput(const Input& input) {
  try {
    return ReadMatrix(input.stream);
  } catch (const InputError& error) {
    std::fprintf(stderr, "tritree: %s%s\n", error.what(), input.fallback.c_str());
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "tritree: cannot read %s: %s%s\n", input.name.c_str(),
                 error.code().message().c_str(), input.fallback.c_str());
  }
  return std::nullopt;
}

void Print(const Message& message) {
  std::FILE* stream = message.stream == Message::Stream::kOutput ? stdout : stderr;
  std::fwrite(message.text.data(), 1, message.text.size(), stream);
}

// Everything after reading: the notices, the build, its messages and its
// result.
int BuildAndReport(DistanceMatrix matrix, Build build) {
  if (matrix.averaged()) {
    std::fputs("The matrix is not symmetric", stdout);
    std::fputs("\n The matrix  is not symmetric.\n ", stdout);
  }
  const Built built = build(std::move(matrix));
  for (const Message& message : built.report.messages) Print(message);
  if (!built.writeResult) {
    std::fputs("Warning: impossible to compute phylogenetic tree !\n", stdout);
    return 1;
  }
  built.writeResult(stdout);
  return 0;
}

// A result that did not reach its reader is a failure, not a success.
// Closing flushes what is buffered and also reports the errors that some
// file systems only give at close.
int CloseOutput(int status) {
  // After a failed write errno still holds its reason: nothing since has
  // been a call that fails.
  const bool failedBefore = std::ferror(stdout) != 0;
  const int reasonBefore = failedBefore ? errno : 0;
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  if (closed && !failedBefore) return status;
  const int reason = !closed && errno != 0 ? errno : reasonBefore;
  std::fprintf(stderr, "tritree: cannot write to standard output%s%s\n", reason != 0 ? ": " : "",
               reason != 0 ? std::strerror(reason) : "");
  return 1;
}

}  // namespace

int RunProgram(int argc, char** argv, Build build) {
  // A reader that went away is a failed write like any other: reported,
  // with status 1, rather than a silent death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  return check_alloc([&] {
    const Input input = OpenInput(argc, argv);
    std::optional<DistanceMatrix> matrix = ReadInput(input);
    if (!matrix) return 1;
    return CloseOutput(BuildAndReport(std::move(*matrix), build));
  });
}

}  // namespace tritree
