// Version constants and build strings.
#include "aciVersion.h"

#include <cstring>

#include "acpPrintf.h"

const acp_uint32_t aciVersionID = 0x05030000;
const acp_char_t* const aciVersionString = "5.3.4.0";
const acp_char_t* const aciCopyRightString =
    "TORQ database client. Copyright (c) the TORQ developers. All rights reserved.";
const acp_uint32_t aciCompileBit = 64;

acp_char_t aciProductionString[128];
acp_char_t aciPackageInfoString[512];
acp_char_t aciSystemInfoString[512];

namespace {

const acp_char_t* const OS_NAME = "LINUX";
constexpr acp_sint32_t OS_MAJOR = 2;
constexpr acp_sint32_t OS_MINOR = 6;
const acp_char_t* const BUILD_KIND = "release";
const acp_char_t* const COMPILER_NAME = "gcc";
const acp_char_t* const COMPILER_VERSION = "-unknown_ver";

// Appends aPiece as far as the 511-character limit allows.
void sAppendBounded(acp_char_t* aBuffer, const acp_char_t* aPiece) {
  // The bound is the capacity of aciSystemInfoString less one for the NUL, the only buffer the
  // callers below pass; with 509 characters already there, " (" fits and puts the NUL at index
  // 511, and any later piece returns at once.
  const acp_size_t sLimit = sizeof(aciSystemInfoString) - 1;
  const acp_size_t sLength = strlen(aBuffer);
  if (sLength >= sLimit) return;
  // strnlen reads at most the room left, so a long or unterminated piece is cut rather than
  // overrunning the buffer.
  const acp_size_t sTake = strnlen(aPiece, sLimit - sLength);
  memcpy(aBuffer + sLength, aPiece, sTake);
  aBuffer[sLength + sTake] = '\0';
}

}  // namespace

// __DATE__ and __TIME__ are fixed when this file is compiled, so every call writes the same text.
acp_sint32_t aciMkProductionTimeString() {
  (void)acpSnprintf(aciProductionString, sizeof(aciProductionString), "%s %s", __DATE__, __TIME__);
  return 0;
}

acp_sint32_t aciMkSystemInfoString() {
  (void)acpSnprintf(aciPackageInfoString, sizeof(aciPackageInfoString), "%s_%d.%d-%dbit-%s-%s-%s%s",
                    OS_NAME, OS_MAJOR, OS_MINOR, aciCompileBit, aciVersionString, BUILD_KIND,
                    COMPILER_NAME, COMPILER_VERSION);
  // Reset first so that a second call rebuilds the text rather than appending to the old one.
  aciSystemInfoString[0] = '\0';
  sAppendBounded(aciSystemInfoString, aciPackageInfoString);
  sAppendBounded(aciSystemInfoString, " (");
  sAppendBounded(aciSystemInfoString, OS_NAME);
  sAppendBounded(aciSystemInfoString, ")");
  return 0;
}

// Getters return the shared arrays themselves; before the builders run, the three build strings
// read as empty.
const acp_char_t* aciGetVersionString() { return aciVersionString; }
const acp_char_t* aciGetCopyRightString() { return aciCopyRightString; }
const acp_char_t* aciGetProductionTimeString() { return aciProductionString; }
const acp_char_t* aciGetSystemInfoString() { return aciSystemInfoString; }
const acp_char_t* aciGetPackageInfoString() { return aciPackageInfoString; }
