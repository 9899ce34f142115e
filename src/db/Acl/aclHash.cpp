// Chained hash table with fixed-length keys.
#include "aclHash.h"

#include <cstring>

#include "acpAtomic.h"
#include "acpMem.h"

namespace {

// A record's header and its key bytes share one pool block.
struct aclHashRecord {
  acp_list_node_t mRecordListNode;
  void* mValue;
  // mKeyLength key bytes follow.
};
static_assert(sizeof(aclHashRecord) == 32, "a record is 32 bytes plus its key");

constexpr acp_uint32_t RECORDS_PER_CHUNK = 64;
constexpr acp_size_t MAX_KEY_LENGTH = 2147483647;

// The key starts right after the header; aRecord + 1 steps exactly one header size.
inline void* sKeyOf(aclHashRecord* aRecord) { return aRecord + 1; }
inline aclHashRecord* sRecordOf(acp_list_node_t* aNode) { return static_cast<aclHashRecord*>(aNode->mObj); }
inline bool sLocked(const acl_hash_table_t* aTable) { return aTable->mNeedLock == ACP_TRUE; }

inline aclHashBucket* sBucketOf(acl_hash_table_t* aTable, void* aKey) {
  // The bucket is the hash modulo the bucket count, which aclHashCreate guarantees is non-zero.
  return &aTable->mBucket[aTable->mHashFunc(aKey, aTable->mKeyLength) % aTable->mBucketCount];
}

aclHashRecord* sSearch(acl_hash_table_t* aTable, aclHashBucket* aBucket, void* aKey) {
  // Walks the circular list until it returns to the bucket's own head node, which serves as the
  // sentinel. A compare result of 0 means the keys are equal.
  for (acp_list_node_t* sNode = aBucket->mRecordList.mNext; sNode != &aBucket->mRecordList;
       sNode = sNode->mNext) {
    aclHashRecord* sRecord = sRecordOf(sNode);
    if (aTable->mCompFunc(aKey, sKeyOf(sRecord), aTable->mKeyLength) == 0) {
      return sRecord;
    }
  }
  return nullptr;
}

void sUnlinkRecord(acl_hash_table_t* aTable, aclHashBucket* aBucket, aclHashRecord* aRecord) {
  acpListDeleteNode(&aRecord->mRecordListNode);
  aBucket->mRecordCount--;
  (void)acpAtomicDec32(&aTable->mTotalRecord);
  // Returns the block to the pool, so pointers to the record's key become invalid.
  aclMemPoolFree(&aTable->mRecordPool, aRecord);
}

// The first record of the first non-empty bucket from aFrom on.
acp_list_node_t* sFirstFrom(acl_hash_table_t* aTable, acp_uint32_t aFrom, acp_uint32_t* aIndex) {
  // Returns null and leaves *aIndex untouched when no later bucket holds a record.
  for (acp_uint32_t i = aFrom; i < aTable->mBucketCount; i++) {
    acp_list_node_t* sNode = acpListGetFirstNode(&aTable->mBucket[i].mRecordList);
    if (sNode != nullptr) {
      *aIndex = i;
      return sNode;
    }
  }
  return nullptr;
}

}  // namespace

acp_rc_t aclHashCreate(acl_hash_table_t* aHashTable, acp_uint32_t aBucketCount, acp_size_t aKeyLength,
                       acl_hash_func_t aHashFunc, acl_hash_comp_func_t aCompFunc, acp_bool_t aNeedLock) {
  if (aKeyLength == 0 || aKeyLength > MAX_KEY_LENGTH || aBucketCount == 0) {
    return ACP_RC_EINVAL;
  }
  // Each block holds the header plus the key, so a 16-byte key takes 48 bytes.
  acp_rc_t sRC = aclMemPoolCreate(&aHashTable->mRecordPool, aKeyLength + sizeof(aclHashRecord),
                                  RECORDS_PER_CHUNK, 0);
  if (sRC != ACP_RC_SUCCESS) return sRC;
  void* sMem = nullptr;
  sRC = acpMemAlloc(&sMem, sizeof(aclHashBucket) * aBucketCount);
  if (sRC != ACP_RC_SUCCESS) {
    aclMemPoolDestroy(&aHashTable->mRecordPool);
    return sRC;
  }
  aHashTable->mBucket = static_cast<aclHashBucket*>(sMem);
  for (acp_uint32_t i = 0; i < aBucketCount; i++) {
    aHashTable->mBucket[i].mRecordCount = 0;
    acpListInit(&aHashTable->mBucket[i].mRecordList);
  }
  if (aNeedLock == ACP_TRUE) {
    sRC = acpThrRwlockCreate(&aHashTable->mLock);
    // Failures release only what was already built, in reverse order.
    if (sRC != ACP_RC_SUCCESS) {
      acpMemFree(aHashTable->mBucket);
      aclMemPoolDestroy(&aHashTable->mRecordPool);
      return sRC;
    }
  }
  aHashTable->mHashFunc = aHashFunc;
  aHashTable->mCompFunc = aCompFunc;
  // Fits in 32 bits because aKeyLength was bounded by MAX_KEY_LENGTH above.
  aHashTable->mKeyLength = static_cast<acp_uint32_t>(aKeyLength);
  aHashTable->mBucketCount = aBucketCount;
  // The same flag decides whether each later call takes the lock.
  aHashTable->mNeedLock = aNeedLock;
  aHashTable->mTotalRecord = 0;
  return ACP_RC_SUCCESS;
}

void aclHashDestroy(acl_hash_table_t* aHashTable) {
  // Takes no lock. Records are freed one at a time, so the counters end at 0.
  for (acp_uint32_t i = 0; i < aHashTable->mBucketCount; i++) {
    aclHashBucket* sBucket = &aHashTable->mBucket[i];
    acp_list_node_t* sNode;
    while ((sNode = acpListGetFirstNode(&sBucket->mRecordList)) != nullptr) {
      sUnlinkRecord(aHashTable, sBucket, sRecordOf(sNode));
    }
  }
  if (sLocked(aHashTable)) {
    (void)acpThrRwlockDestroy(&aHashTable->mLock);
  }
  acpMemFree(aHashTable->mBucket);
  aHashTable->mBucket = nullptr;
  aclMemPoolDestroy(&aHashTable->mRecordPool);
}

acp_rc_t aclHashFind(acl_hash_table_t* aHashTable, void* aKey, void** aValue) {
  if (sLocked(aHashTable)) {
    acp_rc_t sRC = acpThrRwlockLockRead(&aHashTable->mLock);
    if (sRC != ACP_RC_SUCCESS) return sRC;
  }
  aclHashRecord* sRecord = sSearch(aHashTable, sBucketOf(aHashTable, aKey), aKey);
  // *aValue is written only on a hit and is left unchanged on ENOENT.
  if (sRecord != nullptr) {
    *aValue = sRecord->mValue;
  }
  if (sLocked(aHashTable)) (void)acpThrRwlockUnlock(&aHashTable->mLock);
  return sRecord != nullptr ? ACP_RC_SUCCESS : ACP_RC_ENOENT;
}

acp_rc_t aclHashAdd(acl_hash_table_t* aHashTable, void* aKey, void* aValue) {
  if (sLocked(aHashTable)) {
    acp_rc_t sRC = acpThrRwlockLockWrite(&aHashTable->mLock);
    if (sRC != ACP_RC_SUCCESS) return sRC;
  }
  acp_rc_t sRC = ACP_RC_SUCCESS;
  aclHashBucket* sBucket = sBucketOf(aHashTable, aKey);
  // A duplicate key returns EEXIST and keeps the existing value.
  if (sSearch(aHashTable, sBucket, aKey) != nullptr) {
    sRC = ACP_RC_EEXIST;
  } else {
    void* sMem = nullptr;
    sRC = aclMemPoolAlloc(&aHashTable->mRecordPool, &sMem);
    if (sRC == ACP_RC_SUCCESS) {
      aclHashRecord* sRecord = static_cast<aclHashRecord*>(sMem);
      acpListInitObj(&sRecord->mRecordListNode, sRecord);
      sRecord->mValue = aValue;
      memcpy(sKeyOf(sRecord), aKey, aHashTable->mKeyLength);
      // New records go to the tail, so a traversal visits each bucket's records in insertion
      // order.
      acpListAppendNode(&sBucket->mRecordList, &sRecord->mRecordListNode);
      sBucket->mRecordCount++;
      (void)acpAtomicInc32(&aHashTable->mTotalRecord);
    }
  }
  if (sLocked(aHashTable)) (void)acpThrRwlockUnlock(&aHashTable->mLock);
  return sRC;
}

acp_rc_t aclHashRemove(acl_hash_table_t* aHashTable, void* aKey, void** aValue) {
  if (sLocked(aHashTable)) {
    acp_rc_t sRC = acpThrRwlockLockWrite(&aHashTable->mLock);
    if (sRC != ACP_RC_SUCCESS) return sRC;
  }
  aclHashBucket* sBucket = sBucketOf(aHashTable, aKey);
  aclHashRecord* sRecord = sSearch(aHashTable, sBucket, aKey);
  if (sRecord != nullptr) {
    *aValue = sRecord->mValue;
    sUnlinkRecord(aHashTable, sBucket, sRecord);
  }
  if (sLocked(aHashTable)) (void)acpThrRwlockUnlock(&aHashTable->mLock);
  return sRecord != nullptr ? ACP_RC_SUCCESS : ACP_RC_ENOENT;
}

acp_rc_t aclHashTraverseOpen(acl_hash_traverse_t* aHashTraverse, acl_hash_table_t* aHashTable,
                             acp_bool_t aIsCut) {
  if (sLocked(aHashTable)) {
    // The lock is held from open to close. A cutting walk takes the write lock because
    // aclHashTraverseNext removes records.
    const acp_rc_t sRC = aIsCut == ACP_TRUE ? acpThrRwlockLockWrite(&aHashTable->mLock)
                                            : acpThrRwlockLockRead(&aHashTable->mLock);
    if (sRC != ACP_RC_SUCCESS) return sRC;
  }
  aHashTraverse->mHashTable = aHashTable;
  aHashTraverse->mIsCut = aIsCut;
  aHashTraverse->mBucketIndex = 0;
  aHashTraverse->mNextRecordListNode = sFirstFrom(aHashTable, 0, &aHashTraverse->mBucketIndex);
  return ACP_RC_SUCCESS;
}

acp_rc_t aclHashTraverseNext(acl_hash_traverse_t* aHashTraverse, void** aValue) {
  acp_list_node_t* sNode = aHashTraverse->mNextRecordListNode;
  if (sNode == nullptr) {
    return ACP_RC_EOF;
  }
  acl_hash_table_t* sTable = aHashTraverse->mHashTable;
  const acp_uint32_t sIndex = aHashTraverse->mBucketIndex;
  aclHashBucket* sBucket = &sTable->mBucket[sIndex];
  // Move on first, so that cutting the taken record never loses the walk.
  if (sNode->mNext != &sBucket->mRecordList) {
    aHashTraverse->mNextRecordListNode = sNode->mNext;
  } else {
    // The old bucket index is still held in sIndex and sBucket, so a cut below unlinks the record
    // from the correct bucket. When no bucket remains, the next call returns EOF.
    aHashTraverse->mNextRecordListNode = sFirstFrom(sTable, sIndex + 1, &aHashTraverse->mBucketIndex);
  }
  aclHashRecord* sRecord = sRecordOf(sNode);
  *aValue = sRecord->mValue;
  if (aHashTraverse->mIsCut == ACP_TRUE) {
    sUnlinkRecord(sTable, sBucket, sRecord);
  }
  return ACP_RC_SUCCESS;
}

acp_rc_t aclHashTraverseClose(acl_hash_traverse_t* aHashTraverse) {
  acl_hash_table_t* sTable = aHashTraverse->mHashTable;
  acp_rc_t sRC = ACP_RC_SUCCESS;
  // A null table means the walk was already closed, so a second close only returns success.
  if (sTable != nullptr && sLocked(sTable)) {
    sRC = acpThrRwlockUnlock(&sTable->mLock);
  }
  aHashTraverse->mHashTable = nullptr;
  aHashTraverse->mNextRecordListNode = nullptr;
  return sRC;
}

// Reads every bucket count without taking the lock.
acp_rc_t aclHashStat(acl_hash_table_t* aHashTable, acl_hash_table_stat_t* aStat) {
  acp_uint32_t sUsed = 0;
  acp_uint32_t sLargest = 0;
  acp_uint32_t sSmallest = 0;
  for (acp_uint32_t i = 0; i < aHashTable->mBucketCount; i++) {
    const acp_uint32_t sCount = aHashTable->mBucket[i].mRecordCount;
    if (sCount == 0) continue;
    sUsed++;
    if (sCount > sLargest) sLargest = sCount;
    // Only non-empty buckets are considered, so with every bucket empty the smallest count, the
    // largest count and the deviation are all 0.
    if (sSmallest == 0 || sCount < sSmallest) sSmallest = sCount;
  }
  aStat->mRecordCount = static_cast<acp_uint32_t>(acpAtomicGet32(&aHashTable->mTotalRecord));
  // The percentage of buckets in use is computed in 64 bits so the multiplication cannot wrap. For
  // example, 3 of 8 buckets used gives 300 / 8 = 37.
  aStat->mDistribution =
      static_cast<acp_uint32_t>(static_cast<acp_uint64_t>(sUsed) * 100 / aHashTable->mBucketCount);
  aStat->mDeviation = sLargest - sSmallest;
  return ACP_RC_SUCCESS;
}
