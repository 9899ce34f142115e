// Test harness of the SIP grammar codec: one codec context and one arena
// laid out like the message model's (128 pointer slots), inputs placed so
// that any read past their end faults (an exact-size heap block under ASan,
// or the end of a read-only page followed by an inaccessible one), encode
// and trace buffers of exactly the size asked, and a copy of the arena
// re-based elsewhere with the original poisoned.
#ifndef SIPCODECRUN_H
#define SIPCODECRUN_H

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ApGlb.h"
#include "GenSList.h"
#include "SipMsgParser.h"

// Text at the very end of a read-only mapping whose next page is
// inaccessible: a read past the text or any write into it faults.
class SipRoPageInput {
 public:
  explicit SipRoPageInput(const std::string& s) {
    long page = sysconf(_SC_PAGESIZE);
    size_t dataPages = (s.size() + page - 1) / page + 1;
    mLen = (dataPages + 1) * page;
    mMap = static_cast<char*>(
        mmap(nullptr, mLen, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (mMap == MAP_FAILED) {
      ADD_FAILURE() << "mmap failed";
      mMap = nullptr;
      return;
    }
    char* guard = mMap + dataPages * page;
    mText = guard - s.size();
    memcpy(mText, s.data(), s.size());
    EXPECT_EQ(mprotect(mMap, dataPages * page, PROT_READ), 0);
    EXPECT_EQ(mprotect(guard, page, PROT_NONE), 0);
  }
  ~SipRoPageInput() {
    if (mMap != nullptr) munmap(mMap, mLen);
  }
  SipRoPageInput(const SipRoPageInput&) = delete;
  SipRoPageInput& operator=(const SipRoPageInput&) = delete;
  char* mPtr() const { return mText; }

 private:
  char* mMap = nullptr;
  char* mText = nullptr;
  size_t mLen = 0;
};

class SipCodecRun {
 public:
  explicit SipCodecRun(xui32 arenaSize = 0x20000, xui32 slots = 128) : mArena(arenaSize) {
    mGlb = apGlbInit(SipMsgParser);
    EXPECT_NE(mGlb, nullptr);
    EXPECT_TRUE(genSlistInit(mArena.data(), arenaSize, slots)) << errorData.string;
  }
  ~SipCodecRun() { apGlbClose(mGlb); }
  SipCodecRun(const SipCodecRun&) = delete;
  SipCodecRun& operator=(const SipCodecRun&) = delete;

  // Empties the arena and decodes `text` held in a heap block of exactly
  // its size (or, with roPage, at the end of a read-only page).
  Boolean mDecode(xui16 pdu, const std::string& text, bool roPage = false) {
    genSlistClean(mArena.data());
    mOut = nullptr;
    if (text.empty()) return apGlbDecode(mGlb, pdu, mScratch, 0, mArena.data(), &mOut);
    if (roPage) {
      mRo = std::make_unique<SipRoPageInput>(text);
      return apGlbDecode(mGlb, pdu, mRo->mPtr(), static_cast<xui16>(text.size()), mArena.data(),
                         &mOut);
    }
    mInput.reset(new char[text.size()]);
    memcpy(mInput.get(), text.data(), text.size());
    return apGlbDecode(mGlb, pdu, mInput.get(), static_cast<xui16>(text.size()), mArena.data(),
                       &mOut);
  }

  // Encodes into a heap block of exactly `size` bytes; "<fail>" on failure
  // (the reason stays in mErrMsg()).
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
  GenSlistPrim mPrim() const {
    GenSlistPrim h;
    memcpy(&h, mArena.data(), sizeof(h));
    return h;
  }

  // Copies the used part of the arena to a new buffer, re-bases it there and
  // fills the original's data area with a poison pattern. Returns the tree
  // in the copy (the PDU value at the same data offset), or null.
  void* mRebasedCopy() {
    GenSlistPrim h = mPrim();
    xui32 used = genSlistGetUsedSize(mArena.data());
    mCopy.assign(mArena.size() + 64, 0);
    memcpy(mCopy.data(), mArena.data(), used);
    xui32 off = static_cast<xui32>(static_cast<char*>(mOut) - (mArena.data() + h.mSlistOffset));
    memset(mArena.data() + h.mSlistOffset, 0xA5, mArena.size() - h.mSlistOffset);
    if (genSlistModifyOffset(mCopy.data(), static_cast<xui32>(mCopy.size()), uTrue) == nullptr) {
      return nullptr;
    }
    return genSlistGetDataPtr(mCopy.data(), off);
  }

  ApGlb* mGlb = nullptr;
  void* mOut = nullptr;
  std::vector<char> mArena;
  std::vector<char> mCopy;
  std::unique_ptr<char[]> mInput;
  std::unique_ptr<SipRoPageInput> mRo;
  char mScratch[1] = {0};
};

// Reads a file of the test corpus (bytes as stored).
std::string sipTestData(const std::string& name);
// The corpus's messages: every .sip file of the data directory and of its
// rfc4475/ directory, as names for sipTestData, sorted.
std::vector<std::string> sipTestCorpus();

#endif  // SIPCODECRUN_H
