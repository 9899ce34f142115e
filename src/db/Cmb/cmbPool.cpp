// Blocks, block pools and the shared-pool registry.
#include "cmbPool.h"

#include <cerrno>
#include <cstring>

#include "aceAssert.h"
#include "acpMem.h"
#include "cmbError.h"

namespace {

constexpr const acp_char_t* sSource = "src/cm/cmb/cmbPool";
constexpr acp_uint32_t sBlocksPerChunk = 4;

// The cast is valid only because cmbPoolLOCAL (and cmbPoolIPC, the same type) starts with its
// cmbPool member, and cmbPoolAlloc allocates the record with cmbPoolSizeLOCAL or cmbPoolSizeIPC
// bytes.
cmbPoolLOCAL* sLocal(cmbPool* aPool) { return reinterpret_cast<cmbPoolLOCAL*>(aPool); }

}  // namespace

// The IPC table's functions all forward to the LOCAL ones, so the two pools differ only in mName.
const cmbPoolOP gCmbPoolOpLOCALClient = {"LOCAL", cmbPoolInitializeLOCAL, cmbPoolFinalizeLOCAL,
                                         cmbPoolAllocBlockLOCAL, cmbPoolFreeBlockLOCAL};
const cmbPoolOP gCmbPoolOpIPCClient = {"IPC", cmbPoolInitializeIPC, cmbPoolFinalizeIPC, cmbPoolAllocBlockIPC,
                                       cmbPoolFreeBlockIPC};

// This table is indexed by cmbPoolImpl. The NONE slot is empty, so cmbPoolAlloc with
// implementation 0 stops at its mMap assertion.
cmbPoolAllocInfo gCmbPoolAllocInfoClient[CMB_POOL_IMPL_MAX] = {
    {nullptr, nullptr},
    {cmbPoolMapLOCAL, cmbPoolSizeLOCAL},
    {cmbPoolMapIPC, cmbPoolSizeIPC},
};

// Every slot starts empty, so cmbPoolGetSharedPool fails until cmbPoolSetSharedPool has filled the
// slot asked for.
cmbPool* gCmbPoolSharedPoolClient[CMB_POOL_IMPL_MAX] = {nullptr, nullptr, nullptr};

// Splits aSource at aOffset. Bytes [aOffset, mDataSize) go to the start of aTarget, overwriting
// whatever data it held, and aSource keeps only its first aOffset bytes. For example, a 100-byte
// source split at 60 leaves the source with 60 bytes and gives the target 40. Neither block's
// cursor is changed. Because aOffset must be below mDataSize, at least one byte always moves.
ACI_RC cmbBlockMove(cmbBlock* aTarget, cmbBlock* aSource, acp_uint32_t aOffset) {
  CM_ASSERT("src/cm/cmb/cmbBlock", aOffset < aSource->mDataSize, "aOffset < aSourceBlock->mDataSize");
  const acp_uint32_t sCount = aSource->mDataSize - aOffset;
  CM_ASSERT("src/cm/cmb/cmbBlock", sCount <= aTarget->mBlockSize,
            "aSourceBlock->mDataSize - aOffset <= aTargetBlock->mBlockSize");
  memmove(aTarget->mData, aSource->mData + aOffset, sCount);
  aTarget->mDataSize = static_cast<acp_uint16_t>(sCount);
  aSource->mDataSize = static_cast<acp_uint16_t>(aOffset);
  return ACI_SUCCESS;
}

// The record is filled in a fixed order. mBlockSize comes first because the initializer sizes its
// elements from it. mMap runs next because mInitialize is reached through the mOp it installs. If
// any step fails, *aPool is left untouched.
ACI_RC cmbPoolAlloc(cmbPool** aPool, acp_uint8_t aImpl, acp_uint16_t aBlockSize) {
  CM_ASSERT(sSource, aImpl < CMB_POOL_IMPL_MAX, "aImpl < CMB_POOL_IMPL_MAX");
  const cmbPoolAllocInfo* sAllocInfo = &gCmbPoolAllocInfoClient[aImpl];
  CM_ASSERT(sSource, sAllocInfo->mMap != nullptr, "sAllocInfo->mMap != NULL");
  CM_ASSERT(sSource, sAllocInfo->mSize != nullptr, "sAllocInfo->mSize != NULL");
  void* sRecord = nullptr;
  const acp_rc_t sRC = acpMemAlloc(&sRecord, sAllocInfo->mSize());
  if (sRC != ACP_RC_SUCCESS) {
    // The platform result code is left in errno and no communication error code is recorded, so
    // callers must read errno for the cause.
    errno = sRC;
    return ACI_FAILURE;
  }
  cmbPool* sPool = static_cast<cmbPool*>(sRecord);
  sPool->mBlockSize = aBlockSize;
  // Short-circuit evaluation calls mInitialize only after a successful map. A failed initialize
  // frees the record without calling mFinalize.
  if (sAllocInfo->mMap(sPool) != ACI_SUCCESS || sPool->mOp->mInitialize(sPool) != ACI_SUCCESS) {
    acpMemFree(sRecord);
    return ACI_FAILURE;
  }
  *aPool = sPool;
  return ACI_SUCCESS;
}

// The record is freed only after a successful finalize. On failure the caller still owns it and
// may retry.
ACI_RC cmbPoolFree(cmbPool* aPool) {
  if (aPool->mOp->mFinalize(aPool) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  acpMemFree(aPool);
  return ACI_SUCCESS;
}

// Nothing checks that aPool was created with aImpl. Any pool already in the slot is replaced
// without being freed, so the caller keeps ownership of it.
ACI_RC cmbPoolSetSharedPool(cmbPool* aPool, acp_uint8_t aImpl) {
  CM_ASSERT(sSource, aImpl > CMB_POOL_IMPL_NONE, "aImpl > CMB_POOL_IMPL_NONE");
  CM_ASSERT(sSource, aImpl < CMB_POOL_IMPL_MAX, "aImpl < CMB_POOL_IMPL_MAX");
  gCmbPoolSharedPoolClient[aImpl] = aPool;
  return ACI_SUCCESS;
}

// Implementation 0 passes this assertion, but slot 0 is never filled because the setter asserts
// aImpl > NONE. Asking for it therefore always gives cmERR_SHARED_POOL_NOT_EXIST.
ACI_RC cmbPoolGetSharedPool(cmbPool** aPool, acp_uint8_t aImpl) {
  CM_ASSERT(sSource, aImpl < CMB_POOL_IMPL_MAX, "aImpl < CMB_POOL_IMPL_MAX");
  if (gCmbPoolSharedPoolClient[aImpl] == nullptr) {
    CM_SET_ERROR(sSource, cmERR_SHARED_POOL_NOT_EXIST);
    return ACI_FAILURE;
  }
  *aPool = gCmbPoolSharedPoolClient[aImpl];
  return ACI_SUCCESS;
}

ACI_RC cmbPoolMapLOCAL(cmbPool* aPool) {
  aPool->mOp = &gCmbPoolOpLOCALClient;
  return ACI_SUCCESS;
}
ACI_RC cmbPoolMapIPC(cmbPool* aPool) {
  aPool->mOp = &gCmbPoolOpIPCClient;
  return ACI_SUCCESS;
}
acp_uint32_t cmbPoolSizeLOCAL() { return sizeof(cmbPoolLOCAL); }
acp_uint32_t cmbPoolSizeIPC() { return sizeof(cmbPoolIPC); }

// Each element holds the block record followed by its data. With 32768-byte blocks and the 40-byte
// record, each element is 32808 bytes, handed out 4 per chunk.
ACI_RC cmbPoolInitializeLOCAL(cmbPool* aPool) {
  const acp_rc_t sRC =
      aclMemPoolCreate(&sLocal(aPool)->mBlockPool, aPool->mBlockSize + CMB_BLOCK_RECORD_SIZE, sBlocksPerChunk, -1);
  if (sRC != ACP_RC_SUCCESS) {
    errno = sRC;
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmbPoolFinalizeLOCAL(cmbPool* aPool) {
  aclMemPoolDestroy(&sLocal(aPool)->mBlockPool);
  return ACI_SUCCESS;
}

// Elements are reused, so every field is reset here. mData points just past the record inside the
// same element, and the list node is bound to the block itself.
ACI_RC cmbPoolAllocBlockLOCAL(cmbPool* aPool, cmbBlock** aBlock) {
  void* sElement = nullptr;
  const acp_rc_t sRC = aclMemPoolAlloc(&sLocal(aPool)->mBlockPool, &sElement);
  if (sRC != ACP_RC_SUCCESS) {
    errno = sRC;
    return ACI_FAILURE;
  }
  cmbBlock* sBlock = static_cast<cmbBlock*>(sElement);
  sBlock->mBlockSize = aPool->mBlockSize;
  sBlock->mDataSize = 0;
  sBlock->mCursor = 0;
  sBlock->mData = static_cast<acp_uint8_t*>(sElement) + CMB_BLOCK_RECORD_SIZE;
  acpListInitObj(&sBlock->mListNode, sBlock);
  *aBlock = sBlock;
  return ACI_SUCCESS;
}

// The block is unlinked before its memory goes back to the pool, so no list is left pointing into
// a returned element.
ACI_RC cmbPoolFreeBlockLOCAL(cmbPool* aPool, cmbBlock* aBlock) {
  acpListDeleteNode(&aBlock->mListNode);
  aclMemPoolFree(&sLocal(aPool)->mBlockPool, aBlock);
  return ACI_SUCCESS;
}

ACI_RC cmbPoolInitializeIPC(cmbPool* aPool) { return cmbPoolInitializeLOCAL(aPool); }
ACI_RC cmbPoolFinalizeIPC(cmbPool* aPool) { return cmbPoolFinalizeLOCAL(aPool); }
ACI_RC cmbPoolAllocBlockIPC(cmbPool* aPool, cmbBlock** aBlock) { return cmbPoolAllocBlockLOCAL(aPool, aBlock); }
ACI_RC cmbPoolFreeBlockIPC(cmbPool* aPool, cmbBlock* aBlock) { return cmbPoolFreeBlockLOCAL(aPool, aBlock); }
