/*
 * Reads this process's memory figures from Linux's /proc files and from getrusage, and runs a
 * function under an address-space limit in a forked child. Figures on "Name: value kB" lines go
 * through one parser that turns them into bytes, with 0 for a field it does not find. A peak count
 * depends on its order: the mark is reset, the present size is read, and the mark is then compared
 * with that size.
 */
#include "support/ProcessMemory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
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
    // Skips the rest of the line, up to 1024 characters. Where the number did not parse, the
    // stream has failed, so the loop ends and the result is 0.
    lines.ignore(1 << 10, '\n');
  }
  return 0;
}

}  // namespace

std::uint64_t StatusBytes(const std::string& field) {
  return ProcFieldBytes("/proc/self/status", field);
}

std::uint64_t HugePageBytesAt(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    // A mapping's first line: "start-end perms offset ...", in hexadecimal.
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &start, &end) == 2 &&
        line.find(':') > line.find(' ')) {
      // Stays set for the detail lines that follow, until the next mapping's first line. The end
      // address is exclusive.
      inside = start <= at && at < end;
      continue;
    }
    std::uint64_t kib = 0;
    if (inside && std::sscanf(line.c_str(), "AnonHugePages: %" SCNu64 " kB", &kib) == 1) {
      return kib * 1024;
    }
  }
  return 0;
}

std::uint64_t MinorFaults() {
  rusage usage{};
  return getrusage(RUSAGE_THREAD, &usage) == 0 ? static_cast<std::uint64_t>(usage.ru_minflt) : 0;
}

std::uint64_t AvailableMemory() {
  return ProcFieldBytes("/proc/meminfo", "MemAvailable");
}

bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  // Sends the write to the kernel now, so that a refusal shows in the stream's state.
  clear.flush();
  return static_cast<bool>(clear);
}

bool StartPeakCount(std::uint64_t& before) {
  if (!ResetPeak()) {
    return false;
  }
  constexpr std::uint64_t kSlack = std::uint64_t{1} << 20;
  before = StatusBytes("VmRSS");
  // The process may grow a little between reset and reading: with 50 MiB resident, a mark of 50.5
  // MiB passes and one of 80 MiB does not.
  return before > 0 && StatusBytes("VmHWM") <= before + kSlack;
}

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

bool AddressSpaceLimitsApply() {
  return !UnderAddressSanitizer();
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
    // Leaves without running exit handlers or static destructors, which belong to the parent.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
