// IP version helpers of the CSCF roles. Two platform parameters say how the
// node's external addresses work: "EXTERNAL_IP_VERSION" ("IPv4" or "IPv6",
// any case) and "EXTERNAL_IP_MODE" ("SINGLE_STACK" or "DUAL_STACK", any
// case). Each is read at its first use and kept for the life of the process
// once it held a known value; an unknown or unreadable value leaves the
// built-in default (IPv4, single stack) and is read (and logged) again on
// the next use. Name resolution and classification are the event library's.
// World thread only; the globals are not locked.
#ifndef CCUTIL_H
#define CCUTIL_H

#include <cstddef>

#include "BkType.h"
#include "CscfComENUM.h"
#include "UType.h"

extern B_ipVer g_DefaultIPVer;        // ipVer_v4 until loaded
extern BkIPvMode g_DefaultIPvMode;    // bkIPvModeV4 until loaded
extern Boolean g_LoadComplete;        // "EXTERNAL_IP_VERSION" read with a known value
extern Boolean g_IPvDualMode;         // dual stack
extern Boolean g_Load_IPMode_Complete;  // "EXTERNAL_IP_MODE" read with a known value

// The default IP version, ipVer_v4 or ipVer_v6.
B_ipVer ccUtilGetDefaultIPVer();
// uTrue for dual stack.
Boolean ccUtilGetDefaultIPMode();
// uTrue when ipStr resolves in the default version.
Boolean ccUtilCheckIPVer(const char* ipStr);
// The version of ipStr into *pResult (the default version for a name with
// one address of each); uFalse, *pResult unchanged, when it does not
// classify.
Boolean ccUtilGetIPVer(const char* ipStr, B_ipVer* pResult);
// The numeric text of ipStr resolved in the default version into buff
// (buffLen bytes with the NUL; the empty text for another family). uFalse
// when it does not resolve, or when the text does not fit buffLen (buff is
// then the empty text); buff unchanged on the other failures.
Boolean ccUtilSaveIP(const char* ipStr, char* buff, xui32 buffLen);
// The same, resolved IPv6 first, then IPv4; the version is not loaded.
Boolean ccUtilSaveIPForDual(const char* ipStr, char* buff, xui32 buffLen);
// Check (dhErrCause_INVALID_IP_VERSION), classify and save in one call;
// dhErrCause_INPUT_PARAMETER_ERROR for bad arguments or a failed later step.
B_dhErrCause ccUtilGetIPInfo(const char* inIpStr, B_ipVer* ipVer, char* outIpStr, xui32 outIpStrLen);
// Classify and save for dual stack; never dhErrCause_INVALID_IP_VERSION.
B_dhErrCause ccUtilGetIPInfoForDual(const char* inIpStr, B_ipVer* ipVer, char* outIpStr, xui32 outIpStrLen);
// ipVer_v4 -> bkIPvModeV4, ipVer_v6 -> bkIPvModeV6, else bkIPvModeAll (MIN).
BkIPvMode ccUtilCnvtType(B_ipVer ver);
// bkIPvModeV6 -> ipVer_v6, bkIPvModeV4 -> ipVer_v4, else g_DefaultIPVer
// (MIN line unless bkIPvModeAll); never reads the parameter.
B_ipVer ccUtilCnvtType(BkIPvMode mode);
// The whole text as a number in base 0 (decimal, 0x hex, 0 octal; leading
// blanks and sign) into *intVal; uFalse, *intVal unchanged, for trailing
// characters, a conversion error or a value outside 32 bits.
Boolean ccUtilGetInt(const char* strVal, xi32* intVal);

// uTrue when the text in a (at most aSize bytes, up to its first NUL) and
// the text in b (likewise) are the same bytes, letter case included. Reads
// no byte past either size, so a text field of a shared row that lacks its
// terminator is compared as the whole field; a caller's NUL-terminated text
// passes SIZE_MAX.
Boolean ccUtilTextEq(const char* a, size_t aSize, const char* b, size_t bSize);

#endif  // CCUTIL_H
