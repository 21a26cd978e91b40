#include <unistd.h>

#include <cerrno>

// Holds its arguments until its standard input closes: meanwhile /proc/<pid>/cmdline holds
// them, each ended by a zero byte, as a file that reports a size of 0 whatever it holds. The
// reader's tests read it as such a file of bytes they choose. One byte on standard output says
// that the file is there: until the program runs, the kernel may show it empty.
int main() {
  char byte = 0;
  if (write(STDOUT_FILENO, &byte, 1) != 1) {
    return 1;
  }
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 0 || (got < 0 && errno != EINTR)) {
      return 0;
    }
  }
}
