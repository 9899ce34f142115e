// Version constants and build strings of the database client.
#ifndef ACI_VERSION_H
#define ACI_VERSION_H

#include "acpTypes.h"

// The version id that message files must carry and under which the
// communication layer registers its messages.
extern const acp_uint32_t aciVersionID;          // 0x05030000
extern const acp_char_t* const aciVersionString;  // "5.3.4.0"
extern const acp_char_t* const aciCopyRightString;
extern const acp_uint32_t aciCompileBit;         // 64

// Filled only by the two builders below; empty until then.
extern acp_char_t aciProductionString[128];   // "<build date> <build time>"
extern acp_char_t aciPackageInfoString[512];  // "LINUX_2.6-64bit-5.3.4.0-release-gcc-unknown_ver"
extern acp_char_t aciSystemInfoString[512];   // the package string + " (LINUX)"

// Fills aciProductionString with "%s %s" of the build date ("Apr 12 2016"
// form) and time ("hh:mm:ss"). Returns 0.
acp_sint32_t aciMkProductionTimeString();
// Fills aciPackageInfoString and then aciSystemInfoString (cut to 511
// characters, always NUL-terminated). Returns 0.
acp_sint32_t aciMkSystemInfoString();

const acp_char_t* aciGetVersionString();
const acp_char_t* aciGetCopyRightString();
const acp_char_t* aciGetProductionTimeString();
const acp_char_t* aciGetSystemInfoString();
const acp_char_t* aciGetPackageInfoString();

#endif  // ACI_VERSION_H
