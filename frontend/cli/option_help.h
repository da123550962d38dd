#pragma once

#include <span>
#include <string>
#include <vector>

#include "frontend/cli/argument_text.h"
#include "frontend/cli/option_table.h"
#include "tritree/names.h"

namespace tritree::cli {

// The options' entries of a help text, in the table's order: each option
// from column 3 (its letter) or 7 (its long name), its description from
// column 27, wrapped between words within 80 columns. An option that
// reaches column 26 is followed by two blanks.
std::string OptionsHelp(std::span<const OptionEntry> table);

// A table's names for a help text, each with its gloss and the first
// marked as the default: "a (what a is, the default) or b (what b is)".
template <class Value>
std::string GlossedNames(std::span<const Named<Value>> table) {
  std::vector<std::string> glossed;
  for (std::size_t k = 0; k < table.size(); ++k)
    glossed.push_back(std::string(table[k].name) + " (" + std::string(table[k].gloss) +
                      (k == 0 ? ", the default)" : ")"));
  return OneOf(glossed);
}

}  // namespace tritree::cli
