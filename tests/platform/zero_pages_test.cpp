/*
 * Checks that a zero-filled buffer starts clear, keeps what is written and is clear again after a
 * new size is assigned.
 */
#include "platform/zero_pages.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(ZeroPages, HoldsZerosUntilWrittenAndFreshZerosAfterEachAssign)
{
    CZeroPages pages(100000);
    ASSERT_NE(pages.Data(), nullptr);
    EXPECT_EQ(pages.Size(), 100000u);
    EXPECT_TRUE(std::all_of(pages.Data(), pages.Data() + pages.Size(), [](std::uint8_t b) { return b == 0; }));
    std::fill(pages.Data(), pages.Data() + pages.Size(), std::uint8_t{0xAB});
    EXPECT_EQ(pages.Data()[99999], 0xAB);

    // Every byte is 0xAB by now, so old memory handed back uncleared would fail the check below.
    pages.Assign(5000);
    EXPECT_EQ(pages.Size(), 5000u);
    EXPECT_TRUE(std::all_of(pages.Data(), pages.Data() + pages.Size(), [](std::uint8_t b) { return b == 0; }));

    pages.Assign(0);
    EXPECT_EQ(pages.Data(), nullptr);
    EXPECT_EQ(pages.Size(), 0u);
}
