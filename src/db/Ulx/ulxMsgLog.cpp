// The XA message log: see ulxMsgLog.h.
#include "ulxMsgLog.h"

#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "acpEnv.h"
#include "acpPrintf.h"
#include "acpStd.h"

namespace {

// Indexed by code + 9. "XAER_AYNC" is the name transaction-manager logs
// have always shown for XAER_ASYNC: readers grep for it.
const acp_char_t* const XA_RETURNSTR[19] = {
    "XAER_OUTSIDE", "XAER_DUPID", "XAER_RMFAIL", "XAER_PROTO", "XAER_INVAL", "XAER_NOTA", "XAER_RMERR",
    "XAER_AYNC",    "NONE",       "XA_OK",       "NONE",       "NONE",       "XA_RDONLY", "XA_RETRY",
    "XA_HEURMIX",   "XA_HEURRB",  "XA_HEURCOM",  "XA_HEURHAZ", "XA_NOMIGRATE"};

// Copies the value of aKey in aText (up to ';' or the end, at most aMax
// characters) into aOut: true when the key occurs.
bool sValueOf(const acp_char_t* aText, const acp_char_t* aKey, acp_char_t* aOut, acp_size_t aMax) {
  // A NULL open string is treated like one without the key, so the caller falls back to its
  // defaults.
  if (aText == nullptr) {
    return false;
  }
  // The first occurrence wins, and the value starts right after the key text, so the key passed in
  // carries its own "=".
  const acp_char_t* sAt = std::strstr(aText, aKey);
  if (sAt == nullptr) {
    return false;
  }
  sAt += std::strlen(aKey);
  acp_size_t sLength = 0;
  // aMax counts characters without the terminator, so aOut must hold aMax + 1 bytes; the callers
  // pass sizeof - 1. For "XA_NAME=ab;XA_LOG_DIR=/x" the value of "XA_NAME=" stops at ';' and is
  // "ab". A key with an empty value still returns true and leaves an empty string, which no
  // default then replaces.
  while (sAt[sLength] != '\0' && sAt[sLength] != ';' && sLength < aMax) {
    sLength++;
  }
  std::memcpy(aOut, sAt, sLength);
  aOut[sLength] = '\0';
  return true;
}

}  // namespace

void ulxMsgLogInitialize(ulxMsgLog* aMsgLog) {
  aMsgLog->mXaName[0] = '\0';
  aMsgLog->mLogDir[0] = '\0';
}

void ulxMsgLogParseOpenStr(ulxMsgLog* aMsgLog, const acp_char_t* aOpenString) {
  if (!sValueOf(aOpenString, "XA_NAME=", aMsgLog->mXaName, sizeof(aMsgLog->mXaName) - 1)) {
    // Only an absent key gives the name "NULL".
    acpSnprintf(aMsgLog->mXaName, sizeof(aMsgLog->mXaName), "%s", "NULL");
  }
  if (!sValueOf(aOpenString, "XA_LOG_DIR=", aMsgLog->mLogDir, sizeof(aMsgLog->mLogDir) - 1)) {
    acp_char_t* sHome = nullptr;
    // Without XA_LOG_DIR the log goes to the trc directory under the home directory taken from the
    // environment, or to the current directory when that variable is not set.
    if (acpEnvGet("VUVUZURE_HOME", &sHome) == ACP_RC_SUCCESS && sHome != nullptr) {
      acpSnprintf(aMsgLog->mLogDir, sizeof(aMsgLog->mLogDir), "%s%s%s", sHome, "/", "trc");
    } else {
      acpSnprintf(aMsgLog->mLogDir, sizeof(aMsgLog->mLogDir), "%s", ".");
    }
  }
}

void ulxMsgLogSetXaName(ulxMsgLog* aMsgLog, const acp_char_t* aXaName) {
  if (aXaName != nullptr) {
    acpSnprintf(aMsgLog->mXaName, sizeof(aMsgLog->mXaName), "%s", aXaName);
  }
}

// Codes -9..9 map to slots 0..18: XA_OK (0) reads slot 9, XAER_RMERR (-3) slot 6, XA_RDONLY (3)
// slot 12.
const acp_char_t* ulxXaReturnStr(acp_sint32_t aCode) {
  return (aCode >= -9 && aCode <= 9) ? XA_RETURNSTR[aCode + 9] : "NONE";
}

acp_sint32_t ulxLogTrace(const ulxMsgLog* aMsgLog, acp_sint32_t aRMID, const acp_char_t* aFunction,
                         const acp_char_t* aCodeName, acp_sint32_t aNativeError, const acp_char_t* aMessage) {
  struct timeval sNow;
  gettimeofday(&sNow, nullptr);
  time_t sSeconds = sNow.tv_sec;
  struct tm sLocal;
  localtime_r(&sSeconds, &sLocal);

  // Room for both fields at their full length plus the separator, the fixed name parts and the
  // eight date digits.
  acp_char_t sPath[sizeof(aMsgLog->mLogDir) + sizeof(aMsgLog->mXaName) + 32];
  // tm_year counts from 1900 and tm_mon from 0, hence the shifts; because the local day is part of
  // the name, the first entry of a new day opens a new file.
  acpSnprintf(sPath, sizeof(sPath), "%s%svuvuzure_xa_%s%4u%02u%02u.log", aMsgLog->mLogDir, "/", aMsgLog->mXaName,
              static_cast<acp_uint32_t>(sLocal.tm_year + 1900), static_cast<acp_uint32_t>(sLocal.tm_mon + 1),
              static_cast<acp_uint32_t>(sLocal.tm_mday));

  // The whole entry is formatted first and appended with one write, so that
  // entries of threads sharing a file do not interleave.
  acp_char_t sEntry[4096];
  acp_sint32_t sHead = 0;
  // sHead marks where the time and pid prefix ends so the rest is formatted behind it. With time
  // 09:05:07, pid 4242, rmid 3 and native error 255 the entry begins "090507.4242.3:" and carries
  // "[ERR-000FF]".
  acpSnprintf(sEntry, sizeof(sEntry), "%02u%02u%02u.%llu.", static_cast<acp_uint32_t>(sLocal.tm_hour),
              static_cast<acp_uint32_t>(sLocal.tm_min), static_cast<acp_uint32_t>(sLocal.tm_sec),
              static_cast<unsigned long long>(getpid()));
  sHead = static_cast<acp_sint32_t>(std::strlen(sEntry));
  acpSnprintf(sEntry + sHead, sizeof(sEntry) - static_cast<acp_size_t>(sHead), "%d:\n%s     : %s : [ERR-%05X] %s\n\n",
              aRMID, aFunction, aCodeName, static_cast<acp_uint32_t>(aNativeError),
              aMessage != nullptr ? aMessage : "");

  acp_std_file_t sFile;
  // Append mode creates the file when it is absent; when it cannot be opened the entry is dropped.
  if (acpStdOpen(&sFile, sPath, "a") != ACP_RC_SUCCESS) {
    return -1;
  }
  acp_size_t sWritten = 0;
  const acp_size_t sLength = std::strlen(sEntry);
  // A short write counts as a failure; the flush is tried and the file closed either way.
  const bool sWrote = acpStdWrite(&sFile, sEntry, 1, sLength, &sWritten) == ACP_RC_SUCCESS && sWritten == sLength;
  const bool sFlushed = acpStdFlush(&sFile) == ACP_RC_SUCCESS;
  (void)acpStdClose(&sFile);
  return (sWrote && sFlushed) ? 0 : -1;
}
