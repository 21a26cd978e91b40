#include "bmp/BmpArray.h"

#include <set>
#include <string>

#include "bitmap/Exceptions.h"
#include "bitmap/LittleEndian.h"
#include "bitmap/PixelBuffer.h"

namespace {

// Each entry: "BA", the entry's size, the offset of the next entry (0 for the last), the
// display size it suits; its bitmap file header follows at once.
constexpr std::uint64_t kEntryHeaderBytes = 14;
constexpr std::uint64_t kNextOffsetAt = 6;
// An array holds one version of a picture per display; a chain this long is no such thing, and
// walking it must stay cheap.
constexpr std::size_t kMaxEntries = 1024;

bool IsArrayEntry(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kEntryHeaderBytes && BeginsAsBmpArray(bytes);
}

std::uint32_t NextOffset(std::span<const std::uint8_t> entry) {
  return Load32(entry.data() + kNextOffsetAt);
}

[[noreturn]] void Refuse(const std::string& reason) {
  throw EInvalidGraphic("Bitmap array " + reason);
}

// Follows the chain from the first entry to its end, so that a file whose chain is broken is
// refused as a whole rather than shown from its first picture.
void CheckChain(std::span<const std::uint8_t> first, TBmpSource& source) {
  std::set<std::uint64_t> seen = {0};
  TPixelBuffer scratch;
  std::uint64_t next = NextOffset(first);
  while (next != 0) {
    if (!seen.insert(next).second) {
      Refuse("entry at " + std::to_string(next) + " comes round again: its chain loops");
    }
    if (seen.size() > kMaxEntries) {
      Refuse("has more than " + std::to_string(kMaxEntries) + " entries");
    }
    const std::span<const std::uint8_t> entry = source.Read(next, kEntryHeaderBytes, scratch);
    if (!IsArrayEntry(entry)) {
      Refuse("entry at " + std::to_string(next) +
             (entry.size() < kEntryHeaderBytes ? " lies beyond the end of the file"
                                               : " does not begin with \"BA\""));
    }
    next = NextOffset(entry);
  }
}

}  // namespace

bool BeginsAsBmpArray(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'A';
}

std::uint64_t LocateBmpPicture(std::span<const std::uint8_t> prefix, TBmpSource& source) {
  if (!BeginsAsBmpArray(prefix)) {
    return 0;
  }
  if (!IsArrayEntry(prefix)) {
    Refuse("ends inside its first entry");
  }
  CheckChain(prefix, source);
  return kEntryHeaderBytes;
}
