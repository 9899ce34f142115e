// Fixed-seed property run: random valid records of every kind without an
// address go record -> fresh tree -> text -> tree -> record and come back
// equal. Arenas too small for a record's tree only ever refuse it.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "SipCnvtRun.h"
#include "SipMsgCnvtValue.h"

namespace {

// Gen drives all the randomness from one mt19937 seeded by the caller, so every value a record
// gets depends on the order of draws. Adding, removing or reordering a call shifts every later
// record in the run.
class Gen {
 public:
  explicit Gen(uint32_t seed) : mRng(seed) {}
  // Both bounds are inclusive, so mNum(0, 1) yields 0 or 1 and mNum(0, 0xFFFFFFFFu) covers the
  // whole 32-bit range; lo must not exceed hi.
  xui32 mNum(xui32 lo, xui32 hi) {
    return std::uniform_int_distribution<xui32>(lo, hi)(mRng);
  }
  bool mCoin() { return mNum(0, 1) == 1; }
  // A text of 1..max bytes from `alphabet`.
  void mText(char* out, xui32 max, const char* alphabet) {
    // n is at least 1, so the text is never empty. The NUL lands at out[n], so out must hold max +
    // 1 bytes; with max 32 it may write index 32.
    xui32 n = mNum(1, max);
    size_t k = strlen(alphabet);
    // strlen counts only the alphabet's characters, so the index runs over 0..k-1 and never picks
    // the terminating NUL.
    for (xui32 i = 0; i < n; ++i) out[i] = alphabet[mNum(0, static_cast<xui32>(k - 1))];
    out[n] = '\0';
  }

 private:
  std::mt19937 mRng;
};

// The alphabets differ in what they leave out: kNodot has no '.', and kQText has space and
// punctuation but no double quote or backslash.
const char kTok[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-!%*_+`'~";
const char kNodot[] = "abcxyzABCXYZ0189-!%*_+`'~";
const char kQText[] = "abc XYZ 019 !#$%&'()*+,-./:;<=>?@[]^_`{|}~";
// Lowercase hex digits, used to build the fixed-length nonce-count and response members.
const char kHexL[] = "0123456789abcdef";

// The records are compared byte for byte after the round trip, so the one
// written by the test starts zero-filled whole, padding included (brace
// initialisation gives the members zero but promises nothing for the
// padding); the one read back is zero-filled before the read.
template <typename Rec>
void sZeroFill(Rec* rec) {
  // memset clears every byte of the record, including padding, so memcmp after the round trip sees
  // only member differences.
  memset(rec, 0, sizeof(Rec));
}

// record -> tree -> text -> record.
template <typename Rec>
void sRoundTrip(SipCnvtRun& run, SipMsgPDU pdu, const Rec& in, Rec* out, std::string* text) {
  *text = run.mWriteRec(pdu, nullptr, in);
  // mWrite reports a refused conversion as text starting with "<rc", and "<fail>" is also treated
  // as a failed write; the codec's error message is added to the failure output. A failing ASSERT
  // here returns only from this helper.
  ASSERT_TRUE(text->compare(0, 3, "<rc") != 0 && *text != "<fail>") << *text << " " << run.mCodec.mErrMsg();
  // Bytes the read never writes (padding, members whose present bit is clear) stay zero and match
  // the zero-filled input.
  memset(out, 0, sizeof(Rec));
  ASSERT_EQ(run.mReadRec(pdu, *text, out), sipRtn_OK) << *text;
}

TEST(SipCnvtProperty, RandomRecordsComeBackEqual) {
  // A fixed seed makes all 300 iterations repeat exactly, and SCOPED_TRACE(iter) names the failing
  // iteration.
  Gen g(0x5EED2026u);
  SipCnvtRun run;
  std::string text;
  for (int iter = 0; iter < 300; ++iter) {
    SCOPED_TRACE(iter);
    {  // CSeq and RAck
      SipCSeqValue c, c2;
      sZeroFill(&c);
      c.mCount = g.mNum(0, 0xFFFFFFFFu);
      if (g.mCoin()) {
        c.mMethod = sipMethod_EXTENSION;
        // Bit 1 of bit_mask goes with the extension text, so it is set only on the EXTENSION
        // branch and stays 0 otherwise.
        c.bit_mask = 1;
        g.mText(c.mExt, 32, "XYZQWJKV");  // no method name begins with these
      } else {
        // Methods are drawn from 1..15 only; the extension value is chosen on the other branch.
        c.mMethod = static_cast<SipMethod>(g.mNum(1, 15));
      }
      sRoundTrip(run, sipMsgPDU_CSeq, c, &c2, &text);
      EXPECT_EQ(memcmp(&c, &c2, sizeof(c)), 0) << text;
      SipRAckValue k, k2;
      sZeroFill(&k);
      k.mRSeq = g.mNum(0, 0xFFFFFFFFu);
      k.mCSeq = g.mNum(0, 0xFFFFFFFFu);
      k.mMethod = static_cast<SipMethod>(g.mNum(1, 15));
      sRoundTrip(run, sipMsgPDU_RAck, k, &k2, &text);
      EXPECT_EQ(memcmp(&k, &k2, sizeof(k)), 0) << text;
    }
    {  // Content-Type
      SipContTypeValue t, t2;
      sZeroFill(&t);
      g.mText(t.mType, 32, kTok);
      g.mText(t.mSubType, 32, kTok);
      sRoundTrip(run, sipMsgPDU_ContType, t, &t2, &text);
      EXPECT_EQ(memcmp(&t, &t2, sizeof(t)), 0) << text;
    }
    {  // status line
      SipStartLineValue s, s2;
      sZeroFill(&s);
      s.choice = SipStartLineValue_mResponse_chosen;
      // Status codes are drawn as three-digit numbers, 100 through 999.
      s.u.mResponse.mStatusCode = static_cast<xui16>(g.mNum(100, 999));
      // Half the time the reason is never written and stays all zero bytes.
      if (g.mCoin()) g.mText(s.u.mResponse.mReason, 128, "abc XYZ019");
      sRoundTrip(run, sipMsgPDU_StartLine, s, &s2, &text);
      EXPECT_EQ(memcmp(&s, &s2, sizeof(s)), 0) << text;
    }
    {  // digest challenge
      SipDigestChallenge h, h2;
      sZeroFill(&h);
      g.mText(h.mRealm, 64, kQText);
      g.mText(h.mNonce, 128, kQText);
      // 0x7F is any mix of the seven present bits tested below, from none to all. Members whose
      // bit is clear keep their zero fill.
      h.bit_mask = static_cast<xui16>(g.mNum(0, 0x7F));
      if (h.bit_mask & SipDigestChallenge_stale_present) h.mIsStale = g.mCoin() ? uTrue : uFalse;
      if (h.bit_mask & SipDigestChallenge_domain_present) g.mText(h.mDomain, 128, kQText);
      if (h.bit_mask & SipDigestChallenge_opaque_present) g.mText(h.mOpaque, 128, kQText);
      if (h.bit_mask & SipDigestChallenge_algorithm_present) {
        h.mAlgorithm = static_cast<DigestAlg>(g.mNum(1, 4));
      }
      if (h.bit_mask & SipDigestChallenge_qops_present) {
        // One or two qops; slots past mNum stay zero.
        h.mQops.mNum = static_cast<xui16>(g.mNum(1, 2));
        for (xui16 i = 0; i < h.mQops.mNum; ++i) h.mQops.mQop[i] = static_cast<DigestQop>(g.mNum(1, 2));
      }
      if (h.bit_mask & SipDigestChallenge_ik_present) g.mText(h.mIK, 64, kQText);
      if (h.bit_mask & SipDigestChallenge_ck_present) g.mText(h.mCK, 64, kQText);
      sRoundTrip(run, sipMsgPDU_WwwAuthenticate, h, &h2, &text);
      EXPECT_EQ(memcmp(&h, &h2, sizeof(h)), 0) << text;
    }
    {  // digest credential
      SipDigestCredential c, c2;
      sZeroFill(&c);
      g.mText(c.mUserName, 128, kTok);
      g.mText(c.mRealm, 64, kQText);
      // 0x3FF covers the ten present bits tested below; user name and realm are always filled.
      c.bit_mask = static_cast<xui16>(g.mNum(0, 0x3FF));
      if (c.bit_mask & SipDigestCredential_algorithm_present) {
        c.mAlgorithm = static_cast<DigestAlg>(g.mNum(1, 4));
      }
      if (c.bit_mask & SipDigestCredential_cnonce_present) g.mText(c.mCnonce, 128, kQText);
      if (c.bit_mask & SipDigestCredential_opaque_present) g.mText(c.mOpaque, 128, kQText);
      if (c.bit_mask & SipDigestCredential_qop_present) c.mQoP = static_cast<DigestQop>(g.mNum(1, 2));
      if (c.bit_mask & SipDigestCredential_noncecount_present) {
        // Exactly eight hex characters are written with no NUL of their own, so the byte after
        // them keeps its zero fill.
        for (int i = 0; i < 8; ++i) c.mNonceCount[i] = kHexL[g.mNum(0, 15)];
      }
      if (c.bit_mask & SipDigestCredential_integrity_protected_present) {
        c.mIntegrityProtected = g.mCoin() ? uTrue : uFalse;
      }
      if (c.bit_mask & SipDigestCredential_response_present) {
        for (int i = 0; i < 32; ++i) c.mResponse[i] = kHexL[g.mNum(0, 15)];
      }
      if (c.bit_mask & SipDigestCredential_nonce_present) g.mText(c.mNonce, 128, kQText);
      if (c.bit_mask & SipDigestCredential_digestUri_present) g.mText(c.mDigestUri, 128, kQText);
      if (c.bit_mask & SipDigestCredential_auts_present) g.mText(c.mAuts, 128, kQText);
      sRoundTrip(run, sipMsgPDU_Authorization, c, &c2, &text);
      EXPECT_EQ(memcmp(&c, &c2, sizeof(c)), 0) << text;
    }
    {  // Event
      SipEventValue e, e2;
      sZeroFill(&e);
      g.mText(e.mType, 32, kNodot);
      if (g.mCoin()) {
        e.bit_mask = 1;
        g.mText(e.mID, 128, kTok);
      }
      // The same record is sent through one of two PDU kinds, chosen by a draw taken after the
      // record is built.
      sRoundTrip(run, g.mCoin() ? sipMsgPDU_Event : sipMsgPDU_event, e, &e2, &text);
      EXPECT_EQ(memcmp(&e, &e2, sizeof(e)), 0) << text;
    }
    {  // Subscription-State
      SipSubStateValue s, s2;
      sZeroFill(&s);
      s.mSubStateVal = static_cast<SipSubStateVal>(g.mNum(0, 2));
      // Bits 1, 2 and 4 gate reason, expires and retry-after in turn.
      s.bit_mask = g.mNum(0, 7);
      if (s.bit_mask & 1) s.mReason = static_cast<SipEventReasonValue>(g.mNum(0, 5));
      if (s.bit_mask & 2) s.mExpires = g.mNum(0, 0xFFFFFFFFu);
      if (s.bit_mask & 4) s.mRetryAfter = g.mNum(0, 0xFFFFFFFFu);
      sRoundTrip(run, sipMsgPDU_SubState, s, &s2, &text);
      EXPECT_EQ(memcmp(&s, &s2, sizeof(s)), 0) << text;
    }
    {  // Reason
      SipReasonValue v, v2;
      sZeroFill(&v);
      if (g.mCoin()) {
        v.mReasonProtocol.choice = 1;
        v.mReasonProtocol.u.mBasicProtocol = static_cast<SipReasonBasicProt>(g.mNum(0, 1));
      } else {
        // Choice 2 fills the other-protocol text with 'X' followed by 1..62 token characters, at
        // most 63 characters before the NUL.
        v.mReasonProtocol.choice = 2;
        v.mReasonProtocol.u.mOtherProtocol[0] = 'X';
        g.mText(v.mReasonProtocol.u.mOtherProtocol + 1, 62, kTok);
      }
      v.bit_mask = g.mNum(0, 3);
      if (v.bit_mask & 1) v.mProtocolCause = g.mNum(0, 0xFFFFFFFFu);
      if (v.bit_mask & 2) g.mText(v.mReasonText, 127, kQText);
      sRoundTrip(run, sipMsgPDU_Reason, v, &v2, &text);
      EXPECT_EQ(memcmp(&v, &v2, sizeof(v)), 0) << text;
    }
    {  // Date
      SipDateValue d, d2;
      sZeroFill(&d);
      d.mWkday = static_cast<SipWkdayValue>(g.mNum(0, 6));
      // Day, hour, minute and second go up to 99 and the year up to 9999, past calendar limits.
      // Only equality after the round trip is checked.
      d.mDay = g.mNum(0, 99);
      d.mMonth = static_cast<SipMonthValue>(g.mNum(0, 11));
      d.mYear = g.mNum(0, 9999);
      d.mTime.mOclock = g.mNum(0, 99);
      d.mTime.mMinute = g.mNum(0, 99);
      d.mTime.mSecond = g.mNum(0, 99);
      sRoundTrip(run, sipMsgPDU_Date, d, &d2, &text);
      EXPECT_EQ(memcmp(&d, &d2, sizeof(d)), 0) << text;
    }
    // A fatal ASSERT inside sRoundTrip leaves only that helper. This check ends the test at the
    // first fatal failure instead of running the remaining iterations.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Writing a record into a fresh tree in arenas from nearly empty upwards:
// sipRtn_NotAlloc until the arena is large enough, then sipRtn_OK.
TEST(SipCnvtProperty, SmallArenasOnlyRefuse) {
  // Brace initialisation is enough here because only return codes are checked, never bytes.
  SipDigestCredential cred{};
  strcpy(cred.mUserName, "alice");
  strcpy(cred.mRealm, "r");
  // Every optional member's present bit is set, so the write builds the largest tree of each kind
  // of member.
  cred.bit_mask = 0x3FF;
  cred.mAlgorithm = digestAlg_MD5;
  cred.mQoP = digestQop_auth;
  strcpy(cred.mNonceCount, "00000001");
  strcpy(cred.mResponse, "0123456789abcdef0123456789abcdef");
  SipDigestChallenge cln{};
  strcpy(cln.mRealm, "r");
  strcpy(cln.mNonce, "n");
  cln.bit_mask = 0x7F;
  cln.mAlgorithm = digestAlg_MD5;
  cln.mQops.mNum = 2;
  cln.mQops.mQop[0] = digestQop_auth;
  cln.mQops.mQop[1] = digestQop_auth_int;
  SipEventValue ev{};
  strcpy(ev.mType, "presence");
  ev.bit_mask = 1;
  strcpy(ev.mID, "x");
  SipSubStateValue ss{};
  ss.bit_mask = 7;
  SipReasonValue rs{};
  rs.mReasonProtocol.choice = 2;
  strcpy(rs.mReasonProtocol.u.mOtherProtocol, "X");
  rs.bit_mask = 3;
  strcpy(rs.mReasonText, "t");
  SipContTypeValue ct{};
  strcpy(ct.mType, "a");
  strcpy(ct.mSubType, "b");
  SipCSeqValue cs{};
  cs.bit_mask = 1;
  strcpy(cs.mExt, "EXT");
  // Kind pairs a PDU kind with an untyped record pointer and its size, so one loop can feed
  // records of different types to the converter.
  struct Kind {
    SipMsgPDU mPdu;
    const void* mRec;
    xui32 mSize;
  };
  const Kind kinds[] = {{sipMsgPDU_Authorization, &cred, sizeof(cred)},
                        {sipMsgPDU_WwwAuthenticate, &cln, sizeof(cln)},
                        {sipMsgPDU_Event, &ev, sizeof(ev)},
                        {sipMsgPDU_SubState, &ss, sizeof(ss)},
                        {sipMsgPDU_Reason, &rs, sizeof(rs)},
                        {sipMsgPDU_ContType, &ct, sizeof(ct)},
                        {sipMsgPDU_CSeq, &cs, sizeof(cs)}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.mPdu);
    bool done = false;
    int refused = 0;
    // The arena grows in 8-byte steps from 16 to below 16384, and the loop stops at the first size
    // that succeeds.
    for (xui32 size = 16; size < 16384 && !done; size += 8) {
      std::vector<char> arena(size);
      // Sizes that genSlistInit rejects are skipped and not counted as refusals.
      if (!genSlistInit(arena.data(), size, 4)) continue;
      void* tree = nullptr;
      // Each try gets a new vector, so no tree left from a smaller arena carries over.
      SipRtn rc = sipMsgSipValue2FS_Value(k.mPdu, k.mRec, k.mSize, arena.data(), &tree);
      if (rc == sipRtn_OK) {
        done = true;
      } else {
        // Any result other than sRtn_NotAlloc fails at once. For example, a mid-write error code
        // would stop the kind here rather than be counted.
        ASSERT_EQ(rc, sipRtn_NotAlloc) << "size " << size;
        ++refused;
      }
    }
    // done shows some size below 16384 was enough, and refused > 0 shows the smallest sizes really
    // exercised the refusal path.
    EXPECT_TRUE(done);
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
