// The failure-code segment between two processes: a forked child builds and
// fills it through the cdh loader, this process attaches as a CSCF reader
// at another address. Goldens of the layout, the lookups and conversions
// over provisioned, missing and out-of-range codes, the announcement key,
// the writers and their refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "CcAuPkg.h"
#include "CcFailCodeShm.h"
#include "CscfComTestUtil.h"

namespace {

using cctest::BuildReport;
using cctest::CcSite;

// Parses each text row with cdhParseLine; a row that fails to parse is reported with its line and
// error text and still pushed, so the output always has one entry per line.
std::vector<CdhRow> rows(const std::vector<std::string>& lines) {
  std::vector<CdhRow> out;
  for (const std::string& l : lines) {
    CdhRow r;
    std::string err;
    EXPECT_TRUE(cdhParseLine(l, &r, &err)) << l << ": " << err;
    out.push_back(r);
  }
  return out;
}

// Rows as the loader reads them: three failure codes (0, 8 and 49), two Q.850 causes, two SIP
// statuses and two announcements. Values appear both as enumerator names and as plain numbers
// (486, 17). The OVERLOAD id ties the overload failure row to its announcement, and the second
// announcement id is exactly 16 characters, the full key length.
const std::vector<std::string> kRows = {
    "FAIL_CODE C_FAIL_CODE=FC_overload_st C_Q850_CAUSE=CS_SWITCHING_CONGESTION "
    "C_SIP_STATUS_CODE=SC_503_Service_Unavailable C_ANNM_ID=OVERLOAD",
    "FAIL_CODE C_FAIL_CODE=FC_called_busy C_Q850_CAUSE=CS_USER_BUSY C_SIP_STATUS_CODE=SC_486_Busy_Here",
    "FAIL_CODE C_FAIL_CODE=FC_normal_release C_Q850_CAUSE=CS_NORMAL_RELEASE",  // no status provisioned
    "Q850_CAUSE C_Q850_CAUSE=CS_USER_BUSY C_FAIL_CODE=FC_called_busy C_SIP_STATUS_CODE=486",
    "Q850_CAUSE C_Q850_CAUSE=CS_NORMAL_RELEASE C_FAIL_CODE=FC_normal_release",
    "SIP_STATUS_CODE C_SIP_STATUS_CODE=SC_486_Busy_Here C_FAIL_CODE=FC_called_busy C_Q850_CAUSE=17",
    "SIP_STATUS_CODE C_SIP_STATUS_CODE=SC_606_Not_Acceptable C_FAIL_CODE=FC_incompatible_destination",
    "ANNM_CODE C_ANNM_ID=OVERLOAD C_LANG_1=annmLangType_kor C_ITERATION=2 C_INTERVAL=3 C_MRF_ANNM_ID=M49",
    "ANNM_CODE C_ANNM_ID=0123456789abcdef C_LANG_1=annmLangType_eng C_MRF_ANNM_ID=M16",
};

// The expected segment layout for one cluster configuration.
struct Golden {
  const char* mClusters;
  xui32 mClustCnt;
  // Total bytes of the segment.
  size_t mSize;
  // Byte offset of each of the four tables from the segment start, in tblShm order.
  size_t mOffsets[4];
  // Size of each table's part for one cluster; the same in both configurations.
  xui64 mPartSizes[4];
};

// The numbers agree with each table taking 264 bytes plus one part per cluster: one cluster gives
// 17232 = 264 + 16968, two give 34200 = 264 + 2 × 16968, and the last table ends at 45296 + 264 +
// 66440 = 112000.
const Golden kGoldens[] = {
    {"one", 1, 112000, {0, 17232, 22464, 45296}, {16968, 4968, 22568, 66440}},
    {"two", 2, 222944, {0, 34200, 44400, 89800}, {16968, 4968, 22568, 66440}},
};

// A site, a builder child holding the segment with the rows (after() runs
// in the child on the built segment) and this process attached as reader;
// all of it goes with the object.
class FailSite {
 public:
  // Returns false at the first step that fails: the site start, the builder's report (mOk must be
  // 1) or the reader's attach.
  bool build(const std::string& clusters, const std::vector<std::string>& lines,
             std::function<void(T_FailCodeShm*)> after = nullptr) {
    if (!mSite.start(clusters)) return false;
    // The lambda captures after by reference; it is only used in the child during this call, while
    // after is still alive.
    cctest::forkFailBuilder(&mKids, &mUp, &mDown, rows(lines), [&](T_FailCodeShm* shm) {
      if (after) after(shm);
    });
    // Blocks until the child sends one BuildReport; mRep.mShmPtr is the child's own address of the
    // segment, which the golden test compares with the reader's.
    if (!mUp.mRecv(&mRep, sizeof(mRep)) || mRep.mOk != 1) return false;
    cctest::Decoy decoy(mSite.mFailKey);  // the reader lands at another address
    // The decoy lives until the end of this scope, so it is still in place while ccInitFailCodeShm
    // attaches.
    return ccInitFailCodeShm(nullptr, nullptr, uFalse) == uTrue;
  }
  // Tears down in reverse of build: the reader goes first, the wait hook that some tests install
  // is cleared, and only then does the byte on mDown release the child holding the segment.
  ~FailSite() {
    cctest::dropReader();
    ccGenShmSetWait(nullptr);
    mDown.mSendByte('x');
  }
  // Members are destroyed after the destructor body in reverse order, so the pipes and children go
  // before the site.
  CcSite mSite;
  shmtest::Children mKids;
  shmtest::Pipe mUp, mDown;
  // Zeroed so a failed receive leaves mOk at 0 and build reports false.
  BuildReport mRep = {0, nullptr};
};

// Low 16 bits of the four table ids in tblShm order; the full id adds block 5 in the upper half,
// e.g. 0x50000 + 0x6301 = 0x56301.
const xui32 kLowIds[4] = {0x6301, 0x6302, 0x6303, 0x6304};

TEST(FailSeg, GoldensAtOneAndTwoClusters) {
  for (const Golden& g : kGoldens) {
    SCOPED_TRACE(g.mClusters);
    FailSite site;
    ASSERT_TRUE(site.build(g.mClusters, kRows));
    T_FailCodeShm* s = gFailCodeShm;
    // The reader maps the segment at its own address, not the builder's.
    EXPECT_NE(s->shmPtr, site.mRep.mShmPtr);
    EXPECT_EQ(s->shmKey, site.mSite.mFailKey);
    EXPECT_EQ(s->mClustCnt, g.mClustCnt);
    EXPECT_EQ(s->sizeall, g.mSize);
    // ASSERT because the loop below indexes exactly four entries.
    ASSERT_EQ(s->countall, 4);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const T_tblShm& t = s->tblShm[i];
      EXPECT_EQ(t.OffSet, g.mOffsets[i]);
      EXPECT_EQ(t.TbId, (5u << 16) + kLowIds[i]);  // "GCDH" is block 5
      EXPECT_EQ(t.NeedSync, uTrue);
      // A table's header starts at its offset inside the reader's mapping and must repeat the id
      // and cluster count of its directory entry.
      const GenTableInfo* head = reinterpret_cast<const GenTableInfo*>(s->shmPtr + t.OffSet);
      EXPECT_EQ(head->mTblId, t.TbId);
      EXPECT_EQ(head->mVClusterCnt, g.mClustCnt);
      for (xui32 k = 0; k < g.mClustCnt; ++k) EXPECT_EQ(head->mVClusterInfo[k].mSize, g.mPartSizes[i]);
    }
    // Announcement ids are hashed as 16-byte keys; 505 elements over 101 buckets is 5 per bucket.
    const GenShmHash2Head* ah = s->mR_CSCF_ANNM_CODEHash->mShmVC[0]->mHead;
    EXPECT_EQ(ah->mMethodChoice, genKeyMethodChoiceDefOver16Byte);
    EXPECT_EQ(ah->mKeyLen, 16u);
    EXPECT_EQ(ah->mMaxBucketNum, 101u);
    EXPECT_EQ(ah->mMaxEleNum, 505u);
    // The id tables' heads as the builder formatted them.
    const GenShmUId2Head* fh = s->mR_FAIL_CODEUId->mShmVC[0]->mHead;
    // Failure codes are indexed 0..299, and each 44-byte entry carries a 36-byte row, 8 bytes
    // more; the SIP table is indexed 0..699.
    EXPECT_EQ(fh->mMinEleIndex, 0);
    EXPECT_EQ(fh->mMaxEleIndex, 299);
    EXPECT_EQ(fh->mObjSize, 36u);
    EXPECT_EQ(fh->mEntrySize, 44u);
    EXPECT_EQ(s->mR_SIP_STATUS_CODEUId->mShmVC[0]->mHead->mMaxEleIndex, 699);
    // A reader turns the overload failure code into 503 and its cause.
    EXPECT_EQ(ccFailCode2SipCode(FC_overload_st), SC_503_Service_Unavailable);
    EXPECT_EQ(ccFailCode2Q850Cause(FC_overload_st), CS_SWITCHING_CONGESTION);
  }
}

// Copies the global error text at call time, so each check sees the text left by the call just
// before it.
std::string err() { return errorData.string; }

TEST(FailSeg, ConversionsOfProvisionedMissingAndOutOfRangeCodes) {
  FailSite site;
  ASSERT_TRUE(site.build("one", kRows));
  struct Conv {
    const char* mWhat;
    int mGot;
    int mWant;
  };
  // Two kinds of miss: a row with no status (FC_normal_release) and a code with no row (212) both
  // give 0, the undefined value, as does 300, past the table's last index 299; reverse lookups
  // give FC_none both for a value in range with no row (128) and past the end (700, 150).
  const Conv convs[] = {
      {"overload to SIP", ccFailCode2SipCode(FC_overload_st), 503},
      {"overload to Q.850", ccFailCode2Q850Cause(FC_overload_st), CS_SWITCHING_CONGESTION},
      {"busy to SIP", ccFailCode2SipCode(FC_called_busy), 486},
      {"row without status", ccFailCode2SipCode(FC_normal_release), 0},
      {"missing failure row to SIP", ccFailCode2SipCode(FC_call_reject), SC_undefined},
      {"missing failure row to Q.850", ccFailCode2Q850Cause(FC_call_reject), CS_UNDEFINED_CAUSE},
      {"failure code beyond the table", ccFailCode2SipCode(static_cast<B_failCode>(300)), 0},
      {"negative failure code", ccFailCode2Q850Cause(static_cast<B_failCode>(-1)), 0},
      {"SIP to failure", ccSipCode2FailCode(SC_486_Busy_Here), FC_called_busy},
      {"missing SIP row", ccSipCode2FailCode(SC_404_Not_Found), FC_none},
      {"SIP 700", ccSipCode2FailCode(static_cast<B_sipStatusCode>(700)), FC_none},
      {"Q.850 to failure", ccQ850Cause2FailCode(CS_NORMAL_RELEASE), FC_normal_release},
      {"missing Q.850 row", ccQ850Cause2FailCode(CS_MaxQ850Cause), FC_none},
      {"Q.850 150", ccQ850Cause2FailCode(static_cast<B_q850Cause>(150)), FC_none},
  };
  for (const Conv& c : convs) EXPECT_EQ(c.mGot, c.mWant) << c.mWhat;

  // Lookups hand out the row in the segment, or none with the reason; a
  // lookup made just before never shows through.
  const R_CSCF_FAIL_CODE* fc = cscfDHGetFailCode(FC_overload_st);
  ASSERT_NE(fc, nullptr);
  // The row is handed out in place inside the reader's mapping.
  EXPECT_GE(reinterpret_cast<const char*>(fc), gFailCodeShm->shmPtr);
  EXPECT_STREQ(fc->C_ANNM_ID, "OVERLOAD");
  EXPECT_EQ(cscfDHGetFailCode(FC_call_reject), nullptr);
  // 212 is in range but unset, so the text names the element.
  EXPECT_EQ(err(), "ele(212) is Not Used");
  EXPECT_EQ(cscfDHGetQ850Cause(CS_MaxQ850Cause), nullptr);
  EXPECT_EQ(err(), "ele(128) is Not Used");
  EXPECT_EQ(cscfDHGetQ850Cause(static_cast<B_q850Cause>(150)), nullptr);
  // Past the end, the text gives the table's range instead.
  EXPECT_EQ(err(), "Out of Range uid(150)/(0,149)");
  EXPECT_EQ(cscfDHGetSipStatusCode(static_cast<B_sipStatusCode>(700)), nullptr);
  EXPECT_EQ(err(), "Out of Range uid(700)/(0,699)");
  ASSERT_NE(cscfDHGetSipStatusCode(SC_606_Not_Acceptable), nullptr);
  EXPECT_EQ(cscfDHGetSipStatusCode(SC_606_Not_Acceptable)->C_FAIL_CODE, FC_incompatible_destination);

  // A part marked for rebuild is recounted; an unknown cluster leaves its
  // text and the next table follows.
  GenShmUId2Head* head = gFailCodeShm->mR_FAIL_CODEUId->mShmVC[0]->mHead;
  // A wrong count and the rebuild flag are forced in by hand, so the rebuild of cluster 1 must
  // recount from the elements themselves.
  head->mHoldNum = 9;
  head->mNeedRebuild = uTrue;
  gFailCodeShm->mRebuild(1);
  // The three provisioned failure codes, 0, 8 and 49.
  EXPECT_EQ(head->mHoldNum, 3u);
  // 49 is FC_overload_st.
  EXPECT_EQ(head->mLastEle, static_cast<xui32>(FC_overload_st));
  EXPECT_EQ(head->mNeedRebuild, uFalse);
  // 7 is not a cluster of this site, so the rebuild stops with the text below.
  gFailCodeShm->mRebuild(7);
  EXPECT_EQ(err(), "mRebuild> mGetVClusterIdx(7) fail.");
}

TEST(FailSeg, AnnouncementIdsAreSixteenBytesCompared) {
  FailSite site;
  ASSERT_TRUE(site.build("one", kRows));
  // Keys are 16 bytes, so the id is zero-padded to full length rather than passed as a short
  // string.
  char id[16];
  memset(id, 0, sizeof(id));
  memcpy(id, "OVERLOAD", 8);
  const R_CSCF_ANNM_CODE* an = cscfDHGetAnnmCode(id);
  ASSERT_NE(an, nullptr);
  EXPECT_STREQ(an->C_MRF_ANNM_ID, "M49");
  // The right text with a byte behind its end is another key; a miss
  // writes no text.
  id[12] = 'x';
  // Cleared first so the empty text below proves the miss wrote none.
  errorData.string[0] = '\0';
  EXPECT_EQ(cscfDHGetAnnmCode(id), nullptr);
  EXPECT_EQ(err(), "");
  // A full 16-character id has no terminator inside the key.
  ASSERT_NE(cscfDHGetAnnmCode("0123456789abcdef"), nullptr);
  EXPECT_EQ(cscfDHGetAnnmCode(nullptr), nullptr);

  // Set, change and delete by id.
  R_CSCF_ANNM_CODE row;
  // Zeroed so the id's tail past "BUSY" is zero and matches the key in busy below.
  memset(&row, 0, sizeof(row));
  strcpy(row.C_ANNM_ID, "BUSY");
  row.C_ITERATION = 1;
  ASSERT_EQ(cscfDHSetAnnmCode(&row), uTrue) << err();
  // A second insert of the same key is refused; rfind at 0 tests that the error text starts with
  // the given prefix.
  EXPECT_EQ(cscfDHSetAnnmCode(&row), uFalse);
  EXPECT_EQ(err().rfind("Already data exist key len(16)(Hex Len (16)\n", 0), 0u) << err();
  row.C_ITERATION = 4;
  // The change finds the row by the id inside row.
  ASSERT_EQ(cscfDHChgAnnmCode(&row), uTrue);
  // An array initialised from a shorter literal is zero-filled, giving the same 16-byte key as the
  // one stored.
  char busy[16] = "BUSY";
  ASSERT_NE(cscfDHGetAnnmCode(busy), nullptr);
  EXPECT_EQ(cscfDHGetAnnmCode(busy)->C_ITERATION, 4u);
  ASSERT_EQ(cscfDHDelAnnmCode(busy), uTrue);
  // The second delete finds nothing; the error holds the key in hex followed by its size.
  EXPECT_EQ(cscfDHDelAnnmCode(busy), uFalse);
  EXPECT_EQ(err().rfind("<GenShmHash::mDelete>key(Hex Len (16)\n", 0), 0u) << err();
  EXPECT_NE(err().find(") keysz(16) is NOT found."), std::string::npos);
  // A change after the delete does not create the row.
  EXPECT_EQ(cscfDHChgAnnmCode(&row), uFalse);
  EXPECT_EQ(err().rfind("No Data for key(", 0), 0u);
  EXPECT_EQ(cscfDHSetAnnmCode(nullptr), uFalse);
}

TEST(FailSeg, WritersOfTheIdTables) {
  FailSite site;
  ASSERT_TRUE(site.build("one", kRows));
  // A stored cause is not stored again; the row stays as it was.
  R_CSCF_Q850_CAUSE q;
  memset(&q, 0, sizeof(q));
  q.C_Q850_CAUSE = CS_NORMAL_RELEASE;
  q.C_FAIL_CODE = FC_temp_fail;
  // A cause already stored is refused rather than overwritten; mEle[16] is CS_NORMAL_RELEASE.
  EXPECT_EQ(cscfDHSetQ850Cause(&q), uFalse);
  EXPECT_EQ(err(), "mEle[16] is Already used");
  EXPECT_EQ(ccQ850Cause2FailCode(CS_NORMAL_RELEASE), FC_normal_release);
  // A change replaces the stored row, so the reverse lookup then gives the new failure code.
  ASSERT_EQ(cscfDHChgQ850Cause(CS_NORMAL_RELEASE, &q), uTrue);
  EXPECT_EQ(ccQ850Cause2FailCode(CS_NORMAL_RELEASE), FC_temp_fail);
  ASSERT_EQ(cscfDHDelQ850Cause(CS_NORMAL_RELEASE), uTrue);
  // After the delete the cause has no row, so the conversion gives FC_none.
  EXPECT_EQ(ccQ850Cause2FailCode(CS_NORMAL_RELEASE), FC_none);

  // A change goes to the uid given, whatever the row's own code says.
  R_CSCF_FAIL_CODE f;
  memset(&f, 0, sizeof(f));
  f.C_FAIL_CODE = FC_no_answer;  // 10
  f.C_SIP_STATUS_CODE = SC_480_Temporarily_Unavailable;
  ASSERT_EQ(cscfDHSetFailCode(&f), uTrue);
  f.C_SIP_STATUS_CODE = SC_600_Busy_Everywhere;
  // Writes into uid 8 although f still says 10: the uid argument alone picks the element.
  EXPECT_EQ(cscfDHChgFailCode(FC_called_busy, &f), uTrue);  // 8
  EXPECT_EQ(ccFailCode2SipCode(FC_called_busy), SC_600_Busy_Everywhere);
  // The row at 8 keeps the code 10 it was written with.
  EXPECT_EQ(cscfDHGetFailCode(FC_called_busy)->C_FAIL_CODE, FC_no_answer);
  // Uid 10 keeps its own row from the set above.
  EXPECT_EQ(ccFailCode2SipCode(FC_no_answer), SC_480_Temporarily_Unavailable);
  ASSERT_EQ(cscfDHDelFailCode(FC_no_answer), uTrue);
  EXPECT_EQ(cscfDHDelFailCode(FC_no_answer), uFalse);
  // Deleting an unset element gives "Not Used".
  EXPECT_EQ(err(), "Not Used");
  f.C_FAIL_CODE = static_cast<B_failCode>(300);
  // 300 lies past the last index 299.
  EXPECT_EQ(cscfDHSetFailCode(&f), uFalse);
  EXPECT_EQ(err(), "Out of Range uid(300)");

  EXPECT_EQ(cscfDHChgSipStatusCode(SC_486_Busy_Here, nullptr), uFalse);
  EXPECT_EQ(err(), "Invalid NULL Input for GenShmUId::mModify()");
  R_CSCF_SIP_STATUS_CODE sc;
  memset(&sc, 0, sizeof(sc));
  sc.C_SIP_STATUS_CODE = SC_404_Not_Found;
  sc.C_FAIL_CODE = FC_wrong_number;
  ASSERT_EQ(cscfDHSetSipStatusCode(&sc), uTrue);
  EXPECT_EQ(ccSipCode2FailCode(SC_404_Not_Found), FC_wrong_number);
  // 500 has no row, and a change does not create one.
  EXPECT_EQ(cscfDHChgSipStatusCode(SC_500_Server_Internal_Error, &sc), uFalse);
  EXPECT_EQ(err(), "Not Used");
  ASSERT_EQ(cscfDHDelSipStatusCode(SC_404_Not_Found), uTrue);
  EXPECT_EQ(cscfDHSetSipStatusCode(nullptr), uFalse);
  EXPECT_EQ(err(), "Invalid NULL Input for GenShmUId::mSet()");
}

TEST(FailSeg, TablesWithoutThePartOfTheClusterTouchNothing) {
  FailSite site;
  // The announcement table never completes: its object gets no parts.
  CcGenShmWait wait = {2, nullptr, [] {}};
  ccGenShmSetWait(&wait);
  ASSERT_TRUE(site.build("one", kRows, [](T_FailCodeShm* shm) {
    // Table 3 is the one marked incomplete in the child; the reader then leaves the announcement
    // object without parts.
    reinterpret_cast<GenTableInfo*>(shm->shmPtr + shm->tblShm[3].OffSet)->mStoreIsComplete(uFalse);
  }));
  ASSERT_NE(gFailCodeShm->mR_CSCF_ANNM_CODEHash, nullptr);
  // The object exists but holds no part for the cluster.
  EXPECT_EQ(gFailCodeShm->mR_CSCF_ANNM_CODEHash->mShmVC[0], nullptr);
  char id[16] = "OVERLOAD";
  EXPECT_EQ(cscfDHGetAnnmCode(id), nullptr);
  // Each announcement call fails on finding the cluster's part, with the method named in the text.
  EXPECT_EQ(err(), "mLookup> mGetVClusterIdx(1) fail.");
  R_CSCF_ANNM_CODE row;
  memset(&row, 0, sizeof(row));
  EXPECT_EQ(cscfDHSetAnnmCode(&row), uFalse);
  EXPECT_EQ(err(), "mInsert> mGetVClusterIdx(1) fail.");
  EXPECT_EQ(cscfDHDelAnnmCode(id), uFalse);
  EXPECT_EQ(err(), "mDelete> mGetVClusterIdx(1) fail.");
  EXPECT_EQ(cscfDHChgAnnmCode(&row), uFalse);
  EXPECT_EQ(err(), "mUpdate> mGetVClusterIdx(1) fail.");
  // The other tables serve; a cluster they do not list fails them all.
  EXPECT_EQ(ccFailCode2SipCode(FC_overload_st), 503);
  // Replacing the reader's only cluster id with 7 makes every id table miss the cluster.
  gFailCodeShm->mClustIds[0] = 7;
  EXPECT_EQ(cscfDHGetFailCode(FC_overload_st), nullptr);
  EXPECT_EQ(err(), "mFind> mGetVClusterIdx(7) fail.");
  // The conversion turns the failed lookup into SC_undefined instead of 503.
  EXPECT_EQ(ccFailCode2SipCode(FC_overload_st), SC_undefined);
  R_CSCF_FAIL_CODE f;
  memset(&f, 0, sizeof(f));
  EXPECT_EQ(cscfDHSetFailCode(&f), uFalse);
  EXPECT_EQ(err(), "mSet> mGetVClusterIdx(7) fail.");
  EXPECT_EQ(cscfDHDelSipStatusCode(SC_486_Busy_Here), uFalse);
  EXPECT_EQ(err(), "mReset> mGetVClusterIdx(7) fail.");
  EXPECT_EQ(cscfDHChgQ850Cause(CS_USER_BUSY, nullptr), uFalse);
  EXPECT_EQ(err(), "mModify> mGetVClusterIdx(7) fail.");
  // Restoring cluster 1 brings the rows back.
  gFailCodeShm->mClustIds[0] = 1;
  EXPECT_EQ(ccFailCode2SipCode(FC_overload_st), 503);
}

TEST(FailSeg, ASegmentThatCannotBeAttachedMakesNoTable) {
  CcSite site;
  ASSERT_TRUE(site.start("one"));
  UShmHandler other;
  // The one-cluster layout is 112000 bytes, so a segment of 200000 bytes under the same key is one
  // the reader cannot take.
  ASSERT_EQ(other.mOpen(site.mFailKey, 200000, uTrue), uTrue);  // another size
  // The attach fails and no table object is made.
  EXPECT_EQ(ccInitFailCodeShm(nullptr, nullptr, uFalse), uFalse);
  EXPECT_EQ(gFailCodeShm->mR_FAIL_CODEUId, nullptr);
  EXPECT_EQ(gFailCodeShm->mR_CSCF_ANNM_CODEHash, nullptr);
  EXPECT_EQ(cscfDHGetFailCode(FC_overload_st), nullptr);
  // Lookups then fail on cluster 1 rather than touching any table.
  EXPECT_EQ(err(), "mFind> mGetVClusterIdx(1) fail.");
  // No FailSite here, so the reader is dropped by hand.
  cctest::dropReader();
}

// Announcement packages of failure codes. Each code names its own
// announcement row.
const std::vector<std::string> kAnnRows = {
    "FAIL_CODE C_FAIL_CODE=1 C_ANNM_ID=TWO_LANG",   "FAIL_CODE C_FAIL_CODE=2 C_ANNM_ID=ONE_LANG",
    "FAIL_CODE C_FAIL_CODE=3 C_ANNM_ID=SAME_LANG",  "FAIL_CODE C_FAIL_CODE=4 C_ANNM_ID=NO_LANG1",
    "FAIL_CODE C_FAIL_CODE=5 C_ANNM_ID=NO_MRF",     "FAIL_CODE C_FAIL_CODE=6 C_ANNM_ID=Two_Lang",
    "FAIL_CODE C_FAIL_CODE=7",                      "FAIL_CODE C_FAIL_CODE=8 C_ANNM_ID=ZERO_IV",
    "ANNM_CODE C_ANNM_ID=TWO_LANG C_LANG_1=1 C_LANG_2=2 C_ITERATION=3 C_INTERVAL=2 C_MRF_ANNM_ID=M7",
    "ANNM_CODE C_ANNM_ID=ONE_LANG C_LANG_1=1 C_ITERATION=3 C_INTERVAL=2 C_MRF_ANNM_ID=M7",
    "ANNM_CODE C_ANNM_ID=SAME_LANG C_LANG_1=2 C_LANG_2=2 C_ITERATION=1 C_INTERVAL=5 C_MRF_ANNM_ID=M8",
    "ANNM_CODE C_ANNM_ID=NO_LANG1 C_LANG_2=2 C_ITERATION=3 C_INTERVAL=2 C_MRF_ANNM_ID=M9",
    "ANNM_CODE C_ANNM_ID=NO_MRF C_LANG_1=1 C_ITERATION=3 C_INTERVAL=2",
    "ANNM_CODE C_ANNM_ID=ZERO_IV C_LANG_1=2 C_ITERATION=0 C_INTERVAL=0 C_MRF_ANNM_ID=M0",
};

// Each failure code 1..8 reaches its announcement row by id, and the package text is built from
// that row.
TEST(FailSeg, AnnouncementPackagesOfFailureCodes) {
  FailSite site;
  // A row whose ids fill all 17 bytes without a terminator; the failure
  // row's id is the same 17 bytes.
  ASSERT_TRUE(site.build("one", kAnnRows, [](T_FailCodeShm* shm) {
    R_CSCF_ANNM_CODE ann;
    memset(&ann, 0, sizeof(ann));
    // 17 bytes of 'L' with no terminator; the insert below uses the first 16 as the key.
    memset(ann.C_ANNM_ID, 'L', sizeof(ann.C_ANNM_ID));
    memset(ann.C_MRF_ANNM_ID, 'm', sizeof(ann.C_MRF_ANNM_ID));
    ann.C_LANG_1 = annmLangType_kor;
    ann.C_ITERATION = 1;
    shm->mR_CSCF_ANNM_CODEHash->mInsert(shm->mClustIds[0], ann.C_ANNM_ID, 16, &ann, nullptr, nullptr);
    R_CSCF_FAIL_CODE fc;
    memset(&fc, 0, sizeof(fc));
    fc.C_FAIL_CODE = static_cast<B_failCode>(9);
    memset(fc.C_ANNM_ID, 'L', sizeof(fc.C_ANNM_ID));
    // Failure code 9 points at the same 17 bytes.
    shm->mR_FAIL_CODEUId->mSet(shm->mClustIds[0], 9, &fc, nullptr);
  }));
  struct Case {
    int mFc;
    Boolean mResult;
    const char* mText;  // null: the record is left untouched
    Boolean mMrf;
  };
  // The text gives it as the iteration and iv as the interval times ten: C_INTERVAL=2 gives iv=20,
  // 5 gives 50 and 0 gives 0. Two different languages add a comma after the id (case 1); one
  // language, or the same one twice, does not. mMrf is uTrue where the row has a media-server id.
  const Case cases[] = {
      {1, uTrue, "pa(an=M7, it=3 iv=20)", uTrue},
      {2, uTrue, "pa(an=M7 it=3 iv=20)", uTrue},
      {3, uTrue, "pa(an=M8 it=1 iv=50)", uTrue},     // the same language twice: no comma
      {4, uFalse, "pa(an=M9", uTrue},               // no first language: a partial package
      {5, uTrue, "pa(an= it=3 iv=20)", uFalse},      // no media-server id
      {6, uFalse, nullptr, uFalse},                  // another letter case is another id
      {7, uFalse, nullptr, uFalse},                  // no announcement id
      {8, uTrue, "pa(an=M0 it=0 iv=0)", uTrue},
      {9, uTrue, "pa(an=mmmmmmmmmmmmmmmmm it=1 iv=0)", uTrue},  // read within 17 bytes
      {FC_call_reject, uFalse, nullptr, uFalse},     // no failure-code row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mFc);
    AuPkgInfo_t pkg;
    // The 0x5A fill lets the untouched case be told from any write.
    memset(&pkg, 0x5A, sizeof(pkg));
    EXPECT_EQ(ccGetAuPkg_byFailCode(static_cast<B_failCode>(c.mFc), &pkg), c.mResult);
    if (c.mText == nullptr) {
      AuPkgInfo_t untouched;
      memset(&untouched, 0x5A, sizeof(untouched));
      EXPECT_EQ(memcmp(&pkg, &untouched, sizeof(pkg)), 0);
    } else {
      EXPECT_STREQ(pkg.mAuPkg, c.mText);
      xui32 ctx;
      // Copied byte-wise so the check needs no alignment of mAppCtx.
      memcpy(&ctx, &pkg.mAppCtx, sizeof(ctx));
      // Every filled package carries the same context value.
      EXPECT_EQ(ctx, 0x00000A00u);
    }
    EXPECT_EQ(ccChkMRFAnnmID_byFC(static_cast<B_failCode>(c.mFc)), c.mMrf);
  }
  // The log is captured from here on.
  shmtest::LogCapture log;
  AuPkgInfo_t pkg;
  EXPECT_EQ(ccGetAuPkg_byFailCode(FC_call_reject, &pkg), uFalse);
  EXPECT_TRUE(log.mHas("\t<ccGetAnn> : Not Exist FailCode(FC_call_reject) in R_CSCF_FAIL_CODE"));
  EXPECT_EQ(ccGetAuPkg_byFailCode(static_cast<B_failCode>(7), &pkg), uFalse);
  EXPECT_TRUE(log.mHas("\t<ccGetAnn> : Not Exist ANNM_ID"));
  // A null output record is refused.
  EXPECT_EQ(ccGetAuPkg_byFailCode(static_cast<B_failCode>(1), nullptr), uFalse);
  // Without the segment's announcement table nothing is found.
  T_FailCodeShm* shm = gFailCodeShm;
  // Nulled to show the lookup with no segment; restored before the FailSite teardown.
  gFailCodeShm = nullptr;
  EXPECT_EQ(ccChkMRFAnnmID_byFC(static_cast<B_failCode>(1)), uFalse);
  EXPECT_TRUE(log.mHas("\t<ccGetAnn> : SHM_ANNM_CODE is NULL.. "));
  gFailCodeShm = shm;
}

}  // namespace
