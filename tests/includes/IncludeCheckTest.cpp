/*
 * Runs CheckIncludes over small source trees written to disk, and ReadIncludeTable over table text
 * held in strings. Check ties the two together: it writes out a map of files, parses the table,
 * runs the checker and lets the tree go once the report is built. The parameterised cases start
 * from BaseFiles and kBaseTable, which by themselves give no fault, so a fault found there comes
 * from the case's own change. Line numbers in the expected faults follow from the order of the
 * includes in these files, so moving an include moves the expectations too.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "IncludeCheck.h"
#include "IncludeTable.h"

// The include check on small trees made here: a tree that keeps the rule, and each way of
// breaking it, the rule's and the table's.

namespace {

namespace fs = std::filesystem;

using TFiles = std::map<std::string, std::string>;

// An include line; a name in <> is included so.
std::string Include(const std::string& name) {
  return "#include " + (name.front() == '<' ? name : "\"" + name + "\"") + "\n";
}

// A tree of three folders (bmp on bitmap, ui on bmp), shared test helpers and the tests of bmp.
TFiles BaseFiles() {
  // BmpDecoder.cpp names BmpLayout.h without a folder, as a file beside itself, and LayoutTest.cpp
  // names support/Fixtures.h, which lies under tests and so needs the table's search entry.
  // Bitmap.cpp has Storage.h on its second line, where one of the cycle cases expects its report
  // to start. LayoutTest.cpp may include the private BmpLayout.h because the table says that
  // tests/bmp tests bmp.
  return {
      {"bitmap/Bitmap.h", "#pragma once\n"},
      {"bitmap/Bitmap.cpp", Include("bitmap/Bitmap.h") + Include("bitmap/Storage.h")},
      {"bitmap/Storage.h", "#pragma once\n"},
      {"bmp/BmpDecoder.h", Include("bitmap/Bitmap.h")},
      {"bmp/BmpDecoder.cpp", Include("bmp/BmpDecoder.h") + Include("BmpLayout.h")},
      {"bmp/BmpLayout.h", Include("<cstdint>")},
      {"bmp/BmpLayout.cpp", Include("bmp/BmpLayout.h")},
      {"ui/main.cpp", Include("<QWidget>") + Include("bmp/BmpDecoder.h") +
                          Include("bitmap/Bitmap.h") + Include("ui_main.h")},
      {"tests/support/Fixtures.h", Include("bitmap/Bitmap.h")},
      {"tests/bmp/LayoutTest.cpp",
       Include("<gtest/gtest.h>") + Include("bmp/BmpLayout.h") + Include("support/Fixtures.h")},
  };
}

// The text must end with a newline, as the cases append their entries to it. An appended uses or
// public with no folder entry before it would attach to tests/bmp, the last folder here. The order
// of the folders matters too: ReadsEachEntryIntoItsFolder expects bmp at index 1, tests at 3 and
// tests/bmp at 4.
const char* const kBaseTable = R"(# folders
folder bitmap
public bitmap/Bitmap.h
folder bmp
uses bitmap   # and nothing else
public bmp/BmpDecoder.h
folder ui
uses bmp
folder tests
tests
folder tests/bmp
tests bmp
search tests
)";

// A tree of files under the test's temporary folder, removed with it.
class TTree {
 public:
  // The process id keeps apart test programs that run side by side, and the counter keeps apart
  // the trees of one process.
  explicit TTree(const TFiles& files)
      : root_(fs::path(testing::TempDir()) /
              ("flipside-includes-" + std::to_string(getpid()) + "-" + std::to_string(++count_))) {
    for (const auto& [path, text] : files) {
      // An ofstream creates no folders, so the parent has to exist before the file is opened.
      fs::create_directories((root_ / path).parent_path());
      // The temporary stream closes at the end of this statement, so the text is written out
      // before the checker opens the file.
      std::ofstream(root_ / path) << text;
    }
  }
  ~TTree() {
    // With an error_code a failed removal is not thrown; an exception leaving a destructor would
    // end the test program.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // A copy would share the folder, and the first of the two to be destroyed would remove it under
  // the other.
  TTree(const TTree&) = delete;
  TTree& operator=(const TTree&) = delete;

  const fs::path& Root() const { return root_; }

 private:
  static inline int count_ = 0;
  fs::path root_;
};

TIncludeReport Check(const TFiles& files, const std::string& table) {
  // Has to live until CheckIncludes has read the files. The report holds its own strings, so it
  // stays valid after the tree is removed.
  const TTree tree(files);
  std::istringstream text(table);
  return CheckIncludes(tree.Root(), ReadIncludeTable(text));
}

std::string Listed(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& fault : faults) {
    text += "\n  " + fault;
  }
  return text.empty() ? " none" : text;
}

// The 11 includes are two in Bitmap.cpp, one in BmpDecoder.h, two in BmpDecoder.cpp, one in
// BmpLayout.cpp, two in main.cpp, one in Fixtures.h and two in LayoutTest.cpp. A new file or
// include in BaseFiles changes these totals.
TEST(IncludeCheck, ReadsEveryFileOfTheTableAndFindsTheBaseTreeClean) {
  const TIncludeReport report = Check(BaseFiles(), kBaseTable);
  EXPECT_TRUE(report.faults.empty()) << Listed(report.faults);
  EXPECT_EQ(report.files, 10u);
  // The tree's own headers, however named; <cstdint>, <QWidget>, <gtest/gtest.h> and the
  // generated ui_main.h are not the tree's.
  EXPECT_EQ(report.includes, 11u);
}

struct TCase {
  // CaseName keeps only the letters and digits of this, so two cases must differ in more than
  // punctuation.
  const char* name;
  TFiles changed;                   // files added to the base tree or replacing its own
  std::string tableLines;           // appended to the base table
  std::vector<std::string> faults;  // the start of each fault expected, in any order
};

// googletest finds this through the namespace of TCase, so the two must stay together; it makes
// failures show the name rather than the bytes of the struct.
void PrintTo(const TCase& c, std::ostream* out) {
  *out << c.name;
}

const TCase kCases[] = {
    {"an include from a folder the table does not let the folder use",
     {{"bitmap/Color.h", "#pragma once\n" + Include("bmp/BmpDecoder.h")}},
     "",
     {"bitmap/Color.h:2: includes bmp/BmpDecoder.h, but bitmap may not include from bmp (it uses "
      "no other folder)"}},
    {"an include from a folder used only through another is allowed",
     {{"ui/Extra.cpp", Include("bitmap/Bitmap.h")}},
     "",
     {}},
    {"an include of another folder's private header",
     {{"ui/Extra.cpp", "\n" + Include("bmp/BmpLayout.h")}},
     "",
     {"ui/Extra.cpp:2: includes bmp/BmpLayout.h, private to bmp (its public headers: "
      "bmp/BmpDecoder.h)"}},
    {"a private header reached by a relative path",
     {{"ui/Extra.cpp", Include("../bmp/BmpLayout.h")}},
     "",
     {"ui/Extra.cpp:1: includes bmp/BmpLayout.h, private to bmp"}},
    {"a private header included in angle brackets",
     {{"ui/Extra.cpp", Include("<bmp/BmpLayout.h>")}},
     "",
     {"ui/Extra.cpp:1: includes bmp/BmpLayout.h, private to bmp"}},
    {"includes in comments are not read, spaced ones are",
     {{"ui/Extra.cpp", "/* once:\n" + Include("bmp/BmpLayout.h") + "*/ // " +
                           Include("bmp/BmpLayout.h") + "  # include \"bmp/BmpLayout.h\"\n"}},
     "",
     {"ui/Extra.cpp:4: includes bmp/BmpLayout.h, private to bmp"}},
    {"a test sees only the public headers of folders it does not test",
     {{"tests/bmp/StorageTest.cpp", Include("bitmap/Storage.h")}},
     "",
     {"tests/bmp/StorageTest.cpp:1: includes bitmap/Storage.h, private to bitmap"}},
    {"shared test helpers test no one folder",
     {{"tests/support/Layouts.h", Include("bmp/BmpLayout.h")}},
     "",
     {"tests/support/Layouts.h:1: includes bmp/BmpLayout.h, private to bmp"}},
    {"production code includes a test file",
     {{"bmp/BmpLayout.h", Include("support/Fixtures.h")}},
     "",
     {"bmp/BmpLayout.h:1: includes tests/support/Fixtures.h, a test file, outside the tests"}},
    {"an include of a file in no folder of the table",
     {{"data/Icon.h", ""}, {"ui/Extra.cpp", Include("data/Icon.h")}},
     "",
     {"ui/Extra.cpp:1: includes data/Icon.h, which is in no folder of the include table"}},
    {"two headers that include each other",
     {{"bitmap/Storage.h", "#pragma once\n" + Include("bitmap/Bitmap.h")}},
     "",
     {"bitmap/Bitmap.cpp:2: include cycle: bitmap/Bitmap.cpp:2 includes bitmap/Storage.h, "
      "bitmap/Storage.h:2 includes bitmap/Bitmap.h"}},
    {"two sources that include each other's header",
     {{"bmp/BmpLayout.cpp", Include("bmp/BmpLayout.h") + Include("bmp/BmpDecoder.h")}},
     "",
     {"bmp/BmpDecoder.cpp:2: include cycle: bmp/BmpDecoder.cpp:2 includes bmp/BmpLayout.h, "
      "bmp/BmpLayout.cpp:2 includes bmp/BmpDecoder.h"}},
    {"a cycle through three headers, reported once",
     {{"bmp/A.h", Include("bmp/B.h")},
      {"bmp/B.h", Include("bmp/C.h")},
      {"bmp/C.h", Include("bmp/A.h")}},
     "",
     {"bmp/A.h:1: include cycle: bmp/A.h:1 includes bmp/B.h, bmp/B.h:1 includes bmp/C.h, "
      "bmp/C.h:1 includes bmp/A.h"}},
    {"an allowed include is passed over",
     {{"ui/Extra.cpp", Include("bmp/BmpLayout.h")}},
     "allow ui/Extra.cpp bmp/BmpLayout.h\n",
     {}},
    {"an allowed include breaks a cycle",
     {{"bmp/BmpLayout.cpp", Include("bmp/BmpLayout.h") + Include("bmp/BmpDecoder.h")}},
     "allow bmp/BmpLayout.cpp bmp/BmpDecoder.h\n",
     {}},
    {"an allowed include that no longer occurs",
     {},
     "allow ui/main.cpp bmp/BmpLayout.h\n",
     {"include table: allow ui/main.cpp bmp/BmpLayout.h: that include no longer occurs"}},
    {"folders that use each other",
     {{"app/App.cpp", ""}, {"lib/Lib.cpp", ""}},
     "folder lib\nuses app\nfolder app\nuses lib\n",
     {"include table: folders use each other: lib -> app -> lib"}},
    {"a use of a folder the table does not have",
     {{"app/App.cpp", ""}},
     "folder app\nuses bitmap nowhere\n",
     {"include table: app uses nowhere, which is no folder of the table"}},
    {"production code that uses the tests",
     {{"app/App.cpp", ""}},
     "folder app\nuses tests\n",
     {"include table: app uses the tests in tests"}},
    {"a public header that is not in its folder",
     {{"app/App.h", ""}},
     "folder app\npublic app/App.h app/Gone.h bmp/BmpLayout.h\n",
     {"include table: public header app/Gone.h is no file of app",
      "include table: public header bmp/BmpLayout.h is no file of app"}},
    {"a folder that is not in the tree",
     {},
     "folder gone\n",
     {"include table: folder gone is not in the tree"}},
    {"the top level holds only its own files",
     {{"main.cpp", Include("bmp/BmpLayout.h")},
      {"build/ui/autogen/moc_main.cpp", Include("bmp/BmpLayout.h")}},
     "folder .\nuses ui\n",
     {"main.cpp:1: includes bmp/BmpLayout.h, private to bmp"}},
};

class IncludeRule : public testing::TestWithParam<TCase> {};

TEST_P(IncludeRule, FindsExactlyItsFaults) {
  const TCase& c = GetParam();
  TFiles files = BaseFiles();
  for (const auto& [path, text] : c.changed) {
    // Assignment replaces a base file of the same path, where insert would keep the old text.
    files[path] = text;
  }
  const TIncludeReport report = Check(files, kBaseTable + c.tableLines);
  // The count catches faults nobody expected, the loop below those that are missing or reported
  // twice. As this is no ASSERT, the loop still runs when the counts differ.
  EXPECT_EQ(report.faults.size(), c.faults.size()) << "faults:" << Listed(report.faults);
  for (const std::string& expected : c.faults) {
    std::size_t matches = 0;
    for (const std::string& fault : report.faults) {
      // rfind from position 0 can match only at the start, so this is a prefix test; an
      // expectation may leave out the end of a message, such as the list of public headers.
      matches += fault.rfind(expected, 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(matches, 1u) << "expected " << expected << "\nfaults:" << Listed(report.faults);
  }
}

// googletest refuses spaces and punctuation in test names, so each run of them is dropped and the
// next letter raised: "a folder that is not in the tree" becomes AFolderThatIsNotInTheTree.
std::string CaseName(const testing::TestParamInfo<TCase>& info) {
  std::string name;
  bool upper = true;
  for (const char* p = info.param.name; *p != '\0'; ++p) {
    // The character functions are undefined for negative values, which a plain char can hold.
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Trees, IncludeRule, testing::ValuesIn(kCases), CaseName);

TEST(IncludeTable, RefusesMalformedEntriesNamingTheLine) {
  const struct {
    const char* text;
    const char* message;
  } kMalformed[] = {
      {"uses bitmap\n", "include table line 1: uses before any folder"},
      {"folder a\n\nfolders b\n", "include table line 3: unknown entry 'folders'"},
      {"folder a b\n", "include table line 1: folder takes one path"},
      {"allow a.cpp\n", "include table line 1: allow takes a file and a header"},
      {"folder a\ntests b c\n", "include table line 2: tests takes at most one folder"},
  };
  for (const auto& c : kMalformed) {
    SCOPED_TRACE(c.text);
    std::istringstream text(c.text);
    try {
      ReadIncludeTable(text);
      // Reached only when the malformed text was accepted without an exception.
      ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(IncludeTable, ReadsEachEntryIntoItsFolder) {
  std::istringstream text(kBaseTable + std::string("allow ui/main.cpp bmp/BmpLayout.h\n"));
  const TIncludeTable table = ReadIncludeTable(text);
  ASSERT_EQ(table.folders.size(), 5u);
  EXPECT_EQ(table.folders[1].path, "bmp");
  // Comparing the whole list also shows that the words after '#' on that line were dropped.
  EXPECT_EQ(table.folders[1].uses, std::vector<std::string>{"bitmap"});
  EXPECT_EQ(table.folders[1].publicHeaders.count("bmp/BmpDecoder.h"), 1u);
  EXPECT_FALSE(table.folders[1].tests);
  EXPECT_TRUE(table.folders[3].tests);
  EXPECT_EQ(table.folders[3].tested, "");
  EXPECT_EQ(table.folders[4].tested, "bmp");
  // The search entry follows tests/bmp in the text, yet belongs to the table and not to that
  // folder.
  EXPECT_EQ(table.searchPaths, std::vector<std::string>{"tests"});
  ASSERT_EQ(table.allowed.size(), 1u);
  EXPECT_EQ(table.allowed[0].header, "bmp/BmpLayout.h");
}

}  // namespace
