// print_tree: prints the triangle insertion tree of the distance matrix in
// the file named by its argument, as one Newick line.

#include <iostream>
#include <system_error>
#include <utility>

#include <tritree/tritree.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: print_tree MATRIX-FILE\n";
    return 1;
  }
  try {
    tritree::DistanceMatrix matrix = tritree::ReadMatrixFile(argv[1]);
    const tritree::TreeResult result = tritree::BuildTriangleTree(std::move(matrix));
    for (const tritree::Message& message : result.messages) {
      const bool error = message.severity == tritree::Message::Severity::kError;
      std::cerr << (error ? "error: " : "note: ") << message.text() << '\n';
    }
    if (!result.tree) {
      std::cerr << "no tree\n";
      return 1;
    }
    std::cout << tritree::WriteNewick(*result.tree) << '\n';
    return 0;
  } catch (const tritree::InputError& error) {
    std::cerr << error.what() << '\n';
  } catch (const std::system_error& error) {
    std::cerr << error.what() << '\n';
  }
  return 1;
}
