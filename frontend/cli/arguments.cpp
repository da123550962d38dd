#include "frontend/cli/arguments.h"

#include <getopt.h>

#include "frontend/cli/argument_text.h"
#include "frontend/cli/near_options.h"

namespace tritree::cli {
namespace {

// getopt_long's code of a long option with no letter: past every char.
constexpr int kFirstLongCode = 256;

int CodeOf(std::size_t index, const OptionEntry& option) {
  return option.letter != 0 ? option.letter : kFirstLongCode + static_cast<int>(index);
}

// getopt_long's tables: the long options, ending with the empty entry, and
// the short ones, after a ':' that makes a missing value ':' rather than '?'.
struct GetoptTables {
  std::vector<option> longOptions;
  std::string shortOptions = ":";
};

GetoptTables TablesOf(std::span<const OptionEntry> table, std::vector<std::string>& names) {
  GetoptTables tables;
  names.reserve(table.size());
  for (std::size_t k = 0; k < table.size(); ++k) {
    const OptionEntry& entry = table[k];
    names.emplace_back(entry.name);
    tables.longOptions.push_back(
        {names.back().c_str(), entry.value.empty() ? no_argument : required_argument, nullptr, CodeOf(k, entry)});
    if (entry.letter != 0) tables.shortOptions += std::string(1, entry.letter) + (entry.value.empty() ? "" : ":");
  }
  tables.longOptions.push_back({nullptr, 0, nullptr, 0});
  return tables;
}

std::size_t IndexOf(int code, std::span<const OptionEntry> table) {
  if (code >= kFirstLongCode) return static_cast<std::size_t>(code - kFirstLongCode);
  std::size_t k = 0;
  while (table[k].letter != code) ++k;
  return k;
}

// "--a or --b", the names in the table's order.
std::string Listed(const std::vector<std::string_view>& names) {
  std::vector<std::string> options;
  for (std::string_view name : names) options.push_back("--" + std::string(name));
  return OneOf(options);
}

// What is wrong with an option that getopt_long refused, `argument` being
// the word it stood in: a known long option given a value it does not take
// (reported with the option's code in optopt, where an unknown one has 0),
// a beginning of several long options, or an unknown option (a short one
// shown alone, as it may share its word with others; a long one perhaps
// followed by a suggestion of a near one).
UsageProblem Refused(std::string_view argument, std::span<const OptionEntry> table) {
  const bool isLong = argument.starts_with("--");
  const std::string_view name = isLong ? argument.substr(2, argument.find('=') - 2) : std::string_view();
  if (optopt != 0 && isLong && argument.find('=') != std::string_view::npos) {
    for (std::size_t k = 0; k < table.size(); ++k)
      if (CodeOf(k, table[k]) == optopt && table[k].value.empty())
        return {"the option \"--" + std::string(table[k].name) + "\" takes no value"};
  }
  if (optopt > 0 && optopt < kFirstLongCode) return {"unknown option \"-" + std::string(1, static_cast<char>(optopt)) + "\""};
  if (const auto begun = OptionsBegunBy(name, table); !name.empty() && begun.size() > 1)
    return {"the option \"--" + Shown(name) + "\" is ambiguous: it could be " + Listed(begun)};
  return {"unknown option \"" + Shown(argument) + "\"", isLong ? Suggestion(name, table) : ""};
}

bool Accepts(const Choices& choices, std::string_view value) {
  for (std::string_view name : choices.names)
    if (name == value) return true;
  return choices.names.empty();
}

}  // namespace

Arguments ReadArguments(std::span<const OptionEntry> table, const std::vector<char*>& arguments) {
  std::vector<std::string> names;
  const GetoptTables tables = TablesOf(table, names);
  // getopt_long permutes the words it reads, and reads argv[0] as the name.
  std::vector<char*> words = {const_cast<char*>("")};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const int count = static_cast<int>(words.size());
  words.push_back(nullptr);
  Arguments read;
  opterr = 0;
  optind = 0;  // 0 starts getopt afresh, as each reading must
  for (;;) {
    const int code = getopt_long(count, words.data(), tables.shortOptions.c_str(), tables.longOptions.data(), nullptr);
    if (code == -1) break;
    const std::string_view word = words[static_cast<std::size_t>(optind - 1)];
    if (code == ':') {
      read.problem = {"the option \"" + Shown(word) + "\" needs a value"};
      return read;
    }
    if (code == '?') {
      read.problem = Refused(word, table);
      return read;
    }
    const std::size_t index = IndexOf(code, table);
    const std::string value = optarg != nullptr ? optarg : "";
    if (!Accepts(table[index].choices, value)) {
      read.problem = {"--" + std::string(table[index].name) + " must be " + table[index].choices.list + ", not \"" +
                      Shown(value) + "\""};
      return read;
    }
    read.options.push_back({index, value});
  }
  for (int k = optind; k < count; ++k) read.operands.emplace_back(words[static_cast<std::size_t>(k)]);
  return read;
}

bool IsOption(std::string_view argument, std::span<const OptionEntry> table) {
  if (argument.size() < 2 || argument[0] != '-') return false;
  if (argument[1] != '-') {
    for (const OptionEntry& option : table)
      if (option.letter == argument[1]) return true;
    return false;
  }
  const std::string_view name = argument.substr(2, argument.find('=') - 2);
  if (name.empty()) return argument == "--";
  return !OptionsBegunBy(name, table).empty();
}

}  // namespace tritree::cli
