// A codec context over a table-driven test grammar, with its own arena:
// decodes from exact-size heap inputs, encodes and dumps into buffers of a
// chosen size.
#ifndef APMAPCODEC_H
#define APMAPCODEC_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ApGlb.h"
#include "ApMapBuild.h"
#include "ApTestBuf.h"
#include "GenSList.h"

class ApMapCodec {
 public:
  explicit ApMapCodec(ApMapBuild& b, xui32 arenaSize = 1u << 16, xui32 slots = 1024)
      : mArena(arenaSize, slots), mGlb(apGlbInit(b.mEntry())) {}
  ~ApMapCodec() { apGlbClose(mGlb); }
  ApMapCodec(const ApMapCodec&) = delete;
  ApMapCodec& operator=(const ApMapCodec&) = delete;

  // Cleans the arena and decodes `text` as PDU 0; *out is what the decode
  // handed out (untouched when it handed out nothing).
  Boolean mDecode(const std::string& text, void** out) {
    genSlistClean(mArena.mData());
    mInput = std::make_unique<ExactInput>(text);
    return apGlbDecode(mGlb, 0, mInput->mPtr(), mInput->mSize(), mArena.mData(), out);
  }
  // Decodes and expects success.
  void* mMust(const std::string& text) {
    void* out = nullptr;
    EXPECT_EQ(mDecode(text, &out), uTrue) << "[" << text << "] errNo " << mGlb->mErrNo;
    return out;
  }
  // Encodes into a heap buffer of `size` bytes; "" when it fails (with
  // *encStrUsedLen checked to be 0).
  std::string mEncode(void* msg, xui16 size, Boolean* ok) {
    std::vector<char> buf(size, 'X');
    char* p = buf.data();
    xui16 used = 0xFFFF;
    *ok = apGlbEncode(mGlb, 0, msg, &p, &used, size);
    if (!*ok) {
      EXPECT_EQ(used, 0);
      return std::string();
    }
    EXPECT_LT(used, size);
    EXPECT_EQ(buf[used], '\0');
    return std::string(buf.data(), used);
  }
  std::string mEncode(void* msg) {
    Boolean ok = uFalse;
    std::string s = mEncode(msg, 4096, &ok);
    EXPECT_EQ(ok, uTrue) << "errNo " << mGlb->mErrNo;
    return s;
  }
  // Dumps into a heap buffer of `size` bytes; the text up to its NUL.
  std::string mDump(void* msg, xui16 size, Boolean octetAsText, Boolean* ok) {
    std::vector<char> buf(size, 'X');
    *ok = apGlbTrace(mGlb, 0, msg, buf.data(), size, octetAsText);
    EXPECT_NE(memchr(buf.data(), '\0', size), nullptr);
    return std::string(buf.data());
  }
  std::string mDump(void* msg, Boolean octetAsText = uTrue) {
    Boolean ok = uFalse;
    std::string s = mDump(msg, 8192, octetAsText, &ok);
    EXPECT_EQ(ok, uTrue) << "errNo " << mGlb->mErrNo;
    return s;
  }

  Arena mArena;
  ApGlb* mGlb;
  std::unique_ptr<ExactInput> mInput;
};

#endif  // APMAPCODEC_H
