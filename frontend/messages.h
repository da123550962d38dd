#pragma once

#include <optional>
#include <string>

#include "tritree/build.h"

namespace tritree {

// Where a program prints a text.
enum class Destination {
  kMessageStream,  // as it stands, on tritree's standard output or tritree-complete's standard error
  kStandardError,  // as it stands
  kErrorLine,      // as a line "tritree: TEXT" on standard error, "dataset K: " before TEXT with several
};

struct Printed {
  Destination destination;
  std::string text;
};

// What the programs print of their own around a build's messages.
enum class ProgramNotice {
  kAveraged,  // before them: the matrix was not symmetric, and its pairs were averaged
  kNoResult,  // after them: the build gave no result
};

// How the programs print a build's message of the given method, and their
// own notices: the texts and streams they have always printed.
Printed PrintedMessage(const Message& message, Method method);
std::optional<Printed> PrintedNotice(ProgramNotice notice, Method method);

}  // namespace tritree
