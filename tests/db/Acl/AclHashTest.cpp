// Hash functions against their reference vectors, the chained hash table,
// its traversal and statistics, and a locked table under eight threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "aclHash.h"
#include "aclHashFunc.h"
#include "acpStr.h"

namespace {

// The 32-bit hash of 0 and the 64-bit hash of 0 are expected to match, and so is the 64-bit hash
// of a key whose two halves are equal. The 64-bit key is therefore reduced to high XOR low before
// hashing.
TEST(AclHashFunc, ReferenceVectors) {
  acp_uint32_t sZero32 = 0;
  acp_uint32_t sOne32 = 1;
  acp_uint64_t sZero64 = 0;
  EXPECT_EQ(aclHashHashInt32(&sZero32, 4), 0x4636B9C9u);
  EXPECT_EQ(aclHashHashInt32(&sOne32, 4), 0x62BAF5A0u);
  EXPECT_EQ(aclHashHashInt64(&sZero64, 8), 0x4636B9C9u);
  acp_uint64_t sHighLow = (1ULL << 32) | 1;  // high XOR low is 0
  EXPECT_EQ(aclHashHashInt64(&sHighLow, 8), 0x4636B9C9u);
  // The text hash and the binary hash give different values for the same three bytes. For the
  // empty key, only the text hash is expected to give 0.
  EXPECT_EQ(aclHashHashCStringWithLen("abc", 3), 0x6F69ACA3u);
  EXPECT_EQ(aclHashHashBinaryWithLen("abc", 3), 0xDF476695u);
  EXPECT_EQ(aclHashHashCStringWithLen("", 0), 0u);
  EXPECT_EQ(aclHashHashBinaryWithLen("", 0), 0x00010203u);
  // A null key hashes to 0 whatever key size is passed.
  EXPECT_EQ(aclHashHashCString(nullptr, 16), 0u);
  char sKey[16] = "abc";  // a text in a 16-byte key
  // The key buffer is 16 bytes, yet the hash matches the three-byte result above.
  // aclHashHashCString stops at the NUL instead of hashing the whole key size.
  EXPECT_EQ(aclHashHashCString(sKey, sizeof(sKey)), 0x6F69ACA3u);
  // The permutation is one: every byte value appears once.
  std::set<int> sSeen(gAclHashBinaryPermut, gAclHashBinaryPermut + 256);
  EXPECT_EQ(sSeen.size(), 256u);
  // Pinning the first and last entries ties the table's order to the expected hash values, not
  // just its contents.
  EXPECT_EQ(gAclHashBinaryPermut[0], 1);
  EXPECT_EQ(gAclHashBinaryPermut[255], 209);
}

// The string hash over every remainder of 4 and bytes above 0x7F (taken
// unsigned), computed here from the scheme's definition.
acp_uint32_t sReferenceStringHash(const unsigned char* p, size_t n) {
  // An empty input returns 0 before the final mixing steps, matching the empty-text expectation in
  // ReferenceVectors.
  if (n == 0) return 0;
  uint32_t h = 0;
  size_t i = 0;
  // Each round takes four bytes: the first two, big-endian, are added into h, and the next two are
  // shifted left by 11 and XORed into the upper half.
  for (; i + 4 <= n; i += 4) {
    h += (p[i] << 8) | p[i + 1];
    h = (h << 16) ^ ((((p[i + 2] << 8) | p[i + 3])) << 11) ^ h;
    h += h >> 11;
  }
  // The one to three bytes left after the full rounds get their own mixing. For n = 7, one round
  // covers bytes 0 to 3, then case 3 takes bytes 4 and 5 as a pair and XORs byte 6 in at bit 18.
  switch (n - i) {
    case 3:
      h += (p[i] << 8) | p[i + 1];
      h ^= h << 16;
      h ^= static_cast<uint32_t>(p[i + 2]) << 18;
      h += h >> 11;
      break;
    case 2:
      h += (p[i] << 8) | p[i + 1];
      h ^= h << 11;
      h += h >> 17;
      break;
    case 1:
      h += p[i];
      h ^= h << 10;
      h += h >> 1;
      break;
  }
  // The final avalanche runs for every non-empty length, remainder or not.
  h ^= h << 3;
  h += h >> 5;
  h ^= h << 2;
  h += h >> 15;
  h ^= h << 10;
  return h;
}

TEST(AclHashFunc, StringHashAllLengths) {
  unsigned char sBytes[40];
  // Values run 240, 233, 226 and on, wrapping past 0 after i = 34. The first sixteen bytes are
  // above 0x7F, so a signed read of a byte would change the result.
  for (int i = 0; i < 40; i++) sBytes[i] = static_cast<unsigned char>(0xF0 - i * 7);
  // Lengths 0 to 40 reach each remainder of 4 ten or eleven times, including the empty case.
  for (size_t n = 0; n <= 40; n++) {
    EXPECT_EQ(aclHashHashCStringWithLen(sBytes, n), sReferenceStringHash(sBytes, n)) << n;
  }
}

TEST(AclHashFunc, CountedStringsAndCompares) {
  char sText[] = "abc";
  // The third field is the length. With -1, the hash counts the text itself.
  acp_str_t sKey = {0, -1, -1, sText};
  // The hash equals the C-string hash of "abc", so the counted length 3 is what gets hashed.
  EXPECT_EQ(aclHashHashString(&sKey, sizeof(sKey)), 0x6F69ACA3u);
  EXPECT_EQ(sKey.mLength, 3);  // counted and stored back
  acp_str_t sSame = {0, -1, 3, const_cast<char*>("abc")};
  acp_str_t sOther = {0, -1, 3, const_cast<char*>("abd")};
  EXPECT_EQ(aclHashCompString(&sKey, &sSame, sizeof(sKey)), 0);
  EXPECT_NE(aclHashCompString(&sKey, &sOther, sizeof(sKey)), 0);

  acp_uint32_t a = 5, b = 7;
  EXPECT_EQ(aclHashCompInt32(&a, &a, 4), 0);
  EXPECT_NE(aclHashCompInt32(&a, &b, 4), 0);
  acp_sint64_t x = -5, y = 3;
  // The 64-bit compare is signed and returns exactly -1, 0 or 1. As unsigned bits, -5 would rank
  // above 3.
  EXPECT_EQ(aclHashCompInt64(&x, &y, 8), -1);
  EXPECT_EQ(aclHashCompInt64(&y, &x, 8), 1);
  EXPECT_EQ(aclHashCompInt64(&x, &x, 8), 0);
  // k2 differs from k1 only after its NUL, so aclHashCompCString stops at the terminator. k3 ranks
  // higher because 'z' follows 'y'.
  char k1[8] = "key", k2[8] = "key\0xyz", k3[8] = "kez";
  EXPECT_EQ(aclHashCompCString(k1, k2, 8), 0);
  EXPECT_LT(aclHashCompCString(k1, k3, 8), 0);
}

// ---------------------------------------------------------------------------
// Table

// Keys are their own bucket numbers, so that tests place records at will.
acp_uint32_t sIdentity(void* aKey, acp_size_t) {
  acp_uint32_t sKey;
  // memcpy reads the key with no alignment requirement on the table's stored copy.
  memcpy(&sKey, aKey, sizeof(sKey));
  return sKey;
}

// Turns an integer into the opaque value the table stores, so tests compare values as numbers.
void* sValueOf(intptr_t aValue) { return reinterpret_cast<void*>(aValue); }

TEST(AclHash, CreateRefusesBadSizes) {
  acl_hash_table_t sTable;
  // The argument order is bucket count, then key size. A key size of 0 or of 2^31 bytes is
  // refused, as is 0 buckets.
  EXPECT_EQ(aclHashCreate(&sTable, 10, 0, aclHashHashInt32, aclHashCompInt32, ACP_FALSE), ACP_RC_EINVAL);
  EXPECT_EQ(aclHashCreate(&sTable, 10, 2147483648ULL, aclHashHashInt32, aclHashCompInt32, ACP_FALSE),
            ACP_RC_EINVAL);
  EXPECT_EQ(aclHashCreate(&sTable, 0, 4, aclHashHashInt32, aclHashCompInt32, ACP_FALSE), ACP_RC_EINVAL);
}

TEST(AclHash, AddFindRemove) {
  acl_hash_table_t sTable;
  // 100 keys in 7 buckets force long chains, so lookups walk past other records.
  ASSERT_EQ(aclHashCreate(&sTable, 7, 8, aclHashHashInt64, aclHashCompInt64, ACP_FALSE), 0);
  for (acp_sint64_t k = 0; k < 100; k++) {
    // The address of the loop variable is passed. Later lookups still succeed because the table
    // keeps its own copy of the key.
    ASSERT_EQ(aclHashAdd(&sTable, &k, sValueOf(k * 10)), 0);
  }
  acp_sint64_t sKey = 42;
  EXPECT_EQ(aclHashAdd(&sTable, &sKey, sValueOf(1)), ACP_RC_EEXIST);
  void* sValue = nullptr;
  ASSERT_EQ(aclHashFind(&sTable, &sKey, &sValue), 0);
  EXPECT_EQ(sValue, sValueOf(420));  // the first value stays
  ASSERT_EQ(aclHashRemove(&sTable, &sKey, &sValue), 0);
  EXPECT_EQ(sValue, sValueOf(420));
  sValue = sValueOf(-1);
  // A failed lookup leaves the output untouched, as the preset -1 shows.
  EXPECT_EQ(aclHashFind(&sTable, &sKey, &sValue), ACP_RC_ENOENT);
  EXPECT_EQ(sValue, sValueOf(-1));
  // A second removal of the same key finds nothing.
  EXPECT_EQ(aclHashRemove(&sTable, &sKey, &sValue), ACP_RC_ENOENT);
  acl_hash_table_stat_t sStat;
  ASSERT_EQ(aclHashStat(&sTable, &sStat), 0);
  EXPECT_EQ(sStat.mRecordCount, 99u);
  EXPECT_EQ(sStat.mDistribution, 100u);
  // The key is copied: changing the caller's variable changes nothing.
  sKey = 43;
  acp_sint64_t sCopy = 43;
  ASSERT_EQ(aclHashFind(&sTable, &sCopy, &sValue), 0);
  EXPECT_EQ(sValue, sValueOf(430));
  aclHashDestroy(&sTable);
}

TEST(AclHash, OneBucketKeepsInsertionOrder) {
  acl_hash_table_t sTable;
  // With a single bucket every record shares one chain. The walk order below shows that additions
  // go to the chain's tail.
  ASSERT_EQ(aclHashCreate(&sTable, 1, 4, aclHashHashInt32, aclHashCompInt32, ACP_FALSE), 0);
  const acp_uint32_t sKeys[] = {9, 3, 7, 1, 5};
  for (acp_uint32_t k : sKeys) ASSERT_EQ(aclHashAdd(&sTable, const_cast<acp_uint32_t*>(&k), sValueOf(k)), 0);
  acl_hash_traverse_t sWalk;
  ASSERT_EQ(aclHashTraverseOpen(&sWalk, &sTable, ACP_FALSE), 0);
  std::vector<intptr_t> sOrder;
  void* sValue = nullptr;
  while (aclHashTraverseNext(&sWalk, &sValue) == 0) sOrder.push_back(reinterpret_cast<intptr_t>(sValue));
  // Once exhausted, the walk keeps reporting EOF.
  EXPECT_EQ(aclHashTraverseNext(&sWalk, &sValue), ACP_RC_EOF);
  ASSERT_EQ(aclHashTraverseClose(&sWalk), 0);
  EXPECT_EQ(sOrder, (std::vector<intptr_t>{9, 3, 7, 1, 5}));
  aclHashDestroy(&sTable);
}

TEST(AclHash, CutTraversalEmptiesTheTable) {
  acl_hash_table_t sTable;
  // The last argument ACP_TRUE makes the table hold a read-write lock in mLock.mLock, which the
  // checks below probe directly.
  ASSERT_EQ(aclHashCreate(&sTable, 10, 4, sIdentity, aclHashCompInt32, ACP_TRUE), 0);
  acp_uint32_t k0 = 0, k5 = 5, k15 = 15;
  ASSERT_EQ(aclHashAdd(&sTable, &k5, sValueOf(50)), 0);
  ASSERT_EQ(aclHashAdd(&sTable, &k0, sValueOf(1)), 0);
  ASSERT_EQ(aclHashAdd(&sTable, &k15, sValueOf(150)), 0);
  acl_hash_traverse_t sWalk;
  // ACP_TRUE asks for a cutting walk: each record is removed as it is returned, as the empty
  // statistics afterwards show.
  ASSERT_EQ(aclHashTraverseOpen(&sWalk, &sTable, ACP_TRUE), 0);
  // A cutting walk holds the write lock until Close.
  EXPECT_EQ(pthread_rwlock_tryrdlock(&sTable.mLock.mLock), EBUSY);
  std::vector<intptr_t> sValues;
  void* sValue = nullptr;
  while (aclHashTraverseNext(&sWalk, &sValue) == 0) sValues.push_back(reinterpret_cast<intptr_t>(sValue));
  ASSERT_EQ(aclHashTraverseClose(&sWalk), 0);
  // Key 0 was added second but comes out first, so the walk goes bucket by bucket rather than in
  // insertion order.
  EXPECT_EQ(sValues, (std::vector<intptr_t>{1, 50, 150}));
  acl_hash_table_stat_t sStat;
  aclHashStat(&sTable, &sStat);
  EXPECT_EQ(sStat.mRecordCount, 0u);
  EXPECT_EQ(sStat.mDistribution, 0u);
  EXPECT_EQ(sStat.mDeviation, 0u);
  EXPECT_EQ(aclHashFind(&sTable, &k5, &sValue), ACP_RC_ENOENT);
  // A reading walk takes the read lock only.
  ASSERT_EQ(aclHashAdd(&sTable, &k5, sValueOf(50)), 0);
  ASSERT_EQ(aclHashTraverseOpen(&sWalk, &sTable, ACP_FALSE), 0);
  EXPECT_EQ(pthread_rwlock_trywrlock(&sTable.mLock.mLock), EBUSY);
  // While a reading walk is open, another reader gets in but a writer does not.
  EXPECT_EQ(pthread_rwlock_tryrdlock(&sTable.mLock.mLock), 0);
  // This drops only the test's extra read lock, so Close releases the walk's own lock.
  pthread_rwlock_unlock(&sTable.mLock.mLock);
  ASSERT_EQ(aclHashTraverseClose(&sWalk), 0);
  // After Close no lock is held, so a writer succeeds.
  EXPECT_EQ(pthread_rwlock_trywrlock(&sTable.mLock.mLock), 0);
  pthread_rwlock_unlock(&sTable.mLock.mLock);
  aclHashDestroy(&sTable);
}

TEST(AclHash, Statistics) {
  acl_hash_table_t sTable;
  ASSERT_EQ(aclHashCreate(&sTable, 10, 4, sIdentity, aclHashCompInt32, ACP_FALSE), 0);
  acl_hash_table_stat_t sStat;
  aclHashStat(&sTable, &sStat);
  // An empty table reports zero for all three figures.
  EXPECT_EQ(sStat.mRecordCount, 0u);
  EXPECT_EQ(sStat.mDistribution, 0u);
  EXPECT_EQ(sStat.mDeviation, 0u);
  // Keys 2, 12 and 22 are meant to share a bucket and 7 to sit alone, giving an uneven table under
  // the identity hash.
  for (acp_uint32_t k : {2u, 12u, 22u, 7u}) ASSERT_EQ(aclHashAdd(&sTable, &k, sValueOf(k)), 0);
  aclHashStat(&sTable, &sStat);
  EXPECT_EQ(sStat.mRecordCount, 4u);
  EXPECT_EQ(sStat.mDistribution, 20u);
  EXPECT_EQ(sStat.mDeviation, 2u);
  aclHashDestroy(&sTable);
}

TEST(AclHash, CountedStringKeys) {
  acl_hash_table_t sTable;
  ASSERT_EQ(aclHashCreate(&sTable, 13, sizeof(acp_str_t), aclHashHashString, aclHashCompString, ACP_FALSE), 0);
  // The texts are static because the table copies only the acp_str_t, whose pointer must stay
  // valid until Destroy.
  static char sNames[3][8] = {"alpha", "beta", "gamma"};
  for (int i = 0; i < 3; i++) {
    acp_str_t sKey = {0, -1, -1, sNames[i]};
    ASSERT_EQ(aclHashAdd(&sTable, &sKey, sValueOf(i + 1)), 0);
  }
  // The lookup key also uses length -1, so it is counted when hashed. Its hash then matches the
  // stored "beta".
  acp_str_t sLookup = {0, -1, -1, const_cast<char*>("beta")};
  void* sValue = nullptr;
  ASSERT_EQ(aclHashFind(&sTable, &sLookup, &sValue), 0);
  EXPECT_EQ(sValue, sValueOf(2));
  aclHashDestroy(&sTable);
}

// Eight threads add, find and remove their own keys in one locked table; the
// contents afterwards are exactly the keys each kept.
TEST(AclHash, LockedTableUnderEightThreads) {
  acl_hash_table_t sTable;
  ASSERT_EQ(aclHashCreate(&sTable, 101, 8, aclHashHashInt64, aclHashCompInt64, ACP_TRUE), 0);
  constexpr int PER_THREAD = 2000;
  std::vector<std::thread> sThreads;
  // Each thread counts errors in its own slot, so no counter is shared between threads.
  std::vector<int> sErrors(8, 0);
  for (int t = 0; t < 8; t++) {
    sThreads.emplace_back([&, t] {
      for (acp_sint64_t i = 0; i < PER_THREAD; i++) {
        // Key ranges of different threads never overlap, so an EEXIST can only come from the table
        // itself.
        acp_sint64_t sKey = t * 1000000 + i;
        if (aclHashAdd(&sTable, &sKey, sValueOf(sKey)) != 0) sErrors[t]++;
      }
      for (acp_sint64_t i = 0; i < PER_THREAD; i++) {
        acp_sint64_t sKey = t * 1000000 + i;
        void* sValue = nullptr;
        if (aclHashFind(&sTable, &sKey, &sValue) != 0 || sValue != sValueOf(sKey)) sErrors[t]++;
        // Odd keys are removed right after they are found, so only the even keys remain.
        if (i % 2 == 1 && (aclHashRemove(&sTable, &sKey, &sValue) != 0 || sValue != sValueOf(sKey))) sErrors[t]++;
      }
    });
  }
  // Joining before the checks makes each thread's writes to sErrors and the table visible.
  for (std::thread& sThread : sThreads) sThread.join();
  for (int t = 0; t < 8; t++) EXPECT_EQ(sErrors[t], 0) << t;

  std::set<intptr_t> sExpected;
  for (int t = 0; t < 8; t++)
    for (int i = 0; i < PER_THREAD; i += 2) sExpected.insert(t * 1000000 + i);
  std::set<intptr_t> sFound;
  acl_hash_traverse_t sWalk;
  // The walk runs after the joins, so a plain reading walk sees the final state.
  ASSERT_EQ(aclHashTraverseOpen(&sWalk, &sTable, ACP_FALSE), 0);
  void* sValue = nullptr;
  while (aclHashTraverseNext(&sWalk, &sValue) == 0) sFound.insert(reinterpret_cast<intptr_t>(sValue));
  aclHashTraverseClose(&sWalk);
  EXPECT_EQ(sFound, sExpected);
  acl_hash_table_stat_t sStat;
  aclHashStat(&sTable, &sStat);
  EXPECT_EQ(sStat.mRecordCount, sExpected.size());
  aclHashDestroy(&sTable);
}

}  // namespace
