// Text of the process identity.
#include "ScfgId.h"

#include <cstdio>

char* ipcID2Str(IpcID ipcID) {
  // One static buffer serves every call, so each call overwrites the text returned by the one
  // before.
  static char sBuf[128];
  snprintf(sBuf, sizeof(sBuf), "HostID[%u] BlockID[%u] InstID[%u]", static_cast<unsigned>(ipcID.ipcid_s.mHostID),
           static_cast<unsigned>(ipcID.ipcid_s.mBlkID), static_cast<unsigned>(ipcID.ipcid_s.mInstID));
  return sBuf;
}
