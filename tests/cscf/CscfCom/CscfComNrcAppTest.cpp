// Number normalisation between the global and the local dialling form under
// the built-in plan ("82", toll "0", international "00", video "*"), which
// the conversions use when no system-parameter segment gives plan 1; and
// the routing controller's send in a process without store, HA or IPC.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CcNrcApp.h"
#include "CfgSHMMng.h"
#include "Ipc.h"
#include "ShmTestUtil.h"

namespace {

T_addrInfo addr(const std::string& user, const std::string& domain = "", const std::string& ctx = "") {
  T_addrInfo a;
  memset(&a, 0, sizeof(a));
  memcpy(a.mUserInfo, user.data(), std::min(user.size(), sizeof(a.mUserInfo)));
  snprintf(a.mDomain, sizeof(a.mDomain), "%s", domain.c_str());
  snprintf(a.mPhoneContext, sizeof(a.mPhoneContext), "%s", ctx.c_str());
  return a;
}

struct Case {
  bool mToLocal;
  const char* mIn;
  const char* mOut;
  const char* mContext;  // phone context afterwards
  Boolean mResult;
};

TEST(CcNormalize, WorkedExamplesOfTheBuiltInPlan) {
  const Case cases[] = {
      {true, "+82-10-1234-5678", "01012345678", "+82", uTrue},
      {true, "+82*1012345678", "*01012345678", "+82", uTrue},
      {true, "+12125551234", "0012125551234", "", uTrue},
      {true, "010 1234 5678", "01012345678", "", uTrue},
      {true, "01012345678", "01012345678", "", uFalse},
      {true, "+82", "0", "+82", uTrue},
      {true, "(#31)", "#31", "", uTrue},
      {false, "01012345678", "+821012345678", "", uTrue},
      {false, "0012125551234", "+12125551234", "", uTrue},
      {false, "*01012345678", "+82*1012345678", "", uTrue},
      {false, "1234", "1234", "", uFalse},
      {false, "+821012345678", "+821012345678", "", uFalse},
      // Video and international together: the output is left as set.
      {false, "*0012125551234", "*0012125551234", "", uFalse},
  };
  shmtest::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mIn);
    const T_addrInfo in = addr(c.mIn);
    T_addrInfo out = in;
    const Boolean r =
        c.mToLocal ? ccNumberNormalize_Global2Local(&out, &in) : ccNumberNormalize_Local2Global(&out, &in);
    EXPECT_EQ(r, c.mResult);
    EXPECT_STREQ(out.mUserInfo, c.mOut);
    EXPECT_STREQ(out.mPhoneContext, c.mContext);
  }
  EXPECT_TRUE(log.mHas("<ccNumberNormalize_Global2Local> NUMBERING PLAN is Not Accessable !!!"));
  EXPECT_TRUE(log.mHas("<ccNumberNormalize_Local2Global> default local::local::82 0 00 * "));
  EXPECT_TRUE(log.mHas("<ccNumberNormalize_Global2Local> mCdAddr and mChgCdAddr are equal!"));
}

TEST(CcNormalize, RefusalsLeaveTheOutputUntouched) {
  const T_addrInfo kept = addr("kept", "kept.domain", "kept-ctx");
  struct Refusal {
    const char* mWhat;
    bool mToLocal;
    T_addrInfo mIn;
    const char* mLine;  // the MIN line of a result that does not fit
  };
  const Refusal refusals[] = {
      {"a domain, to local", true, addr("+821012345678", "ims.test"), nullptr},
      {"a domain, to global", false, addr("01012345678", "ims.test"), nullptr},
      {"no user part, to local", true, addr(""), nullptr},
      {"no user part, to global", false, addr(""), nullptr},
      {"separators only, to local", true, addr("--"), nullptr},
      {"separators only, to global", false, addr("- ."), nullptr},
      {"63 characters gaining the international code", true, addr("+" + std::string(62, '1')),
       "<ccNumberNormalize_Global2Local> result too long (64 characters)"},
      {"63 characters gaining the country code", false, addr("0" + std::string(62, '7')),
       "<ccNumberNormalize_Local2Global> result too long (65 characters)"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.mWhat);
    shmtest::LogCapture log;
    T_addrInfo out = kept;
    const Boolean res =
        r.mToLocal ? ccNumberNormalize_Global2Local(&out, &r.mIn) : ccNumberNormalize_Local2Global(&out, &r.mIn);
    EXPECT_EQ(res, uFalse);
    EXPECT_EQ(memcmp(&out, &kept, sizeof(out)), 0);
    if (r.mLine != nullptr) {
      EXPECT_TRUE(log.mHas(r.mLine)) << log.mText();
    }
  }
  // A result of exactly 63 characters still fits.
  const T_addrInfo in = addr("+" + std::string(61, '1'));
  T_addrInfo out = in;
  EXPECT_EQ(ccNumberNormalize_Global2Local(&out, &in), uTrue);
  EXPECT_EQ(std::string(out.mUserInfo), "00" + std::string(61, '1'));
  EXPECT_EQ(ccNumberNormalize_Global2Local(nullptr, &kept), uFalse);
  EXPECT_EQ(ccNumberNormalize_Local2Global(&out, nullptr), uFalse);
}

// Without a configured block the instance count is 0: the keyed choice
// must not divide by it and takes instance 0, the turn stays at 0; without
// the HA client the cluster is 254; without IPC both tries are refused.
// The configuration store is looked for under keys nobody uses: a store
// another test holds at the platform's fixed key would give a block and a
// log level of its own.
TEST(CcNrcApp, NoBlockCountGivesInstanceZero) {
  shmtest::KeyGuard keys;
  CfgSHMMng::sSetShmKeys(keys.mNew(), keys.mNew());
  ccNrcAppReset();
  shmtest::LogCapture log;
  g_logLev |= L_DEB2;
  static IpcMsg m;
  const xui32 word = 13;
  memcpy(m.mBody, &word, sizeof(word));
  EXPECT_EQ(nrcAppSend(CSCF_rqTran, CSCF_TRAN_RQ_SIZE, &m), uFalse);
  EXPECT_TRUE(log.mHas("ipcSend2VC: vc = 254 blk = 0 instId = 0\n"));
  EXPECT_TRUE(log.mHas("ipcSend2VC: vc = 254 blk = 0 instId = 255\n"));
  EXPECT_TRUE(log.mHas("<nrcAppSend> Fail vc(254) blk(0) msgID(1950e2e)"));
  EXPECT_TRUE(log.mHas("<nrcAppSend> haGetVClustByBlkName fail blk(NRCM)"));
  log.mClear();
  EXPECT_EQ(nrcAppSend(0x01950E2F, 4, &m), uFalse);
  EXPECT_TRUE(log.mHas("ipcSend2VC: vc = 254 blk = 0 instId = 0\n"));
  EXPECT_FALSE(log.mHas("haGetVClustByBlkName"));  // the failed lookup is kept
  // No message can carry more than the IPC body limit.
  EXPECT_EQ(nrcAppSend(0x01950E2F, 70000, &m), uFalse);
  EXPECT_EQ(nrcAppSend(0x01950E2F, -1, &m), uFalse);
  ccNrcAppReset();
  CfgSHMMng::sSetShmKeys(CFGSHM_PLSM_KEY, CFGSHM_PLSM_KEY + 1);
}

}  // namespace
