#include "support/ProcessMemory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
