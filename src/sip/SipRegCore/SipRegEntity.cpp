// The registration core entity: start, termination, cluster check, GRUU
// key, and the data manager's store start-up.
#include "SipRegEntity.h"

#include <cstring>
#include <new>

#include "SipApi.h"
#include "SipRegLog.h"
#include "SipRegTrs.h"
#include "SipUtil.h"

namespace {

// Tag for this file's log lines.
const char* const kSrc = "SipRegEntity";

}  // namespace

// Null until an entity is constructed; the constructor sets it and the destructor clears it.
SipRegEntity* SipRegEntity::sInstance = nullptr;

// Each link is checked in turn, so once mReleaseData has nulled mRegDataMgr, callers get null
// instead of reaching a deleted manager.
SipRegCtxMgr* sipRegTables() {
  SipRegEntity* e = SipRegEntity::sInstance;
  if (e == nullptr || e->mRegDataMgr == nullptr) return nullptr;
  SipRegCtxMgr* m = e->mRegDataMgr->mRegCtxMgr;
  // A store with any of its three tables missing counts as no store.
  if (m == nullptr || m->mBindShmUId == nullptr || m->mAorShmHash == nullptr || m->mPridShmHash == nullptr)
    return nullptr;
  return m;
}

// ---------------------------------------------------------------------------
// Data manager.

SipRegDataMgr::SipRegDataMgr() : mRegCtxMgr(nullptr) {}

// Deleting the manager closes and frees the store through mTerminate.
SipRegDataMgr::~SipRegDataMgr() { mTerminate(); }

Boolean SipRegDataMgr::mInitialize(const SipCapaInfo* pCapaInfo) {
  if (pCapaInfo == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pCapaInfo");
    return uFalse;
  }
  // An existing manager is kept, so a repeated call runs mInit again on the same object; a failed
  // nothrow allocation leaves null and falls into the failure branch below.
  if (mRegCtxMgr == nullptr) mRegCtxMgr = new (std::nothrow) SipRegCtxMgr();
  if (mRegCtxMgr == nullptr || mRegCtxMgr->mInit(pCapaInfo) != uTrue) {
    SIP_REG_MAJ(kSrc, "FAIL mRegCtxMgr->mInit");
    return uFalse;
  }
  // mCreateShm chooses between creating the shared memory and attaching to it.
  if (mRegCtxMgr->mOpen(pCapaInfo->mCreateShm) != uTrue) {
    SIP_REG_MAJ(kSrc, "FAIL mRegCtxMgr->mOpen(isShmMaster:%s)", pCapaInfo->mCreateShm == uTrue ? "true" : "false");
    return uFalse;
  }
  return uTrue;
}

// A second call finds null and returns, so an explicit mTerminate followed by the destructor does
// no double delete.
void SipRegDataMgr::mTerminate() {
  if (mRegCtxMgr == nullptr) return;
  mRegCtxMgr->mTerm();
  delete mRegCtxMgr;
  mRegCtxMgr = nullptr;
}

// ---------------------------------------------------------------------------
// Entity.

SipRegEntity::SipRegEntity()
    : mSipEntity(nullptr),
      mRegEvtHandler(nullptr),
      mRegTrcHandler(nullptr),
      mMaxBindCnt(0),
      mRcParm(),
      mRegDataMgr(nullptr),
      mInstId(0),
      mClustCnt(0),
      mClustInfo(),
      mIsValid(uFalse),
      mAesKS(),
      mRegCtxRemoveHandler(nullptr) {
  // The most recently constructed entity is the one sipRegTables reaches.
  sInstance = this;
}

SipRegEntity::~SipRegEntity() {
  mReleaseData();
  // Only the current instance clears the pointer, so destroying an older entity leaves a newer one
  // reachable.
  if (sInstance == this) sInstance = nullptr;
}

void SipRegEntity::mReleaseData() {
  if (mRegDataMgr == nullptr) return;
  // Timers live in the process's wheel, not in the core: none may outlive
  // it and fire into a later core's bindings.
  for (uint8_t i = 0; i < mClustCnt && i < 2; ++i) mRegDataMgr->mUnloadBindCtx(mClustInfo[i].mId, mInstId);
  delete mRegDataMgr;
  mRegDataMgr = nullptr;
}

Boolean SipRegEntity::mInitialize(SipEntity* pEntity, SipRegEvtRecvFn regEvtHandler, SipRegParm rcParm) {
  if (pEntity == nullptr || regEvtHandler == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", pEntity == nullptr ? "pEntity" : "regEvtHandler");
    return uFalse;
  }
  mSipEntity = pEntity;
  mRegEvtHandler = regEvtHandler;
  mRcParm = rcParm;
  SipCapaInfo capa;
  // Zeroing makes any field sipGetCapaInfo leaves unset read as 0.
  memset(&capa, 0, sizeof(capa));
  SipRtn rtn = sipGetCapaInfo(pEntity, &capa);
  if (rtn != sipRtn_OK) {
    SIP_REG_MAJ(kSrc, "FAIL sipGetCapaInfo(rtn:%s)", STR_SipRtn(rtn));
    return uFalse;
  }
  // A zero capacity would give a store with no rows.
  if (capa.mMaxBindNum == 0) {
    SIP_REG_MAJ(kSrc, "invalid mMaxBindNum(%d)", static_cast<int>(capa.mMaxBindNum));
    return uFalse;
  }
  // Two cluster places: a larger count would write past them.
  if (capa.mClustNum > 2) {
    SIP_REG_MAJ(kSrc, "invalid mClustNum(%u) > max(%u)", capa.mClustNum, 2u);
    return uFalse;
  }
  mMaxBindCnt = static_cast<int>(capa.mMaxBindNum);
  mInstId = capa.mInstID;
  mClustCnt = static_cast<uint8_t>(capa.mClustNum);
  // Only the low byte of each cluster id is kept, because a binding id holds its cluster in one
  // byte (bits 56-63); 0x103 becomes 3.
  for (xui32 i = 0; i < capa.mClustNum; ++i) mClustInfo[i].mId = static_cast<uint8_t>(capa.mClustIDs[i] & 0xFF);
  // A repeated start stops the old manager's timers and deletes it before building the new one.
  mReleaseData();
  mRegDataMgr = new (std::nothrow) SipRegDataMgr();
  if (mRegDataMgr == nullptr || mRegDataMgr->mInitialize(&capa) != uTrue) {
    SIP_REG_MAJ(kSrc, "FAIL mRegDataMgr->mInitialize");
    return uFalse;
  }
  // `this` is registered as the context passed back to the RegCore transaction callbacks.
  rtn = sipAdpSetUser(pEntity, sipUserType_RegCore, sipRegTrsRecvFn, sipRegTrsEventFn, this);
  if (rtn != sipRtn_OK) {
    SIP_REG_MAJ(kSrc, "FAIL sipAdpSetUser(rtn:%s)", STR_SipRtn(rtn));
    return uFalse;
  }
  rtn = sipTrsSetTraceFn(pEntity, sipRegTrsTraceFn, sipUserType_RegCore);
  if (rtn != sipRtn_OK) {
    SIP_REG_MAJ(kSrc, "FAIL sipTrsSetTraceFn(rtn:%s)", STR_SipRtn(rtn));
    return uFalse;
  }
  // The flag is set before the key is built, so a key failure returns uFalse with the entity
  // already marked valid.
  mIsValid = uTrue;
  if (mSetGruuKey() != uTrue) {
    SIP_REG_MAJ(kSrc, "FAIL secAESetKey");
    return uFalse;
  }
  return uTrue;
}

Boolean SipRegEntity::mSetGruuKey() {
  // The key is the text followed by zero bytes, whatever the field holds
  // behind its terminator.
  unsigned char key[16];
  memset(key, 0, sizeof(key));
  // strnlen stops at 16, so a 20-character key uses its first 16 bytes and a 5-character key is
  // followed by 11 zero bytes.
  const size_t n = strnlen(mRcParm.mGruuEncryptKey, sizeof(key));
  memcpy(key, mRcParm.mGruuEncryptKey, n);
  return secAESetKey(key, &mAesKS, AES_KEY128);
}

void SipRegEntity::mTerminate() {
  // The stack has no way to drop a transaction user; the callbacks stay
  // and, finding no core, end the transactions they get.
  SIP_REG_DEB0(kSrc, "RegCore transaction user left to the stack's callbacks without a core");
  mReleaseData();
  mIsValid = uFalse;
}

Boolean SipRegEntity::mCheckClustId(uint8_t clustId) {
  // The bound of 2 matches the size of mClustInfo.
  for (uint8_t i = 0; i < mClustCnt && i < 2; ++i)
    if (mClustInfo[i].mId == clustId) return uTrue;
  SIP_REG_MIN(kSrc, "unknown cluster ID(clustId:%d)", clustId);
  return uFalse;
}
