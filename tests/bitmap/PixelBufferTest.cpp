#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "bitmap/PixelBuffer.h"
#include "support/ProcessMemory.h"

namespace {

// Across the heap, the own mapping from 1 MiB and the huge-page placement from 2 MiB.
TEST(PixelBuffer, IsZeroFilledAndLargeOnesStartOnAHugePage) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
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

// A released large buffer's storage comes back for the next one whose contents do not
// matter; one that must be zero-filled never sees its bytes.
TEST(PixelBuffer, ReusesReleasedStorageOnlyWhereContentsDoNotMatter) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  for (const std::size_t size : {5 * kMiB, 3 * kMiB + 7, kMiB + 1}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::uint8_t* released = nullptr;
    {
      TPixelBuffer used(size + 4096);
      std::fill(used.Data(), used.Data() + used.Size(), 0xA5);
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
// picture shown and one more, the next zero-filled picture takes the spare, cleared, where it
// is large enough, and fresh memory once the spare is released where it is not.
TEST(PixelBuffer, KeptSpareGivesWayWhenMemoryRunsShort) {
  if (!AddressSpaceLimitsApply()) {
    GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
  }
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  constexpr std::size_t kPicture = 256 * kMiB;
  for (const std::size_t spare : {kPicture, kPicture / 2}) {
    SCOPED_TRACE("spare of " + std::to_string(spare / kMiB) + " MiB");
    EXPECT_TRUE(SucceedsWithAddressSpace(600 * kMiB, [spare] {
      const TPixelBuffer shown(kPicture, TPixelFill::kAny);
      {
        TPixelBuffer released(spare, TPixelFill::kAny);
        std::fill(released.Data(), released.Data() + spare, 0xA5);
      }
      const TPixelBuffer next(kPicture);
      return std::all_of(next.Data(), next.Data() + kPicture, [](auto b) { return b == 0; });
    }));
  }
}

}  // namespace
