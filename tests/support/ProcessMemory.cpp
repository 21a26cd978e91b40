#include "support/ProcessMemory.h"

#include <fstream>

namespace {

// A field of a /proc file of "Name: value kB" lines, in bytes; 0 where it cannot be read.
std::uint64_t ProcFieldBytes(const std::string& file, const std::string& field) {
  std::ifstream lines(file);
  std::string key;
  while (lines >> key) {
    std::uint64_t kib = 0;
    if (key == field + ":" && lines >> kib) {
      return kib * 1024;
    }
    lines.ignore(1 << 10, '\n');
  }
  return 0;
}

}  // namespace

std::uint64_t StatusBytes(const std::string& field) {
  return ProcFieldBytes("/proc/self/status", field);
}

std::uint64_t AvailableMemory() {
  return ProcFieldBytes("/proc/meminfo", "MemAvailable");
}

bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}
