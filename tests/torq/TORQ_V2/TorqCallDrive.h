// What the originating and the terminating call handlers' harness tests
// share: the parameter and failure-code segments of a suite, the frame
// dressed as TORQ/0 of the site's cluster, the call manager's events fed to
// the recorder and the proxy, the record files of the stand-ins, the
// policy block's commands and answers, and the cases both sides run the
// same way. Test code only; every helper runs on the test's thread.
#ifndef TORQCALLDRIVE_H
#define TORQCALLDRIVE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BcmTestFrame.h"
#include "CcFailCodeShm.h"
#include "CcSysParaShm.h"
#include "CdhLoad.h"
#include "CscfComTestUtil.h"
#include "ScfgTestUtil.h"
#include "SipCallTestUtil.h"
#include "StandinSiteUtil.h"
#include "TorqCallIf.h"

namespace torqcalltest {

// The cdh loader's rows of the given lines; a line it cannot parse fails
// the test (its row is then left empty).
inline std::vector<CdhRow> rowsOf(const std::vector<std::string>& lines) {
  std::vector<CdhRow> rows;
  for (const std::string& l : lines) {
    CdhRow r;
    std::string err;
    EXPECT_TRUE(cdhParseLine(l, &r, &err)) << l << ": " << err;
    rows.push_back(r);
  }
  return rows;
}

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The call manager's events go to the recorder of calltest::CallFixture,
// then to the proxy's call handlers.
inline void forwardCallEvt(SipCallId callId, SipCallEvt evt, SipMsgId msgId, SipTpInfo* pTpInfo, char* text,
                           xui32 len) {
  calltest::callEvtFn(callId, evt, msgId, pTpInfo, text, len);
  torqCallEvtRcvHdlr(callId, evt, msgId, pTpInfo, text, len);
}

// The system-parameter and failure-code segments of a suite, each built by
// the cdh loader in a forked child that holds it until this object goes.
// The site's store must carry the segments' keys before mBuild.
class SuiteSegments {
 public:
  SuiteSegments() = default;
  SuiteSegments(const SuiteSegments&) = delete;
  SuiteSegments& operator=(const SuiteSegments&) = delete;
  // This process's segment objects go, the builders are told to remove
  // their segments, then (mKids first) killed and reaped.
  ~SuiteSegments() {
    cctest::dropReader();
    for (int i : {1, 3}) mPipes[i].mSendByte('x');
  }
  // Builds both segments from the rows' lines and attaches this process
  // to them. Fails fatally when a builder or an attach fails: call it
  // under ASSERT_NO_FATAL_FAILURE.
  void mBuild(const std::vector<std::string>& sysRows, const std::vector<std::string>& failRows) {
    cctest::forkBuilder(&mKids, &mPipes[0], &mPipes[1], rowsOf(sysRows), [](T_SysParaShm*) {});
    cctest::forkFailBuilder(&mKids, &mPipes[2], &mPipes[3], rowsOf(failRows), [](T_FailCodeShm*) {});
    for (int i : {0, 2}) {
      cctest::BuildReport rep = {0, nullptr};
      ASSERT_TRUE(mPipes[i].mRecv(&rep, sizeof(rep)));
      ASSERT_EQ(rep.mOk, 1);
    }
    ASSERT_EQ(ccInitSysParaShm(nullptr, nullptr, uFalse), uTrue);
    ASSERT_EQ(ccInitFailCodeShm(nullptr, nullptr, uFalse), uTrue);
  }

 private:
  shmtest::Pipe mPipes[4];  // 0/2 report up, 1/3 release down
  shmtest::Children mKids;
};

// The frame as instance 0 of TORQ on host 1, the active server of the
// site's cluster, at ip with the originating port 5060 and the terminating
// port 5062.
inline void frameAsTorq(BcmTestFrame* f, const char* ip) {
  f->mInstID = 0;
  f->mBlkID = standintest::kTorq;
  f->mMyIpcID.ipcid_s.mHostID = 1;
  f->mMyIpcID.ipcid_s.mBlkID = standintest::kTorq;
  f->mMyIpcID.ipcid_s.mInstID = 0;
  f->mMyPhyID.value = ipcPhIDOf(f->mMyIpcID).value;
  snprintf(f->mMyIP, sizeof(f->mMyIP), "%s", ip);
  snprintf(f->mMyIP4URI, sizeof(f->mMyIP4URI), "%s", ip);
  f->mMyIPVer = ipVer_v4;
  f->mMyOrigPort = 5060;
  f->mMyTermPort = 5062;
  f->mSysType = SysType_pcscf;
  f->mSetClust(0, standintest::kCluster, haStatus_ACTIVE);
}

// Switches a row of the system information on or off (the row must be
// loaded).
inline void setSysInfo(B_systemInfoType type, bool on) {
  R_CSCF_SYSTEM_INFO* row = cscfDHGetSystemInfo(type);
  ASSERT_NE(row, nullptr);
  R_CSCF_SYSTEM_INFO copy = *row;
  snprintf(copy.C_VALUE, sizeof(copy.C_VALUE), "%s", on ? "yes" : "no");
  ASSERT_EQ(cscfDHChgSystemInfo(type, &copy), uTrue);
}

// The whole lines of a stand-in's record file that start with prefix, in
// order ("in <name> " for the messages of one name it got).
inline std::vector<std::string> recordLines(const std::string& file, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : standintest::wholeLines(file))
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  return out;
}

// count() comes to n within 5 s of the site's world and stays there. A
// context freed by driven time may go before a stand-in got (or recorded)
// the last request of its release, hence the wait.
inline ::testing::AssertionResult countComesTo(standintest::Site* site, const std::function<size_t()>& count,
                                               size_t n) {
  site->run([&] { return count() >= n; }, 5000);
  const size_t got = count();
  if (got == n) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "count " << got << ", expected " << n;
}

// A stand-in is told cmd on its command channel; its reply must start
// with "ok".
inline ::testing::AssertionResult commanded(scfgtest::ToolProc* tool, const std::string& cmd) {
  const std::string reply = tool->cmd(cmd);
  if (reply.rfind("ok", 0) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << cmd << ": " << reply;
}

// The policy block (qmim) is told a command about call ctxId: format holds
// one %lu, the context id.
inline ::testing::AssertionResult qmimOn(scfgtest::ToolProc* qmim, const char* format, BcmBcsmId ctxId) {
  char cmd[96];
  snprintf(cmd, sizeof(cmd), format, static_cast<unsigned long>(ctxId));
  return commanded(qmim, cmd);
}

// qmim's rule by which it authorises sessions over the SBI (its answers
// carry a notification URI) instead of Rx; "rules clear" takes it back.
constexpr char kQmimSbiRule[] = "rule rsauth mIndAscUri=http://pcf.home/notify/1";

// The proxy's answer to a policy request, as qmim recorded it, accepts it:
// result code 2001. An SBI event notice's answer carries no body: its
// coming is the acceptance.
inline ::testing::AssertionResult policyAccepted(const std::string& answer) {
  if (!has(answer, "mResultCode=") || standintest::field(answer, "mResultCode") == "2001")
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << answer;
}

// The name of the session termination request over the SBI or Rx.
inline const char* sessionTermination(bool sbi) {
  return sbi ? "CSCF_rqSbiSessionTermination" : "CSCF_rqRxSessionTermination";
}

// How the policy block ends a session while the call is still ringing: its
// command (one %lu, the context id), the record-line prefix of the proxy's
// answer in qmim's record, and the session termination requests the
// release then sends (an abort leaves the session to be terminated; after a
// release none is left).
struct PolicyEnd {
  const char* mWhat;
  bool mSbi;
  const char* mCommand;
  const char* mAnswer;
  size_t mTerms;
};
inline const PolicyEnd kPolicyEndsWhileRinging[] = {
    {"Rx abort", false, "abort call %lu mAbortCause=0", "in CSCF_rsRxAbortSession", 1},
    {"Rx release", false, "release call %lu mAbortCause=0", "in CSCF_rsRxReleaseSession", 0},
    {"SBI abort (termination notice)", true, "terminate %lu", "in CSCF_rsRxAbortSession", 1},
    {"SBI release (event notice)", true, "notify %lu", "in CSCF_rsHttpNotifyEvent", 0},
};

// How the call manager ends an answered call itself: the INVITE's and the
// 2xx's extra headers, whether the 2xx is acknowledged, and how long the
// driven time then runs.
struct CallExpiry {
  const char* mWhat;
  std::string mInviteExtra;
  std::string mOkExtra;
  bool mAck;
  xui32 mWaitMs;
};
inline const CallExpiry kCallExpiries[] = {
    {"no ACK to the 2xx", "", "", false, 40000},
    {"session expired", "Supported: timer\r\nSession-Expires: 90;refresher=uac\r\n",
     "Require: timer\r\nSession-Expires: 90;refresher=uac\r\n", true, 100000},
};

}  // namespace torqcalltest

#endif  // TORQCALLDRIVE_H
