/*
 * Turns the table's text into a TIncludeTable in one pass, a line at a time. The entries uses,
 * public and tests change the folder read last, so their place in the text matters, while search
 * and allow may stand anywhere. Only the form of an entry is checked here, not whether its folders
 * or files exist.
 */
#include "IncludeTable.h"

#include <sstream>
#include <stdexcept>

namespace {

std::vector<std::string> Words(const std::string& line) {
  // Without a '#', find gives npos and substr keeps the whole line.
  std::istringstream stream(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  for (std::string word; stream >> word;) {
    words.push_back(word);
  }
  return words;
}

}  // namespace

TIncludeTable ReadIncludeTable(std::istream& in) {
  TIncludeTable table;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counted before blank lines are skipped, so messages give the line's place in the text.
    ++number;
    const std::vector<std::string> words = Words(line);
    if (words.empty()) {
      continue;
    }
    const std::string& key = words[0];
    const std::vector<std::string> args(words.begin() + 1, words.end());
    const auto fail = [number](const std::string& what) {
      throw std::runtime_error("include table line " + std::to_string(number) + ": " + what);
    };
    if (key == "folder") {
      if (args.size() != 1) {
        fail("folder takes one path");
      }
      table.folders.push_back({args[0], {}, {}, false, {}});
    } else if (key == "search") {
      table.searchPaths.insert(table.searchPaths.end(), args.begin(), args.end());
    } else if (key == "allow") {
      if (args.size() != 2) {
        fail("allow takes a file and a header");
      }
      table.allowed.push_back({args[0], args[1]});
    } else if (key == "uses" || key == "public" || key == "tests") {
      if (table.folders.empty()) {
        fail(key + " before any folder");
      }
      // Fetched anew for each line, since a later push_back may move the folders.
      TIncludeFolder& folder = table.folders.back();
      if (key == "uses") {
        folder.uses.insert(folder.uses.end(), args.begin(), args.end());
      } else if (key == "public") {
        folder.publicHeaders.insert(args.begin(), args.end());
      } else if (args.size() > 1) {
        fail("tests takes at most one folder");
      } else {
        folder.tests = true;
        // A later tests entry for the same folder replaces this one.
        folder.tested = args.empty() ? "" : args[0];
      }
    } else {
      fail("unknown entry '" + key + "'");
    }
  }
  return table;
}
