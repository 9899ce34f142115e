// Memory area (arena) of the database client: memory is handed out from
// large chunks by moving a fill mark and is never freed piece by piece; the
// owner takes snapshots and rewinds to them, or rewinds the whole area, and
// the chunks are kept for reuse. Pieces are 8-byte aligned.
//
// Chunks form a list in order; the current chunk is the one allocations come
// from. After a rewind the chunks behind the current one keep their memory
// and are reused, in order, by later allocations that fit them.
//
// An area belongs to one user at a time and has no lock. The record holds a
// list head: it must not be copied or moved while it has chunks.
#ifndef ACL_MEM_AREA_H
#define ACL_MEM_AREA_H

#include "acpList.h"
#include "acpTypes.h"

struct acl_mem_area_t {
  acp_size_t mChunkSize;                   // data bytes of a normal chunk (multiple of 8)
  acp_list_t mChunkList;                   // all chunks in order
  acp_list_node_t* mCurrentChunkListNode;  // the current chunk; the head while there is none
};

struct acl_mem_area_snapshot_t {
  acp_size_t mAllocSize;                   // fill mark of the current chunk (0 when none)
  acp_list_node_t* mCurrentChunkListNode;
};

struct acl_mem_area_stat_t {
  acp_uint32_t mChunkCount;
  acp_size_t mTotalSize;  // data bytes of all chunks
  acp_size_t mAllocSize;  // fill marks of the chunks up to and including the current one
};

// An empty area whose chunks hold aChunkSize bytes (rounded up to 8): 0, or
// 12 for a size that cannot be rounded.
acp_rc_t aclMemAreaCreate(acl_mem_area_t* aArea, acp_size_t aChunkSize);
// Releases every chunk; the area is empty afterwards.
void aclMemAreaDestroy(acl_mem_area_t* aArea);
// aSize bytes rounded up to 8: from the current chunk when they fit; else
// from the next kept chunk when it is large enough (its fill mark reset);
// else from a new chunk of max(chunk size, size) bytes linked right after
// the current one. 0 with *aAddr set, or 12 with nothing changed.
acp_rc_t aclMemAreaAlloc(acl_mem_area_t* aArea, void** aAddr, acp_size_t aSize);
// Records the current chunk and its fill mark.
void aclMemAreaGetSnapshot(acl_mem_area_t* aArea, acl_mem_area_snapshot_t* aSnapshot);
// Rewinds to a snapshot of this area: its chunk becomes current with the
// recorded fill mark; a snapshot of an area without chunks rewinds as
// aclMemAreaFreeAll. Pieces handed out after the snapshot become invalid.
void aclMemAreaFreeToSnapshot(acl_mem_area_t* aArea, acl_mem_area_snapshot_t* aSnapshot);
// The first chunk (if any) becomes current with nothing in use.
void aclMemAreaFreeAll(acl_mem_area_t* aArea);
// Releases every chunk after the current one.
void aclMemAreaShrink(acl_mem_area_t* aArea);
void aclMemAreaStat(acl_mem_area_t* aArea, acl_mem_area_stat_t* aStat);

#endif  // ACL_MEM_AREA_H
