// Context ids and event ids: the bit layout, the constructor's clock field,
// the named events and the printers.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ApTestLog.h"
#include "BcmEvt.h"

namespace {

TEST(BcmEvtId, GoldenContextId) {
  ApTestLog log(L_DEB3);
  BcmBcsmId id = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_opt, 1, 2, 5, 0x1234);
  EXPECT_EQ(id, 0x4402123400000005ull);
  EXPECT_EQ(bcmUtilGetUId(id), 5);
  EXPECT_EQ(bcmUtilGetClustId(id), 1);
  EXPECT_EQ(bcmUtilGetInstId(id), 2);
  EXPECT_EQ(bcmUtilGetBcsmType(id), BCSM_TYPE_opt);
  EXPECT_STREQ(STR_BcmBcsmId(id),
               "0x4402123400000005(4900499359080120325, clustId:1 isntId:2 bcsmType:BCSM_TYPE_opt uid:5)");
  EXPECT_TRUE(log.mHas("<bcmUtilMakeBcmBcsmId> : BCSM_TYPE_opt clustID(1) instID(2) uid(5) created "
                       "bcmBcsmId(4402123400000005:4900499359080120325)"))
      << log.mText();
}

TEST(BcmEvtId, ContextIdFields) {
  // Only the low 17 bits of the second count: ids 131072 s apart collide,
  // ids one second apart do not.
  EXPECT_NE(bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, 3, 1, 77, 1000),
            bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, 3, 1, 77, 1001));
  EXPECT_EQ(bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, 3, 1, 77, 1000),
            bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, 3, 1, 77, 1000 + 131072));

  // Cluster 255 fills bits 49-56 and nothing else; a negative uid keeps its
  // 32 bits and reads back signed; bit 63 stays clear for every type.
  BcmBcsmId id = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, 255, 0, -1, 0);
  EXPECT_EQ(id, 0x01FE0000FFFFFFFFull);
  EXPECT_EQ(bcmUtilGetClustId(id), 255);
  EXPECT_EQ(bcmUtilGetInstId(id), 0);
  EXPECT_EQ(bcmUtilGetBcsmType(id), BCSM_TYPE_call);
  EXPECT_EQ(bcmUtilGetUId(id), -1);
  EXPECT_EQ(bcmUtilMakeBcmBcsmIdAt(static_cast<B_bcsmType>(15), 255, 15, -1, 0xFFFFFFFF) >> 63, 0u);

  // Instance and type lose their high bits.
  BcmBcsmId wide = bcmUtilMakeBcmBcsmIdAt(static_cast<B_bcsmType>(9), 0, 10, 0, 0);
  EXPECT_EQ(bcmUtilGetInstId(wide), 2);
  EXPECT_EQ(bcmUtilGetBcsmType(wide), 1);

  // Changing the instance touches only bits 57-59.
  BcmBcsmId g = 0x4402123400000005ull;
  BcmBcsmId c = bcmUtilChgInstId(g, 9);
  EXPECT_EQ(bcmUtilGetInstId(c), 1);
  EXPECT_EQ(c & ~(7ull << 57), g & ~(7ull << 57));

  // The clock form stamps the current second.
  time_t before = time(nullptr);
  BcmBcsmId now = bcmUtilMakeBcmBcsmId(BCSM_TYPE_reg, 1, 0, 3);
  xui64 sec = (now >> 32) & 0x1FFFF;
  EXPECT_TRUE(sec == (static_cast<xui64>(before) & 0x1FFFF) || sec == ((static_cast<xui64>(before) + 1) & 0x1FFFF));
}

TEST(BcmEvtId, EventIdsAndNames) {
  EXPECT_EQ(static_cast<BcmEvtId>(bcmCallEvtId_Ack), 0x800000005ull);
  EXPECT_EQ(static_cast<BcmEvtId>(bcmOptEvtId_rsDomSts), 0x10002950E32ull);
  EXPECT_EQ(static_cast<BcmEvtId>(bcmAlgEvtId_rsNotify), 0x50002950FBAull);
  EXPECT_EQ(static_cast<BcmEvtId>(bcmTimerEvtId_RxQuery), 0x2000000003ull);

  // 117 named events, no two with one id, and every name read back by its id.
  EXPECT_EQ(g_BcmEvtNameNum, 117u);
  std::set<BcmEvtId> ids;
  std::set<std::string> names;
#define ROW(cls, name, code)                                          \
  ids.insert(name);                                                   \
  names.insert(#name);                                                \
  EXPECT_STREQ(STR_BcmEvtId(name), #name);                            \
  EXPECT_EQ(bcmEvtClass(name), cls);                                  \
  EXPECT_EQ(bcmEvtCode(name), static_cast<xui32>(code));
  BCM_EVT_ALL_LISTS(ROW)
#undef ROW
  EXPECT_EQ(ids.size(), 117u);
  EXPECT_EQ(names.size(), 117u);

  // Unnamed codes print in the fixed hexadecimal form.
  struct {
    BcmEvtId id;
    const char* text;
  } const kOther[] = {{0x800000019ull, "0x0000000800000019"},
                      {0x2000000004ull, "0x0000002000000004"},
                      {bcmEvtMake(SUBS_EVT, 0x11), "0x0000000400000011"},
                      {0, "0x0000000000000000"}};
  for (const auto& o : kOther) EXPECT_STREQ(STR_BcmEvtId(o.id), o.text);

  // The ALG class shares its bits with OPT and IPSEC: single-bit tests cannot
  // tell them apart, the class word can.
  BcmEvtId alg = bcmAlgEvtId_rqCtrlTerm;
  EXPECT_TRUE(alg & (1ull << 40));
  EXPECT_TRUE(alg & (1ull << 42));
  EXPECT_EQ(bcmEvtClass(alg), ALG_EVT);
  EXPECT_NE(bcmEvtClass(alg), OPT_EVT);
  EXPECT_EQ(alg & (SIP_EVT << 32), 0u);
  EXPECT_NE(static_cast<BcmEvtId>(bcmSubsEvtId_Notified) & (SIP_EVT << 32), 0u);
}

TEST(BcmEvtId, ContextAndEnumTexts) {
  EXPECT_STREQ(STR_BcsmCtx(nullptr), "");
  BcsmCtx_ ctx{0x4402123400000005ull, BCSM_DIR_terminate, BCSM_PIC_T_Alerting, 0x1a01};
  EXPECT_STREQ(STR_BcsmCtx(&ctx),
               "mCtxId:0x4402123400000005(4900499359080120325, clustId:1 isntId:2 bcsmType:BCSM_TYPE_opt "
               "uid:5) mBcsmDir:BCSM_DIR_terminate mBcsmPic:BCSM_PIC_T_Alerting mTimerId:0x1a01");
  ctx.mBcsmDir = static_cast<B_bcsmDir>(2);
  ctx.mBcsmPic = BCSM_PIC_max;
  std::string t = STR_BcsmCtx(&ctx);
  EXPECT_NE(t.find("mBcsmDir:unknown B_bcsmDir mBcsmPic:unknown B_bcsmPic"), std::string::npos) << t;

  EXPECT_STREQ(STR_B_bcsmType(BCSM_TYPE_restored), "BCSM_TYPE_restored");
  EXPECT_STREQ(STR_B_bcsmType(BCSM_TYPE_max), "unknown B_bcsmType");
  EXPECT_STREQ(STR_B_bcsmPic(BCSM_PIC_B_PlayAnn), "BCSM_PIC_B_PlayAnn");
  EXPECT_STREQ(STR_B_bcsmTimer(BCSM_TIMER_Unspecfied), "BCSM_TIMER_Unspecfied");
  EXPECT_STREQ(STR_B_bcsmTimer(BCSM_TIMER_AlgQeury), "BCSM_TIMER_AlgQeury");
  EXPECT_STREQ(STR_B_bcsmTimer(BCSM_TIMER_max), "unknown B_bcsmTimer");
}

}  // namespace
