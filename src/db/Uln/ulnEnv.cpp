// Environment handle: see ulnEnv.h.
#include "ulnEnv.h"

#include "ulnDbc.h"
#include "ulnInit.h"

#define ULN_SOURCE "src/ul/uln/ulnEnv"

namespace {

constexpr acp_uint32_t kEnvChunkSize = 4096;
constexpr acp_uint32_t kEnvSavepoints = 20;
constexpr acp_uint32_t kEnvInitialChunks = 2;

}  // namespace

// Each failure undoes only what came before it, and every -1 leaves *aEnv NULL. ulnFinalize
// balances the successful ulnInitialize, and destroying the pool releases the memory and the block
// carved from it.
acp_sint32_t ulnEnvCreate(ulnEnv** aEnv) {
  *aEnv = nullptr;
  if (ulnInitialize() != 0) {
    return -1;
  }
  uluChunkPool* sPool = uluChunkPoolCreate(kEnvChunkSize, kEnvSavepoints, kEnvInitialChunks);
  if (sPool == nullptr) {
    (void)ulnFinalize();
    return -1;
  }
  uluMemory* sMemory = nullptr;
  void* sBlock = nullptr;
  ulnLock* sLock = nullptr;
  // The four steps run in order and stop at the first nonzero result. The lock is created last, so
  // this branch never has a lock to free.
  if (uluMemoryCreate(sPool, &sMemory) != 0 || sMemory->mOp->mMalloc(sMemory, &sBlock, sizeof(ulnEnv)) != 0 ||
      sMemory->mOp->mMarkSP(sMemory) != 0 || ulnLockCreate(&sLock) != 0) {
    sPool->mOp->mDestroyMyself(sPool);
    (void)ulnFinalize();
    return -1;
  }
  ulnEnv* sEnv = static_cast<ulnEnv*>(sBlock);
  ulnObjectInitialize(&sEnv->mObj, ULN_OBJ_TYPE_ENV, ULN_DESC_TYPE_NODESC, ULN_S_E1, sPool, sMemory);
  sEnv->mObj.mLock = sLock;
  // This is the only failure that comes after the lock exists, so only here is the lock destroyed
  // before the pool.
  if (ulnCreateDiagHeader(&sEnv->mObj.mDiagHeader, &sEnv->mObj, nullptr, nullptr) != 0) {
    ulnLockDestroy(sLock);
    sPool->mOp->mDestroyMyself(sPool);
    (void)ulnFinalize();
    return -1;
  }
  *aEnv = sEnv;
  return 0;
}

// Fills the fields ulnEnvCreate leaves alone, never fails and always returns 0. mUlnVersion stays
// NULL until ulnEnvSetUlnVersion.
acp_sint32_t ulnEnvInitialize(ulnEnv* aEnv) {
  aEnv->mDbcCount = 0;
  acpListInit(&aEnv->mDbcList);
  aEnv->mOdbcVersion = SQL_OV_ODBC2;
  aEnv->mOutputNts = SQL_TRUE;
  aEnv->mUlnVersion = nullptr;
  ulnPropertiesCreate(&aEnv->mProperties);
  return 0;
}

// Order matters. Properties and the diagnostic header are released while aEnv is still readable,
// and the pool pointer is copied out first because aEnv lives in that pool's memory. After the
// pool is gone aEnv must not be touched, and the result is ulnFinalize's.
acp_sint32_t ulnEnvDestroy(ulnEnv* aEnv) {
  ulnPropertiesDestroy(&aEnv->mProperties);
  (void)ulnDestroyDiagHeader(&aEnv->mObj.mDiagHeader);
  ulnObjectSetType(&aEnv->mObj, ULN_OBJ_TYPE_DESTROYED);
  uluChunkPool* sPool = aEnv->mObj.mPool;
  sPool->mOp->mDestroyMyself(sPool);  // also destroys the memory that holds aEnv
  return ulnFinalize();
}

// Links the connection's own list node, so the list and mDbcCount always move together.
void ulnEnvAddDbc(ulnEnv* aEnv, ulnDbc* aDbc) {
  acpListAppendNode(&aEnv->mDbcList, &aDbc->mObj.mList);
  aEnv->mDbcCount++;
  aDbc->mParentEnv = aEnv;
}

// Returns -1 only when the environment holds no connection at all. Otherwise aDbc's node is
// unlinked and the count drops by one, while aDbc->mParentEnv is left as it is.
acp_sint32_t ulnEnvRemoveDbc(ulnEnv* aEnv, ulnDbc* aDbc) {
  if (acpListIsEmpty(&aEnv->mDbcList) == ACP_TRUE || aEnv->mDbcCount == 0) {
    return -1;
  }
  acpListDeleteNode(&aDbc->mObj.mList);
  aEnv->mDbcCount--;
  return 0;
}

acp_uint32_t ulnEnvGetDbcCount(ulnEnv* aEnv) { return aEnv->mDbcCount; }

// Any other value leaves the current version unchanged.
acp_sint32_t ulnEnvSetOdbcVersion(ulnEnv* aEnv, acp_uint32_t aVersion) {
  if (aVersion != SQL_OV_ODBC2 && aVersion != SQL_OV_ODBC3) {
    return -1;
  }
  aEnv->mOdbcVersion = aVersion;
  return 0;
}

acp_uint32_t ulnEnvGetOdbcVersion(ulnEnv* aEnv) { return aEnv->mOdbcVersion; }
void ulnEnvSetOutputNts(ulnEnv* aEnv, acp_uint32_t aOutputNts) { aEnv->mOutputNts = aOutputNts; }
acp_uint32_t ulnEnvGetOutputNts(ulnEnv* aEnv) { return aEnv->mOutputNts; }
void ulnEnvSetUlnVersion(ulnEnv* aEnv, void* aVersion) { aEnv->mUlnVersion = aVersion; }
void* ulnEnvGetUlnVersion(ulnEnv* aEnv) { return aEnv->mUlnVersion; }
