// tritree-support's run, once its command line is parsed: the main tree's
// branches labelled with their support among the replicates, or the
// replicates' majority-rule consensus, written as asked.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "frontend/output.h"
#include "frontend/run/tree_file.h"
#include "frontend/run/tree_writing.h"
#include "frontend/support_options.h"
#include "tritree/newick.h"
#include "tritree/read.h"
#include "tritree/support.h"
#include "tritree/text_input.h"
#include "tritree/thread_pool.h"

namespace tritree {
namespace {

// File names are shown whole in messages: their end tells them apart.
constexpr std::size_t kWhole = std::string_view::npos;
// Replicates read and compared at a time: enough for the threads, few
// enough that a batch of large trees takes little memory beside the text.
constexpr std::size_t kBatch = 16;

void Error(const std::string& problem) { std::fprintf(stderr, "tritree-support: %s\n", problem.c_str()); }

// A file's whole text, and its name as messages give it.
struct Text {
  std::string name;
  std::string bytes;
};

// The file's text, decompressed if it is compressed. Prints what went
// wrong and returns nothing when the file cannot be read.
std::optional<Text> ReadText(const std::string& path) {
  Text text;
  struct Close {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Close> opened;
  std::FILE* file = stdin;
  if (path == "-") {
    text.name = "standard input";
  } else {
    text.name = QuotedForMessage(path, kWhole);
    opened.reset(std::fopen(path.c_str(), "rb"));
    if (opened == nullptr) {
      Error("cannot open " + text.name + ": " + std::strerror(errno));
      return std::nullopt;
    }
    file = opened.get();
  }
  try {
    text.bytes = ReadWholeText(file);
  } catch (const InputError& error) {
    Error(text.name + ": " + error.what());
    return std::nullopt;
  } catch (const std::system_error& error) {
    Error("cannot read " + text.name + ": " + error.code().message());
    return std::nullopt;
  }
  return text;
}

// Writes the tree to -o or standard output as the command asks; false,
// with the error printed, when it cannot be rooted so or written.
bool WriteTree(const SupportCommand& command, const Tree& tree) {
  const TreeLine written = WrittenAsAsked(tree, TreeWritingOf(command));
  if (written.error) {
    Error(*written.error);
    return false;
  }
  std::optional<Output> output;
  if (const auto problem = OpenOutput(output, command.output)) {
    Error(*problem);
    return false;
  }
  std::fwrite(written.line.data(), 1, written.line.size(), output->stream());
  return FinishedOutputs({&*output}, true, [&](const std::string& problem) { Error(problem); });
}

// The replicates' file, to be read once or `again`; nothing, with the
// error printed, when it cannot be opened.
std::unique_ptr<TreeFile> OpenTrees(const std::string& path, bool again) {
  try {
    return std::make_unique<TreeFile>(path, again);
  } catch (const std::system_error& error) {
    const std::string name = path == "-" ? "standard input" : QuotedForMessage(path, kWhole);
    Error((path == "-" ? "cannot read " : "cannot open ") + name + ": " + error.code().message());
    return nullptr;
  }
}

// Runs `read`, which reads the trees of `file`; false, with the error
// printed, when a tree cannot be read or compared.
template <class Read>
bool Reading(const TreeFile& file, const Read& read) {
  try {
    read();
    return true;
  } catch (const NewickError& error) {
    Error(file.name() + ": " + error.what());
  } catch (const SupportError& error) {
    Error(file.name() + ": " + error.what());
  } catch (const InputError& error) {
    Error(file.name() + ": " + error.what());
  } catch (const std::system_error& error) {
    Error("cannot read " + file.name() + ": " + error.code().message());
  }
  return false;
}

// Adds every tree of the replicates to the support, a batch at a time.
void AddReplicates(TreeFile& replicates, BranchSupport& support) {
  std::vector<Tree> batch;
  for (bool more = true; more;) {
    batch.clear();
    while (batch.size() < kBatch) {
      std::optional<Tree> tree = replicates.Next();
      if (!tree) {
        more = false;
        break;
      }
      batch.push_back(std::move(*tree));
    }
    support.Add(batch);
  }
}

int Support(const SupportCommand& command, ThreadPool& pool) {
  const std::optional<Text> mainText = ReadText(*command.tree);
  if (!mainText) return 1;
  std::optional<Tree> main;
  try {
    main = ReadNewick(mainText->bytes);
  } catch (const NewickError& error) {
    Error(mainText->name + ": " + error.what());
    return 1;
  }
  std::optional<BranchSupport> support;
  try {
    support.emplace(*main, SupportOptions{.metric = command.metric, .pool = &pool});
  } catch (const std::invalid_argument& error) {
    Error(mainText->name + ": " + error.what());
    return 1;
  }
  const std::unique_ptr<TreeFile> replicates = OpenTrees(*command.replicates, false);
  if (!replicates || !Reading(*replicates, [&] { AddReplicates(*replicates, *support); })) return 1;
  const SupportResult result = support->Result();
  for (const Message& message : result.messages) Error(message.text());
  if (result.replicates == 0) {
    Error(replicates->name() + " holds no tree");
    return 1;
  }
  if (result.counted == 0) return 1;
  return WriteTree(command, LabelledWithSupport(*main, result, {.percent = command.percent})) ? 0 : 1;
}

int Consensus(const SupportCommand& command, ThreadPool& pool) {
  const std::unique_ptr<TreeFile> text = OpenTrees(*command.replicates, true);
  if (!text) return 1;
  ConsensusResult result;
  if (!Reading(*text, [&] { result = MajorityConsensus(*text, {.percent = command.percent}, {.pool = &pool}); }))
    return 1;
  for (const Message& message : result.messages) Error(message.text());
  if (result.trees == 0) {
    Error(text->name() + " holds no tree");
    return 1;
  }
  if (!result.tree) return 1;
  return WriteTree(command, *result.tree) ? 0 : 1;
}

}  // namespace

int RunSupport(const SupportCommand& command) {
  ThreadPool pool(command.threads);
  return command.consensus ? Consensus(command, pool) : Support(command, pool);
}

}  // namespace tritree
