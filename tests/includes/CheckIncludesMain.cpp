#include <exception>
#include <fstream>
#include <iostream>

#include "IncludeCheck.h"
#include "IncludeTable.h"

// flipside_check_includes <top of the tree> <include table>: lists every breach of the include
// rule; exits 1 on any, 2 where it cannot check.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: flipside_check_includes <top of the tree> <include table>\n";
    return 2;
  }
  std::ifstream in(argv[2]);
  if (!in) {
    std::cerr << "flipside_check_includes: cannot read " << argv[2] << '\n';
    return 2;
  }
  try {
    const TIncludeReport report = CheckIncludes(argv[1], ReadIncludeTable(in));
    for (const std::string& fault : report.faults) {
      std::cout << fault << '\n';
    }
    std::cout << "include rule: " << report.files << " files, " << report.includes
              << " includes of the tree's own files, " << report.faults.size() << " faults\n";
    return report.faults.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "flipside_check_includes: " << e.what() << '\n';
    return 2;
  }
}
