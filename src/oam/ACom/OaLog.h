// OaLog: the OAM agent's own log files, apart from the process log. Up to
// 256 numbered files, each with its own name and descriptor; a file that
// has grown above 40,000,000 bytes is moved to "<name>.old" (replacing the
// earlier backup) before the next write, and writing goes on in a new file.
//
// Record format with the time stamp, as two writes:
//   "\n%02d%02d %02d:%02d:%02d.%06ld " (month, day, local time with
//   microseconds), then the caller's text as it is.
// So every record starts on a new line and the file ends without one.
//
// Index life: unnamed+closed -> named (mSetLogFileName) -> open
// (mOpenLogFile) -> closed (mCloseLogFile, a failed reopen during rotation,
// or destruction). Opening an open index closes its old descriptor first.
// When a rotation's rename fails, the file is reopened for appending and
// writing goes on into the oversized file (the failure is logged), rather
// than losing every later record.
//
// Results are Boolean (uTrue success); failures log at MIN with the
// library bit LIBOAMA. One thread; nothing is locked. Files are opened with
// O_APPEND, so other writers' records land at the end too.
#ifndef OALOG_H
#define OALOG_H

#include <sys/time.h>

#include "UType.h"

constexpr xui32 LOG_MAX_FD = 256;
// Size above which a file is moved to its backup before the next write.
constexpr long OA_LOG_ROTATE_SIZE = 40000000;

class OaLog {
 public:
  Boolean mIsValid;
  OaLog* mThis;
  int mFdArr[LOG_MAX_FD];                // -1 when closed
  char mFileNameArr[LOG_MAX_FD][256];    // empty when not set

  // The clock of the time stamps (gettimeofday); tests replace it.
  static int (*sClock)(struct timeval* tv);

  OaLog();
  // Closes every open descriptor.
  ~OaLog();
  OaLog(const OaLog&) = delete;
  OaLog& operator=(const OaLog&) = delete;

  // Keeps at most 254 characters of name for the index; does not touch an
  // open descriptor. uFalse for idx >= 256 or a null name.
  Boolean mSetLogFileName(xui32 idx, const char* name);
  // Opens the index's named file (created 0644; appending when `append`,
  // otherwise writing from the start without truncating). uFalse for a bad
  // index, no name, or a failed open.
  Boolean mOpenLogFile(xui32 idx, Boolean append);
  // One record: the time stamp (when withTime) and the text. The result is
  // that of the last write.
  Boolean mWriteStr(xui32 idx, const char* text, Boolean withTime);
  // Writes bytes, rotating first when the file is above 40,000,000 bytes.
  // A short write counts as success.
  Boolean mWrite(xui32 idx, const char* buffer, xui32 length);
  // Closes the index. uFalse for idx >= 256 or a named index that is
  // already closed; uTrue for one with neither name nor descriptor.
  Boolean mCloseLogFile(xui32 idx);
  // Dumps the object into buffer (which must hold OA_LOG_INFO_LEN bytes) or,
  // when null, into an internal buffer of that size; returns the length.
  int mPrintInfo(char* buffer);
};

// Room that a whole mPrintInfo dump needs.
constexpr xui32 OA_LOG_INFO_LEN = 256 * (48 + 256) + 256;

#endif  // OALOG_H
