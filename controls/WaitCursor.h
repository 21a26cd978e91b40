#pragma once

// Shows the wait cursor over the program's windows for as long as it lives: around work that
// the user waits for, restored on every way out, an exception's included.
class TWaitCursor {
 public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};
