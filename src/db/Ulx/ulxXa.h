// The client as an X/Open XA resource manager: the operations a transaction
// manager calls, one XA connection per resource-manager id (rmid).
//
// Record status (ulxConnection.h) and what moves it:
//
//   not listed --ulxXaOpen (record added)--> 0 DISCONNECTED
//   0 DISCONNECTED --open answered XA_OK--> 1 CONNECTED
//   1 CONNECTED --start answered XA_OK--> 2 ACTIVE
//   2 ACTIVE    --end answered XA_OK-->   1 CONNECTED
//   any but 2   --ulxXaClose-->           removed (0 on every failure path)
//   session fail-over re-opening the XA connection --> 1 CONNECTED
//
// Every operation answers an XA code and never throws. Refusals made by the
// client itself and failed exchanges are written to the XA message log
// (ulxMsgLog.h) under the operation's name; codes the server answers are
// passed through unchanged. Asynchronous mode (TMASYNC) is not supported.
// When the list of XA connections could not be made, every operation but
// ulxXaComplete answers XAER_RMERR (after the TMASYNC check).
//
// Threads: one rmid is driven from one thread at a time; different rmids
// may be driven in parallel. The session callbacks (ulxConnection.h) are
// called from the thread that opens or closes.
#ifndef ULX_XA_H
#define ULX_XA_H

#include "acpTypes.h"
#include "ulxConnection.h"

// XA codes.
constexpr acp_sint32_t XA_OK = 0;
constexpr acp_sint32_t XA_RDONLY = 3;
constexpr acp_sint32_t XA_RETRY = 4;
constexpr acp_sint32_t XA_HEURMIX = 5;
constexpr acp_sint32_t XA_HEURRB = 6;
constexpr acp_sint32_t XA_HEURCOM = 7;
constexpr acp_sint32_t XA_HEURHAZ = 8;
constexpr acp_sint32_t XA_NOMIGRATE = 9;
constexpr acp_sint32_t XAER_ASYNC = -2;
constexpr acp_sint32_t XAER_RMERR = -3;
constexpr acp_sint32_t XAER_NOTA = -4;
constexpr acp_sint32_t XAER_INVAL = -5;
constexpr acp_sint32_t XAER_PROTO = -6;
constexpr acp_sint32_t XAER_RMFAIL = -7;
constexpr acp_sint32_t XAER_DUPID = -8;
constexpr acp_sint32_t XAER_OUTSIDE = -9;

// Flags.
constexpr long TMNOFLAGS = 0;
constexpr long TMASYNC = 0x80000000L;
constexpr long TMSTARTRSCAN = 0x01000000L;
constexpr long TMENDRSCAN = 0x00800000L;
constexpr long TMONEPHASE = 0x40000000L;

// XA operation codes of the requests.
enum ulxXaOp : acp_uint8_t {
  ULX_XA_OPEN = 1,
  ULX_XA_CLOSE = 2,
  ULX_XA_START = 3,
  ULX_XA_END = 4,
  ULX_XA_PREPARE = 5,
  ULX_XA_COMMIT = 6,
  ULX_XA_ROLLBACK = 7,
  ULX_XA_FORGET = 8,
  ULX_XA_RECOVER = 9,
  ULX_XA_HEURISTIC_COMPLETED = 128
};

// Opens the XA connection of aRMID: the open string is the connection
// string (data source, user, password, ...) and carries XA_NAME= and
// XA_LOG_DIR= for the message log. XA_OK (record connected, session-connect
// callback called); XAER_INVAL for an rmid already open; XAER_RMERR when the
// handles cannot be made or the connect fails (record removed); the server's
// code otherwise (a code other than XA_OK leaves the record disconnected).
acp_sint32_t ulxXaOpen(const acp_char_t* aOpenString, acp_sint32_t aRMID, long aFlags);
// Closes it (not while active: XAER_PROTO). The server's code after the
// session-disconnect callback, a disconnect and the release of the handles;
// a failed exchange leaves the record listed, disconnected.
acp_sint32_t ulxXaClose(const acp_char_t* aOpenString, acp_sint32_t aRMID, long aFlags);
// The branch operations on a connected record (status 0: XAER_PROTO). Commit,
// rollback and forget refuse an XID whose lengths add up to more than 128
// with XAER_NOTA before asking the server.
acp_sint32_t ulxXaStart(XID* aXid, acp_sint32_t aRMID, long aFlags);
acp_sint32_t ulxXaEnd(XID* aXid, acp_sint32_t aRMID, long aFlags);
acp_sint32_t ulxXaPrepare(XID* aXid, acp_sint32_t aRMID, long aFlags);
acp_sint32_t ulxXaCommit(XID* aXid, acp_sint32_t aRMID, long aFlags);
acp_sint32_t ulxXaRollback(XID* aXid, acp_sint32_t aRMID, long aFlags);
acp_sint32_t ulxXaForget(XID* aXid, acp_sint32_t aRMID, long aFlags);
acp_sint32_t ulxXaHeuristicCompleted(XID* aXid, acp_sint32_t aRMID, long aFlags);
// A recovery scan: TMSTARTRSCAN asks the server for every prepared XID of
// the rmid and keeps them in the record; each call copies at most aCount of
// them from the scan's position into aXids (aCount entries) and returns how
// many it copied. The scan closes with TMENDRSCAN or when every XID was
// handed out; a call without TMSTARTRSCAN and no open scan is XAER_INVAL, as
// are a negative count and a positive count with no array.
acp_sint32_t ulxXaRecover(XID* aXids, long aCount, acp_sint32_t aRMID, long aFlags);
// Asynchronous completion is not supported: always XAER_ASYNC.
acp_sint32_t ulxXaComplete(int* aHandle, int* aRetval, acp_sint32_t aRMID, long aFlags);

#endif  // ULX_XA_H
