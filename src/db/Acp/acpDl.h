// Shared libraries of the database client (dlopen with RTLD_LAZY). Each of
// acpDlOpen, acpDlClose and acpDlSym clears mErrorMsg first, so acpDlError
// always describes the last call on that handle. A handle is used by one
// thread at a time.
#ifndef ACP_DL_H
#define ACP_DL_H

#include "acpTypes.h"

constexpr acp_size_t ACP_DL_PATH_MAX = 1024;

struct acp_dl_t {
  void* mHandle;                           // the loader's handle
  acp_char_t mErrorMsg[ACP_DL_PATH_MAX];   // last error text; empty after success
};

// Opens a shared object. With a null aName the program itself. Otherwise the
// path is "aDir/libaName.so" (aIsLibrary ACP_TRUE) or "aDir/aName"
// (ACP_FALSE); without aDir "libaName.so" or "aName" (searched by the
// loader). A directory lacking a NUL within 4096 bytes is copied and
// terminated first. 0 with mHandle set; 40034 with the loader's text in
// mErrorMsg, also when the path would exceed 1023 characters (nothing is
// opened then: a cut path could name another library); the allocation's
// errno when the directory copy fails.
acp_rc_t acpDlOpen(acp_dl_t* aDl, const acp_char_t* aDir, const acp_char_t* aName, acp_bool_t aIsLibrary);
// dlclose(); 40034 with the text on failure.
acp_rc_t acpDlClose(acp_dl_t* aDl);
// The symbol's address, or null with the loader's text in mErrorMsg.
void* acpDlSym(acp_dl_t* aDl, const acp_char_t* aSymbol);
// mErrorMsg, or null when it is empty.
const acp_char_t* acpDlError(acp_dl_t* aDl);

#endif  // ACP_DL_H
