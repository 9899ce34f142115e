// The three writers of the agent's own message log: every pack received
// from a manager ("IN>"), every request handed to the application ("IN>")
// and every response or report the application gives ("OUT>") becomes one
// record of text lines, written with OaLog::mWriteStr to file index 0 with
// the time stamp on.
//
// A record is built in one 65,535-byte buffer. Every append is bounded: a
// record that would not fit ends with the line "(record cut at 65535
// bytes)" instead. Counts taken from the records are clamped to their
// arrays (20 keys, 96 parameters, 20 values, 10 job ids), and texts are
// read within their fields or their given lengths.
//
// Results: oalRtn_NullPointer for a null argument ("Invalid NULL input",
// MIN); oalRtn_Fail for a refused pack (no record is written); otherwise
// oalRtn_Success, whatever the write itself gave. Not reentrant (one
// record buffer); the process's one thread. Logging: source "OalLogWrite",
// library bit LIBOAMA.
#ifndef OALLOGWRITE_H
#define OALLOGWRITE_H

#include <cstdint>

#include "OaLog.h"
#include "OaType.h"

constexpr xui32 OAL_LOG_RECORD_MAX = 65535;

// A received pack of `len` bytes: refused below 16 bytes ("invlaid
// parameter(buffLen:%d)"), with a message count of 0 ("invalid msg
// count(0)") or a length other than mMsgSize + 16 ("invalid msg
// size(pack:%d!=recv:%d)"). The messages are walked as the dispatcher walks
// them; what was gathered before a short message is still written.
OalRtn oalRecvMsgLogWrite(const uint8_t* buff, xui32 len, OaLog* log);
// A request handed to the application (measurement and configuration
// requests in full; other kinds only their first lines, "no log
// libType(%s)" at INFO).
OalRtn oalReqLogWrite(OalLib lib, const OalReq* req, OaLog* log);
// A response or report of the application (event, measurement,
// configuration and trace in full; the others only their first lines).
OalRtn oalResLogWrite(OalLib lib, const OalRes* res, OaLog* log);

#endif  // OALLOGWRITE_H
