#pragma once

#include <cstdio>
#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "tritree/distance_matrix.h"

namespace tritree {

// Text that is not a distance matrix. what() is one line that says what is
// wrong and where, without a program name; record(), name() and
// distance() give the place on their own.
class InputError : public std::runtime_error {
 public:
  InputError(const std::string& message, int record = 0, std::string name = {},
             int distance = 0)
      : std::runtime_error(message), record_(record), name_(std::move(name)), distance_(distance) {}

  // The record (1 to n) where the problem lies; 0 when it lies before the
  // records, in the count.
  int record() const { return record_; }
  // That record's name as read; empty when the record has none yet.
  const std::string& name() const { return name_; }
  // The distance within the record (1 to n); 0 when the problem is not
  // with one distance.
  int distance() const { return distance_; }

 private:
  int record_;
  std::string name_;
  int distance_;
};

// Reads a matrix: the number of taxa n, then n records of a name and n
// distances, separated by any white space. Distances are read at single
// precision; the diagonal is read and ignored; a negative distance is
// missing; each pair whose two entries differ is averaged. Whatever follows
// the last record is not read. Throws InputError for text that is not such
// a matrix and std::system_error when the stream cannot be read.
DistanceMatrix ReadMatrix(std::FILE* stream);
DistanceMatrix ReadMatrix(std::istream& stream);
// Also throws std::system_error when the file cannot be opened.
DistanceMatrix ReadMatrixFile(const std::filesystem::path& path);

// Text quoted for a message, safe on a terminal: printable UTF-8 as it
// stands, every other byte as \xNN, cut after `maxBytes` bytes with "...".
std::string QuotedForMessage(std::string_view text, std::size_t maxBytes = 60);

}  // namespace tritree
