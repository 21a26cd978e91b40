#include "support/ProcessMemory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

bool StartPeakCount(std::uint64_t& before) {
  if (!ResetPeak()) {
    return false;
  }
  constexpr std::uint64_t kSlack = std::uint64_t{1} << 20;
  before = StatusBytes("VmRSS");
  return before > 0 && StatusBytes("VmHWM") <= before + kSlack;
}

bool AddressSpaceLimitsApply() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

bool SucceedsWithAddressSpace(std::uint64_t extra, const std::function<bool()>& body) {
  std::fflush(nullptr);  // so that the child leaves nothing buffered to write twice
  const pid_t child = fork();
  if (child < 0) {
    return false;
  }
  if (child == 0) {
    rlimit limit{};
    bool ok = getrlimit(RLIMIT_AS, &limit) == 0;
    limit.rlim_cur = StatusBytes("VmSize") + extra;
    ok = ok && setrlimit(RLIMIT_AS, &limit) == 0;
    try {
      ok = ok && body();
    } catch (...) {
      ok = false;
    }
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
