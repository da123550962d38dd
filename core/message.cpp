// The messages of the builds: each kind's severity and its plain text.

#include <cstddef>
#include <string>
#include <utility>

#include "core/message_of.h"
#include "tritree/quoted.h"
#include "tritree/support.h"

namespace tritree {
namespace {

using Kind = Message::Kind;

std::string Quoted(const Message::Taxon& taxon) { return QuotedForMessage(taxon.name); }

// The named taxa, then how many more the count holds: "A, B and C" (or
// "A, B, C" without `andBeforeLast`), or "A, B and 3" followed by `more`.
std::string Listed(const Message& message, bool andBeforeLast, const char* more) {
  std::string listed;
  const std::size_t named = message.taxa.size();
  const bool all = message.count <= static_cast<long>(named);
  for (std::size_t k = 0; k < named; ++k) {
    if (k > 0) listed += andBeforeLast && all && k + 1 == named ? " and " : ", ";
    listed += Quoted(message.taxa[k]);
  }
  if (!all) listed += " and " + std::to_string(message.count - static_cast<long>(named)) + more;
  return listed;
}

}  // namespace

Message MessageOf(Kind kind, std::vector<Message::Taxon> taxa, long count, long number) {
  Message::Severity severity = Message::Severity::kError;
  switch (kind) {
    case Kind::kTaxonLeftOut:
    case Kind::kTaxaLeftOutOfConsensus:
      severity = Message::Severity::kWarning;
      break;
    case Kind::kSingleKnownDistance:
    case Kind::kNoCommonPartner:
    case Kind::kReplicateSkipped:
    case Kind::kTreeSkipped:
      severity = Message::Severity::kNotice;
      break;
    case Kind::kDistanceNotANumber:
    case Kind::kTooFewTaxa:
    case Kind::kDisconnected:
    case Kind::kTooFewYtTaxa:
    case Kind::kNoEdgeFound:
    case Kind::kNoReplicateCounted:
    case Kind::kNoTreeCounted:
    case Kind::kNoSharedTaxon:
      break;
  }
  return Message{severity, kind, std::move(taxa), count, number};
}

std::string Message::text() const {
  const auto taxon = [this](std::size_t k) { return k < taxa.size() ? Quoted(taxa[k]) : "?"; };
  const std::string fewest = std::to_string(kFewestSupportTaxa);
  switch (kind) {
    case Kind::kDistanceNotANumber:
      return "the distance between " + taxon(0) + " and " + taxon(1) + " is not a number";
    case Kind::kTooFewTaxa:
      return "a tree needs at least two taxa; the matrix has " + std::to_string(count);
    case Kind::kDisconnected:
      return "the known distances split the taxa into " + std::to_string(count) +
             " parts with no known distance between them: " + Listed(*this, true, " more taxa") +
             " are each in a different part";
    case Kind::kTooFewYtTaxa:
      return "too few taxa have all their distances to one another known: " + std::to_string(count) +
             " were found, and a tree starts from three";
    case Kind::kNoEdgeFound:
      return taxon(0) + " cannot be inserted between " + taxon(1) + " and " + taxon(2) +
             ": no edge of the tree holds the point its distances give";
    case Kind::kTaxonLeftOut:
      return taxon(0) + " cannot be placed in the tree: too few of its distances are known";
    case Kind::kSingleKnownDistance:
      return std::to_string(count) +
             (count == 1 ? " taxon has a single known distance, so its place in the tree rests on that one distance: "
                         : " taxa have a single known distance each, so the place of each in the tree rests on that "
                           "one distance: ") +
             Listed(*this, false, " more");
    case Kind::kNoCommonPartner:
      return "no two nodes left to join have a known distance to a common third one (first when " +
             std::to_string(count) + " nodes were left); the closest known pairs are joined instead";
    case Kind::kReplicateSkipped:
      return "replicate " + std::to_string(number) + " holds " + std::to_string(count) +
             " of the main tree's taxa, fewer than " + fewest + ": skipped";
    case Kind::kNoReplicateCounted:
      return "no replicate holds " + fewest + " of the main tree's taxa";
    case Kind::kTreeSkipped:
      return "tree " + std::to_string(number) + " holds " + std::to_string(count) + " taxa, fewer than " + fewest +
             ": skipped";
    case Kind::kTaxaLeftOutOfConsensus:
      return (count == 1 ? std::string("a taxon is not in every tree and is left out of the consensus: ")
                         : std::to_string(count) + " taxa are not in every tree and are left out of the consensus: ") +
             Listed(*this, false, " more");
    case Kind::kNoTreeCounted:
      return "no tree holds " + fewest + " taxa";
    case Kind::kNoSharedTaxon:
      return "no taxon is in every tree";
  }
  return "";
}

}  // namespace tritree
