/*
 * Checks that a stack of line numbers refuses duplicates with -1 and answers -1 beyond its end.
 */
#include "script/linestack.h"

#include <gtest/gtest.h>

TEST(LineStack, AddsEachLineOnce)
{
    CLineStack stack;
    EXPECT_EQ(stack.AddUnique(7), 0);
    EXPECT_EQ(stack.AddUnique(9), 1);
    EXPECT_EQ(stack.AddUnique(7), -1);
    EXPECT_EQ(stack.GetCount(), 2);
    // Line numbers beyond 16 bits stay distinct.
    EXPECT_EQ(stack.AddUnique(65536 + 7), 2);
    EXPECT_EQ(stack.GetAt(2), 65536 + 7);
    EXPECT_EQ(stack.GetAt(3), -1);
    // The count of 5 exceeds the two entries left from index 1.
    stack.RemoveAt(1, 5);
    EXPECT_EQ(stack.GetCount(), 1);
    EXPECT_EQ(stack.GetAt(0), 7);
    stack.RemoveAll();
    EXPECT_EQ(stack.GetCount(), 0);
}
