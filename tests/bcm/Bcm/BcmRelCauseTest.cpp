// Release-cause setters over a real failure-code segment: a forked child
// builds and fills it through the cdh loader once for the suite, this
// process attaches as reader. One table of setter, context before, cause
// after and log lines; the first cause stays unless forced; a missing row
// stops before the locations; the line source is "BcmProxy".
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmProxy.h"
#include "CcFailCodeShm.h"
#include "CscfComTestUtil.h"

namespace {

// A context as the setters see one: the state-machine header first, the
// release cause further on.
struct TestCtx {
  // The setters read mCtxId and mBcsmDir from here; in the table the originating direction yields
  // causeLoc2_oBcc and the terminating one causeLoc2_tBcc.
  BcsmCtx_ mBcsm;
  // No case sets it, so it stays zero from sCtx's memset.
  Boolean mUsed;
  // Each setter writes this field, and checkCause compares it with the case's mAfter.
  BcmRelCauseInd mRelCauseInd;
};

// The segment holds only these six rows, so any code not listed here is a "without row" case in
// the table. Examples are FC_call_reject as a failure code, CS_NO_ROUTE_TO_DESTINATION,
// CS_CALL_REJECTED and SC_200_Ok. Each line names its table and key first, then the values a
// setter copies in, written as names or as plain numbers.
const std::vector<std::string> kRows = {
    "FAIL_CODE C_FAIL_CODE=FC_called_busy C_Q850_CAUSE=CS_USER_BUSY C_SIP_STATUS_CODE=SC_486_Busy_Here",
    "FAIL_CODE C_FAIL_CODE=FC_overload_st C_Q850_CAUSE=CS_SWITCHING_CONGESTION "
    "C_SIP_STATUS_CODE=SC_503_Service_Unavailable",
    "Q850_CAUSE C_Q850_CAUSE=CS_USER_BUSY C_FAIL_CODE=FC_called_busy C_SIP_STATUS_CODE=486",
    "Q850_CAUSE C_Q850_CAUSE=CS_NORMAL_RELEASE C_FAIL_CODE=FC_normal_release",
    "SIP_STATUS_CODE C_SIP_STATUS_CODE=SC_486_Busy_Here C_FAIL_CODE=FC_called_busy C_Q850_CAUSE=17",
    "SIP_STATUS_CODE C_SIP_STATUS_CODE=SC_603_Decline C_FAIL_CODE=FC_call_reject C_Q850_CAUSE=21",
};

// Suite-wide state: the child, the pipes and the segment are built once in SetUpTestSuite and
// shared by both tests.
class BcmRelCause : public ::testing::Test {
 protected:
  // The four objects are allocated before any step that can fail, so TearDownTestSuite always has
  // them to signal and delete. Each early return leaves sReady false.
  static void SetUpTestSuite() {
    sSite = new cctest::CcSite();
    sKids = new shmtest::Children();
    sUp = new shmtest::Pipe();
    sDown = new shmtest::Pipe();
    // Without a started site nothing else is set up.
    if (!sSite->start("one")) return;
    std::vector<CdhRow> rows;
    for (const std::string& l : kRows) {
      CdhRow r;
      std::string err;
      // A line that does not parse leaves the suite not ready instead of building a shorter table.
      if (!cdhParseLine(l, &r, &err)) return;
      rows.push_back(r);
    }
    // The child gets both pipes and the parsed rows. The callback adds nothing beyond the rows.
    cctest::forkFailBuilder(sKids, sUp, sDown, rows, [](T_FailCodeShm*) {});
    // mOk starts at 0, so a failed receive cannot pass the check below as success.
    cctest::BuildReport rep = {0, nullptr};
    // The test process attaches only after the child reports a finished build with mOk == 1.
    if (!sUp->mRecv(&rep, sizeof(rep)) || rep.mOk != 1) return;
    // Attaches this process to the segment the child filled. Only a uTrue result marks the suite
    // ready.
    sReady = ccInitFailCodeShm(nullptr, nullptr, uFalse) == uTrue;
  }
  // The reader is dropped before the byte goes down to the child, and the objects are deleted only
  // after that.
  static void TearDownTestSuite() {
    cctest::dropReader();
    sDown->mSendByte('x');
    delete sDown;
    delete sUp;
    delete sKids;
    delete sSite;
  }
  // Every test fails here at once if the suite setup stopped early, rather than running setters
  // over a missing segment.
  void SetUp() override { ASSERT_TRUE(sReady); }

  static cctest::CcSite* sSite;
  static shmtest::Children* sKids;
  static shmtest::Pipe* sUp;
  static shmtest::Pipe* sDown;
  static bool sReady;
};
cctest::CcSite* BcmRelCause::sSite = nullptr;
shmtest::Children* BcmRelCause::sKids = nullptr;
shmtest::Pipe* BcmRelCause::sUp = nullptr;
shmtest::Pipe* BcmRelCause::sDown = nullptr;
bool BcmRelCause::sReady = false;

// The expected release line at the check below embeds this value as text, so the two must change
// together.
constexpr BcmBcsmId kCtxId = 0x3002123400000007ull;

// Everything is zeroed, then only the id, the direction and the starting cause are set. Each case
// thus begins from the same context apart from these three.
TestCtx sCtx(B_bcsmDir dir, const BcmRelCauseInd& cause) {
  TestCtx c;
  memset(&c, 0, sizeof(c));
  c.mBcsm.mCtxId = kCtxId;
  c.mBcsm.mBcsmDir = dir;
  c.mRelCauseInd = cause;
  return c;
}

// The argument order matches the fields of BcmRelCauseInd. Plain ints are cast, so table rows can
// write 480 or 99 directly.
BcmRelCauseInd sCause(B_causeType t, B_causeLoc1 l1, B_causeLoc2 l2, int sip, int fc, int q850) {
  return BcmRelCauseInd{t, l1, l2, static_cast<B_sipStatusCode>(sip), static_cast<B_failCode>(fc),
                        static_cast<B_q850Cause>(q850)};
}

// A context that holds no cause yet, so unforced setters write into it.
const BcmRelCauseInd kNone = sCause(causeType_unknown, causeLoc1_unknown, causeLoc2_unknown, 0, 0, 0);
// A cause some earlier handler recorded.
const BcmRelCauseInd kEarlier = sCause(causeType_q850Cause, causeLoc1_oam, causeLoc2_svc, 480, 99, 18);

// mReleaseLine asks for exactly one "RELEASE CAUSE(" line (otherwise none). A non-empty mMaj must
// appear in the log.
struct Case {
  const char* mWhat;
  B_bcsmDir mDir;
  BcmRelCauseInd mBefore;
  std::function<void(TestCtx*)> mSet;
  BcmRelCauseInd mAfter;
  bool mReleaseLine;
  const char* mMaj;  // "" when no MAJ line
};

// The comparison goes field by field with EXPECT, so every differing field is reported under the
// case's trace.
void checkCause(const BcmRelCauseInd& got, const BcmRelCauseInd& want) {
  EXPECT_EQ(got.mType, want.mType);
  EXPECT_EQ(got.mLoc1, want.mLoc1);
  EXPECT_EQ(got.mLoc2, want.mLoc2);
  EXPECT_EQ(got.mSipStatusCode, want.mSipStatusCode);
  EXPECT_EQ(got.mFailCode, want.mFailCode);
  EXPECT_EQ(got.mQ850, want.mQ850);
}

TEST_F(BcmRelCause, SettersCompleteFromTheTables) {
  // Example: "fail code, originating" starts from kNone. FC_called_busy finds the first kRows
  // line, which supplies 486 and CS_USER_BUSY, and the originating direction gives causeLoc2_oBcc.
  // In "status and fail code without row", forced over kEarlier, the type and FC_call_reject are
  // written before the lookup fails. kEarlier's locations, 480 and 18 therefore remain, and only
  // the MAJ line appears. Unforced cases over kEarlier expect it unchanged yet still log a release
  // line for bcmSetFailCause.
  const Case cases[] = {
      // Failure code: the conversions complete it; no row gives zeros and
      // still the locations.
      {"fail code, originating", BCSM_DIR_originate, kNone,
       [](TestCtx* c) { bcmSetFailCause(c, FC_called_busy, causeLoc1_cdUser, uFalse); },
       sCause(causeType_failCode, causeLoc1_cdUser, causeLoc2_oBcc, 486, FC_called_busy, CS_USER_BUSY), true, ""},
      {"fail code without row", BCSM_DIR_terminate, kNone,
       [](TestCtx* c) { bcmSetFailCause(c, FC_call_reject, causeLoc1_localSys, uFalse); },
       sCause(causeType_failCode, causeLoc1_localSys, causeLoc2_tBcc, 0, FC_call_reject, 0), true, ""},
      {"second fail code not forced", BCSM_DIR_originate, kEarlier,
       [](TestCtx* c) { bcmSetFailCause(c, FC_called_busy, causeLoc1_cdUser, uFalse); }, kEarlier, true, ""},
      {"second fail code forced", BCSM_DIR_originate, kEarlier,
       [](TestCtx* c) { bcmSetFailCause(c, FC_overload_st, causeLoc1_localSys, uTrue); },
       sCause(causeType_failCode, causeLoc1_localSys, causeLoc2_oBcc, 503, FC_overload_st, CS_SWITCHING_CONGESTION),
       true, ""},
      // SIP status and failure code: the Q.850 cause from the failure row.
      {"status and fail code, terminating", BCSM_DIR_terminate, kNone,
       [](TestCtx* c) { bcmSetSipNFailCause(c, SC_480_Temporarily_Unavailable, FC_called_busy, causeLoc1_cdUser, uFalse); },
       sCause(causeType_failCode, causeLoc1_cdUser, causeLoc2_tBcc, 480, FC_called_busy, CS_USER_BUSY), true, ""},
      {"status and fail code, originating", BCSM_DIR_originate, kNone,
       [](TestCtx* c) { bcmSetSipNFailCause(c, SC_486_Busy_Here, FC_called_busy, causeLoc1_cgUser, uFalse); },
       sCause(causeType_failCode, causeLoc1_cgUser, causeLoc2_oBcc, 486, FC_called_busy, CS_USER_BUSY), true, ""},
      {"status and fail code without row", BCSM_DIR_originate, kEarlier,
       [](TestCtx* c) { bcmSetSipNFailCause(c, SC_486_Busy_Here, FC_call_reject, causeLoc1_cgUser, uTrue); },
       sCause(causeType_failCode, causeLoc1_oam, causeLoc2_svc, 480, FC_call_reject, 18), false,
       "<bcmSetSipNFailCause> : cscfDHGetFailCode(212) fail"},
      // Q.850 cause.
      {"q850", BCSM_DIR_terminate, kNone,
       [](TestCtx* c) { bcmSetQ850Cause(c, CS_USER_BUSY, causeLoc1_remoteSys, uFalse); },
       sCause(causeType_q850Cause, causeLoc1_remoteSys, causeLoc2_tBcc, 486, FC_called_busy, CS_USER_BUSY), true, ""},
      {"q850 without row", BCSM_DIR_terminate, kEarlier,
       [](TestCtx* c) { bcmSetQ850Cause(c, CS_NO_ROUTE_TO_DESTINATION, causeLoc1_remoteSys, uTrue); },
       sCause(causeType_q850Cause, causeLoc1_oam, causeLoc2_svc, 480, 99, CS_NO_ROUTE_TO_DESTINATION), false,
       "<bcmSetQ850Cause> : cscfDHGetQ850Cause(3) fail"},
      // SIP status and Q.850 cause: only the failure code is looked up.
      {"status and q850", BCSM_DIR_originate, kNone,
       [](TestCtx* c) { bcmSetSipNQ850Cause(c, SC_603_Decline, CS_NORMAL_RELEASE, causeLoc1_cdUser, uFalse); },
       sCause(causeType_sipAndQ850, causeLoc1_cdUser, causeLoc2_oBcc, 603, FC_normal_release, CS_NORMAL_RELEASE),
       true, ""},
      {"status and q850 without row", BCSM_DIR_originate, kNone,
       [](TestCtx* c) { bcmSetSipNQ850Cause(c, SC_603_Decline, CS_CALL_REJECTED, causeLoc1_cdUser, uFalse); },
       sCause(causeType_sipAndQ850, causeLoc1_unknown, causeLoc2_unknown, 603, 0, CS_CALL_REJECTED), false,
       "<bcmSetSipNQ850Cause> : cscfDHGetQ850Cause(21) fail"},
      // SIP status of a leg: provisional codes need no row.
      {"status 180 of the terminating leg", BCSM_DIR_originate, kNone,
       [](TestCtx* c) { bcmSetSipRelCause(c, SC_180_Ringing, LEG_TYPE_term, uFalse); },
       sCause(causeType_sipStatusCode, causeLoc1_cgUser, causeLoc2_oBcc, 180, 0, 0), false, ""},
      {"status 486 of the originating leg", BCSM_DIR_terminate, kNone,
       [](TestCtx* c) { bcmSetSipRelCause(c, SC_486_Busy_Here, LEG_TYPE_orig, uFalse); },
       sCause(causeType_sipStatusCode, causeLoc1_cdUser, causeLoc2_tBcc, 486, FC_called_busy, CS_USER_BUSY), false,
       ""},
      {"status 180 forced over a cause", BCSM_DIR_terminate, kEarlier,
       [](TestCtx* c) { bcmSetSipRelCause(c, SC_180_Ringing, static_cast<B_legType>(5), uTrue); },
       sCause(causeType_sipStatusCode, causeLoc1_oam, causeLoc2_tBcc, 180, 0, 0), false, ""},
      {"status 200 without row", BCSM_DIR_terminate, kNone,
       [](TestCtx* c) { bcmSetSipRelCause(c, SC_200_Ok, LEG_TYPE_orig, uFalse); },
       sCause(causeType_sipStatusCode, causeLoc1_unknown, causeLoc2_unknown, 200, 0, 0), false,
       "<bcmSetSipRelCause> : cscfDHGetSipStatusCode(200) fail"},
      {"status 700 needs no row", BCSM_DIR_terminate, kNone,
       [](TestCtx* c) { bcmSetSipRelCause(c, static_cast<B_sipStatusCode>(700), LEG_TYPE_orig, uFalse); },
       sCause(causeType_sipStatusCode, causeLoc1_cdUser, causeLoc2_tBcc, 700, 0, 0), false, ""},
      {"status not forced", BCSM_DIR_terminate, kEarlier,
       [](TestCtx* c) { bcmSetSipRelCause(c, SC_486_Busy_Here, LEG_TYPE_orig, uFalse); }, kEarlier, false, ""},
      // Routing failure: local system, routing part, whatever the direction.
      {"routing failure", BCSM_DIR_terminate, kNone,
       [](TestCtx* c) { bcmSetFailCause4Nrc(c, FC_overload_st, uFalse); },
       sCause(causeType_failCode, causeLoc1_localSys, causeLoc2_nrc, 503, FC_overload_st, CS_SWITCHING_CONGESTION),
       true, ""},
      {"routing failure without row", BCSM_DIR_terminate, kNone,
       [](TestCtx* c) { bcmSetFailCause4Nrc(c, FC_call_reject, uFalse); },
       sCause(causeType_failCode, causeLoc1_unknown, causeLoc2_unknown, 0, FC_call_reject, 0), false,
       "<bcmSetFailCause4Nrc> : cscfDHGetFailCode(212) fail"},
  };
  // Each case gets its own trace label, a fresh log capture and a fresh context.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    // The capture is scoped to one case, so one case's lines cannot count toward the next case's
    // checks.
    ApTestLog log(L_MAJ | L_DEB1);
    TestCtx ctx = sCtx(c.mDir, c.mBefore);
    c.mSet(&ctx);
    checkCause(ctx.mRelCauseInd, c.mAfter);
    const std::string text = log.mText();
    // The expected text comes from the wanted cause, so the logged values must equal mAfter.
    // Matching starts at "ctxId:", so the front of the line is not checked here.
    const std::string release =
        "ctxId:0x3002123400000007) RELEASE CAUSE(" + std::string(STR_BcmRelCauseInd(&c.mAfter)) + ")";
    // The count is exact: a second release line fails a case just as a missing one does.
    EXPECT_EQ(log.mCount("RELEASE CAUSE("), c.mReleaseLine ? 1 : 0) << text;
    if (c.mReleaseLine) {
      EXPECT_TRUE(log.mHas(release)) << text;
    }
    // With no MAJ line expected, no line of the case may contain ") fail".
    if (c.mMaj[0] != '\0') {
      EXPECT_TRUE(log.mHas(c.mMaj)) << text;
    } else {
      EXPECT_EQ(text.find(") fail"), std::string::npos) << text;
    }
  }
}

// Checks the log source on the setters' lines, then that each setter logs and returns on a null
// context.
TEST_F(BcmRelCause, LinesComeFromTheProxyHeaderAndNullIsRefused) {
  ApTestLog log(L_MAJ | L_DEB1 | L_DEB2);
  TestCtx ctx = sCtx(BCSM_DIR_originate, kNone);
  // Writes a cause from the FC_called_busy row and logs the one release line.
  bcmSetFailCause(&ctx, FC_called_busy, causeLoc1_cdUser, uFalse);
  // Forced, but CS_NO_ROUTE_TO_DESTINATION has no row, so this call logs its failure line and no
  // release line.
  bcmSetQ850Cause(&ctx, CS_NO_ROUTE_TO_DESTINATION, causeLoc1_remoteSys, uTrue);
  // Every line the setters wrote carries the header's source name.
  std::string text = log.mText();
  EXPECT_NE(text.find("BcmProxy"), std::string::npos) << text;
  size_t lines = 0;
  // Visits each occurrence of "RELEASE CAUSE", resuming the search one past the previous match.
  for (size_t at = text.find("RELEASE CAUSE"); at != std::string::npos; at = text.find("RELEASE CAUSE", at + 1)) {
    size_t start = text.rfind('\n', at);
    // The part of the line before the match, from its preceding newline or the text start, is
    // where the source name must appear.
    std::string line = text.substr(start == std::string::npos ? 0 : start, at - start);
    EXPECT_NE(line.find("BcmProxy"), std::string::npos) << line;
    ++lines;
  }
  EXPECT_EQ(lines, 1u);
  // Cleared, so the null-context counts below include only the six calls that follow.
  log.mClear();
  // The context type must be named, because nullptr alone cannot deduce the template argument.
  // Every call passes uTrue, so the force flag is not what stops them.
  bcmSetFailCause<TestCtx>(nullptr, FC_called_busy, causeLoc1_cdUser, uTrue);
  bcmSetSipNFailCause<TestCtx>(nullptr, SC_486_Busy_Here, FC_called_busy, causeLoc1_cdUser, uTrue);
  bcmSetQ850Cause<TestCtx>(nullptr, CS_USER_BUSY, causeLoc1_cdUser, uTrue);
  bcmSetSipNQ850Cause<TestCtx>(nullptr, SC_486_Busy_Here, CS_USER_BUSY, causeLoc1_cdUser, uTrue);
  bcmSetSipRelCause<TestCtx>(nullptr, SC_486_Busy_Here, LEG_TYPE_orig, uTrue);
  bcmSetFailCause4Nrc<TestCtx>(nullptr, FC_called_busy, uTrue);
  // One line per setter, and none of them reaches the release line.
  EXPECT_EQ(log.mCount("pCtx is NULL"), 6) << log.mText();
  EXPECT_EQ(log.mCount("RELEASE CAUSE"), 0);
}

}  // namespace
