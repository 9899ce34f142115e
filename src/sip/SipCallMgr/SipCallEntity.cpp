// The call manager entity: start, end and the cluster check.
#include "SipCallEntity.h"

#include <cstring>
#include <new>

#include "SipApi.h"
#include "SipCallDlgIf.h"
#include "SipCallUtil.h"
#include "SipDlgApi.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipCallEntity";

}  // namespace

// The single manager instance that the dialog callbacks reach. It is null until an entity is
// constructed.
SipCallEntity* SipCallEntity::sInstance = nullptr;

SipCallEntity::SipCallEntity()
    : mSipEntity(nullptr),
      mCallEvtHandler(nullptr),
      mCallTrcHandler(nullptr),
      mMgrType(sipCallMgrType_Message),
      mCcParm(),
      mCallDataMgr(nullptr),
      mInstId(0),
      mClustCnt(0),
      mClustInfo(),
      mIsValid(uFalse) {
  // The entity constructed last becomes the instance the callbacks use.
  sInstance = this;
}

SipCallEntity::~SipCallEntity() {
  // The pointer is cleared only if it still points here, so destroying an older entity does not
  // drop a newer one.
  if (sInstance == this) sInstance = nullptr;
}

// mIsValid becomes true only after every step succeeds. A failure after sipDlgMgrInit returns with
// the four callbacks already registered.
Boolean SipCallEntity::mInitialize(SipEntity* pEntity, SipCallEvtRecvFn callEvtHandler, SipCallMgrType mgrType,
                                   SipCallParm ccParm) {
  SIP_CALL_FN(kSrc);
  if (pEntity == nullptr) {
    SIP_CALL_NULL(kSrc, "pEntity");
    return uFalse;
  }
  if (callEvtHandler == nullptr) {
    SIP_CALL_NULL(kSrc, "callEvtHandler");
    return uFalse;
  }
  mCcParm = ccParm;
  mSipEntity = pEntity;
  mCallEvtHandler = callEvtHandler;
  mMgrType = mgrType;
  SipRtn rtn = sipDlgMgrInit(pEntity, sipDlgUsage_Call, sipCallHandleDlgMsg, sipCallHandleDlgEvt, sipCallHandleTrsEvt,
                             sipCallHandleTrc);
  if (rtn != sipRtn_OK) {
    SIP_CALL_MAJ(kSrc, "FAIL sipDlgMgrInit(rtn:%s)", STR_SipRtn(rtn));
    return uFalse;
  }
  SipCapaInfo capa;
  memset(&capa, 0, sizeof(capa));
  rtn = sipGetCapaInfo(pEntity, &capa);
  if (rtn != sipRtn_OK) {
    SIP_CALL_MAJ(kSrc, "FAIL sipGetCapaInfo(rtn:%s)", STR_SipRtn(rtn));
    return uFalse;
  }
  // mClustInfo has room for two clusters; a record naming more is refused
  // rather than written past it.
  if (capa.mClustNum > SIP_CALL_MAX_CLUST) {
    SIP_CALL_MAJ(kSrc, "FAIL cluster count(%u) > max(%u)", capa.mClustNum, SIP_CALL_MAX_CLUST);
    return uFalse;
  }
  mClustCnt = static_cast<uint8_t>(capa.mClustNum);
  mInstId = capa.mInstID;
  // Each cluster id is kept as its low 8 bits. Example: 0x105 is stored as 0x05.
  for (xui32 i = 0; i < mClustCnt; ++i) mClustInfo[i].mId = static_cast<uint8_t>(capa.mClustIDs[i] & 0xFF);
  // nothrow turns an allocation failure into the same false return as a failed init.
  mCallDataMgr = new (std::nothrow) SipCallDataMgr();
  if (mCallDataMgr == nullptr || mCallDataMgr->mInitialize(&capa) != uTrue) {
    SIP_CALL_MAJ(kSrc, "FAIL mCallDataMgr->mInitialize");
    return uFalse;
  }
  mIsValid = uTrue;
  return uTrue;
}

void SipCallEntity::mTerminate() {
  SIP_CALL_FN(kSrc);
  // The callbacks are unregistered before the data manager is freed, and mIsValid is cleared last.
  SipRtn rtn = sipDlgMgrTerm(sipDlgUsage_Call);
  if (rtn != sipRtn_OK) SIP_CALL_MIN(kSrc, "FAIL sipDlgMgrTerm(rtn:%s)", STR_SipRtn(rtn));
  if (mCallDataMgr != nullptr) {
    mCallDataMgr->mTerminate();
    delete mCallDataMgr;
    mCallDataMgr = nullptr;
  }
  mIsValid = uFalse;
}

Boolean SipCallEntity::mCheckClustId(uint8_t clustId) {
  // Bounded by both the stored count and the array size, so it never reads past mClustInfo.
  for (uint8_t i = 0; i < mClustCnt && i < SIP_CALL_MAX_CLUST; ++i)
    if (mClustInfo[i].mId == clustId) return uTrue;
  SIP_CALL_MIN(kSrc, "unknwon cluster ID (clustId:%d)", clustId);
  return uFalse;
}

SipCallEntity* sipCallEntity(const char* fn) {
  SipCallEntity* e = SipCallEntity::sInstance;
  // Only a manager whose mInitialize succeeded is returned; fn names the caller in the log.
  if (e == nullptr || e->mIsValid != uTrue) {
    SIP_CALL_MIN(kSrc, "<%s> no valid call manager", fn);
    return nullptr;
  }
  return e;
}
