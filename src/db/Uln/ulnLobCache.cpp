// The statement's LOB cache: see ulnLobCache.h.
#include "ulnLobCache.h"

#include "aclHashFunc.h"
#include "acpMem.h"
#include "ulnFnContext.h"
#include "ulnLob.h"
#include "ulnLobBuffer.h"

namespace {

// Locators hash into 31 buckets. Entries are carved from a memory area that grows in 1536-byte
// chunks, so re-initialisation can release them all in one step.
constexpr acp_uint32_t kBuckets = 31;
constexpr acp_size_t kChunkSize = 1536;

// Keys are the 8-byte locators, compared as 64-bit integers. The library's result code becomes 0
// or -1; creation and every re-initialisation use this to make a fresh hash.
acp_sint32_t sCreateHash(ulnLobCache* aCache) {
  return aclHashCreate(&aCache->mHash, kBuckets, sizeof(acp_uint64_t), aclHashHashInt64, aclHashCompInt64,
                       ACP_FALSE) == ACP_RC_SUCCESS
             ? 0
             : -1;
}

// A NULL cache counts as a miss, which is how lookups miss while a statement has no cache.
ulnLobCacheEntry* sFind(ulnLobCache* aCache, acp_uint64_t aLocator) {
  void* sValue = nullptr;
  if (aCache == nullptr || aclHashFind(&aCache->mHash, &aLocator, &sValue) != ACP_RC_SUCCESS) {
    return nullptr;
  }
  return static_cast<ulnLobCacheEntry*>(sValue);
}

}  // namespace

// On failure, each step undoes the earlier ones: a hash failure frees the struct, and a
// memory-area failure also destroys the hash, so -1 leaves nothing allocated.
acp_sint32_t ulnLobCacheCreate(ulnLobCache** aCache) {
  *aCache = nullptr;
  void* sMemory = nullptr;
  if (acpMemAlloc(&sMemory, sizeof(ulnLobCache)) != ACP_RC_SUCCESS) {
    return -1;
  }
  ulnLobCache* sCache = static_cast<ulnLobCache*>(sMemory);
  if (sCreateHash(sCache) != 0) {
    acpMemFree(sCache);
    return -1;
  }
  if (aclMemAreaCreate(&sCache->mMemory, kChunkSize) != ACP_RC_SUCCESS) {
    aclHashDestroy(&sCache->mHash);
    acpMemFree(sCache);
    return -1;
  }
  // The snapshot is taken while the area is still empty, so freeing back to it later drops every
  // entry at once.
  aclMemAreaGetSnapshot(&sCache->mMemory, &sCache->mMemoryMark);
  sCache->mLobCacheErrorNo = 0;
  *aCache = sCache;
  return 0;
}

acp_sint32_t ulnLobCacheReInitialize(ulnLobCache* aCache) {
  if (aCache == nullptr) {
    return 0;
  }
  // The hash is destroyed and rebuilt rather than emptied entry by entry, because the entries it
  // points to are released to the mark right after.
  aclHashDestroy(&aCache->mHash);
  aclMemAreaFreeToSnapshot(&aCache->mMemory, &aCache->mMemoryMark);
  aCache->mLobCacheErrorNo = 0;
  return sCreateHash(aCache);
}

void ulnLobCacheDestroy(ulnLobCache** aCache) {
  if (aCache == nullptr || *aCache == nullptr) {
    return;
  }
  ulnLobCache* sCache = *aCache;
  aclMemAreaFreeAll(&sCache->mMemory);
  aclMemAreaDestroy(&sCache->mMemory);
  aclHashDestroy(&sCache->mHash);
  acpMemFree(sCache);
  *aCache = nullptr;
}

acp_uint32_t ulnLobCacheGetErr(ulnLobCache* aCache) { return aCache != nullptr ? aCache->mLobCacheErrorNo : 0; }

acp_sint32_t ulnLobCacheAdd(ulnLobCache* aCache, acp_uint64_t aLocator, const acp_uint8_t* aData,
                            acp_uint32_t aLength) {
  if (aCache == nullptr) {
    return 0;
  }
  void* sMemory = nullptr;
  // Every add allocates a new entry, even for a locator already present; the replaced entry's
  // memory is not reused before re-initialisation.
  if (aclMemAreaAlloc(&aCache->mMemory, &sMemory, sizeof(ulnLobCacheEntry)) != ACP_RC_SUCCESS) {
    return -1;
  }
  ulnLobCacheEntry* sEntry = static_cast<ulnLobCacheEntry*>(sMemory);
  sEntry->mLocatorID = aLocator;
  sEntry->mData = aData;
  sEntry->mLength = aLength;
  void* sOld = nullptr;
  (void)aclHashRemove(&aCache->mHash, &sEntry->mLocatorID, &sOld);
  return aclHashAdd(&aCache->mHash, &sEntry->mLocatorID, sEntry) == ACP_RC_SUCCESS ? 0 : -1;
}

void ulnLobCacheRemove(ulnLobCache* aCache, acp_uint64_t aLocator) {
  if (aCache == nullptr) {
    return;
  }
  void* sOld = nullptr;
  (void)aclHashRemove(&aCache->mHash, &aLocator, &sOld);
}

acp_sint32_t ulnLobCacheGetLob(ulnLobCache* aCache, acp_uint64_t aLocator, acp_uint32_t aOffset,
                               acp_uint32_t aLength, ulnFnContext* aFnContext) {
  if (aCache == nullptr) {
    return -1;
  }
  // The flag is cleared on every lookup, so after a miss it reports 0, not an earlier range error.
  aCache->mLobCacheErrorNo = 0;
  ulnLob* sLob = static_cast<ulnLob*>(aFnContext->mArgs);
  if (sLob == nullptr || sLob->mBuffer == nullptr) {
    return -1;
  }
  ulnLobCacheEntry* sEntry = sFind(aCache, aLocator);
  if (sEntry == nullptr || sEntry->mData == nullptr) {
    return -1;
  }
  // In 64 bits: offset + length must not wrap past the check.
  if (static_cast<acp_uint64_t>(aOffset) + aLength > sEntry->mLength) {
    aCache->mLobCacheErrorNo = 1;
    return -1;
  }
  // The source is advanced by aOffset. For example, offset 10 and length 5 on a 20-byte entry pass
  // (15 <= 20), and bytes 10 to 14 reach the buffer's data-in.
  return sLob->mBuffer->mOp->mDataIn(nullptr, aOffset, aLength, sEntry->mData + aOffset, aFnContext);
}

// Unlike GetLob, this also answers for an entry with no inline bytes, since its length is still
// recorded.
acp_sint32_t ulnLobCacheGetLobLength(ulnLobCache* aCache, acp_uint64_t aLocator, acp_uint32_t* aLength) {
  ulnLobCacheEntry* sEntry = sFind(aCache, aLocator);
  if (sEntry == nullptr) {
    return -1;
  }
  *aLength = sEntry->mLength;
  return 0;
}
