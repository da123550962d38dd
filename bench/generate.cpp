// generate KIND N SEED: writes a distance matrix of N taxa of the given kind
// to standard output, in the program's input format, six decimals a value.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "matrix_generator.h"

int main(int argc, char** argv) {
  using namespace tritree::bench;
  Kind kind;
  if (argc != 4 || !KindFromName(argv[1], kind)) {
    std::fputs("usage: generate KIND N SEED\nkinds:", stderr);
    for (Kind k : AllKinds()) std::fprintf(stderr, " %s", std::string(KindName(k)).c_str());
    std::fputs("\n", stderr);
    return 2;
  }
  const int n = std::atoi(argv[2]);
  const MatrixGenerator generator(n, kind, std::strtoull(argv[3], nullptr, 10));
  std::printf("%d\n", n);
  std::vector<double> row;
  std::string line;
  char number[64];
  for (int i = 0; i < n; ++i) {
    generator.Row(i, row);
    line.assign(1, 'T').append(std::to_string(i + 1));
    for (double d : row) {
      const auto end = std::to_chars(number, number + sizeof number, d, std::chars_format::fixed, 6).ptr;
      line += ' ';
      line.append(number, end);
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return 0;
}
