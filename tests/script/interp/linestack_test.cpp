/*
 * Checks that a line stack refuses a duplicate with -1, gives 0 past its end, and cuts a removal
 * count to what is there.
 */
#include "script/interp/linestack.h"

#include <gtest/gtest.h>

TEST(LineStack, AddsEachLineOnce)
{
    CLineStack stack;
    EXPECT_EQ(stack.AddUnique(7), 0);
    EXPECT_EQ(stack.AddUnique(9), 1);
    EXPECT_EQ(stack.AddUnique(7), -1);
    EXPECT_EQ(stack.GetCount(), 2);
    EXPECT_EQ(stack.GetAt(1), 9u);
    EXPECT_EQ(stack.GetAt(2), 0u);
    stack.RemoveAt(0, 5);
    EXPECT_EQ(stack.GetCount(), 0);
    stack.AddUnique(3);
    stack.RemoveAll();
    EXPECT_EQ(stack.GetCount(), 0);
}
