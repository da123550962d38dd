#pragma once

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace tritree {

// Where the result goes: standard output, or a file that is written whole
// or not at all. The file's text goes to a temporary file beside it, which
// replaces it only at the end of a run that succeeded, so that a failed run
// never leaves half a result, and a reader of the file never sees one. What
// is not a regular file (a device, a named pipe) is written in place.
class Output {
 public:
  // With `hold`, standard output's text is kept in memory and printed only
  // once every file of the run has been written (FinishOutputs), so that a
  // file that fails leaves nothing printed. Throws std::system_error when
  // the temporary file cannot be made.
  explicit Output(const std::optional<std::string>& path, bool hold = false);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  std::FILE* stream() const { return stream_; }

  // The steps of FinishOutputs. Close flushes and closes a file (its
  // temporary stays, to be renamed or removed) and returns what went wrong;
  // for a temporary file only when `keep`. Discard removes the temporary
  // file, or drops the held text. Commit renames the temporary file over
  // its target, or prints the held text; it returns what went wrong.
  std::optional<std::string> Close(bool keep);
  void Discard();
  std::optional<std::string> Commit();
  bool holdsText() const { return heldText_ != nullptr; }

 private:
  std::optional<std::string> path_;
  std::string temporary_;
  std::string renameTo_;  // the file itself, past any link
  bool inPlace_ = false;
  int interruptSlot_ = -1;  // of RemoveOnInterrupt
  std::FILE* stream_ = stdout;
  char* heldText_ = nullptr;  // of open_memstream
  std::size_t heldSize_ = 0;
};

// Closes standard output, which also flushes it and reports the errors
// that some file systems give only at close. Returns what went wrong, as a
// message line without the program's name, or nothing.
std::optional<std::string> CloseStandardOutput();

// Ends a run's outputs together, all or nothing: every file is written and
// closed first; only when all of them were (and `keep`) is the held text
// printed and standard output closed, and only when that worked too are the
// files renamed over their targets. Otherwise every temporary file is
// removed and every target left as it was. Returns what went wrong, a
// message line each, the files' in order and then standard output's.
std::vector<std::string> FinishOutputs(std::initializer_list<Output*> outputs, bool keep);

// `output` made for `path` (standard output when none, its text held as
// `hold` says): nothing, or the error line that says why it cannot be
// ("cannot write to NAME: why").
std::optional<std::string> OpenOutput(std::optional<Output>& output, const std::optional<std::string>& path,
                                      bool hold = false);

// FinishOutputs, each problem given to `error`: whether there was none.
template <class Error>
bool FinishedOutputs(std::initializer_list<Output*> outputs, bool keep, const Error& error) {
  bool ok = true;
  for (const std::string& problem : FinishOutputs(outputs, keep)) {
    error(problem);
    ok = false;
  }
  return ok;
}

}  // namespace tritree
