// The XA message log: one file per XA name and local day, where the XA
// operations record their refusals and failed exchanges with the server.
//
// An XA connection's log record (ulxMsgLog, in ulxConnection.h) holds the XA
// name and the log directory, both taken from the open string:
//   XA_NAME=<name>      up to the next ';' or the end, at most 255 characters;
//                       absent: "NULL"
//   XA_LOG_DIR=<dir>    up to the next ';' or the end, at most 1023 characters;
//                       absent: $VUVUZURE_HOME/trc, or "." without
//                       VUVUZURE_HOME
// Keys are matched case-sensitively; the first occurrence counts.
//
// File: "<dir>/vuvuzure_xa_<name><yyyy><mm><dd>.log", opened for appending,
// flushed and closed after each entry. Entry:
//   "<hh><mm><ss>.<pid>.<rmid>:\n<function>     : <code name> : [ERR-<native %05X>] <message>\n\n"
// Log failures are silent: an entry that cannot be written is dropped.
//
// Every function may be called from any thread; entries of different
// threads are written with one append each.
#ifndef ULX_MSG_LOG_H
#define ULX_MSG_LOG_H

#include "acpTypes.h"
#include "ulxConnection.h"

// Clears the XA name and the log directory.
void ulxMsgLogInitialize(ulxMsgLog* aMsgLog);
// Fills both fields from aOpenString (NULL or empty: neither key present).
void ulxMsgLogParseOpenStr(ulxMsgLog* aMsgLog, const acp_char_t* aOpenString);
// Replaces the XA name (cut at 255 characters); NULL leaves it as it is.
void ulxMsgLogSetXaName(ulxMsgLog* aMsgLog, const acp_char_t* aXaName);

// The log name of an XA code: XA_RETURNSTR[code + 9] for -9..9, "NONE" for
// every other code (a server may answer codes outside the table, such as the
// rollback codes from 100 up).
const acp_char_t* ulxXaReturnStr(acp_sint32_t aCode);

// Appends one entry (format above): 0, or -1 when the file cannot be opened
// or written.
acp_sint32_t ulxLogTrace(const ulxMsgLog* aMsgLog, acp_sint32_t aRMID, const acp_char_t* aFunction,
                         const acp_char_t* aCodeName, acp_sint32_t aNativeError, const acp_char_t* aMessage);

#endif  // ULX_MSG_LOG_H
