// The local form of a global number over a real system-parameter segment:
// a forked child builds and fills it through the cdh loader (the
// configuration-data process's path) and this process attaches as reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmSipMsg.h"
#include "CscfComTestUtil.h"

namespace {

// Plan 1 is no local-number plan; 2 to 4 are; 5 is missing, so plan 6 is
// never read.
const std::vector<std::string> kPlans = {
    "NUM_PLAN C_NUMPLAN_IDX=1 C_REQURI_NUM_TYPE=numPlanType_none C_COUNTRY_CODE=1 "
    "C_TOLL_ACCESS_CODE=0",
    "NUM_PLAN C_NUMPLAN_IDX=2 C_REQURI_NUM_TYPE=numPlanType_localNum C_COUNTRY_CODE=82 "
    "C_TOLL_ACCESS_CODE=0",
    "NUM_PLAN C_NUMPLAN_IDX=3 C_REQURI_NUM_TYPE=numPlanType_localNum C_COUNTRY_CODE=8 "
    "C_TOLL_ACCESS_CODE=9",
    "NUM_PLAN C_NUMPLAN_IDX=4 C_REQURI_NUM_TYPE=numPlanType_localNum C_COUNTRY_CODE=44 "
    "C_TOLL_ACCESS_CODE=00",
    "NUM_PLAN C_NUMPLAN_IDX=6 C_REQURI_NUM_TYPE=numPlanType_localNum C_COUNTRY_CODE=33 "
    "C_TOLL_ACCESS_CODE=0",
};

std::vector<CdhRow> sRows() {
  std::vector<CdhRow> out;
  for (const std::string& l : kPlans) {
    CdhRow r;
    std::string err;
    EXPECT_TRUE(cdhParseLine(l, &r, &err)) << l << ": " << err;
    out.push_back(r);
  }
  return cdhMerge(cdhDefaultRows(), out);
}

class BcmLocalNum : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mSite.start("one"));
    cctest::forkBuilder(&mKids, &mUp, &mDown, sRows(), [](T_SysParaShm*) {});
    cctest::BuildReport rep;
    ASSERT_TRUE(mUp.mRecv(&rep, sizeof(rep)));
    ASSERT_EQ(rep.mOk, 1);
    ASSERT_EQ(ccInitSysParaShm(nullptr, nullptr, uFalse), uTrue);
  }
  void TearDown() override {
    cctest::dropReader();
    mDown.mSendByte('x');
  }
  cctest::CcSite mSite;
  shmtest::Children mKids;
  shmtest::Pipe mUp, mDown;
};

struct Case {
  const char* mNum;
  xui32 mBuffLen;
  Boolean mResult;
  const char* mLocal;  // "keep" = untouched
};

TEST_F(BcmLocalNum, FirstMatchingLocalPlanRewritesTheNumber) {
  const Case cases[] = {
      // Plans 2 and 3 both match: the lower index wins.
      {"tel:+821012345678", 128, uTrue, "tel:01012345678"},
      {"tel:+8912345", 128, uTrue, "tel:9912345"},
      {"sip:+442071234567@ims.example.com;user=phone", 128, uTrue,
       "sip:002071234567@ims.example.com;user=phone"},
      // The prefix is found anywhere, not only after the scheme.
      {"sip:user+44x@ims.example.com", 128, uTrue, "sip:user00x@ims.example.com"},
      // Plan 1 is no local plan; plan 6 lies after the missing plan 5.
      {"tel:+15551234", 128, uFalse, "keep"},
      {"tel:+33123456", 128, uFalse, "keep"},
      {"tel:0101234", 128, uFalse, "keep"},
      // A result that does not fit is not cut.
      {"tel:+821012345678", 15, uFalse, ""},
      {"tel:+821012345678", 16, uTrue, "tel:01012345678"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mNum) + " / " + std::to_string(c.mBuffLen));
    CscfURI in;
    snprintf(in, sizeof(in), "%s", c.mNum);
    char out[128];
    snprintf(out, sizeof(out), "keep");
    EXPECT_EQ(bcmSipMsgLocalNum(&in, out, c.mBuffLen), c.mResult);
    EXPECT_STREQ(out, c.mLocal);
    EXPECT_STREQ(in, c.mNum);
  }
  ApTestLog log(L_MIN);
  CscfURI in = "tel:+821012345678";
  char out[128];
  ASSERT_EQ(bcmSipMsgLocalNum(&in, out, sizeof(out)), uTrue);
  EXPECT_TRUE(
      log.mHas("<bcmSipMsgLocalNum> GlobalNum(tel:+821012345678) LocalNum(tel:01012345678) "
               "(+82->0)"))
      << log.mText();
  CscfURI none = "tel:+15551234";
  EXPECT_EQ(bcmSipMsgLocalNum(&none, out, sizeof(out)), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgLocalNum> No Match Data(tel:+15551234)"));
  EXPECT_EQ(bcmSipMsgLocalNum(nullptr, out, sizeof(out)), uFalse);
  EXPECT_EQ(bcmSipMsgLocalNum(&in, nullptr, 10), uFalse);
}

}  // namespace
