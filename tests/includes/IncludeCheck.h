#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "IncludeTable.h"

struct TIncludeReport {
  std::size_t files = 0;
  std::size_t includes = 0;         // of the tree's own files
  std::vector<std::string> faults;  // each "file:line: what", or "include table: what"
};

// Reads every source and header of the table's folders under `root` and reports each breach of
// the include rule: an include from a folder the file's folder may not use, an include of
// another folder's private header, an include of a test file outside the tests, and every
// include cycle between files, a header and its source counting as one. Faults of the table
// itself (unknown or cyclic uses, missing public headers, allowed includes that no longer occur)
// are reported too.
TIncludeReport CheckIncludes(const std::filesystem::path& root, const TIncludeTable& table);
