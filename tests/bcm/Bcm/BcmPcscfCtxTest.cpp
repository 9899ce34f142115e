// P-CSCF context records: flag-bit positions, the transaction record's
// default form, the shared copy of a mechanism name, the printers (exact
// texts, bounds, shared buffers, values from other processes that carry no
// NUL or an unknown enumeration) and the release-cause setters present as
// functions.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmPcscfCTX.h"

namespace {

// Copies the flag record's bytes into two 32-bit words and prints them as "first:second" in hex,
// so a test can compare an exact bit image. The record must be at most 8 bytes, since that is all
// that w holds. When it is 4 bytes or smaller, the second word prints as 00000000. Each word reads
// in host byte order, so bit n of a word is the n-th flag bit as the compiler placed it.
template <typename F>
std::string rawBits(const F& f) {
  xui32 w[2] = {0, 0};
  memcpy(w, &f, sizeof(f));
  char b[32];
  snprintf(b, sizeof(b), "%08x:%08x", w[0], sizeof(f) > 4 ? w[1] : 0);
  return b;
}

// Counts matches of what in s, overlapping ones included, because each search restarts one past
// the last match. For example, "aaa" with "aa" gives 2.
size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// new T runs the constructor first, and the memset then overwrites every byte with zero. Any
// default set by the constructor, such as the address id a transaction record starts with, is
// lost. Use new T directly where those defaults matter.
template <typename T>
std::unique_ptr<T> zeroed() {
  std::unique_ptr<T> p(new T);
  memset(static_cast<void*>(p.get()), 0, sizeof(T));
  return p;
}

// Each expected image pins the exact bits the named flags occupy. Moving a flag or resizing a
// bit-field changes the image that another process reading the same record would see.
TEST(BcmPcscfCtxLayout, FlagBitsSitWhereTheStandbyReadsThem) {
  BcmPTrFlags tr;
  memset(&tr, 0, sizeof(tr));
  tr.mlsFlowInfoRemoteVideo = 1;
  tr.mIsNrcQuery = 1;
  // The two one-bit flags land at bits 0 and 12 of the first word, in whichever order the header
  // declares them; the second word stays empty.
  EXPECT_EQ(rawBits(tr), "00001001:00000000");
  // A 26-bit all-ones value fills the second word's low bits and leaves the first word as it was.
  // This shows that mReserved starts a new word and overlaps no flag.
  tr.mReserved = 0x3ffffff;
  EXPECT_EQ(rawBits(tr), "00001001:03ffffff");

  BcmPBindFlags bind;
  memset(&bind, 0, sizeof(bind));
  bind.mIsTrc = 1;
  bind.mReserved = 1;
  // mIsTrc sits at bit 8 of the first word, and the reserved field starts at bit 0 of the second
  // word.
  EXPECT_EQ(rawBits(bind), "00000100:00000001");

  BcmPCallFlags call;
  memset(&call, 0, sizeof(call));
  call.mIsTrc = 1;
  call.mIsFlowInfoRemoteApplication = 1;
  call.mReserved = 0xfff;
  // One of the two flags is the top bit of the first word. The 12-bit reserved field fills 0xfff
  // of the second word.
  EXPECT_EQ(rawBits(call), "80001000:00000fff");

  BcmPSubsFlags subs;
  memset(&subs, 0, sizeof(subs));
  subs.mIsTrc = 1;
  subs.mReserved = 1;
  // Both set fields fall in the first word at bits 3 and 4, so the subscription flags need no
  // second word.
  EXPECT_EQ(rawBits(subs), "00000018:00000000");
}

// The constructor gives the address an mRdmID of 15. That value shows up in the packed word at bit
// 24 and above: 15 << 24 = 0x0F000000.
TEST(BcmPcscfCtxLayout, TransactionStartsZeroWithRelayNotSpecified) {
  std::unique_ptr<BcmPTrCTX> tr(new BcmPTrCTX);
  EXPECT_EQ(tr->mQmimAddr.mRdmID, 15u);
  EXPECT_EQ(tr->mQmimAddr.value, 15u << 24);
  // The whole-record check below also covers this field, so the test passes only while
  // causeType_unknown is zero.
  EXPECT_EQ(tr->mRelCauseInd.mType, causeType_unknown);
  // Every other byte is zero, holes included: read from the record itself
  // (a copy by assignment need not carry its holes), the address left out.
  std::vector<unsigned char> b(sizeof(BcmPTrCTX));
  memcpy(b.data(), static_cast<const void*>(tr.get()), b.size());
  // Blanks the address word, whose only non-zero part is the mRdmID just checked. Every byte left
  // must then be zero.
  memset(b.data() + offsetof(BcmPTrCTX, mQmimAddr.value), 0, sizeof(tr->mQmimAddr.value));
  size_t nonZero = 0;
  for (unsigned char c : b) nonZero += c != 0;
  EXPECT_EQ(nonZero, 0u);
}

// Each case sets the source's choice and one union member. It then checks what bcmPCopySecMechName
// writes into a destination full of junk.
TEST(BcmPcscfCtxSecName, SharedCopyNeverCarriesAPointer) {
  char otherText[] = "tls-psk";
  struct Case {
    xui16 choice;
    bool other;
    xui16 wantChoice;
  } cases[] = {
      {BCM_SecMechanismName_mBasic_chosen, false, BCM_SecMechanismName_mBasic_chosen},
      {BCM_SecMechanismName_mOther_chosen, true, BCM_SecMechanismName_mOther_chosen},
      {0, false, 0},
      {77, true, 0},  // an unknown kind is not copied as anything
  };
  for (const Case& c : cases) {
    BCM_SecMechanismName src;
    memset(&src, 0, sizeof(src));
    src.choice = c.choice;
    if (c.other) {
      src.u.mOtherSecMechName = otherText;
    } else {
      src.u.mBasicSecMechName = BCM_SecMechanismName_ipsec_3gpp;
    }
    BCM_SecMechanismName dst;
    // The 0xa5 fill makes any byte the copy leaves unwritten show up as a wrong choice or a
    // non-null pointer.
    memset(&dst, 0xa5, sizeof(dst));
    bcmPCopySecMechName(&dst, &src);
    EXPECT_EQ(dst.choice, c.wantChoice) << c.choice;
    if (c.wantChoice == BCM_SecMechanismName_mBasic_chosen) {
      EXPECT_EQ(dst.u.mBasicSecMechName, BCM_SecMechanismName_ipsec_3gpp);
    } else {
      // For the "other" kind, and for unknown or zero kinds, the copy holds a null pointer and
      // never otherText's address.
      EXPECT_EQ(dst.u.mOtherSecMechName, nullptr) << c.choice;
    }
  }
  BCM_SecMechanismName dst;
  memset(&dst, 0xa5, sizeof(dst));
  // A null source clears the destination to choice 0 and a null name rather than leaving the junk
  // in place.
  bcmPCopySecMechName(&dst, nullptr);
  EXPECT_EQ(dst.choice, 0);
  EXPECT_EQ(dst.u.mOtherSecMechName, nullptr);
  bcmPCopySecMechName(nullptr, &dst);  // nothing to write, no crash
}

TEST(BcmPcscfCtxPrint, NullRecordsGiveEmptyTexts) {
  // Each record printer answers a null record with an empty text rather than failing.
  EXPECT_STREQ(STR_BcmPNrcRslt(nullptr), "");
  EXPECT_STREQ(STR_BcmPBindCTX(nullptr), "");
  EXPECT_STREQ(STR_BcmPPuid2Bind(nullptr), "");
  EXPECT_STREQ(STR_BcmPCallCTX(nullptr), "");
  EXPECT_STREQ(STR_BcmPSubsCTX(nullptr), "");
  EXPECT_STREQ(STR_BcmPIPAssocInfo(nullptr), "");
}

TEST(BcmPcscfCtxPrint, EnumerationTexts) {
  EXPECT_STREQ(STR_BcmPRegState(bcmPRegState_Null), "bcmPRegState_Null");
  EXPECT_STREQ(STR_BcmPRegState(bcmPRegState_Deregistering), "bcmPRegState_Deregistering");
  // bcmPRegState_Max and any larger value, up to all ones, fall to the same "unknown" text. Only
  // values below Max have names.
  EXPECT_STREQ(STR_BcmPRegState(bcmPRegState_Max), "unknown BcmPRegState");
  EXPECT_STREQ(STR_BcmPRegState(0xffffffffu), "unknown BcmPRegState");
  EXPECT_STREQ(STR_SecState(secState_UNPROTECTED), "secState_UNPROTECTED");
  EXPECT_STREQ(STR_SecState(secState_ERROR), "secState_ERROR");
  EXPECT_STREQ(STR_SecState(secState_MAX), "unknown SecState");
}

TEST(BcmPcscfCtxPrint, PuidObjectListsAtMostFiveIds) {
  BcmPPuid2Bind o;
  memset(&o, 0, sizeof(o));
  // With a count of 0, the text ends after "mBindCnt:0 " with its trailing space and no bracketed
  // list.
  EXPECT_STREQ(STR_BcmPPuid2Bind(&o), "mBindCnt:0 ");
  o.mBindCnt = 2;
  o.mBindIdList[0] = 0x10;
  o.mBindIdList[1] = 0x4402123400000005ull;
  // Ids print in hex without padding, in list order, inside "( ... )".
  EXPECT_STREQ(STR_BcmPPuid2Bind(&o), "mBindCnt:2 ( 0x10 0x4402123400000005 )");
  // A count from a damaged row prints no more ids than the list holds.
  o.mBindCnt = 200;
  // Fills all five list slots with 1 to 5. The expected text shows the printer stopping at
  // BCM_P_PUID_BIND_MAX, however large the count.
  for (xui32 i = 0; i < BCM_P_PUID_BIND_MAX; ++i) o.mBindIdList[i] = i + 1;
  EXPECT_STREQ(STR_BcmPPuid2Bind(&o), "mBindCnt:200 ( 0x1 0x2 0x3 0x4 0x5 )");
}

TEST(BcmPcscfCtxPrint, FlagTexts) {
  BcmPBindFlags bind;
  memset(&bind, 0, sizeof(bind));
  bind.mIsTrc = 1;
  bind.mQmAuthed = 1;
  // mIsTrc and mQmAuthed are set but not printed, so the text is all F. The printer names just
  // these seven fields.
  EXPECT_STREQ(STR_BcmPBindFlags(bind),
               "mAorInAssocURI:F mIns2SipLD:F mIsVDNRegi:F mRegistered:F mIsSynced:F mLoadFromBackup:F "
               "mNotiReg2Sld:F");
  bind.mNotiReg2Sld = 1;
  bind.mAorInAssocURI = 1;
  EXPECT_STREQ(STR_BcmPBindFlags(bind),
               "mAorInAssocURI:T mIns2SipLD:F mIsVDNRegi:F mRegistered:F mIsSynced:F mLoadFromBackup:F "
               "mNotiReg2Sld:T");

  BcmPCallFlags call;
  memset(&call, 0, sizeof(call));
  call.mIsNrcQuery = 1;
  call.mEOC = 1;
  call.mPlayAnnm = 1;  // bit 15: not printed
  // The call printer breaks the line after every fifth field. It names fifteen flags, so mPlayAnnm
  // and any flag not listed never show up.
  EXPECT_STREQ(STR_BcmPCallFlags(call),
               "mIsNrcQuery:T mIsAuthUser:F mRelOrigLeg:F mRelTermLeg:F mNeedSyncFS:F\nmRecvOffer:F mQmAuthed:F "
               "mQmSessTermProc:F mIsINVAcked:F mIsPBXCall:F\nmIsNotiStartCDR:F mRelCallByOper:F mIsTrc:F "
               "mIsSigComp:F mEOC:T");

  BcmPSubsFlags subs;
  memset(&subs, 0, sizeof(subs));
  subs.mNeedToReSubs = 1;
  // The subscription printer names four flags. mNeedToReSubs is third, which this case pins.
  EXPECT_STREQ(STR_BcmPSubsFlags(subs), "mIsNrcQuery:F mNeedSyncFS:F mNeedToReSubs:T mIsTrc:F");
}

TEST(BcmPcscfCtxPrint, NrcResultLeavesOutRoaming) {
  BcmPNrcRslt r;
  memset(&r, 0, sizeof(r));
  r.mEmergencyCallFlag = uTrue;
  r.mRoamingCallFlag = uTrue;
  strcpy(r.mChgCdAddr.mUserInfo, "cd");
  strcpy(r.mChgCgAddr.mUserInfo, "cg");
  std::string s = STR_BcmPNrcRslt(&r);
  // The text starts with the emergency flag and the three change flags, then the called-party
  // address.
  EXPECT_EQ(s.find("mEmergencyCallFlag:T mChgFlag:F mChgToFlag:F mChgCgFlag:F mChgCdAddr:"), 0u) << s;
  EXPECT_EQ(s.find("Roaming"), std::string::npos);
  // Each address has its own text although their printer has one buffer.
  size_t cd = s.find("mChgCdAddr:"), to = s.find(" mChgToAddr:"), cg = s.find(" mChgCgAddr:");
  ASSERT_TRUE(cd < to && to < cg) << s;
  EXPECT_NE(s.substr(cd, to - cd).find("cd"), std::string::npos) << s;
  EXPECT_EQ(s.substr(to, cg - to).find("cd"), std::string::npos) << s;
  EXPECT_NE(s.substr(cg).find("cg"), std::string::npos) << s;
}

// A binding record zeroed and then given values in each printed group: texts, flags, timers,
// states and ids. Fields left at zero test how the printer treats empty values.
class BcmPcscfBindPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    mBind = zeroed<BcmPBindCTX>();
    BcmPBindCTX& b = *mBind;
    b.mBindId = 0x4402123400000005ull;
    b.mUsed = uTrue;
    strcpy(b.mAor, "sip:alice@ims.example");
    strcpy(b.mPrid, "alice@ims.example");
    strcpy(b.mContact, "<sip:alice@10.0.0.1:5060>");
    b.mContactInfoFlag = 0x1f;
    b.mExpires = 600;
    b.mTimer = 7;
    b.mBindState = bcmPRegState_Registered;
    b.mIPSecState = secState_PROTECTED;
    b.mOldIPSecState = secState_PROCESSING;
    b.mIsIpscQuery = uTrue;
    b.mServer.mUsed = uTrue;
    b.mSubsCtxId = 0xab;
    strcpy(b.mDestHost, "pcrf.example");
  }
  std::unique_ptr<BcmPBindCTX> mBind;
};

// Each part must appear at or after where the previous one was found. A single search therefore
// pins both presence and order of the fields.
TEST_F(BcmPcscfBindPrint, FieldsInOrderAndNoUriListWhenEmpty) {
  std::string s = STR_BcmPBindCTX(mBind.get());
  const char* inOrder[] = {"\n\tmBindId:0x4402123400000005", "\tmUsed:T\n\tmAor:sip:alice@ims.example",
                           "\tmBindState:bcmPRegState_Registered\n\tmPrid:alice@ims.example\n",
                           "\tmContact:<sip:alice@10.0.0.1:5060>\tmContactInfoFlag:0x1f\n", "\n\tmRmtAddr:",
                           "\n\tmExpires:600 mTimer:7\n",
                           "\n\tmFlags:mAorInAssocURI:F", "\n\tmInitRegiTime:-\n\tmLastRegiTime:-\n",
                           "\tmSubsCtxId:0xab\n\tmReplaceBindId:0x0\n\tmPAssocURICnt:0\n",
                           "\tmIPSecState:secState_PROTECTED\n\tmOldIPSecState:secState_PROCESSING\n",
                           "\tmIsIpscQuery:1\n\tmClient.mUsed:0\n\tmServer.mUsed:1\n"};
  size_t at = 0;
  for (const char* part : inOrder) {
    size_t p = s.find(part, at);
    ASSERT_NE(p, std::string::npos) << part << "\n" << s;
    at = p;
  }
  // There is no mUEAddr here, and the tail ends at mDestHost: with mPAssocURICnt 0, the printer
  // adds no URI list.
  EXPECT_EQ(s.find("mUEAddr"), std::string::npos);
  const std::string tail = "\tmDestRealm:\n\tmDestHost:pcrf.example\n";
  ASSERT_GE(s.size(), tail.size());
  EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
}

TEST_F(BcmPcscfBindPrint, RowFromElsewhereIsReadOnlyWithinItsFields) {
  // Texts filled to their last byte, unknown states and a count above the
  // array: each text ends at its field, each list at its array.
  BcmPBindCTX& b = *mBind;
  // Each text is filled to its last byte with no NUL. The printer must stop at the field's size:
  // 128 for mAor and mPrid, 64 for mDestHost.
  memset(b.mAor, 'a', sizeof(b.mAor));
  memset(b.mPrid, 'p', sizeof(b.mPrid));
  memset(b.mDestHost, 'h', sizeof(b.mDestHost));
  memset(&b.mQmimAddr, 'q', sizeof(b.mQmimAddr));
  b.mBindState = static_cast<BcmPRegState>(99);
  b.mIPSecState = static_cast<SecState>(6);
  // A count of 255 above the 16-slot array. The list below has exactly 16 entries, u0 to u15.
  b.mPAssocURICnt = 255;
  for (xui32 i = 0; i < BCM_P_ASSOC_URI_MAX; ++i) snprintf(b.mPAssocURI[i], sizeof(CscfURI), "u%u", i);
  std::string s = STR_BcmPBindCTX(&b);
  EXPECT_NE(s.find("\tmAor:" + std::string(128, 'a') + "\tmBindState:unknown BcmPRegState\n\tmPrid:" +
                   std::string(128, 'p') + "\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("\tmIPSecState:unknown SecState\n"), std::string::npos);
  EXPECT_NE(s.find("\tmDestHost:" + std::string(64, 'h') + "\n\tmPAssocURI( u0 u1"), std::string::npos) << s;
  std::string list = s.substr(s.find("\tmPAssocURI("));
  // The URI list is the last part of the text, so every " u" in it is one list entry.
  EXPECT_EQ(count(list, " u"), 16u) << list;
  EXPECT_EQ(list.substr(list.size() - 7), " u15 )\n");
}

TEST_F(BcmPcscfBindPrint, SixteenLongUrisAreCutAtTheBuffer) {
  BcmPBindCTX& b = *mBind;
  b.mPAssocURICnt = 16;
  for (xui32 i = 0; i < BCM_P_ASSOC_URI_MAX; ++i) {
    // Sixteen 127-character URIs add up to more than the printer's space. The text stops at 2047
    // characters, one short of a 2048-byte buffer.
    memset(b.mPAssocURI[i], 'a' + i, 127);
    b.mPAssocURI[i][127] = '\0';
  }
  const char* s = STR_BcmPBindCTX(&b);
  EXPECT_EQ(strlen(s), 2047u);
  EXPECT_NE(strstr(s, "\tmPAssocURI( aaaa"), nullptr);
  // A later short print starts clean.
  b.mPAssocURICnt = 0;
  // With the count back at 0, the next print of the same buffer is short. Nothing from the long
  // text is left behind after its end.
  EXPECT_LT(strlen(STR_BcmPBindCTX(&b)), 1024u);
}

TEST(BcmPcscfCtxPrint, IpAssocInfo) {
  BcmPIPAssocInfo info;
  memset(&info, 0, sizeof(info));
  info.mUEAddr.mHost.mType = sipHostType_IPv4;
  strcpy(info.mUEAddr.mHost.mValue, "10.0.0.1");
  info.mUEAddr.mPort = 5060;
  std::string s = STR_BcmPIPAssocInfo(&info);
  // The address text comes first, with the host value printed before the remote address.
  EXPECT_EQ(s.find("\tmUEAddr:"), 0u) << s;
  EXPECT_NE(s.find("10.0.0.1"), std::string::npos) << s;
  EXPECT_LT(s.find("10.0.0.1"), s.find("\n\tmRmtAddr:"));
  const std::string tail = "\n\tmPAssocURICnt:0\n";
  EXPECT_EQ(s.substr(s.size() - tail.size()), tail) << s;

  info.mPAssocURICnt = 2;
  strcpy(info.mPAssocURI[0], "sip:a@x");
  // The second URI has no NUL. The printer copies exactly its 128 bytes and then closes the list
  // with " )".
  memset(info.mPAssocURI[1], 'z', sizeof(CscfURI));  // no NUL
  s = STR_BcmPIPAssocInfo(&info);
  EXPECT_EQ(s.substr(s.find("\tmPAssocURICnt:")),
            "\tmPAssocURICnt:2\n\tmPAssocURI( sip:a@x " + std::string(128, 'z') + " )\n");

  info.mPAssocURICnt = 16;
  for (xui32 i = 0; i < BCM_P_ASSOC_URI_MAX; ++i) {
    memset(info.mPAssocURI[i], 'a' + i, 127);
    info.mPAssocURI[i][127] = '\0';
  }
  // Sixteen 127-character URIs overrun this printer's space, and the text stops at 511 characters.
  EXPECT_EQ(strlen(STR_BcmPIPAssocInfo(&info)), 511u);
}

// A zeroed call record with the URIs, user binding id, both leg ids, abort cause, resource
// priority and the volatile SIP message data set. mSubs is a zeroed subscription record for the
// shared-buffer test.
class BcmPcscfCallPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    mCall = zeroed<BcmPCallCTX>();
    BcmPCallCTX& c = *mCall;
    c.mUsed = uTrue;
    strcpy(c.mCallingURI, "sip:alice@ims.example");
    strcpy(c.mCalledURI, "sip:bob@ims.example");
    c.mUserBindId = 0x10;
    c.mLegId[LEG_TYPE_term] = 0x1;
    c.mLegId[LEG_TYPE_orig] = 0x2;
    c.mRxAbortCause = cscfRxAC_PS_TO_CS_HANDOVER;
    strcpy(c.mResoursePriority, "wps.0");
    c.mSipEvt.mSipMsgId = 0xbeef;
    c.mSipEvt.mLeg = LEG_TYPE_orig;
    mSubs = zeroed<BcmPSubsCTX>();
  }
  std::unique_ptr<BcmPCallCTX> mCall;
  std::unique_ptr<BcmPSubsCTX> mSubs;
};

TEST_F(BcmPcscfCallPrint, FieldsInOrder) {
  std::string s = STR_BcmPCallCTX(mCall.get());
  // Checks include the binding id in hex with its decimal in brackets, the leg ids named by side,
  // and zero times shown as "-". The abort cause is printed as its number.
  const char* inOrder[] = {"\n\tmBcsm:", "\tmUsed:T\n\tmCallingURI:sip:alice@ims.example\tmCalledURI:sip:bob@",
                           "\n\tmUserBindId:0x10(16)\n\tmNrcRslt:mEmergencyCallFlag:F", "\n\tmIncAddr:",
                           "\n\tmOgtAddr:", "\n\tmOgtTrpt:", "\n\tmLegId(term:0x1 orig:0x2)\n\tmInitRmtAddr:",
                           "\n\tmFlags:mIsNrcQuery:F", "\n\tmCallTime:\n\t\tattempt:-\n\t\tsetup:-\n\t\talert:-",
                           "\n\t\trelease:-\n\tmICID: mCha:\n\tmChrgAddr:mPriEvtChrgFnc:",
                           "\n\tmRelCauseInd:type:", "\n\tmQmimAddr:", "\n\tmRxAbortCause:3\n"};
  size_t at = 0;
  for (const char* part : inOrder) {
    size_t p = s.find(part, at);
    ASSERT_NE(p, std::string::npos) << part << "\n" << s;
    at = p;
  }
  // The printed label is "mmResoursePriority", spelled as the printer writes it. The volatile part
  // comes last, with the message id in hex and the leg by name.
  const std::string tail = "\tmmResoursePriority:wps.0\n\t[volatile data] mSipMsgId:0xbeef mLeg:LEG_TYPE_orig\n";
  EXPECT_EQ(s.substr(s.size() - tail.size()), tail) << s;
}

TEST_F(BcmPcscfCallPrint, UnknownLegAndFieldsWithoutNul) {
  BcmPCallCTX& c = *mCall;
  const xui32 badLeg = 9;  // as another process may have left it
  // Writes a raw 9 into the leg field, a value outside the leg enumeration. The printer turns it
  // into "unknown B_legType".
  memcpy(&c.mSipEvt.mLeg, &badLeg, sizeof(badLeg));
  memset(c.mResoursePriority, 'r', sizeof(c.mResoursePriority));
  strcpy(c.mPAccessNetworkInfo, "NEXT-FIELD");
  std::string s = STR_BcmPCallCTX(&c);
  EXPECT_NE(s.find("\tmmResoursePriority:" + std::string(32, 'r') + "\n\t[volatile data] mSipMsgId:0xbeef "
                   "mLeg:unknown B_legType\n"),
            std::string::npos)
      << s;
  // The 32 'r' bytes have no NUL, yet the text after them never runs into the next field.
  EXPECT_EQ(s.find("NEXT-FIELD"), std::string::npos);
}

TEST_F(BcmPcscfCallPrint, LongSdpIsCutAtTheBuffer) {
  // A local SDP one byte short of its field. The text stops at 4095 characters, so nothing after
  // the SDP, such as mRemoteSdp, appears.
  memset(mCall->mLocalSdp, 'l', sizeof(mCall->mLocalSdp) - 1);
  const char* s = STR_BcmPCallCTX(mCall.get());
  EXPECT_EQ(strlen(s), 4095u);
  EXPECT_EQ(strstr(s, "mRemoteSdp"), nullptr);
}

TEST_F(BcmPcscfCallPrint, SubscriptionPrintAndSharedBuffers) {
  BcmPSubsCTX& sub = *mSubs;
  sub.mUsed = uTrue;
  strcpy(sub.mEvent, "reg");
  sub.mLegId = 0x33;
  sub.mUserBindId = 0x10;
  sub.mFlags.mIsTrc = 1;
  sub.mUnsubsRsn = static_cast<SipSubsUnsubsRsn>(0);
  std::string s = STR_BcmPSubsCTX(&sub);
  // All the URIs of the zeroed record print as empty. The flag text is the subscription printer's
  // four flags, and the zero times show as "-".
  const char* inOrder[] = {"\n\tmBcsm:", "\tmUsed:T\n\tmCallingURI:\tmCalledURI:\tmReqURI:\n\tmAssertedUser:"
                           "\tmUserBindId:0x10(16)\n\tmNrcRslt:mEmergencyCallFlag:F",
                           "\n\tmOgtAddr:", "\n\tmServiceRte:\n\tmLegId:0x33\n\tmFlags:mIsNrcQuery:F mNeedSyncFS:F "
                           "mNeedToReSubs:F mIsTrc:T\n\tmTrTime:\n\t\tstart:-\n\t\tend:-\n\tmICID:\n\tmChrgAddr:",
                           "\n\tmRelCauseInd:type:", "\n\tmUnsubsRsn:"};
  size_t at = 0;
  for (const char* part : inOrder) {
    size_t p = s.find(part, at);
    ASSERT_NE(p, std::string::npos) << part << "\n" << s;
    at = p;
  }
  EXPECT_EQ(s.back(), '\n');

  // The routing-result and flag texts live in their printers' buffers: a
  // subscription print changes what the call print left there.
  mCall->mNrcRslt.mEmergencyCallFlag = uTrue;
  mCall->mFlags.mIsNrcQuery = 1;
  // A null record returns the routing-result printer's buffer, empty for now. Its pointer then
  // shows whatever later prints leave there.
  const char* nrc = STR_BcmPNrcRslt(nullptr);
  const char* callFlags = STR_BcmPCallFlags(mCall->mFlags);
  // The call print fills the shared routing-result buffer from the call's record, so nrc now
  // starts with the T flag.
  STR_BcmPCallCTX(mCall.get());
  EXPECT_EQ(std::string(nrc).find("mEmergencyCallFlag:T"), 0u) << nrc;
  // The subscription's zeroed routing result overwrites the same buffer with F.
  STR_BcmPSubsCTX(&sub);
  EXPECT_EQ(std::string(nrc).find("mEmergencyCallFlag:F"), 0u) << nrc;
  EXPECT_EQ(std::string(callFlags).find("mIsNrcQuery:T"), 0u);  // not shared with subscriptions

  BcmPBindFlags f;
  memset(&f, 0, sizeof(f));
  f.mIsSynced = 1;
  // bindFlags points into the binding-flag printer's buffer, which a binding print reuses. Copy
  // such a text into a string before the next print.
  const char* bindFlags = STR_BcmPBindFlags(f);
  std::unique_ptr<BcmPBindCTX> b = zeroed<BcmPBindCTX>();
  STR_BcmPBindCTX(b.get());
  // The binding print wrote the zeroed record's flags into the same buffer, so mIsSynced now reads
  // F.
  EXPECT_NE(std::string(bindFlags).find("mIsSynced:F"), std::string::npos) << bindFlags;
}

TEST(BcmPcscfCtxCause, SetterInstancesOnCallAndTransaction) {
  // Captures major and both debug levels, so the setter's failure line can be checked below.
  ApTestLog log(L_MAJ | L_DEB1 | L_DEB2);
  std::unique_ptr<BcmPCallCTX> call = zeroed<BcmPCallCTX>();
  call->mBcsm.mBcsmDir = BCSM_DIR_originate;
  // On an originating call, a cause from the terminating leg is placed at the calling user's side,
  // with the second location at the originating call control.
  bcmSetSipRelCause(call.get(), static_cast<B_sipStatusCode>(180), LEG_TYPE_term, uFalse);
  EXPECT_EQ(call->mRelCauseInd.mType, causeType_sipStatusCode);
  EXPECT_EQ(call->mRelCauseInd.mSipStatusCode, 180);
  EXPECT_EQ(call->mRelCauseInd.mLoc1, causeLoc1_cgUser);
  EXPECT_EQ(call->mRelCauseInd.mLoc2, causeLoc2_oBcc);
  // The first cause stays unless forced.
  bcmSetSipRelCause(call.get(), static_cast<B_sipStatusCode>(183), LEG_TYPE_orig, uFalse);
  EXPECT_EQ(call->mRelCauseInd.mSipStatusCode, 180);
  bcmSetSipRelCause(call.get(), static_cast<B_sipStatusCode>(183), LEG_TYPE_orig, uTrue);
  EXPECT_EQ(call->mRelCauseInd.mSipStatusCode, 183);
  // Forcing with the originating leg replaces the code and moves the first location to the called
  // user.
  EXPECT_EQ(call->mRelCauseInd.mLoc1, causeLoc1_cdUser);

  // Without failure-code tables the transaction's cause keeps kind and code
  // and stops before the locations.
  std::unique_ptr<BcmPTrCTX> tr(new BcmPTrCTX);
  tr->mBcsm.mBcsmDir = BCSM_DIR_terminate;
  bcmSetSipNFailCause(tr.get(), static_cast<B_sipStatusCode>(403), static_cast<B_failCode>(5), causeLoc1_localSys,
                      uFalse);
  EXPECT_EQ(tr->mRelCauseInd.mType, causeType_failCode);
  EXPECT_EQ(tr->mRelCauseInd.mFailCode, 5);
  // mLoc2 keeps the zero of the new record, and the log names the failed lookup of code 5.
  EXPECT_EQ(tr->mRelCauseInd.mLoc2, 0);
  EXPECT_TRUE(log.mHas("<bcmSetSipNFailCause> : cscfDHGetFailCode(5) fail")) << log.mText();
}

}  // namespace

namespace {

// The transaction table as the store builds it when given no size.
struct TrTable {
  // A transaction table built as the store builds one with no size given. It has the transaction
  // label and grow function and no user pointer, and the test below checks that it comes out at
  // 128 entries.
  BcmPTrCtxMgr mTbl{1, 0, BCM_P_TR_CTX_LABEL, -1, nullptr, nullptr, bcmPcscfTrCtxGrowFn};
  // Reserves the next free entry and returns its uid. A failed reservation reports
  // errorData.string and returns the -1 left in uid.
  xi32 mTake() {
    xi32 uid = -1;
    BcmPTrCTX* rec = nullptr;
    EXPECT_EQ(mTbl.mPreSet(&uid, &rec, nullptr, nullptr), uTrue) << errorData.string;
    return uid;
  }
};

TEST(BcmPcscfTrTable, DefaultSizeCyclicUidsAndGrowthLine) {
  ApTestLog log(L_CRIT);
  std::unique_ptr<TrTable> t(new TrTable);
  ASSERT_EQ(t->mTbl.mIsValid, uTrue);
  EXPECT_EQ(t->mTbl.mMaxBucketNum, 128u);
  EXPECT_STREQ(t->mTbl.mLable, "STANDALONE-TRANSACTION");
  // Every entry starts in the record's default form.
  BcmPTrCtxMgrEntry* e = nullptr;
  // The last entry of the first 128 already has the constructor's address id, so each entry is
  // built as a record, not zeroed.
  ASSERT_EQ(t->mTbl.mFindEntry(127, &e), uTrue);
  EXPECT_EQ(e->mBase.mQmimAddr.mRdmID, 15u);

  // Uids are handed out in rising order from 1.
  for (xi32 want = 1; want <= 10; ++want) EXPECT_EQ(t->mTake(), want);
  ASSERT_EQ(t->mTbl.mReset(5), uTrue);
  EXPECT_EQ(t->mTake(), 11);  // a freed uid waits for the search to come round

  BcmPTrCTX* first = nullptr;
  ASSERT_EQ(t->mTbl.mFind(1, &first, nullptr), uTrue);
  while (t->mTbl.mGetHoldEntryNum() < 128) t->mTake();
  EXPECT_FALSE(log.mHas("[GROW]"));
  // The take that finds every entry held grows the table from 128 to 256 and returns 129.
  EXPECT_EQ(t->mTake(), 129);
  EXPECT_EQ(t->mTbl.mMaxBucketNum, 256u);
  EXPECT_TRUE(log.mHas("[GROW] BcmPTrCtxMgr (128) -> (256)")) << log.mText();
  BcmPTrCTX* again = nullptr;
  ASSERT_EQ(t->mTbl.mFind(1, &again, nullptr), uTrue);
  // After growth, uid 1 keeps its address, so pointers taken before growth stay valid.
  EXPECT_EQ(again, first);  // entries never move
  ASSERT_EQ(t->mTbl.mFindEntry(255, &e), uTrue);
  EXPECT_EQ(e->mBase.mQmimAddr.mRdmID, 15u);
  bcmPcscfTrCtxGrowFn(nullptr, 1);  // no table, no line, no crash
}

}  // namespace
