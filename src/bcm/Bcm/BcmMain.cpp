// The frame record's small operations: table ids, cluster lookups, the
// in-service test and the creation of state machines.
#include "BcmMain.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "BcmBcsm.h"
#include "BcmLog.h"
#include "Ha.h"

namespace {
const char kSrc[] = "BcmMain";
}  // namespace

// The frame is zero-filled at construction: no virtual function, and
// every member a plain value (the destructor only logs).
static_assert(!std::is_polymorphic<BcmMain>::value && std::is_standard_layout<BcmMain>::value,
              "the frame is zero-filled at construction");

BcmMain* BcmMain::sInstance = nullptr;
xui16 BcmMain::seqID = 0;
xui32 BcmMain::sClustID = 0;
// pInfo points into this frame's mClustInfo and is paired with sClustID; every line that sets or
// clears one of them does the same to the other.
BcmClustInfo* BcmMain::pInfo = nullptr;

BcmMain::BcmMain() {
  // Clearing comes first: every mBcsm slot starts NULL, which mInitBcsm relies on to create each
  // engine only once, and mClustNum starts 0, so cluster lookups find nothing until the cluster
  // step fills the table.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  sInstance = this;
}

xi32 BcmMain::mAssignTblID() {
  // Example: mBlkID 5 and seqID 3 give 0x05FF0003.
  xui32 id = static_cast<xui32>(mBlkID) << 24 | 0xFFu << 16 | seqID;
  ++seqID;  // 16 bits: 65,535 is followed by 0
  return static_cast<xi32>(id);
}

xui8 BcmMain::mGetClustId() {
  xui8 id = 0;
  // The count is capped at 2 so the loop never reads past the two slots of mClustInfo.
  xui32 n = mClustNum < 2 ? mClustNum : 2;
  for (xui32 i = 0; i < n; ++i) {
    id = mClustInfo[i].mVClustID;
    xHostID host = 0;
    // A cluster whose active host cannot be read is skipped, yet its id still becomes the fallback
    // answer if no later cluster matches.
    if (haGetActHostID(id, &host) != haRtn_SUCCESS) continue;
    if (host == mMyIpcID.ipcid_s.mHostID) return id;
  }
  return id;
}

BcmClustInfo* BcmMain::mGetClustInfo(xui32 clustID) {
  if (clustID == sClustID) return pInfo;
  xui32 n = mClustNum < 2 ? mClustNum : 2;
  for (xui32 i = 0; i < n; ++i) {
    if (mClustInfo[i].mVClustID == clustID) {
      sClustID = clustID;
      pInfo = &mClustInfo[i];
      return pInfo;
    }
  }
  // A miss empties the cache, so the next lookup scans again whatever id it asks for.
  sClustID = 0;
  pInfo = nullptr;
  return nullptr;
}

Boolean BcmMain::mIsInService(xui32 vcID) {
  BcmClustInfo* c = mGetClustInfo(vcID);
  if (c == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : I have no clustID(%u)", "mIsInService", vcID);
    return uFalse;
  }
  return (static_cast<xui32>(c->mHaStatus) & 1u) ? uTrue : uFalse;
}

Boolean BcmMain::mInitBcsm(B_bcsmType bcsmType, BcsmPicFunc* pPicFuncTbl, xui32 picNum) {
  static const char fn[] = "mInitBcsm";
  if (pPicFuncTbl == nullptr) return uFalse;
  xui32 t = static_cast<xui32>(bcsmType);
  if (t >= BCSM_TYPE_max) {
    BCM_LOG(L_MIN, kSrc, "<%s> : FAIL BcmBcsm", fn);
    return uFalse;
  }
  // An engine already present answers uTrue without calling mInit, so a second call never binds it
  // to another table.
  if (mBcsm[t] != nullptr) return uTrue;
  mBcsm[t] = new (std::nothrow) BcmBcsm();
  if (mBcsm[t] == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : FAIL BcmBcsm", fn);
    return uFalse;
  }
  // A failed mInit leaves the engine in its slot, so a later call for this type returns uTrue at
  // the check above without trying mInit again.
  if (mBcsm[t]->mInit(bcsmType, pPicFuncTbl, picNum) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : FAIL BcmBcsm.mInit()", fn);
    return uFalse;
  }
  return uTrue;
}
