// The AFL++ target: one whole run of a program (tritree, or tritree-complete
// when built with TRITREE_AFL_COMPLETE), its main() linked in under the name
// ProgramMain, on the input file that AFL names. The file's first three
// bytes choose the command line (see Arguments); the rest is the input,
// handed over as a file in memory so that the program sees a regular file,
// as with a named FILE. Standard output and standard error go to files in
// memory too, and after the run the harness aborts, which AFL records as a
// crash, when the run broke one of the programs' promises:
//   - the exit status is 0 or 1 (2 only for a bad command line, which the
//     chosen arguments never are);
//   - with a single dataset, a run that ends with status 1 has written no
//     result on standard output (tritree may still print the triangle
//     method's notices there, as it always has);
//   - a run that ends with status 1 says why: a line on standard error, or
//     for tritree's triangle method a notice on standard output;
//   - a run that ends with status 0 wrote a result.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int ProgramMain(int argc, char** argv);

namespace {

#ifdef TRITREE_AFL_COMPLETE
constexpr bool kComplete = true;
#else
constexpr bool kComplete = false;
#endif

// The line --failed-as writes in place of a result: never one itself.
constexpr const char* kFailedLine = "FAILED";

struct Choice {
  std::vector<std::string> arguments;
  bool triangle = false;
  bool severalDatasets = false;
  bool failedAs = false;
};

// Byte 0: the method (mod 5) and the threads (1, 2 or 3); byte 1: the
// layout (none given, or one of six), the datasets (none given, 2, all or
// 3) and --failed-as; byte 2: tritree's --negative-as-zero and --quote=all,
// or tritree-complete's --drop-unplaced and --output-format.
Choice Arguments(unsigned char method, unsigned char layout, unsigned char extra) {
  static const char* const kMethods[] = {"triangle", "nj", "bionj", "mvr", "mvr-fill"};
  static const char* const kLayouts[] = {nullptr, "square", "lower", "upper", "strict", "pairs", "table"};
  static const char* const kDatasets[] = {nullptr, "2", "all", "3"};
  Choice choice;
  std::vector<std::string>& a = choice.arguments;
  a.push_back(kComplete ? "tritree-complete" : "tritree");
  a.push_back("--quiet");
  a.push_back(std::string("--method=") + kMethods[method % 5]);
  choice.triangle = method % 5 == 0;
  a.push_back("--threads=" + std::to_string(1 + (method / 5) % 3));
  if (const char* name = kLayouts[layout % 7]) a.push_back(std::string("--format=") + name);
  if (const char* count = kDatasets[(layout / 7) % 4]) {
    a.push_back(std::string("--datasets=") + count);
    choice.severalDatasets = true;
  }
  if ((layout / 28) % 2 == 1) {
    a.push_back(std::string("--failed-as=") + kFailedLine);
    choice.failedAs = true;
  }
  if (kComplete) {
    if (extra & 1) a.push_back("--drop-unplaced");
    if (const char* name = kLayouts[(extra >> 1) % 7]) a.push_back(std::string("--output-format=") + name);
  } else {
    if (extra & 1) a.push_back("--negative-as-zero");
    if (extra & 2) a.push_back("--quote=all");
  }
  return choice;
}

int MemoryFile(const char* name) {
  const int fd = memfd_create(name, 0);
  if (fd < 0) {
    std::perror("memfd_create");
    std::_Exit(3);
  }
  return fd;
}

std::string Contents(int fd) {
  std::string text;
  char block[4096];
  for (off_t at = 0;;) {
    const ssize_t got = pread(fd, block, sizeof block, at);
    if (got <= 0) break;
    text.append(block, static_cast<std::size_t>(got));
    at += got;
  }
  return text;
}

// Whether standard output holds a result: for tritree a Newick line, for
// tritree-complete any line; never the line of --failed-as.
bool HasResult(const std::string& out) {
  std::size_t from = 0;
  while (from < out.size()) {
    std::size_t end = out.find('\n', from);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(from, end - from);
    from = end + 1;
    if (line == kFailedLine) continue;
    if (kComplete) return true;
    // The triangle method's notice of an averaged matrix ends in a blank,
    // not a newline: the tree follows it on the same line.
    line.erase(0, line.find_first_not_of(' '));
    if (!line.empty() && line.front() == '(' && line.back() == ';') return true;
  }
  return false;
}

[[noreturn]] void Broken(int stderrCopy, const std::string& what, int status, const std::string& out,
                         const std::string& err) {
  const std::string text = "afl harness: " + what + " (status " + std::to_string(status) + ")\n--- stdout\n" +
                           out.substr(0, 2000) + "\n--- stderr\n" + err.substr(0, 2000) + "\n";
  if (write(stderrCopy, text.data(), text.size()) < 0) {
  }
  std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s INPUT (the selector bytes, then the program's input)\n", argv[0]);
    return 3;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < 3) return 0;
  Choice choice = Arguments(static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]),
                            static_cast<unsigned char>(bytes[2]));

  const int input = MemoryFile("input");
  if (write(input, bytes.data() + 3, bytes.size() - 3) != static_cast<ssize_t>(bytes.size() - 3)) return 3;
  choice.arguments.push_back("/proc/self/fd/" + std::to_string(input));

  const int out = MemoryFile("stdout");
  const int err = MemoryFile("stderr");
  const int stderrCopy = dup(STDERR_FILENO);
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);

  std::vector<char*> args;
  for (std::string& argument : choice.arguments) args.push_back(argument.data());
  args.push_back(nullptr);
  const int status = ProgramMain(static_cast<int>(args.size() - 1), args.data());
  std::fflush(stdout);
  std::fflush(stderr);

  const std::string printed = Contents(out);
  const std::string errors = Contents(err);
  // For triage: TRITREE_AFL_SHOW=1 shows the command line and what it printed.
  if (std::getenv("TRITREE_AFL_SHOW")) {
    std::string shown;
    for (std::size_t k = 0; k + 1 < choice.arguments.size(); ++k) shown += choice.arguments[k] + ' ';
    shown += "INPUT\n--- status " + std::to_string(status) + "\n--- stdout\n" + printed + "--- stderr\n" + errors;
    if (write(stderrCopy, shown.data(), shown.size()) < 0) {
    }
  }
  if (status != 0 && status != 1) Broken(stderrCopy, "exit status not 0 or 1", status, printed, errors);
  if (status == 1 && !choice.severalDatasets && HasResult(printed))
    Broken(stderrCopy, "a result on standard output of a failed run", status, printed, errors);
  const bool toldOnStdout = !kComplete && choice.triangle && !choice.failedAs && !printed.empty();
  if (status == 1 && errors.empty() && !toldOnStdout)
    Broken(stderrCopy, "a failed run that says nothing", status, printed, errors);
  if (status == 0 && !HasResult(printed)) Broken(stderrCopy, "a run with status 0 and no result", status, printed, errors);
  return 0;
}
