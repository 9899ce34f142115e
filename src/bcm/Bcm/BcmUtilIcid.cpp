// IMS charging identifiers.
#include <sys/time.h>

#include <cstdio>

#include "BcmLog.h"
#include "BcmMain.h"
#include "BcmText.h"
#include "BcmUtilChrg.h"

namespace {

// Time of day of the last ICID and the counter behind the ICIDs of the
// process (16 bits: it wraps after 65535).
struct timeval sIcidTime;
xui16 sIcidSeq = 0;

}  // namespace

Boolean bcmUtilGenerateICID(CscfICID* pICID, BcmBcsmId bcsmId) {
  if (bcmChkNull("BcmUtil", pICID, "pICID") != uTrue) return uFalse;
  gettimeofday(&sIcidTime, nullptr);
  const xui16 seq = sIcidSeq++;
  const BcmMain* frame = BcmMain::sInstance;
  const xui32 sysType = frame != nullptr ? static_cast<xui32>(frame->mSysType) : 0;
  const xui32 ipcId = frame != nullptr ? static_cast<xui32>(frame->mMyIpcID.ipcid_i) : 0;
  // The layout "%02x%08x_%016lx%08x_%04x": 40 characters and the NUL.
  static_assert(sizeof(CscfICID) > BCM_ICID_LEN, "an ICID and its NUL fit the field");
  char* p = *pICID;
  p = bcmHexDigits(p, sysType & 0xFF, 2);
  p = bcmHexDigits(p, ipcId, 8);
  *p++ = '_';
  p = bcmHexDigits(p, static_cast<unsigned long>(bcsmId), 16);
  p = bcmHexDigits(p, static_cast<xui32>(sIcidTime.tv_usec), 8);
  *p++ = '_';
  p = bcmHexDigits(p, seq, 4);
  *p = '\0';
  return uTrue;
}
