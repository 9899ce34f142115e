// Client trace log: see ulnTraceLog.h.
#include "ulnTraceLog.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "aceAssert.h"
#include "acpChar.h"
#include "acpEnv.h"
#include "acpPrintf.h"
#include "acpStd.h"
#include "ulnDbc.h"
#include "ulnFnContext.h"
#include "ulnStmt.h"

#define ULN_SOURCE "src/ul/uln/ulnTraceLog"

// Starts with tracing off and the default prefix, so records are dropped until the init reads the
// environment.
ulnTraceLogFile gTraceLogFile = {"vuvuzure_cli", {}, ULN_TRACE_LOG_OFF};

namespace {

constexpr const acp_char_t* kDefaultPrefix = "vuvuzure_cli";

// Lowers only aText, so aPrefix must be lowercase. A shorter aText stops at its terminator, which
// differs from every prefix character, so nothing past it is read.
bool sStartsWithNoCase(const acp_char_t* aText, const acp_char_t* aPrefix) {
  for (; *aPrefix != '\0'; aText++, aPrefix++) {
    acp_char_t sChar = *aText;
    if (sChar >= 'A' && sChar <= 'Z') {
      sChar = static_cast<acp_char_t>(sChar - 'A' + 'a');
    }
    if (sChar != *aPrefix) {
      return false;
    }
  }
  return true;
}

// The object part of a record's header.
void sObjectText(ulnFnContext* aFnContext, acp_char_t* aBuffer, acp_size_t aSize) {
  // Every branch writes a fixed-form string, so a record header always has an object field, padded
  // to 21 characters by the header format.
  if (aFnContext == nullptr) {
    acpSnprintf(aBuffer, aSize, "%s", "--------- ---------");
    return;
  }
  ulnObject* sObject = aFnContext->mHandle.mObj;
  if (sObject == nullptr) {
    acpSnprintf(aBuffer, aSize, "%s", "context object null");
    return;
  }
  // The object may be whatever the application gave as a handle.
  if (ulnObjectIsHandleOf(sObject, ULN_OBJ_TYPE_DBC) == ACP_TRUE) {
    // A connection has no statement, so the word "unknown" takes the statement's place.
    acpSnprintf(aBuffer, aSize, "%p unknown  ", static_cast<void*>(sObject));
  } else if (ulnObjectIsHandleOf(sObject, ULN_OBJ_TYPE_STMT) == ACP_TRUE) {
    acpSnprintf(aBuffer, aSize, "%p %p", static_cast<void*>(reinterpret_cast<ulnStmt*>(sObject)->mParentDbc),
                static_cast<void*>(sObject));
  } else {
    acpSnprintf(aBuffer, aSize, "%s", "--------- ---------");
  }
}

}  // namespace

// Checked by prefix in the order low, mid, high, so values such as HIGHEST or Low2 still match;
// for example, "Mid" gives 2.
acp_uint32_t ulnTraceLogParseLevel(const acp_char_t* aValue) {
  if (aValue == nullptr) {
    return ULN_TRACE_LOG_OFF;
  }
  if (sStartsWithNoCase(aValue, "low")) {
    return ULN_TRACE_LOG_LOW;
  }
  if (sStartsWithNoCase(aValue, "mid")) {
    return ULN_TRACE_LOG_MID;
  }
  if (sStartsWithNoCase(aValue, "high")) {
    return ULN_TRACE_LOG_HIGH;
  }
  return ULN_TRACE_LOG_OFF;
}

void ulnInitTraceLog() {
  acp_char_t* sValue = nullptr;
  const acp_char_t* sPrefix = kDefaultPrefix;
  if (acpEnvGet("VUVUZURE_CLI_TRCLOG_FILE", &sValue) == ACP_RC_SUCCESS && sValue != nullptr) {
    sPrefix = sValue;
  }
  // A longer variable value is cut to fit the buffer, which keeps the path built later within its
  // own buffer.
  acpSnprintf(gTraceLogFile.mFileNamePrefix, sizeof(gTraceLogFile.mFileNamePrefix), "%s", sPrefix);
  sValue = nullptr;
  // A failed read of the level variable leaves the value NULL, which parses as off.
  if (acpEnvGet("VUVUZURE_CLI_TRCLOG_LEVEL", &sValue) != ACP_RC_SUCCESS) {
    sValue = nullptr;
  }
  gTraceLogFile.mLevel = ulnTraceLogParseLevel(sValue);
  ULN_ASSERT(acpThrRwlockCreate(&gTraceLogFile.mFileLatch) == ACP_RC_SUCCESS);
}

// The level goes off before the latch is destroyed, so later calls return at the level check
// without taking the latch.
void ulnFinalTraceLog() {
  gTraceLogFile.mLevel = ULN_TRACE_LOG_OFF;
  (void)acpThrRwlockDestroy(&gTraceLogFile.mFileLatch);
}

acp_sint32_t ulnTraceTextLength(const acp_char_t* aText, acp_sint32_t aLength) {
  // Negative lengths other than SQL_NTS count as no text.
  if (aText == nullptr || (aLength < 0 && aLength != SQL_NTS)) {
    return 0;
  }
  const acp_size_t sLength =
      aLength == SQL_NTS ? std::strlen(aText) : strnlen(aText, static_cast<acp_size_t>(aLength));
  return static_cast<acp_sint32_t>(sLength);
}

void ULN_TRACE_LOG(ulnFnContext* aFnContext, acp_uint32_t aLevel, const void* aData, acp_sint32_t aDataLen,
                   const acp_char_t* aFormat, ...) {
  va_list sArgs;
  va_start(sArgs, aFormat);
  ULN_TRACE_LOG_V(aFnContext, aLevel, aData, aDataLen, aFormat, sArgs);
  va_end(sArgs);
}

void ULN_TRACE_LOG_V(ulnFnContext* aFnContext, acp_uint32_t aLevel, const void* aData, acp_sint32_t aDataLen,
                     const acp_char_t* aFormat, va_list aArgs) {
  // The level is read without the latch, so a filtered-out record costs only this comparison.
  if (aLevel > gTraceLogFile.mLevel) {
    return;
  }
  acp_sint32_t sPid = static_cast<acp_sint32_t>(getpid());
  acp_uint64_t sThread = acpThrGetSelfID();
  acp_char_t sObject[64];
  sObjectText(aFnContext, sObject, sizeof(sObject));

  struct timeval sNow;
  gettimeofday(&sNow, nullptr);
  time_t sSeconds = sNow.tv_sec;
  struct tm sLocal;
  localtime_r(&sSeconds, &sLocal);

  acp_char_t sPath[ULN_TRACE_LOG_PATH_MAX + 16];
  // tm_mon counts from 0, hence the +1: a record at 14:05 on 3 March goes to <prefix>_030314.log.
  // The extra 16 bytes hold this 11-character suffix and the NUL after a prefix of at most 2047
  // characters.
  acpSnprintf(sPath, sizeof(sPath), "%s_%02d%02d%02d.log", gTraceLogFile.mFileNamePrefix, sLocal.tm_mon + 1,
              sLocal.tm_mday, sLocal.tm_hour);

  (void)acpThrRwlockLockWrite(&gTraceLogFile.mFileLatch);
  acp_std_file_t sFile;
  // The file is opened and closed while the write lock is held, so a record's parts reach the file
  // together. A failed open drops the record silently.
  if (acpStdOpen(&sFile, sPath, "a") == ACP_RC_SUCCESS) {
    acpFprintf(&sFile, "[%02d:%02d:%02d:%03d| %5d| %llu| %21s] ", sLocal.tm_hour, sLocal.tm_min, sLocal.tm_sec,
               static_cast<acp_sint32_t>(sNow.tv_usec / 1000), sPid, static_cast<unsigned long long>(sThread),
               sObject);
    acpVfprintf(&sFile, aFormat, aArgs);
    if (aData != nullptr && aDataLen > 0) {
      acpFprintf(&sFile, "%s", "\n  ");
      // A 100-byte buffer shows as 30 hex pairs.
      acp_sint32_t sCount = aDataLen < static_cast<acp_sint32_t>(ULN_TRACE_LOG_DUMP_MAX)
                                ? aDataLen
                                : static_cast<acp_sint32_t>(ULN_TRACE_LOG_DUMP_MAX);
      const acp_uint8_t* sBytes = static_cast<const acp_uint8_t*>(aData);
      for (acp_sint32_t i = 0; i < sCount; i++) {
        acpFprintf(&sFile, "%02x ", static_cast<acp_uint32_t>(sBytes[i]));
      }
    }
    acpFprintf(&sFile, "%s", "\n");
    (void)acpStdFlush(&sFile);
    (void)acpStdClose(&sFile);
  }
  (void)acpThrRwlockUnlock(&gTraceLogFile.mFileLatch);
}

acp_char_t* ulnStrRchr(acp_char_t* aText, acp_char_t aChar) {
  acp_char_t* sFound = nullptr;
  // The terminator itself is compared before the loop stops, which is how aChar 0 finds it.
  for (acp_char_t* sPos = aText;; sPos++) {
    if (*sPos == aChar) {
      sFound = sPos;
    }
    if (*sPos == '\0') {
      return sFound;
    }
  }
}

acp_char_t* ulnStrSep(acp_char_t** aCursor, const acp_char_t* aDelimiters) {
  acp_char_t* sToken = *aCursor;
  if (sToken == nullptr) {
    return nullptr;
  }
  // Consecutive delimiters give empty tokens: "a,,b" yields "a", "", "b", then NULL.
  for (acp_char_t* sPos = sToken;; sPos++) {
    if (*sPos == '\0') {
      *aCursor = nullptr;
      return sToken;
    }
    if (std::strchr(aDelimiters, *sPos) != nullptr) {
      *sPos = '\0';
      *aCursor = sPos + 1;
      return sToken;
    }
  }
}
