// IMS charging identifiers.
#include <sys/time.h>

#include <cstdio>

#include "BcmLog.h"
#include "BcmMain.h"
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
  snprintf(*pICID, sizeof(CscfICID), "%02x%08x_%016lx%08x_%04x", sysType & 0xFF, ipcId,
           static_cast<unsigned long>(bcsmId), static_cast<xui32>(sIcidTime.tv_usec), static_cast<xui32>(seq));
  return uTrue;
}
