// Buffers of the grammar runtime tests: a formatted arena and an input held
// in a heap block of exactly its length.
#ifndef APTESTBUF_H
#define APTESTBUF_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GenSList.h"
#include "UType.h"

// A formatted arena in a heap buffer.
class Arena {
 public:
  Arena(xui32 size, xui32 slots) : mBuf(size) {
    EXPECT_TRUE(genSlistInit(mBuf.data(), size, slots)) << errorData.string;
  }
  char* mData() { return mBuf.data(); }
  GenSlistPrim* mPrim() { return reinterpret_cast<GenSlistPrim*>(mBuf.data()); }

 private:
  std::vector<char> mBuf;
};

// Input held in a heap block of exactly its length, so that ASan reports
// any read or write at or past its end.
class ExactInput {
 public:
  explicit ExactInput(const std::string& s) : mLen(s.size()), mBuf(new char[s.size()]) {
    memcpy(mBuf.get(), s.data(), s.size());
  }
  char* mPtr() { return mBuf.get(); }
  xui16 mSize() const { return static_cast<xui16>(mLen); }
  std::string mStr() const { return std::string(mBuf.get(), mLen); }

 private:
  size_t mLen;
  std::unique_ptr<char[]> mBuf;
};

#endif  // APTESTBUF_H
