// Block pools and the process-wide registry of shared pools.
//
// A pool hands out blocks of one capacity. Two implementations exist, LOCAL
// and IPC, which behave alike (the IPC pool's blocks are ordinary process
// memory; only the IPC link copies them into the shared segment). Both keep
// their blocks in an acl_mem_pool_t of mBlockSize + 40-byte elements, 4 per
// chunk, one store per processor, so blocks may be taken and returned from
// any thread.
//
// The registry gCmbPoolSharedPoolClient holds one pool per implementation;
// the communication module's start creates the LOCAL and IPC pools with
// 32768-byte blocks and registers them (TCP, Unix-domain and SSL links take
// LOCAL blocks, the IPC link IPC blocks). The registry is written only while
// the module starts and ends.
//
// Results: ACI_SUCCESS, or ACI_FAILURE with the error recorded. Assertions
// guard caller errors (an implementation out of range).
#ifndef CMB_POOL_H
#define CMB_POOL_H

#include "aciErrorMgr.h"
#include "aclMemPool.h"
#include "acpTypes.h"
#include "cmbBlock.h"

enum cmbPoolImpl : acp_uint8_t {
  CMB_POOL_IMPL_NONE = 0,  // invalid
  CMB_POOL_IMPL_LOCAL = 1,
  CMB_POOL_IMPL_IPC = 2,
  CMB_POOL_IMPL_MAX = 3
};

struct cmbPool;

struct cmbPoolOP {
  const acp_char_t* mName;  // "LOCAL" or "IPC"
  ACI_RC (*mInitialize)(cmbPool* aPool);
  ACI_RC (*mFinalize)(cmbPool* aPool);
  // A block with mBlockSize from the pool, mDataSize = mCursor = 0, an empty
  // list node; -1 when memory is exhausted.
  ACI_RC (*mAllocBlock)(cmbPool* aPool, cmbBlock** aBlock);
  // Unlinks the block from any list and returns it. Always 0.
  ACI_RC (*mFreeBlock)(cmbPool* aPool, cmbBlock* aBlock);
};

struct cmbPool {
  acp_uint16_t mBlockSize;
  const cmbPoolOP* mOp;
};

// The LOCAL and IPC pool record.
struct cmbPoolLOCAL {
  cmbPool mPool;
  acl_mem_pool_t mBlockPool;
};
typedef cmbPoolLOCAL cmbPoolIPC;
static_assert(sizeof(cmbPoolLOCAL) == 40, "the LOCAL and IPC pool records are 40 bytes");

struct cmbPoolAllocInfo {
  ACI_RC (*mMap)(cmbPool* aPool);  // installs the operation table
  acp_uint32_t (*mSize)();         // bytes of the pool record
};

extern cmbPoolAllocInfo gCmbPoolAllocInfoClient[CMB_POOL_IMPL_MAX];
extern const cmbPoolOP gCmbPoolOpLOCALClient;
extern const cmbPoolOP gCmbPoolOpIPCClient;
extern cmbPool* gCmbPoolSharedPoolClient[CMB_POOL_IMPL_MAX];

// Creates a pool of aImpl (LOCAL or IPC; others asserted) handing out blocks
// of aBlockSize bytes. -1 (record freed) when memory cannot be had.
ACI_RC cmbPoolAlloc(cmbPool** aPool, acp_uint8_t aImpl, acp_uint16_t aBlockSize);
// Finalizes the pool and frees the record (blocks not returned become
// invalid). -1 and the record kept when the finalize fails.
ACI_RC cmbPoolFree(cmbPool* aPool);
// Registry slot aImpl (1 or 2, asserted) = aPool. Always 0.
ACI_RC cmbPoolSetSharedPool(cmbPool* aPool, acp_uint8_t aImpl);
// The registered pool of aImpl (< CMB_POOL_IMPL_MAX, asserted); an empty slot
// gives cmERR_SHARED_POOL_NOT_EXIST.
ACI_RC cmbPoolGetSharedPool(cmbPool** aPool, acp_uint8_t aImpl);

ACI_RC cmbPoolMapLOCAL(cmbPool* aPool);
ACI_RC cmbPoolMapIPC(cmbPool* aPool);
acp_uint32_t cmbPoolSizeLOCAL();
acp_uint32_t cmbPoolSizeIPC();
ACI_RC cmbPoolInitializeLOCAL(cmbPool* aPool);
ACI_RC cmbPoolFinalizeLOCAL(cmbPool* aPool);
ACI_RC cmbPoolAllocBlockLOCAL(cmbPool* aPool, cmbBlock** aBlock);
ACI_RC cmbPoolFreeBlockLOCAL(cmbPool* aPool, cmbBlock* aBlock);
ACI_RC cmbPoolInitializeIPC(cmbPool* aPool);
ACI_RC cmbPoolFinalizeIPC(cmbPool* aPool);
ACI_RC cmbPoolAllocBlockIPC(cmbPool* aPool, cmbBlock** aBlock);
ACI_RC cmbPoolFreeBlockIPC(cmbPool* aPool, cmbBlock* aBlock);

#endif  // CMB_POOL_H
