// Test harness of the IMS header grammar: one context of its own and an
// arena laid out like the getters' (no pointer slots), inputs in heap blocks
// of exactly their size (ASan reports any read past them), encode and print
// buffers of exactly the size asked.
#ifndef BCMABNFRUN_H
#define BCMABNFRUN_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ApGlb.h"
#include "BcmSipAbnf.h"
#include "GenSList.h"

class BcmAbnfRun {
 public:
  explicit BcmAbnfRun(xui32 arenaSize = 32768) : mArena(arenaSize) {
    mGlb = apGlbInit(BcmSipAbnf);
    EXPECT_NE(mGlb, nullptr);
    EXPECT_TRUE(genSlistInit(mArena.data(), arenaSize, 0)) << errorData.string;
  }
  ~BcmAbnfRun() { apGlbClose(mGlb); }
  BcmAbnfRun(const BcmAbnfRun&) = delete;
  BcmAbnfRun& operator=(const BcmAbnfRun&) = delete;

  // Empties the arena and decodes `text` from a heap block of its size.
  Boolean mDecode(xui16 pdu, const std::string& text) {
    genSlistClean(mArena.data());
    mOut = nullptr;
    if (text.empty()) return apGlbDecode(mGlb, pdu, mScratch, 0, mArena.data(), &mOut);
    mInput.reset(new char[text.size()]);
    memcpy(mInput.get(), text.data(), text.size());
    return apGlbDecode(mGlb, pdu, mInput.get(), static_cast<xui16>(text.size()), mArena.data(),
                       &mOut);
  }
  // The decoded list head (list PDUs) or record.
  template <typename T>
  T* mList() const {
    return mOut != nullptr ? *static_cast<T**>(mOut) : nullptr;
  }
  template <typename T>
  T* mRec() const {
    return static_cast<T*>(mOut);
  }

  // Encodes into a heap block of exactly `size` bytes; "<fail>" on failure.
  std::string mEncode(xui16 pdu, void* tree, xui16 size = 0xFFFF) {
    std::unique_ptr<char[]> buf(new char[size]);
    char* p = buf.get();
    xui16 used = 0xFFFF;
    if (!apGlbEncode(mGlb, pdu, tree, &p, &used, size)) {
      EXPECT_EQ(used, 0);
      return "<fail>";
    }
    EXPECT_LT(used, size);
    EXPECT_EQ(buf[used], '\0');
    return std::string(buf.get(), used);
  }
  // Value notation into a heap block of exactly `size` bytes; "<fail>".
  std::string mTrace(xui16 pdu, void* tree, xui16 size = 0xFFFF, Boolean asText = uTrue) {
    std::unique_ptr<char[]> buf(new char[size]);
    if (!apGlbTrace(mGlb, pdu, tree, buf.get(), size, asText)) return "<fail>";
    EXPECT_NE(memchr(buf.get(), '\0', size), nullptr);
    return std::string(buf.get());
  }

  std::string mErrMsg() const { return mGlb->mErrMsg; }
  xui16 mErrNo() const { return mGlb->mErrNo; }
  xui16 mUsed() const { return mGlb->mInStrUsedLen; }

  ApGlb* mGlb = nullptr;
  void* mOut = nullptr;
  std::vector<char> mArena;
  std::unique_ptr<char[]> mInput;
  char mScratch[1] = {0};
};

// Encodes and prints `tree` at every buffer size below the one that fits:
// each must fail with mErrNo 5, "[Enc Space too small] " only when the text
// itself fitted, else "[Buffer Space too small] " / "[Trace Space too
// small] ", each followed by a trail ending in "<pduName> ".
inline void bcmAbnfEverySize(BcmAbnfRun& r, xui16 pdu, void* tree, const std::string& pduName) {
  std::string enc = r.mEncode(pdu, tree);
  ASSERT_NE(enc, "<fail>") << r.mErrMsg();
  for (size_t size = 1; size <= enc.size(); ++size) {
    SCOPED_TRACE("encode size " + std::to_string(size));
    ASSERT_EQ(r.mEncode(pdu, tree, static_cast<xui16>(size)), "<fail>");
    EXPECT_EQ(r.mErrNo(), 5);
    std::string err = r.mErrMsg();
    const char* reason =
        size == enc.size() ? "[Enc Space too small] " : "[Buffer Space too small] ";
    EXPECT_EQ(err.rfind(reason, 0), 0u) << err;
    EXPECT_GE(err.size(), pduName.size() + 1);
    EXPECT_EQ(err.substr(err.size() - pduName.size() - 1), pduName + " ") << err;
  }
  std::string dump = r.mTrace(pdu, tree);
  ASSERT_NE(dump, "<fail>") << r.mErrMsg();
  for (size_t size = 1; size <= dump.size(); ++size) {
    SCOPED_TRACE("trace size " + std::to_string(size));
    ASSERT_EQ(r.mTrace(pdu, tree, static_cast<xui16>(size)), "<fail>");
    EXPECT_EQ(r.mErrNo(), 5);
    std::string err = r.mErrMsg();
    EXPECT_EQ(err.rfind("[Trace Space too small] ", 0), 0u) << err;
    EXPECT_EQ(err.substr(err.size() - pduName.size() - 1), pduName + " ") << err;
  }
}

#endif  // BCMABNFRUN_H
