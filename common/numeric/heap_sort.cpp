/*
 * Orders an index array by its keys with a heap sort: the array is filled with 0..n-1 and built
 * into a max-heap of indices, then the index of the largest key is swapped to the end again and
 * again.
 */
#include "common/numeric/heap_sort.h"

namespace common::numeric {

namespace {

// Sifts index[top] down within index[top..last] of a max-heap ordered by key.
template <typename Key>
void SiftDown(int* index, const Key* keys, int top, int last) {
    const int moving = index[top];
    const Key key = keys[moving];
    int hole = top;
    int child = 2 * top + 1;
    while (child <= last) {
        // Takes the larger child, so the parent stays no smaller than either child.
        if (child < last && keys[index[child]] < keys[index[child + 1]]) ++child;
        if (!(key < keys[index[child]])) break;
        index[hole] = index[child];
        hole = child;
        child = 2 * hole + 1;
    }
    index[hole] = moving;
}

template <typename Key>
void HeapSort(int n, int* index, const Key* keys) {
    if (n <= 0) return;
    for (int i = 0; i < n; ++i) index[i] = i;
    if (n == 1) return;
    // Heapifies from the last parent downward; e.g. n = 5 sifts tops 1 and then 0.
    for (int top = n / 2 - 1; top >= 0; --top) SiftDown(index, keys, top, n - 1);
    for (int last = n - 1; last > 0; --last) {
        const int largest = index[0];
        index[0] = index[last];
        index[last] = largest;
        // The sorted tail index[last..n-1] is left out of the heap.
        SiftDown(index, keys, 0, last - 1);
    }
}

}  // namespace

void HeapSortIndex(int n, int* index, const double* keys) { HeapSort(n, index, keys); }

void HeapSortIndex16(int n, int* index, const uint16_t* keys) { HeapSort(n, index, keys); }

std::vector<int> HeapSortIndex(const std::vector<double>& keys) {
    std::vector<int> index(keys.size());
    HeapSortIndex(static_cast<int>(keys.size()), index.data(), keys.data());
    return index;
}

}  // namespace common::numeric
