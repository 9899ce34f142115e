// Helpers of the MIME tests: a grammar context with one part arena laid out
// like the codec's (128 pointer slots), exact-size inputs and the value
// notation of a decoded header.
#ifndef MIMETESTUTIL_H
#define MIMETESTUTIL_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ApGlb.h"
#include "GenSList.h"

class MimeGrammarRun {
 public:
  MimeGrammarRun(ApGlbEntry* grammar, xui32 arenaSize = 0x20000, xui32 slots = 128)
      : mArena(arenaSize) {
    mGlb = apZubInit(grammar);
    EXPECT_NE(mGlb, nullptr);
    EXPECT_TRUE(genSlistInit(mArena.data(), arenaSize, slots)) << errorData.string;
  }
  ~MimeGrammarRun() { apZubClose(mGlb); }
  MimeGrammarRun(const MimeGrammarRun&) = delete;
  MimeGrammarRun& operator=(const MimeGrammarRun&) = delete;

  // Decodes text held in a heap block of exactly its size.
  Boolean mDecode(const std::string& text) {
    genSlistClean(mArena.data());
    mInput.reset(new char[text.size() + (text.empty() ? 1 : 0)]);
    memcpy(mInput.get(), text.data(), text.size());
    mOut = nullptr;
    return apZubDecode(mGlb, 0, mInput.get(), static_cast<xui16>(text.size()), mArena.data(),
                       &mOut);
  }
  // Value notation of a structure (octets as text).
  std::string mTrace(void* msg, Boolean octetAsText = uTrue, xui16 size = 32768) {
    std::vector<char> buf(size);
    if (!apZubTrace(mGlb, 0, msg, buf.data(), size, octetAsText)) return "<trace failed>";
    return std::string(buf.data());
  }
  // Encoded text, or "<fail>" with the context's error left for the caller.
  std::string mEncode(void* msg, xui16 size = 4096) {
    std::vector<char> buf(size);
    char* p = buf.data();
    xui16 used = 0;
    if (!apZubEncode(mGlb, 0, msg, &p, &used, size)) return "<fail>";
    return std::string(buf.data(), used);
  }
  GenSlistPrim* mPrim() { return reinterpret_cast<GenSlistPrim*>(mArena.data()); }

  ApZubGlobal* mGlb = nullptr;
  void* mOut = nullptr;
  std::vector<char> mArena;
  std::unique_ptr<char[]> mInput;
};

#endif  // MIMETESTUTIL_H
