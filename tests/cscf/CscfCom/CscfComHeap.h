// A generated table over private, 8-aligned, zeroed memory, for tests that
// need no segment.
#ifndef CSCFCOMHEAP_H
#define CSCFCOMHEAP_H

#include <cstdlib>
#include <cstring>

namespace cctest {

// A table formatted on private memory as the segment's creator formats it.
template <class T>
struct Heap {
  explicit Heap(size_t size) : mBuf(static_cast<char*>(aligned_alloc(8, (size + 7) & ~size_t(7)))), mSize(size) {
    memset(mBuf, 0, size);
    mTbl = new T(mBuf, 0);
  }
  ~Heap() {
    delete mTbl;
    free(mBuf);
  }
  char* mBuf;
  size_t mSize;
  T* mTbl;
};

}  // namespace cctest

#endif  // CSCFCOMHEAP_H
