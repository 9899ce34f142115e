// The client trace log: a human-readable trace of calls in hourly files.
//
// The level and the file base name come from VUVUZURE_CLI_TRCLOG_LEVEL
// (a value beginning with "low", "mid" or "high" in any letter case gives
// 1, 2, 3; anything else, and no value, 0 = off) and VUVUZURE_CLI_TRCLOG_FILE
// (default "vuvuzure_cli"), read once when the client starts. A record of
// level L is written when L is at most the level: 1 failures and fail-over
// events, 2 details of successful calls, 3 the most detailed.
//
// Files are named "<base>_MMDDHH.log" after the local time of the record and
// are opened for appending and closed for every record. Writers of all
// threads serialise on one reader-writer lock taken for writing, so records
// never interleave. A record:
//   [HH:MM:SS:mmm| pid| thread id| object] message[\n  xx xx ... (<= 30 bytes)]\n
#ifndef ULN_TRACE_LOG_H
#define ULN_TRACE_LOG_H

#include <cstdarg>

#include "acpThr.h"
#include "acpTypes.h"

struct ulnFnContext;

constexpr acp_uint32_t ULN_TRACE_LOG_OFF = 0;
constexpr acp_uint32_t ULN_TRACE_LOG_LOW = 1;
constexpr acp_uint32_t ULN_TRACE_LOG_MID = 2;
constexpr acp_uint32_t ULN_TRACE_LOG_HIGH = 3;
constexpr acp_uint32_t ULN_TRACE_LOG_PATH_MAX = 2048;
constexpr acp_uint32_t ULN_TRACE_LOG_DUMP_MAX = 30;

struct ulnTraceLogFile {
  acp_char_t mFileNamePrefix[ULN_TRACE_LOG_PATH_MAX];  // at most 2047 characters
  acp_thr_rwlock_t mFileLatch;
  acp_uint32_t mLevel;
};

extern ulnTraceLogFile gTraceLogFile;

// Reads the two variables and creates the latch (a failure is fatal);
// called once by the client start. ulnFinalTraceLog destroys the latch.
void ulnInitTraceLog();
void ulnFinalTraceLog();
// The level named by a VUVUZURE_CLI_TRCLOG_LEVEL value (NULL: off).
acp_uint32_t ulnTraceLogParseLevel(const acp_char_t* aValue);

// Writes one record when aLevel is at most the configured level. The
// function context may be NULL; aData (may be NULL) of aDataLen bytes is
// dumped, at most 30 bytes of it.
void ULN_TRACE_LOG(ulnFnContext* aFnContext, acp_uint32_t aLevel, const void* aData, acp_sint32_t aDataLen,
                   const acp_char_t* aFormat, ...) __attribute__((format(printf, 5, 6)));
void ULN_TRACE_LOG_V(ulnFnContext* aFnContext, acp_uint32_t aLevel, const void* aData, acp_sint32_t aDataLen,
                     const acp_char_t* aFormat, va_list aArgs);

// The bytes of a caller's text that a record may show (with "%.*s"): for
// SQL_NTS up to its terminator; for a length, at most that many bytes and
// not past a terminator within them; 0 for no text or another negative
// length. Nothing beyond what the caller gave is read.
acp_sint32_t ulnTraceTextLength(const acp_char_t* aText, acp_sint32_t aLength);

// The last aChar in aText (the terminating NUL for aChar 0), or NULL.
acp_char_t* ulnStrRchr(acp_char_t* aText, acp_char_t aChar);
// The token at *aCursor up to the first character of aDelimiters, which is
// overwritten with NUL; *aCursor moves past it, or becomes NULL at the end
// of the text. A NULL *aCursor gives NULL.
acp_char_t* ulnStrSep(acp_char_t** aCursor, const acp_char_t* aDelimiters);

#endif  // ULN_TRACE_LOG_H
