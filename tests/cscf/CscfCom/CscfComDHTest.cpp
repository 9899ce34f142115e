// The cscfDH accessors over a system-parameter segment that a forked child
// builds and fills through the cdh loader (the configuration-data process's
// path); this process attaches as a CSCF reader and reads, and where the
// accessors allow writes, through the accessors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CcNrcApp.h"
#include "CcUtil.h"
#include "CscfComTestUtil.h"
#include "GenKeyFn.h"

namespace {

using cctest::BuildReport;
using cctest::CcSite;

CdhRow parse(const std::string& line) {
  CdhRow r;
  std::string err;
  EXPECT_TRUE(cdhParseLine(line, &r, &err)) << line << ": " << err;
  return r;
}

// A record from a line of the rows format.
template <class R>
R rec(const std::string& line) {
  R out;
  memset(static_cast<void*>(&out), 0, sizeof(out));
  const CdhRow r = parse(line);
  EXPECT_EQ(r.mRec.size(), sizeof(R)) << line;
  if (r.mRec.size() == sizeof(R)) memcpy(static_cast<void*>(&out), r.mRec.data(), sizeof(R));
  return out;
}

std::vector<CdhRow> rows(const std::vector<std::string>& lines) {
  std::vector<CdhRow> out;
  for (const std::string& l : lines) out.push_back(parse(l));
  return cdhMerge(cdhDefaultRows(), out);
}

bool inSegment(const void* p) {
  const char* c = static_cast<const char*>(p);
  return c >= gSysParaShm->shmPtr && c < gSysParaShm->shmPtr + gSysParaShm->sizeall;
}

std::string err() { return errorData.string; }

// A site with one cluster (1), a builder child holding the segment, and
// this process attached as reader.
class CscfDH : public ::testing::Test {
 protected:
  void build(const std::vector<std::string>& lines, std::function<void(T_SysParaShm*)> after = nullptr) {
    ASSERT_TRUE(mSite.start("one"));
    cctest::forkBuilder(&mKids, &mUp, &mDown, rows(lines), [&](T_SysParaShm* shm) {
      if (after) after(shm);
    });
    BuildReport rep;
    ASSERT_TRUE(mUp.mRecv(&rep, sizeof(rep)));
    ASSERT_EQ(rep.mOk, 1);
    ASSERT_EQ(ccInitSysParaShm(nullptr, nullptr, uFalse), uTrue);
    ASSERT_EQ(gSysParaShm->mClustIds[0], 1u);
  }
  void TearDown() override {
    cctest::dropReader();
    mDown.mSendByte('x');
  }
  CcSite mSite;
  shmtest::Children mKids;
  shmtest::Pipe mUp, mDown;
};

// ---------------------------------------------------------------------------
// Id tables.

const std::vector<std::string> kIdRows = {
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_defHomeDomain C_VALUE=ims.test C_DESCR=\"home domain\"",
    "TIMER_INFO C_TIMER_ID=timerType_t1 C_VALUE_TYPE=timerUnit_msec C_VALUE=500 C_DEF_VALUE=500",
    "AUTH_DATA C_AUTH_IDX=19 C_SIP_AUTH=Digest C_DIA_AUTH=SIP-Digest",
    "LD_INFO C_SYS_TYPE=SysType_scscf C_IP=10.0.1.5 C_PORT=5060 C_SYSTEM_DOMAIN=scscf.ims.test",
    "OVLD_CONF C_HOST_ID=49 C_METHOD=ovldMth_MANUAL C_MAN_CPS=300",
    "NUM_PLAN C_NUMPLAN_IDX=9 C_COUNTRY_CODE=82 C_INTL_ACCESS_CODE=001",
};

// One id table as the Gets see it: its capacity, a provisioned key, a
// free key, and the Get taking the key as the caller passes it.
struct GetCase {
  const char* mName;
  xi64 mCap;
  xi64 mKey;
  xi64 mFree;
  const char* mLine;  // the provisioned row
  std::function<const void*(xi64)> mGet;
};

TEST_F(CscfDH, GetsFindTheLiveRowOrNoneWithTheReason) {
  build(kIdRows);
  const GetCase cases[] = {
      {"system info", 50, 1, 2, "SYSTEM_INFO C_SYSTEMINFO_TYPE=1 C_VALUE=ims.test C_DESCR=\"home domain\"",
       [](xi64 k) { return cscfDHGetSystemInfo(static_cast<B_systemInfoType>(k)); }},
      {"timer", 50, timerType_t1, timerType_t2,
       "TIMER_INFO C_TIMER_ID=10 C_VALUE_TYPE=timerUnit_msec C_VALUE=500 C_DEF_VALUE=500",
       [](xi64 k) { return cscfDHGetTimerInfo(static_cast<B_TimerType>(k)); }},
      {"auth", 20, 19, 0, "AUTH_DATA C_AUTH_IDX=19 C_SIP_AUTH=Digest C_DIA_AUTH=SIP-Digest",
       [](xi64 k) { return cscfDHGetAuthData(static_cast<xui32>(k)); }},
      {"ld", 5, SysType_scscf, SysType_icscf,
       "LD_INFO C_SYS_TYPE=SysType_scscf C_IP=10.0.1.5 C_PORT=5060 C_SYSTEM_DOMAIN=scscf.ims.test",
       [](xi64 k) { return cscfDHGetLDInfo(static_cast<B_sysType>(k)); }},
      {"ovld", 50, 49, 48, "OVLD_CONF C_HOST_ID=49 C_METHOD=ovldMth_MANUAL C_MAN_CPS=300",
       [](xi64 k) { return cscfDHGetOvldConf(static_cast<xui16>(k)); }},
      {"num plan", 10, 9, 1, "NUM_PLAN C_NUMPLAN_IDX=9 C_COUNTRY_CODE=82 C_INTL_ACCESS_CODE=001",
       [](xi64 k) { return cscfDHGetNumPlan(static_cast<xui32>(k)); }},
  };
  for (const GetCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const CdhRow want = parse(c.mLine);
    const void* row = c.mGet(c.mKey);
    ASSERT_NE(row, nullptr) << err();
    EXPECT_TRUE(inSegment(row));  // the live row, not a copy
    EXPECT_EQ(memcmp(row, want.mRec.data(), want.mRec.size()), 0);

    // A free key right after a found one: none, never the earlier row.
    EXPECT_EQ(c.mGet(c.mFree), nullptr);
    EXPECT_EQ(err(), "ele(" + std::to_string(c.mFree) + ") is Not Used");
    const std::string range = ")/(0," + std::to_string(c.mCap - 1) + ")";
    EXPECT_EQ(c.mGet(c.mCap), nullptr);
    EXPECT_EQ(err(), "Out of Range uid(" + std::to_string(c.mCap) + range);
  }
  // Keys that wrap to negative uids are out of range as well.
  EXPECT_EQ(cscfDHGetAuthData(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(err(), "Out of Range uid(-1)/(0,19)");
  EXPECT_EQ(cscfDHGetSystemInfo(static_cast<B_systemInfoType>(-3)), nullptr);
  EXPECT_EQ(err(), "Out of Range uid(-3)/(0,49)");
  EXPECT_EQ(cscfDHGetOvldConf(0xFFFF), nullptr);
  EXPECT_EQ(err(), "Out of Range uid(65535)/(0,49)");
}

TEST_F(CscfDH, WritersChangeOneRowUnderTheLockAndReportIt) {
  build(kIdRows);
  const auto* part = gSysParaShm->mR_TIMER_INFOUId->mShmVC[0];
  const xui32 held = part->mGetHoldEleNum();

  // Set on a free key; the row is visible to every reader of the segment.
  R_CSCF_TIMER_INFO t2 = rec<R_CSCF_TIMER_INFO>("TIMER_INFO C_TIMER_ID=timerType_t2 C_VALUE=4000");
  ASSERT_EQ(cscfDHSetTimerInfo(&t2), uTrue) << err();
  EXPECT_EQ(part->mGetHoldEleNum(), held + 1);
  EXPECT_EQ(part->mShmChgInfo.mOp, genShmOp_Set);
  EXPECT_EQ(part->mShmChgInfo.mIndex, static_cast<xui32>(timerType_t2));
  const R_CSCF_TIMER_INFO* got = cscfDHGetTimerInfo(timerType_t2);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->C_VALUE, 4000u);

  // A Set on a used key leaves the row as it was; the refused change names
  // no row.
  R_CSCF_TIMER_INFO other = rec<R_CSCF_TIMER_INFO>("TIMER_INFO C_TIMER_ID=timerType_t2 C_VALUE=1");
  EXPECT_EQ(cscfDHSetTimerInfo(&other), uFalse);
  EXPECT_EQ(err(), "mEle[11] is Already used");
  EXPECT_EQ(got->C_VALUE, 4000u);
  EXPECT_EQ(part->mGetHoldEleNum(), held + 1);
  EXPECT_EQ(part->mShmChgInfo.mIndex, GEN_SHM_CLEAN_INDEX);

  // Chg and Del of a free key; Del frees, and the freed key is then free.
  EXPECT_EQ(cscfDHChgTimerInfo(timerType_t4, &other), uFalse);
  EXPECT_EQ(err(), "Not Used");
  ASSERT_EQ(cscfDHDelTimerInfo(timerType_t2), uTrue);
  EXPECT_EQ(part->mShmChgInfo.mOp, genShmOp_Reset);
  EXPECT_EQ(cscfDHGetTimerInfo(timerType_t2), nullptr);
  EXPECT_EQ(cscfDHDelTimerInfo(timerType_t2), uFalse);
  EXPECT_EQ(err(), "Not Used");

  // Chg copies the record whole; its key field is not compared.
  R_CSCF_SYSTEM_INFO si = rec<R_CSCF_SYSTEM_INFO>("SYSTEM_INFO C_SYSTEMINFO_TYPE=7 C_VALUE=seven");
  ASSERT_EQ(cscfDHChgSystemInfo(systemInfoType_defHomeDomain, &si), uTrue) << err();
  const R_CSCF_SYSTEM_INFO* row1 = cscfDHGetSystemInfo(systemInfoType_defHomeDomain);
  ASSERT_NE(row1, nullptr);
  EXPECT_EQ(memcmp(row1, &si, sizeof(si)), 0);
  EXPECT_EQ(gSysParaShm->mR_SYSTEM_INFOUId->mShmVC[0]->mShmChgInfo.mOp, genShmOp_Update);

  // The number plan's Chg takes its row from the record.
  R_CSCF_NUM_PLAN np = rec<R_CSCF_NUM_PLAN>("NUM_PLAN C_NUMPLAN_IDX=9 C_COUNTRY_CODE=1");
  ASSERT_EQ(cscfDHChgNumPlan(&np), uTrue) << err();
  EXPECT_STREQ(cscfDHGetNumPlan(9)->C_COUNTRY_CODE, "1");
  np.C_NUMPLAN_IDX = 3;  // a free row
  EXPECT_EQ(cscfDHChgNumPlan(&np), uFalse);
  EXPECT_EQ(err(), "Not Used");

  // Ranges of the writers and null records.
  np.C_NUMPLAN_IDX = 10;
  EXPECT_EQ(cscfDHSetNumPlan(&np), uFalse);
  EXPECT_EQ(err(), "Out of Range uid(10)");
  EXPECT_EQ(cscfDHDelNumPlan(10), uFalse);
  EXPECT_EQ(err(), "Out of Range uid(10)");
  EXPECT_EQ(cscfDHChgAuthData(20, nullptr), uFalse);
  EXPECT_EQ(err(), "Invalid NULL Input for GenShmUId::mModify()");
  EXPECT_EQ(cscfDHSetLDInfo(nullptr), uFalse);
  EXPECT_EQ(err(), "Invalid NULL Input for GenShmUId::mSet()");
  EXPECT_EQ(cscfDHChgNumPlan(nullptr), uFalse);
  EXPECT_EQ(err(), "Invalid NULL Input for GenShmUId::mModify()");
  R_CSCF_OVLD_CONF ov = rec<R_CSCF_OVLD_CONF>("OVLD_CONF C_HOST_ID=50");
  EXPECT_EQ(cscfDHSetOvldConf(&ov), uFalse);
  EXPECT_EQ(err(), "Out of Range uid(50)");

  // The remaining writers on their tables, one round trip each.
  R_CSCF_AUTH_DATA ad = rec<R_CSCF_AUTH_DATA>("AUTH_DATA C_AUTH_IDX=0 C_SIP_AUTH=AKAv1-MD5");
  ASSERT_EQ(cscfDHSetAuthData(&ad), uTrue);
  ad.C_DIA_AUTH[0] = 'x';
  ASSERT_EQ(cscfDHChgAuthData(0, &ad), uTrue);
  EXPECT_STREQ(cscfDHGetAuthData(0)->C_DIA_AUTH, "x");
  ASSERT_EQ(cscfDHDelAuthData(0), uTrue);
  ov.C_HOST_ID = 2;
  ASSERT_EQ(cscfDHSetOvldConf(&ov), uTrue);
  ov.C_MAN_RPS = 17;
  ASSERT_EQ(cscfDHChgOvldConf(2, &ov), uTrue);
  EXPECT_EQ(cscfDHGetOvldConf(2)->C_MAN_RPS, 17u);
  ASSERT_EQ(cscfDHDelOvldConf(2), uTrue);
  R_CSCF_LD_INFO ld = rec<R_CSCF_LD_INFO>("LD_INFO C_SYS_TYPE=SysType_bgcf C_IP=10.9.9.9");
  ASSERT_EQ(cscfDHSetLDInfo(&ld), uTrue);
  ld.C_PORT = 5090;
  ASSERT_EQ(cscfDHChgLDInfo(SysType_bgcf, &ld), uTrue);
  EXPECT_EQ(cscfDHGetLDInfo(SysType_bgcf)->C_PORT, 5090u);
  ASSERT_EQ(cscfDHDelLDInfo(SysType_bgcf), uTrue);
  ASSERT_EQ(cscfDHSetSystemInfo(&si), uTrue);
  ASSERT_EQ(cscfDHDelSystemInfo(static_cast<B_systemInfoType>(7)), uTrue);
  np.C_NUMPLAN_IDX = 0;
  ASSERT_EQ(cscfDHSetNumPlan(&np), uTrue);
  ASSERT_EQ(cscfDHDelNumPlan(0), uTrue);
  EXPECT_EQ(cscfDHGetNumPlan(0), nullptr);
}

TEST_F(CscfDH, LoadDistributionSearchesCompareWholeTextsInRowOrder) {
  const std::string aaa(65, 'a');
  build({"LD_INFO C_SYS_TYPE=SysType_none C_IP_V6=::1 C_SYSTEM_DOMAIN_V6=v6.ims.test",
         "LD_INFO C_SYS_TYPE=SysType_icscf C_SYSTEM_DOMAIN=ims.test C_IP=10.0.0.2",
         "LD_INFO C_SYS_TYPE=SysType_scscf C_SYSTEM_DOMAIN=ims.test C_IP=10.0.0.3"},
        [aaa](T_SysParaShm* shm) {
          // A row written without terminators: 65 bytes of domain.
          R_CSCF_LD_INFO raw;
          memset(&raw, 0, sizeof(raw));
          raw.C_SYS_TYPE = SysType_bgcf;
          memcpy(raw.C_SYSTEM_DOMAIN, aaa.data(), sizeof(raw.C_SYSTEM_DOMAIN));
          strcpy(raw.C_IP, "b.example");
          shm->mR_LD_INFOUId->mSet(shm->mClustIds[0], SysType_bgcf, &raw, nullptr);
        });
  struct Case {
    const char* mWhat;
    std::string mText;
    bool mByIp;
    int mRow;  // the key of the row found, -1 for none
  };
  const Case cases[] = {
      {"lower row of two", "ims.test", false, SysType_icscf},
      {"letter case counts", "IMS.test", false, -1},
      {"no suffix match", "test", false, -1},
      {"no prefix match", "ims.test.org", false, -1},
      {"the built-in row", "ims.torq.test", false, SysType_pcscf},
      {"by address", "10.0.0.3", true, SysType_scscf},
      {"IPv6 fields are not searched", "::1", true, -1},
      {"IPv6 domain neither", "v6.ims.test", false, -1},
      {"a whole unterminated field", aaa, false, SysType_bgcf},
      {"never read past the field", aaa + "b.example", false, -1},
      {"nor short of it", aaa.substr(1), false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    const R_CSCF_LD_INFO* row =
        c.mByIp ? cscfDHGetLDInfoByIp(c.mText.c_str()) : cscfDHGetLDInfoByDomain(c.mText.c_str());
    if (c.mRow < 0) {
      EXPECT_EQ(row, nullptr);
    } else {
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->C_SYS_TYPE, c.mRow);
      EXPECT_TRUE(inSegment(row));
    }
  }
  // Row 0 has an empty C_IP: the first used row whose field is empty.
  const R_CSCF_LD_INFO* empty = cscfDHGetLDInfoByIp("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->C_SYS_TYPE, SysType_none);
  EXPECT_EQ(cscfDHGetLDInfoByIp(nullptr), nullptr);
  EXPECT_EQ(cscfDHGetLDInfoByDomain(nullptr), nullptr);
}

// Number normalisation reads plan 1 of the segment.
TEST_F(CscfDH, NormalisationUnderTheProvisionedPlan) {
  build({"NUM_PLAN C_NUMPLAN_IDX=1 C_COUNTRY_CODE=1 C_TOLL_ACCESS_CODE=9 C_VIDEO_ACCESS_CODE=#"});
  T_addrInfo in, out;
  memset(&in, 0, sizeof(in));
  strcpy(in.mUserInfo, "555-1234");
  out = in;
  // An empty international code: every local number becomes "+" and itself.
  ASSERT_EQ(ccNumberNormalize_Local2Global(&out, &in), uTrue);
  EXPECT_STREQ(out.mUserInfo, "+5551234");
  strcpy(in.mUserInfo, "+1#5551234");
  out = in;
  ASSERT_EQ(ccNumberNormalize_Global2Local(&out, &in), uTrue);
  EXPECT_STREQ(out.mUserInfo, "#95551234");
  EXPECT_STREQ(out.mPhoneContext, "+1");
  // Prefix pairs beyond their 15-character areas are refused.
  R_CSCF_NUM_PLAN plan = *cscfDHGetNumPlan(1);
  strcpy(plan.C_TOLL_ACCESS_CODE, "0123456789");
  strcpy(plan.C_VIDEO_ACCESS_CODE, "*123456789");
  ASSERT_EQ(cscfDHChgNumPlan(&plan), uTrue);
  shmtest::LogCapture log;
  out = in;
  EXPECT_EQ(ccNumberNormalize_Global2Local(&out, &in), uFalse);
  EXPECT_EQ(memcmp(&out, &in, sizeof(in)), 0);
  EXPECT_TRUE(log.mHas("<ccNumberNormalize_Global2Local> prefix codes too long (0123456789*123456789)"));
}

// ---------------------------------------------------------------------------
// Every accessor of a table that does not list the segment's first cluster
// (or with no segment at all) fails naming its table operation.

struct ClusterCase {
  const char* mOp;
  std::function<bool()> mCall;  // true when it failed
};

TEST_F(CscfDH, AClusterTheTablesDoNotListFailsEveryAccessor) {
  build(kIdRows);
  R_CSCF_SYSTEM_INFO si = rec<R_CSCF_SYSTEM_INFO>("SYSTEM_INFO C_SYSTEMINFO_TYPE=3");
  R_CSCF_TIMER_INFO ti = rec<R_CSCF_TIMER_INFO>("TIMER_INFO C_TIMER_ID=3");
  R_CSCF_AUTH_DATA ad = rec<R_CSCF_AUTH_DATA>("AUTH_DATA C_AUTH_IDX=3");
  R_CSCF_LD_INFO ld = rec<R_CSCF_LD_INFO>("LD_INFO C_SYS_TYPE=3");
  R_CSCF_OVLD_CONF ov = rec<R_CSCF_OVLD_CONF>("OVLD_CONF C_HOST_ID=3");
  R_CSCF_NUM_PLAN np = rec<R_CSCF_NUM_PLAN>("NUM_PLAN C_NUMPLAN_IDX=3");
  R_CSCF_HOME_DOMAIN hd = rec<R_CSCF_HOME_DOMAIN>("HOME_DOMAIN C_DOMAIN=ims.test C_DOMAIN_SHM_IDX=1");
  R_CSCF_DIA_PEER dp = rec<R_CSCF_DIA_PEER>("DIA_PEER C_SYS_TYPE=1 C_IDENTITY=hss.ims.test C_PEER_TYPE=1");
  const ClusterCase cases[] = {
      {"mFind", [] { return cscfDHGetSystemInfo(systemInfoType_defHomeDomain) == nullptr; }},
      {"mFind", [] { return cscfDHGetTimerInfo(timerType_t1) == nullptr; }},
      {"mFind", [] { return cscfDHGetAuthData(19) == nullptr; }},
      {"mFind", [] { return cscfDHGetLDInfo(SysType_pcscf) == nullptr; }},
      {"mFind", [] { return cscfDHGetOvldConf(49) == nullptr; }},
      {"mFind", [] { return cscfDHGetNumPlan(9) == nullptr; }},
      {"mSet", [&] { return cscfDHSetSystemInfo(&si) == uFalse; }},
      {"mSet", [&] { return cscfDHSetTimerInfo(&ti) == uFalse; }},
      {"mSet", [&] { return cscfDHSetAuthData(&ad) == uFalse; }},
      {"mSet", [&] { return cscfDHSetLDInfo(&ld) == uFalse; }},
      {"mSet", [&] { return cscfDHSetOvldConf(&ov) == uFalse; }},
      {"mSet", [&] { return cscfDHSetNumPlan(&np) == uFalse; }},
      {"mReset", [] { return cscfDHDelSystemInfo(systemInfoType_defHomeDomain) == uFalse; }},
      {"mReset", [] { return cscfDHDelTimerInfo(timerType_t1) == uFalse; }},
      {"mReset", [] { return cscfDHDelAuthData(19) == uFalse; }},
      {"mReset", [] { return cscfDHDelLDInfo(SysType_pcscf) == uFalse; }},
      {"mReset", [] { return cscfDHDelOvldConf(49) == uFalse; }},
      {"mReset", [] { return cscfDHDelNumPlan(9) == uFalse; }},
      {"mModify", [&] { return cscfDHChgSystemInfo(systemInfoType_defHomeDomain, &si) == uFalse; }},
      {"mModify", [&] { return cscfDHChgTimerInfo(timerType_t1, &ti) == uFalse; }},
      {"mModify", [&] { return cscfDHChgAuthData(19, &ad) == uFalse; }},
      {"mModify", [&] { return cscfDHChgLDInfo(SysType_pcscf, &ld) == uFalse; }},
      {"mModify", [&] { return cscfDHChgOvldConf(49, &ov) == uFalse; }},
      {"mModify", [&] { return cscfDHChgNumPlan(&np) == uFalse; }},
      {"mNext", [] { return cscfDHGetLDInfoByDomain("ims.torq.test") == nullptr; }},
      {"mNext", [] { return cscfDHGetLDInfoByIp("127.0.0.1") == nullptr; }},
      {"mNext", [] { return cscfDHMatchDomain("ims.test") == nullptr; }},
      {"mNext", [] { return cscfDHGetDomain(1) == nullptr; }},
      {"mNext", [] { return cscfDHDelHomeDomain(1u) == uFalse; }},
      {"mNext", [] { return cscfDHDelHomeDomain("ims.test") == uFalse; }},
      {"mNext", [] { return cscfDHGetDiaPeer(SysType_pcscf, diaPeerType_PCRF) == nullptr; }},
      {"mNext", [] { return cscfDHGetDiaPeerDefRoute(SysType_pcscf, diaPeerType_PCRF) == nullptr; }},
      {"mInsert", [&] { return cscfDHSetHomeDomain(&hd) == uFalse; }},
      {"mInsert", [&] { return cscfDHSetDiaPeer(&dp) == uFalse; }},
      {"mUpdate", [&] { return cscfDHChgHomeDomain(1u, &hd) == uFalse; }},
      {"mUpdate", [&] { return cscfDHChgDiaPeer(&dp) == uFalse; }},
      {"mDelete", [] { return cscfDHDelDiaPeer(SysType_pcscf, "hss.ims.test") == uFalse; }},
      {"mLookup", [] { return cscfDHGetDiaPeer(SysType_pcscf, "hss.ims.test") == nullptr; }},
  };
  // The default home domain fails at its system-information row first.
  const xui32 saved = gSysParaShm->mClustIds[0];
  gSysParaShm->mClustIds[0] = 7;
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    SCOPED_TRACE(i);
    errorData.string[0] = '\0';
    EXPECT_TRUE(cases[i].mCall());
    EXPECT_EQ(err(), std::string(cases[i].mOp) + "> mGetVClusterIdx(7) fail.");
  }
  EXPECT_EQ(cscfDHGetDefDomain(), nullptr);
  EXPECT_EQ(err(), "mFind> mGetVClusterIdx(7) fail.");
  gSysParaShm->mClustIds[0] = saved;
  EXPECT_NE(cscfDHGetLDInfo(SysType_pcscf), nullptr);

  // Without a segment: no cluster at all, and nothing is touched.
  T_SysParaShm* shm = gSysParaShm;
  gSysParaShm = nullptr;
  EXPECT_EQ(cscfDHGetTimerInfo(timerType_t1), nullptr);
  EXPECT_EQ(err(), "mFind> mGetVClusterIdx(0) fail.");
  EXPECT_EQ(cscfDHSetHomeDomain(&hd), uFalse);
  EXPECT_EQ(err(), "mInsert> mGetVClusterIdx(0) fail.");
  EXPECT_EQ(cscfDHGetLDInfoByIp("127.0.0.1"), nullptr);
  EXPECT_EQ(err(), "mNext> mGetVClusterIdx(0) fail.");
  EXPECT_EQ(ccGetDiaPeerShm(), nullptr);
  gSysParaShm = shm;
  EXPECT_EQ(ccGetDiaPeerShm(), static_cast<void*>(gSysParaShm->mR_DIA_PEERHash));
}

// ---------------------------------------------------------------------------
// Hash tables. The walk order is computed independently: bucket of the key
// by the table's own method and bucket count, buckets ascending, and within
// a bucket the later insert first.

template <class Key>
std::vector<size_t> tableOrder(const GenShmHash2Head* h, const std::vector<Key>& keys) {
  const GenKeyMethodFn fn = genKeyMethodChoice2Fn(h->mMethodChoice);
  std::vector<std::pair<xui32, size_t>> order;
  for (size_t i = 0; i < keys.size(); ++i) order.push_back({fn(&keys[i], sizeof(Key), h->mMaxBucketNum), i});
  std::sort(order.begin(), order.end(), [](const std::pair<xui32, size_t>& a, const std::pair<xui32, size_t>& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  });
  std::vector<size_t> out;
  for (const auto& o : order) out.push_back(o.second);
  return out;
}

R_CSCF_HOME_DOMAIN homeDomain(const std::string& name, xui16 idx, const char* descr = "") {
  R_CSCF_HOME_DOMAIN r;
  memset(&r, 0, sizeof(r));
  memcpy(r.C_DOMAIN, name.data(), std::min(name.size(), sizeof(r.C_DOMAIN)));
  r.C_DOMAIN_SHM_IDX = idx;
  snprintf(r.C_DESCR, sizeof(r.C_DESCR), "%s", descr);
  return r;
}

T_homeDomainKey keyOf(const R_CSCF_HOME_DOMAIN& r) {
  T_homeDomainKey k;
  ccMakeHomeDomainKey(&r, &k);
  return k;
}

TEST_F(CscfDH, HomeDomainsMatchWholeNamesInTableOrder) {
  build({"SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_defHomeDomain C_VALUE=ims.test",
         "HOME_DOMAIN C_DOMAIN=other.test C_DOMAIN_SHM_IDX=2"});
  const GenShmHash2Head* head = gSysParaShm->mR_HOME_DOMAINHash->mShmVC[0]->mHead;
  // Two entries of one name with different indexes, and more names; find
  // two of one name that meet in one bucket as well as apart.
  std::vector<R_CSCF_HOME_DOMAIN> recs = {homeDomain("other.test", 2)};
  for (xui16 idx = 10; idx < 30; ++idx) recs.push_back(homeDomain("ims.test", idx, "dup"));
  for (size_t i = 1; i < recs.size(); ++i) ASSERT_EQ(cscfDHSetHomeDomain(&recs[i]), uTrue) << err();
  std::vector<T_homeDomainKey> keys;
  for (const auto& r : recs) keys.push_back(keyOf(r));
  const std::vector<size_t> order = tableOrder(head, keys);
  size_t firstDup = 0;
  for (size_t i : order)
    if (i != 0) {
      firstDup = i;
      break;
    }

  // Exact names only; the first of a name in table order wins.
  const R_CSCF_HOME_DOMAIN* hit = cscfDHMatchDomain("ims.test");
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->C_DOMAIN_SHM_IDX, recs[firstDup].C_DOMAIN_SHM_IDX);
  EXPECT_TRUE(inSegment(hit));
  EXPECT_EQ(cscfDHMatchDomain("IMS.TEST"), nullptr);
  EXPECT_EQ(cscfDHMatchDomain("a.ims.test"), nullptr);  // a subdomain
  EXPECT_EQ(cscfDHMatchDomain("ims.tes"), nullptr);
  EXPECT_EQ(cscfDHMatchDomain(nullptr), nullptr);
  const R_CSCF_HOME_DOMAIN* def = cscfDHGetDefDomain();
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def, hit);

  // By index; the 16-bit field never holds an index above 65535.
  ASSERT_NE(cscfDHGetDomain(2), nullptr);
  EXPECT_STREQ(cscfDHGetDomain(2)->C_DOMAIN, "other.test");
  EXPECT_EQ(cscfDHGetDomain(65536 + 2), nullptr);
  EXPECT_EQ(cscfDHGetDomain(9), nullptr);

  // Deleting by name takes the first of the name only, by its own key.
  const xui32 held = gSysParaShm->mR_HOME_DOMAINHash->mGetHoldEleNum(1);
  ASSERT_EQ(cscfDHDelHomeDomain("ims.test"), uTrue) << err();
  EXPECT_EQ(gSysParaShm->mR_HOME_DOMAINHash->mGetHoldEleNum(1), held - 1);
  hit = cscfDHMatchDomain("ims.test");
  ASSERT_NE(hit, nullptr);
  EXPECT_NE(hit->C_DOMAIN_SHM_IDX, recs[firstDup].C_DOMAIN_SHM_IDX);
  size_t secondDup = 0;
  for (size_t i : order)
    if (i != 0 && i != firstDup) {
      secondDup = i;
      break;
    }
  EXPECT_EQ(hit->C_DOMAIN_SHM_IDX, recs[secondDup].C_DOMAIN_SHM_IDX);
  // By index; a miss is uFalse without a text of its own.
  ASSERT_EQ(cscfDHDelHomeDomain(2u), uTrue);
  EXPECT_EQ(cscfDHGetDomain(2), nullptr);
  errorData.string[0] = '\0';
  EXPECT_EQ(cscfDHDelHomeDomain(2u), uFalse);
  EXPECT_EQ(cscfDHDelHomeDomain("nowhere.test"), uFalse);
  EXPECT_EQ(err(), "");
  EXPECT_EQ(cscfDHDelHomeDomain(static_cast<const char*>(nullptr)), uFalse);

  // A change keeps name and index: the new record's key names the entry,
  // whatever the first argument says.
  R_CSCF_HOME_DOMAIN chg = homeDomain("ims.test", recs[secondDup].C_DOMAIN_SHM_IDX, "changed");
  chg.C_DEF_AUTH_TYPE = 9;
  ASSERT_EQ(cscfDHChgHomeDomain("unrelated", &chg), uTrue) << err();
  EXPECT_STREQ(hit->C_DESCR, "changed");
  EXPECT_EQ(hit->C_DEF_AUTH_TYPE, 9u);
  chg.C_DOMAIN_SHM_IDX = 999;
  EXPECT_EQ(cscfDHChgHomeDomain(recs[secondDup].C_DOMAIN_SHM_IDX, &chg), uFalse);
  EXPECT_EQ(err().rfind("No Data for key(", 0), 0u) << err();
  EXPECT_EQ(cscfDHChgHomeDomain(1u, nullptr), uFalse);

  // The same name and index twice; then a full table (11 buckets of 5).
  EXPECT_EQ(cscfDHSetHomeDomain(&recs[secondDup]), uFalse);
  EXPECT_EQ(err().rfind("Already data exist key len(66)(Hex Len (66)\n", 0), 0u) << err();
  EXPECT_EQ(cscfDHSetHomeDomain(nullptr), uFalse);
  xui16 idx = 100;
  while (gSysParaShm->mR_HOME_DOMAINHash->mGetHoldEleNum(1) < 55) {
    R_CSCF_HOME_DOMAIN more = homeDomain("fill.test", idx++);
    ASSERT_EQ(cscfDHSetHomeDomain(&more), uTrue) << err();
  }
  R_CSCF_HOME_DOMAIN last = homeDomain("fill.test", idx);
  EXPECT_EQ(cscfDHSetHomeDomain(&last), uFalse);
  EXPECT_EQ(err(), "No emptry room (55)/(55)");
}

TEST_F(CscfDH, DefaultDomainNeedsItsRowAndANamedDomain) {
  const std::string name64(64, 'd');
  build({"HOME_DOMAIN C_DOMAIN=ims.test C_DOMAIN_SHM_IDX=1"});
  EXPECT_EQ(cscfDHGetDefDomain(), nullptr);
  EXPECT_EQ(err(), "ele(1) is Not Used");
  R_CSCF_SYSTEM_INFO si = rec<R_CSCF_SYSTEM_INFO>("SYSTEM_INFO C_SYSTEMINFO_TYPE=1 C_VALUE=elsewhere.test");
  ASSERT_EQ(cscfDHSetSystemInfo(&si), uTrue);
  EXPECT_EQ(cscfDHGetDefDomain(), nullptr);
  strcpy(si.C_VALUE, "ims.test");
  ASSERT_EQ(cscfDHChgSystemInfo(systemInfoType_defHomeDomain, &si), uTrue);
  ASSERT_NE(cscfDHGetDefDomain(), nullptr);
  EXPECT_EQ(cscfDHGetDefDomain()->C_DOMAIN_SHM_IDX, 1u);

  // A 64-character name fills the key's text field without terminator and
  // still names its entry.
  R_CSCF_HOME_DOMAIN longName = homeDomain(name64, 4);
  ASSERT_EQ(cscfDHSetHomeDomain(&longName), uTrue) << err();
  T_homeDomainKey k = keyOf(longName);
  EXPECT_EQ(memcmp(k.mDomain, name64.data(), 64), 0);
  R_CSCF_HOME_DOMAIN* base = nullptr;
  ASSERT_EQ(gSysParaShm->mR_HOME_DOMAINHash->mLookup(1, &k, sizeof(k), &base, nullptr, nullptr, uTrue), uTrue);
  EXPECT_EQ(cscfDHMatchDomain(name64.c_str()), base);
  EXPECT_EQ(cscfDHMatchDomain((name64 + "x").c_str()), nullptr);
  ASSERT_EQ(cscfDHDelHomeDomain(name64.c_str()), uTrue);
  EXPECT_EQ(cscfDHGetDomain(4), nullptr);
}

R_CSCF_DIA_PEER diaPeer(B_sysType sys, const std::string& identity, B_diaPeerType type, Boolean defRoute,
                        xui32 port = 3868) {
  R_CSCF_DIA_PEER r;
  memset(&r, 0, sizeof(r));
  r.C_SYS_TYPE = sys;
  memcpy(r.C_IDENTITY, identity.data(), std::min(identity.size(), sizeof(r.C_IDENTITY)));
  r.C_PEER_TYPE = type;
  r.C_IS_DEFAULT_ROUTING = defRoute;
  r.C_PORT = port;
  return r;
}

TEST_F(CscfDH, DiameterPeersByKeyListAndDefaultRoute) {
  build({});
  const GenShmHash2Head* head = gSysParaShm->mR_DIA_PEERHash->mShmVC[0]->mHead;
  EXPECT_EQ(cscfDHGetDiaPeer(SysType_pcscf, diaPeerType_PCRF), nullptr);  // no peers yet

  // 55 PCRF peers of the P-CSCF, every fifth one a default route; peers of
  // other types and owners between them.
  // The rows and the list below are byte copies of these very records, holes
  // included, and are compared with them as bytes: reserved up front, no
  // element is ever copied to a new place (a copy need not carry the holes).
  std::vector<R_CSCF_DIA_PEER> pcrf;
  pcrf.reserve(55);
  for (int i = 0; i < 55; ++i) {
    pcrf.push_back(diaPeer(SysType_pcscf, "pcrf" + std::to_string(i) + ".ims.test", diaPeerType_PCRF,
                           i % 5 == 4 ? uTrue : uFalse, 3000 + i));
    ASSERT_EQ(cscfDHSetDiaPeer(&pcrf.back()), uTrue) << err();
    R_CSCF_DIA_PEER hss = diaPeer(SysType_pcscf, "hss" + std::to_string(i) + ".ims.test", diaPeerType_HSS, uTrue);
    R_CSCF_DIA_PEER scscf = diaPeer(SysType_scscf, "pcrf" + std::to_string(i) + ".ims.test", diaPeerType_PCRF, uTrue);
    if (i < 3) {
      ASSERT_EQ(cscfDHSetDiaPeer(&hss), uTrue);
      ASSERT_EQ(cscfDHSetDiaPeer(&scscf), uTrue);  // same identity, other owner
    }
  }
  std::vector<T_diaPeerKey> keys;
  for (const auto& p : pcrf) {
    T_diaPeerKey k;
    ccMakeDiaPeerKey(&p, &k);
    keys.push_back(k);
  }
  // The order among the PCRF peers alone: the others do not change it.
  const std::vector<size_t> order = tableOrder(head, keys);

  const DiaPeerList* list = cscfDHGetDiaPeer(SysType_pcscf, diaPeerType_PCRF);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->mDiaPeerCnt, 50u);
  for (size_t i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(memcmp(&list->mDiaPeer[i], &pcrf[order[i]], sizeof(R_CSCF_DIA_PEER)), 0);
  }
  const DiaPeerList* hssList = cscfDHGetDiaPeer(SysType_pcscf, diaPeerType_HSS);
  ASSERT_EQ(hssList, list);  // one list per process, overwritten
  EXPECT_EQ(hssList->mDiaPeerCnt, 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(hssList->mDiaPeer[i].C_PEER_TYPE, diaPeerType_HSS);
  EXPECT_EQ(cscfDHGetDiaPeer(SysType_icscf, diaPeerType_PCRF), nullptr);
  EXPECT_EQ(list->mDiaPeerCnt, 0u);

  // The default route: the first default-routing peer in table order, each
  // peer looked at traced at DEB3 under this unit's fixed line.
  size_t firstDef = 0, before = 0;
  for (size_t i : order) {
    if (pcrf[i].C_IS_DEFAULT_ROUTING == uTrue) {
      firstDef = i;
      break;
    }
    ++before;
  }
  {
    shmtest::LogCapture log;
    g_logLev |= L_DEB3;
    const R_CSCF_DIA_PEER* def = cscfDHGetDiaPeerDefRoute(SysType_pcscf, diaPeerType_PCRF);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->C_PORT, pcrf[firstDef].C_PORT);
    EXPECT_TRUE(inSegment(def));
    EXPECT_TRUE(log.mHas("(CcSysParaShm  ,  579) "));
    EXPECT_TRUE(log.mHas("INPUT:MY_TYPE[1]|PEER_TYPE[5] --- MY_TYPE[1]|PEER_TYPE[5]|D_ROUTING[1]"));
    // Each PCRF peer met before it was looked at and traced too.
    EXPECT_EQ(static_cast<size_t>(log.mCount("INPUT:MY_TYPE[1]|PEER_TYPE[5] --- MY_TYPE[1]|PEER_TYPE[5]|D_ROUTING[0]")),
              before);
  }
  EXPECT_EQ(cscfDHGetDiaPeerDefRoute(SysType_icscf, diaPeerType_PCRF), nullptr);
  // A matching peer that is no default route is skipped.
  R_CSCF_DIA_PEER cdf = diaPeer(SysType_icscf, "cdf.ims.test", diaPeerType_CDF, uFalse);
  ASSERT_EQ(cscfDHSetDiaPeer(&cdf), uTrue);
  EXPECT_EQ(cscfDHGetDiaPeerDefRoute(SysType_icscf, diaPeerType_CDF), nullptr);
  cdf.C_IS_DEFAULT_ROUTING = uTrue;
  ASSERT_EQ(cscfDHChgDiaPeer(&cdf), uTrue) << err();
  ASSERT_NE(cscfDHGetDiaPeerDefRoute(SysType_icscf, diaPeerType_CDF), nullptr);

  // By key: identity and owner together.
  const R_CSCF_DIA_PEER* p7 = cscfDHGetDiaPeer(SysType_pcscf, "pcrf7.ims.test");
  ASSERT_NE(p7, nullptr);
  EXPECT_EQ(p7->C_PORT, 3007u);
  errorData.string[0] = '\0';
  EXPECT_EQ(cscfDHGetDiaPeer(SysType_icscf, "pcrf7.ims.test"), nullptr);
  EXPECT_EQ(err(), "");  // a miss leaves no text
  EXPECT_EQ(cscfDHGetDiaPeer(SysType_pcscf, static_cast<const char*>(nullptr)), nullptr);

  // Change replaces the whole record; a record of an unknown key is refused.
  R_CSCF_DIA_PEER chg = pcrf[7];
  chg.C_PORT = 1;
  strcpy(chg.C_REALM, "realm");
  ASSERT_EQ(cscfDHChgDiaPeer(&chg), uTrue);
  EXPECT_EQ(memcmp(p7, &chg, sizeof(chg)), 0);
  R_CSCF_DIA_PEER stranger = diaPeer(SysType_pcscf, "nobody.ims.test", diaPeerType_PCRF, uFalse);
  EXPECT_EQ(cscfDHChgDiaPeer(&stranger), uFalse);
  EXPECT_EQ(err().rfind("No Data for key(", 0), 0u);
  EXPECT_EQ(cscfDHSetDiaPeer(&chg), uFalse);
  EXPECT_EQ(err().rfind("Already data exist key len(68)(", 0), 0u);
  EXPECT_EQ(cscfDHChgDiaPeer(nullptr), uFalse);
  EXPECT_EQ(cscfDHSetDiaPeer(nullptr), uFalse);

  // Delete by key; a second delete finds nothing.
  ASSERT_EQ(cscfDHDelDiaPeer(SysType_pcscf, "pcrf7.ims.test"), uTrue);
  EXPECT_EQ(cscfDHGetDiaPeer(SysType_pcscf, "pcrf7.ims.test"), nullptr);
  EXPECT_EQ(cscfDHDelDiaPeer(SysType_pcscf, "pcrf7.ims.test"), uFalse);
  EXPECT_EQ(err().rfind("<GenShmHash::mDelete>key(Hex Len (68)\n", 0), 0u) << err();
  EXPECT_NE(err().find(") keysz(68) is NOT found."), std::string::npos);
  EXPECT_EQ(cscfDHDelDiaPeer(SysType_pcscf, nullptr), uFalse);

  // An identity of exactly 64 characters is a key without terminator; a
  // longer one given to a lookup or delete is cut to those 64.
  const std::string id64(64, 'p');
  R_CSCF_DIA_PEER longId = diaPeer(SysType_bgcf, id64, diaPeerType_DRA, uFalse);
  ASSERT_EQ(cscfDHSetDiaPeer(&longId), uTrue);
  ASSERT_NE(cscfDHGetDiaPeer(SysType_bgcf, id64.c_str()), nullptr);
  EXPECT_EQ(cscfDHGetDiaPeer(SysType_bgcf, (id64 + "-more").c_str()), cscfDHGetDiaPeer(SysType_bgcf, id64.c_str()));
  EXPECT_EQ(cscfDHGetDiaPeer(SysType_bgcf, id64.substr(1).c_str()), nullptr);
  ASSERT_EQ(cscfDHDelDiaPeer(SysType_bgcf, (id64 + "-more").c_str()), uTrue);
  EXPECT_EQ(cscfDHGetDiaPeer(SysType_bgcf, id64.c_str()), nullptr);
}

}  // namespace
