// Loads OpenSSL once through the link's loader and reports the outcome on
// standard output, for tests that run it with their own library search
// path: "code=<hex> ssl=<0|1> crypto=<0|1> msg=<text>", where ssl and
// crypto tell whether the loader kept a handle open. (libcrypto itself is
// marked never to be unloaded, so its mapping tells nothing.)
#include <cstdio>

#include "aciErrorMgr.h"
#include "cmbError.h"
#include "cmnOpenssl.h"

int main() {
  if (aciRegistErrorFromBuffer(CM_ERROR_SECTION, CM_ERROR_VERSION_ID, CM_ERROR_MSG_COUNT, gCmErrorMsgClient) != 0) {
    return 2;
  }
  const ACI_RC sRC = cmnOpensslInitialize(&gOpenssl);
  printf("code=%08X ssl=%d crypto=%d msg=%s\n", sRC == ACI_SUCCESS ? 0u : aciGetErrorCode(),
         gSslHandle.mHandle != nullptr, gCryptoHandle.mHandle != nullptr,
         sRC == ACI_SUCCESS ? "" : aciGetErrorMgr()->LastErrorMsg);
  return 0;
}
