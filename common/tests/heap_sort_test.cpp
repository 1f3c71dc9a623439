/*
 * Checks HeapSortIndex, which returns the positions of its keys in ascending key order. It covers
 * small and empty inputs, the pointer form that writes into a caller's buffer, and a large random
 * set whose result must be a permutation that sorts the keys.
 */
#include "common/numeric/heap_sort.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/numeric/suite_random.h"

using common::numeric::HeapSortIndex;

TEST(HeapSortIndex, SmallCases) {
    // Keys 3, 1, 2: the smallest is at index 1, then index 2, then index 0.
    EXPECT_EQ(HeapSortIndex({3.0, 1.0, 2.0}), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(HeapSortIndex({5.0}), (std::vector<int>{0}));
    EXPECT_EQ(HeapSortIndex({}), (std::vector<int>{}));
    EXPECT_EQ(HeapSortIndex({2.0, 1.0}), (std::vector<int>{1, 0}));
    // Equal keys come out in the order the heap procedure gives them.
    EXPECT_EQ(HeapSortIndex({1.0, 1.0, 1.0}), (std::vector<int>{1, 2, 0}));
}

TEST(HeapSortIndex, ZeroOrOneLeavesTheRestOfTheBufferAlone) {
    int index[3] = {7, 7, 7};
    const double keys[1] = {4.0};
    // With zero keys the keys pointer may be null and nothing is written; with one key only
    // index[0] is set.
    HeapSortIndex(0, index, nullptr);
    EXPECT_EQ(index[0], 7);
    HeapSortIndex(1, index, keys);
    EXPECT_EQ(index[0], 0);
    EXPECT_EQ(index[1], 7);
}

TEST(HeapSortIndex, SortsAPermutationOfRandomKeysWithDuplicates) {
    common::numeric::SuiteSrand(1);
    std::vector<double> keys(501);
    // 501 keys are drawn from far fewer possible values, so duplicates are certain; the fixed seed
    // makes every run identical.
    for (double& k : keys) k = common::numeric::SuiteRand() % 60 - 30.5;
    const std::vector<int> index = HeapSortIndex(keys);
    std::vector<int> seen = index;
    std::sort(seen.begin(), seen.end());
    // Sorting a copy and finding exactly 0..n-1 shows each index appears once.
    for (int i = 0; i < static_cast<int>(seen.size()); ++i) ASSERT_EQ(seen[i], i);
    for (size_t k = 1; k < index.size(); ++k) ASSERT_LE(keys[index[k - 1]], keys[index[k]]);
}
