#pragma once

#include <functional>
#include <string>

#include "bmp/BmpSource.h"

// Opens a picked file the one way the reader opens any, for loading and for the preview alike,
// and hands its bytes to `read`: read only, never blocking on a FIFO, regular files only, and
// sized by reading where the file reports a size of 0 (files under /proc and /sys, some network
// file systems), so that both see the same bytes. Raises EInvalidGraphic naming the file, for a
// file that cannot be opened or read and for what `read` raises as EInvalidGraphic or as
// std::system_error (a failed read).
void ReadBmpFile(const std::string& path, const std::function<void(TBmpSource&)>& read);
