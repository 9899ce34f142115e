// Chunk pools and memory managers of the call-level interface.
//
// A memory manager (uluMemory) hands out 8-byte aligned storage from chunks
// that it draws from a chunk pool (uluChunkPool); storage is never freed
// piece by piece. It goes back all at once, by rolling the manager back to a
// save point (uluMemoryFreeToSP_MANAGER) or by destroying it. Returned
// chunks stay in the pool for reuse and go back to the platform only when
// the pool is destroyed.
//
// Layout of one chunk (one platform allocation):
//
//   +---------------------------------------------+ <- uluChunk*
//   | uluChunk header                             |
//   | save-point offsets 0..N (u32 each)          |   (rounded up to 8)
//   +---------------------------------------------+ <- mData
//   | data area: mDataSize bytes                  |
//   |   [used: mUsed bytes][free: mFree bytes]    |
//   +---------------------------------------------+
//
// A memory manager's own record lies at the start of the data area of its
// first chunk; that chunk's offset for save point 0 is the record's size.
// An offset of 0 for save point k means the chunk was taken after k was
// marked, so rolling back to k returns it to the pool.
//
// Objects are reached only through their operation rows (mOp); creation
// binds every pool and memory manager to the pooled row.
//
// Concurrency: nothing here locks. A pool and every memory manager made from
// it are used by one thread at a time (the owning handle's lock).
// Failures: exhaustion of the platform allocator is the only failure; it
// gives NULL or -1 (out pointers NULL) and leaves the objects as they were.
// No diagnostic is written here; the caller reports its own memory error.
#ifndef ULU_MEMORY_H
#define ULU_MEMORY_H

#include "acpList.h"
#include "acpTypes.h"

struct uluChunkPool;
struct uluMemory;

struct uluChunk {
  acp_list_node_t mList;    // in a pool free list or a memory's chunk list
  acp_uint8_t* mData;       // start of the data area
  acp_uint32_t mDataSize;   // rounded request plus room for one uluMemory
  acp_uint32_t mUsed;       // bytes handed out from the start of mData
  acp_uint32_t mFree;       // mDataSize - mUsed
  acp_uint32_t* mSavepoints;  // N + 1 offsets, right behind the header
};

struct uluChunkPoolOpSet {
  acp_sint32_t (*mCreateInitialChunks)(uluChunkPool* aPool);
  void (*mDestroyMyself)(uluChunkPool* aPool);
  uluChunk* (*mGetChunk)(uluChunkPool* aPool, acp_uint32_t aSize);
  void (*mReturnChunk)(uluChunkPool* aPool, uluChunk* aChunk);
  acp_uint32_t (*mGetRefCnt)(uluChunkPool* aPool);
};

struct uluMemoryOpSet {
  acp_sint32_t (*mCreate)(uluChunkPool* aPool, uluMemory** aMemory);
  void (*mDestroyMyself)(uluMemory* aMemory);
  acp_sint32_t (*mMalloc)(uluMemory* aMemory, void** aPtr, acp_uint32_t aSize);
  acp_sint32_t (*mFreeToSP)(uluMemory* aMemory, acp_uint32_t aSavepoint);
  acp_sint32_t (*mMarkSP)(uluMemory* aMemory);
  acp_sint32_t (*mDeleteLastSP)(uluMemory* aMemory);
  acp_uint32_t (*mGetCurrentSP)(uluMemory* aMemory);
};

enum uluOpKind {
  uluOpKind_MANAGER = 0,
  uluOpKind_MAX = 1
};

// Where pools and chunks take and give back their storage: acpMemAlloc and
// acpMemFree. Tests replace the pair to make a chosen allocation fail and
// to count what is still held; the product never changes it.
struct uluAllocator {
  acp_rc_t (*mAlloc)(void** aAddr, acp_size_t aSize);
  void (*mFree)(void* aAddr);
};
extern uluAllocator gUluAllocator;

extern uluChunkPoolOpSet gUluChunkPoolOp[uluOpKind_MAX];
extern uluMemoryOpSet gUluMemoryOp[uluOpKind_MAX];

struct uluChunkPool {
  acp_list_t mFreeChunkList;     // returned chunks of at most mDefaultDataSize
  acp_uint32_t mFreeChunkCnt;
  acp_list_t mFreeBigChunkList;  // returned chunks larger than that
  acp_uint32_t mFreeBigChunkCnt;
  acp_list_t mMemoryList;        // live memory managers of this pool
  acp_uint32_t mMemoryCnt;       // the reference count
  acp_uint32_t mNumberOfInitialChunks;
  acp_uint32_t mDefaultChunkSize;  // creation argument rounded up to 8
  acp_uint32_t mDefaultDataSize;   // mDefaultChunkSize + one uluMemory record
  acp_uint32_t mNumberOfSP;        // N: every chunk holds N + 1 offsets
  uluChunkPoolOpSet* mOp;
};

struct uluMemory {
  acp_list_node_t mList;   // in the pool's memory list
  uluChunkPool* mChunkPool;
  acp_list_t mChunkList;   // chunks owned, newest at the front
  acp_uint32_t mCurrentSPIndex;
  acp_uint32_t mAllocCount;  // statistics only
  acp_uint32_t mFreeCount;   // statistics only
  acp_uint32_t mMaxAllocatableSize;  // larger requests always take a new chunk
  uluMemoryOpSet* mOp;
};

// Makes a pool whose chunks hold aDefaultChunkSize bytes (rounded up to 8)
// and aNumberOfSP + 1 save-point offsets, with aNumberOfInitialChunks chunks
// ready on its free list. NULL when aNumberOfSP is not below half of
// aDefaultChunkSize, or when the platform has no memory (nothing is left
// allocated then). Destroy with pool->mOp->mDestroyMyself.
uluChunkPool* uluChunkPoolCreate(acp_uint32_t aDefaultChunkSize, acp_uint32_t aNumberOfSP,
                                 acp_uint32_t aNumberOfInitialChunks);

// Makes aPool's initial chunks: 0, or -1 with the chunks made so far kept
// on the free list (the pool's destruction frees them).
acp_sint32_t uluChunkPoolCreateInitialChunks_MANAGER(uluChunkPool* aPool);
// Destroys every memory manager still made from aPool, frees every free
// chunk to the platform and frees the pool record.
void uluDestroyChunkPool_MANAGER(uluChunkPool* aPool);
// A chunk whose data area holds at least aSize bytes (plus one uluMemory
// record): a big free chunk by first fit for sizes above the default chunk
// size, else a free default chunk, else the front big free chunk, else a
// new chunk. NULL when the platform has no memory or aSize cannot be
// represented once rounded.
uluChunk* uluGetChunkFromPool_MANAGER(uluChunkPool* aPool, acp_uint32_t aSize);
// Clears aChunk's save-point offsets and usage and keeps it on the free list
// its size belongs to. aChunk must be unlinked.
void uluReturnChunkToPool_MANAGER(uluChunkPool* aPool, uluChunk* aChunk);
// The number of live memory managers of aPool.
acp_uint32_t uluChunkPoolGetReferenceCount(uluChunkPool* aPool);

// Makes a memory manager on aPool into *aMemory: 0, or -1 with *aMemory NULL.
// Its current save point is 0.
acp_sint32_t uluMemoryCreate(uluChunkPool* aPool, uluMemory** aMemory);
// The pooled creation bound into gUluMemoryOp (same contract).
acp_sint32_t uluMemoryCreate_MANAGER(uluChunkPool* aPool, uluMemory** aMemory);
// Returns every chunk of aMemory to its pool; aMemory is gone afterwards.
void uluMemoryDestroy_MANAGER(uluMemory* aMemory);
// aSize bytes (rounded up to 8, uninitialised, 8-byte aligned) into *aPtr:
// 0, or -1 with *aPtr NULL and aMemory unchanged. A size of 0 gives the
// current free position and consumes nothing.
acp_sint32_t uluMemoryAlloc_MANAGER(uluMemory* aMemory, void** aPtr, acp_uint32_t aSize);
// Rolls aMemory back to save point aSavepoint: chunks taken after it go back
// to the pool, the others return to their usage of that moment. -1 (nothing
// changed) when aSavepoint is above the current save point.
acp_sint32_t uluMemoryFreeToSP_MANAGER(uluMemory* aMemory, acp_uint32_t aSavepoint);
// Marks the next save point: 0, or -1 (nothing changed) when the current one
// is already the pool's N.
acp_sint32_t uluMemoryMarkSP_MANAGER(uluMemory* aMemory);
// Forgets the last save point (none below 0); always 0.
acp_sint32_t uluMemoryDeleteLastSP(uluMemory* aMemory);
acp_uint32_t uluMemoryGetCurrentSP(uluMemory* aMemory);

#endif  // ULU_MEMORY_H
