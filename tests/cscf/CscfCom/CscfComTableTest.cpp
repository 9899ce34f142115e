// The records' texts and the table instances of the system-parameter
// segment on private memory: one id-table instance (LD_INFO) and the two
// hash-table instances, formatted as the segment formats them, with the
// edge cases their callers rely on, dumps and buffer limits included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CcSysParaShm.h"
#include "CscfComENUM.h"
#include "CscfComHeap.h"

namespace {

// Each enumeration's text function returns the value's name or, for a value it has no name for, an
// empty string. Examples are 40 for system info, 15 for timers, -1 for units, 5 for system types
// and the gap at 4 for Diameter peers. cscfEnumFromStr matches type and value names exactly, so
// "SysType_PCSCF" fails where "SysType_pcscf" is the name, and an unknown type name fails too.
TEST(CscfComEnum, TextsOfThePrintedEnumerations) {
  struct Case {
    // A plain pointer taking int lets one table pair any of the text functions with its value.
    const char* (*mFn)(int);
    int mValue;
    const char* mText;
  };
  const Case cases[] = {
      {cscfSystemInfoType2Str, 34, "systemInfoType_useGruu"},
      {cscfSystemInfoType2Str, 39, "systemInfoType_reserved16"},
      {cscfSystemInfoType2Str, 40, ""},
      {cscfTimerType2Str, 4, "timerType_MIN_SE"},
      {cscfTimerType2Str, 15, ""},
      {cscfTimerUnit2Str, 2, "timerUnit_min"},
      {cscfTimerUnit2Str, -1, ""},
      {cscfSysParaType2Str, 2, "sysParaType_timerInfo"},
      {cscfSysType2Str, 1, "SysType_pcscf"},
      {cscfSysType2Str, 4, "SysType_bgcf"},
      {cscfSysType2Str, 5, ""},
      {cscfIpVer2Str, 2, "ipVer_v4"},
      {cscfIpVer2Str, 1, "ipVer_v6"},
      {cscfDiaPeerType2Str, 1, "diaPeerType_HSS"},
      {cscfDiaPeerType2Str, 4, ""},  // no value 4
      {cscfDiaPeerType2Str, 6, "diaPeerType_DRA"},
  };
  // The value is streamed so a failure shows which case broke.
  for (const Case& c : cases) EXPECT_STREQ(c.mFn(c.mValue), c.mText) << c.mValue;
  int v = -1;
  EXPECT_EQ(cscfEnumFromStr("HssAvpType", "KTF_AVP", &v), uTrue);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(cscfEnumFromStr("B_diaPeerType", "diaPeerType_PCRF", &v), uTrue);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(cscfEnumFromStr("B_sysType", "SysType_PCSCF", &v), uFalse);
  EXPECT_EQ(cscfEnumFromStr("B_nope", "x", &v), uFalse);
}

using cctest::Heap;

// The only cluster id handed to each table's mInit, so cluster 1 is the one valid vc and any
// other, such as 7, fails the cluster lookup.
xui32 g_clust[1] = {1};

// memset zeroes every byte first, so rows built this way differ only in the fields set here;
// snprintf cuts an over-long address at the field's size.
R_CSCF_LD_INFO ldRow(int sysType, const char* ip) {
  R_CSCF_LD_INFO r;
  memset(&r, 0, sizeof(r));
  r.VCID = 1;
  r.C_SYS_TYPE = static_cast<B_sysType>(sysType);
  snprintf(r.C_IP, sizeof(r.C_IP), "%s", ip);
  return r;
}

TEST(CscfComIdTable, OwnAddressingTableEdges) {
  // One cluster gives the 264-byte table head plus one 1768-byte part, the same part size the
  // segment test expects for LD_INFO.
  const size_t size = R_CSCF_LD_INFOShmUId::mGetRequiredSize(1, CC_LD_INFO_MAX);
  ASSERT_EQ(size, 264u + 1768u);
  Heap<R_CSCF_LD_INFOShmUId> h(size);
  R_CSCF_LD_INFOShmUId* t = h.mTbl;
  // 0x1E05 is the same low table id the segment test expects for LD_INFO.
  ASSERT_EQ(t->mInit(size, 0, CC_LD_INFO_MAX, nullptr, nullptr, nullptr, 0x1E05, 1, g_clust, nullptr, uTrue), uTrue);
  R_CSCF_LD_INFO rec = ldRow(SysType_pcscf, "10.1.1.1");

  // uid 5 and -1 are outside the own-addressing table.
  struct Range {
    xi32 mUid;
    const char* mSet;
    const char* mFind;
  };
  // The error texts show five valid uids, 0 to 4, so 5 and -1 both fall outside. mSet and mReset
  // give the bare uid while mFind adds the range.
  for (const Range& r : {Range{5, "Out of Range uid(5)", "Out of Range uid(5)/(0,4)"},
                         Range{-1, "Out of Range uid(-1)", "Out of Range uid(-1)/(0,4)"}}) {
    R_CSCF_LD_INFO* base = nullptr;
    EXPECT_EQ(t->mSet(1, r.mUid, &rec, nullptr), nullptr);
    EXPECT_STREQ(errorData.string, r.mSet);
    EXPECT_EQ(t->mReset(1, r.mUid), uFalse);
    EXPECT_STREQ(errorData.string, r.mSet);
    EXPECT_EQ(t->mFind(1, r.mUid, &base, nullptr), uFalse);
    EXPECT_STREQ(errorData.string, r.mFind);
  }
  R_CSCF_LD_INFO* base = nullptr;
  // An unknown cluster makes mFind fail with a text, but mGetHoldEleNum just answers 0.
  EXPECT_EQ(t->mFind(7, 1, &base, nullptr), uFalse);
  EXPECT_STREQ(errorData.string, "mFind> mGetVClusterIdx(7) fail.");
  EXPECT_EQ(t->mGetHoldEleNum(7), 0u);

  // Round-robin allocation, and the full table.
  xi32 uid = -1;
  // A uid of -1 passed by pointer asks the table to choose one and write it back.
  ASSERT_NE(t->mSet(1, &uid, &rec, nullptr), nullptr);
  EXPECT_EQ(uid, 0);
  ASSERT_NE(t->mSet(1, &uid, &rec, nullptr), nullptr);
  EXPECT_EQ(uid, 1);
  // Freeing uid 0 does not send the next allocation back to it: allocation goes on from the last
  // uid given, so 2 follows 1.
  ASSERT_EQ(t->mReset(1, 0), uTrue);
  ASSERT_NE(t->mSet(1, &uid, &rec, nullptr), nullptr);
  EXPECT_EQ(uid, 2);
  ASSERT_NE(t->mSet(1, 3, &rec, nullptr), nullptr);
  // Setting a uid already in use fails instead of overwriting it.
  EXPECT_EQ(t->mSet(1, 3, &rec, nullptr), nullptr);
  EXPECT_STREQ(errorData.string, "mEle[3] is Already used");
  ASSERT_NE(t->mSet(1, &uid, &rec, nullptr), nullptr);
  // With 1 to 4 taken, the round wraps and this call can only get the freed uid 0, which fills all
  // five slots, so the next call fails.
  ASSERT_NE(t->mSet(1, &uid, &rec, nullptr), nullptr);
  EXPECT_EQ(t->mSet(1, &uid, &rec, nullptr), nullptr);
  EXPECT_STREQ(errorData.string, "Max Hold Num Over (5)/(5)");

  // Walk in uid order from a rewound key.
  ASSERT_EQ(t->mRewindKey(1, 3), uTrue);
  // mNext starts at the rewound uid itself, not after it.
  ASSERT_EQ(t->mNext(1, &base, &uid, nullptr), uTrue);
  EXPECT_EQ(uid, 3);

  // Element dump: title, used flag, 15 hex lines of the 300-byte record.
  R_CSCF_LD_INFOShmUId_2_Ele* ele = nullptr;
  // The element at uid 1 of cluster part 0, set earlier by allocation.
  ASSERT_EQ(t->mShmVC[0]->mFindEle(1, &ele), uTrue);
  char buf[4096];
  const xui32 n = ele->mPrint(buf, sizeof(buf), 0);
  ASSERT_GT(n, 0u);
  const std::string text(buf, n);
  EXPECT_EQ(text.rfind("<name2(R_CSCF_LD_INFOShmUId,_2_)Ele> Size[308]\n     mIsUsed = uTrue\n"
                       "     (R_CSCF_LD_INFO)mBase Hex Dump Size =  300\n",
                       0),
            0u);
  // The hex lines lie between the " 300\n" size line and the first field after the record,
  // mUserIdx.
  const size_t hexFrom = text.find(" 300\n") + 5, hexTo = text.find("     mUserIdx");
  int lines = 0;
  for (size_t i = hexFrom; i < hexTo; ++i) lines += text[i] == '\n';
  EXPECT_EQ(lines, 15);
  EXPECT_NE(text.find("     mUserIdx = 0x0(0)\n"), std::string::npos);

  // Buffer limits: nothing fits, then the text stays the first reason.
  errorData.string[0] = '\0';
  // A 60-byte buffer cannot hold the element's text even through its mIsUsed line.
  EXPECT_EQ(ele->mPrint(buf, 60, 0), 0u);
  EXPECT_STREQ(errorData.string, "<mPrint> Exceed buffLen(60) at mIsUsed");
  // The part's print fails too, but errorData still holds the element's text because the first
  // reason recorded is kept.
  EXPECT_EQ(t->mShmVC[0]->mPrint(buf, 60, 0), 0u);
  EXPECT_STREQ(errorData.string, "<mPrint> Exceed buffLen(60) at mIsUsed");
  errorData.string[0] = '\0';
  // Once the text is cleared, the part reports its own first field that did not fit.
  EXPECT_EQ(t->mShmVC[0]->mPrint(buf, 60, 0), 0u);
  EXPECT_STREQ(errorData.string, "<mPrint> Exceed buffLen(60) at mHead->mMaxEleNum");
  // Indent level 1 puts five spaces before each line of the table's dump.
  const xui32 full = t->mPrint(buf, sizeof(buf), 1);
  ASSERT_GT(full, 0u);
  EXPECT_EQ(std::string(buf).rfind("     <name2(R_CSCF_LD_INFOShmUId,_2_)> Size[72]\n", 0), 0u);
}

template <class K>
K zeroKey() {
  // Zeroing the whole key gives it defined bytes across all of sizeof(k), the length the table is
  // given.
  K k;
  memset(&k, 0, sizeof(k));
  return k;
}

TEST(CscfComHashTable, HomeDomainsAndDiameterPeers) {
  // Key length 66 for one cluster gives the 14000-byte part the segment uses for home domains.
  const size_t hdSize = R_CSCF_HOME_DOMAINShmHash::mGetRequiredSize(1, 66, 10, 5);
  ASSERT_EQ(hdSize, 264u + 14000u);
  Heap<R_CSCF_HOME_DOMAINShmHash> hd(hdSize);
  ASSERT_EQ(hd.mTbl->mInit(hdSize, 66, genKeyMethodChoiceUnDetermined, 10, 5, nullptr, nullptr, nullptr, 0x1E04, 1,
                           g_clust, nullptr, uTrue),
            uTrue);
  // An undetermined method with this 66-byte key resolves to the over-16-byte method.
  EXPECT_EQ(hd.mTbl->mShmVC[0]->mHead->mMethodChoice, genKeyMethodChoiceDefOver16Byte);
  R_CSCF_HOME_DOMAIN dom;
  memset(&dom, 0, sizeof(dom));
  // 55 distinct domains fill the part exactly, as the "(55)/(55)" text of the next insert
  // confirms.
  for (int i = 0; i < 55; ++i) {
    snprintf(dom.C_DOMAIN, sizeof(dom.C_DOMAIN), "d%d.test", i);
    dom.C_DOMAIN_SHM_IDX = static_cast<xui16>(i);
    T_homeDomainKey k;
    ccMakeHomeDomainKey(&dom, &k);
    ASSERT_NE(hd.mTbl->mInsert(1, &k, sizeof(k), &dom, nullptr, nullptr), nullptr) << i;
  }
  snprintf(dom.C_DOMAIN, sizeof(dom.C_DOMAIN), "one.more");
  T_homeDomainKey k56;
  ccMakeHomeDomainKey(&dom, &k56);
  EXPECT_EQ(hd.mTbl->mInsert(1, &k56, sizeof(k56), &dom, nullptr, nullptr), nullptr);
  EXPECT_STREQ(errorData.string, "No emptry room (55)/(55)");
  char longKey[67] = {0};
  // The table is already full, yet the error names the key length, so length is checked before
  // free room.
  EXPECT_EQ(hd.mTbl->mInsert(1, longKey, 67, &dom, nullptr, nullptr), nullptr);
  EXPECT_STREQ(errorData.string, "too long key len(67)/(66)");
  EXPECT_EQ(hd.mTbl->mSync(1, longKey, 67), uFalse);
  EXPECT_EQ(std::string(errorData.string).rfind("No Data for key(", 0), 0u);
  char buf[4096];
  ASSERT_GT(hd.mTbl->mPrint(buf, sizeof(buf), 0), 0u);
  EXPECT_EQ(std::string(buf).rfind("<name2(R_CSCF_HOME_DOMAINShmHash,_2_)> Size[80]\n", 0), 0u);

  const size_t dpSize = R_CSCF_DIA_PEERShmHash::mGetRequiredSize(1, 68, 50, 5);
  ASSERT_EQ(dpSize, 264u + 98552u);
  Heap<R_CSCF_DIA_PEERShmHash> dp(dpSize);
  ASSERT_EQ(dp.mTbl->mInit(dpSize, 68, genKeyMethodChoiceUnDetermined, 50, 5, nullptr, nullptr, nullptr, 0x1E06, 1,
                           g_clust, nullptr, uTrue),
            uTrue);
  R_CSCF_DIA_PEER peer;
  memset(&peer, 0, sizeof(peer));
  snprintf(peer.C_IDENTITY, sizeof(peer.C_IDENTITY), "hss.test");
  peer.C_SYS_TYPE = SysType_scscf;
  T_diaPeerKey pk;
  ccMakeDiaPeerKey(&peer, &pk);
  xui32 idx = 99;
  ASSERT_NE(dp.mTbl->mInsert(1, &pk, sizeof(pk), &peer, nullptr, &idx), nullptr);
  EXPECT_EQ(idx, 0u);
  // A second insert of the same key is refused, and the text carries a hex dump of the key.
  EXPECT_EQ(dp.mTbl->mInsert(1, &pk, sizeof(pk), &peer, nullptr, nullptr), nullptr);
  EXPECT_EQ(std::string(errorData.string).rfind("Already data exist key len(68)(Hex Len (68)\n", 0), 0u);
  // The error shows an index equal to the printed maximum is already refused, and each by-index
  // accessor rejects 265.
  EXPECT_EQ(dp.mTbl->mGetGenBasePtrByIdx(1, 265), nullptr);
  void* kp = nullptr;
  xui32 ks = 0;
  EXPECT_EQ(dp.mTbl->mGetKeyByIdx(1, 265, &kp, &ks), uFalse);
  EXPECT_EQ(dp.mTbl->mSyncByRIdx(1, 265), uFalse);
  EXPECT_STREQ(errorData.string, "Invalid Resource Index(265) > max(265)");
  // Absent key without notification leaves the text alone.
  strcpy(errorData.string, "before");
  T_diaPeerKey other = zeroKey<T_diaPeerKey>();
  R_CSCF_DIA_PEER* got = nullptr;
  // With the last argument uFalse a miss records nothing, unlike the segment's lookups that pass
  // uTrue.
  EXPECT_EQ(dp.mTbl->mLookup(1, &other, sizeof(other), &got, nullptr, nullptr, uFalse), uFalse);
  EXPECT_STREQ(errorData.string, "before");
  // Deleted: record bytes stay, but the entry is gone; the next insert
  // starts at entry 0 again.
  ASSERT_EQ(dp.mTbl->mDelete(1, &pk, sizeof(pk), nullptr), uTrue);
  // After the delete, entry 0 no longer answers by index, and the next insert takes entry 0 again.
  EXPECT_EQ(dp.mTbl->mGetGenBasePtrByIdx(1, 0), nullptr);
  ASSERT_NE(dp.mTbl->mInsert(1, &other, sizeof(other), &peer, nullptr, &idx), nullptr);
  EXPECT_EQ(idx, 0u);
  // Entry dump.
  R_CSCF_DIA_PEERShmHash_2_Entry* e = dp.mTbl->mShmVC[0]->mEntryAt(0);
  const xui32 n = e->mPrint(buf, sizeof(buf), 0);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::string(buf, n).rfind("<name2(R_CSCF_DIA_PEERShmHash,_2_)Entry> Size[288]\n     mIsUsed = uTrue\n"
                                      "     mKeyOffset = 0x120(288)\n     mKeySize = 0x44(68)\n"
                                      "     (R_CSCF_DIA_PEER)mObj Hex Dump Size =  260\n",
                                      0),
            0u);
  errorData.string[0] = '\0';
  // 100 bytes hold the title and mIsUsed but stop at mKeyOffset.
  EXPECT_EQ(e->mPrint(buf, 100, 0), 0u);
  EXPECT_STREQ(errorData.string, "<mPrint> Exceed buffLen(100) at mKeyOffset");
}

}  // namespace
