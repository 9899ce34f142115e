// Hash table of the database client: fixed-length keys, a fixed number of
// buckets (the table never resizes), each a doubly linked list of records
// in insertion order. Keys are copied into the records; values are stored
// as given and never touched. Records come from a memory pool.
//
// Threads: a table created with aNeedLock ACP_TRUE may be used from any
// thread: Find holds the read lock, Add and Remove the write lock, a
// traversal holds the read lock (write lock when cutting) from Open to
// Close, so other threads' changes wait for Close. Statistics take no lock.
// A table created without the lock is used by one thread at a time.
//
// Bad hash or compare functions are the caller's business; the table only
// calls them with its own key length.
#ifndef ACL_HASH_H
#define ACL_HASH_H

#include "aclMemPool.h"
#include "acpList.h"
#include "acpThr.h"
#include "acpTypes.h"

// Hash of a key of aKeyLength bytes.
typedef acp_uint32_t (*acl_hash_func_t)(void* aKey, acp_size_t aKeyLength);
// 0 when two keys are equal.
typedef acp_sint32_t (*acl_hash_comp_func_t)(void* aKey1, void* aKey2, acp_size_t aKeyLength);

struct aclHashBucket {
  acp_uint32_t mRecordCount;
  acp_list_t mRecordList;
};

struct acl_hash_table_t {
  acp_thr_rwlock_t mLock;       // created only with mNeedLock ACP_TRUE
  acl_mem_pool_t mRecordPool;   // key length + 32 bytes, 64 per chunk, no stores
  acl_hash_func_t mHashFunc;
  acl_hash_comp_func_t mCompFunc;
  acp_uint32_t mKeyLength;
  acp_uint32_t mBucketCount;
  acp_bool_t mNeedLock;
  volatile acp_sint32_t mTotalRecord;  // changed atomically only
  aclHashBucket* mBucket;
};

struct acl_hash_traverse_t {
  acl_hash_table_t* mHashTable;
  acp_list_node_t* mNextRecordListNode;  // the record Next returns; null when none is left
  acp_uint32_t mBucketIndex;             // its bucket
  acp_bool_t mIsCut;                     // remove each record as it is returned
};

struct acl_hash_table_stat_t {
  acp_uint32_t mRecordCount;
  acp_uint32_t mDistribution;  // non-empty buckets x 100 / bucket count
  acp_uint32_t mDeviation;     // largest count - smallest non-zero count
};

// Creates a table in caller-owned storage: 0; 22 for a bucket count of 0 or
// a key length of 0 or above 2147483647; the pool's, allocation's or lock's
// error (nothing left allocated).
acp_rc_t aclHashCreate(acl_hash_table_t* aHashTable, acp_uint32_t aBucketCount, acp_size_t aKeyLength,
                       acl_hash_func_t aHashFunc, acl_hash_comp_func_t aCompFunc, acp_bool_t aNeedLock);
// Returns every record to the pool and releases lock, buckets and pool.
void aclHashDestroy(acl_hash_table_t* aHashTable);
// 0 with the value in *aValue, 2 (ENOENT) when absent, or the lock's error.
acp_rc_t aclHashFind(acl_hash_table_t* aHashTable, void* aKey, void** aValue);
// 0; 17 (EEXIST, nothing changed) for a key already present; the pool's error
// (table unchanged); the lock's error.
acp_rc_t aclHashAdd(acl_hash_table_t* aHashTable, void* aKey, void* aValue);
// 0 with the removed record's value in *aValue, 2 when absent, the lock's
// error.
acp_rc_t aclHashRemove(acl_hash_table_t* aHashTable, void* aKey, void** aValue);

// Walks all records: buckets in index order, records in insertion order.
// Open positions on the first record (taking the table's lock for the whole
// walk; its error is returned with nothing held); Next returns 0 with a
// value, or 40033 when no record is left; in cut mode each returned record
// is removed (the walk moves on before it removes). Close releases the lock.
acp_rc_t aclHashTraverseOpen(acl_hash_traverse_t* aHashTraverse, acl_hash_table_t* aHashTable,
                             acp_bool_t aIsCut);
acp_rc_t aclHashTraverseNext(acl_hash_traverse_t* aHashTraverse, void** aValue);
acp_rc_t aclHashTraverseClose(acl_hash_traverse_t* aHashTraverse);

// Fills the statistics without locking; returns 0.
acp_rc_t aclHashStat(acl_hash_table_t* aHashTable, acl_hash_table_stat_t* aStat);

#endif  // ACL_HASH_H
