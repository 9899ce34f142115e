// The session stage of the stand-in: once the handshake is answered, each
// client message is read as a sequence of database requests (module 1) and
// answered the way a server would for a login, the session properties, a
// disconnect and the requests that need no real database. All replies of
// one message go out in one response message; nothing goes out when no
// request of the message is owed a reply.
//
// Configured with repeated "--session key=value" options (see README); the
// first one switches the stage on. Each request is logged, decoded, as one
// line of the request log that tests read.
#ifndef DBSRV_SESSION_H
#define DBSRV_SESSION_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dbsrv {

struct Connection;

struct SessionOptions {
  bool mEnabled = false;
  std::string mLogPath;
  std::vector<std::pair<std::string, std::string>> mUsers;  // none given: SYS / MANAGER
  std::string mCharset = "US7ASCII";
  uint32_t mFirstSessionID = 1;
  int mRefuseLogins = 0;       // refuse=N: the first N logins get 0x4106E000
  long mExpireDays = -1;       // expire=D: logins succeed with 0x420E1000 and D
  std::set<int> mUnknownProperties;  // unknown=P: property P gets 0x420DB000
  std::string mMessage;        // message=TEXT: a server message before the login's answers
  std::map<int, uint32_t> mErrors;  // error=OP:CODE
  std::set<int> mClose;        // close=OP: the connection ends on a message holding OP
  std::set<int> mSilence;      // silence=OP: a message holding OP is never answered
  std::set<int> mTruncate;     // truncate=OP: OP's error answer claims more text than the block holds
  std::string mSqlPath;        // sql=PATH: the SQL stage on this SQLite database (":memory:" allowed)
  std::string mInitFile;       // --init FILE: SQL run at start through the SQL stage
  std::string mStatementLogPath;  // stmtlog=PATH: prepares, executions and frees
  std::vector<std::pair<uint32_t, std::string>> mFailures;  // fail=CODE:TEXT
  std::vector<std::string> mReplications;  // replication=NAME
};

extern SessionOptions gSession;

// One "--session" item; false for an unknown key or a bad value.
bool sessionConfigure(const char* aItem);
// Opens the request log and starts the SQL stage when configured; false
// (with a line on stderr) when either fails.
bool sessionStart();
// Answers the connection's assembled message (aConn->mMessage). false ends
// the connection (malformed request, scripted close, disconnect, write
// failure).
bool sessionAnswer(Connection* aConn);
// A "close-next" line: the next statement request (Prepare, PrepareByCID,
// Execute, ParamDataInList, FetchV2) of any logged-in session closes its
// connection without an answer.
void sessionCloseNext();
// The connection aConnId is gone: its session ends (an open transaction is
// rolled back, its statements dropped). Harmless for a connection without
// a session.
void sessionEnd(int aConnId);
// The idle time-out the session asked for with property 12, in seconds
// (0: none).
uint32_t sessionIdleTimeout(int aConnId);

}  // namespace dbsrv

#endif  // DBSRV_SESSION_H
