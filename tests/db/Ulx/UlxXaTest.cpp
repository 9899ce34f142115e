// The XA layer without a server: the open-string parse, the code names, the
// message log's file and entry, the refusals the client makes itself, and a
// reply that arrives outside an XA exchange.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "UlxTestUtil.h"
#include "cmbEndian.h"
#include "ulnAllocHandle.h"
#include "ulnDbc.h"
#include "ulnEnv.h"
#include "ulnFnContext.h"
#include "ulxMsgLog.h"
#include "ulxProtocol.h"
#include "ulxXa.h"

namespace {

using ulxtest::LogDir;

TEST(UlxMsgLog, OpenStringGivesNameAndDirectory) {
  struct Case {
    const char* mOpen;
    const char* mHome;  // VUVUZURE_HOME, or unset
    std::string mName;
    std::string mDir;
  };
  const std::string sLong(300, 'n');
  const Case sCases[] = {
      {"XA_NAME=app1;XA_LOG_DIR=/tmp;DSN=127.0.0.1;UID=SYS", nullptr, "app1", "/tmp"},
      {"DSN=h;XA_LOG_DIR=/var/log/xa", nullptr, "NULL", "/var/log/xa"},
      {"DSN=h;XA_NAME=tm", "/opt/vz", "tm", "/opt/vz/trc"},
      {"", nullptr, "NULL", "."},
      {nullptr, "/opt/vz", "NULL", "/opt/vz/trc"},
      {"xa_name=lower;Xa_Log_Dir=/x", nullptr, "NULL", "."},             // keys are case-sensitive
      {"XA_NAME=first;XA_NAME=second", nullptr, "first", "."},           // the first occurrence counts
      {"XA_NAME=;XA_LOG_DIR=", nullptr, "", ""},                         // present but empty
  };
  for (const Case& c : sCases) {
    ulxtest::ScopedHome sHome(c.mHome);
    ulxMsgLog sLog;
    ulxMsgLogInitialize(&sLog);
    ulxMsgLogParseOpenStr(&sLog, c.mOpen);
    EXPECT_EQ(c.mName, sLog.mXaName) << (c.mOpen != nullptr ? c.mOpen : "(null)");
    EXPECT_EQ(c.mDir, sLog.mLogDir) << (c.mOpen != nullptr ? c.mOpen : "(null)");
  }
  // Values are cut at 255 and 1023 characters.
  ulxMsgLog sLog;
  const std::string sLongDir(2000, 'd');
  ulxMsgLogParseOpenStr(&sLog, ("XA_NAME=" + sLong + ";XA_LOG_DIR=" + sLongDir).c_str());
  EXPECT_EQ(std::string(255, 'n'), sLog.mXaName);
  EXPECT_EQ(std::string(1023, 'd'), sLog.mLogDir);
  ulxMsgLogSetXaName(&sLog, "other");
  EXPECT_STREQ("other", sLog.mXaName);
  ulxMsgLogSetXaName(&sLog, nullptr);
  EXPECT_STREQ("other", sLog.mXaName);
  ulxMsgLogSetXaName(&sLog, sLong.c_str());
  EXPECT_EQ(std::string(255, 'n'), sLog.mXaName);
  ulxMsgLogInitialize(&sLog);
  EXPECT_STREQ("", sLog.mXaName);
  EXPECT_STREQ("", sLog.mLogDir);
}

TEST(UlxMsgLog, CodeNamesCoverTheTableAndNothingBeyond) {
  const std::vector<std::string> sTable = {
      "XAER_OUTSIDE", "XAER_DUPID", "XAER_RMFAIL", "XAER_PROTO", "XAER_INVAL", "XAER_NOTA", "XAER_RMERR",
      "XAER_AYNC",    "NONE",       "XA_OK",       "NONE",       "NONE",       "XA_RDONLY", "XA_RETRY",
      "XA_HEURMIX",   "XA_HEURRB",  "XA_HEURCOM",  "XA_HEURHAZ", "XA_NOMIGRATE"};
  for (int sCode = -9; sCode <= 9; sCode++) {
    EXPECT_EQ(sTable[static_cast<size_t>(sCode + 9)], ulxXaReturnStr(sCode)) << sCode;
  }
  // Codes a server may send beyond the table (the rollback codes from 100)
  // are named NONE, never read outside it.
  for (int sCode : {-10, 10, 100, 107, INT_MIN, INT_MAX}) {
    EXPECT_STREQ("NONE", ulxXaReturnStr(sCode)) << sCode;
  }
}

TEST(UlxMsgLog, EntryGoesToTheDailyFileOfTheXaName) {
  LogDir sDir;
  ulxMsgLog sLog;
  ulxMsgLogParseOpenStr(&sLog, ("XA_NAME=app1;XA_LOG_DIR=" + sDir.mPath + ";DSN=x").c_str());
  ASSERT_EQ(0, ulxLogTrace(&sLog, 42, "ulxXaCommit", ulxXaReturnStr(XAER_NOTA), 0x3104A, "no such branch"));
  ASSERT_EQ(0, ulxLogTrace(&sLog, -1, "ulxXaOpen", ulxXaReturnStr(XAER_RMERR), 0, "protocol error"));
  EXPECT_EQ(std::vector<std::string>{sDir.todaysName("app1")}, sDir.files());
  const std::string sText = sDir.read("app1");
  const std::string sPid = std::to_string(getpid());
  const std::regex sExpected("[0-2][0-9][0-5][0-9][0-6][0-9]\\." + sPid +
                             "\\.42:\nulxXaCommit     : XAER_NOTA : \\[ERR-3104A\\] no such branch\n\n"
                             "[0-2][0-9][0-5][0-9][0-6][0-9]\\." + sPid +
                             "\\.-1:\nulxXaOpen     : XAER_RMERR : \\[ERR-00000\\] protocol error\n\n");
  EXPECT_TRUE(std::regex_match(sText, sExpected)) << sText;

  // A directory that cannot be written drops the entry.
  ulxMsgLogParseOpenStr(&sLog, ("XA_LOG_DIR=" + sDir.mPath + "/missing").c_str());
  EXPECT_EQ(-1, ulxLogTrace(&sLog, 1, "ulxXaEnd", "XA_OK", 0, "x"));
}

TEST(UlxMsgLog, WithoutKeysOrHomeTheNullNameLogsInTheCurrentDirectory) {
  LogDir sDir;
  ulxtest::ScopedHome sHome(nullptr);
  char sOld[4096];
  ASSERT_NE(nullptr, getcwd(sOld, sizeof(sOld)));
  ASSERT_EQ(0, chdir(sDir.mPath.c_str()));
  ulxMsgLog sLog;
  ulxMsgLogParseOpenStr(&sLog, "DSN=127.0.0.1;UID=SYS;PWD=MANAGER");
  const acp_sint32_t sRc = ulxLogTrace(&sLog, 3, "ulxXaStart", "XAER_PROTO", 0, "state transition error");
  ASSERT_EQ(0, chdir(sOld));
  EXPECT_EQ(0, sRc);
  EXPECT_EQ(std::vector<std::string>{sDir.todaysName("NULL")}, sDir.files());
}

// Refusals the client makes before any exchange: records are put in the
// list directly, without handles (an exchange would answer XAER_RMERR).
class UlxRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, ulxAddConnection(1, &mConn, 0));
    ulxMsgLogParseOpenStr(&mConn->mMsgLog, ("XA_NAME=r;XA_LOG_DIR=" + mDir.mPath).c_str());
  }
  void TearDown() override { ulxtest::dropAllXaConnections(); }
  std::string log() { return mDir.read("r"); }
  LogDir mDir;
  ulxConn* mConn = nullptr;
  XID mXid = ulxtest::xid(1);
};

TEST_F(UlxRefusal, AsyncModeAndUnknownRmidComeFirst) {
  XID sXids[2];
  struct Op {
    const char* mName;
    std::function<acp_sint32_t(acp_sint32_t, long)> mCall;
  };
  const std::vector<Op> sOps = {
      {"close", [&](acp_sint32_t r, long f) { return ulxXaClose("", r, f); }},
      {"start", [&](acp_sint32_t r, long f) { return ulxXaStart(&mXid, r, f); }},
      {"end", [&](acp_sint32_t r, long f) { return ulxXaEnd(&mXid, r, f); }},
      {"prepare", [&](acp_sint32_t r, long f) { return ulxXaPrepare(&mXid, r, f); }},
      {"commit", [&](acp_sint32_t r, long f) { return ulxXaCommit(&mXid, r, f); }},
      {"rollback", [&](acp_sint32_t r, long f) { return ulxXaRollback(&mXid, r, f); }},
      {"forget", [&](acp_sint32_t r, long f) { return ulxXaForget(&mXid, r, f); }},
      {"recover", [&](acp_sint32_t r, long f) { return ulxXaRecover(sXids, 2, r, f); }},
      {"heuristic", [&](acp_sint32_t r, long f) { return ulxXaHeuristicCompleted(&mXid, r, f); }},
  };
  for (const Op& o : sOps) {
    EXPECT_EQ(XAER_ASYNC, o.mCall(1, TMASYNC)) << o.mName;
    EXPECT_EQ(XAER_ASYNC, o.mCall(99, -1)) << o.mName;  // a negative flags value has the bit too
    EXPECT_EQ(XAER_PROTO, o.mCall(99, TMNOFLAGS)) << o.mName;
  }
  EXPECT_EQ(XAER_ASYNC, ulxXaOpen("DSN=x", 5, TMASYNC));
  EXPECT_EQ(XAER_ASYNC, ulxXaComplete(nullptr, nullptr, 1, 0));
  ulxConn* sFound = nullptr;
  EXPECT_EQ(-1, ulxFindConnection(5, &sFound));
  EXPECT_EQ(ulxConnStatus_DISCONNECTED, ulxConnGetStatus(mConn));
  EXPECT_EQ("", log());  // none of these is logged
}

TEST_F(UlxRefusal, StateAndXidChecksAreLoggedUnderTheOperation) {
  // Status 0: every branch operation is a protocol error.
  EXPECT_EQ(XAER_PROTO, ulxXaStart(&mXid, 1, 0));
  EXPECT_EQ(XAER_PROTO, ulxXaHeuristicCompleted(&mXid, 1, 0));
  XID sXids[4];
  EXPECT_EQ(XAER_PROTO, ulxXaRecover(sXids, 4, 1, TMSTARTRSCAN));
  // Commit, rollback and forget check the XID before the status.
  XID sBad = ulxtest::xid(2);
  sBad.gtrid_length = 64;
  sBad.bqual_length = 65;
  EXPECT_EQ(XAER_NOTA, ulxXaCommit(&sBad, 1, 0));
  ulxConnSetConn(mConn);
  EXPECT_EQ(XAER_NOTA, ulxXaRollback(&sBad, 1, 0));
  EXPECT_EQ(XAER_NOTA, ulxXaForget(&sBad, 1, 0));
  sBad.bqual_length = 64;  // 128 in all names a transaction: it would go to the server
  EXPECT_EQ(XAER_RMERR, ulxXaCommit(&sBad, 1, 0));
  // Recover's options.
  EXPECT_EQ(XAER_INVAL, ulxXaRecover(sXids, -1, 1, TMSTARTRSCAN));
  EXPECT_EQ(XAER_INVAL, ulxXaRecover(nullptr, 4, 1, TMSTARTRSCAN));
  EXPECT_EQ(XAER_INVAL, ulxXaRecover(sXids, 4, 1, TMNOFLAGS));
  EXPECT_EQ(XAER_INVAL, ulxXaRecover(sXids, 4, 1, TMENDRSCAN));
  // Close while active keeps the connection.
  ulxConnSetActive(mConn);
  EXPECT_EQ(XAER_PROTO, ulxXaClose(nullptr, 1, 0));
  ulxConn* sFound = nullptr;
  ASSERT_EQ(0, ulxFindConnection(1, &sFound));
  EXPECT_EQ(ulxConnStatus_ACTIVE, ulxConnGetStatus(sFound));

  const std::vector<std::string> sEntries = ulxtest::entries(log());
  const std::vector<std::string> sExpected = {
      "ulxXaStart     : XAER_PROTO : [ERR-00000] state transition error",
      "ulxHeuristicCompleted     : XAER_PROTO : [ERR-00000] state transition error",
      "ulxXaRecover     : XAER_PROTO : [ERR-00000] state transition error",
      "ulxXaCommit     : XAER_NOTA : [ERR-00000] the specified XID does not exist",
      "ulxXaRollback     : XAER_NOTA : [ERR-00000] the specified XID does not exist",
      "ulxXaForget     : XAER_NOTA : [ERR-00000] the specified XID does not exist",
      "ulxXaCommit     : XAER_RMERR : [ERR-00000] protocol error",
      "ulxXaRecover     : XAER_INVAL : [ERR-00000] invalid options",
      "ulxXaRecover     : XAER_INVAL : [ERR-00000] invalid options",
      "ulxXaRecover     : XAER_INVAL : [ERR-00000] TMSTARTRSCAN not set",
      "ulxXaRecover     : XAER_INVAL : [ERR-00000] TMSTARTRSCAN not set",
      "ulxXaClose     : XAER_PROTO : [ERR-00000] state transition error",
  };
  EXPECT_EQ(sExpected, sEntries);
}

// A list whose header could not be made fails every operation as the
// resource manager's error, never as the caller's.
TEST(UlxNoList, EveryOperationAnswersRmErr) {
  ASSERT_EQ(ACP_TRUE, ulxConnectionListReady());
  ulxConn* sHeader = gUlxConnectionHeader;
  gUlxConnectionHeader = nullptr;  // the state a failed first use leaves
  XID sXid = ulxtest::xid(1);
  XID sXids[2];
  const acp_sint32_t sCodes[] = {
      ulxXaOpen("DSN=127.0.0.1;PORT_NO=1", 1, 0), ulxXaClose("", 1, 0),      ulxXaStart(&sXid, 1, 0),
      ulxXaEnd(&sXid, 1, 0),                      ulxXaPrepare(&sXid, 1, 0), ulxXaCommit(&sXid, 1, 0),
      ulxXaRollback(&sXid, 1, 0),                 ulxXaForget(&sXid, 1, 0),  ulxXaHeuristicCompleted(&sXid, 1, 0),
      ulxXaRecover(sXids, 2, 1, TMSTARTRSCAN)};
  const acp_bool_t sReady = ulxConnectionListReady();
  gUlxConnectionHeader = sHeader;
  EXPECT_EQ(ACP_FALSE, sReady);
  for (acp_sint32_t sCode : sCodes) {
    EXPECT_EQ(XAER_RMERR, sCode);
  }
  EXPECT_EQ(XAER_ASYNC, ulxXaComplete(nullptr, nullptr, 1, 0));
}

// An XA reply that reaches a call which is no XA exchange (a confused
// server) fails that call and is read past whole.
TEST(UlxCallbacks, ReplyOutsideAnExchangeIsAProtocolError) {
  ulnEnv* sEnv = nullptr;
  ulnDbc* sDbc = nullptr;
  ASSERT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&sEnv)));
  ASSERT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_DBC, sEnv, reinterpret_cast<void**>(&sDbc)));
  struct Case {
    std::vector<acp_uint8_t> mBody;  // after the operation code
    ACI_RC (*mCallback)(cmiProtocolContext*, cmiProtocol*, void*, void*);
    ACI_RC mRc;
    acp_uint16_t mCursorAfter;
  };
  std::vector<acp_uint8_t> sResult = {9, 0, 0, 0, 3};
  std::vector<acp_uint8_t> sXid(152, 0x41);
  const Case sCases[] = {
      {sResult, ulxCallbackXaGetResult, ACI_SUCCESS, 5},
      {sXid, ulxCallbackXaXid, ACI_SUCCESS, 152},
      {std::vector<acp_uint8_t>(4, 0), ulxCallbackXaGetResult, ACI_FAILURE, 0},  // cut short
      {std::vector<acp_uint8_t>(151, 0), ulxCallbackXaXid, ACI_FAILURE, 0},
  };
  for (const Case& c : sCases) {
    ulnFnContext sFn;
    ulnInitializeFnContext(&sFn, ULN_FID_NONE, &sDbc->mObj, ULN_OBJ_TYPE_DBC);
    std::vector<acp_uint8_t> sData = c.mBody;
    cmiProtocolContext sPt;
    std::memset(&sPt, 0, sizeof(sPt));
    cmbBlock sBlock = {static_cast<acp_uint16_t>(sData.size()), static_cast<acp_uint16_t>(sData.size()), 0, {},
                       sData.data()};
    sPt.mReadBlock = &sBlock;
    EXPECT_EQ(c.mRc, c.mCallback(&sPt, &sPt.mProtocol, nullptr, &sFn));
    EXPECT_EQ(c.mCursorAfter, sBlock.mCursor);
    EXPECT_EQ(SQL_ERROR, sFn.mSqlReturn);
  }
  ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_DBC, sDbc));
  ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_ENV, sEnv));
}

}  // namespace
