#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "bitmap/PixelBuffer.h"
#include "support/ProcessMemory.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// How much a size of the process ("VmSize", "VmRSS") has grown since it was `before`; less than
// 0 where it shrank.
std::int64_t GrownSince(const char* field, std::uint64_t before) {
  return static_cast<std::int64_t>(StatusBytes(field)) - static_cast<std::int64_t>(before);
}

std::int64_t MappedSince(std::uint64_t before) {
  return GrownSince("VmSize", before);
}

void Fill(TPixelBuffer& buffer, std::uint8_t value) {
  std::fill(buffer.Data(), buffer.Data() + buffer.Size(), value);
}

// Across the heap, the own mapping from 1 MiB and the huge-page placement from 2 MiB.
TEST(PixelBuffer, IsZeroFilledAndLargeOnesStartOnAHugePage) {
  for (const std::size_t size :
       {std::size_t{1}, std::size_t{4097}, kMiB, 2 * kMiB + 12345, 5 * kMiB}) {
    SCOPED_TRACE("size " + std::to_string(size));
    TPixelBuffer buffer(size);
    ASSERT_EQ(buffer.Size(), size);
    ASSERT_NE(buffer.Data(), nullptr);
    EXPECT_TRUE(std::all_of(buffer.Data(), buffer.Data() + size, [](auto b) { return b == 0; }));
    buffer.Data()[size - 1] = 1;  // the whole size is writable
    if (size >= 2 * kMiB) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.Data()) % (2 * kMiB), 0u);
    }
  }
}

// A zero-filled buffer takes memory only as it is written; one for a caller about to write it
// all has its memory from the start. Both read as zero bytes.
TEST(PixelBuffer, ZeroFilledBuffersTakeMemoryWhenAsked) {
  constexpr std::size_t kSize = 40 * kMiB;
  for (const TPixelFill fill : {TPixelFill::kZero, TPixelFill::kZeroForWriting}) {
    const bool atOnce = fill == TPixelFill::kZeroForWriting;
    SCOPED_TRACE(atOnce ? "memory at once" : "memory as written");
    const std::uint64_t before = StatusBytes("VmRSS");
    const TPixelBuffer buffer(kSize, fill);
    const std::int64_t grown = GrownSince("VmRSS", before);
    if (atOnce) {
      EXPECT_GE(grown, static_cast<std::int64_t>(kSize));
    } else {
      EXPECT_LT(grown, static_cast<std::int64_t>(kMiB));
    }
    EXPECT_TRUE(std::all_of(buffer.Data(), buffer.Data() + kSize, [](auto b) { return b == 0; }));
  }
}

// Readied for writing, the whole pages inside a range take memory at once, those it only touches
// and the rest of the buffer do not, and what the range held stays.
TEST(PixelBuffer, ReadyForWritingGivesMemoryToTheWholePagesOfARange) {
  constexpr std::size_t kSize = 40 * kMiB;
  constexpr std::size_t kReadied = 20 * kMiB;
  TPixelBuffer buffer(kSize);
  std::uint8_t* const start = buffer.Data() + kMiB + 100;
  start[0] = 1;
  start[kReadied / 2] = 2;
  start[kReadied - 1] = 3;
  const std::uint64_t before = StatusBytes("VmRSS");
  ReadyForWriting(start, kReadied);
  const std::int64_t grown = GrownSince("VmRSS", before);
  EXPECT_GE(grown, static_cast<std::int64_t>(kReadied - 3 * kMiB));
  EXPECT_LT(grown, static_cast<std::int64_t>(kReadied + kMiB));
  EXPECT_EQ(start[0], 1);
  EXPECT_EQ(start[kReadied / 2], 2);
  EXPECT_EQ(start[kReadied - 1], 3);
  EXPECT_EQ(start[1], 0);
  ReadyForWriting(start + 5, 100);  // no whole page: nothing to do
  EXPECT_EQ(start[5], 0);
}

// While a buffer of its size lives on, a released large buffer's storage comes back for the
// next one whose contents do not matter, also where the two differ by a few bytes a row (a
// picture and its quarter turn); one that must be zero-filled never sees its bytes.
TEST(PixelBuffer, ReusesReleasedStorageOnlyWhereContentsDoNotMatter) {
  for (const std::size_t size : {5 * kMiB, 3 * kMiB + 7, kMiB + 1, 64 * kMiB - 3000}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const TPixelBuffer shown(size, TPixelFill::kAny);
    const std::uint8_t* released = nullptr;
    {
      TPixelBuffer used(size + 4096);
      Fill(used, 0xA5);
      released = used.Data();
    }
    const TPixelBuffer zeroed(size);
    EXPECT_NE(zeroed.Data(), released);
    EXPECT_TRUE(std::all_of(zeroed.Data(), zeroed.Data() + size, [](auto b) { return b == 0; }));
    TPixelBuffer reused(size, TPixelFill::kAny);
    EXPECT_EQ(reused.Data(), released);
    reused.Data()[size - 1] = 1;
  }
}

// Storage kept for reuse never outlives the buffers it is sized for: released, a large
// buffer's mapping stays only while another of its size (or within a few bytes a row of it)
// is alive, and goes with the last of them. Seen in the process's mapped size.
TEST(PixelBuffer, KeepsReleasedStorageOnlyWhileABufferOfItsSizeLives) {
  constexpr std::size_t kSize = 48 * kMiB;
  const struct {
    const char* name;
    std::size_t alive;  // size of the buffer that stays, 0 for none
    bool kept;
  } kCases[] = {
      {"alone", 0, false},
      {"beside one of its size", kSize, true},
      {"beside its quarter turn, 3000 bytes smaller", kSize - 3000, true},
      {"beside its quarter turn, 3000 bytes larger", kSize + 3000, true},
      {"beside one of half its size", kSize / 2, false},
      {"beside one of twice its size", 2 * kSize, false},
      {"beside a small one", 64 * 1024, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t before = StatusBytes("VmSize");
    ASSERT_GT(before, 0u);
    {
      std::optional<TPixelBuffer> alive;
      if (c.alive > 0) {
        alive.emplace(c.alive, TPixelFill::kAny);
      }
      const std::uint64_t withAlive = StatusBytes("VmSize");
      { TPixelBuffer released(kSize, TPixelFill::kAny); }
      const std::int64_t kept = MappedSince(withAlive);
      if (c.kept) {
        EXPECT_GE(kept, static_cast<std::int64_t>(kSize)) << "nothing was kept";
      } else {
        EXPECT_LT(kept, static_cast<std::int64_t>(4 * kMiB)) << kept << " bytes kept";
      }
    }
    // The last buffer of the size gone, nothing of either is left.
    EXPECT_LT(MappedSince(before), static_cast<std::int64_t>(4 * kMiB))
        << MappedSince(before) << " bytes left";
  }
}

// The spare readied for a picture is storage whose pages are in memory already: the next
// buffer of that size whose contents do not matter is written without page faults, where one
// without takes a fault for every new page (every huge page at least).
TEST(PixelBuffer, PreparedSpareSparesTheNextBufferItsPageFaults) {
  constexpr std::size_t kSize = 40 * kMiB;
  constexpr auto kBudget = std::chrono::milliseconds(5);
  for (const bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared" : "not prepared");
    TPixelBuffer shown(kSize);
    Fill(shown, 0x5A);
    if (prepared) {
      int calls = 0;
      while (!shown.PrepareForNext(kSize + 3000, kBudget) && calls < 1000) {
        ++calls;
      }
      ASSERT_LT(calls, 1000) << "never ready";
    }
    const std::uint64_t faultsBefore = MinorFaults();
    TPixelBuffer next(kSize + 3000, TPixelFill::kAny);
    Fill(next, 0xC3);
    const std::uint64_t faults = MinorFaults() - faultsBefore;
    if (prepared) {
      EXPECT_LT(faults, 8u);
    } else {
      EXPECT_GE(faults, kSize / (2 * kMiB));
    }
  }
}

// A call does at most one huge page's worth of work more than its budget lets it: with none, one
// 2 MiB piece per call (of the spare, then of moving the buffer onto huge pages where the kernel
// can), so the window's idle time can do it in slices.
TEST(PixelBuffer, PreparesAPieceAtATime) {
  constexpr std::size_t kSize = 20 * kMiB;
  constexpr int kPieces = static_cast<int>(kSize / (2 * kMiB));
  TPixelBuffer shown(kSize);
  Fill(shown, 1);
  int calls = 1;
  while (!shown.PrepareForNext(kSize, std::chrono::nanoseconds(0)) && calls < 100) {
    ++calls;
  }
  EXPECT_GE(calls, kPieces);
  EXPECT_LE(calls, 2 * kPieces);
  EXPECT_TRUE(shown.PrepareForNext(kSize, std::chrono::nanoseconds(0))) << "done stays done";
}

// A picture written on small pages (a load's) moves onto huge pages in the idle work, at the
// same address; one whose contents do not matter has them from the start.
TEST(PixelBuffer, IdleWorkMovesAWrittenPictureOntoHugePages) {
  constexpr std::size_t kSize = 20 * kMiB;
  TPixelBuffer written(kSize, TPixelFill::kAny);
  Fill(written, 3);
  if (HugePageBytesAt(written.Data()) == 0) {
    GTEST_SKIP() << "the system gives no transparent huge pages";
  }
  TPixelBuffer shown(kSize);
  Fill(shown, 1);
  const std::uint8_t* const before = shown.Data();
  while (!shown.PrepareForNext(kSize, std::chrono::seconds(1))) {
  }
  EXPECT_EQ(shown.Data(), before);
  EXPECT_TRUE(std::all_of(shown.Data(), shown.Data() + kSize, [](auto b) { return b == 1; }));
  utsname system{};
  int major = 0;
  int minor = 0;
  if (uname(&system) != 0 || std::sscanf(system.release, "%d.%d", &major, &minor) != 2 ||
      major * 100 + minor < 601) {
    GTEST_SKIP() << "the kernel cannot move pages onto huge pages before Linux 6.1";
  }
  EXPECT_EQ(HugePageBytesAt(shown.Data()), kSize);
}

// Nothing is readied where it would not serve: for a picture that stays mostly unwritten (a
// file cut short: its pages read as the shared zero page), for heap-sized buffers, and for a
// size the buffer's storage is not sized for. Seen in the mapped size, which does not grow.
TEST(PixelBuffer, PreparesNoSpareWhereItWouldNotServe) {
  constexpr std::size_t kSize = 40 * kMiB;
  const struct {
    const char* name;
    std::size_t size;
    std::size_t written;  // bytes written from the start
    std::size_t readied;  // size asked to be readied
    bool read;            // every byte read after
  } kCases[] = {
      {"a picture written only in its first rows", kSize, 64 * 1024, kSize, false},
      {"a picture never written, but read", kSize, 0, kSize, true},
      {"a small picture", 512 * 1024, 512 * 1024, 512 * 1024, false},
      {"a size twice the picture's", kSize, kSize, 2 * kSize, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TPixelBuffer shown(c.size);
    std::fill(shown.Data(), shown.Data() + c.written, std::uint8_t{7});
    if (c.read) {
      EXPECT_TRUE(std::all_of(shown.Data(), shown.Data() + c.size, [](auto b) { return b == 0; }));
    }
    const std::uint64_t before = StatusBytes("VmSize");
    // A piece a call whatever the machine's load; moving a written picture onto huge pages
    // is work too, but readies nothing.
    int calls = 1;
    while (!shown.PrepareForNext(c.readied, std::chrono::nanoseconds(0)) && calls < 100) {
      ++calls;
    }
    EXPECT_LT(calls, 100) << "the work never ends";
    EXPECT_LT(MappedSince(before), static_cast<std::int64_t>(kMiB));
  }
}

TEST(PixelBuffer, MovesOwnership) {
  TPixelBuffer first(3 << 20);
  std::uint8_t* const data = first.Data();
  TPixelBuffer second(std::move(first));
  EXPECT_EQ(second.Data(), data);
  EXPECT_EQ(first.Data(), nullptr);
  EXPECT_EQ(first.Size(), 0u);
  TPixelBuffer third(16);
  third = std::move(second);
  EXPECT_EQ(third.Data(), data);
  EXPECT_EQ(third.Size(), std::size_t{3} << 20);
}

// The spare never makes an allocation fail that would fit without it. With room for the
// pictures alive and one more, the next zero-filled picture takes the spare, cleared, where it
// is large enough, and fresh memory once the spare is released where it is not: a spare kept
// for a released picture, one kept for a smaller picture alive beside the shown one, and one
// readied ahead of a command.
TEST(PixelBuffer, KeptSpareGivesWayWhenMemoryRunsShort) {
  if (!AddressSpaceLimitsApply()) {
    GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
  }
  constexpr std::size_t kPicture = 256 * kMiB;
  const struct {
    const char* name;
    std::size_t spare;  // size of the buffer released beside another of its size
    bool readied;       // the spare readied for the shown picture instead
    std::uint64_t room;
  } kCases[] = {
      {"a released picture's", kPicture, false, 600 * kMiB},
      {"a smaller picture's", kPicture / 2, false, 700 * kMiB},
      {"readied for the shown picture", 0, true, 600 * kMiB},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SucceedsWithAddressSpace(c.room, [&c] {
      TPixelBuffer shown(kPicture, TPixelFill::kAny);
      std::optional<TPixelBuffer> other;
      if (c.readied) {
        Fill(shown, 0xA5);
        while (!shown.PrepareForNext(kPicture, std::chrono::seconds(1))) {
        }
      } else {
        if (c.spare != kPicture) {
          other.emplace(c.spare, TPixelFill::kAny);
        }
        TPixelBuffer released(c.spare, TPixelFill::kAny);
        Fill(released, 0xA5);
      }
      const TPixelBuffer next(kPicture);
      return std::all_of(next.Data(), next.Data() + kPicture, [](auto b) { return b == 0; });
    }));
  }
}

}  // namespace
