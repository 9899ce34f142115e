/*
 * Helpers for address handling and small conversions shared by CSCF code. The default IP version
 * and the dual-stack flag are read lazily from the configuration parameters EXTERNAL_IP_VERSION
 * and EXTERNAL_IP_MODE and cached in process globals. Until a recognized value is read, each use
 * of a getter retries the read. The address functions check, classify and rewrite address texts,
 * either against the default version or against any family. The file also converts between the two
 * version enums, parses 32-bit integers and compares size-bounded texts.
 */
#include "CcUtil.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "BkUtil.h"
#include "Scfg.h"

// These defaults hold until a recognized parameter value is loaded. The two Complete flags stop
// further reads once loadIPVer or loadIPMode has succeeded.
B_ipVer g_DefaultIPVer = ipVer_v4;
BkIPvMode g_DefaultIPvMode = bkIPvModeV4;
Boolean g_LoadComplete = uFalse;
Boolean g_IPvDualMode = uFalse;
Boolean g_Load_IPMode_Complete = uFalse;

namespace {

const char kSrc[] = "CcUtil";
const char kVerParam[] = "EXTERNAL_IP_VERSION";
const char kModeParam[] = "EXTERNAL_IP_MODE";

// Turns a null from scfgRtn2Str into "", so the log format never receives a null %s.
const char* sRtnText(ScfgRtn r) {
  const char* t = scfgRtn2Str(r, nullptr);
  return t != nullptr ? t : "";
}

// Reads one of the two parameters into value (64 bytes); uFalse (logged)
// when it cannot be read.
Boolean sReadParam(const char* step, const char* name, char* value) {
  // value must hold at least 64 bytes; it is cleared first so a short read stays terminated.
  memset(value, 0, 64);
  const ScfgRtn r = scfgGetSysParamValue(name, value, 64);
  if (r != scfgRtnSucc) {
    ULOG(L_MIN, APP, kSrc, "<%s> : scfgGetSysParamValue(%s) fail. err(%u:%s)", step, name, static_cast<unsigned>(r),
         sRtnText(r));
    return uFalse;
  }
  ULOG(L_MIN, APP, kSrc, "<%s> : parameter[%s] = [%s]", step, name, value);
  return uTrue;
}

// A read failure or an unrecognized value leaves g_LoadComplete false and the globals unchanged,
// so the next call reads again. The match ignores case, so "ipv6" is accepted.
void loadIPVer() {
  if (g_LoadComplete == uTrue) return;
  char value[64];
  if (!sReadParam("loadIPVer", kVerParam, value)) return;
  if (strcasecmp(value, "IPv4") == 0) {
    g_DefaultIPVer = ipVer_v4;
    g_DefaultIPvMode = bkIPvModeV4;
  } else if (strcasecmp(value, "IPv6") == 0) {
    g_DefaultIPVer = ipVer_v6;
    g_DefaultIPvMode = bkIPvModeV6;
  } else {
    ULOG(L_CRIT, APP, kSrc, "<%s> : unknown parameter[%s] value[%s]", "loadIPVer", kVerParam, value);
    return;
  }
  g_LoadComplete = uTrue;
  ULOG(L_CRIT, APP, kSrc, "<%s> : parameter[%s] = [%s] OK. (%s)", "loadIPVer", kVerParam, value,
       cscfIpVer2Str(g_DefaultIPVer));
}

// An unrecognized value forces single stack but is not marked complete. A read failure leaves the
// flag as it was.
void loadIPMode() {
  if (g_Load_IPMode_Complete == uTrue) return;
  char value[64];
  if (!sReadParam("loadIPMode", kModeParam, value)) return;
  if (strcasecmp(value, "SINGLE_STACK") == 0) {
    g_IPvDualMode = uFalse;
  } else if (strcasecmp(value, "DUAL_STACK") == 0) {
    g_IPvDualMode = uTrue;
  } else {
    g_IPvDualMode = uFalse;
    ULOG(L_CRIT, APP, kSrc, "<%s> : unknown parameter[%s] value[%s]", "loadIPMode", kModeParam, value);
    return;
  }
  g_Load_IPMode_Complete = uTrue;
  ULOG(L_CRIT, APP, kSrc, "<%s> : parameter[%s] = [%s] OK. (%s)", "loadIPMode", kModeParam, value,
       cscfIpVer2Str(g_DefaultIPVer));
}

// Resolves ipStr in mode and writes its numeric text into buff. A text
// that does not fit buffLen is a failure: buff is left empty.
Boolean sSaveIP(const char* fn, const char* ipStr, char* buff, xui32 buffLen, BkIPvMode mode) {
  // Rejects a null or zero-length argument before anything is resolved.
  if (ipStr == nullptr || buff == nullptr || buffLen == 0) {
    ULOG(L_MIN, APP, kSrc, "<%s> : ipStr(%p), buff(%p) or buffLen(%u) is null(0)", fn,
         static_cast<const void*>(ipStr), static_cast<void*>(buff), buffLen);
    return uFalse;
  }
  BkAddr addr;
  memset(static_cast<void*>(&addr), 0, sizeof(addr));
  // mode limits which family is accepted; bkIPvModeAll accepts either family.
  const BkRtn r = bkUtilSetAddrFromHostName(mode, ipStr, &addr, 0);
  const char* verName = cscfIpVer2Str(g_DefaultIPVer);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, APP, kSrc, "<%s> : (%s) not form [%s]. err(%u)", fn, ipStr, verName, static_cast<unsigned>(r));
    return uFalse;
  }
  // The buffer is sized for the longest IPv6 text. If the family is neither AF_INET nor AF_INET6,
  // text stays empty and the call writes an empty buff and returns uTrue.
  char text[INET6_ADDRSTRLEN + 1];
  text[0] = '\0';
  if (addr.mFamily == AF_INET)
    inet_ntop(AF_INET, &addr.mIn4.sin_addr, text, sizeof(text));
  else if (addr.mFamily == AF_INET6)
    inet_ntop(AF_INET6, &addr.mIn6.sin6_addr, text, sizeof(text));
  if (strlen(text) >= buffLen) {
    buff[0] = '\0';
    ULOG(L_MIN, APP, kSrc, "<%s> : (%s) not form [%s]. err(%u)", fn, ipStr, verName, static_cast<unsigned>(ENOSPC));
    return uFalse;
  }
  // Copies the terminator too; buff receives the numeric form rather than the input text.
  memcpy(buff, text, strlen(text) + 1);
  ULOG(L_DEB3, APP, kSrc, "<%s> : input(%s:%s). save form[%s]", fn, ipStr, verName, buff);
  return uTrue;
}

}  // namespace

B_ipVer ccUtilGetDefaultIPVer() {
  loadIPVer();
  return g_DefaultIPVer;
}

Boolean ccUtilGetDefaultIPMode() {
  loadIPMode();
  return g_IPvDualMode;
}

// Resolves only in the default mode, so with IPv4 as the default an IPv6 text fails here.
Boolean ccUtilCheckIPVer(const char* ipStr) {
  if (ipStr == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<%s> : ipStr is null", "ccUtilCheckIPVer");
    return uFalse;
  }
  loadIPVer();
  BkAddr addr;
  memset(static_cast<void*>(&addr), 0, sizeof(addr));
  const BkRtn r = bkUtilSetAddrFromHostName(g_DefaultIPvMode, ipStr, &addr, 0);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, APP, kSrc, "<%s> : (%s) not form [%s]. err(%u)", "ccUtilCheckIPVer", ipStr,
         cscfIpVer2Str(g_DefaultIPVer), static_cast<unsigned>(r));
    return uFalse;
  }
  ULOG(L_DEB3, APP, kSrc, "<%s> : (%s) form [%s] OK", "ccUtilCheckIPVer", ipStr, cscfIpVer2Str(g_DefaultIPVer));
  return uTrue;
}

// The family comes from the text itself; a mode of bkIPvModeAll converts to the default version.
Boolean ccUtilGetIPVer(const char* ipStr, B_ipVer* pResult) {
  if (ipStr == nullptr || pResult == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<%s> : ipStr(%p) or pResult(%p) is null", "ccUtilGetIPVer",
         static_cast<const void*>(ipStr), static_cast<void*>(pResult));
    return uFalse;
  }
  loadIPVer();
  BkIPvMode mode = bkIPvModeAll;
  BkAddr addr;
  memset(static_cast<void*>(&addr), 0, sizeof(addr));
  const BkRtn r = bkUtilGetIPvMode(ipStr, &mode, &addr);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, APP, kSrc, "<%s> : (%s) invalid form. err(%u)", "ccUtilGetIPVer", ipStr, static_cast<unsigned>(r));
    return uFalse;
  }
  *pResult = ccUtilCnvtType(mode);
  ULOG(L_DEB3, APP, kSrc, "<%s> : (%s) form [%s] OK", "ccUtilGetIPVer", ipStr, cscfIpVer2Str(*pResult));
  return uTrue;
}

Boolean ccUtilSaveIP(const char* ipStr, char* buff, xui32 buffLen) {
  // The version is loaded only for valid arguments; sSaveIP rejects and logs the invalid ones.
  if (ipStr != nullptr && buff != nullptr && buffLen != 0) loadIPVer();
  return sSaveIP("ccUtilSaveIP", ipStr, buff, buffLen, g_DefaultIPvMode);
}

// Accepts either family and needs no loaded version.
Boolean ccUtilSaveIPForDual(const char* ipStr, char* buff, xui32 buffLen) {
  return sSaveIP("ccUtilSaveIPForDual", ipStr, buff, buffLen, bkIPvModeAll);
}

namespace {

// The argument check of both information functions, which then load the
// IP version.
Boolean sInfoArgs(const char* fn, const char* inIpStr, const char* outIpStr, xui32 outIpStrLen) {
  if (inIpStr == nullptr || outIpStr == nullptr || outIpStrLen == 0) {
    ULOG(L_MIN, APP, kSrc, "<%s> : inIpStr(%p) or outIpStr(%p) or outIpStrLen(%u) is null", fn,
         static_cast<const void*>(inIpStr), static_cast<const void*>(outIpStr), outIpStrLen);
    return uFalse;
  }
  loadIPVer();
  return uTrue;
}

}  // namespace

// Steps run in order: arguments, default-version check, classification, numeric text. Only the
// default-version check yields INVALID_IP_VERSION. A null ipVer passes the argument check and
// fails at ccUtilGetIPVer with INPUT_PARAMETER_ERROR.
B_dhErrCause ccUtilGetIPInfo(const char* inIpStr, B_ipVer* ipVer, char* outIpStr, xui32 outIpStrLen) {
  if (!sInfoArgs("ccUtilGetIPInfo", inIpStr, outIpStr, outIpStrLen)) return dhErrCause_INPUT_PARAMETER_ERROR;
  if (ccUtilCheckIPVer(inIpStr) != uTrue) return dhErrCause_INVALID_IP_VERSION;
  if (ccUtilGetIPVer(inIpStr, ipVer) != uTrue) return dhErrCause_INPUT_PARAMETER_ERROR;
  if (ccUtilSaveIP(inIpStr, outIpStr, outIpStrLen) != uTrue) return dhErrCause_INPUT_PARAMETER_ERROR;
  return dhErrCause_OK;
}

// Skips the default-version check, so either family succeeds.
B_dhErrCause ccUtilGetIPInfoForDual(const char* inIpStr, B_ipVer* ipVer, char* outIpStr, xui32 outIpStrLen) {
  if (!sInfoArgs("ccUtilGetIPInfoForDual", inIpStr, outIpStr, outIpStrLen)) return dhErrCause_INPUT_PARAMETER_ERROR;
  if (ccUtilGetIPVer(inIpStr, ipVer) != uTrue) return dhErrCause_INPUT_PARAMETER_ERROR;
  if (ccUtilSaveIPForDual(inIpStr, outIpStr, outIpStrLen) != uTrue) return dhErrCause_INPUT_PARAMETER_ERROR;
  return dhErrCause_OK;
}

// Any other value is logged and mapped to bkIPvModeAll.
BkIPvMode ccUtilCnvtType(B_ipVer ver) {
  if (ver == ipVer_v4) return bkIPvModeV4;
  if (ver == ipVer_v6) return bkIPvModeV6;
  ULOG(L_MIN, APP, kSrc, "<%s> : unknown ipVer[%u]", "ccUtilCnvtType", static_cast<unsigned>(ver));
  return bkIPvModeAll;
}

// bkIPvModeAll maps to the default version without a log; other unknown modes are logged and map
// there too.
B_ipVer ccUtilCnvtType(BkIPvMode mode) {
  if (mode == bkIPvModeV6) return ipVer_v6;
  if (mode == bkIPvModeV4) return ipVer_v4;
  if (mode != bkIPvModeAll)
    ULOG(L_MIN, APP, kSrc, "<%s> : unknown bkIPvMode[%u]", "ccUtilCnvtType", static_cast<unsigned>(mode));
  return g_DefaultIPVer;
}

Boolean ccUtilGetInt(const char* strVal, xi32* intVal) {
  if (strVal == nullptr || intVal == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<%s> strVal(%p) or intVal(%p) is null", "ccUtilGetInt", static_cast<const void*>(strVal),
         static_cast<void*>(intVal));
    return uFalse;
  }
  char* failPtr = nullptr;
  errno = 0;
  // Base 0 follows the prefix: "0x1F" gives 31, "017" gives 15 (octal), "17" gives 17.
  const long v = strtol(strVal, &failPtr, 0);
  const int err = errno;
  // Trailing characters reject the text, so "12 " fails, while leading blanks are accepted by
  // strtol. An empty text passes this check and is rejected by the next one.
  if (failPtr != nullptr && *failPtr != '\0') {
    ULOG(L_MIN, APP, kSrc, "<%s> input:%s(strtol:%ld).. starptr:0x%p,failptr:0x%p,errno:%d", "ccUtilGetInt", strVal,
         v, static_cast<const void*>(strVal), static_cast<void*>(failPtr), err);
    return uFalse;
  }
  // A text without any digit converts nothing: a conversion error, not 0.
  if (err != 0 || failPtr == strVal) {
    ULOG(L_MIN, APP, kSrc, "<%s> input:%s(strtol:%ld,errno:%d)... converting fail", "ccUtilGetInt", strVal, v,
         err != 0 ? err : EINVAL);
    return uFalse;
  }
  // Catches values that fit a 64-bit long but not xi32, for example "3000000000". Where long is 32
  // bits, such values already fail through errno.
  if (v < INT32_MIN || v > INT32_MAX) {
    ULOG(L_MIN, APP, kSrc, "<%s> input:%s(strtol:%ld) is too big or low!!", "ccUtilGetInt", strVal, v);
    return uFalse;
  }
  *intVal = static_cast<xi32>(v);
  ULOG(L_DEB0, APP, kSrc, "<%s> input:%s(strtol:%d) ", "ccUtilGetInt", strVal, static_cast<int>(v));
  return uTrue;
}

// Each length is bounded by its size, so an unterminated field is never read past. For example, a
// = "abcd" with aSize 3 has length 3 and equals b = "abc".
Boolean ccUtilTextEq(const char* a, size_t aSize, const char* b, size_t bSize) {
  const size_t la = strnlen(a, aSize);
  if (strnlen(b, bSize) != la) return uFalse;
  return memcmp(a, b, la) == 0 ? uTrue : uFalse;
}
