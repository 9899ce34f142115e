// The process-wide list of open XA connections, one record per resource-
// manager id (rmid), and the session callbacks through which the embedded-
// SQL runtime learns of XA connections that open and close.
//
// The list lives behind gUlxConnectionHeader, a header record of the same
// type created once per process on first use; its mLock guards the list and
// its mNext heads it (newest first). When the header cannot be created
// (no memory, or the mutex cannot be made) every list operation fails
// (-1, out record NULL) instead of working on a missing list.
//
// Threads: ulxAddConnection, ulxFindConnection, ulxDeleteConnection and
// ulxXaRegisterOpenedConnections2APRE take the list mutex;
// ulxGetFirstConnection and the record accessors do not (the caller owns the
// record). Callbacks are set before XA connections are opened.
#ifndef ULX_CONNECTION_H
#define ULX_CONNECTION_H

#include "acpThr.h"
#include "acpTypes.h"

struct ulnEnv;
struct ulnDbc;

// Standard XA identifier with 64-bit integers: 152 bytes. An XID whose two
// lengths add up to more than 128 names no transaction.
struct XID {
  acp_sint64_t formatID;
  acp_sint64_t gtrid_length;
  acp_sint64_t bqual_length;
  char data[128];
};
static_assert(sizeof(XID) == 152, "XID is 152 bytes");

enum ulxConnStatus {
  ulxConnStatus_DISCONNECTED = 0,
  ulxConnStatus_CONNECTED = 1,
  ulxConnStatus_ACTIVE = 2  // inside a global transaction branch
};

// Where an XA connection's failures are logged.
struct ulxMsgLog {
  char mXaName[256];    // NUL-terminated
  char mLogDir[1024];   // NUL-terminated
};

struct ulxConn {
  acp_sint32_t mRMID;      // -1 until set
  acp_sint32_t mStatus;    // ulxConnStatus
  ulxMsgLog mMsgLog;
  ulnEnv* mEnv;            // the environment allocated for this connection
  ulnDbc* mDbc;            // the connection allocated for this connection
  acp_thr_mutex_t* mLock;  // list header only: the list mutex
  acp_sint32_t mRecoveredCount;
  acp_sint32_t mRecoverPosition;  // -1: no recovery scan open
  XID* mRecoveredXIDs;     // owned by the record (acpMemFree)
  ulxConn* mNext;
  long mOpenFlags;
};

// The header record; NULL until first use, and when it cannot be created.
extern ulxConn* gUlxConnectionHeader;

typedef void (*ulxCallbackForSesConn)(acp_sint32_t aRMID, ulnEnv* aEnv, ulnDbc* aDbc);
typedef void (*ulxCallbackForSesDisConn)();

// Called after an XA connection opens / closes. Start as the null callbacks.
extern ulxCallbackForSesConn gCallbackForSesConn;
extern ulxCallbackForSesDisConn gCallbackForSesDisConn;
void ulxNullCallbackForSesConn(acp_sint32_t aRMID, ulnEnv* aEnv, ulnDbc* aDbc);
void ulxNullCallbackForSesDisConn();
void ulxSetCallbackSesConn(ulxCallbackForSesConn aCallback);
void ulxSetCallbackSesDisConn(ulxCallbackForSesDisConn aCallback);

// ACP_TRUE when the list exists (it is made here on first use); ACP_FALSE
// when its header could not be made.
acp_bool_t ulxConnectionListReady();

// Makes a record for aRMID (status disconnected, no handles, no recovery
// scan, message log cleared) at the head of the list into *aConn: 0; -1 with
// *aConn NULL when aRMID is already listed, memory runs out or the list is
// unavailable.
acp_sint32_t ulxAddConnection(acp_sint32_t aRMID, ulxConn** aConn, long aOpenFlags);
// The record of aRMID into *aConn: 0, or -1 with *aConn NULL.
acp_sint32_t ulxFindConnection(acp_sint32_t aRMID, ulxConn** aConn);
// The head record (the newest) into *aConn without the mutex: 0, or -1 with
// *aConn NULL for an empty or unavailable list.
acp_sint32_t ulxGetFirstConnection(ulxConn** aConn);
// ACP_TRUE when aConn is a record of the list (under the mutex): a handle
// bound to an XA connection checks that its record was not closed since.
acp_bool_t ulxConnIsListed(const ulxConn* aConn);
// Unlinks and frees aRMID's record and its recovered XIDs when listed: 0
// (also when not listed), -1 when the list or its mutex is unavailable.
acp_sint32_t ulxDeleteConnection(acp_sint32_t aRMID);

void ulxConnSetDisconn(ulxConn* aConn);
void ulxConnSetConn(ulxConn* aConn);
void ulxConnSetActive(ulxConn* aConn);
acp_sint32_t ulxConnGetStatus(ulxConn* aConn);
// Closes a recovery scan: count 0, position -1, recovered XIDs freed.
void ulxConnInitRecover(ulxConn* aConn);

// Calls gCallbackForSesConn for every listed record, head first, under the
// list mutex: 0, or -1 when the list is unavailable.
acp_sint32_t ulxXaRegisterOpenedConnections2APRE();

#endif  // ULX_CONNECTION_H
