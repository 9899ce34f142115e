// The subscription manager entity and the making and ending of its store.
#include "SipSubsEntity.h"

#include <cstring>
#include <new>

#include "SipApi.h"
#include "SipDlgApi.h"
#include "SipSubsDlg.h"
#include "SipSubsLog.h"
#include "SipUtil.h"

namespace {

// Source tag passed to every log line of this file.
const char* const kSrc = "SipSubsEntity";

}  // namespace

// The one pointer through which sipSubsRaiseEvt and the Allow-Events adder reach the manager. The
// constructor sets it and the destructor clears it.
SipSubsEntity* SipSubsEntity::sInstance = nullptr;

SipSubsDataMgr::SipSubsDataMgr() : mSubsCtxMgr(nullptr) {}

// Terminates the store through mTerminate. When mTerminate already ran, mSubsCtxMgr is null and
// nothing more happens.
SipSubsDataMgr::~SipSubsDataMgr() { mTerminate(); }

Boolean SipSubsDataMgr::mInitialize(const SipCapaInfo* pCapaInfo) {
  if (pCapaInfo == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "pCapaInfo");
    return uFalse;
  }
  // The context manager is made only once. After a failed call, a repeated one reuses the existing
  // object and runs mInit on it again.
  if (mSubsCtxMgr == nullptr) mSubsCtxMgr = new (std::nothrow) SipSubsCtxMgr();
  // A null from nothrow new and a failing mInit both end here with the same log line. An object
  // that was made stays in mSubsCtxMgr, so mTerminate or the destructor still ends it.
  if (mSubsCtxMgr == nullptr || mSubsCtxMgr->mInit(pCapaInfo) != uTrue) {
    SIP_SUBS_MAJ(kSrc, "FAIL mSubsCtxMgr->mInit");
    return uFalse;
  }
  // mCreateShm decides whether this process creates the shared segment or only opens it. The
  // second argument is always uTrue.
  if (mSubsCtxMgr->mOpen(pCapaInfo->mCreateShm, uTrue) != uTrue) {
    SIP_SUBS_MAJ(kSrc, "FAIL mSubsCtxMgr->mOpen(isShmMaster:%s)", pCapaInfo->mCreateShm == uTrue ? "true" : "false");
    return uFalse;
  }
  return uTrue;
}

void SipSubsDataMgr::mTerminate() {
  if (mSubsCtxMgr == nullptr) return;
  // mTerm runs before the delete, so the store is ended while its object still exists. A second
  // mTerminate sees null and returns.
  mSubsCtxMgr->mTerm();
  delete mSubsCtxMgr;
  mSubsCtxMgr = nullptr;
}

SipSubsEntity::SipSubsEntity()
    : mSipEntity(nullptr),
      mSubsEvtHandler(nullptr),
      mSubsTrcHandler(nullptr),
      mMaxSubsCnt(0),
      mScParm(),
      mSubsDataMgr(nullptr),
      mEvtPkgList(),
      mInstId(0),
      mClustCnt(0),
      mClustInfo(),
      mIsValid(uFalse) {
  // The entity built last becomes the instance. An earlier one is not asked first.
  sInstance = this;
}

SipSubsEntity::~SipSubsEntity() {
  // Deleting a null pointer does nothing, so an entity whose mInitialize never reached the data
  // manager needs no check here.
  delete mSubsDataMgr;
  mSubsDataMgr = nullptr;
  // The instance is cleared only when it is still this entity, so destroying an older entity
  // leaves a newer one registered.
  if (sInstance == this) sInstance = nullptr;
}

Boolean SipSubsEntity::mInitialize(SipEntity* pEntity, SipSubsEvtRecvFn subsEvtHandler, const char* evtPkgList,
                                   SipSubsParm scParm) {
  if (pEntity == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "pEntity");
    return uFalse;
  }
  if (subsEvtHandler == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "subsEvtHandler");
    return uFalse;
  }
  // An empty list is refused just like a null one.
  if (evtPkgList == nullptr || evtPkgList[0] == '\0') {
    SIP_SUBS_DEB2(kSrc, "%s is NULL or null value", "evtPkgList");
    return uFalse;
  }
  mSipEntity = pEntity;
  mSubsEvtHandler = subsEvtHandler;
  sipCopyTo(mEvtPkgList, evtPkgList);
  mScParm = scParm;
  // Members stored above stay set if this step or any later one fails. mIsValid then stays uFalse.
  SipRtn rtn = sipDlgMgrInit(pEntity, sipDlgUsage_Subscription, sipSubsHandleDlgMsg, sipSubsHandleDlgEvt,
                             sipSubsHandleTrsEvt, sipSubsHandleTrc);
  if (rtn != sipRtn_OK) {
    SIP_SUBS_MAJ(kSrc, "FAIL sipDlgMgrInit(rtn:%s)", STR_SipRtn(rtn));
    return uFalse;
  }
  SipCapaInfo capa;
  // Zeroed so any field that sipGetCapaInfo leaves alone reads as 0.
  memset(&capa, 0, sizeof(capa));
  rtn = sipGetCapaInfo(pEntity, &capa);
  if (rtn != sipRtn_OK) {
    SIP_SUBS_MAJ(kSrc, "FAIL sipGetCapaInfo(rtn:%s)", STR_SipRtn(rtn));
    return uFalse;
  }
  // Two cluster ids fit; more would write past them.
  if (capa.mClustNum > SIP_MULTI_SUBS_UID_MAX_CLUST) {
    SIP_SUBS_MAJ(kSrc, "invalid cluster count(%u) > max(%u)", capa.mClustNum, SIP_MULTI_SUBS_UID_MAX_CLUST);
    return uFalse;
  }
  // Fits in 8 bits after the check above. For example, mClustNum 2 with ids 3 and 7 gives
  // mClustCnt 2 and mClustInfo {3, 7}. Each id is cut to 8 bits.
  mClustCnt = static_cast<uint8_t>(capa.mClustNum);
  mInstId = capa.mInstID;
  for (xui32 i = 0; i < mClustCnt; ++i) mClustInfo[i] = static_cast<uint8_t>(capa.mClustIDs[i]);
  if (mSubsDataMgr == nullptr) mSubsDataMgr = new (std::nothrow) SipSubsDataMgr();
  if (mSubsDataMgr == nullptr || mSubsDataMgr->mInitialize(&capa) != uTrue) {
    SIP_SUBS_MAJ(kSrc, "FAIL mSubsDataMgr->mInitialize");
    return uFalse;
  }
  // Set only after every step has succeeded.
  mIsValid = uTrue;
  return uTrue;
}

// Only the flag is cleared. The callbacks, the dialog registration and the store stay until the
// destructor runs.
void SipSubsEntity::mTerminate() { mIsValid = uFalse; }

Boolean SipSubsEntity::mCheckClustId(xui32 clustId) const {
  // The second bound keeps the loop inside mClustInfo even when mClustCnt holds a larger value.
  for (xui32 i = 0; i < mClustCnt && i < SIP_MULTI_SUBS_UID_MAX_CLUST; ++i) {
    // mClustInfo holds 8-bit values, so a clustId above 255 never matches and falls through to the
    // log line.
    if (mClustInfo[i] == clustId) return uTrue;
  }
  SIP_SUBS_MIN(kSrc, "unknwon cluster ID (clustId:%d)", static_cast<int>(clustId));
  return uFalse;
}

void sipSubsRaiseEvt(SipSubsId subsId, const SipSubsEvt& evt, SipMsgId msgId, SipTpInfo* pTpInfo, char* encMsg,
                     xui32 encMsgLen) {
  // sInstance is read on every call, so an event raised with no entity, or with no callback
  // stored, is logged and dropped.
  SipSubsEntity* e = SipSubsEntity::sInstance;
  if (e == nullptr || e->mSubsEvtHandler == nullptr) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) no user for %s", subsId, STR_SipSubsEvtId(evt.evtId));
    return;
  }
  SIP_SUBS_DEB0(kSrc, "subsId:0x%lx) <<< %s to the user", subsId, STR_SipSubsEvtId(evt.evtId));
  e->mSubsEvtHandler(subsId, evt, msgId, pTpInfo, encMsg, encMsgLen);
}
