// Encode and dump at every buffer size: the expected text is given as
// pieces, each with the trail of the rule that owns it (the rule names from
// the innermost outward, each followed by a blank). A buffer of n bytes
// fails at the first piece that does not end within n bytes, that is at the
// piece holding byte n, with "[Buffer Space too small] " (or "[Trace Space
// too small] ") and that piece's trail; a buffer that holds the text but not
// its NUL fails with the NUL's own text. Nothing may be written past the
// buffer (the buffers are exact-size heap blocks).
#ifndef SIPTRAIL_H
#define SIPTRAIL_H

#include <string>
#include <vector>

#include "SipCodecRun.h"

struct SipPiece {
  std::string mText;
  std::string mTrail;  // "" for the heading of a dump (its reason stands alone)
};

// Every encode size from 1 to the text length + 1.
inline void sipCheckEveryEncodeSize(SipCodecRun& r, xui16 pdu, void* tree,
                                    const std::vector<SipPiece>& pieces) {
  std::string full;
  for (const SipPiece& p : pieces) full += p.mText;
  ASSERT_EQ(r.mEncode(pdu, tree), full);
  for (size_t n = 1; n <= full.size() + 1; ++n) {
    SCOPED_TRACE("size " + std::to_string(n));
    std::string out = r.mEncode(pdu, tree, static_cast<xui16>(n));
    if (n == full.size() + 1) {
      EXPECT_EQ(out, full);
      continue;
    }
    EXPECT_EQ(out, "<fail>");
    EXPECT_EQ(r.mErrNo(), 5);
    std::string want = "[Enc Space too small] ";
    size_t at = 0;
    for (const SipPiece& p : pieces) {
      if (n < at + p.mText.size()) {
        want = "[Buffer Space too small] " + p.mTrail;
        break;
      }
      at += p.mText.size();
    }
    EXPECT_EQ(r.mErrMsg(), want);
  }
}

// Every dump size from 1 to the dump length + 1 (the pieces are lines).
inline void sipCheckEveryTraceSize(SipCodecRun& r, xui16 pdu, void* tree,
                                   const std::vector<SipPiece>& lines, const std::string& pduRule,
                                   Boolean asText = uTrue) {
  std::string full;
  for (const SipPiece& p : lines) full += p.mText;
  ASSERT_EQ(r.mTrace(pdu, tree, 0xFFFF, asText), full);
  for (size_t n = 1; n <= full.size() + 1; ++n) {
    SCOPED_TRACE("size " + std::to_string(n));
    std::string out = r.mTrace(pdu, tree, static_cast<xui16>(n), asText);
    if (n == full.size() + 1) {
      EXPECT_EQ(out, full);
      continue;
    }
    EXPECT_EQ(out, "<fail>");
    EXPECT_EQ(r.mErrNo(), 5);
    std::string want = "[Trace Space too small] " + pduRule + " ";
    size_t at = 0;
    for (const SipPiece& p : lines) {
      if (n < at + p.mText.size()) {
        want = "[Trace Space too small] " + p.mTrail;
        break;
      }
      at += p.mText.size();
    }
    EXPECT_EQ(r.mErrMsg(), want);
  }
}

#endif  // SIPTRAIL_H
