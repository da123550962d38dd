// The one table of what the programs print for each message: the triangle
// method keeps the texts and streams that tritree has always printed, byte
// for byte; the neighbor-joining family prints every message as a line on
// standard error, like the programs' own errors, so that standard output
// holds nothing but results.

#include "frontend/messages.h"

#include <string>
#include <variant>

namespace tritree {
namespace {

enum class Family { kTriangle, kNeighborJoining };

Family FamilyOf(Method method) {
  return method == Method::kTriangle ? Family::kTriangle : Family::kNeighborJoining;
}

using Kind = Message::Kind;
using Topic = std::variant<Kind, ProgramNotice>;

// A fixed text, or one made from the message.
struct Row {
  Family family;
  Topic topic;
  Destination destination;
  const char* fixed;
  std::string (*made)(const Message& message) = nullptr;
};

std::string LeftOut(const Message& message) {
  const Message::Taxon& taxon = message.taxa.at(0);
  return "WARNING: " + std::to_string(taxon.index + 1) + " " + taxon.name + " cannot be placed in the tree! ";
}
std::string Notice(const Message& message) { return "notice: " + message.text(); }

// A topic without a row for the family prints nothing when it is the
// programs' own, and its plain text as an error line when it is a message.
const Row kRows[] = {
    {Family::kTriangle, ProgramNotice::kAveraged, Destination::kMessageStream,
     "The matrix is not symmetric\n The matrix  is not symmetric.\n "},
    {Family::kTriangle, Kind::kTaxonLeftOut, Destination::kStandardError, nullptr, LeftOut},
    {Family::kTriangle, Kind::kTooFewYtTaxa, Destination::kMessageStream, "WARNING: less than 3 sequences in Yt "},
    {Family::kTriangle, Kind::kNoEdgeFound, Destination::kStandardError, "ERROR 100 !! \n"},
    {Family::kTriangle, Kind::kDistanceNotANumber, Destination::kStandardError,
     "EXIT: Error, the distance matrix is not symetrical!\n"},
    {Family::kTriangle, ProgramNotice::kNoResult, Destination::kMessageStream,
     "Warning: impossible to compute phylogenetic tree !\n"},

    {Family::kNeighborJoining, ProgramNotice::kAveraged, Destination::kErrorLine,
     "the matrix is not symmetric: pairs whose two entries differ were averaged"},
    {Family::kNeighborJoining, Kind::kSingleKnownDistance, Destination::kErrorLine, nullptr, Notice},
    {Family::kNeighborJoining, Kind::kNoCommonPartner, Destination::kErrorLine, nullptr, Notice},
};

const Row* RowOf(Method method, Topic topic) {
  for (const Row& row : kRows)
    if (row.family == FamilyOf(method) && row.topic == topic) return &row;
  return nullptr;
}

}  // namespace

Printed PrintedMessage(const Message& message, Method method) {
  const Row* row = RowOf(method, message.kind);
  if (!row) return {Destination::kErrorLine, message.text()};
  return {row->destination, row->made ? row->made(message) : row->fixed};
}

std::optional<Printed> PrintedNotice(ProgramNotice notice, Method method) {
  const Row* row = RowOf(method, notice);
  if (!row) return std::nullopt;
  return Printed{row->destination, row->fixed};
}

}  // namespace tritree
