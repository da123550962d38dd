// newick_cat FILE...: reads every tree of the files with the library's
// Newick reader and writes each back with WriteNewick to standard output:
// the yardstick of the support benchmark, the least a program that reads
// the replicates must do.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tritree/newick.h"

int main(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    std::ifstream file(argv[k], std::ios::binary);
    if (!file) {
      std::perror(argv[k]);
      return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    try {
      tritree::NewickReader reader(text);
      while (const std::optional<tritree::Tree> tree = reader.Next()) {
        const std::string line = tritree::WriteNewick(*tree) + '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
      }
    } catch (const tritree::NewickError& error) {
      std::fprintf(stderr, "newick_cat: %s: %s\n", argv[k], error.what());
      return 1;
    }
  }
  return 0;
}
