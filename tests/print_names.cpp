// Prints names in hexadecimal, one a line, so that a script compares them
// byte for byte whatever they hold:
//   print_names matrix FILE   the taxa of the matrix in FILE, as the
//                             library's reader reads them, in input order
//   print_names newick FILE   the leaves of the one Newick tree in FILE, as
//                             the library's Newick reader reads them, in
//                             preorder
// Exit status 1, with the error on standard error, when FILE does not read.

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "tritree/newick.h"
#include "tritree/read.h"

namespace {

void PrintHex(std::string_view name) {
  for (unsigned char c : name) std::printf("%02x", c);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::string_view(argv[1]) != "matrix" && std::string_view(argv[1]) != "newick")) {
    std::fprintf(stderr, "usage: print_names matrix|newick FILE\n");
    return 2;
  }
  try {
    if (std::string_view(argv[1]) == "matrix") {
      const tritree::DistanceMatrix matrix = tritree::ReadMatrixFile(argv[2]);
      for (const std::string& name : matrix.names()) PrintHex(name);
    } else {
      std::ifstream file(argv[2], std::ios::binary);
      const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
      const tritree::Tree tree = tritree::ReadNewick(text);
      for (int leaf : tree.leaves()) PrintHex(tree.node(leaf).name);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
