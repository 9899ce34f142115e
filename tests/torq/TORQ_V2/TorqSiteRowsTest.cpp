// The example site's failure-code rows (scripts/torq-site.rows) as the
// process reads them: cdh fills the failure-code segment from the file on a
// site of the test's own (plsm, hamgr), this process attaches as a reader
// and asks the lookups the release-cause setters use. A release setter
// that finds no row for its code leaves the status unset, and the request
// goes out as 500: every code the process releases with must have a row
// with the status its refusal means, and the three tables must agree
// with one another.
#include <gtest/gtest.h>

#include <string>

#include "CcFailCodeShm.h"
#include "CscfComTestUtil.h"

namespace {

class TorqSiteRows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sKeys = new shmtest::KeyGuard();
    sSite = new hatest::Site();
    sCdh = new scfgtest::ToolProc();
    const key_t sysKey = sKeys->mNew(), failKey = sKeys->mNew(), ovldKey = sKeys->mNew();
    if (!sSite->start(cctest::siteTopo("one", sysKey, cctest::segKeys(failKey, ovldKey))) || !sSite->startHamgr())
      return;
    if (!sCdh->start(CDH_PATH, {"-k", std::to_string(sSite->mKeys.plsm()), "-r", "-f", TORQ_SITE_ROWS}, "READY"))
      return;
    sReady = haOpen() == haRtn_SUCCESS && ccInitFailCodeShm(nullptr, nullptr, uFalse) == uTrue;
  }
  static void TearDownTestSuite() {
    cctest::dropReader();
    delete sCdh;  // SIGTERM: cdh removes its segments
    delete sSite;
    delete sKeys;
  }
  void SetUp() override { ASSERT_TRUE(sReady) << sCdh->mReady; }

  static shmtest::KeyGuard* sKeys;
  static hatest::Site* sSite;
  static scfgtest::ToolProc* sCdh;
  static bool sReady;
};
shmtest::KeyGuard* TorqSiteRows::sKeys = nullptr;
hatest::Site* TorqSiteRows::sSite = nullptr;
scfgtest::ToolProc* TorqSiteRows::sCdh = nullptr;
bool TorqSiteRows::sReady = false;

bool named(B_q850Cause q) { return std::string(STR_B_q850Cause(q)) != "Unknown Q850 cause"; }
bool named(B_sipStatusCode s) { return std::string(STR_B_sipStatusCode(s)) != "Unknown SIP statusCode"; }
bool named(B_failCode fc) { return std::string(STR_B_failCode(fc)) != "Unknown FailCode"; }

// Every failure code the process's handlers release with (their own
// refusals, what the policy block's abort causes become, the routing
// controller's usual answers), with the row it must find: the Q.850 cause
// and the status a release naming only the code answers with.
TEST_F(TorqSiteRows, EveryFailureCodeOfTheProcessHasItsRow) {
  const struct {
    B_failCode mCode;
    B_q850Cause mQ850;
    B_sipStatusCode mStatus;
  } rows[] = {
      // Routing: an answer without a route, no answer.
      {FC_no_route_to_transit_network, CS_NO_ROUTE_TO_TRANSIT_NETWORK, SC_404_Not_Found},
      {FC_routing_fail, CS_NO_ROUTE_TO_DESTINATION, SC_404_Not_Found},
      {FC_wrong_number, CS_UNALLOCATED_NUMBER, SC_404_Not_Found},
      // The called UE not alerted or not answering; busy; absent.
      {FC_no_alert, CS_NO_USER_RESPONDING, SC_408_Request_Timeout},
      {FC_no_answer, CS_NO_ANSWER_FROM_USER, SC_408_Request_Timeout},
      {FC_called_busy, CS_USER_BUSY, SC_486_Busy_Here},
      {FC_subs_absent, CS_SUBSCRIBER_ABSENT, SC_480_Temporarily_Unavailable},
      // Refusals: the callee not registered, the caller not identified,
      // the sender's identity refused.
      {FC_called_barring, CS_CALL_REJECTED, SC_403_Forbidden},
      {FC_calling_barring, CS_CALL_REJECTED, SC_403_Forbidden},
      {FC_call_reject, CS_CALL_REJECTED, SC_403_Forbidden},
      // Overload and resources; the policy block's abort causes.
      {FC_overload_st, CS_SWITCHING_CONGESTION, SC_503_Service_Unavailable},
      {FC_resource_unavailable, CS_RESOURCE_UNAVAILABLE, SC_503_Service_Unavailable},
      {FC_bearer_not_presently_avail, CS_BEARER_NOT_PRESENTLY_AVAIL, SC_503_Service_Unavailable},
      {FC_bearer_capability_not_implted, CS_BEARER_CAPABILITY_NOT_IMPLTED, SC_503_Service_Unavailable},
      {FC_only_restricted_digital_bearer_avail, CS_ONLY_RESTRICTED_DIGITAL_BEARER_AVAIL, SC_503_Service_Unavailable},
      // Failures inside the node, protocol errors, unreachable peers.
      {FC_temp_fail, CS_TEMPORARY_FAILURE, SC_500_Server_Internal_Error},
      {FC_unknown_msg, CS_MSG_TYPE_NONEXIST_OR_NOT_IMPLTED, SC_500_Server_Internal_Error},
      {FC_protocol_error_unspecified, CS_PROTOCOL_ERROR_UNSPECIFIED, SC_500_Server_Internal_Error},
      {FC_interworking_unspecified, CS_INTERWORKING_UNSPECIFIED, SC_500_Server_Internal_Error},
      {FC_internal_communication_problem, CS_TEMPORARY_FAILURE, SC_500_Server_Internal_Error},
      // The operator's release.
      {FC_oam_rel_call, CS_NORMAL_OR_UNSPECIFIED, SC_480_Temporarily_Unavailable},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(STR_B_failCode(r.mCode));
    const R_CSCF_FAIL_CODE* row = cscfDHGetFailCode(r.mCode);
    ASSERT_NE(row, nullptr) << errorData.string;
    EXPECT_EQ(row->C_FAIL_CODE, r.mCode);
    EXPECT_EQ(row->C_Q850_CAUSE, r.mQ850) << STR_B_q850Cause(row->C_Q850_CAUSE);
    EXPECT_EQ(row->C_SIP_STATUS_CODE, r.mStatus) << STR_B_sipStatusCode(row->C_SIP_STATUS_CODE);
    EXPECT_EQ(ccFailCode2SipCode(r.mCode), r.mStatus);
    EXPECT_EQ(ccFailCode2Q850Cause(r.mCode), r.mQ850);
  }
}

// Every failure-code row names a Q.850 cause that has its own row and a
// final status that has its own (normal clearing alone has no status: a
// BYE, or the 487 of a cancelled INVITE). The codes nothing releases with
// (a portability query that succeeded, no failure, the Diameter results)
// have none.
TEST_F(TorqSiteRows, EveryFailureCodeRowResolvesBothWays) {
  for (int fc = 0; fc < FC_MaxFailCode; ++fc) {
    if (!named(static_cast<B_failCode>(fc))) continue;
    const R_CSCF_FAIL_CODE* row = cscfDHGetFailCode(static_cast<B_failCode>(fc));
    if (row == nullptr) {
      EXPECT_TRUE(fc == FC_npdb_ok || fc >= FC_dia_multi_round_auth) << STR_B_failCode(static_cast<B_failCode>(fc));
      continue;
    }
    SCOPED_TRACE(STR_B_failCode(static_cast<B_failCode>(fc)));
    EXPECT_NE(cscfDHGetQ850Cause(row->C_Q850_CAUSE), nullptr) << STR_B_q850Cause(row->C_Q850_CAUSE);
    if (fc == FC_normal_release) {
      EXPECT_EQ(row->C_SIP_STATUS_CODE, SC_undefined);
      continue;
    }
    EXPECT_GE(row->C_SIP_STATUS_CODE, 300);
    EXPECT_LE(row->C_SIP_STATUS_CODE, 699);
    EXPECT_NE(cscfDHGetSipStatusCode(row->C_SIP_STATUS_CODE), nullptr) << row->C_SIP_STATUS_CODE;
  }
}

// A Q.850 cause a peer gives (any that has a name) finds its row, whose
// failure code has a row with that cause and the same status.
TEST_F(TorqSiteRows, EveryQ850CausePointsBackAtItsFailureCode) {
  for (int q = 1; q < CS_MaxQ850Cause; ++q) {
    const B_q850Cause cause = static_cast<B_q850Cause>(q);
    if (!named(cause)) continue;
    SCOPED_TRACE(STR_B_q850Cause(cause));
    const R_CSCF_Q850_CAUSE* row = cscfDHGetQ850Cause(cause);
    ASSERT_NE(row, nullptr) << errorData.string;
    const R_CSCF_FAIL_CODE* back = cscfDHGetFailCode(row->C_FAIL_CODE);
    ASSERT_NE(back, nullptr) << STR_B_failCode(row->C_FAIL_CODE);
    EXPECT_EQ(back->C_Q850_CAUSE, cause) << STR_B_failCode(row->C_FAIL_CODE);
    EXPECT_EQ(back->C_SIP_STATUS_CODE, row->C_SIP_STATUS_CODE) << STR_B_failCode(row->C_FAIL_CODE);
    EXPECT_EQ(ccQ850Cause2FailCode(cause), row->C_FAIL_CODE);
  }
}

// A final answer the process passes on (any status from 200 to 699 that
// has a name) finds its row, whose failure code has a row with the same
// Q.850 cause; the status the node itself refuses a call of an
// unregistered party with records the called party barred.
TEST_F(TorqSiteRows, EveryFinalStatusPointsBackAtAFailureCode) {
  for (int s = 200; s < 700; ++s) {
    const B_sipStatusCode status = static_cast<B_sipStatusCode>(s);
    if (!named(status)) continue;
    SCOPED_TRACE(s);
    const R_CSCF_SIP_STATUS_CODE* row = cscfDHGetSipStatusCode(status);
    ASSERT_NE(row, nullptr) << errorData.string;
    const R_CSCF_FAIL_CODE* back = cscfDHGetFailCode(row->C_FAIL_CODE);
    ASSERT_NE(back, nullptr) << STR_B_failCode(row->C_FAIL_CODE);
    EXPECT_EQ(back->C_Q850_CAUSE, row->C_Q850_CAUSE) << STR_B_failCode(row->C_FAIL_CODE);
    EXPECT_NE(cscfDHGetQ850Cause(row->C_Q850_CAUSE), nullptr);
    EXPECT_EQ(ccSipCode2FailCode(status), row->C_FAIL_CODE);
  }
  EXPECT_EQ(ccSipCode2FailCode(SC_403_Forbidden), FC_called_barring);
  EXPECT_EQ(ccSipCode2FailCode(SC_486_Busy_Here), FC_called_busy);
  EXPECT_EQ(ccSipCode2FailCode(SC_404_Not_Found), FC_wrong_number);
}

}  // namespace
