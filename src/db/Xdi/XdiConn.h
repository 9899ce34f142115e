// The connection set of the database layer: one object per process,
// gXdiConn, with the database parameters read from the configuration store,
// the main connection "DB_C0" through which the process runs its statements,
// and up to two replication connections "REP_C0" and "REP_C1" that the table
// classes open on demand.
//
// Every connection is a named connection of the embedded-SQL runtime: each
// connect, disconnect and statement is one ulpDoEmsql call under the
// connection's name (XdiConnStmt.cpp; the statement operations on these
// connections are in XdiVuvuzure.h).
//
// Connection states (mConnStatus of each XdiConnElem):
//
//   state        | event                                         | next
//   -------------+-----------------------------------------------+--------------
//   0 not conn.  | a connect statement succeeds  | 1 connected
//   1 connected  | any close form                                | 0
//   1 connected  | a statement fails with SQLSTATE class "08"    | 0
//   1 connected  | mCloseImmediConn (no statement sent)          | 0
//
// One thread: no operation may run while another one is under way.
#ifndef XDICONN_H
#define XDICONN_H

#include "BkType.h"
#include "XdiType.h"

// Room of the parameter texts and of the address texts.
constexpr int XDI_PARAM_LEN = 64;
constexpr int XDI_ADDR_LEN = 47;
constexpr int XDI_HOST_NUM = 2;

// The database parameters.
struct XdiConnScfg {
  BkIPvMode mIpMode;                           // V4 or V6, used to resolve the host names
  char mUserId[XDI_PARAM_LEN];                 // DB_USER_ID, upper case
  char mUserPasswd[XDI_PARAM_LEN];             // DB_USER_PASSWD, upper case
  char mSysId[XDI_PARAM_LEN];                  // DB_SYS_ID, upper case
  char mSysPasswd[XDI_PARAM_LEN];              // DB_SYS_PASSWD, upper case
  xui16 mDbHostIdx;                            // host (0 or 1) the main connection uses next
  char mDbHost[XDI_HOST_NUM][XDI_PARAM_LEN];   // DB_HOST1, DB_HOST2 as configured
  char mDbAddr[XDI_HOST_NUM][XDI_ADDR_LEN];    // their numeric address texts (for the logs)
  xui16 mDbPort;                               // DB_PORT: main and replication connections
  char mRepName[XDI_PARAM_LEN];                // DB_REP_NAME; empty when not configured
  char mRepHost[XDI_HOST_NUM][XDI_PARAM_LEN];  // hosts of the replication connections
  char mRepAddr[XDI_HOST_NUM][XDI_ADDR_LEN];   // their address texts (for the logs)
  xui16 mRepPort;                              // DB_REP_PORT; logged, never used to connect
};

// One named connection.
struct XdiConnElem {
  char mConnName[XDI_PARAM_LEN];  // the name handed to the runtime
  int mConnMode;                  // 0 service user, 1 system user (replication slots)
  int mConnStatus;                // 1 connected, 0 not
};

class XdiConn {
 public:
  Boolean mIsValid;           // uTrue once the parameters were read
  XdiConnScfg mConnScfg;
  XdiConnElem mDbConn;        // "DB_C0"
  int mRepCnt;                // replication slots in use: 0 before reading, then 1 or 2
  XdiConnElem mRepConn[XDI_HOST_NUM];  // "REP_C0", "REP_C1"

  ~XdiConn() {}
  // Empty parameters (IP mode all), names "DB_C0", "REP_C0", "REP_C1",
  // every mode and status 0, mRepCnt 0, not valid.
  XdiConn();

  // Close the main connection and every replication slot,
  // the one of that name, the main connection, every slot, one slot (0 or
  // 1; another value is refused), each with a disconnect statement.
  void mCloseConn();
  void mCloseConn(char* connName);
  void mCloseDbConn();
  // Marks the main connection closed without a statement (the runtime still
  // holds the name "DB_C0" afterwards). MAJ line.
  void mCloseImmediConn();
  void mCloseRepConn();
  void mCloseRepConn(int repNo);
  // Connect the main connection on the current host; with iteration, switch
  // host first and retry until connected (hosts 2, 2, 1, 2, 1, ... from
  // index 0, one attempt per second, blocking: start-up only). 1 connected,
  // 0 after a failed single attempt.
  // Bring every replication slot up as the service user (connMode 0) or the
  // system user (other values); a slot up in the other mode is reconnected.
  // The number of slots connected in that mode.
  int mEstablishDbConn(Boolean iteration);
  int mEstablishRepConn(int connMode);

  // The main connection's name while it is connected, else NULL.
  char* mGetDbConnName();
  // The name of slot repNo (0 or 1) while it is connected, else NULL.
  char* mGetRepConnName(int repNo);

  // Opens the configuration store and reads the parameters: DB_IP_VERSION
  // ("IPv4"/"IPv6" in any case), DB_USER_ID, DB_USER_PASSWD, DB_SYS_ID,
  // DB_SYS_PASSWD (upper-cased), DB_HOST1 and DB_HOST2 (resolved, not the
  // unspecified address), DB_PORT (atol, cut to 16 bits), then DB_REP_NAME;
  // without it one replication slot stands on DB_HOST1, with it DB_REP_HOST1
  // and DB_REP_HOST2 (resolved, not equal texts) and DB_REP_PORT. Every
  // reading starts from an empty slot list. uTrue sets mIsValid and leaves
  // the store open; uFalse (CRIT lines) closes the store, keeps the fields
  // read so far and leaves mIsValid as it was.
  Boolean mSetup();

 private:
  Boolean mReadConf();
};

// The process's connection set, built by static initialisation.
extern XdiConn gXdiConn;
// The autocommit mode the layer last asked of the server (uTrue after every
// connect, uFalse inside a transaction).
extern Boolean gAutoCommitFlag;

// Read the parameters and connect the main connection
// (xdiRtn_SUCCESS or xdiRtn_SQL_ERROR); connect one named connection in one
// attempt; re-establish the main connection when it is down (xdiRtn_SUCCESS
// when it is up or came up, xdiRtn_SQL_ERROR when the attempt failed,
// xdiRtn_INVALID_VALUE before the parameters were read); close the main and
// every replication connection; run a disconnect statement for a name.
XdiRtn xdiVuvuzureConnect(Boolean iteration);
XdiRtn xdiVuvuzureConnect(char* connName, char* hostname, unsigned short port, char* userid, char* passwd,
                          Boolean iteration);
XdiRtn xdiVuvuzureReconnect(Boolean iteration);
void xdiVuvuzureDisconnect();
void xdiVuvuzureDisconnect(char* connName);

// mCloseImmediConn on gXdiConn.
void xdiVuvuzureImmediDisconnect();

// Points the main connection's next connect at host dbHostIdx (0 DB_HOST1,
// 1 DB_HOST2); the connection itself is not touched. uTrue (DEB0 line); a
// value above 1 is refused with uFalse and a MAJ line, the index is kept.
Boolean xdiChgDbHost(unsigned short dbHostIdx);
// The host index into *dbHostIdx; uTrue (DEB0 line), uFalse for NULL.
Boolean xdiGetDbHostIdx(unsigned short* dbHostIdx);

#endif  // XDICONN_H
