// The system-parameter segment between two processes: a forked child builds
// and fills it through the cdh loader (the configuration-data process's
// path), this process attaches as the reader at another address. Goldens of
// the layout at one and two clusters, the reader's waits and refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "CcCfgApp.h"
#include "CscfComTestUtil.h"

namespace {

using cctest::BuildReport;
using cctest::CcSite;

std::vector<CdhRow> rows(const std::vector<std::string>& lines) {
  std::vector<CdhRow> out;
  for (const std::string& l : lines) {
    CdhRow r;
    std::string err;
    EXPECT_TRUE(cdhParseLine(l, &r, &err)) << l << ": " << err;
    out.push_back(r);
  }
  return cdhMerge(cdhDefaultRows(), out);
}

const std::vector<std::string> kRows = {
    "SYSTEM_INFO VCID=0 C_SYSTEMINFO_TYPE=systemInfoType_defHomeDomain C_VALUE=ims.test C_DESCR=\"home domain\"",
    "TIMER_INFO VCID=0 C_TIMER_ID=timerType_t1 C_VALUE_TYPE=timerUnit_msec C_VALUE=750",
    "AUTH_DATA VCID=0 C_AUTH_IDX=19 C_SIP_AUTH=sip C_DIA_AUTH=dia",
    "OVLD_CONF VCID=0 C_HOST_ID=49 C_METHOD=ovldMth_MANUAL C_MAN_CPS=300",
    "NUM_PLAN VCID=0 C_NUMPLAN_IDX=1 C_COUNTRY_CODE=82 C_REQURI_NUM_TYPE=numPlanType_localNum",
    "HOME_DOMAIN VCID=0 C_DOMAIN=ims.test C_DOMAIN_SHM_IDX=3 C_DEF_AUTH_TYPE=2",
    "DIA_PEER VCID=0 C_SYS_TYPE=SysType_pcscf C_IDENTITY=pcrf.ims.test C_PEER_TYPE=diaPeerType_PCRF C_PORT=3868",
};

struct Golden {
  const char* mClusters;
  xui32 mClustCnt;
  xui32 mGssVcCnt;
  size_t mSize;
  size_t mOffsets[8];
};

// The reader and the builder must agree byte for byte.
const Golden kGoldens[] = {
    {"one", 1, 1, 138792, {0, 7232, 13264, 15616, 17648, 24480, 25712, 39976}},
    {"two", 2, 1, 275472, {0, 14200, 26000, 30440, 34240, 47640, 49840, 78104}},
    {"pair", 2, 2, 275472, {0, 14200, 26000, 30440, 34240, 47640, 49840, 78104}},
};

const xui32 kLowIds[8] = {0x1E01, 0x1E02, 0x1E03, 0x1E05, 0x1E07, 0x1E08, 0x1E04, 0x1E06};
const xui64 kPartSizes[8] = {6968, 5768, 2088, 1768, 6568, 968, 14000, 98552};

class SysParaSeg : public ::testing::Test {
 protected:
  void TearDown() override {
    cctest::dropReader();
    ccGenShmSetWait(nullptr);
  }
};

TEST_F(SysParaSeg, GoldensAtOneAndTwoClusters) {
  for (const Golden& g : kGoldens) {
    SCOPED_TRACE(g.mClusters);
    CcSite site;
    ASSERT_TRUE(site.start(g.mClusters));
    shmtest::Children kids;
    shmtest::Pipe up, down;
    cctest::forkBuilder(&kids, &up, &down, rows(kRows), [](T_SysParaShm*) {});
    BuildReport rep;
    ASSERT_TRUE(up.mRecv(&rep, sizeof(rep)));
    ASSERT_EQ(rep.mOk, 1);
    {
      cctest::Decoy decoy(site.mSysKey);
      ASSERT_EQ(ccInitSysParaShm(nullptr, nullptr, uFalse), uTrue);
    }
    T_SysParaShm* s = gSysParaShm;
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->shmPtr, rep.mShmPtr);  // another address than the builder's
    EXPECT_EQ(s->shmKey, site.mSysKey);
    EXPECT_EQ(s->mClustCnt, g.mClustCnt);
    EXPECT_EQ(s->mGssVcCnt, g.mGssVcCnt);
    EXPECT_EQ(s->mClustIds[0], 1u);
    EXPECT_EQ(s->sizeall, g.mSize);
    shmid_ds ds;
    ASSERT_EQ(shmctl(shmget(site.mSysKey, 0, 0), IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.shm_segsz, g.mSize + 32);
    ASSERT_EQ(s->countall, 8);
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      const T_tblShm& t = s->tblShm[i];
      EXPECT_EQ(t.OffSet, g.mOffsets[i]);
      EXPECT_EQ(t.TbId, (5u << 16) + kLowIds[i]);  // "GCDH" is block 5
      // The table head as the builder wrote it.
      const char* area = s->shmPtr + t.OffSet;
      xui64 reserved;
      xui32 id, cnt, complete, type;
      memcpy(&reserved, area, 8);
      memcpy(&id, area + 8, 4);
      memcpy(&cnt, area + 12, 4);
      memcpy(&complete, area + 256, 4);
      memcpy(&type, area + 260, 4);
      EXPECT_EQ(reserved, 0u);
      EXPECT_EQ(id, t.TbId);
      EXPECT_EQ(cnt, g.mClustCnt);
      EXPECT_EQ(complete, 1u);
      EXPECT_EQ(type, i < 6 ? 1u : 2u);
      for (xui32 k = 0; k < cnt; ++k) {
        xui32 vc;
        xui64 size, off;
        memcpy(&vc, area + 16 + 24 * k, 4);
        memcpy(&size, area + 16 + 24 * k + 8, 8);
        memcpy(&off, area + 16 + 24 * k + 16, 8);
        EXPECT_EQ(vc, s->mClustIds[k]);
        EXPECT_EQ(size, kPartSizes[i]);
        EXPECT_EQ(off, 264 + k * kPartSizes[i]);
        if (i >= 6) {
          const GenShmHash2Head* h = reinterpret_cast<const GenShmHash2Head*>(area + off);
          EXPECT_EQ(h->mMethodChoice, genKeyMethodChoiceDefOver16Byte);
          EXPECT_EQ(h->mKeyLen, i == 6 ? 66u : 68u);
          EXPECT_EQ(h->mMaxBucketNum, i == 6 ? 11u : 53u);
        }
      }
    }
    EXPECT_EQ(s->tblShm[6].TuMax, 50u);
    EXPECT_EQ(s->tblShm[7].TuMax, 250u);
    // The rows the builder provisioned, read in place.
    const xui32 vc = s->mClustIds[0];
    R_CSCF_LD_INFO* ld = nullptr;
    ASSERT_EQ(s->mR_LD_INFOUId->mFind(vc, SysType_pcscf, &ld, nullptr), uTrue);
    EXPECT_STREQ(ld->C_IP, "127.0.0.1");
    R_CSCF_OVLD_CONF* ov = nullptr;
    ASSERT_EQ(s->mR_OVLD_CONFUId->mFind(vc, 49, &ov, nullptr), uTrue);
    EXPECT_EQ(ov->C_MAN_CPS, 300u);
    T_diaPeerKey key;
    memset(&key, 0, sizeof(key));
    strcpy(key.mIdentity, "pcrf.ims.test");
    key.mSysType = SysType_pcscf;
    R_CSCF_DIA_PEER* peer = nullptr;
    ASSERT_EQ(s->mR_DIA_PEERHash->mLookup(vc, &key, sizeof(key), &peer, nullptr, nullptr, uTrue), uTrue);
    EXPECT_EQ(peer->C_PORT, 3868u);
    // Part dumps show the configuration-data process's part sizes.
    char buf[4096];
    ASSERT_GT(s->mR_LD_INFOUId->mPrint(buf, sizeof(buf), 0), 0u);
    EXPECT_EQ(std::string(buf).rfind("<name2(R_CSCF_LD_INFOShmUId,_2_)> Size[72]\n", 0), 0u);
    ASSERT_GT(s->mR_HOME_DOMAINHash->mPrint(buf, sizeof(buf), 0), 0u);
    EXPECT_EQ(std::string(buf).rfind("<name2(R_CSCF_HOME_DOMAINShmHash,_2_)> Size[80]\n", 0), 0u);
    cctest::dropReader();
    down.mSendByte('x');
  }
}

// The test's own second: the reader's rounds, and the word cleared in
// round 2 through the decoy mapping.
xui64* g_initWord = nullptr;
void clearInRound2(xui32 round) {
  if (round == 2) __atomic_store_n(g_initWord, 0, __ATOMIC_RELEASE);
}

TEST_F(SysParaSeg, ReaderWaitsForTheInitWord) {
  CcSite site;
  ASSERT_TRUE(site.start("one"));
  shmtest::Children kids;
  shmtest::Pipe up, down;
  // The builder leaves the word at 1, as while it is still loading.
  cctest::forkBuilder(&kids, &up, &down, rows(kRows), [](T_SysParaShm* shm) { shm->mSetInitSts(); });
  BuildReport rep;
  ASSERT_TRUE(up.mRecv(&rep, sizeof(rep)));
  ASSERT_EQ(rep.mOk, 1);
  cctest::Decoy decoy(site.mSysKey);
  g_initWord = &reinterpret_cast<UShmHead*>(decoy.mAddr)->mReserved;
  ASSERT_EQ(*g_initWord, 1u);
  CcGenShmWait wait = {0, clearInRound2, nullptr};
  ccGenShmSetWait(&wait);
  shmtest::LogCapture log;
  ASSERT_EQ(ccInitSysParaShm(nullptr, nullptr, uFalse), uTrue);
  EXPECT_TRUE(log.mHas("<T_GenShm::AttachShm> wait init Complete(0)"));
  EXPECT_TRUE(log.mHas("<T_GenShm::AttachShm> wait init Complete(2)"));
  EXPECT_FALSE(log.mHas("<T_GenShm::AttachShm> wait init Complete(3)"));
  EXPECT_EQ(gSysParaShm->mIsInitComplete(), uTrue);
  EXPECT_NE(gSysParaShm->mR_DIA_PEERHash, nullptr);
  EXPECT_EQ(gSysParaShm->mR_DIA_PEERHash->mGetHoldEleNum(1), 1u);

  // A part marked for rebuild is recounted; an unknown cluster leaves its
  // text and the next table follows.
  GenShmUId2Head* head = gSysParaShm->mR_TIMER_INFOUId->mShmVC[0]->mHead;
  head->mHoldNum = 9;
  head->mNeedRebuild = uTrue;
  gSysParaShm->mRebuild(1);
  EXPECT_EQ(head->mHoldNum, 1u);
  EXPECT_EQ(head->mLastEle, static_cast<xui32>(timerType_t1));
  EXPECT_EQ(head->mNeedRebuild, uFalse);
  gSysParaShm->mRebuild(7);
  EXPECT_STREQ(errorData.string, "mRebuild> mGetVClusterIdx(7) fail.");
  down.mSendByte('x');
}

TEST_F(SysParaSeg, SizeMismatchOrNoSegmentGivesNoTables) {
  CcSite site;
  ASSERT_TRUE(site.start("one"));
  // A larger segment of another size under the key.
  {
    UShmHandler other;
    ASSERT_EQ(other.mOpen(site.mSysKey, 200000, uTrue), uTrue);
    shmtest::LogCapture log;
    EXPECT_EQ(ccInitSysParaShm(nullptr, nullptr, uFalse), uFalse);
    EXPECT_TRUE(log.mHas("<UShmHandler::mOpen> shared memory size(200000) != requested size(138792)"));
    EXPECT_TRUE(log.mHas("<AttachShm> : Shm.Open fail."));
    EXPECT_EQ(gSysParaShm->shmPtr, nullptr);
    EXPECT_EQ(gSysParaShm->mR_SYSTEM_INFOUId, nullptr);
    EXPECT_EQ(gSysParaShm->mR_DIA_PEERHash, nullptr);
    cctest::dropReader();
  }
  // No segment at all within the retries (one round).
  CcGenShmWait wait = {1, nullptr, nullptr};
  ccGenShmSetWait(&wait);
  EXPECT_EQ(ccInitSysParaShm(nullptr, nullptr, uFalse), uFalse);
  EXPECT_EQ(gSysParaShm->mR_LD_INFOUId, nullptr);
}

TEST_F(SysParaSeg, ClustersOfTheBlockHereWithAServerCountClamped) {
  CcSite site;
  ASSERT_TRUE(site.start("pair"));
  T_GenShm shm;
  shm.InitEnv(nullptr, nullptr, uFalse);
  ASSERT_EQ(shm.chkCluster("LCDH"), uTrue);
  EXPECT_EQ(shm.mClustCnt, 2u);  // both servers here: listed twice
  EXPECT_EQ(shm.mClustIds[1], 1u);
  EXPECT_EQ(shm.mGssVcCnt, 2u);
  // A record whose server count exceeds its two slots (damaged HA memory).
  HaVClust* rec = g_HaEntity->mShmManager->mGetVClust(1, nullptr);
  ASSERT_NE(rec, nullptr);
  const xui32 saved = rec->mVServerNum;
  rec->mVServerNum = 7;
  shmtest::LogCapture log;
  ASSERT_EQ(shm.chkCluster("LCDH"), uTrue);
  rec->mVServerNum = saved;
  EXPECT_TRUE(log.mHas("<chkCluster> : VCID(1) mVServerNum(7) exceeds 2"));
  EXPECT_EQ(shm.mClustCnt, 2u);
  // An unknown block: logged, fields as they were.
  EXPECT_EQ(shm.chkCluster("NOPE"), uFalse);
  EXPECT_TRUE(log.mHas("<chkCluster> : Shm.haGetVClustByBlkName fail blk(NOPE)"));
  EXPECT_EQ(shm.mClustCnt, 2u);
}

int g_milli = 0;
void countMilli() { ++g_milli; }

TEST_F(SysParaSeg, IncompleteTableLeavesItsTextAndSetUpGoesOn) {
  CcSite site;
  ASSERT_TRUE(site.start("one"));
  shmtest::Children kids;
  shmtest::Pipe up, down;
  // The last table never completes.
  cctest::forkBuilder(&kids, &up, &down, rows(kRows), [](T_SysParaShm* shm) {
    reinterpret_cast<GenTableInfo*>(shm->shmPtr + shm->tblShm[7].OffSet)->mStoreIsComplete(uFalse);
  });
  BuildReport rep;
  ASSERT_TRUE(up.mRecv(&rep, sizeof(rep)));
  ASSERT_EQ(rep.mOk, 1);
  g_milli = 0;
  CcGenShmWait wait = {3, nullptr, countMilli};
  ccGenShmSetWait(&wait);
  errorData.string[0] = '\0';
  ASSERT_EQ(ccInitSysParaShm(nullptr, nullptr, uFalse), uTrue);
  EXPECT_STREQ(errorData.string, "<mChkInitCompleted> mInit is NOT Completed");
  EXPECT_EQ(g_milli, 3);  // retry count + 1 checks, 1 ms apart
  // The other tables are there; the broken one has an object but no parts.
  R_CSCF_LD_INFO* ld = nullptr;
  EXPECT_EQ(gSysParaShm->mR_LD_INFOUId->mFind(1, SysType_pcscf, &ld, nullptr), uTrue);
  ASSERT_NE(gSysParaShm->mR_DIA_PEERHash, nullptr);
  EXPECT_EQ(gSysParaShm->mR_DIA_PEERHash->mShmVC[0], nullptr);
  down.mSendByte('x');
}

}  // namespace
