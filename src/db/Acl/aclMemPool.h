// Memory pool of the database client: fixed-size elements handed out from
// chunks of many blocks, with a free list per chunk.
//
// Layout: a chunk is one allocation, its header followed by mElementCount
// blocks; a block is a 16-byte header (owning chunk, next free block) and
// the element (mElementSize rounded up to 8). Blocks are carved in address
// order on first use. Each store keeps two chunk lists: chunks without a
// free block (full list) and chunks with one (free list). Partly used chunks
// sit at the front of the free list and are filled first; completely free
// chunks move to its end, and at most one completely free chunk is kept.
//
// Threads: with a parallel factor of 1 or more the pool has that many
// stores, each under its own spin lock; a thread allocates from store
// (thread id >> 12, cut to 32 bits) % factor, and an element always returns
// to the store of its chunk under that store's lock, so the pool may be used
// from any number of threads. With factor 0 there is one unlocked store and
// the user serialises all calls (the hash tables do so under their own
// lock).
#ifndef ACL_MEM_POOL_H
#define ACL_MEM_POOL_H

#include "acpList.h"
#include "acpSpinLock.h"
#include "acpTypes.h"

struct acl_mem_pool_t;

struct aclMemPoolStore {
  acl_mem_pool_t* mPool;
  acp_spin_lock_t mLock;
  acp_list_t mFullChunkList;
  acp_list_t mFreeChunkList;
};

struct acl_mem_pool_t {
  acp_size_t mElementSize;        // as given
  acp_uint32_t mElementCount;     // blocks per chunk
  acp_sint32_t mParallelFactor;   // stores; 0 or less: one unlocked store
  aclMemPoolStore* mStore;
};

// Creates an empty pool. A negative factor is replaced by the number of
// processors; then max(1, factor) stores are set up. 0; 12 when the stores
// cannot be allocated or an element or chunk size does not fit in memory
// sizes; the processor query's error. aElementCount must be at least 1.
acp_rc_t aclMemPoolCreate(acl_mem_pool_t* aPool, acp_size_t aElementSize, acp_uint32_t aElementCount,
                          acp_sint32_t aParallelFactor);
// Releases every chunk (also chunks whose elements were not all returned:
// their elements become invalid) and the stores.
void aclMemPoolDestroy(acl_mem_pool_t* aPool);
// One element (aligned to 8) into *aAddr: 0, or 12 when a new chunk was
// needed and could not be had (the pool unchanged).
acp_rc_t aclMemPoolAlloc(acl_mem_pool_t* aPool, void** aAddr);
// Returns an element. A null address does nothing; an element of another
// pool, or one already returned, is ignored.
void aclMemPoolFree(acl_mem_pool_t* aPool, void* aAddr);

#endif  // ACL_MEM_POOL_H
