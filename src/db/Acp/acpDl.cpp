// Shared-library wrappers over dlopen.
#include "acpDl.h"

#include <dlfcn.h>

#include <cstring>

#include "acpErrno.h"
#include "acpMem.h"
#include "acpPrintf.h"

namespace {

// The longest stretch of the directory that is scanned for its terminator. A directory with no NUL
// in this range is cut to this many bytes in a heap copy.
constexpr acp_size_t sDirScanLimit = 4096;

void sKeepLoaderError(acp_dl_t* aDl) {
  // dlerror can return null when the loader has no pending text, hence the fallback. The text is
  // cut to fit mErrorMsg.
  const char* sText = dlerror();
  (void)acpSnprintf(aDl->mErrorMsg, sizeof(aDl->mErrorMsg), "%s", sText != nullptr ? sText : "unknown error");
}

}  // namespace

acp_rc_t acpDlOpen(acp_dl_t* aDl, const acp_char_t* aDir, const acp_char_t* aName, acp_bool_t aIsLibrary) {
  aDl->mErrorMsg[0] = '\0';
  if (aName == nullptr) {
    // A null name asks the loader for the handle of the running program itself.
    aDl->mHandle = dlopen(nullptr, RTLD_LAZY);
    if (aDl->mHandle == nullptr) {
      sKeepLoaderError(aDl);
      return ACP_RC_EDLERR;
    }
    return ACP_RC_SUCCESS;
  }
  acp_char_t* sDirCopy = nullptr;
  // Only an unterminated directory is copied; a directory with a NUL inside the limit is used as
  // given.
  if (aDir != nullptr && memchr(aDir, '\0', sDirScanLimit) == nullptr) {
    void* sBuffer = nullptr;
    const acp_rc_t sRC = acpMemAlloc(&sBuffer, sDirScanLimit + 1);
    if (sRC != ACP_RC_SUCCESS) {
      return sRC;
    }
    sDirCopy = static_cast<acp_char_t*>(sBuffer);
    memcpy(sDirCopy, aDir, sDirScanLimit);
    // The copy holds sDirScanLimit bytes plus this terminator.
    sDirCopy[sDirScanLimit] = '\0';
    aDir = sDirCopy;
  }
  acp_char_t sPath[ACP_DL_PATH_MAX];
  acp_rc_t sRC;
  if (aIsLibrary == ACP_TRUE) {
    sRC = aDir != nullptr ? acpSnprintf(sPath, sizeof(sPath), "%s/lib%s.so", aDir, aName)
                          : acpSnprintf(sPath, sizeof(sPath), "lib%s.so", aName);
  } else {
    sRC = aDir != nullptr ? acpSnprintf(sPath, sizeof(sPath), "%s/%s", aDir, aName)
                          : acpSnprintf(sPath, sizeof(sPath), "%s", aName);
  }
  // From here on the composed path lives in sPath, so the copy is released before any of the
  // returns below.
  acpMemFree(sDirCopy);
  if (sRC != ACP_RC_SUCCESS) {
    (void)acpSnprintf(aDl->mErrorMsg, sizeof(aDl->mErrorMsg), "%s",
                      sRC == ACP_RC_ETRUNC ? "library path longer than 1023 characters" : "library path not formatted");
    return ACP_RC_EDLERR;
  }
  aDl->mHandle = dlopen(sPath, RTLD_LAZY);
  if (aDl->mHandle == nullptr) {
    sKeepLoaderError(aDl);
    return ACP_RC_EDLERR;
  }
  return ACP_RC_SUCCESS;
}

acp_rc_t acpDlClose(acp_dl_t* aDl) {
  aDl->mErrorMsg[0] = '\0';
  if (dlclose(aDl->mHandle) != 0) {
    sKeepLoaderError(aDl);
    return ACP_RC_EDLERR;
  }
  return ACP_RC_SUCCESS;
}

void* acpDlSym(acp_dl_t* aDl, const acp_char_t* aSymbol) {
  aDl->mErrorMsg[0] = '\0';
  (void)dlerror();
  void* sAddr = dlsym(aDl->mHandle, aSymbol);
  if (sAddr == nullptr) {
    sKeepLoaderError(aDl);
  }
  return sAddr;
}

// Each call above clears mErrorMsg first, so a non-null result describes the last call on this
// handle.
const acp_char_t* acpDlError(acp_dl_t* aDl) { return aDl->mErrorMsg[0] != '\0' ? aDl->mErrorMsg : nullptr; }
