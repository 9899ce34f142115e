// Lookups and sizing over a real site: parameters and keys from tools/plsm,
// timers, domains and system information from a system-parameter segment
// built by the cdh loader, cluster and instance counts and cluster states
// from tools/hamgr. Each suite starts its site once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmTestFrame.h"
#include "BcmUtil.h"
#include "CscfComTestUtil.h"

namespace {

// ---------------------------------------------------------------------------
// Lookups: a store with a few parameters and keys of its own, and a
// system-parameter segment.

const std::vector<std::string> kRows = {
    "TIMER_INFO C_TIMER_ID=timerType_regiExpire C_VALUE_TYPE=timerUnit_min C_VALUE=30 C_MIN_VALUE=10 C_MAX_VALUE=60",
    "TIMER_INFO C_TIMER_ID=timerType_subsExpire C_VALUE_TYPE=timerUnit_sec C_VALUE=0 C_MIN_VALUE=1 C_MAX_VALUE=2",
    "TIMER_INFO C_TIMER_ID=timerType_noResponse C_VALUE_TYPE=timerUnit_hour C_VALUE=0 C_MIN_VALUE=1 C_MAX_VALUE=1",
    "TIMER_INFO C_TIMER_ID=timerType_noAnswer C_VALUE_TYPE=timerUnit_hour C_VALUE=2 C_MIN_VALUE=1 C_MAX_VALUE=3",
    "TIMER_INFO C_TIMER_ID=timerType_longDurationCall C_VALUE_TYPE=timerUnit_sec C_VALUE=0 C_MIN_VALUE=5 "
    "C_MAX_VALUE=9",
    "TIMER_INFO C_TIMER_ID=timerType_alerting C_VALUE_TYPE=timerUnit_msec C_VALUE=40 C_MIN_VALUE=1 C_MAX_VALUE=2",
    "TIMER_INFO C_TIMER_ID=timerType_t2 C_VALUE_TYPE=timerUnit_sec C_VALUE=4",
    "TIMER_INFO C_TIMER_ID=timerType_t4 C_VALUE_TYPE=5 C_VALUE=4",
    "HOME_DOMAIN C_DOMAIN=ims.example.net C_DOMAIN_SHM_IDX=3 C_DEF_AUTH_TYPE=3",
    "HOME_DOMAIN C_DOMAIN=other.example.org C_DOMAIN_SHM_IDX=7 C_DEF_AUTH_TYPE=1",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_defHomeDomain C_VALUE=ims.example.net",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_networkId C_VALUE=net-7",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_type1Ioi C_VALUE=ioi-one",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_type3Ioi C_VALUE=ioi-three",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_authReRegi C_VALUE=YES",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_useQos C_VALUE=no",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_useRestoration C_VALUE=Yes",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_use100Reinvite C_VALUE=y",
    "LD_INFO C_SYS_TYPE=SysType_pcscf C_IP=127.0.0.1 C_PORT=5060 C_SYSTEM_DOMAIN=pcscf.ims.test "
    "C_SYSTEM_DOMAIN_V6=pcscf6.ims.test C_IPSEC_PORT=5100",
};

class BcmLookup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sSite = new cctest::CcSite();
    ASSERT_TRUE(sSite->start("one",
                             "param CSCF_CALL_CPS abc\nparam CHECK_OVLC No\nparam USE_REG_QOS NO\n"
                             "shmkey CSCF_FS_CALL_SHMKEY 0x1234\nshmkey CSCF_CALL_AHT 77\n"));
    sKids = new shmtest::Children();
    sUp = new shmtest::Pipe();
    sDown = new shmtest::Pipe();
    std::vector<CdhRow> rows;
    for (const std::string& l : kRows) {
      CdhRow r;
      std::string err;
      ASSERT_TRUE(cdhParseLine(l, &r, &err)) << l << ": " << err;
      rows.push_back(r);
    }
    cctest::forkBuilder(sKids, sUp, sDown, cdhMerge(cdhDefaultRows(), rows), [](T_SysParaShm*) {});
    cctest::BuildReport rep;
    ASSERT_TRUE(sUp->mRecv(&rep, sizeof(rep)));
    ASSERT_EQ(rep.mOk, 1);
    ASSERT_EQ(ccInitSysParaShm(nullptr, nullptr, uFalse), uTrue);
  }
  static void TearDownTestSuite() {
    cctest::dropReader();
    if (sDown != nullptr) sDown->mSendByte('x');
    delete sKids;  // waits for the builder
    delete sUp;
    delete sDown;
    delete sSite;
    sKids = nullptr;
    sUp = sDown = nullptr;
    sSite = nullptr;
  }
  void SetUp() override { bcmTestFrame()->mSysType = SysType_pcscf; }

  static cctest::CcSite* sSite;
  static shmtest::Children* sKids;
  static shmtest::Pipe* sUp;
  static shmtest::Pipe* sDown;
};
cctest::CcSite* BcmLookup::sSite = nullptr;
shmtest::Children* BcmLookup::sKids = nullptr;
shmtest::Pipe* BcmLookup::sUp = nullptr;
shmtest::Pipe* BcmLookup::sDown = nullptr;

TEST_F(BcmLookup, ParametersAndKeysStoreBeforeDefaults) {
  ApTestLog log(L_MIN | L_DEB0);
  xui32 v = 99;
  // The store's "abc" wins over the default 350 and reads 0.
  EXPECT_EQ(bcmUtilGetParm("CSCF_CALL_CPS", &v), 0u);
  EXPECT_EQ(v, 0u);
  v = 99;
  EXPECT_EQ(bcmUtilGetParm("CSCF_CALL_AHT", &v), 120u);
  EXPECT_EQ(v, 120u);
  EXPECT_TRUE(log.mHas("<bcmUtilGetParm> : Parm[CSCF_CALL_AHT] = 120"));
  EXPECT_EQ(bcmUtilGetParm("CSCF_BINDING_NUM", nullptr), 250000u);
  // Neither store nor default: 0, the value untouched.
  v = 99;
  EXPECT_EQ(bcmUtilGetParm("NO_SUCH_PARAM", &v), 0u);
  EXPECT_EQ(v, 99u);
  EXPECT_TRUE(log.mHas("<bcmUtilGetParm> : scfgGetSysParamValue(NO_SUCH_PARAM) fail. err(")) << log.mText();
  // Names are case-sensitive.
  EXPECT_EQ(bcmUtilGetParm("cscf_call_aht", &v), 0u);

  EXPECT_EQ(bcmUtilGetShmKey("CSCF_FS_CALL_SHMKEY"), 0x1234u);
  EXPECT_EQ(bcmUtilGetShmKey("CSCF_TORQ_CONTEXT_SHMKEY"), 0x77883305u);
  EXPECT_TRUE(log.mHas("<bcmUtilGetShmKey> : ShmKey[CSCF_TORQ_CONTEXT_SHMKEY] = (77883305:2005414661)"));
  // A store key wins also for a name whose default is a number; without a
  // store key that decimal default would be read as hexadecimal.
  EXPECT_EQ(bcmUtilGetShmKey("CSCF_CALL_AHT"), 77u);
  EXPECT_EQ(bcmUtilGetShmKey("CSCF_CALL_CPS"), 0x350u);
  EXPECT_EQ(bcmUtilGetShmKey("NO_SUCH_KEY"), 0u);
  EXPECT_TRUE(log.mHas("<bcmUtilGetShmKey> : scfgGetShmKey(NO_SUCH_KEY) fail. err("));
  EXPECT_EQ(bcmUtilGetParm(nullptr, &v), 0u);
  EXPECT_EQ(bcmUtilGetShmKey(nullptr), 0u);
}

TEST_F(BcmLookup, CallModelTimers) {
  struct Case {
    B_TimerType mType;
    xui32 mIntv, mMin, mMax;
  } const cases[] = {
      {timerType_regiExpire, 1800, 600, 3600},      // 30 min, bounds 10 and 60 min
      {timerType_subsExpire, 1800, 60, 3600},       // value 0: the whole default row
      {timerType_noResponse, 7, 2, 20},             // value 0 in hours: the default row
      {timerType_noAnswer, 7200, 3600, 10800},      // no default row needed
      {timerType_longDurationCall, 0, 5, 9},        // value 0, no default: the row's bounds
      {timerType_MIN_SE, 90, 10, 240},              // no row: the default
      {timerType_seqForkingIntv, 0, 0, 0},          // neither
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cscfTimerType2Str(c.mType));
    xui32 lo = 1, hi = 1;
    EXPECT_EQ(bcmUtilGetTimerIntv(c.mType, &lo, &hi), c.mIntv);
    EXPECT_EQ(lo, c.mMin);
    EXPECT_EQ(hi, c.mMax);
  }
  ApTestLog log(L_MIN);
  // Milliseconds are no call-model unit: 0 and the bounds not written.
  xui32 lo = 11, hi = 12;
  EXPECT_EQ(bcmUtilGetTimerIntv(timerType_alerting, &lo, &hi), 0u);
  EXPECT_EQ(lo, 11u);
  EXPECT_EQ(hi, 12u);
  EXPECT_TRUE(log.mHas("<bcmUtilGetTimerIntv> : Not support type timerUnit_msec")) << log.mText();
  EXPECT_EQ(bcmUtilGetTimerIntv(timerType_regiExpire, nullptr, nullptr), 1800u);
  EXPECT_TRUE(log.mHas("<bcmUtilGetTimerIntv> : timerType_regiExpire intv(1800) min(600) max(3600) sec"));
  bcmUtilGetTimerIntv(timerType_MIN_SE, nullptr, nullptr);
  EXPECT_TRUE(log.mHas("<bcmUtilGetTimerIntv>: cscfDHGetTimerInfo(timerType_MIN_SE) fail"));
  // A key outside the enumeration is named by an empty text.
  EXPECT_EQ(bcmUtilGetTimerIntv(timerType_max, nullptr, nullptr), 0u);
  EXPECT_TRUE(log.mHas("<bcmUtilGetTimerIntv>: cscfDHGetTimerInfo() fail"));
}

TEST_F(BcmLookup, TransactionTimers) {
  ApTestLog log(L_MIN);
  EXPECT_EQ(bcmUtilGetTrsTimerIntv(sipTrsTimerT2), 4000u);  // 4 s
  EXPECT_EQ(bcmUtilGetTrsTimerIntv(sipTrsTimerT1), 500u);   // no row: default
  EXPECT_TRUE(log.mHas("<bcmUtilGetTrsTimerIntv>: cscfDHGetTimerInfo(timerType_t1) fail")) << log.mText();
  EXPECT_TRUE(log.mHas("<bcmUtilGetTrsTimerIntv> : timerType_t1 intv(500) msec"));
  EXPECT_EQ(bcmUtilGetTrsTimerIntv(sipTrsTimerT4), 0u);  // unit beyond ms: no default
  EXPECT_TRUE(log.mHas("<bcmUtilGetTrsTimerIntv> : Not support type "));
  EXPECT_EQ(bcmUtilGetTrsTimerIntv(sipTrsTimerA), 0u);
  EXPECT_TRUE(log.mHas("<bcmUtilGetTrsTimerIntv> : (" + std::string(STR_SipTrsTimerType(sipTrsTimerA)) +
                       ") fail. "));
}

TEST_F(BcmLookup, DomainsNetworkAndOwnSystem) {
  EXPECT_EQ(bcmUtilGetDefDomainID(), 3u);
  EXPECT_STREQ(bcmUtilGetDefDomain(), "ims.example.net");
  EXPECT_STREQ(bcmUtilGetDefNetID(), "net-7");
  EXPECT_STREQ(bcmUtilGetDefSysName(), "pcscf.ims.test");
  EXPECT_STREQ(bcmUtilGetDefSysName_V6(), "pcscf6.ims.test");
  EXPECT_EQ(bcmUtilGetDefIPSecPort(), 5100u);
  EXPECT_STREQ(bcmUtilGetDefIOI(bcmIOI_Type_1), "ioi-one");
  EXPECT_STREQ(bcmUtilGetDefIOI(bcmIOI_Type_3), "ioi-three");

  CscfDomainID id = 99;
  EXPECT_EQ(bcmUtilMatchDomain("other.example.org", &id), uTrue);
  EXPECT_EQ(id, 7u);
  EXPECT_EQ(bcmUtilGetAlg(7), sipDigestAlg_MD5);
  EXPECT_EQ(bcmUtilGetAlg(3), sipDigestAlg_AKAv1_MD5);

  ApTestLog log(L_MIN | L_DEB1 | L_DEB2);
  id = 99;
  EXPECT_EQ(bcmUtilMatchDomain("OTHER.example.org", &id), uFalse);
  EXPECT_EQ(id, 99u);
  EXPECT_TRUE(log.mHas("<bcmUtilMatchDomain> : cscfDHMatchDomain(OTHER.example.org) fail"));
  EXPECT_EQ(bcmUtilMatchDomain(nullptr, &id), uFalse);
  EXPECT_EQ(bcmUtilMatchDomain("x", nullptr), uFalse);
  EXPECT_TRUE(log.mHas("domain is NULL"));
  EXPECT_TRUE(log.mHas("pDomainID is NULL"));
  EXPECT_TRUE(log.mHas("<bcmUtilMatchDomain> end"));
  EXPECT_EQ(bcmUtilGetAlg(8), sipDigestAlg_Unknown);
  EXPECT_TRUE(log.mHas("<bcmUtilGetAlg> : cscfDHGetDefDomain(8) is NULL"));
  EXPECT_STREQ(bcmUtilGetDefIOI(bcmIOI_Type_2), "");
  EXPECT_TRUE(log.mHas("<bcmUtilGetDefIOI> : cscfDHGetSystemInfo() is NULL"));
  EXPECT_STREQ(bcmUtilGetDefIOI(static_cast<BcmIOIType>(4)), "");
  EXPECT_TRUE(log.mHas("<bcmUtilGetDefIOI> : unknown ioi type(4)"));

  // Another own role: no row of its own, and no IPsec port without a line.
  bcmTestFrame()->mSysType = SysType_scscf;
  EXPECT_STREQ(bcmUtilGetDefSysName(), "");
  EXPECT_TRUE(log.mHas("<bcmUtilGetDefSysName> : cscfDHGetLDInfo(3) is NULL"));
  int before = log.mCount("bcmUtilGetDefIPSecPort");
  EXPECT_EQ(bcmUtilGetDefIPSecPort(), 0u);
  EXPECT_EQ(log.mCount("bcmUtilGetDefIPSecPort"), before);
}

TEST_F(BcmLookup, Switches) {
  EXPECT_EQ(bcmUtilIsReRegAuth(), uTrue);         // "YES"
  EXPECT_EQ(bcmUtilIsUseQOS(), uFalse);           // "no"
  EXPECT_EQ(bcmUtilIsUseRestoration(), uTrue);    // "Yes"
  EXPECT_EQ(bcmUtilIsUse100ReINVITE(), uFalse);   // "y"
  ApTestLog log(L_MIN);
  EXPECT_EQ(bcmUtilIsUseRegQOS(), uFalse);        // no row
  EXPECT_TRUE(log.mHas("<bcmUtilIsUseRegQOS> : cscfDHGetSystemInfo(systemInfoType_useRegQos) is NULL"));
  // "No" is not the exact "NO": overload control stays on.
  EXPECT_EQ(bcmUtilCheckOVLC(), uTrue);
  EXPECT_TRUE(log.mHas("<bcmUtilCheckOVLC> : Param[CHECK_OVLC] Value[No]"));
  EXPECT_TRUE(log.mHas("<bcmUtilCheckOVLC> : CheckOVLC(1)"));
  EXPECT_EQ(bcmUtilCheckRegQos(), uFalse);
  EXPECT_TRUE(log.mHas("<bcmUtilCheckRegQos> : checkRegQos (0)"));

  struct {
    const char* mText;
    Boolean mYes, mSeq;
  } const kTexts[] = {{"YES", uTrue, uFalse}, {"yes", uTrue, uFalse}, {"y", uFalse, uFalse},
                      {"yes ", uFalse, uFalse}, {"SEQ", uFalse, uTrue}, {"", uFalse, uFalse}};
  for (const auto& t : kTexts) {
    EXPECT_EQ(bcmUtilIsYes(t.mText), t.mYes) << t.mText;
    EXPECT_EQ(bcmUtilIsSeqFork(t.mText), t.mSeq) << t.mText;
  }
  EXPECT_EQ(bcmUtilIsYes(nullptr), uFalse);
  EXPECT_EQ(bcmUtilIsSeqFork(nullptr), uFalse);
  EXPECT_TRUE(log.mHas("<bcmUtilIsYes> : input is NULL"));
}

TEST_F(BcmLookup, RolesAndBlockNames) {
  struct {
    B_sysType mType;
    const char* mBlk;
    const char* mSld;
  } const kRoles[] = {{SysType_pcscf, "TORQ", "GAXL"},
                      {SysType_icscf, "JURV", "MIRP"},
                      {SysType_scscf, "KOSM", "DOBE"},
                      {SysType_bgcf, "LIRB", "YUFT"}};
  for (const auto& r : kRoles) {
    EXPECT_EQ(bcmUtilGetSysType(r.mBlk), r.mType);
    EXPECT_STREQ(bcmUtilGetBlkName(r.mType), r.mBlk);
    EXPECT_STREQ(bcmUtilGetSLDName(r.mType), r.mSld);
  }
  ApTestLog log(L_MIN);
  EXPECT_EQ(bcmUtilGetSysType("torq"), SysType_none);
  EXPECT_TRUE(log.mHas("<bcmUtilGetSysType> : Blk(torq) have no system type"));
  EXPECT_STREQ(bcmUtilGetBlkName(SysType_none), "");
  EXPECT_TRUE(log.mHas("<bcmUtilGetBlkName> : SysType(SysType_none) have no system type"));
  EXPECT_STREQ(bcmUtilGetSLDName(static_cast<B_sysType>(9)), "");
  EXPECT_TRUE(log.mHas("<bcmUtilGetSLDName> : SysType() have no system type"));
  EXPECT_STREQ(bcmUtilGetBlkName(SysType_max), "");
  EXPECT_TRUE(log.mHas("<bcmUtilGetBlkName> : SysType() have no system type"));
  EXPECT_EQ(bcmUtilGetSysType(nullptr), SysType_none);
}

// ---------------------------------------------------------------------------
// Sizing and cluster questions over a topology of its own: TORQ in one
// cluster with servers here and on the peer, KOSM in a cluster only on the
// peer, LIRB in three clusters here.

const char kCapaTopo[] =
    "host 1 @local subsys=1,3\n"
    "host 2 peer subsys=1,2\n"
    "subsys 1 PCSCF blocks=7\n"
    "subsys 2 SCSCF blocks=9\n"
    "subsys 3 BGCF blocks=10\n"
    "block 7 TORQ maxinst=1\n"
    "block 9 KOSM maxinst=1\n"
    "block 10 LIRB maxinst=4\n"
    "inst 1 7 0\n"
    "inst 2 9 0\n"
    "inst 1 10 0\n"
    "vserver 1 vs-a 1 subsys=1\n"
    "vserver 2 vs-b 2 subsys=1\n"
    "vserver 3 vs-c 2 subsys=2\n"
    "vserver 4 vs-d 1 subsys=3\n"
    "vserver 5 vs-e 1 subsys=3\n"
    "vserver 6 vs-f 1 subsys=3\n"
    "vcluster 1 vc-a type=ACT_STBY vservers=1,2\n"
    "vcluster 2 vc-s type=ACT_STBY vservers=3\n"
    "vcluster 3 vc-x type=ACT_STBY vservers=4\n"
    "vcluster 4 vc-y type=ACT_STBY vservers=5\n"
    "vcluster 5 vc-z type=ACT_STBY vservers=6\n"
    "param CHECK_OVLC\n";

class BcmCapaSite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sSite = new hatest::Site();
    ASSERT_TRUE(sSite->start(kCapaTopo));
    ASSERT_TRUE(sSite->startHamgr());
    ASSERT_EQ(haOpen(), haRtn_SUCCESS);
  }
  static void TearDownTestSuite() {
    delete sSite;
    sSite = nullptr;
  }
  // Sets a server's status in the manager's segment ("ok <clients told>").
  static bool sStatus(const std::string& c) { return sSite->mHamgr.cmd("status " + c).rfind("ok ", 0) == 0; }
  static hatest::Site* sSite;
};
hatest::Site* BcmCapaSite::sSite = nullptr;

TEST_F(BcmCapaSite, SipCapacityOfTheRoles) {
  ApTestLog log(L_MIN);
  SipCapaInfo c;
  memset(&c, 0xA5, sizeof(c));
  bcmUtilGetSipCapa(SysType_pcscf, &c);
  EXPECT_EQ(c.mMaxBindNum, 300000u);
  EXPECT_EQ(c.mMaxCallNum, 201600u);
  EXPECT_EQ(c.mMaxSubsNum, 300000u);
  EXPECT_EQ(c.mRegShmKey, 0x77883301);
  EXPECT_EQ(c.mCallShmKey, 0x77883302);
  EXPECT_EQ(c.mSubsShmKey, 0x77883303);
  EXPECT_EQ(c.mDlgShmKey, 0x77883304);
  EXPECT_EQ(c.mRegTableId[0], -1);
  EXPECT_EQ(c.mCallTableId[0], -1);
  EXPECT_EQ(c.mSubsTableId[0], -1);
  for (xi32 id : c.mDlgTableId) EXPECT_EQ(id, -1);
  EXPECT_EQ(c.mInitTpNum, 2u);
  EXPECT_EQ(c.mInitTrsNum, 112512u);
  EXPECT_EQ(c.mInitMsgNum, 112512u);
  EXPECT_EQ(c.mInstID, 0);
  EXPECT_EQ(c.mCsmHandler, nullptr);
  EXPECT_EQ(c.mGssHandler, nullptr);
  EXPECT_EQ(c.mCreateShm, uFalse);
  ASSERT_EQ(c.mClustNum, 1u);
  EXPECT_EQ(c.mClustIDs[0], 1u);
  EXPECT_TRUE(log.mHas("<bcmUtilGetSipCapa> : CapaInfo....\n")) << log.mText();

  // The S-CSCF keeps four times the calls; its only cluster has no server
  // here, so it lists none.
  bcmUtilGetSipCapa(SysType_scscf, &c);
  EXPECT_EQ(c.mMaxCallNum, 403200u);
  EXPECT_EQ(c.mClustNum, 0u);
  EXPECT_EQ(c.mInitTpNum, 2u);

  // The BGCF: three clusters of 4 instances, all here. Transports count
  // every cluster; two cluster ids are kept. No binding or subscription
  // table, so no keys for them.
  bcmUtilGetSipCapa(SysType_bgcf, &c);
  EXPECT_EQ(c.mMaxBindNum, 0u);
  EXPECT_EQ(c.mRegShmKey, 0);
  EXPECT_EQ(c.mSubsShmKey, 0);
  EXPECT_EQ(c.mRegTableId[0], 0);
  EXPECT_EQ(c.mMaxCallNum, 2u * 2u * 16800u);  // K = (42000 / 3) x 1.2
  EXPECT_NE(c.mDlgShmKey, 0);
  EXPECT_EQ(c.mInitTpNum, 6u);
  ASSERT_EQ(c.mClustNum, 2u);
  EXPECT_EQ(c.mClustIDs[0], 3u);
  EXPECT_EQ(c.mClustIDs[1], 4u);
  EXPECT_TRUE(log.mHas("<bcmUtilGetSipCapa> : clustID(5) not kept. already 2 clusters"));

  // An unknown role sizes nothing.
  bcmUtilGetSipCapa(SysType_none, &c);
  EXPECT_EQ(c.mMaxCallNum, 0u);
  EXPECT_EQ(c.mDlgShmKey, 0);
  EXPECT_EQ(c.mInitTrsNum, 0u);
  bcmUtilGetSipCapa(SysType_pcscf, nullptr);
}

TEST_F(BcmCapaSite, FactorCountsComeFromTheTopology) {
  BcmCapaFactor fc{};
  bcmUtilGetCapaFactor(&fc, SysType_bgcf);
  EXPECT_EQ(fc.mSysType, SysType_bgcf);
  EXPECT_EQ(fc.mSubs, 250000u);
  EXPECT_EQ(fc.mCPS, 350u);
  EXPECT_EQ(fc.mAHT, 120u);
  EXPECT_EQ(fc.mMCC, 42000u);
  EXPECT_EQ(fc.mClustNum, 3u);
  EXPECT_EQ(fc.mInstNum, 4u);
  EXPECT_EQ(fc.mFactor, 1.2f);
  EXPECT_EQ(fc.mRegIntv, 1800u);

  ApTestLog log(L_MIN);
  xui32 n = 5;
  getInstNum("NOPE", &n);
  EXPECT_EQ(n, 5u);
  EXPECT_TRUE(log.mHas("<getInstNum> : GetBlkInfo(NOPE) fail. err(")) << log.mText();
  getClustNum("NOPE", &n);
  EXPECT_TRUE(log.mHas("<getClustNum> : GetVClustByBlkName(NOPE) fail. err("));
  // Store switches without a value: on.
  EXPECT_EQ(bcmUtilCheckOVLC(), uTrue);  // empty value
  EXPECT_EQ(bcmUtilCheckRegQos(), uTrue);  // missing
  EXPECT_TRUE(log.mHas("<bcmUtilCheckRegQos> : USE_REG_QOS have no parameter"));
}

TEST_F(BcmCapaSite, ClusterOfThisHost) {
  BcmTestFrame* f = bcmTestFrame();
  EXPECT_EQ(f->mGetClustId(), 0);  // no served cluster
  f->mMyIpcID.ipcid_s.mHostID = 1;
  f->mSetClust(0, 1, haStatus_UNKNOWN);
  f->mSetClust(1, 2, haStatus_UNKNOWN);
  // Both active hosts elsewhere: the last cluster tried.
  ASSERT_TRUE(sStatus("1 STANDBY"));
  ASSERT_TRUE(sStatus("2 ACTIVE"));
  ASSERT_TRUE(sStatus("3 ACTIVE"));
  EXPECT_EQ(f->mGetClustId(), 2);
  // The first cluster active here wins.
  ASSERT_TRUE(sStatus("2 STANDBY"));
  ASSERT_TRUE(sStatus("1 ACTIVE"));
  EXPECT_EQ(f->mGetClustId(), 1);
  // A cluster whose active host cannot be read is skipped.
  f->mSetClust(0, 3, haStatus_UNKNOWN);
  f->mSetClust(1, 1, haStatus_UNKNOWN);
  EXPECT_EQ(f->mGetClustId(), 1);
}

}  // namespace
