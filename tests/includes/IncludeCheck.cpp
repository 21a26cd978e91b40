/*
 * Checks the includes of a source tree against a table that says which folders may include from
 * which. CheckIncludes builds a TChecker and calls Run once, which moves the finished report out.
 * Run checks the table's folder uses, assigns files to folders, and then reads each file's
 * directives, since judging an include needs the owner of its target. Reading also fills a graph
 * of includes between units, so cycles are sought after the last file. Faults are collected in the
 * report, so one run can list many of them.
 */
#include "IncludeCheck.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace {

// One include as written: the line counts from 1, and `quoted` decides whether the search begins
// beside the including file.
struct TDirective {
  int line;
  bool quoted;
  std::string name;
};

// One include between two files of the tree, both as paths from the top.
struct TEdge {
  // Keeps the real file, not its unit, so a cycle report can point at a line to edit.
  std::string file;
  int line;
  std::string header;
};

std::string Witness(const TEdge& edge) {
  return edge.file + ":" + std::to_string(edge.line) + " includes " + edge.header;
}

bool IsSource(const fs::path& path) {
  static const std::set<std::string> kExtensions = {".h",   ".hh", ".hpp", ".hxx", ".inc",
                                                    ".inl", ".c",  ".cc",  ".cpp", ".cxx"};
  // The match is case-sensitive and includes the dot; a file without an extension is no source.
  return kExtensions.count(path.extension().string()) != 0;
}

// Whether `file` lies in `folder`: the top level holds only the files directly in it.
bool Holds(const std::string& folder, const std::string& file) {
  if (folder == ".") {
    return file.find('/') == std::string::npos;
  }
  // The slash test keeps src/imaging/a.h out of src/im: the six characters match, but the next is
  // 'a'. The size test comes first so that this next character exists.
  return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 &&
         file[folder.size()] == '/';
}

// A header and its source are one unit of the cycle check: the path without its extension.
std::string Unit(const std::string& file) {
  const fs::path path(file);
  // The parent path stays in, so files of the same name in two folders remain separate units.
  return (path.parent_path() / path.stem()).generic_string();
}

std::string Joined(const std::vector<std::string>& words, const std::string& none) {
  std::string text;
  for (const std::string& word : words) {
    text += (text.empty() ? "" : " ") + word;
  }
  return text.empty() ? none : text;
}

// The code of one line with its comments removed; `inComment` carries a block comment over.
std::string WithoutComments(const std::string& line, bool& inComment) {
  std::string code;
  // Holds the quote character that opened the current literal, or 0 outside one. It starts afresh
  // on each line, unlike `inComment`.
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (inComment) {
      if (c == '*' && next == '/') {
        inComment = false;
        ++i;
      }
    } else if (quote != 0) {
      code += c;
      if (c == '\\') {
        // Copies the escaped character unexamined, so \" does not end the literal.
        code += next;
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '/' && next == '/') {
      // Reached only outside literals, so the slashes in "a//b" stay code.
      break;
    } else if (c == '/' && next == '*') {
      inComment = true;
      ++i;
    } else {
      code += c;
      if (c == '"' || c == '\'') {
        quote = c;
      }
    }
  }
  return code;
}

std::vector<TDirective> ReadDirectives(const fs::path& path) {
  // Captures the opening delimiter and the name. The name must be spelled out, so an include
  // through a macro does not match. Conditional blocks are not evaluated: includes in both
  // branches of an #if are read.
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::ifstream in(path);
  std::vector<TDirective> directives;
  bool inComment = false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const std::string code = WithoutComments(line, inComment);
    std::smatch match;
    // The plain text search spares most lines the slower regular expression.
    if (code.find("include") != std::string::npos && std::regex_search(code, match, kInclude)) {
      directives.push_back({number, match[1] == "\"", match[2]});
    }
  }
  return directives;
}

// Holds the state of a single check. Its maps keep pointers into the table's folders, so the table
// must outlive the checker and stay unchanged.
class TChecker {
 public:
  TChecker(const fs::path& root, const TIncludeTable& table) : root_(root), table_(table) {
    for (const TIncludeFolder& folder : table_.folders) {
      // The first entry of a repeated path stays the one found by name.
      if (!folders_.emplace(folder.path, &folder).second) {
        TableFault("folder " + folder.path + " is listed twice");
      }
    }
  }

  TIncludeReport Run() {
    CheckUses();
    CollectFiles();
    CheckPublicHeaders();
    for (const auto& [file, folder] : owners_) {
      CheckFile(file, *folder);
    }
    CheckCycles();
    // Waits until the files are read, because Allowed marks an entry as used when an include
    // matches it.
    for (std::size_t i = 0; i < table_.allowed.size(); ++i) {
      if (usedAllowances_.count(i) == 0) {
        const TAllowedInclude& allowed = table_.allowed[i];
        TableFault("allow " + allowed.file + " " + allowed.header +
                   ": that include no longer occurs; remove the entry");
      }
    }
    report_.files = owners_.size();
    // The move empties the member, so a checker is good for one run.
    return std::move(report_);
  }

 private:
  void TableFault(const std::string& what) { report_.faults.push_back("include table: " + what); }

  // Gives null for a name the table lacks; callers must test for it.
  const TIncludeFolder* Folder(const std::string& path) const {
    const auto found = folders_.find(path);
    return found == folders_.end() ? nullptr : found->second;
  }

  // Every use names a folder; production code uses no tests; no folders use each other.
  void CheckUses() {
    for (const TIncludeFolder& folder : table_.folders) {
      for (const std::string& use : folder.uses) {
        const TIncludeFolder* used = Folder(use);
        if (used == nullptr) {
          // A bad name is reported here once; the walks further on just pass over it.
          TableFault(folder.path + " uses " + use + ", which is no folder of the table");
        } else if (used->tests && !folder.tests) {
          TableFault(folder.path + " uses the tests in " + use);
        }
      }
      if (folder.tests && !folder.tested.empty() && Folder(folder.tested) == nullptr) {
        TableFault(folder.path + " tests " + folder.tested + ", which is no folder of the table");
      }
    }
    std::map<std::string, int> state;  // 1 on the path being followed, 2 done
    std::vector<std::string> path;
    // Depth-first walk, held in a std::function so that it can call itself. `path` is the chain of
    // folders now open, and meeting one of them again closes a cycle.
    const std::function<void(const TIncludeFolder&)> visit = [&](const TIncludeFolder& folder) {
      state[folder.path] = 1;
      path.push_back(folder.path);
      for (const std::string& use : folder.uses) {
        const TIncludeFolder* used = Folder(use);
        // A finished folder has had its uses followed already, so going in again would only repeat
        // its reports.
        if (used == nullptr || state[use] == 2) {
          continue;
        }
        if (state[use] == 1) {
          // Cuts off the way into the cycle: if A uses B, B uses C and C uses B, the path is A, B,
          // C and the report reads B -> C -> B.
          const auto from = std::find(path.begin(), path.end(), use);
          std::string cycle;
          for (auto it = from; it != path.end(); ++it) {
            cycle += *it + " -> ";
          }
          TableFault("folders use each other: " + cycle + use);
          continue;
        }
        visit(*used);
      }
      path.pop_back();
      state[folder.path] = 2;
    };
    for (const TIncludeFolder& folder : table_.folders) {
      // Starting from each unvisited folder also reaches groups that no other folder uses.
      if (state[folder.path] == 0) {
        visit(folder);
      }
    }
  }

  // Each source and header of the table's folders, in the innermost folder that holds it.
  void CollectFiles() {
    const auto add = [this](const fs::directory_entry& entry) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) {
        return;
      }
      // Relative with forward slashes, the form in which the table's paths are compared.
      const std::string file = entry.path().lexically_relative(root_).generic_string();
      const TIncludeFolder* owner = nullptr;
      for (const TIncludeFolder& folder : table_.folders) {
        // Folders that hold the same file lie inside one another, so the longest path is the
        // innermost: tests/imaging wins over tests.
        if (Holds(folder.path, file) &&
            (owner == nullptr || folder.path.size() > owner->path.size())) {
          owner = &folder;
        }
      }
      if (owner != nullptr) {
        // Nested folders are walked more than once; the map keeps one entry per file.
        owners_[file] = owner;
      }
    };
    for (const TIncludeFolder& folder : table_.folders) {
      // The root is used as it is, since joining "." to it would put "./" before each relative
      // path.
      const fs::path dir = folder.path == "." ? root_ : root_ / folder.path;
      // Tested first because a directory iterator throws on a folder that does not exist.
      if (!fs::is_directory(dir)) {
        TableFault("folder " + folder.path + " is not in the tree");
      } else if (folder.path == ".") {
        std::for_each(fs::directory_iterator(dir), fs::directory_iterator(), add);
      } else {
        std::for_each(fs::recursive_directory_iterator(dir), fs::recursive_directory_iterator(),
                      add);
      }
    }
  }

  void CheckPublicHeaders() {
    for (const TIncludeFolder& folder : table_.folders) {
      for (const std::string& header : folder.publicHeaders) {
        const auto owner = owners_.find(header);
        // A header owned by a nested folder of the table counts as that folder's, so the outer one
        // cannot offer it.
        if (owner == owners_.end() || owner->second != &folder) {
          TableFault("public header " + header + " is no file of " + folder.path);
        }
      }
    }
  }

  // The tree's file that the directive names, as the compiler finds it: a quoted name next to
  // the including file first, then in the search paths; nothing for outside headers.
  std::optional<std::string> Resolve(const std::string& file, const TDirective& directive) const {
    std::vector<fs::path> bases;
    if (directive.quoted) {
      bases.push_back(fs::path(file).parent_path());
    }
    // An empty base stands for the top of the tree, tried before the search paths.
    bases.emplace_back();
    for (const std::string& search : table_.searchPaths) {
      bases.emplace_back(search);
    }
    for (const fs::path& base : bases) {
      // Normalizing folds "a/../b.h" into "b.h", so one header has one spelling and can be found
      // in owners_.
      const fs::path candidate = (root_ / base / directive.name).lexically_normal();
      const std::string relative = candidate.lexically_relative(root_).generic_string();
      // A relative path that begins with ".." has left the tree.
      if (relative.rfind("..", 0) != 0 && fs::is_regular_file(candidate)) {
        return relative;
      }
    }
    return std::nullopt;
  }

  // The folders `folder` may include from: those it uses, and theirs on.
  std::set<std::string> Reachable(const TIncludeFolder& folder) const {
    std::set<std::string> reached;
    std::vector<const TIncludeFolder*> pending = {&folder};
    while (!pending.empty()) {
      const TIncludeFolder* next = pending.back();
      pending.pop_back();
      for (const std::string& use : next->uses) {
        const TIncludeFolder* used = Folder(use);
        // A folder is queued only when first reached, so the walk ends even if the folders use
        // each other. If A uses B and B uses C, A gets B and C.
        if (used != nullptr && reached.insert(use).second) {
          pending.push_back(used);
        }
      }
    }
    return reached;
  }

  bool Allowed(const TEdge& edge) {
    for (std::size_t i = 0; i < table_.allowed.size(); ++i) {
      if (table_.allowed[i].file == edge.file && table_.allowed[i].header == edge.header) {
        // Besides answering, this records the entry for the check of stale ones in Run. The search
        // stops at the first match, so a duplicate entry is reported as unused.
        usedAllowances_.insert(i);
        return true;
      }
    }
    return false;
  }

  void CheckFile(const std::string& file, const TIncludeFolder& folder) {
    const std::set<std::string> reachable = Reachable(folder);
    for (const TDirective& directive : ReadDirectives(root_ / file)) {
      const std::optional<std::string> header = Resolve(file, directive);
      if (!header) {
        continue;
      }
      // Counted before the allowances, so the total includes allowed includes.
      ++report_.includes;
      const TEdge edge{file, directive.line, *header};
      // An allowed include is excused twice: from the folder rule and from the cycle graph.
      if (Allowed(edge)) {
        continue;
      }
      if (Unit(file) != Unit(*header)) {
        // emplace keeps the first include found between two units as the witness. The edge is
        // recorded even if the include also breaks the folder rule.
        edges_[Unit(file)].emplace(Unit(*header), edge);
      }
      if (const std::string fault = Breach(folder, reachable, *header); !fault.empty()) {
        report_.faults.push_back(file + ":" + std::to_string(directive.line) + ": includes " +
                                 *header + ", " + fault);
      }
    }
  }

  // What is wrong with `folder` including `header`, or nothing.
  std::string Breach(const TIncludeFolder& folder, const std::set<std::string>& reachable,
                     const std::string& header) const {
    // The tests below run from the broadest permission to the narrowest, and the first that
    // applies decides the message.
    const auto owner = owners_.find(header);
    const TIncludeFolder* target = owner == owners_.end() ? nullptr : owner->second;
    if (target == nullptr) {
      return "which is in no folder of the include table";
    }
    // These cases may use private headers too: the folder's own, any test folder's from a test,
    // and those of the folder under test.
    if (target == &folder || (folder.tests && (target->tests || target->path == folder.tested))) {
      return {};
    }
    if (target->tests) {
      return "a test file, outside the tests";
    }
    // A test folder is not held to its uses here, but outside the folder it tests it still gets
    // public headers only.
    if (!folder.tests && reachable.count(target->path) == 0) {
      return "but " + folder.path + " may not include from " + target->path + " (it uses " +
             Joined(folder.uses, "no other folder") + ")";
    }
    if (target->publicHeaders.count(header) == 0) {
      std::vector<std::string> offered(target->publicHeaders.begin(), target->publicHeaders.end());
      return "private to " + target->path + " (its public headers: " + Joined(offered, "none") +
             ")";
    }
    return {};
  }

  // Each group of units that include each other (a strongly connected component of more than
  // one unit), reported once with one cycle through it.
  void CheckCycles() {
    // Tarjan's algorithm: `index` numbers the units in order of visit, and `low` is the smallest
    // number found to be reachable among units still on the stack.
    std::map<std::string, int> index;
    std::map<std::string, int> low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    int counter = 0;
    const std::function<void(const std::string&)> connect = [&](const std::string& unit) {
      index[unit] = low[unit] = counter++;
      stack.push_back(unit);
      onStack.insert(unit);
      // Looking up a unit without includes adds an empty entry. Map insertion leaves references
      // and iterators valid, so the loops of the outer calls carry on.
      for (const auto& [next, edge] : edges_[unit]) {
        if (index.count(next) == 0) {
          connect(next);
          low[unit] = std::min(low[unit], low[next]);
        } else if (onStack.count(next) != 0) {
          low[unit] = std::min(low[unit], index[next]);
        }
      }
      // A smaller `low` means the group began earlier; the units stay stacked until its first unit
      // returns. For a -> b -> c -> b the numbers are 0, 1, 2 and c's low is 1, so b pops {b, c}
      // and a ends up alone.
      if (low[unit] != index[unit]) {
        return;
      }
      std::set<std::string> group;
      std::string member;
      do {
        member = stack.back();
        stack.pop_back();
        onStack.erase(member);
        group.insert(member);
      } while (member != unit);
      // A unit alone is no cycle, as includes within one unit never enter the graph.
      if (group.size() > 1) {
        ReportCycle(group);
      }
    };
    // The names are copied first because `connect` can add entries to edges_.
    std::vector<std::string> units;
    for (const auto& [unit, targets] : edges_) {
      units.push_back(unit);
    }
    for (const std::string& unit : units) {
      if (index.count(unit) == 0) {
        connect(unit);
      }
    }
  }

  // The shortest cycle from the group's first unit back to it, by breadth-first search.
  void ReportCycle(const std::set<std::string>& group) {
    // The set is sorted, so the same group starts from the same unit on each run.
    const std::string& start = *group.begin();
    // Maps each unit to the edge that first reached it, from which the way back is read.
    std::map<std::string, const TEdge*> reachedBy;
    std::vector<std::string> frontier = {start};
    const TEdge* closing = nullptr;
    while (closing == nullptr && !frontier.empty()) {
      std::vector<std::string> next;
      for (const std::string& unit : frontier) {
        for (const auto& [target, edge] : edges_[unit]) {
          // Leaving the group is useless: no path from outside leads back to the start.
          if (group.count(target) == 0) {
            continue;
          }
          if (target == start) {
            closing = &edge;
            break;
          }
          // The first arrival is a shortest one, so later edges to the same unit are dropped.
          if (reachedBy.emplace(target, &edge).second) {
            next.push_back(target);
          }
        }
        if (closing != nullptr) {
          break;
        }
      }
      frontier = std::move(next);
    }
    // Built backwards from the closing edge. With a as start and a -> b -> a, the closing edge
    // leaves b, the edge that reached b goes in front, and its source a ends the loop.
    std::vector<const TEdge*> cycle = {closing};
    for (std::string unit = Unit(closing->file); unit != start;) {
      const TEdge* edge = reachedBy.at(unit);
      cycle.insert(cycle.begin(), edge);
      unit = Unit(edge->file);
    }
    std::string text;
    for (const TEdge* edge : cycle) {
      text += (text.empty() ? "" : ", ") + Witness(*edge);
    }
    report_.faults.push_back(cycle.front()->file + ":" + std::to_string(cycle.front()->line) +
                             ": include cycle: " + text);
  }

  const fs::path root_;
  const TIncludeTable& table_;
  std::map<std::string, const TIncludeFolder*> folders_;
  std::map<std::string, const TIncludeFolder*> owners_;  // every file read, by path from the top
  std::map<std::string, std::map<std::string, TEdge>> edges_;  // unit -> unit, the first include
  // Positions in table_.allowed that have excused at least one include.
  std::set<std::size_t> usedAllowances_;
  TIncludeReport report_;
};

}  // namespace

TIncludeReport CheckIncludes(const fs::path& root, const TIncludeTable& table) {
  return TChecker(root, table).Run();
}
