#pragma once

#include <istream>
#include <set>
#include <string>
#include <vector>

// The include rule as a table: the folders of the tree, which folders each may include from,
// and the headers each offers the others. The build writes it from its own targets (a folder
// per library or program, the folders it links, its public header set); as text, one entry a
// line, '#' starting a comment:
//
//   folder <path>          a folder, "." for the top level (which holds only its own files)
//   uses <folder>...       folders the last folder may include from (the checker follows them on)
//   public <header>...     the last folder's public headers, as paths from the top
//   tests [<folder>]       the last folder holds tests, of <folder>, whose private headers it sees
//   search <path>          a folder, besides the top, that includes are looked up from
//   allow <file> <header>  an include that breaks the rule today, passed over until it is mended

struct TIncludeFolder {
  std::string path;
  std::vector<std::string> uses;
  std::set<std::string> publicHeaders;
  bool tests = false;
  std::string tested;  // empty for tests of no one folder
};

struct TAllowedInclude {
  std::string file;
  std::string header;
};

struct TIncludeTable {
  std::vector<TIncludeFolder> folders;
  std::vector<std::string> searchPaths;
  std::vector<TAllowedInclude> allowed;
};

// Throws std::runtime_error naming the line of a malformed entry.
TIncludeTable ReadIncludeTable(std::istream& in);
