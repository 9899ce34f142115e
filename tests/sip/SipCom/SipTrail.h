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

#include <algorithm>
#include <string>
#include <vector>

#include "SipCodecRun.h"

struct SipPiece {
  std::string mText;
  std::string mTrail;  // "" for the heading of a dump (its reason stands alone)
  size_t mRoom = 0;    // room the piece needs before it is written when more
                       // than its text (a number written into room for ten digits)
};

// Runs write(n) for every size n from 1 to the text length + 1 and checks
// its result and trail; `room` is the reason of a piece that does not fit,
// `last` the reason when only the NUL does not fit.
template <typename Write>
void sipCheckEverySize(SipCodecRun& r, const std::vector<SipPiece>& pieces, const std::string& room,
                       const std::string& last, Write&& write) {
  std::string full;
  size_t need = 1;  // the smallest buffer that takes the whole text
  for (const SipPiece& p : pieces) {
    need = std::max(need, full.size() + std::max(p.mText.size(), p.mRoom));
    full += p.mText;
  }
  need = std::max(need, full.size() + 1);
  ASSERT_EQ(write(0xFFFF), full);
  for (size_t n = 1; n <= need; ++n) {
    SCOPED_TRACE("size " + std::to_string(n));
    std::string out = write(static_cast<xui16>(n));
    if (n == need) {
      EXPECT_EQ(out, full);
      continue;
    }
    EXPECT_EQ(out, "<fail>");
    EXPECT_EQ(r.mErrNo(), 5);
    std::string want = last;
    size_t at = 0;
    for (const SipPiece& p : pieces) {
      if (n < at + std::max(p.mText.size(), p.mRoom)) {
        want = room + p.mTrail;
        break;
      }
      at += p.mText.size();
    }
    EXPECT_EQ(r.mErrMsg(), want);
  }
}

// Every encode size.
inline void sipCheckEveryEncodeSize(SipCodecRun& r, xui16 pdu, void* tree,
                                    const std::vector<SipPiece>& pieces) {
  sipCheckEverySize(r, pieces, "[Buffer Space too small] ", "[Enc Space too small] ",
                    [&](xui16 n) { return r.mEncode(pdu, tree, n); });
}

// Every dump size (the pieces are lines; a dump's closing line and its NUL
// belong to the PDU's rule).
inline void sipCheckEveryTraceSize(SipCodecRun& r, xui16 pdu, void* tree,
                                   const std::vector<SipPiece>& lines, const std::string& pduRule,
                                   Boolean asText = uTrue) {
  sipCheckEverySize(r, lines, "[Trace Space too small] ", "[Trace Space too small] " + pduRule + " ",
                    [&](xui16 n) { return r.mTrace(pdu, tree, n, asText); });
}

#endif  // SIPTRAIL_H
