// Tables of typed header values through one PDU of the SIP grammar: what a
// text decodes to, what the tree writes back, what its dump holds, and the
// trail of a damaged tree.
#ifndef SIPVALUECASE_H
#define SIPVALUECASE_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SipCodecRun.h"

struct SipValueCase {
  SipValueCase(std::string text, bool ok, xui16 errNo = 0, xui16 used = 0xFFFF,
               std::string encoded = "", std::string dumpHas = "")
      : mText(std::move(text)),
        mOk(ok),
        mErrNo(errNo),
        mUsed(used),
        mEncoded(std::move(encoded)),
        mDumpHas(std::move(dumpHas)) {}
  std::string mText;
  bool mOk;
  xui16 mErrNo;          // after a failure
  xui16 mUsed;           // bytes used after a failure; 0xFFFF: not checked
  std::string mEncoded;  // after a success; empty: the input itself
  std::string mDumpHas;  // a piece of the dump after a success
};

// Decodes every case. A success must use the whole text, write back
// mEncoded, dump with mDumpHas in it, and its text must decode again to the
// same dump (or, with isSameDump false, to a tree that writes the same
// text: values whose written form reads back as another choice).
inline void sipCheckValueCases(SipCodecRun& r, xui16 pdu, const std::vector<SipValueCase>& cases,
                               bool isSameDump = true) {
  for (const SipValueCase& c : cases) {
    SCOPED_TRACE(c.mText);
    ASSERT_EQ(r.mDecode(pdu, c.mText) == uTrue, c.mOk) << "errNo " << r.mErrNo();
    if (!c.mOk) {
      EXPECT_EQ(r.mErrNo(), c.mErrNo);
      if (c.mUsed != 0xFFFF) {
        EXPECT_EQ(r.mUsed(), c.mUsed);
      }
      continue;
    }
    EXPECT_EQ(r.mUsed(), c.mText.size());
    std::string enc = r.mEncode(pdu, r.mOut);
    EXPECT_EQ(enc, c.mEncoded.empty() ? c.mText : c.mEncoded) << r.mErrMsg();
    std::string dump = r.mTrace(pdu, r.mOut);
    EXPECT_NE(dump.find(c.mDumpHas), std::string::npos) << dump;
    ASSERT_EQ(r.mDecode(pdu, enc), uTrue) << enc;
    if (isSameDump) {
      EXPECT_EQ(r.mTrace(pdu, r.mOut), dump);
    } else {
      EXPECT_EQ(r.mEncode(pdu, r.mOut), enc);
    }
  }
}

// A tree decoded from mText and then damaged: the encode and the dump both
// fail with mTrail and mErrNo.
template <typename Tree>
struct SipDamageCase {
  std::string mText;
  std::function<void(Tree*)> mDamage;
  std::string mTrail;
  xui16 mErrNo;
};

// Runs the cases; `tree` turns the decoded PDU value into the Tree to damage
// (for a list PDU, the address of the head pointer into the first node).
template <typename Tree, typename Get>
void sipCheckDamage(SipCodecRun& r, xui16 pdu, const std::vector<SipDamageCase<Tree>>& cases,
                    Get&& tree) {
  for (const SipDamageCase<Tree>& c : cases) {
    SCOPED_TRACE(c.mText + " / " + c.mTrail);
    ASSERT_EQ(r.mDecode(pdu, c.mText), uTrue) << r.mErrNo();
    c.mDamage(tree(r.mOut));
    EXPECT_EQ(r.mEncode(pdu, r.mOut), "<fail>");
    EXPECT_EQ(r.mErrMsg(), c.mTrail);
    EXPECT_EQ(r.mErrNo(), c.mErrNo);
    EXPECT_EQ(r.mTrace(pdu, r.mOut), "<fail>");
    EXPECT_EQ(r.mErrMsg(), c.mTrail);
    EXPECT_EQ(r.mErrNo(), c.mErrNo);
  }
}

#endif  // SIPVALUECASE_H
