// The AFL++ target: one whole run of a program (tritree; tritree-complete
// when built with TRITREE_AFL_COMPLETE; tritree-support with
// TRITREE_AFL_SUPPORT), its main() linked in under the name ProgramMain, on
// the input file that AFL names. The file's first three bytes choose the
// command line (see Arguments and SupportArguments); the rest is the input,
// handed over as a file in memory so that the program sees a regular file,
// as with a named FILE (or as standard input, when the selector says so).
// Built with TRITREE_AFL_LAYOUT=5 or 6, tritree always reads a pair list or
// a table, and the selector's layout byte chooses --similarity and
// --max-taxa instead. For tritree-support the input is the main tree's line
// (up to the first newline) and then the replicate trees, or the replicates
// alone for --consensus. Standard output and standard error go to files in
// memory too, and after the run the harness aborts, which AFL records as a
// crash, when the run broke one of the programs' promises:
//   - the exit status is 0 or 1 (2 only for a bad command line, which the
//     chosen arguments never are);
//   - with a single dataset, a run that ends with status 1 has written no
//     result on standard output (tritree may still print the triangle
//     method's notices there, as it always has); tritree-support's failed
//     run writes nothing there at all;
//   - a run that ends with status 1 says why: a line on standard error, or
//     for tritree's triangle method a notice on standard output;
//     tritree-support's standard error then ends in a line of its own name;
//   - a run that ends with status 0 wrote a result; tritree-support's is
//     exactly one Newick line;
//   - with -o (tritree and tritree-support, when the selector says so; the
//     file first holds a line "old"), the result goes to the file and not
//     to standard output; a failed run leaves the file as it was (or, for
//     tritree, holding no result: --failed-as's line or the trees of the
//     datasets before the failure); no temporary file is left beside it.

#include <dirent.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

int ProgramMain(int argc, char** argv);

namespace {

#ifdef TRITREE_AFL_COMPLETE
constexpr bool kComplete = true;
#else
constexpr bool kComplete = false;
#endif
#ifdef TRITREE_AFL_SUPPORT
constexpr bool kSupport = true;
#else
constexpr bool kSupport = false;
#endif
// The layout every run reads (an index of kLayouts), or 0 for the
// selector's choice.
#ifdef TRITREE_AFL_LAYOUT
constexpr int kFixedLayout = TRITREE_AFL_LAYOUT;
#else
constexpr int kFixedLayout = 0;
#endif

// The line --failed-as writes in place of a result: never one itself.
constexpr const char* kFailedLine = "FAILED";

struct Choice {
  std::vector<std::string> arguments;
  bool triangle = false;
  bool severalDatasets = false;
  bool failedAs = false;
  // tritree-support: the input holds no main tree; the replicates are read
  // from standard input.
  bool consensus = false;
  bool replicatesOnStdin = false;
  // -o FOLDER/out.nwk.
  bool output = false;
};

// Byte 0: the method (mod 5) and the threads (1, 2 or 3); byte 1: the
// layout (none given, or one of six), the datasets (none given, 2, all or
// 3) and --failed-as; byte 2: tritree's --negative-as-zero, --quote=all
// and -o (bits 0, 1, 2), or tritree-complete's --drop-unplaced and
// --output-format. With a fixed
// layout, byte 1 chooses the datasets (mod 4), --failed-as (bit 2),
// --similarity (none, percent, fraction: byte / 8 mod 3) and a --max-taxa
// of 6 (byte / 24 mod 2).
Choice Arguments(unsigned char method, unsigned char layout, unsigned char extra) {
  static const char* const kMethods[] = {"triangle", "nj", "bionj", "mvr", "mvr-fill"};
  static const char* const kLayouts[] = {nullptr, "square", "lower", "upper", "strict", "pairs", "table"};
  static const char* const kDatasets[] = {nullptr, "2", "all", "3"};
  static const char* const kSimilarities[] = {nullptr, "percent", "fraction"};
  Choice choice;
  std::vector<std::string>& a = choice.arguments;
  a.push_back(kComplete ? "tritree-complete" : "tritree");
  a.push_back("--quiet");
  a.push_back(std::string("--method=") + kMethods[method % 5]);
  choice.triangle = method % 5 == 0;
  a.push_back("--threads=" + std::to_string(1 + (method / 5) % 3));
  const char* datasets = nullptr;
  if (kFixedLayout != 0) {
    a.push_back(std::string("--format=") + kLayouts[kFixedLayout]);
    datasets = kDatasets[layout % 4];
    choice.failedAs = (layout / 4) % 2 == 1;
    if (const char* kind = kSimilarities[(layout / 8) % 3]) a.push_back(std::string("--similarity=") + kind);
    if ((layout / 24) % 2 == 1) a.push_back("--max-taxa=6");
  } else {
    if (const char* name = kLayouts[layout % 7]) a.push_back(std::string("--format=") + name);
    datasets = kDatasets[(layout / 7) % 4];
    choice.failedAs = (layout / 28) % 2 == 1;
  }
  if (datasets) {
    a.push_back(std::string("--datasets=") + datasets);
    choice.severalDatasets = true;
  }
  if (choice.failedAs) a.push_back(std::string("--failed-as=") + kFailedLine);
  if (kComplete) {
    if (extra & 1) a.push_back("--drop-unplaced");
    if (const char* name = kLayouts[(extra >> 1) % 7]) a.push_back(std::string("--output-format=") + name);
  } else {
    if (extra & 1) a.push_back("--negative-as-zero");
    if (extra & 2) a.push_back("--quote=all");
    choice.output = (extra & 4) != 0;
  }
  return choice;
}

// tritree-support. Byte 0: --metric (none given, fbp, tbe: mod 3), or
// --consensus=majority (byte / 3 mod 4 == 3), and the threads (1, 2 or 3:
// byte / 12 mod 3); byte 1: --root (none, midpoint, outgroup:A,
// outgroup:A,B: mod 4), --percent (bit 2) and --quote=all (bit 3); byte 2:
// the replicates read from standard input (bit 0) and -o (bit 1).
Choice SupportArguments(unsigned char metric, unsigned char shape, unsigned char extra) {
  static const char* const kMetrics[] = {nullptr, "fbp", "tbe"};
  static const char* const kRoots[] = {nullptr, "midpoint", "outgroup:A", "outgroup:A,B"};
  Choice choice;
  std::vector<std::string>& a = choice.arguments;
  a.push_back("tritree-support");
  choice.consensus = (metric / 3) % 4 == 3;
  if (choice.consensus) {
    a.push_back("--consensus=majority");
  } else if (const char* name = kMetrics[metric % 3]) {
    a.push_back(std::string("--metric=") + name);
  }
  a.push_back("--threads=" + std::to_string(1 + (metric / 12) % 3));
  if (const char* where = kRoots[shape % 4]) a.push_back(std::string("--root=") + where);
  if (shape & 4) a.push_back("--percent");
  if (shape & 8) a.push_back("--quote=all");
  choice.replicatesOnStdin = (extra & 1) != 0;
  choice.output = (extra & 2) != 0;
  return choice;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

int MemoryFile(const char* name) {
  const int fd = memfd_create(name, 0);
  if (fd < 0) {
    std::perror("memfd_create");
    std::_Exit(3);
  }
  return fd;
}

// A file in memory holding `text`, read from its start.
int MemoryFileOf(const char* name, std::string_view text) {
  const int fd = MemoryFile(name);
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(3);
  if (lseek(fd, 0, SEEK_SET) != 0) std::_Exit(3);
  return fd;
}

std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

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

// Whether `out` is one Newick line, as tritree-support writes its tree.
bool OneNewickLine(const std::string& out) {
  return out.size() >= 3 && out.find('\n') == out.size() - 1 && out[out.size() - 2] == ';';
}

// Whether `err` ends in a whole line of tritree-support's own.
bool EndsInOwnLine(const std::string& err) {
  if (err.empty() || err.back() != '\n') return false;
  const std::size_t start = err.find_last_of('\n', err.size() - 2);
  const std::size_t from = start == std::string::npos ? 0 : start + 1;
  return err.compare(from, 17, "tritree-support: ") == 0 && err.size() - 1 > from + 17;
}

// The folder of -o's file: one for each fuzzer (the forkserver is every
// run's parent), emptied before each run, since a run killed for taking
// too long leaves its files behind.
std::string OutputFolder() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/tritree-afl-" + std::to_string(static_cast<long>(getppid()));
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    std::perror(folder.c_str());
    std::_Exit(3);
  }
  for (const std::string& name : FilesIn(folder)) unlink((folder + "/" + name).c_str());
  return folder;
}

constexpr const char* kOldOutput = "old\n";

[[noreturn]] void Broken(int stderrCopy, const std::string& what, int status, const std::string& out,
                         const std::string& err) {
  const std::string text = "afl harness: " + what + " (status " + std::to_string(status) + ")\n--- stdout\n" +
                           out.substr(0, 2000) + "\n--- stderr\n" + err.substr(0, 2000) + "\n";
  if (write(stderrCopy, text.data(), text.size()) < 0) {
  }
  std::abort();
}

// The promises of a run with -o.
void CheckOutput(const Choice& choice, const std::string& folder, int stderrCopy, int status,
                 const std::string& printed, const std::string& errors) {
  const std::vector<std::string> left = FilesIn(folder);
  if (left.size() != 1 || left[0] != "out.nwk")
    Broken(stderrCopy, "-o left " + std::to_string(left.size()) + " files in its folder", status, printed, errors);
  const std::string written = FileText(folder + "/out.nwk");
  const bool kept = written == kOldOutput;
  if (!kept && written.starts_with(kOldOutput))
    Broken(stderrCopy, "-o added to the old file", status, printed, "-o: " + written);
  if (kSupport) {
    if (!printed.empty()) Broken(stderrCopy, "standard output written with -o", status, printed, errors);
    if (status == 1 && !kept) Broken(stderrCopy, "-o replaced by a failed run", status, printed, "-o: " + written);
    if (status == 1 && !EndsInOwnLine(errors))
      Broken(stderrCopy, "a failed run that does not end in a line saying why", status, printed, errors);
    if (status == 0 && !OneNewickLine(written))
      Broken(stderrCopy, "-o holds not one Newick line after status 0", status, printed, "-o: " + written);
    return;
  }
  if (HasResult(printed)) Broken(stderrCopy, "a result on standard output with -o", status, printed, errors);
  if (status == 1 && !choice.severalDatasets && HasResult(written))
    Broken(stderrCopy, "-o holds a result of a failed run", status, printed, "-o: " + written);
  if (status == 1 && errors.empty() && !(choice.triangle && !printed.empty()))
    Broken(stderrCopy, "a failed run that says nothing", status, printed, errors);
  if (status == 0 && !HasResult(written))
    Broken(stderrCopy, "-o holds no result after status 0", status, printed, "-o: " + written);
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
  const auto byte = [&](int k) { return static_cast<unsigned char>(bytes[static_cast<std::size_t>(k)]); };
  Choice choice = kSupport ? SupportArguments(byte(0), byte(1), byte(2)) : Arguments(byte(0), byte(1), byte(2));
  const std::string_view rest = std::string_view(bytes).substr(3);

  if (kSupport) {
    std::string_view replicates = rest;
    if (!choice.consensus) {
      const std::size_t newline = rest.find('\n');
      const std::string_view tree = rest.substr(0, newline);
      replicates = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
      choice.arguments.push_back("--tree=" + FdPath(MemoryFileOf("tree", tree)));
    }
    const int fd = MemoryFileOf("replicates", replicates);
    if (choice.replicatesOnStdin) {
      dup2(fd, STDIN_FILENO);
      choice.arguments.push_back("--replicates=-");
    } else {
      choice.arguments.push_back("--replicates=" + FdPath(fd));
    }
  } else {
    choice.arguments.push_back(FdPath(MemoryFileOf("input", rest)));
  }

  std::string folder;
  if (choice.output) {
    folder = OutputFolder();
    std::ofstream(folder + "/out.nwk") << kOldOutput;
    choice.arguments.insert(choice.arguments.begin() + 1, "--output=" + folder + "/out.nwk");
  }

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
    for (const std::string& argument : choice.arguments) shown += argument + ' ';
    shown += "\n--- status " + std::to_string(status) + "\n--- stdout\n" + printed + "--- stderr\n" + errors;
    if (write(stderrCopy, shown.data(), shown.size()) < 0) {
    }
  }
  if (status != 0 && status != 1) Broken(stderrCopy, "exit status not 0 or 1", status, printed, errors);
  if (choice.output) {
    CheckOutput(choice, folder, stderrCopy, status, printed, errors);
    for (const std::string& name : FilesIn(folder)) unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
    return 0;
  }
  if (kSupport) {
    if (status == 1 && !printed.empty())
      Broken(stderrCopy, "standard output written by a failed run", status, printed, errors);
    if (status == 1 && !EndsInOwnLine(errors))
      Broken(stderrCopy, "a failed run that does not end in a line saying why", status, printed, errors);
    if (status == 0 && !OneNewickLine(printed))
      Broken(stderrCopy, "a run with status 0 and not one Newick line", status, printed, errors);
    return 0;
  }
  if (status == 1 && !choice.severalDatasets && HasResult(printed))
    Broken(stderrCopy, "a result on standard output of a failed run", status, printed, errors);
  const bool toldOnStdout = !kComplete && choice.triangle && !choice.failedAs && !printed.empty();
  if (status == 1 && errors.empty() && !toldOnStdout)
    Broken(stderrCopy, "a failed run that says nothing", status, printed, errors);
  if (status == 0 && !HasResult(printed)) Broken(stderrCopy, "a run with status 0 and no result", status, printed, errors);
  return 0;
}
