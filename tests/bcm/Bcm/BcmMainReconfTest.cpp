// The frame's run-time settings and the SIP stack's parameters against a
// real system-parameter segment (built by the cdh loader in a forked child)
// and a real stack: change notices of every kind, the settings
// they reload, the UDP limit and the transaction timers they hand to the
// stack. Rows are changed in the segment between notices as the
// configuration-data process would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmMainTrc.h"
#include "BcmTestFrame.h"
#include "BcmUtil.h"
#include "CscfComTestUtil.h"
#include "SipApi.h"
#include "SipHarness.h"
#include "SipCallApi.h"
#include "SipTrsApi.h"
#include "SipTrsEntity.h"

namespace {

// Call parameters compared member by member: the record has a hole after
// mMaxAuthCnt that the call manager's copies need not carry.
static_assert(sizeof(SipCallParm) == 36, "a new member of SipCallParm belongs in sSameCallParm");
bool sSameCallParm(const SipCallParm& a, const SipCallParm& b) {
  return a.mNoRespondTimer == b.mNoRespondTimer && a.mNoAnswerTimer == b.mNoAnswerTimer &&
         a.mSendTrying2INVITE == b.mSendTrying2INVITE && a.mSendACK2Non2xx == b.mSendACK2Non2xx &&
         a.mSend2xx2CANCEL == b.mSend2xx2CANCEL && a.mMaxAuthCnt == b.mMaxAuthCnt &&
         a.mSupportSessTimer == b.mSupportSessTimer && a.mActUAOnSessTimer == b.mActUAOnSessTimer &&
         a.mMinSE == b.mMinSE;
}

const std::vector<std::string> kRows = {
    "TIMER_INFO C_TIMER_ID=timerType_t1 C_VALUE_TYPE=timerUnit_msec C_VALUE=700",
    "TIMER_INFO C_TIMER_ID=timerType_t4 C_VALUE_TYPE=timerUnit_sec C_VALUE=6",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_annm_prefix C_VALUE=12",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_forkingMethod C_VALUE=SEQ",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_useFeaturePreference C_VALUE=yes",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_dscpQosClass C_VALUE=46",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_sipOverTcp C_VALUE=YES",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_udpMaxSize C_VALUE=1300",
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_useGruu C_VALUE=yes",
};

void sNoRecv(SipEntity*, SipTrsId, SipMsgId, SipTpInfo, char*, xui32, void*) {}
void sNoEvent(SipEntity*, SipTrsId, SipTpInfo, SipTrsEvent, SipTrsState, void*) {}

class BcmReconf : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sSite = new cctest::CcSite();
    ASSERT_TRUE(sSite->start("one"));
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
    if (!sWithStack) return;
    // One stack for the suite, on the world the other suites of this
    // executable share (one world per process).
    SipCapaInfo capa;
    memset(&capa, 0, sizeof(capa));
    capa.mInitTpNum = 4;
    capa.mInitTrsNum = 8;
    capa.mClustNum = 1;
    capa.mClustIDs[0] = 1;
    ASSERT_EQ(sipInit(sipHarnessWorld(), sNoRecv, sNoEvent, &capa, nullptr, &sStack), sipRtn_OK);
  }
  static void TearDownTestSuite() {
    if (sStack != nullptr) {
      EXPECT_EQ(sipTerm(sStack), sipRtn_OK);
    }
    sStack = nullptr;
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
  void SetUp() override {
    mFrame = bcmTestFrame();
    mFrame->mSysType = SysType_pcscf;
    mFrame->mSipEntity = sStack;
    // Every case starts from the suite's rows.
    for (const std::string& l : kRows) {
      const std::string pre = "SYSTEM_INFO C_SYSTEMINFO_TYPE=";
      if (l.compare(0, pre.size(), pre) != 0) continue;
      const size_t sp = l.find(' ', pre.size());
      int key = 0;
      ASSERT_TRUE(cscfEnumFromStr("B_systemInfoType", l.substr(pre.size(), sp - pre.size()).c_str(), &key));
      sSet(static_cast<B_systemInfoType>(key), l.substr(l.find("C_VALUE=") + 8).c_str());
    }
    sSet(systemInfoType_useTempGruu, nullptr);
    sSet(systemInfoType_gruuEncryptKey, nullptr);
    if (sStack == nullptr) return;
    ASSERT_EQ(sipTrsSetUDPMaxMsgLen(sStack, 65536), sipRtn_OK);
    ASSERT_EQ(sipTrsSetChgProtocol(sStack, uFalse), sipRtn_OK);
  }

  // Writes (or, for NULL, removes) a system-information row of the segment.
  static void sSet(B_systemInfoType key, const char* value) {
    if (value == nullptr) {
      cscfDHDelSystemInfo(key);  // absent already is fine
      ASSERT_EQ(cscfDHGetSystemInfo(key), nullptr);
      return;
    }
    R_CSCF_SYSTEM_INFO row;
    memset(&row, 0, sizeof(row));
    row.C_SYSTEMINFO_TYPE = key;
    snprintf(row.C_VALUE, sizeof(row.C_VALUE), "%s", value);
    if (cscfDHGetSystemInfo(key) != nullptr) {
      ASSERT_EQ(cscfDHChgSystemInfo(key, &row), uTrue);
    } else {
      ASSERT_EQ(cscfDHSetSystemInfo(&row), uTrue);
    }
    ASSERT_NE(cscfDHGetSystemInfo(key), nullptr);
    ASSERT_STREQ(cscfDHGetSystemInfo(key)->C_VALUE, value);
  }
  // A change notice as it arrives from the configuration-data process,
  // through the framework's IPC handler.
  static void sNotice(xui32 type, xui32 bodyLen = 4) {
    static IpcMsg msg;
    memset(&msg.mHead, 0, sizeof(msg.mHead));
    msg.mHead.mMsgID = 0x03950E3E;
    msg.mHead.mBodyLen = bodyLen;
    memset(msg.mBody, 0, 8);
    memcpy(msg.mBody, &type, sizeof(type));
    bcmDefaultMsgHandler(nullptr, nullptr, &msg, nullptr);
  }
  static xui32 sUdpMax() { return sStack->mTrsEntity->mUdpMaxMsgLen; }
  static Boolean sChgProto() { return sStack->mTrsEntity->mProtocolChg; }

  BcmTestFrame* mFrame = nullptr;
  static cctest::CcSite* sSite;
  static shmtest::Children* sKids;
  static shmtest::Pipe* sUp;
  static shmtest::Pipe* sDown;
  static SipEntity* sStack;
  static bool sWithStack;  // the suite runs on one stack of its own
};
cctest::CcSite* BcmReconf::sSite = nullptr;
shmtest::Children* BcmReconf::sKids = nullptr;
shmtest::Pipe* BcmReconf::sUp = nullptr;
shmtest::Pipe* BcmReconf::sDown = nullptr;
SipEntity* BcmReconf::sStack = nullptr;
bool BcmReconf::sWithStack = true;

TEST_F(BcmReconf, SystemInfoNoticeReloadsPrefixForkingAndDscp) {
  struct Case {
    const char* mPrefix;
    const char* mFork;
    const char* mPref;
    const char* mDscp;
    const char* mWantPrefix;
    Boolean mWantSeq, mWantPref;
    xui32 mWantDscp;
  } const cases[] = {
      {"12", "SEQ", "yes", "46", "12000000", uTrue, uTrue, 184},
      {"12345678", "seq", "YES", "64", "12345678", uTrue, uTrue, 0},  // 256 keeps its low byte
      {"123456789", "parallel", "no", "abc", "123456789", uFalse, uFalse, 0},
      {"", "sequential", "y", "63", "00000000", uFalse, uFalse, 252},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mPrefix);
    ApTestLog log(L_INFO | L_MIN);
    sSet(systemInfoType_annm_prefix, c.mPrefix);
    sSet(systemInfoType_forkingMethod, c.mFork);
    sSet(systemInfoType_useFeaturePreference, c.mPref);
    sSet(systemInfoType_dscpQosClass, c.mDscp);
    sNotice(sysParaType_systemInfo);
    EXPECT_STREQ(mFrame->mAnnmPrefix, c.mWantPrefix);
    EXPECT_EQ(mFrame->mIsSequentialFork, c.mWantSeq);
    EXPECT_EQ(mFrame->mSvcFeatPref, c.mWantPref);
    EXPECT_EQ(mFrame->mDSCP, c.mWantDscp);
    EXPECT_TRUE(log.mHas("<mHandleChgShmInfo> : sysParaType_systemInfo")) << log.mText();
    EXPECT_TRUE(log.mHas(std::string("<mUpdatePA> : mAnnmPrefix[") + c.mWantPrefix + "]"));
    char dscp[64];
    snprintf(dscp, sizeof(dscp), "<mUpdateParm> : DSCP[%u:0x%02x]", c.mWantDscp >> 2, c.mWantDscp);
    EXPECT_TRUE(log.mHas(dscp)) << log.mText();
  }
}

TEST_F(BcmReconf, MissingParametersKeepTheirSettings) {
  sNotice(sysParaType_systemInfo);
  ASSERT_STREQ(mFrame->mAnnmPrefix, "12000000");
  ASSERT_EQ(mFrame->mDSCP, 184);
  ApTestLog log(L_MIN);
  // No UDP switch and no prefix: the rest still reloads.
  sSet(systemInfoType_sipOverTcp, nullptr);
  sSet(systemInfoType_annm_prefix, nullptr);
  sSet(systemInfoType_forkingMethod, "par");
  sSet(systemInfoType_useFeaturePreference, nullptr);
  sSet(systemInfoType_dscpQosClass, "10");
  sNotice(sysParaType_systemInfo);
  EXPECT_STREQ(mFrame->mAnnmPrefix, "12000000");
  EXPECT_TRUE(log.mHas("<mUpdatePA> : cscfDHGetSystemInfo(systemInfoType_annm_prefix) fail"));
  // The forking method read before the missing preference is applied.
  EXPECT_EQ(mFrame->mIsSequentialFork, uFalse);
  EXPECT_EQ(mFrame->mSvcFeatPref, uTrue);
  EXPECT_TRUE(log.mHas("<mUpdateCP> : cscfDHGetSystemInfo(systemInfoType_useFeaturePreference) fail"));
  EXPECT_EQ(mFrame->mDSCP, 40);
  EXPECT_EQ(mFrame->mSvcGruu, uTrue);
  EXPECT_FALSE(log.mHas("<mUpdateTCPParm> : systemInfoType_sipOverTcp("));

  sSet(systemInfoType_forkingMethod, nullptr);
  sSet(systemInfoType_dscpQosClass, nullptr);
  mFrame->mIsSequentialFork = uTrue;
  EXPECT_EQ(mFrame->mUpdateCP(), uFalse);
  EXPECT_EQ(mFrame->mIsSequentialFork, uTrue);
  EXPECT_EQ(mFrame->mUpdateParm(), uFalse);
  EXPECT_EQ(mFrame->mDSCP, 40);
  EXPECT_EQ(mFrame->mUpdatePA(), uFalse);
}

TEST_F(BcmReconf, GruuSettings) {
  const std::string key31(31, 'k');
  const std::string key32(32, 'k');
  struct Case {
    const char* mName;
    const char* mGruu;
    const char* mTemp;
    const char* mKey;
    Boolean mWantRtn, mWantGruu, mWantTemp;
    const char* mWantKey;
    const char* mWantLine;
  } const cases[] = {
      {"switch missing: nothing changes", nullptr, "yes", "abc", uFalse, uTrue, uTrue, "old-key",
       "<mUpdateGRUU> : cscfDHGetSystemInfo(systemInfoType_useGruu) fail"},
      {"temp missing: off", "yes", nullptr, "abc", uTrue, uTrue, uFalse, "abc",
       "<mUpdateGRUU> : mSvcGruu[1], mSvcTempGruu[0] mGruuEncrypt[abc]"},
      {"no and yes", "no", "yes", "abc", uTrue, uFalse, uTrue, "abc",
       "<mUpdateGRUU> : mSvcGruu[0], mSvcTempGruu[1] mGruuEncrypt[abc]"},
      {"key missing: default", "yes", "yes", nullptr, uTrue, uTrue, uTrue, "kivotra.qqz",
       "<mUpdateGRUU> : cscfDHGetSystemInfo(systemInfoType_gruuEncryptKey) fail. Set Default Value:[kivotra.qqz]"},
      {"31 characters fit", "yes", "no", key31.c_str(), uTrue, uTrue, uFalse, key31.c_str(),
       "<mUpdateGRUU> : systemInfoType_gruuEncrpytKey [kkkkkkkk"},
      {"32 characters: default whole", "yes", "no", key32.c_str(), uTrue, uTrue, uFalse, "kivotra.qqz",
       "<mUpdateGRUU> : cscfDHGetSystemInfo(systemInfoType_gruuEncryptKey) fail:GRUU Encryption Key is too long! "
       "Set Default Value:[kivotra.qqz]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    ApTestLog log(L_MIN);
    mFrame->mSvcGruu = uTrue;
    mFrame->mSvcTempGruu = uTrue;
    snprintf(mFrame->mGruuEncryptKey, sizeof(mFrame->mGruuEncryptKey), "old-key");
    sSet(systemInfoType_useGruu, c.mGruu);
    sSet(systemInfoType_useTempGruu, c.mTemp);
    sSet(systemInfoType_gruuEncryptKey, c.mKey);
    EXPECT_EQ(mFrame->mUpdateGRUU(), c.mWantRtn);
    EXPECT_EQ(mFrame->mSvcGruu, c.mWantGruu);
    EXPECT_EQ(mFrame->mSvcTempGruu, c.mWantTemp);
    EXPECT_STREQ(mFrame->mGruuEncryptKey, c.mWantKey);
    EXPECT_TRUE(log.mHas(c.mWantLine)) << log.mText();
  }
}

TEST_F(BcmReconf, OtherNoticesReloadNothing) {
  struct Case {
    xui32 mType;
    xui32 mBodyLen;
    const char* mLine;
  } const cases[] = {
      {sysParaType_ldInfo, 4, "<mHandleChgShmInfo> : sysParaType_ldInfo"},
      {sysParaType_all, 4, "<mHandleChgShmInfo> : sysParaType_all"},
      {12, 4, "<mHandleChgShmInfo> : \n"},
      {0xFFFFFFFFu, 4, "<mHandleChgShmInfo> : \n"},
      // Peer bodies of another length are dropped unread.
      {sysParaType_systemInfo, 3, "<bcmDefaultMsgHandler> : CSCF_nfShmInfo body(3) != defined(4), dropped"},
      {sysParaType_systemInfo, 5, "<bcmDefaultMsgHandler> : CSCF_nfShmInfo body(5) != defined(4), dropped"},
  };
  sNotice(sysParaType_systemInfo);
  ASSERT_STREQ(mFrame->mAnnmPrefix, "12000000");
  sSet(systemInfoType_annm_prefix, "999");
  sSet(systemInfoType_dscpQosClass, "1");
  sSet(systemInfoType_udpMaxSize, "900");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mType);
    ApTestLog log(L_INFO | L_MIN | L_DEB2);
    sNotice(c.mType, c.mBodyLen);
    EXPECT_STREQ(mFrame->mAnnmPrefix, "12000000");
    EXPECT_EQ(mFrame->mDSCP, 184);
    EXPECT_EQ(sUdpMax(), 1300u);
    EXPECT_TRUE(log.mHas(c.mLine)) << log.mText();
  }
  // The notice's printout names the type; none beyond the list.
  ApTestLog log(L_DEB2);
  sNotice(sysParaType_ldInfo);
  EXPECT_TRUE(log.mHas("SYSPARA_TYPE(sysParaType_ldInfo)"));
  sNotice(12);
  EXPECT_TRUE(log.mHas("SYSPARA_TYPE()"));
}

TEST_F(BcmReconf, UdpLimitFollowsTheSystemInformation) {
  struct Case {
    const char* mTcp;
    const char* mSize;
    xui32 mWantMax;
    Boolean mWantChg;
  } const cases[] = {
      {"YES", "1300", 1300, uTrue},
      {"no", "1300", 65536, uFalse},   // a reload returns to the stack's start values
      {"yes", "1400", 1400, uTrue},
      {"yes", "0", 65536, uFalse},      // size 0 counts as absent
      {"yes", "2000", 2000, uTrue},
      {nullptr, "1300", 2000, uTrue},   // either missing: what was set stays
      {"yes", nullptr, 2000, uTrue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mTcp ? c.mTcp : "-") + "/" + (c.mSize ? c.mSize : "-"));
    ApTestLog log(L_MIN);
    sSet(systemInfoType_sipOverTcp, c.mTcp);
    sSet(systemInfoType_udpMaxSize, c.mSize);
    sNotice(sysParaType_systemInfo);
    EXPECT_EQ(sUdpMax(), c.mWantMax);
    EXPECT_EQ(sChgProto(), c.mWantChg);
    if (c.mTcp != nullptr && c.mSize != nullptr) {
      EXPECT_TRUE(log.mHas("<mUpdateTCPParm> : C_UDP_MAX_SIZE(" + std::to_string(c.mWantMax) + ") OK"));
    } else {
      EXPECT_FALSE(log.mHas("C_UDP_MAX_SIZE"));
    }
  }
  // Without a stack the setting is refused: uFalse and its line.
  sSet(systemInfoType_udpMaxSize, "2000");
  ApTestLog log(L_MIN);
  mFrame->mSipEntity = nullptr;
  EXPECT_EQ(mFrame->mUpdateTCPParm(), uFalse);
  EXPECT_TRUE(log.mHas("<mUpdateTCPParm> : sipTrsSetUDPMaxMsgLen(2000) fail. err(")) << log.mText();
}

TEST_F(BcmReconf, TimerNoticeReloadsTransactionTimersAndParameters) {
  SipTrsCfgTime* live = nullptr;
  ASSERT_EQ(sipTrsGetCfgTime(sStack, &live), sipRtn_OK);
  // A timer outside T1, T2, T4 keeps what the stack has.
  live->mValue[sipTrsTimerHoldMsg] = 12345;
  const SipTrsCfgTime before = *live;
  mFrame->mCapaInfo.mMaxBindNum = 10;  // P-CSCF: the registration core stays untouched
  mFrame->mCapaInfo.mMaxSubsNum = 10;  // calls not sized
  ApTestLog log(L_MIN | L_INFO);
  sNotice(sysParaType_timerInfo);
  EXPECT_TRUE(log.mHas("<mHandleChgShmInfo> : sysParaType_timerInfo"));
  EXPECT_EQ(mFrame->mCfgTime.mValue[sipTrsTimerT1], 700u);
  EXPECT_EQ(mFrame->mCfgTime.mValue[sipTrsTimerT2], 4000u);  // no row: the default
  EXPECT_EQ(mFrame->mCfgTime.mValue[sipTrsTimerT4], 6000u);
  for (xui32 i = 0; i < sipTrsTimerMax; ++i) {
    if (i == sipTrsTimerT1 || i == sipTrsTimerT2 || i == sipTrsTimerT4) continue;
    EXPECT_EQ(mFrame->mCfgTime.mValue[i], before.mValue[i]) << i;
  }
  EXPECT_EQ(live->mValue[sipTrsTimerT1], 700u);  // the stack runs with them
  EXPECT_EQ(live->mValue[sipTrsTimerHoldMsg], 12345u);
  EXPECT_TRUE(log.mHas("<mUpdateSipTrsTimer> : sipTrsSetCfgTime() OK"));
  EXPECT_EQ(log.mCount("<mUpdateSipTrsTimer> : Timer("), 18);
  EXPECT_TRUE(log.mHas("<mUpdateSipTrsTimer> : Timer(TimerT1).... Value(700 msec)")) << log.mText();

  // Subscriptions only: their defaults with the system's expiry, nothing of
  // the call manager or the registration core.
  EXPECT_EQ(mFrame->mSubsParm.mApplyExpiresOfMsg, uTrue);
  xui32 lo = 0, hi = 0;
  EXPECT_EQ(mFrame->mSubsParm.mDefaultSubsExpires, bcmUtilGetTimerIntv(timerType_subsExpire, &lo, &hi));
  EXPECT_EQ(mFrame->mSubsParm.mMinSubsExpires, lo);
  EXPECT_EQ(mFrame->mSubsParm.mMaxSubsExpires, hi);
  // The frame was cleared whole, holes included; records the frame never
  // wrote are still all zero bytes (the expected records are cleared with
  // memset too: brace initialisation promises nothing for holes).
  SipRegParm zeroReg;
  memset(&zeroReg, 0, sizeof(zeroReg));
  EXPECT_EQ(memcmp(&mFrame->mRegParm, &zeroReg, sizeof(zeroReg)), 0);
  SipCallParm zeroCall;
  memset(&zeroCall, 0, sizeof(zeroCall));
  EXPECT_EQ(memcmp(&mFrame->mCallParm, &zeroCall, sizeof(zeroCall)), 0);
  EXPECT_TRUE(log.mHas("<mUpdateSipParm> : sipSubsSetSubsParm() "));
  EXPECT_FALSE(log.mHas("sipCallSetCallParm()"));
  EXPECT_FALSE(log.mHas("sipRegSetRegParm()"));
  EXPECT_EQ(mFrame->mSeqForkIntv, 0u);  // no row for the sequential-forking interval
}

TEST_F(BcmReconf, CallParametersComeFromTheTimerTable) {
  mFrame->mCapaInfo.mMaxCallNum = 10;
  mFrame->mSeqForkIntv = 77;
  ApTestLog log(L_MIN);
  EXPECT_EQ(mFrame->mInitSipParm(), uTrue);
  SipCallParm def{};
  ASSERT_EQ(sipCallGetDefaultParm(&def), sipRtn_OK);
  EXPECT_EQ(mFrame->mCallParm.mNoAnswerTimer, bcmUtilGetTimerIntv(timerType_alerting, nullptr, nullptr));
  EXPECT_EQ(mFrame->mCallParm.mMinSE, bcmUtilGetTimerIntv(timerType_MIN_SE, nullptr, nullptr));
  // Every field the frame does not set carries the manager's default.
  def.mNoAnswerTimer = mFrame->mCallParm.mNoAnswerTimer;
  def.mMinSE = mFrame->mCallParm.mMinSE;
  EXPECT_TRUE(sSameCallParm(def, mFrame->mCallParm));
  EXPECT_TRUE(log.mHas("<mInitSipParm> : mCallParm.....\n"));
  EXPECT_EQ(mFrame->mSeqForkIntv, 0u);
  // The call manager does not run in this process: the refusal is logged
  // and the result is still uTrue.
  EXPECT_EQ(mFrame->mUpdateSipParm(), uTrue);
  EXPECT_TRUE(log.mHas("<mUpdateSipParm> : sipCallSetCallParm() fail. err(")) << log.mText();
}

TEST_F(BcmReconf, TimersNeedAStack) {
  ApTestLog log(L_MIN);
  mFrame->mSipEntity = nullptr;
  EXPECT_EQ(mFrame->mUpdateSipTrsTimer(), uFalse);
  EXPECT_TRUE(log.mHas("<mUpdateSipTrsTimer> : First initialzie mSipEntity"));
  // The timer notice still runs its other reloads.
  mFrame->mCapaInfo.mMaxSubsNum = 1;
  sNotice(sysParaType_timerInfo);
  EXPECT_EQ(mFrame->mSubsParm.mApplyExpiresOfMsg, uTrue);
}

SipUserType sSelect(SipEntity*, SipTrsId, SipTpInfo, SipMsgId) { return sipUserType_App; }

// The stack as the frame starts it, against the same segment; each case
// starts one and ends it.
class BcmSipStart : public BcmReconf {
 protected:
  static void SetUpTestSuite() {
    sWithStack = false;
    BcmReconf::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    BcmReconf::TearDownTestSuite();
    sWithStack = true;
  }
  void TearDown() override {
    if (mFrame->mSipEntity != nullptr) {
      EXPECT_EQ(sipTerm(mFrame->mSipEntity), sipRtn_OK);
    }
    mFrame->mSipEntity = nullptr;
  }
  Boolean mStart() {
    mFrame->mWorld = sipHarnessWorld();
    mFrame->mInstID = 2;
    mFrame->mCapaInfo.mInitTpNum = 4;
    mFrame->mCapaInfo.mInitTrsNum = 8;
    mFrame->mCapaInfo.mClustNum = 1;
    mFrame->mCapaInfo.mClustIDs[0] = 1;
    return mFrame->mInitSip();
  }
};

TEST_F(BcmSipStart, StartsTheStackInRelayModeWithTheFrameSettings) {
  mFrame->mCapaInfo.mMaxBindNum = 10;  // P-CSCF: still no registration core
  mFrame->mCBList.mSelectFn = sSelect;
  ApTestLog log(L_MIN);
  ASSERT_EQ(mStart(), uTrue) << log.mText();
  SipEntity* e = mFrame->mSipEntity;
  ASSERT_NE(e, nullptr);
  SipTpId relay = 0;
  EXPECT_EQ(sipGetRelayTp(e, &relay), sipRtn_OK);
  EXPECT_TRUE(log.mHas("<mInitSip> : sipMakeRelayTp() OK. TpId(" + std::to_string(static_cast<xui32>(relay)) + ")"));
  EXPECT_TRUE(log.mHas("<mInitSip> : SipCom Library Init OK"));
  EXPECT_TRUE(log.mHas("<mInitSip> : sipAdpSetPlugIn() OK"));
  EXPECT_FALSE(log.mHas("SipRegCore Library Init OK"));
  EXPECT_FALSE(log.mHas("SipCallMgr Library Init OK"));
  EXPECT_FALSE(log.mHas("SipSubsMgr Library Init OK"));
  // Provisioned T1 and T4, the limit asked by "YES" and 1300.
  SipTrsCfgTime* live = nullptr;
  ASSERT_EQ(sipTrsGetCfgTime(e, &live), sipRtn_OK);
  EXPECT_EQ(live->mValue[sipTrsTimerT1], 700u);
  EXPECT_EQ(live->mValue[sipTrsTimerT4], 6000u);
  EXPECT_EQ(e->mTrsEntity->mUdpMaxMsgLen, 1300u);
  EXPECT_EQ(e->mTrsEntity->mProtocolChg, uTrue);
  EXPECT_TRUE(log.mHas("<mInitSip> : C_UDP_MAX_SIZE(1300) OK"));
  EXPECT_EQ(e->mTrsEntity->mIsSendNon2XXACK4NoTrs, uTrue);
}

TEST_F(BcmSipStart, UdpLimitAtStartOnlyWithYesAndASize) {
  struct Case {
    const char* mTcp;
    const char* mSize;
  } const cases[] = {{"no", "1300"}, {"yes", "0"}, {nullptr, "1300"}, {"yes", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mTcp ? c.mTcp : "-") + "/" + (c.mSize ? c.mSize : "-"));
    sSet(systemInfoType_sipOverTcp, c.mTcp);
    sSet(systemInfoType_udpMaxSize, c.mSize);
    ApTestLog log(L_MIN);
    ASSERT_EQ(mStart(), uTrue) << log.mText();
    EXPECT_EQ(mFrame->mSipEntity->mTrsEntity->mUdpMaxMsgLen, 65536u);
    EXPECT_EQ(mFrame->mSipEntity->mTrsEntity->mProtocolChg, uFalse);
    EXPECT_FALSE(log.mHas("C_UDP_MAX_SIZE"));
    // Without the application's selection nothing is installed or logged.
    EXPECT_FALSE(log.mHas("sipAdpSetPlugIn"));
    EXPECT_EQ(sipTerm(mFrame->mSipEntity), sipRtn_OK);
    mFrame->mSipEntity = nullptr;
  }
}

TEST_F(BcmSipStart, AFailedStepEndsTheStart) {
  ApTestLog log(L_MIN);
  mFrame->mCapaInfo.mInitTpNum = 4;
  EXPECT_EQ(mFrame->mInitSip(), uFalse);  // no world
  EXPECT_TRUE(log.mHas("<mInitSip> : sipInit() fail. err(")) << log.mText();
  EXPECT_FALSE(log.mHas("SipCom Library Init OK"));
}

}  // namespace
