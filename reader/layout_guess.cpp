#include "reader/layout_guess.h"

#include "reader/lookahead_tokens.h"
#include "reader/record_reader.h"
#include "reader/taxon_count.h"
#include "reader/text_source.h"
#include "reader/token_reader.h"

namespace tritree {
namespace {

// Whether the start of a text reads as a matrix in `layout`. The recorded
// text is decompressed already, so it goes straight to the tokens.
bool ReadsAs(Layout layout, const RecordingSource& recording, int failedRecord) {
  TextSource text(recording.recorded(), {});
  TokenReader reader(text);
  LookaheadTokens tokens(reader);
  try {
    if (const std::optional<int> count = ReadTaxonCount(tokens, true)) ReadRecords(tokens, layout, *count);
    return true;
  } catch (const InputEnds& cut) {
    // Cut short by the end of the recorded start: it explains the text
    // only if it read past the record where the square layout failed.
    return !recording.complete() && cut.record() > failedRecord;
  } catch (const InputError&) {
    return false;
  }
}

}  // namespace

std::optional<Layout> LayoutExplaining(const RecordingSource& recording, int failedRecord) {
  for (const Layout other : {Layout::kLower, Layout::kUpper, Layout::kStrict})
    if (ReadsAs(other, recording, failedRecord)) return other;
  return std::nullopt;
}

}  // namespace tritree
