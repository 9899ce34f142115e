// The pool's trace output into the client trace log, and its clock.
#include <sys/time.h>

#include <cstdarg>
#include <cstdio>

#include "Ulnw.h"
#include "ulnDiagnostic.h"
#include "ulnTraceLog.h"

// Levels as tested below: 0 silences everything, 2 keeps errors only, 4 (the default) adds trace
// lines, and 5 also adds debug lines.
acp_sint32_t gLogLevel = 4;

namespace {

// Formats into 1024 bytes and writes one line at aLevel with aLineFormat
// ("%-18s| ..." taking the name and the text); a text that does not fit is
// dropped whole.
void sWrite(acp_uint32_t aLevel, const acp_char_t* aLineFormat, const acp_char_t* aName, const acp_char_t* aFormat,
            va_list aArgs) {
  acp_char_t sText[1024];
  // vsnprintf returns the length the whole text needs, so a negative result (format error) or one
  // of 1024 or more (e.g. 1030) means nothing is logged.
  int sLen = std::vsnprintf(sText, sizeof(sText), aFormat, aArgs);
  if (sLen >= 0 && sLen < static_cast<int>(sizeof(sText))) {
    ULN_TRACE_LOG(nullptr, aLevel, nullptr, 0, aLineFormat, aName, sText);
  }
}

}  // namespace

void ulnwTraceSet(acp_sint32_t aLevel) {
  // Only 0, 2 and 4 are kept as given; any other value, such as 1, 3 or 7, becomes 5 and so turns
  // on debug output.
  gLogLevel = (aLevel == 0 || aLevel == 2 || aLevel == 4) ? aLevel : 5;
}

void ulnwError(const acp_char_t* aName, const acp_char_t* aFormat, ...) {
  if (gLogLevel != 0) {
    va_list sArgs;
    va_start(sArgs, aFormat);
    sWrite(ULN_TRACE_LOG_LOW, "%-18s| ERROR %s", aName, aFormat, sArgs);
    va_end(sArgs);
  }
}

void ulnwTrace(const acp_char_t* aName, const acp_char_t* aFormat, ...) {
  if (gLogLevel != 0 && gLogLevel != 2) {
    va_list sArgs;
    va_start(sArgs, aFormat);
    sWrite(ULN_TRACE_LOG_MID, "%-18s| %s", aName, aFormat, sArgs);
    va_end(sArgs);
  }
}

void ulnwDebug(const acp_char_t* aName, const acp_char_t* aFormat, ...) {
  if (gLogLevel == 5) {
    va_list sArgs;
    va_start(sArgs, aFormat);
    sWrite(ULN_TRACE_LOG_HIGH, "%-18s| DEBUG %s", aName, aFormat, sArgs);
    va_end(sArgs);
  }
}

void ulnwTraceSqlError(const acp_char_t* aName, const acp_char_t* aCallName, acp_sint16_t aHandleType,
                       void* aHandle) {
  // Only level 0 returns early; at levels 2 and 4 the records are still fetched, but ulnwDebug
  // writes nothing below level 5.
  if (gLogLevel == 0) {
    return;
  }
  // Diagnostic records are numbered from 1; the loop stops at the first record number for which
  // ulnGetDiagRec returns neither success value.
  for (acp_sint16_t sRecord = 1;; ++sRecord) {
    // Room for a five-character SQLSTATE and its terminator.
    acp_char_t sState[6] = {};
    acp_sint32_t sNative = 0;
    acp_char_t sMessage[2048] = {};
    acp_sint16_t sLength = 0;
    SQLRETURN sRc = ulnGetDiagRec(aHandleType, static_cast<ulnObject*>(aHandle), sRecord, sState, &sNative, sMessage,
                                  sizeof(sMessage), &sLength, ACP_FALSE, ACP_FALSE);
    if (sRc != SQL_SUCCESS && sRc != SQL_SUCCESS_WITH_INFO) {
      break;
    }
    ulnwDebug(aName, "\"%s\" failed (Rec:%d STATE:%s MSG:\"%s\" MSGLEN:%d NATIVE:0x%X", aCallName, sRecord, sState,
              sMessage, sLength, static_cast<unsigned>(sNative));
  }
}

acp_sint64_t ulnwNowMicros() {
  struct timeval sNow;
  gettimeofday(&sNow, nullptr);
  // The seconds are widened to 64 bits before the multiplication so that it cannot overflow; e.g.
  // 2 s and 500 us give 2000500.
  return static_cast<acp_sint64_t>(sNow.tv_sec) * 1000000 + sNow.tv_usec;
}
