// The words of the messages: the library's plain texts, and what the
// programs print of each kind for each method, which must stay the bytes
// they have always printed.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frontend/messages.h"
#include "tritree/build.h"
#include "tritree/message.h"

namespace tritree {
namespace {

using Kind = Message::Kind;
using Severity = Message::Severity;

// Gives taxa numbered from 0 and named "a", "b", "c" and so on. Names are single letters counted
// up from 'a', so count should stay within 26.
std::vector<Message::Taxon> Taxa(int count) {
  std::vector<Message::Taxon> taxa;
  for (int t = 0; t < count; ++t) taxa.push_back({t, std::string(1, static_cast<char>('a' + t))});
  return taxa;
}

TEST(Message, PlainTextsListTheirTaxaAndCounts) {
  struct Case {
    Message message;
    const char* text;
  };
  // The number after the taxa is the full count, which may exceed the taxa listed: 14 parts with 2
  // listed gives "12 more taxa", and 5 with 2 gives "3 more". When the list covers the count, the
  // last name is joined with "and" instead. A count of 1 switches the sentence to the singular.
  const Case cases[] = {
      {{Severity::kError, Kind::kDistanceNotANumber, Taxa(2)}, R"(the distance between "a" and "b" is not a number)"},
      {{Severity::kError, Kind::kDisconnected, Taxa(3), 3},
       R"(the known distances split the taxa into 3 parts with no known distance between them: "a", "b" and "c" are each in a different part)"},
      {{Severity::kError, Kind::kDisconnected, Taxa(2), 14},
       R"(the known distances split the taxa into 14 parts with no known distance between them: "a", "b" and 12 more taxa are each in a different part)"},
      {{Severity::kNotice, Kind::kSingleKnownDistance, Taxa(1), 1},
       R"(1 taxon has a single known distance, so its place in the tree rests on that one distance: "a")"},
      {{Severity::kNotice, Kind::kSingleKnownDistance, Taxa(2), 5},
       R"(5 taxa have a single known distance each, so the place of each in the tree rests on that one distance: "a", "b" and 3 more)"},
      {{Severity::kError, Kind::kNoEdgeFound, Taxa(3)},
       R"("a" cannot be inserted between "b" and "c": no edge of the tree holds the point its distances give)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message.text(), c.text);
}

TEST(PrintedMessage, KeepsEachProgramsBytesAndStreams) {
  struct Case {
    Message message;
    Method method;
    Destination destination;
    // Owns its characters, because some expected texts are built from text() while the table is
    // filled and a plain pointer to them would dangle.
    std::string text;
  };
  // The index 4 is printed as 5: the triangle method's text numbers taxa from 1.
  const Message leftOut{Severity::kWarning, Kind::kTaxonLeftOut, {{4, "T5"}}};
  // Used with two methods below: the triangle method replaces the message by fixed words, while
  // BioNJ prints the plain text unchanged.
  const Message notANumber{Severity::kError, Kind::kDistanceNotANumber, Taxa(2)};
  const Message noCommonPartner{Severity::kNotice, Kind::kNoCommonPartner, {}, 7};
  // Trailing blanks and absent newlines are part of the expected bytes. For the triangle method
  // the severity does not decide the wording or the stream: a kError about too few taxa in Yt
  // prints "WARNING:" to the message stream. In the other methods' cases an error is the bare text
  // and a notice gets the prefix "notice: ".
  const Case cases[] = {
      {leftOut, Method::kTriangle, Destination::kStandardError, "WARNING: 5 T5 cannot be placed in the tree! "},
      {{Severity::kError, Kind::kTooFewYtTaxa, {}, 2}, Method::kTriangle, Destination::kMessageStream,
       "WARNING: less than 3 sequences in Yt "},
      {{Severity::kError, Kind::kNoEdgeFound, Taxa(3)}, Method::kTriangle, Destination::kStandardError,
       "ERROR 100 !! \n"},
      {notANumber, Method::kTriangle, Destination::kStandardError,
       "EXIT: Error, the distance matrix is not symetrical!\n"},
      {notANumber, Method::kBioNJ, Destination::kErrorLine, notANumber.text()},
      {{Severity::kError, Kind::kTooFewTaxa, {}, 1}, Method::kNeighborJoining, Destination::kErrorLine,
       "a tree needs at least two taxa; the matrix has 1"},
      {noCommonPartner, Method::kFilledMinimumVariance, Destination::kErrorLine,
       "notice: " + noCommonPartner.text()},
  };
  for (const Case& c : cases) {
    // Names the case by its expected text, since both checks below fail on the same lines for
    // every case.
    SCOPED_TRACE(c.text);
    const Printed printed = PrintedMessage(c.message, c.method);
    EXPECT_EQ(printed.destination, c.destination);
    EXPECT_EQ(printed.text, c.text);
  }
}

TEST(PrintedNotice, OnlyTheTriangleMethodPrintsAFailureLine) {
  const std::optional<Printed> averaged = PrintedNotice(ProgramNotice::kAveraged, Method::kTriangle);
  // ASSERT rather than EXPECT, because the lines below dereference the optional.
  ASSERT_TRUE(averaged);
  EXPECT_EQ(averaged->destination, Destination::kMessageStream);
  // The sentence stands twice with different spacing and ends in a blank; an edit that tidies it
  // breaks the comparison.
  EXPECT_EQ(averaged->text, "The matrix is not symmetric\n The matrix  is not symmetric.\n ");
  const std::optional<Printed> failed = PrintedNotice(ProgramNotice::kNoResult, Method::kTriangle);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->text, "Warning: impossible to compute phylogenetic tree !\n");
  // Goes through Methods() instead of a written list, so a method added there is held to the same
  // rule: no line for a missing result, and the averaging notice on the error line.
  for (Method method : Methods()) {
    if (method == Method::kTriangle) continue;
    EXPECT_FALSE(PrintedNotice(ProgramNotice::kNoResult, method));
    ASSERT_TRUE(PrintedNotice(ProgramNotice::kAveraged, method));
    EXPECT_EQ(PrintedNotice(ProgramNotice::kAveraged, method)->destination, Destination::kErrorLine);
  }
}

}  // namespace
}  // namespace tritree
