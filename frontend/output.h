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
  // Throws std::system_error when the temporary file cannot be made.
  explicit Output(const std::optional<std::string>& path);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  std::FILE* stream() const { return stream_; }

  // Ends the output of a run: with `keep`, the file takes the text written;
  // otherwise it is left as it was. Returns what went wrong, as a message
  // line without the program's name, or nothing.
  std::optional<std::string> Finish(bool keep);

 private:
  std::optional<std::string> path_;
  std::string temporary_;
  std::string renameTo_;  // the file itself, past any link
  bool inPlace_ = false;
  int interruptSlot_ = -1;  // of RemoveOnInterrupt
  std::FILE* stream_ = stdout;
};

// Closes standard output, which also flushes it and reports the errors
// that some file systems give only at close. Returns what went wrong, as a
// message line without the program's name, or nothing.
std::optional<std::string> CloseStandardOutput();

// Ends a run's outputs: each file as Output::Finish does, then standard
// output. Returns what went wrong, a message line each, in that order.
std::vector<std::string> FinishOutputs(std::initializer_list<Output*> files, bool keep);

}  // namespace tritree
