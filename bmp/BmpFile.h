#pragma once

#include <functional>
#include <string>

#include "bmp/BmpSource.h"

// Opens a picked file the one way the reader opens any, for loading and for the preview alike,
// and hands its bytes to `read`: read only, never blocking on a FIFO, regular files only. Where
// the file reports a size of 0 (files under /proc and /sys, some network file systems) it is
// sized by reading, after its headers and only as far as they let a picture reach, so that
// both see the same bytes and none costs more than its picture. Raises EInvalidGraphic naming
// the file, for a file that cannot be opened or read and for what `read` raises as
// EInvalidGraphic or as std::system_error (a failed read).
void ReadBmpFile(const std::string& path, const std::function<void(TBmpSource&)>& read);
