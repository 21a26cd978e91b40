#include "support/ProcessMemory.h"

#include <fstream>

std::uint64_t StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    std::uint64_t kib = 0;
    if (key == field + ":" && status >> kib) {
      return kib * 1024;
    }
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}
