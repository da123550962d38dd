// yardstick FILE: the plain reader the program's time is measured against.
// Reads the file in large blocks and converts every number with
// std::from_chars into an array of doubles; the first token of each record
// (the name) is skipped. Prints the sum of the numbers, so that nothing can
// be optimised away.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* file = std::fopen(argv[1], "rb");
  if (!file) return 2;
  constexpr std::size_t kBlock = std::size_t{1} << 24;
  std::vector<char> buffer(kBlock + 256);
  std::vector<double> values;
  std::size_t kept = 0, n = 0, field = 0;
  bool first = true;
  for (;;) {
    const std::size_t got = std::fread(buffer.data() + kept, 1, kBlock, file);
    const std::size_t end = kept + got;
    const bool last = got == 0;
    std::size_t pos = 0;
    for (;;) {
      while (pos < end && static_cast<unsigned char>(buffer[pos]) <= ' ') ++pos;
      std::size_t stop = pos;
      while (stop < end && static_cast<unsigned char>(buffer[stop]) > ' ') ++stop;
      if (stop == end && !last) break;  // the token may go on in the next block
      if (pos == stop) break;
      if (first) {
        std::from_chars(buffer.data() + pos, buffer.data() + stop, n);
        values.reserve(n * n);
        first = false;
      } else if (field++ % (n + 1) != 0) {
        double value = 0;
        std::from_chars(buffer.data() + pos, buffer.data() + stop, value);
        values.push_back(value);
      }
      pos = stop;
    }
    kept = end - pos;
    std::memmove(buffer.data(), buffer.data() + pos, kept);
    if (last) break;
  }
  double sum = 0;
  for (double v : values) sum += v;
  std::printf("%zu values, sum %.17g\n", values.size(), sum);
  return 0;
}
