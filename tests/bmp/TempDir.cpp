/*
 * Makes a uniquely named directory for a test, fills it with files and deletes the whole tree on
 * destruction.
 */
#include "TempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

TTempDir::TTempDir() {
  std::string pattern = (fs::path(testing::TempDir()) / "flipside-bmp-XXXXXX").string();
  // mkdtemp replaces the Xs in place, so pattern then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory");
  }
  path_ = pattern;
}

TTempDir::~TTempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

fs::path TTempDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  const fs::path file = path_ / name;
  // The temporary stream closes here, before the path is returned.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return file;
}
