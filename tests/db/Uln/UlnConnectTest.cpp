// Connecting to the server stand-in (tools/dbsrv as a real process): driver
// connect with the system's string, the login and the connect-time
// properties, disconnect, refusals, broken links, server messages, the block
// edges of the request writers, fail-over over several instances, and the
// Unix-domain, IPC and TLS links.
#include <sys/ipc.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "UlnServerUtil.h"
#include "UlnTestUtil.h"
#include "ulnCommunication.h"
#include "ulnConnect.h"
#include "ulnConnectAttr.h"
#include "ulnFailover.h"
#include "ulnFnContext.h"
#include "ulnLob.h"

namespace {

using ulntest::blocksOf;
using ulntest::diagOf;
using ulntest::headerField;
using ulntest::inChild;
using ulntest::SessionServer;
using ulntest::stateOf;

// Connection string for TCP to the test server on loopback, with the login the default server
// takes and a login timeout of 5.
std::string tcpOf(const SessionServer& aServer) {
  return "DSN=127.0.0.1;PORT_NO=" + aServer.portText() + ";UID=SYS;PWD=MANAGER;TIMEOUT=5";
}

// The application side of a server message and of session fail-over.
struct Recorded {
  // Texts that the server-message callback received, each copied with its given length.
  std::vector<std::string> mMessages;
  // Fail-over events, in the order the callback saw them.
  std::vector<acp_uint32_t> mEvents;
  // What the callback answers to a BEGIN event; every other event gets ULN_FAILOVER_GO.
  acp_uint32_t mAnswerToBegin = ULN_FAILOVER_GO;
};
// Global because the registered callbacks hold its address, and TearDown may disconnect after the
// test body has ended.
Recorded gRecorded;

acp_sint32_t sOnMessage(acp_uint8_t* aMessage, acp_uint32_t aLength, void* aUserData) {
  // The message is taken as aLength bytes, not up to a terminator.
  static_cast<Recorded*>(aUserData)->mMessages.emplace_back(reinterpret_cast<char*>(aMessage), aLength);
  return 0;
}

acp_uint32_t sOnFailover(void* aDbc, void* aAppContext, acp_uint32_t aEvent) {
  (void)aDbc;
  Recorded* sRecorded = static_cast<Recorded*>(aAppContext);
  sRecorded->mEvents.push_back(aEvent);
  // A QUIT answer to BEGIN stops session fail-over, as NoSessionFailOverUnlessAskedFor checks.
  return aEvent == ULN_FAILOVER_EVENT_BEGIN ? sRecorded->mAnswerToBegin : ULN_FAILOVER_GO;
}

// Injected fail-over time: a clock the test sets, sleeps that only count,
// and a fixed "random" value.
acp_sint64_t gNowUs = 1000000000000;
// Pauses between attempts only count up, so retry tests run without waiting.
acp_uint32_t gSleeps = 0;
acp_uint32_t gRandom = 0;
// The fail-over clock, in microseconds, moved by hand in the health-check test.
acp_sint64_t sNow() { return gNowUs; }
void sSleep(acp_uint32_t) { gSleeps++; }
// Returns gRandom whatever bound it is given, so load balancing picks a known server.
acp_uint32_t sRandom(acp_uint32_t) { return gRandom; }

class Connect : public ulntest::Family {
 protected:
  // Each test starts with the fake hooks, no counted pauses and an empty Recorded.
  void SetUp() override {
    Family::SetUp();
    // Saved so that TearDown can put the real hooks back.
    mSavedHooks = gUlnFailoverHooks;
    gUlnFailoverHooks = {sNow, sSleep, sRandom};
    gSleeps = 0;
    gRecorded = Recorded();
  }
  // Extra DBCs are dropped first, then the main one is disconnected if the test left it connected.
  // Only then are the hooks restored, so those disconnects still run with the fake hooks.
  void TearDown() override {
    for (ulnDbc* sDbc : mMoreDbcs) {
      drop(sDbc);
    }
    if (mDbc != nullptr && mDbc->mIsConnected != 0) {
      (void)ulnDisconnect(mDbc);
    }
    gUlnFailoverHooks = mSavedHooks;
    Family::TearDown();
  }
  SQLRETURN driverConnect(ulnDbc* aDbc, const std::string& aString) {
    // Cleared so that a connect which writes no output string leaves it empty.
    mOut[0] = '\0';
    return ulnDriverConnect(aDbc, aString.c_str(), SQL_NTS, mOut, sizeof(mOut), &mOutLength);
  }
  SQLRETURN driverConnect(const std::string& aString) { return driverConnect(mDbc, aString); }
  ulnDbc* anotherDbc() {
    ulnDbc* sDbc = nullptr;
    // Allocated on the fixture's environment and remembered so that TearDown frees it.
    EXPECT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_DBC, mEnv, reinterpret_cast<void**>(&sDbc)));
    mMoreDbcs.push_back(sDbc);
    return sDbc;
  }
  void drop(ulnDbc* aDbc) {
    if (aDbc->mIsConnected != 0) (void)ulnDisconnect(aDbc);
    // Forces state C2 before the free, whatever state the disconnect left behind.
    ulntest::setState(aDbc, ULN_S_C2);
    EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_DBC, aDbc));
  }
  // A call context on aObject whose requests go out on the connection's
  // protocol context.
  ulnFnContext* context(ulnObject* aObject, acp_uint32_t aType) {
    // mFn is reused, so a pointer from an earlier call now sees the new context.
    ulnInitializeFnContext(&mFn, ULN_FID_NONE, aObject, aType);
    (void)ulnInitializeProtocolContext(&mFn, &mDbc->mPtContext);
    return &mFn;
  }
  ulnPtContext* pt() { return &mDbc->mPtContext; }
  // The write offset in the current block. 16 is the header: a block with nothing written shows
  // offset 16.
  acp_uint16_t cursor() { return mDbc->mPtContext.mCmiPtContext.mWriteBlock->mCursor; }

  acp_char_t mOut[1024];
  acp_sint16_t mOutLength = 0;
  ulnFnContext mFn;
  std::vector<ulnDbc*> mMoreDbcs;
  ulnFailoverHooks mSavedHooks;
  // Registered callbacks must outlive the connections (TearDown disconnects).
  ulnFailoverCallbackContext mCallback = {nullptr, &gRecorded, sOnFailover};
  // Server messages go to sOnMessage, with gRecorded as its user data.
  ulnServerMessageCallbackStruct mMessageCallback = {sOnMessage, &gRecorded};
};

// ---- Login ---------------------------------------------------------------

TEST_F(Connect, SystemStringLogsInWithTheConnectTimePropertiesInOrder) {
  SessionServer sServer;
  // The server hands out session id 7 and character set UTF8.
  ASSERT_TRUE(sServer.start({"sid=7", "charset=UTF8"}));
  const std::string sString =
      "DSN=127.0.0.1;CONNTYPE=1;PORT_NO=" + sServer.portText() + ";TIMEOUT=1;CONNECTION_TIMEOUT=2;UID=SYS;PWD=MANAGER";
  // On failure, the DBC's message is printed.
  ASSERT_EQ(SQL_SUCCESS, driverConnect(sString)) << diagOf(SQL_HANDLE_DBC, mDbc).mMessage;
  EXPECT_EQ(1, mDbc->mIsConnected);
  EXPECT_EQ(ULN_S_C4, stateOf(mDbc));
  EXPECT_EQ(1u, mDbc->mLoginTimeout);
  // CONNECTION_TIMEOUT is given in seconds and kept in microseconds, so 2 becomes 2000000.
  EXPECT_EQ(2000000, mDbc->mConnectionTimeoutUs);
  // The output string leaves out PWD, writes TIMEOUT as LOGIN_TIMEOUT, keeps table order and adds
  // the defaults ODBC_VERSION, NLS_USE and NLS_NCHAR_LITERAL_REPLACE.
  EXPECT_EQ(std::string("DSN=127.0.0.1;UID=SYS;ODBC_VERSION=2;NLS_USE=US7ASCII;NLS_NCHAR_LITERAL_REPLACE=0;"
                        "CONNECTION_TIMEOUT=2;LOGIN_TIMEOUT=1;PORT_NO=") +
                sServer.portText() + ";CONNTYPE=1;",
            mOut);

  // The login comes first, then the fixed properties, then one request per connect-time property
  // in this order. Each is a PropertySetV2 where the client has a value to send, or a PropertyGet
  // to learn the server's own.
  const std::vector<std::string> sExpected = {
      "ConnectEx db= user=SYS password=MANAGER mode=0",
      "PropertySetV2 id=0 length=9 value=6.5.1.1.2",
      "PropertySetV2 id=1 value=1970329131941891",  // 0x0007000100000003
      "PropertySetV2 id=2 value=" + std::to_string(getpid()),
      "PropertySetV2 id=3 length=8 value=CLI-64LE",
      "PropertySetV2 id=5 length=8 value=US7ASCII",
      "PropertyGet id=22",
      "PropertySetV2 id=19 value=0",
      "PropertyGet id=20",
      "PropertyGet id=21",
      "PropertyGet id=16",
      "PropertyGet id=6",
      "PropertyGet id=7",
      "PropertyGet id=9",
      "PropertyGet id=11",
      "PropertyGet id=13",
      "PropertyGet id=25",
      "PropertyGet id=15",
      "PropertyGet id=14",
      "PropertyGet id=12",
      "PropertyGet id=10",
      "PropertyGet id=18",
      "PropertyGet id=29",
      "PropertyGet id=30",
      "PropertyGet id=8"};
  // requestsOf(1) is what the first connection sent.
  EXPECT_EQ(sExpected, sServer.requestsOf(1));

  // The server's answers are kept; the session id is adopted and goes out
  // in the headers of later requests.
  EXPECT_EQ(7u, mDbc->mSessionID);
  // The national set comes back as UTF16 with its own module, though the server was given only
  // charset=UTF8.
  EXPECT_STREQ("UTF8", mDbc->mNlsCharacterset);
  ASSERT_NE(nullptr, mDbc->mCharsetLangModule);
  EXPECT_STREQ("UTF16", mDbc->mNlsNcharCharacterset);
  ASSERT_NE(nullptr, mDbc->mWcharCharsetLangModule);
  // This and the values below come from the server's answers to the PropertyGet requests.
  EXPECT_STREQ("7.3.0.0.1", mDbc->mServerPackageVersion);
  EXPECT_STREQ("YYYY/MM/DD HH:MI:SS", mDbc->mDateFormat);
  EXPECT_EQ(1, mDbc->mAttrAutoCommit);
  EXPECT_EQ(600u, mDbc->mQueryTimeout);
  EXPECT_EQ(2u, mDbc->mTxnIsolation);  // server 0: read committed
  EXPECT_EQ(1024u, mDbc->mStackSize);
  EXPECT_EQ(8192u, mDbc->mLobCacheThreshold);
  EXPECT_EQ(0, mDbc->mDeferPrepares);
  EXPECT_EQ(0, mDbc->mSslVerify);
  // SQL_ATTR_QUERY_TIMEOUT (0) on a live session is sent at once, as property 13.
  acp_uint32_t sTimeout = 45;
  ASSERT_EQ(SQL_SUCCESS, ulnSetConnectAttr(mDbc, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(sTimeout)), 0));
  EXPECT_EQ("PropertySetV2 id=13 value=45", sServer.requestsOf(1).back());
  // The session field of each message the server received, in order.
  std::vector<unsigned> sSessions = headerField(sServer, 1, "session");
  ASSERT_GE(sSessions.size(), 3u);
  EXPECT_EQ(0u, sSessions[1]);      // the login message
  EXPECT_EQ(7u, sSessions.back());  // after it

  // Disconnect sends option 0, releases the link and returns the DBC to C2.
  ASSERT_EQ(SQL_SUCCESS, ulnDisconnect(mDbc));
  EXPECT_EQ("Disconnect option=0", sServer.requestsOf(1).back());
  EXPECT_EQ(0, mDbc->mIsConnected);
  EXPECT_EQ(nullptr, mDbc->mLink);
  EXPECT_EQ(ULN_S_C2, stateOf(mDbc));

  // A second connect with another CONNTYPE keeps the first one (TCP): a
  // Unix-domain socket could not even be tried without VUVUZURE_HOME.
  ASSERT_EQ(SQL_SUCCESS, driverConnect(sString + ";CONNTYPE=2")) << diagOf(SQL_HANDLE_DBC, mDbc).mMessage;
  // mConnType stays 1, from the first connect string.
  EXPECT_EQ(1, mDbc->mConnType);
  // requestsOf(2) is the second connection, which logs in again.
  EXPECT_EQ("ConnectEx db= user=SYS password=MANAGER mode=0", sServer.requestsOf(2).front());
}

TEST_F(Connect, ConnectTimePropertiesFollowTheAttributes) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  // PRIVILEGE=SYSDBA turns into mode=1 in the login.
  ASSERT_EQ(SQL_SUCCESS, driverConnect(tcpOf(sServer) + ";APP_INFO=demo;DATE_FORMAT=ISO;TIME_ZONE=+09:00;"
                                                        "AUTOCOMMIT=OFF;QUERY_TIMEOUT=1m;STACK_SIZE=2k;DDL_TIMEOUT=5;"
                                                        "MAX_STATEMENTS_PER_SESSION=10;TXN_ISOLATION=REPEATABLE_READ;"
                                                        "LOB_CACHE_THRESHOLD=100;PRIVILEGE=SYSDBA"))
      << diagOf(SQL_HANDLE_DBC, mDbc).mMessage;
  std::vector<std::string> sRequests = sServer.requestsOf(1);
  // Properties given a value now go out as sets. These are APP_INFO (4), even ahead of id 3; the
  // ISO date format spelled out; the time zone; autocommit off as 0; STACK_SIZE 2k as 2048;
  // DDL_TIMEOUT; the statement limit; LOB_CACHE_THRESHOLD; and the isolation. The rest are still
  // asked for.
  const std::vector<std::string> sExpected = {
      "ConnectEx db= user=SYS password=MANAGER mode=1",
      "PropertySetV2 id=0 length=9 value=6.5.1.1.2",
      "PropertySetV2 id=1 value=1970329131941891",
      "PropertySetV2 id=2 value=" + std::to_string(getpid()),
      "PropertySetV2 id=4 length=4 value=demo",
      "PropertySetV2 id=3 length=8 value=CLI-64LE",
      "PropertySetV2 id=5 length=8 value=US7ASCII",
      "PropertyGet id=22",
      "PropertySetV2 id=19 value=0",
      "PropertyGet id=20",
      "PropertyGet id=21",
      "PropertySetV2 id=16 length=10 value=yyyy-mm-dd",
      "PropertySetV2 id=26 length=6 value=+09:00",
      "PropertySetV2 id=6 value=0",
      "PropertyGet id=7",
      "PropertyGet id=9",
      "PropertySetV2 id=11 value=2048",
      "PropertyGet id=13",  // 1m is 60 s, the default: the server's own is asked for
      "PropertySetV2 id=25 value=5",
      "PropertyGet id=15",
      "PropertyGet id=14",
      "PropertyGet id=12",
      "PropertyGet id=10",
      "PropertySetV2 id=23 value=10",
      "PropertyGet id=18",
      "PropertySetV2 id=29 value=100",
      "PropertyGet id=30",
      "PropertySetV2 id=8 value=1"};
  EXPECT_EQ(sExpected, sRequests);
  ASSERT_EQ(SQL_SUCCESS, ulnDisconnect(mDbc));

  // 30 seconds differs from the default, so this time the value is sent.
  ASSERT_EQ(SQL_SUCCESS, driverConnect(tcpOf(sServer) + ";QUERY_TIMEOUT=30"));
  sRequests = sServer.requestsOf(2);
  EXPECT_NE(sRequests.end(), std::find(sRequests.begin(), sRequests.end(), "PropertySetV2 id=13 value=30"));
  // Isolation 0 has no value to send.
  EXPECT_EQ(SQL_ERROR, ulnSetConnectAttr(mDbc, 108, nullptr, 0));
  EXPECT_EQ("HY024", diagOf(SQL_HANDLE_DBC, mDbc).mState);
  // 4 is the REPEATABLE_READ from the first connect string. The isolation outlives the disconnect,
  // and the refused set leaves it alone.
  EXPECT_EQ(4u, mDbc->mTxnIsolation);
}

TEST_F(Connect, SqlConnectTakesServerUserAndPassword) {
  SessionServer sServer;
  // The server accepts only user app with password secret.
  ASSERT_TRUE(sServer.start({"user=app:secret"}));
  // SQLConnect's server name is the address itself; the port comes from
  // the attribute set beforehand.
  ASSERT_EQ(SQL_SUCCESS, ulnSetConnectAttr(mDbc, 2007, reinterpret_cast<void*>(static_cast<uintptr_t>(sServer.mPort)),
                                           0));
  // A null password with SQL_NTS gives HY009.
  EXPECT_EQ(SQL_ERROR, ulnConnect(mDbc, "127.0.0.1", SQL_NTS, "app", SQL_NTS, nullptr, 0));
  EXPECT_EQ("HY009", diagOf(SQL_HANDLE_DBC, mDbc).mState);
  EXPECT_EQ(SQL_ERROR, ulnConnect(mDbc, "127.0.0.1", -5, "app", SQL_NTS, "secret", SQL_NTS));
  EXPECT_EQ("Invalid string or buffer length : -5.", diagOf(SQL_HANDLE_DBC, mDbc).mMessage);
  ASSERT_EQ(SQL_SUCCESS, ulnConnect(mDbc, "127.0.0.1xyz", 9, "app", SQL_NTS, "secret", 6))
      << diagOf(SQL_HANDLE_DBC, mDbc).mMessage;
  // SQLConnect sends the same login form as the driver connect, with an empty db.
  EXPECT_EQ("ConnectEx db= user=app password=secret mode=0", sServer.requestsOf(1).front());
}

TEST_F(Connect, LoginRefusalsAndWarnings) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start({"user=SYS:MANAGER"}));
  // A wrong password is refused with 28000, leaving no link and state C2.
  EXPECT_EQ(SQL_ERROR, driverConnect("DSN=127.0.0.1;PORT_NO=" + sServer.portText() + ";UID=SYS;PWD=WRONG"));
  ulntest::Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("28000", sDiag.mState);
  EXPECT_EQ(0x4102D, sDiag.mNative);
  EXPECT_EQ(0, mDbc->mIsConnected);
  EXPECT_EQ(nullptr, mDbc->mLink);
  EXPECT_EQ(ULN_S_C2, stateOf(mDbc));

  // A server told to report expiry in 7 days: the login succeeds with a 01000 warning, and the
  // connection stays up.
  SessionServer sExpiring;
  ASSERT_TRUE(sExpiring.start({"expire=7"}));
  ASSERT_EQ(SQL_SUCCESS_WITH_INFO, driverConnect(tcpOf(sExpiring)));
  sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("01000", sDiag.mState);
  EXPECT_EQ("The password will expire within 7 day(s).", sDiag.mMessage);
  EXPECT_EQ(1, mDbc->mIsConnected);
}

TEST_F(Connect, RefusedLoginGetsExactlyOneMoreAttempt) {
  // Without another server the second attempt has nowhere to go: the
  // refusal stands and the refusing server saw one login.
  SessionServer sAlone;
  ASSERT_TRUE(sAlone.start({"refuse=5"}));
  EXPECT_EQ(SQL_ERROR, driverConnect(tcpOf(sAlone)));
  ulntest::Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  // The refusal carries the native code ULN_NATIVE_LOGIN_REFUSED.
  EXPECT_EQ(static_cast<acp_sint32_t>(ULN_NATIVE_LOGIN_REFUSED), sDiag.mNative);
  // The server got one request in all, the login, and no second connection was made.
  EXPECT_EQ(1u, sAlone.requestsOf(1).size());
  EXPECT_TRUE(sAlone.requestsOf(2).empty());
  EXPECT_EQ(0, mDbc->mIsConnected);

  // With an alternate server the retry goes there through connection-time
  // fail-over, which names the refusing server.
  SessionServer sRefusing, sOther;
  ASSERT_TRUE(sRefusing.start({"refuse=5"}));
  ASSERT_TRUE(sOther.start());
  ulnDbc* sDbc = anotherDbc();
  // The refusing server is the primary and sOther the only alternate; the connect succeeds at
  // sOther.
  ASSERT_EQ(SQL_SUCCESS, driverConnect(sDbc, tcpOf(sRefusing) + ";ALTERNATE_SERVERS=(127.0.0.1:" +
                                                  sOther.portText() + ")"))
      << diagOf(SQL_HANDLE_DBC, sDbc).mMessage;
  EXPECT_EQ(1u, sRefusing.requestsOf(1).size());
  std::vector<std::string> sRequests = sOther.requestsOf(1);
  EXPECT_EQ("ConnectEx db= user=SYS password=MANAGER mode=0", sRequests.front());
  // Property 24 carries "CTF host:port" of the server that refused, with its byte length.
  const std::string sSource = "CTF 127.0.0.1:" + sRefusing.portText();
  EXPECT_NE(sRequests.end(), std::find(sRequests.begin(), sRequests.end(),
                                       "PropertySetV2 id=24 length=" + std::to_string(sSource.size()) +
                                           " value=" + sSource));
}

TEST_F(Connect, PropertyTheServerDoesNotKnowIsSwitchedOff) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start({"unknown=29"}));
  // The server reports property 29 unknown during the connect.
  ASSERT_EQ(SQL_SUCCESS, driverConnect(tcpOf(sServer))) << diagOf(SQL_HANDLE_DBC, mDbc).mMessage;
  // Switched off: the threshold reads 0 instead of 8192, and both the attribute id and the
  // property id are recorded.
  EXPECT_EQ(0u, mDbc->mLobCacheThreshold);
  EXPECT_EQ(0, ulnConnAttrArrHasId(&mDbc->mUnsupportedProperties, ULN_CONN_ATTR_LOB_CACHE_THRESHOLD));
  EXPECT_EQ(0, ulnConnAttrArrHasPropertyId(&mDbc->mUnsupportedProperties, ULN_PROPERTY_LOB_CACHE_THRESHOLD));
  // Setting it later changes nothing and sends nothing.
  const size_t sBefore = sServer.requestsOf(1).size();
  // 2048 is set by number, with the value carried in the pointer.
  EXPECT_EQ(SQL_SUCCESS, ulnSetConnectAttr(mDbc, 2048, reinterpret_cast<void*>(100), 0));
  EXPECT_EQ(0u, mDbc->mLobCacheThreshold);
  EXPECT_EQ(sBefore, sServer.requestsOf(1).size());
}

// ---- Broken links --------------------------------------------------------

TEST_F(Connect, LinkClosedMidCallEndsTheSession) {
  SessionServer sServer;
  // The server closes the link at a later request, so the next property set runs into the closed
  // link.
  ASSERT_TRUE(sServer.start({"close=81"}));
  ASSERT_EQ(SQL_SUCCESS, driverConnect(tcpOf(sServer)));
  // The failed set reports 08S01 and marks the DBC not connected, though the application never
  // disconnected.
  EXPECT_EQ(SQL_ERROR, ulnSetConnectAttr(mDbc, 0, reinterpret_cast<void*>(30), 0));
  EXPECT_EQ("08S01", diagOf(SQL_HANDLE_DBC, mDbc).mState);
  EXPECT_EQ(0, mDbc->mIsConnected);
  acp_uint32_t sDead = 0;
  EXPECT_EQ(SQL_SUCCESS, ulnGetConnectAttr(mDbc, SQL_ATTR_CONNECTION_DEAD, &sDead, 4, nullptr));
  EXPECT_EQ(1u, sDead);
  // Disconnect on the dead link still succeeds and releases the link.
  EXPECT_EQ(SQL_SUCCESS, ulnDisconnect(mDbc));
  EXPECT_EQ(nullptr, mDbc->mLink);
}

TEST_F(Connect, SilentServerTimesOut) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start({"silence=81"}));
  // TIMEOUT=1 bounds the wait for an answer from the silent server.
  ASSERT_EQ(SQL_SUCCESS, driverConnect("DSN=127.0.0.1;PORT_NO=" + sServer.portText() + ";UID=SYS;PWD=MANAGER;TIMEOUT=1"));
  EXPECT_EQ(SQL_ERROR, ulnSetConnectAttr(mDbc, 0, reinterpret_cast<void*>(30), 0));
  // The expired wait shows as HYT01.
  EXPECT_EQ("HYT01", diagOf(SQL_HANDLE_DBC, mDbc).mState);
}

TEST_F(Connect, DisconnectFromADeadServerSucceeds) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  ASSERT_EQ(SQL_SUCCESS, driverConnect(tcpOf(sServer)));
  acp_uint32_t sDead = 7;
  // Starts at 7, so the 0 written back shows that a live link is reported alive.
  EXPECT_EQ(SQL_SUCCESS, ulnGetConnectAttr(mDbc, SQL_ATTR_CONNECTION_DEAD, &sDead, 4, nullptr));
  EXPECT_EQ(0u, sDead);
  // kill ends the server process before the disconnect.
  sServer.kill();
  EXPECT_EQ(SQL_SUCCESS, ulnDisconnect(mDbc));
  // Not reaching the server during disconnect leaves no record.
  EXPECT_EQ(0, ulntest::diagCount(mDbc));
  EXPECT_EQ(0, mDbc->mIsConnected);
  EXPECT_EQ(ULN_S_C2, stateOf(mDbc));
}

TEST_F(Connect, ServerMessagesReachTheRegisteredCallback) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start({"message=backup starts at noon"}));
  // 1501 registers the callback before the connect; the message arrives during the connect itself.
  ASSERT_EQ(SQL_SUCCESS, ulnSetConnectAttr(mDbc, 1501, &mMessageCallback, 0));
  ASSERT_EQ(SQL_SUCCESS, driverConnect(tcpOf(sServer)));
  EXPECT_EQ(std::vector<std::string>{"backup starts at noon"}, gRecorded.mMessages);
}

// A server length that passes the block's end is refused, never followed.
TEST_F(Connect, TruncatedErrorResultFailsTheRead) {
  SessionServer sServer;
  // The server sends an error result whose length runs past the end of the block.
  ASSERT_TRUE(sServer.start({"truncate=81"}));
  ASSERT_EQ(SQL_SUCCESS, driverConnect(tcpOf(sServer)));
  EXPECT_EQ(SQL_ERROR, ulnSetConnectAttr(mDbc, 0, reinterpret_cast<void*>(30), 0));
  ulntest::Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("HY000", sDiag.mState);
  // The read fails with an internal protocol error that names the callback which saw it.
  EXPECT_EQ("Internal Error : Invalid Protocol. (ulnCallbackErrorResult)", sDiag.mMessage);
}

TEST_F(Connect, ServerErrorOfAPropertySetIsReported) {
  SessionServer sServer;
  // The server answers a later request with the given error code.
  ASSERT_TRUE(sServer.start({"error=81:0x4106E000"}));
  ASSERT_EQ(SQL_SUCCESS, driverConnect(tcpOf(sServer)));
  EXPECT_EQ(SQL_ERROR, ulnSetConnectAttr(mDbc, 0, reinterpret_cast<void*>(30), 0));
  // The server's error is reported with the native code ULN_NATIVE_LOGIN_REFUSED, and the session
  // stays connected.
  EXPECT_EQ(static_cast<acp_sint32_t>(ULN_NATIVE_LOGIN_REFUSED), diagOf(SQL_HANDLE_DBC, mDbc).mNative);
  EXPECT_EQ(1, mDbc->mIsConnected);
}

// ---- Request writers on a live session ------------------------------------

TEST_F(Connect, FixedPartsNeverCrossABlock) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  ASSERT_EQ(SQL_SUCCESS, driverConnect(tcpOf(sServer)));
  // Blocks sent so far, so that only the new ones are compared.
  const size_t sBlocksBefore = blocksOf(sServer, 1).size();

  // 16 + (11 + 32738) + 3 = 32768: the property get fits exactly.
  std::string sText(32738, 'x');
  ulnFnContext* sFn = context(&mDbc->mObj, ULN_OBJ_TYPE_DBC);
  // A PropertySetV2 costs 11 bytes besides its string.
  ASSERT_EQ(0, ulnWritePropertySetV2REQ(sFn, pt(), 24, &sText[0]));
  // A PropertyGet costs 3 bytes.
  ASSERT_EQ(0, ulnWritePropertyGetREQ(sFn, pt(), 22));
  // 32768 is a full block, so the cursor sits at its end.
  EXPECT_EQ(32768, cursor());
  ASSERT_EQ(0, ulnFlushAndReadProtocol(sFn, pt(), mDbc->mConnectionTimeoutUs));
  // One byte more: the full block goes first, not final.
  sText.push_back('x');
  sFn = context(&mDbc->mObj, ULN_OBJ_TYPE_DBC);
  // 16 + 11 + 32739 = 32766 leaves 2 bytes, too few for the 3-byte get.
  ASSERT_EQ(0, ulnWritePropertySetV2REQ(sFn, pt(), 24, &sText[0]));
  ASSERT_EQ(0, ulnWritePropertyGetREQ(sFn, pt(), 22));
  // The set's block was sent, and the get starts a new block after the 16-byte header.
  EXPECT_EQ(16 + 3, cursor());
  ASSERT_EQ(0, ulnFlushAndReadProtocol(sFn, pt(), mDbc->mConnectionTimeoutUs));
  std::vector<std::string> sBlocks = blocksOf(sServer, 1);
  ASSERT_EQ(sBlocksBefore + 3, sBlocks.size());
  // Each entry is the payload size and the final flag. First comes the earlier pair in one full
  // final block (32752 = 32768 - 16), then the set alone, not final, then the get.
  EXPECT_EQ((std::vector<std::string>{"32752/1", "32750/0", "3/1"}),
            std::vector<std::string>(sBlocks.begin() + static_cast<long>(sBlocksBefore), sBlocks.end()));
}

TEST_F(Connect, PropertyStringLimit) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  ASSERT_EQ(SQL_SUCCESS, driverConnect(tcpOf(sServer)));
  // 16 + 11 + 32741 = 32768, the largest string that fits in one block.
  std::string sText(32741, 'p');
  ulnFnContext* sFn = context(&mDbc->mObj, ULN_OBJ_TYPE_DBC);
  ASSERT_EQ(0, ulnWritePropertySetV2REQ(sFn, pt(), 24, &sText[0]));
  ASSERT_EQ(0, ulnFlushAndReadProtocol(sFn, pt(), mDbc->mConnectionTimeoutUs));
  // The logged request starts with the set and its length.
  EXPECT_EQ(0u, sServer.requestsOf(1).back().find("PropertySetV2 id=24 length=32741 "));

  sText.push_back('p');
  sFn = context(&mDbc->mObj, ULN_OBJ_TYPE_DBC);
  // One byte more is refused before anything is written: the cursor stays at the header and no
  // flush is owed.
  EXPECT_EQ(-1, ulnWritePropertySetV2REQ(sFn, pt(), 24, &sText[0]));
  EXPECT_EQ(16, cursor());
  EXPECT_EQ(0, pt()->mNeedFlush);
  ulntest::Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("HY024", sDiag.mState);
  EXPECT_EQ("Invalid attribute value. The string is too long to be used as an attribute value.", sDiag.mMessage);
  EXPECT_EQ(0x51081, sDiag.mNative);
}

TEST_F(Connect, LongStatementTextIsSplitOverThreeBlocks) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  ASSERT_EQ(SQL_SUCCESS, driverConnect(tcpOf(sServer)));
  ulnStmt* sStmt = newStmt();
  ASSERT_NE(nullptr, sStmt);
  // 70000 bytes need three blocks.
  std::string sText(70000, ' ');
  unsigned long sSum = 0;
  // The letters a to z in turn, summed so that the server's checksum shows the text arrived whole.
  for (size_t i = 0; i < sText.size(); i++) {
    sText[i] = static_cast<char>('a' + i % 26);
    sSum += static_cast<unsigned char>(sText[i]);
  }
  const size_t sBlocksBefore = blocksOf(sServer, 1).size();
  ulnFnContext* sFn = context(&sStmt->mObj, ULN_OBJ_TYPE_STMT);
  ASSERT_EQ(0, ulnWritePrepareREQ(sFn, pt(), sText.data(), static_cast<acp_uint32_t>(sText.size()), 0));
  ASSERT_EQ(0, ulnFlushProtocol(sFn, pt()));
  (void)ulnReadProtocol(sFn, pt(), mDbc->mConnectionTimeoutUs);  // the prepare's answer is a later Part's
  std::vector<std::string> sBlocks = blocksOf(sServer, 1);
  // 32752 + 32752 + 4506 = 70010, which is the text plus 10 bytes of fixed fields. Only the last
  // block is final.
  EXPECT_EQ((std::vector<std::string>{"32752/0", "32752/0", "4506/1"}),
            std::vector<std::string>(sBlocks.begin() + static_cast<long>(sBlocksBefore), sBlocks.end()));
  std::vector<std::string> sRequests = sServer.requestsOf(1);
  EXPECT_NE(sRequests.end(), std::find_if(sRequests.begin(), sRequests.end(), [&](const std::string& s) {
              // The logged prepare starts with stmt=0 and carries the length and the sum.
              return s.find("Prepare stmt=0 ") == 0 &&
                     s.find("length=70000 sum=" + std::to_string(sSum) + " ") != std::string::npos;
            }));
}

TEST_F(Connect, ListLimitsAndReplyCounts) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  ASSERT_EQ(SQL_SUCCESS, driverConnect(tcpOf(sServer)));
  // 4093 locators of 8 bytes each.
  std::vector<acp_uint64_t> sLocators(4093, 5);
  ulnFnContext* sFn = context(&mDbc->mObj, ULN_OBJ_TYPE_DBC);
  // 16 + 9 + 8 × 4093 = 32769 runs past the block, so the list is refused before anything is
  // written.
  EXPECT_EQ(-1, ulnWriteLobFreeAllREQ(sFn, pt(), 4093, sLocators.data()));
  EXPECT_EQ(16, cursor());
  EXPECT_EQ("Internal Error : Invalid Protocol. (ulnWriteLobFreeAllREQ)", diagOf(SQL_HANDLE_DBC, mDbc).mMessage);
  sFn = context(&mDbc->mObj, ULN_OBJ_TYPE_DBC);
  ASSERT_EQ(0, ulnWriteLobFreeAllREQ(sFn, pt(), 4092, sLocators.data()));
  // 4092 locators give 32761, which fits.
  EXPECT_EQ(16 + 9 + 8 * 4092, cursor());
  EXPECT_EQ(0, pt()->mNeedReadProtocol);  // no answer on a TCP link
  ASSERT_EQ(0, ulnWritePropertyGetREQ(sFn, pt(), 22));  // one that is answered, to wait for
  ASSERT_EQ(0, ulnFlushAndReadProtocol(sFn, pt(), mDbc->mConnectionTimeoutUs));
  std::vector<std::string> sLogged = sServer.requestsOf(1);
  // The LOB free is the next-to-last request, just before the PropertyGet.
  EXPECT_EQ("LobFreeAll count=4092", sLogged[sLogged.size() - 2]);

  ulnStmt* sStmt = newStmt();
  sFn = context(&sStmt->mObj, ULN_OBJ_TYPE_STMT);
  // A parameter list of 1638 is refused with HY000, and nothing is written.
  EXPECT_EQ(-1, ulnWriteParamInfoSetListREQ(sFn, pt(), 1638));
  EXPECT_EQ(16, cursor());
  EXPECT_EQ("HY000", diagOf(SQL_HANDLE_STMT, sStmt).mState);

  // Execute options 3 to 6 are never answered; 1, 2 and 7 are. Parameter
  // data is answered only on an IPC link.
  for (acp_uint8_t sOption = 1; sOption <= 7; sOption++) {
    sFn = context(&sStmt->mObj, ULN_OBJ_TYPE_STMT);
    ASSERT_EQ(0, ulnWriteExecuteREQ(sFn, pt(), 9, 0, sOption));
    // Options 3 to 6 owe no reply.
    const acp_sint32_t sOwed = sOption >= 3 && sOption <= 6 ? 0 : 1;
    EXPECT_EQ(sOwed, pt()->mNeedReadProtocol) << int(sOption);
    // Parameter data adds no owed reply on this TCP link.
    ASSERT_EQ(0, ulnWriteParamDataInREQ(sFn, pt(), 1));
    EXPECT_EQ(sOwed, pt()->mNeedReadProtocol) << int(sOption);
    ASSERT_EQ(0, ulnFlushProtocol(sFn, pt()));
    (void)ulnReadProtocol(sFn, pt(), mDbc->mConnectionTimeoutUs);  // the execute's answer is a later Part's
  }
  std::vector<std::string> sRequests = sServer.requestsOf(1);
  // The log ends with the last round's requests: the execute with option 7, then its parameter
  // data.
  EXPECT_EQ("Execute stmt=9 row=1 option=7", sRequests[sRequests.size() - 2]);
  EXPECT_EQ("ParamDataIn stmt=0 param=1 length=0 sum=0", sRequests.back());
}

// ---- Fail-over ---------------------------------------------------------------

// A port nobody listens on: a server that was started and stopped.
int deadPort() {
  // A free port: the server's own, after it stopped. Returns 0 if the server could not start.
  SessionServer sServer;
  if (!sServer.start()) return 0;
  const int sPort = sServer.mPort;
  sServer.stop();
  return sPort;
}

TEST_F(Connect, ConnectionTimeFailOverWalksTheAlternates) {
  SessionServer sB, sC;
  ASSERT_TRUE(sB.start());
  ASSERT_TRUE(sC.start());
  const int sDeadPrimary = deadPort();
  const int sDeadAlternate = deadPort();
  ASSERT_NE(0, sDeadPrimary);
  ASSERT_NE(0, sDeadAlternate);
  // A dead primary, then a dead alternate, then B and C, with retry count 2.
  const std::string sString = "DSN=127.0.0.1;PORT_NO=" + std::to_string(sDeadPrimary) +
                              ";UID=SYS;PWD=MANAGER;CONNECTIONRETRYCOUNT=2;ALTERNATE_SERVERS=(127.0.0.1:" +
                              std::to_string(sDeadAlternate) + ",127.0.0.1:" + sB.portText() + ",127.0.0.1:" +
                              sC.portText() + ")";
  ASSERT_EQ(SQL_SUCCESS, driverConnect(sString)) << diagOf(SQL_HANDLE_DBC, mDbc).mMessage;
  // The dead alternate had retry count + 1 attempts: two pauses.
  EXPECT_EQ(2u, gSleeps);
  ASSERT_NE(nullptr, mDbc->mCurrentServer);
  // B is the first alternate that answers.
  EXPECT_EQ(sB.mPort, mDbc->mCurrentServer->mPort);
  const std::string sSource = "CTF 127.0.0.1:" + std::to_string(sDeadPrimary);
  std::vector<std::string> sRequests = sB.requestsOf(1);
  // B is told the fail-over came from the dead primary.
  EXPECT_NE(sRequests.end(), std::find(sRequests.begin(), sRequests.end(),
                                       "PropertySetV2 id=24 length=" + std::to_string(sSource.size()) +
                                           " value=" + sSource));
  // C is never contacted once B answers.
  EXPECT_TRUE(sC.requests().empty());
  EXPECT_EQ(2u, ulnFailOverGetAvailableCount(mDbc));  // B and C; the dead ones wait in the unable list
  ASSERT_EQ(SQL_SUCCESS, ulnDisconnect(mDbc));

  // A connect again rebuilds the alternates instead of adding them twice.
  ASSERT_EQ(SQL_SUCCESS, driverConnect(sString + ";CONNECTIONRETRYCOUNT=0"));
  EXPECT_EQ(2u, gSleeps);  // retry count 0: one attempt, no pause
  // Available plus unable servers make 4, the primary and three alternates, none counted twice.
  acp_uint32_t sServers = ulnFailOverGetAvailableCount(mDbc);
  for (acp_list_node_t* n = mDbc->mUnableServerList.mNext; n != &mDbc->mUnableServerList; n = n->mNext) sServers++;
  EXPECT_EQ(4u, sServers);

  // Without any server that answers, the connect fails with the link error.
  sB.stop();
  sC.stop();
  ulnDbc* sDbc = anotherDbc();
  // A new DBC with B and C down: the connect fails with 08001.
  EXPECT_EQ(SQL_ERROR, driverConnect(sDbc, sString));
  EXPECT_EQ("08001", diagOf(SQL_HANDLE_DBC, sDbc).mState);
}

TEST_F(Connect, LoadBalanceChoosesAmongTheAvailableServers) {
  SessionServer sA, sB, sC;
  ASSERT_TRUE(sA.start());
  ASSERT_TRUE(sB.start());
  ASSERT_TRUE(sC.start());
  // TCP to A with LOADBALANCE on, and B and C as alternates.
  const std::string sString = tcpOf(sA) + ";LOADBALANCE=ON;ALTERNATE_SERVERS=(127.0.0.1:" + sB.portText() +
                              ",127.0.0.1:" + sC.portText() + ")";
  // Alternates in the order written, then the primary.
  const SessionServer* sExpected[] = {&sB, &sC, &sA, &sB};
  for (acp_uint32_t sSeed = 0; sSeed < 4; sSeed++) {
    // Seed 3 lands on B again: the choice is the seed modulo the three servers.
    gRandom = sSeed;
    ulnDbc* sDbc = anotherDbc();
    ASSERT_EQ(SQL_SUCCESS, driverConnect(sDbc, sString)) << sSeed;
    // Each seed gets a fresh DBC.
    EXPECT_EQ(sExpected[sSeed]->mPort, sDbc->mCurrentServer->mPort) << sSeed;
  }
}

TEST_F(Connect, HealthCheckReturnsAFailedServerAfterItsPeriod) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  ulnFnContext sFn;
  ulnInitializeFnContext(&sFn, ULN_FID_NONE, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
  ulnFailOverServer* sRecord = nullptr;
  // A record for the live server, added as the primary.
  ASSERT_EQ(0, ulnFailOverCreateFOServer("127.0.0.1", sServer.mPort, ACP_FALSE, &sRecord, &sFn));
  ulnFailOverAddPrimayServer2Avl(mDbc, sRecord);
  mDbc->mPrimaryServer = sRecord;
  gNowUs = 5000000000;
  // Moving it to the unable list stamps mFailedAt with the hook clock.
  ulnFailOverMoveFromAvlToUnAvl(mDbc, sRecord);
  EXPECT_EQ(gNowUs, sRecord->mFailedAt);
  // No server is left available.
  EXPECT_EQ(0u, ulnFailOverGetAvailableCount(mDbc));

  ulnFailOverServer* sBack = nullptr;
  gNowUs += 29999999;  // HEALTH_CHECK_DURATION is 30 s
  // One microsecond short of 30 s: the call succeeds but returns nothing, and the server is not
  // contacted.
  ASSERT_EQ(0, ulnFailOverTryGetServerFromUnableList(mDbc, &sBack));
  EXPECT_EQ(nullptr, sBack);
  EXPECT_EQ(ACP_FALSE, sRecord->mAvailable);
  EXPECT_TRUE(sServer.requests().empty());
  gNowUs += 1;
  // At exactly 30 s the record comes back and is marked available again.
  ASSERT_EQ(0, ulnFailOverTryGetServerFromUnableList(mDbc, &sBack));
  EXPECT_EQ(sRecord, sBack);
  EXPECT_EQ(ACP_TRUE, sRecord->mAvailable);
  EXPECT_EQ(1u, ulnFailOverGetAvailableCount(mDbc));
}

TEST_F(Connect, SessionFailOverMovesTheSessionAndRenumbersStatements) {
  SessionServer sA, sB;
  // A and B hand out session ids 10 and 20.
  ASSERT_TRUE(sA.start({"sid=10"}));
  ASSERT_TRUE(sB.start({"sid=20"}));
  // 2039 registers the fail-over callback before the connect.
  ASSERT_EQ(SQL_SUCCESS, ulnSetConnectAttr(mDbc, 2039, &mCallback, 0));
  ASSERT_EQ(SQL_SUCCESS, driverConnect(tcpOf(sA) + ";SESSIONFAILOVER=ON;ALTERNATE_SERVERS=(127.0.0.1:" +
                                       sB.portText() + ")"));
  ulnStmt* sStmt = newStmt();
  // The statement id carries the session id in its upper 16 bits.
  EXPECT_EQ(10u, sStmt->mStmtCID >> 16);
  sA.kill();
  // The interrupted call still fails, but its HY000 message reports a successful fail-over.
  EXPECT_EQ(SQL_ERROR, ulnSetConnectAttr(mDbc, 0, reinterpret_cast<void*>(30), 0));
  ulntest::Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("HY000", sDiag.mState);
  EXPECT_EQ(0u, sDiag.mMessage.find("Failover success (ERR-")) << sDiag.mMessage;
  // BEGIN is answered with GO, then COMPLETED follows.
  EXPECT_EQ((std::vector<acp_uint32_t>{ULN_FAILOVER_EVENT_BEGIN, ULN_FAILOVER_EVENT_COMPLETED}), gRecorded.mEvents);
  // The driver filled in the DBC of the callback context.
  EXPECT_EQ(mDbc, mCallback.mDbc);
  EXPECT_EQ(1, mDbc->mIsConnected);
  EXPECT_EQ(20u, mDbc->mSessionID);
  // The statement was renumbered with B's session id.
  EXPECT_EQ(20u, sStmt->mStmtCID >> 16);
  // Session fail-over sends "STF" with the server it moved to, unlike "CTF", which names the
  // server that failed.
  const std::string sSource = "STF 127.0.0.1:" + sB.portText();
  std::vector<std::string> sRequests = sB.requestsOf(1);
  EXPECT_NE(sRequests.end(), std::find(sRequests.begin(), sRequests.end(),
                                       "PropertySetV2 id=24 length=" + std::to_string(sSource.size()) +
                                           " value=" + sSource));
  // The session goes on at B.
  EXPECT_EQ(SQL_SUCCESS, ulnSetConnectAttr(mDbc, 0, reinterpret_cast<void*>(31), 0));
  // Later requests go to B.
  EXPECT_EQ("PropertySetV2 id=13 value=31", sB.requestsOf(1).back());
}

TEST_F(Connect, NoSessionFailOverUnlessAskedFor) {
  // Each case kills A and expects 08S01 with B untouched; mEvents lists the callback events
  // expected.
  struct Case {
    const char* mName;
    const char* mSetting;
    acp_uint32_t mAnswer;
    std::vector<acp_uint32_t> mEvents;
  } sCases[] = {
      {"session fail-over off", "", ULN_FAILOVER_GO, {}},
      {"callback says quit", ";SESSIONFAILOVER=ON", ULN_FAILOVER_QUIT, {ULN_FAILOVER_EVENT_BEGIN}},
  };
  for (const Case& c : sCases) {
    SessionServer sA, sB;
    ASSERT_TRUE(sA.start());
    ASSERT_TRUE(sB.start());
    // A fresh record per case, holding that case's answer to BEGIN.
    gRecorded = Recorded();
    gRecorded.mAnswerToBegin = c.mAnswer;
    ulnDbc* sDbc = anotherDbc();
    ASSERT_EQ(SQL_SUCCESS, ulnSetConnectAttr(sDbc, 2039, &mCallback, 0));
    // Cleared so that each case starts without a DBC in the context.
    mCallback.mDbc = nullptr;
    ASSERT_EQ(SQL_SUCCESS, driverConnect(sDbc, tcpOf(sA) + c.mSetting + ";ALTERNATE_SERVERS=(127.0.0.1:" +
                                                   sB.portText() + ")"));
    sA.kill();
    EXPECT_EQ(SQL_ERROR, ulnSetConnectAttr(sDbc, 0, reinterpret_cast<void*>(30), 0)) << c.mName;
    EXPECT_EQ("08S01", diagOf(SQL_HANDLE_DBC, sDbc).mState) << c.mName;
    EXPECT_EQ(c.mEvents, gRecorded.mEvents) << c.mName;
    // The DBC ends up disconnected in both cases.
    EXPECT_EQ(0, sDbc->mIsConnected) << c.mName;
    EXPECT_TRUE(sB.requests().empty()) << c.mName;
  }
}

// ---- Other links, data sources and the environment (in children) --------

TEST(ConnectEnvironment, UnixDomainSocketUnderTheHome) {
  SessionServer sServer;
  // The server's directory serves as the home in the child, where the Unix-domain connect looks
  // for the socket.
  ASSERT_TRUE(sServer.start({}, {}, true));
  const std::string sHome = sServer.mDir;
  // inChild runs the body in a child process, so setenv stays there; a result of 0 means every
  // check passed.
  EXPECT_EQ(0, inChild([&]() {
    setenv("VUVUZURE_HOME", sHome.c_str(), 1);
    setenv("HOME", sHome.c_str(), 1);
    ulnEnv* sEnv = nullptr;
    ulnDbc* sDbc = nullptr;
    ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&sEnv)) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_DBC, sEnv, reinterpret_cast<void**>(&sDbc)) == SQL_SUCCESS);
    // CONNTYPE 2 needs neither a DSN nor a port.
    ULN_CHILD_CHECK(ulnDriverConnect(sDbc, "CONNTYPE=2;UID=SYS;PWD=MANAGER", SQL_NTS, nullptr, 0, nullptr) ==
                    SQL_SUCCESS);
    ULN_CHILD_CHECK(sDbc->mConnType == 2);
    ULN_CHILD_CHECK(ulnDisconnect(sDbc) == SQL_SUCCESS);
    // CONNTYPE 5 is the same socket with the SYSDBA login.
    ulnDbc* sSysdba = nullptr;
    ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_DBC, sEnv, reinterpret_cast<void**>(&sSysdba)) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnDriverConnect(sSysdba, "CONNTYPE=5;UID=SYS;PWD=MANAGER", SQL_NTS, nullptr, 0, nullptr) ==
                    SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnDisconnect(sSysdba) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_DBC, sSysdba) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_DBC, sDbc) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_ENV, sEnv) == SQL_SUCCESS);
    return 0;
  }));
  std::vector<std::string> sRequests = sServer.requests();
  ASSERT_FALSE(sRequests.empty());
  // The combined log prefixes each line with its connection; requestsOf(2) leaves the prefix out.
  EXPECT_EQ("conn=1 ConnectEx db= user=SYS password=MANAGER mode=0", sRequests.front());
  EXPECT_FALSE(sServer.requestsOf(2).empty());
  EXPECT_EQ("ConnectEx db= user=SYS password=MANAGER mode=1", sServer.requestsOf(2).front());
}

TEST(ConnectEnvironment, HomeAndPortFromTheEnvironment) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start({"user=:"}));  // a login without user and password
  const std::string sPort = sServer.portText();
  EXPECT_EQ(0, inChild([&]() {
    // Neither the home variable nor the port variable is set.
    unsetenv("VUVUZURE_HOME");
    unsetenv("VUVUZURE_PORT_NO");
    setenv("HOME", sServer.mDir.c_str(), 1);
    ulnEnv* sEnv = nullptr;
    ulnDbc* sDbc = nullptr;
    ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&sEnv)) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_DBC, sEnv, reinterpret_cast<void**>(&sDbc)) == SQL_SUCCESS);
    // A Unix-domain socket needs the home.
    ULN_CHILD_CHECK(ulnDriverConnect(sDbc, "CONNTYPE=2;UID=SYS;PWD=MANAGER", SQL_NTS, nullptr, 0, nullptr) ==
                    SQL_ERROR);
    ulntest::Diag sDiag = diagOf(SQL_HANDLE_DBC, sDbc);
    ULN_CHILD_CHECK(sDiag.mState == "HY024");
    // The message names the Unix-domain socket.
    ULN_CHILD_CHECK(sDiag.mMessage.find("UNIX domain") != std::string::npos);
    ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_DBC, sDbc) == SQL_SUCCESS);

    // No port anywhere, then a port the rule refuses, then one it takes.
    ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_DBC, sEnv, reinterpret_cast<void**>(&sDbc)) == SQL_SUCCESS);
    // There is no PORT_NO in the string and no port variable.
    ULN_CHILD_CHECK(ulnDriverConnect(sDbc, "UID=SYS;PWD=MANAGER", SQL_NTS, nullptr, 0, nullptr) == SQL_ERROR);
    sDiag = diagOf(SQL_HANDLE_DBC, sDbc);
    ULN_CHILD_CHECK(sDiag.mMessage == "Neither PORT_NO in the connection string nor the VUVUZURE_PORT_NO "
                                      "environment variable has been set.");
    // A port with a trailing "x" is refused with HY024, and the message quotes it.
    setenv("VUVUZURE_PORT_NO", (sPort + "x").c_str(), 1);
    ULN_CHILD_CHECK(ulnDriverConnect(sDbc, "UID=SYS;PWD=MANAGER", SQL_NTS, nullptr, 0, nullptr) == SQL_ERROR);
    sDiag = diagOf(SQL_HANDLE_DBC, sDbc);
    ULN_CHILD_CHECK(sDiag.mState == "HY024");
    ULN_CHILD_CHECK(sDiag.mMessage.find(sPort + "x") != std::string::npos);
    ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_DBC, sDbc) == SQL_SUCCESS);

    // An empty string: TCP to the default host, the port of the variable.
    setenv("VUVUZURE_PORT_NO", (" " + sPort).c_str(), 1);
    ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_DBC, sEnv, reinterpret_cast<void**>(&sDbc)) == SQL_SUCCESS);
    // A leading blank in the variable's port is accepted, unlike " 5" as a keyword value.
    ULN_CHILD_CHECK(ulnDriverConnect(sDbc, "", 0, nullptr, 0, nullptr) == SQL_SUCCESS);
    // An empty string falls back to the default host.
    ULN_CHILD_CHECK(std::string(sDbc->mDSN) == ULN_DEFAULT_HOST);
    ULN_CHILD_CHECK(sDbc->mPortNumber == std::atoi(sPort.c_str()));
    ULN_CHILD_CHECK(ulnDisconnect(sDbc) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_DBC, sDbc) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_ENV, sEnv) == SQL_SUCCESS);
    return 0;
  }));
}

TEST(ConnectEnvironment, DataSourceOfTheConfigurationFile) {
  SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  const std::string sConf = sServer.mDir + "/conf";
  ASSERT_EQ(0, mkdir(sConf.c_str(), 0700));
  {
    std::ofstream sFile(sConf + "/vuvuzure_cli.ini");
    // Section prod holds the whole login; section other holds only a port.
    sFile << "[prod]\nSERVER=127.0.0.1\nPORT_NO=" << sServer.mPort << "\nUID=SYS\nPWD=MANAGER\n"
          << "[other]\nPORT_NO=1\n";
  }
  const int sDeadPort = deadPort();
  EXPECT_EQ(0, inChild([&]() {
    setenv("VUVUZURE_HOME", sServer.mDir.c_str(), 1);
    setenv("HOME", sServer.mDir.c_str(), 1);
    ulnEnv* sEnv = nullptr;
    ulnDbc* sDbc = nullptr;
    ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&sEnv)) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_DBC, sEnv, reinterpret_cast<void**>(&sDbc)) == SQL_SUCCESS);
    // DSN=prod selects the section of the configuration file under the home; mDSN keeps the name,
    // not the section's SERVER.
    ULN_CHILD_CHECK(ulnDriverConnect(sDbc, "DSN=prod", SQL_NTS, nullptr, 0, nullptr) == SQL_SUCCESS);
    ULN_CHILD_CHECK(std::string(sDbc->mDSN) == "prod");
    ULN_CHILD_CHECK(ulnDisconnect(sDbc) == SQL_SUCCESS);
    // A pair of the string overrides the section's.
    const std::string sOverride = "DSN=prod;PORT_NO=" + std::to_string(sDeadPort);
    // The string's port overrides the section's, so the connect goes to the dead port and fails.
    ULN_CHILD_CHECK(ulnDriverConnect(sDbc, sOverride.c_str(), SQL_NTS, nullptr, 0, nullptr) == SQL_ERROR);
    ULN_CHILD_CHECK(sDbc->mPortNumber == sDeadPort);
    ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_DBC, sDbc) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_ENV, sEnv) == SQL_SUCCESS);
    return 0;
  }));
  // Only the first connect reached the server.
  EXPECT_EQ("ConnectEx db= user=SYS password=MANAGER mode=0", sServer.requestsOf(1).front());
  unlink((sConf + "/vuvuzure_cli.ini").c_str());
  rmdir(sConf.c_str());
}

// Keys of this test's IPC segment and semaphore sets.
key_t ipcKey() { return static_cast<key_t>(0x55000000 | ((getpid() & 0xFFFF) << 8)); }

TEST(ConnectEnvironment, IpcLinkCountsTheExtraReplies) {
  SessionServer sServer;
  const std::string sKey = std::to_string(ipcKey());
  char sTemplate[64];
  // A private home, so the IPC link's files do not clash with other runs.
  snprintf(sTemplate, sizeof(sTemplate), "/tmp/uln_home_%d_XXXXXX", getpid());
  ASSERT_NE(nullptr, mkdtemp(sTemplate));
  const std::string sHome = sTemplate;
  // The server's IPC path lies under trc in that home.
  ASSERT_EQ(0, mkdir((sHome + "/trc").c_str(), 0700));
  // The same key serves both the shared memory and the semaphores.
  ASSERT_TRUE(sServer.start({}, {"--ipc", sHome + "/trc/cm-ipc", "--shm-key", sKey, "--sem-key", sKey}));
  EXPECT_EQ(0, inChild([&]() {
    setenv("VUVUZURE_HOME", sHome.c_str(), 1);
    setenv("HOME", sHome.c_str(), 1);
    ulnEnv* sEnv = nullptr;
    ulnDbc* sDbc = nullptr;
    ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&sEnv)) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_DBC, sEnv, reinterpret_cast<void**>(&sDbc)) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnDriverConnect(sDbc, "CONNTYPE=3;UID=SYS;PWD=MANAGER", SQL_NTS, nullptr, 0, nullptr) ==
                    SQL_SUCCESS);
    ULN_CHILD_CHECK(sDbc->mConnType == 3);
    // A LOB free is answered on an IPC link.
    ulnFnContext sFn;
    ulnInitializeFnContext(&sFn, ULN_FID_NONE, &sDbc->mObj, ULN_OBJ_TYPE_DBC);
    (void)ulnInitializeProtocolContext(&sFn, &sDbc->mPtContext);
    // A LOB free owes a reply on an IPC link, unlike on TCP.
    ULN_CHILD_CHECK(ulnWriteLobFreeREQ(&sFn, &sDbc->mPtContext, 77) == 0);
    ULN_CHILD_CHECK(sDbc->mPtContext.mNeedReadProtocol == 1);
    ULN_CHILD_CHECK(ulnFlushProtocol(&sFn, &sDbc->mPtContext) == 0);
    ULN_CHILD_CHECK(ulnReadProtocol(&sFn, &sDbc->mPtContext, sDbc->mConnectionTimeoutUs) == 0);
    // SQLFreeLob over IPC waits for its reply at once (over TCP it has none).
    ulnStmt* sStmt = nullptr;
    ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_STMT, sDbc, reinterpret_cast<void**>(&sStmt)) == SQL_SUCCESS);
    // ulnFreeLob reads its reply itself, so nothing is left owed or unflushed.
    ULN_CHILD_CHECK(ulnFreeLob(sStmt, 78) == SQL_SUCCESS);
    ULN_CHILD_CHECK(sDbc->mPtContext.mNeedReadProtocol == 0 && sDbc->mPtContext.mNeedFlush == 0);
    ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_STMT, sStmt) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnDisconnect(sDbc) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_DBC, sDbc) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_ENV, sEnv) == SQL_SUCCESS);
    return 0;
  }));
  std::vector<std::string> sRequests = sServer.requests();
  // Two replies, one for locator 77 and one for 78.
  EXPECT_EQ(2, std::count(sRequests.begin(), sRequests.end(), "conn=1 reply LobFreeResult"));
  sServer.stop();
  rmdir((sHome + "/trc").c_str());
  // rmdir returns 0 only if the server left the home empty.
  EXPECT_EQ(0, rmdir(sHome.c_str()));
}

TEST(ConnectEnvironment, TlsLink) {
  SessionServer sServer;
  char sTemplate[64];
  snprintf(sTemplate, sizeof(sTemplate), "/tmp/uln_tls_%d_XXXXXX", getpid());
  ASSERT_NE(nullptr, mkdtemp(sTemplate));
  const std::string sDir = sTemplate;
  const std::string sCommand = "cd " + sDir +
                               " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                               "-keyout srv.key -out srv.pem -days 2 -subj /CN=127.0.0.1 >/dev/null 2>&1";
  ASSERT_EQ(0, system(sCommand.c_str()));
  ASSERT_TRUE(sServer.start({}, {"--tls", "--cert", sDir + "/srv.pem", "--key", sDir + "/srv.key"}));
  ulnEnv* sEnv = nullptr;
  ulnDbc* sDbc = nullptr;
  ASSERT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&sEnv)));
  ASSERT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_DBC, sEnv, reinterpret_cast<void**>(&sDbc)));
  // CONNTYPE 6 selects the TLS link to the same host and port.
  const std::string sString = "CONNTYPE=6;" + tcpOf(sServer);
  EXPECT_EQ(SQL_SUCCESS, ulnDriverConnect(sDbc, sString.c_str(), SQL_NTS, nullptr, 0, nullptr))
      << diagOf(SQL_HANDLE_DBC, sDbc).mMessage;
  EXPECT_EQ(6, sDbc->mConnType);
  EXPECT_EQ(SQL_SUCCESS, ulnDisconnect(sDbc));
  EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_DBC, sDbc));
  EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_ENV, sEnv));
  // The login over TLS is the same as over plain TCP.
  EXPECT_EQ("ConnectEx db= user=SYS password=MANAGER mode=0", sServer.requestsOf(1).front());
  sServer.stop();
  unlink((sDir + "/srv.pem").c_str());
  unlink((sDir + "/srv.key").c_str());
  EXPECT_EQ(0, rmdir(sDir.c_str()));
}

}  // namespace
