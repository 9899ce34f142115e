// The XA operations against tools/dbsrv as a real process.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "UlnServerUtil.h"
#include "UlxTestUtil.h"
#include "ulnAllocHandle.h"
#include "ulnConnect.h"
#include "ulnConnectAttr.h"
#include "ulnDbc.h"
#include "ulnEnv.h"
#include "ulnFailover.h"
#include "ulnInit.h"
#include "ulnStmt.h"
#include "ulxXa.h"

namespace {

using ulntest::SessionServer;
using ulxtest::LogDir;
using ulxtest::xid;

// What the session callbacks saw (they are called from the thread that
// opens or closes).
std::mutex gSeenMutex;
std::vector<std::tuple<acp_sint32_t, ulnEnv*, ulnDbc*>> gOpened;
int gClosed = 0;
void sOnOpen(acp_sint32_t aRMID, ulnEnv* aEnv, ulnDbc* aDbc) {
  std::lock_guard<std::mutex> sLock(gSeenMutex);
  gOpened.emplace_back(aRMID, aEnv, aDbc);
}
void sOnClose() {
  std::lock_guard<std::mutex> sLock(gSeenMutex);
  gClosed++;
}

class XaServer : public ::testing::Test {
 protected:
  void SetUp() override {
    gOpened.clear();
    gClosed = 0;
    ulxSetCallbackSesConn(sOnOpen);
    ulxSetCallbackSesDisConn(sOnClose);
  }
  void TearDown() override { ulxtest::dropAllXaConnections(); }

  std::string openString(const SessionServer& aServer, const std::string& aMore = "") {
    return "XA_NAME=app1;XA_LOG_DIR=" + mDir.mPath + ";DSN=127.0.0.1;PORT_NO=" + aServer.portText() +
           ";UID=SYS;PWD=MANAGER;TIMEOUT=5;CONNECTION_TIMEOUT=5" + aMore;
  }
  ulxConn* record(acp_sint32_t aRMID) {
    ulxConn* sConn = nullptr;
    (void)ulxFindConnection(aRMID, &sConn);
    return sConn;
  }
  // The XA requests the server saw, without their connection prefix.
  std::vector<std::string> xaRequests(const SessionServer& aServer, int aConn = 1) {
    std::vector<std::string> sOut;
    for (const std::string& s : aServer.requestsOf(aConn)) {
      if (s.compare(0, 2, "Xa") == 0) sOut.push_back(s);
    }
    return sOut;
  }
  std::vector<std::string> logEntries() { return ulxtest::entries(mDir.read("app1")); }

  LogDir mDir;
};

std::string branch(const char* aOp, int aXaOp, int aRmid, long aFlags, int aNumber, int aResult) {
  XID x = xid(aNumber);
  return std::string(aOp) + " xa=" + std::to_string(aXaOp) + " rmid=" + std::to_string(aRmid) +
         " flags=" + std::to_string(aFlags) + " argument=0 format=22612 gtrid=" + std::to_string(x.gtrid_length) +
         " bqual=2 result=" + std::to_string(aResult);
}

TEST_F(XaServer, OpenDrivesBranchesToCommitAndCloses) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  ASSERT_EQ(XA_OK, ulxXaOpen(openString(sServer).c_str(), 3, TMNOFLAGS));
  ulxConn* sConn = record(3);
  ASSERT_NE(nullptr, sConn);
  EXPECT_EQ(ulxConnStatus_CONNECTED, ulxConnGetStatus(sConn));
  EXPECT_STREQ("app1", sConn->mMsgLog.mXaName);
  EXPECT_EQ(mDir.mPath, sConn->mMsgLog.mLogDir);
  EXPECT_STREQ("RMID: 3", sConn->mDbc->mAppInfo);
  EXPECT_EQ(0, sConn->mDbc->mAttrAutoCommit);
  EXPECT_EQ(sConn, sConn->mDbc->mXaConnection);
  ASSERT_EQ(1u, gOpened.size());
  EXPECT_EQ(std::make_tuple(3, sConn->mEnv, sConn->mDbc), gOpened[0]);
  const std::vector<std::string> sLogin = sServer.requestsOf(1);
  EXPECT_NE(sLogin.end(), std::find(sLogin.begin(), sLogin.end(), "PropertySetV2 id=4 length=7 value=RMID: 3"));

  // Two-phase, then one-phase.
  XID a = xid(1), b = xid(2);
  EXPECT_EQ(XA_OK, ulxXaStart(&a, 3, TMNOFLAGS));
  EXPECT_EQ(ulxConnStatus_ACTIVE, ulxConnGetStatus(sConn));
  EXPECT_EQ(XA_OK, ulxXaEnd(&a, 3, TMNOFLAGS));
  EXPECT_EQ(ulxConnStatus_CONNECTED, ulxConnGetStatus(sConn));
  EXPECT_EQ(XA_OK, ulxXaPrepare(&a, 3, TMNOFLAGS));
  EXPECT_EQ(XA_OK, ulxXaCommit(&a, 3, TMNOFLAGS));
  EXPECT_EQ(XA_OK, ulxXaStart(&b, 3, TMNOFLAGS));
  EXPECT_EQ(XA_OK, ulxXaEnd(&b, 3, TMNOFLAGS));
  EXPECT_EQ(XA_OK, ulxXaCommit(&b, 3, TMONEPHASE));
  // The server's codes pass through unchanged, and only a successful start
  // or end moves the status.
  EXPECT_EQ(XAER_NOTA, ulxXaEnd(&a, 3, TMNOFLAGS));  // end before start
  EXPECT_EQ(ulxConnStatus_CONNECTED, ulxConnGetStatus(sConn));
  EXPECT_EQ(XAER_NOTA, ulxXaCommit(&a, 3, TMNOFLAGS));
  EXPECT_EQ(XA_OK, ulxXaStart(&a, 3, TMNOFLAGS));
  EXPECT_EQ(XAER_DUPID, ulxXaStart(&a, 3, TMNOFLAGS));
  EXPECT_EQ(ulxConnStatus_ACTIVE, ulxConnGetStatus(sConn));
  EXPECT_EQ(XA_OK, ulxXaEnd(&a, 3, TMNOFLAGS));
  EXPECT_EQ(XA_OK, ulxXaPrepare(&a, 3, TMNOFLAGS));
  EXPECT_EQ(XA_HEURCOM, ulxXaHeuristicCompleted(&a, 3, TMNOFLAGS));
  EXPECT_EQ(XA_OK, ulxXaForget(&a, 3, TMNOFLAGS));

  const std::vector<std::string> sExpected = {
      "XaOperation xa=1 rmid=3 flags=0 argument=0 result=0",
      branch("XaTransaction", 3, 3, 0, 1, 0),
      branch("XaTransaction", 4, 3, 0, 1, 0),
      branch("XaTransaction", 5, 3, 0, 1, 0),
      branch("XaTransaction", 6, 3, 0, 1, 0),
      branch("XaTransaction", 3, 3, 0, 2, 0),
      branch("XaTransaction", 4, 3, 0, 2, 0),
      branch("XaTransaction", 6, 3, TMONEPHASE, 2, 0),
      branch("XaTransaction", 4, 3, 0, 1, XAER_NOTA),
      branch("XaTransaction", 6, 3, 0, 1, XAER_NOTA),
      branch("XaTransaction", 3, 3, 0, 1, 0),
      branch("XaTransaction", 3, 3, 0, 1, XAER_DUPID),
      branch("XaTransaction", 4, 3, 0, 1, 0),
      branch("XaTransaction", 5, 3, 0, 1, 0),
      branch("XaTransaction", 128, 3, 0, 1, XA_HEURCOM),
      branch("XaTransaction", 8, 3, 0, 1, 0),
  };
  EXPECT_EQ(sExpected, xaRequests(sServer));

  EXPECT_EQ(XA_OK, ulxXaClose("", 3, TMNOFLAGS));
  EXPECT_EQ(1, gClosed);
  EXPECT_EQ(nullptr, record(3));
  const std::vector<std::string> sAll = sServer.requestsOf(1);
  ASSERT_GE(sAll.size(), 2u);
  EXPECT_EQ("XaOperation xa=2 rmid=3 flags=0 argument=0 result=0", sAll[sAll.size() - 2]);
  EXPECT_EQ(0u, sAll.back().find("Disconnect"));
  EXPECT_EQ("", mDir.read("app1"));  // nothing failed, nothing logged
}

TEST_F(XaServer, SecondOpenOfAnRmidIsInvalidAndKeepsTheFirst) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  ASSERT_EQ(XA_OK, ulxXaOpen(openString(sServer).c_str(), 4, TMNOFLAGS));
  ulxConn* sFirst = record(4);
  ulnDbc* sDbc = sFirst->mDbc;
  EXPECT_EQ(XAER_INVAL, ulxXaOpen(openString(sServer).c_str(), 4, TMNOFLAGS));
  EXPECT_EQ(sFirst, record(4));
  EXPECT_EQ(sDbc, sFirst->mDbc);
  EXPECT_EQ(ulxConnStatus_CONNECTED, ulxConnGetStatus(sFirst));
  EXPECT_EQ(1u, gOpened.size());
  XID a = xid(1);
  EXPECT_EQ(XA_OK, ulxXaStart(&a, 4, TMNOFLAGS));
  EXPECT_TRUE(sServer.requestsOf(2).empty());  // the second open reached no server
}

TEST_F(XaServer, RecoverPagesTwentyFiveXidsAsTenTenFive) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  ASSERT_EQ(XA_OK, ulxXaOpen(openString(sServer).c_str(), 5, TMNOFLAGS));
  std::vector<XID> sPrepared;
  for (int i = 0; i < 25; i++) {
    XID x = xid(100 + i);
    ASSERT_EQ(XA_OK, ulxXaStart(&x, 5, TMNOFLAGS));
    ASSERT_EQ(XA_OK, ulxXaEnd(&x, 5, TMNOFLAGS));
    ASSERT_EQ(XA_OK, ulxXaPrepare(&x, 5, TMNOFLAGS));
    sPrepared.push_back(x);
  }
  // One request serves the whole scan.
  std::vector<XID> sGot;
  XID sPage[10];
  EXPECT_EQ(10, ulxXaRecover(sPage, 10, 5, TMSTARTRSCAN));
  sGot.insert(sGot.end(), sPage, sPage + 10);
  EXPECT_EQ(10, ulxXaRecover(sPage, 10, 5, TMNOFLAGS));
  sGot.insert(sGot.end(), sPage, sPage + 10);
  EXPECT_EQ(5, ulxXaRecover(sPage, 10, 5, TMNOFLAGS));
  sGot.insert(sGot.end(), sPage, sPage + 5);
  EXPECT_EQ(XAER_INVAL, ulxXaRecover(sPage, 10, 5, TMNOFLAGS));
  ASSERT_EQ(25u, sGot.size());
  for (size_t i = 0; i < 25; i++) {
    EXPECT_TRUE(ulxtest::sameXid(sPrepared[i], sGot[i])) << i;
  }
  std::vector<std::string> sRecovers;
  for (const std::string& s : xaRequests(sServer)) {
    if (s.find("xa=9 ") != std::string::npos) sRecovers.push_back(s);
  }
  EXPECT_EQ(std::vector<std::string>{"XaOperation xa=9 rmid=5 flags=16777216 argument=10 result=25"}, sRecovers);

  // TMENDRSCAN closes the scan early; TMENDRSCAN alone opens none.
  EXPECT_EQ(10, ulxXaRecover(sPage, 10, 5, TMSTARTRSCAN | TMENDRSCAN));
  EXPECT_EQ(XAER_INVAL, ulxXaRecover(sPage, 10, 5, TMNOFLAGS));
  EXPECT_EQ(XAER_INVAL, ulxXaRecover(sPage, 10, 5, TMENDRSCAN));
  // A count of 0 hands out nothing and leaves the scan open until TMENDRSCAN.
  EXPECT_EQ(0, ulxXaRecover(nullptr, 0, 5, TMSTARTRSCAN));
  EXPECT_EQ(0, record(5)->mRecoverPosition);
  EXPECT_EQ(0, ulxXaRecover(nullptr, 0, 5, TMENDRSCAN));
  EXPECT_EQ(-1, record(5)->mRecoverPosition);

  for (XID& x : sPrepared) {
    EXPECT_EQ(XA_OK, ulxXaCommit(&x, 5, TMNOFLAGS));
  }
  EXPECT_EQ(0, ulxXaRecover(sPage, 10, 5, TMSTARTRSCAN));
  EXPECT_EQ(XAER_INVAL, ulxXaRecover(sPage, 10, 5, TMNOFLAGS));
  EXPECT_EQ(std::vector<std::string>(4, "ulxXaRecover     : XAER_INVAL : [ERR-00000] TMSTARTRSCAN not set"),
            logEntries());
}

// XIDs beyond the count the result announced are a protocol error: none is
// written past the slots, the scan stays closed and the link stays in step.
TEST_F(XaServer, XidsBeyondTheAnnouncedCountFailTheRecover) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start({"xaextra=3"}));
  ASSERT_EQ(XA_OK, ulxXaOpen(openString(sServer).c_str(), 6, TMNOFLAGS));
  XID a = xid(1), b = xid(2);
  for (XID* x : {&a, &b}) {
    ASSERT_EQ(XA_OK, ulxXaStart(x, 6, TMNOFLAGS));
    ASSERT_EQ(XA_OK, ulxXaEnd(x, 6, TMNOFLAGS));
    ASSERT_EQ(XA_OK, ulxXaPrepare(x, 6, TMNOFLAGS));
  }
  XID sPage[10];
  EXPECT_EQ(XAER_RMERR, ulxXaRecover(sPage, 10, 6, TMSTARTRSCAN));
  EXPECT_EQ(-1, record(6)->mRecoverPosition);
  EXPECT_EQ(nullptr, record(6)->mRecoveredXIDs);
  EXPECT_EQ(XAER_INVAL, ulxXaRecover(sPage, 10, 6, TMNOFLAGS));
  EXPECT_EQ(XA_OK, ulxXaCommit(&a, 6, TMNOFLAGS));
  EXPECT_EQ(XA_OK, ulxXaRollback(&b, 6, TMNOFLAGS));
  const std::vector<std::string> sEntries = logEntries();
  ASSERT_FALSE(sEntries.empty());
  EXPECT_EQ("ulxXaRecover     : XAER_RMERR : [ERR-51039] Internal Error : Invalid Protocol. (ulxCallbackXaXid)",
            sEntries[0]);
}

TEST_F(XaServer, CloseWhileActiveIsRefusedAndKeepsTheConnection) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  ASSERT_EQ(XA_OK, ulxXaOpen(openString(sServer).c_str(), 7, TMNOFLAGS));
  XID a = xid(1);
  ASSERT_EQ(XA_OK, ulxXaStart(&a, 7, TMNOFLAGS));
  EXPECT_EQ(XAER_PROTO, ulxXaClose("", 7, TMNOFLAGS));
  ulxConn* sConn = record(7);
  ASSERT_NE(nullptr, sConn);
  EXPECT_EQ(ulxConnStatus_ACTIVE, ulxConnGetStatus(sConn));
  EXPECT_EQ(1, sConn->mDbc->mIsConnected);
  EXPECT_EQ(0, gClosed);
  EXPECT_EQ(std::vector<std::string>{"ulxXaClose     : XAER_PROTO : [ERR-00000] state transition error"},
            logEntries());
  // The branch goes on and the connection closes once it ended.
  EXPECT_EQ(XA_OK, ulxXaEnd(&a, 7, TMNOFLAGS));
  EXPECT_EQ(XA_OK, ulxXaRollback(&a, 7, TMNOFLAGS));
  EXPECT_EQ(XA_OK, ulxXaClose("", 7, TMNOFLAGS));
  EXPECT_EQ(1, gClosed);
  EXPECT_EQ(nullptr, record(7));
}

// Failed exchanges and connects are logged with the connection's first
// diagnostic: its native code and its message.
TEST_F(XaServer, FailuresAreLoggedWithTheServersError) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start({"error=63:0x31001000"}));
  std::string sWrong = openString(sServer);
  sWrong.replace(sWrong.find("PWD=MANAGER"), 11, "PWD=WRONG");
  EXPECT_EQ(XAER_RMERR, ulxXaOpen(sWrong.c_str(), 8, TMNOFLAGS));
  EXPECT_EQ(nullptr, record(8));
  EXPECT_TRUE(gOpened.empty());

  ASSERT_EQ(XA_OK, ulxXaOpen(openString(sServer).c_str(), 8, TMNOFLAGS));
  XID a = xid(1);
  EXPECT_EQ(XAER_RMERR, ulxXaStart(&a, 8, TMNOFLAGS));  // answered with an ErrorResult
  EXPECT_EQ(ulxConnStatus_CONNECTED, ulxConnGetStatus(record(8)));

  const std::vector<std::string> sEntries = logEntries();
  ASSERT_EQ(2u, sEntries.size());
  EXPECT_EQ(0u, sEntries[0].find("ulxXaOpen     : XAER_RMERR : [ERR-4102D] ")) << sEntries[0];
  EXPECT_EQ("ulxXaStart     : XAER_RMERR : [ERR-31001] Scripted error.", sEntries[1]);
  // The entry's head: time, process id and rmid.
  const std::string sText = mDir.read("app1");
  EXPECT_EQ(6u, sText.find("." + std::to_string(getpid()) + ".8:\n")) << sText;
}

// An open the server answers with another code than XA_OK keeps its record,
// disconnected; a code outside the table (rollback codes start at 100)
// passes through.
TEST_F(XaServer, OpenRefusedByTheServerKeepsADisconnectedRecord) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start({"xacode=1:100"}));
  EXPECT_EQ(100, ulxXaOpen(openString(sServer).c_str(), 13, TMNOFLAGS));
  ulxConn* sConn = record(13);
  ASSERT_NE(nullptr, sConn);
  EXPECT_EQ(ulxConnStatus_DISCONNECTED, ulxConnGetStatus(sConn));
  EXPECT_TRUE(gOpened.empty());
  XID a = xid(1);
  EXPECT_EQ(XAER_PROTO, ulxXaStart(&a, 13, TMNOFLAGS));
  EXPECT_EQ(XA_OK, ulxXaClose("", 13, TMNOFLAGS));
  EXPECT_EQ(nullptr, record(13));
  EXPECT_EQ(std::vector<std::string>{"ulxXaStart     : XAER_PROTO : [ERR-00000] state transition error"},
            logEntries());
}

TEST_F(XaServer, SessionCallbacksLearnOfOpenedConnections) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  ASSERT_EQ(XA_OK, ulxXaOpen(openString(sServer).c_str(), 9, TMNOFLAGS));
  ASSERT_EQ(XA_OK, ulxXaOpen(openString(sServer).c_str(), 10, TMNOFLAGS));
  ASSERT_EQ(2u, gOpened.size());
  // A runtime that starts later asks for the connections already open,
  // newest first.
  gOpened.clear();
  ASSERT_EQ(0, ulnLoadOpenedXaConnections2APRE());
  ASSERT_EQ(2u, gOpened.size());
  EXPECT_EQ(std::make_tuple(10, record(10)->mEnv, record(10)->mDbc), gOpened[0]);
  EXPECT_EQ(std::make_tuple(9, record(9)->mEnv, record(9)->mDbc), gOpened[1]);
  EXPECT_EQ(XA_OK, ulxXaClose("", 9, TMNOFLAGS));
  EXPECT_EQ(XA_OK, ulxXaClose("", 10, TMNOFLAGS));
  EXPECT_EQ(2, gClosed);
}

// An application handle bound to an XA connection by attribute works
// through that connection.
TEST_F(XaServer, AttributesBindAConnectionHandle) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  ASSERT_EQ(XA_OK, ulxXaOpen(openString(sServer).c_str(), 11, TMNOFLAGS));
  ASSERT_EQ(XA_OK, ulxXaOpen(openString(sServer).c_str(), 12, TMNOFLAGS));
  ulnEnv* sEnv = nullptr;
  ASSERT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&sEnv)));
  ulnDbc* sByRmid = nullptr;
  ulnDbc* sByFirst = nullptr;
  ulnDbc* sUnbound = nullptr;
  for (ulnDbc** d : {&sByRmid, &sByFirst, &sUnbound}) {
    ASSERT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_DBC, sEnv, reinterpret_cast<void**>(d)));
  }
  // 2022: the XA connection of that rmid; 1208 with 1: the first (newest).
  EXPECT_EQ(SQL_SUCCESS, ulnSetConnectAttr(sByRmid, 2022, reinterpret_cast<void*>(11), 0));
  EXPECT_EQ(SQL_SUCCESS, ulnSetConnectAttr(sByFirst, 1208, reinterpret_cast<void*>(1), 0));
  EXPECT_EQ(record(11), sByRmid->mXaConnection);
  EXPECT_EQ(record(12), sByFirst->mXaConnection);
  // No such rmid, and an XA connection's own handle: HY011.
  EXPECT_EQ(SQL_ERROR, ulnSetConnectAttr(sUnbound, 2022, reinterpret_cast<void*>(99), 0));
  EXPECT_EQ("HY011", ulntest::diagOf(SQL_HANDLE_DBC, sUnbound).mState);
  EXPECT_EQ(SQL_ERROR, ulnSetConnectAttr(record(12)->mDbc, 2022, reinterpret_cast<void*>(11), 0));
  EXPECT_EQ("HY011", ulntest::diagOf(SQL_HANDLE_DBC, record(12)->mDbc).mState);

  // Connect succeeds at once, sending nothing; attributes are the XA
  // connection's; statements belong to it.
  const size_t sBefore = sServer.requests().size();
  EXPECT_EQ(SQL_SUCCESS, ulnConnect(sByRmid, "nowhere", SQL_NTS, "U", SQL_NTS, "P", SQL_NTS));
  EXPECT_EQ(sBefore, sServer.requests().size());
  acp_char_t sText[64] = {};
  acp_sint32_t sLength = 0;
  EXPECT_EQ(SQL_SUCCESS, ulnGetConnectAttr(sByRmid, 2008, sText, sizeof(sText), &sLength));
  EXPECT_STREQ("RMID: 11", sText);
  ulnStmt* sStmt = nullptr;
  ASSERT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_STMT, sByRmid, reinterpret_cast<void**>(&sStmt)));
  EXPECT_EQ(record(11)->mDbc, sStmt->mParentDbc);
  EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_STMT, sStmt));
  // Autocommit cannot change while the XA connection is inside a branch.
  XID a = xid(1);
  ASSERT_EQ(XA_OK, ulxXaStart(&a, 11, TMNOFLAGS));
  EXPECT_EQ(SQL_ERROR, ulnSetConnectAttr(sByRmid, 102, reinterpret_cast<void*>(1), 0));
  EXPECT_EQ("HY011", ulntest::diagOf(SQL_HANDLE_DBC, sByRmid).mState);
  ASSERT_EQ(XA_OK, ulxXaEnd(&a, 11, TMNOFLAGS));
  EXPECT_EQ(SQL_SUCCESS, ulnDisconnect(sByRmid));
  EXPECT_EQ(1, record(11)->mDbc->mIsConnected);  // disconnecting the bound handle leaves the XA connection

  // Once the XA connection is closed, the handle bound to it stands for
  // itself again instead of reaching for the freed record.
  ASSERT_EQ(XA_OK, ulxXaClose("", 11, TMNOFLAGS));
  std::memset(sText, 0, sizeof(sText));
  EXPECT_EQ(SQL_SUCCESS, ulnGetConnectAttr(sByRmid, 2008, sText, sizeof(sText), &sLength));
  EXPECT_STREQ("", sText);
  EXPECT_EQ(sByRmid, ulnDbcSwitch(sByRmid));
  EXPECT_EQ(ACP_FALSE, ulnIsXaActive(sByRmid));
  for (ulnDbc* d : {sByRmid, sByFirst, sUnbound}) {
    EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_DBC, d));
  }
  EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_ENV, sEnv));
}

// Session fail-over moves the XA connection to another server and opens
// the XA association there again.
TEST_F(XaServer, SessionFailOverReopensTheXaConnection) {
  SessionServer sA, sB;
  ASSERT_TRUE(sA.start({"sid=10"}));
  ASSERT_TRUE(sB.start({"sid=20"}));
  const std::string sOpen = openString(sA, ";SESSIONFAILOVER=ON;ALTERNATE_SERVERS=(127.0.0.1:" + sB.portText() + ")");
  ASSERT_EQ(XA_OK, ulxXaOpen(sOpen.c_str(), 21, TMNOFLAGS));
  XID a = xid(1);
  ASSERT_EQ(XA_OK, ulxXaStart(&a, 21, TMNOFLAGS));
  sA.kill();
  // The call whose link broke fails; the session is at B, XA-open again.
  EXPECT_EQ(XAER_RMERR, ulxXaEnd(&a, 21, TMNOFLAGS));
  ulxConn* sConn = record(21);
  ASSERT_NE(nullptr, sConn);
  EXPECT_EQ(ulxConnStatus_CONNECTED, ulxConnGetStatus(sConn));
  EXPECT_EQ(20u, sConn->mDbc->mSessionID);
  EXPECT_EQ(std::vector<std::string>{"XaOperation xa=1 rmid=21 flags=0 argument=0 result=0"}, xaRequests(sB));
  const std::vector<std::string> sEntries = logEntries();
  ASSERT_EQ(1u, sEntries.size());
  EXPECT_EQ(0u, sEntries[0].find("ulxXaEnd     : XAER_RMERR : [ERR-51190] Failover success")) << sEntries[0];
  // Work goes on at B.
  XID b = xid(2);
  EXPECT_EQ(XA_OK, ulxXaStart(&b, 21, TMNOFLAGS));
  EXPECT_EQ(XA_OK, ulxXaEnd(&b, 21, TMNOFLAGS));
  EXPECT_EQ(XA_OK, ulxXaCommit(&b, 21, TMONEPHASE));
  EXPECT_EQ(XA_OK, ulxXaClose("", 21, TMNOFLAGS));
}

}  // namespace

namespace {

// When the new server refuses the XA open, the XA connection is not marked
// connected again: the transaction manager sees the failure.
TEST_F(XaServer, RefusedReopenAfterFailOverLeavesTheRecordAlone) {
  SessionServer sA, sB;
  ASSERT_TRUE(sA.start({"sid=10"}));
  ASSERT_TRUE(sB.start({"sid=20", "xacode=1:-3"}));
  const std::string sOpen = openString(sA, ";SESSIONFAILOVER=ON;ALTERNATE_SERVERS=(127.0.0.1:" + sB.portText() + ")");
  ASSERT_EQ(XA_OK, ulxXaOpen(sOpen.c_str(), 22, TMNOFLAGS));
  XID a = xid(1);
  ASSERT_EQ(XA_OK, ulxXaStart(&a, 22, TMNOFLAGS));
  sA.kill();
  EXPECT_EQ(XAER_RMERR, ulxXaEnd(&a, 22, TMNOFLAGS));
  EXPECT_EQ(ulxConnStatus_ACTIVE, ulxConnGetStatus(record(22)));
  EXPECT_EQ(std::vector<std::string>{"XaOperation xa=1 rmid=22 flags=0 argument=0 result=-3"}, xaRequests(sB));
  const std::vector<std::string> sEntries = logEntries();
  ASSERT_EQ(1u, sEntries.size());
  EXPECT_EQ(std::string::npos, sEntries[0].find("Failover success")) << sEntries[0];
}

}  // namespace

namespace {

// Different rmids are driven from different threads at once: each thread's
// exchanges stay on its own connection and the list stays whole.
TEST_F(XaServer, RmidsDrivenInParallel) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  constexpr int kThreads = 4;
  constexpr int kBranches = 10;
  std::vector<int> sFailures(kThreads, 0);
  std::vector<std::thread> sThreads;
  for (int t = 0; t < kThreads; t++) {
    sThreads.emplace_back([&, t] {
      const acp_sint32_t sRmid = 30 + t;
      if (ulxXaOpen(openString(sServer).c_str(), sRmid, TMNOFLAGS) != XA_OK) {
        sFailures[t]++;
        return;
      }
      for (int i = 0; i < kBranches; i++) {
        XID x = xid(t * 100 + i);
        sFailures[t] += ulxXaStart(&x, sRmid, TMNOFLAGS) != XA_OK;
        sFailures[t] += ulxXaEnd(&x, sRmid, TMNOFLAGS) != XA_OK;
        sFailures[t] += ulxXaPrepare(&x, sRmid, TMNOFLAGS) != XA_OK;
      }
      XID sPage[kBranches];
      // The server keeps the branches per rmid: each scan sees its own.
      sFailures[t] += ulxXaRecover(sPage, kBranches, sRmid, TMSTARTRSCAN) != kBranches;
      for (XID& x : sPage) {
        sFailures[t] += ulxXaCommit(&x, sRmid, TMNOFLAGS) != XA_OK;
      }
      sFailures[t] += ulxXaClose("", sRmid, TMNOFLAGS) != XA_OK;
    });
  }
  for (std::thread& s : sThreads) {
    s.join();
  }
  EXPECT_EQ(std::vector<int>(kThreads, 0), sFailures);
  EXPECT_EQ(kThreads, static_cast<int>(gOpened.size()));
  EXPECT_EQ(kThreads, gClosed);
  ulxConn* sFirst = nullptr;
  EXPECT_EQ(-1, ulxGetFirstConnection(&sFirst));
}

}  // namespace
