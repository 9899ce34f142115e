// The four tables of the failure-code segment on private memory, formatted
// as the segment's creator formats them: part sizes and placement, the
// uid ranges, the next-free limit, the 16-byte announcement key and the
// announcement capacity.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "CcFailCode.h"
#include "CscfComHeap.h"

namespace {

using cctest::Heap;

xui32 g_fcClust[2] = {1, 2};

// Formats T for clusters 1 and 2, sets uid 0 in cluster 2 and gives its
// element's offset from the table start.
template <class T>
size_t secondPartRow0(xui32 maxEle) {
  // Two clusters give one 264-byte head plus one part per cluster, so the buffer is large enough
  // for cluster 2's part as well.
  const size_t size = T::mGetRequiredSize(2, maxEle);
  Heap<T> h(size);
  EXPECT_EQ(h.mTbl->mInit(size, 0, maxEle, nullptr, nullptr, nullptr, 0x6300, 2, g_fcClust, nullptr, uTrue), uTrue);
  // The record type comes from the pointer type mSet returns, so this helper works for any table T
  // without naming that type.
  typename std::remove_pointer<decltype(h.mTbl->mSet(2, 0, nullptr, nullptr))>::type rec{};
  char* row = reinterpret_cast<char*>(h.mTbl->mSet(2, 0, &rec, nullptr));
  // The element begins 4 bytes before the record that mSet returns, so this gives the element's
  // offset from the buffer start. A refused mSet gives 0, which the caller's expectation then
  // fails.
  return row ? static_cast<size_t>(row - 4 - h.mBuf) : 0;
}

TEST(CscfComFailTable, SizesAndPlacement) {
  // The size is a fixed 264-byte head plus one part per cluster; with one cluster that is 264 +
  // 16968 = 17232.
  EXPECT_EQ(R_CSCF_FAIL_CODEShmUId::mGetRequiredSize(1, CC_FAIL_CODE_MAX), 264u + 16968u);
  EXPECT_EQ(R_CSCF_Q850_CAUSEShmUId::mGetRequiredSize(1, CC_Q850_CAUSE_MAX), 264u + 4968u);
  EXPECT_EQ(R_CSCF_SIP_STATUS_CODEShmUId::mGetRequiredSize(1, CC_SIP_STATUS_CODE_MAX), 264u + 22568u);
  EXPECT_EQ(R_CSCF_ANNM_CODEShmHash::mGetRequiredSize(1, CC_ANNM_KEY_LEN, CC_ANNM_BUCKETS, CC_ANNM_PER_BUCKET),
            264u + 66440u);
  // A second cluster adds only another part: 264 + 2 * 16968 = 34200.
  EXPECT_EQ(R_CSCF_FAIL_CODEShmUId::mGetRequiredSize(2, CC_FAIL_CODE_MAX), 264u + 2 * 16968u);

  // Row 0 of the second cluster's part: the head, the first part, the
  // part's own head and its offset array come before it.
  EXPECT_EQ(secondPartRow0<R_CSCF_FAIL_CODEShmUId>(CC_FAIL_CODE_MAX), 264u + 16968u + 2568u);
  // For Q850, cluster 2's row 0 sits at 264 + 4968 + 1368 = 6600.
  EXPECT_EQ(secondPartRow0<R_CSCF_Q850_CAUSEShmUId>(CC_Q850_CAUSE_MAX), 264u + 4968u + 1368u);
  EXPECT_EQ(secondPartRow0<R_CSCF_SIP_STATUS_CODEShmUId>(CC_SIP_STATUS_CODE_MAX), 264u + 22568u + 5768u);
}

TEST(CscfComFailTable, FailureCodeRowsByCode) {
  const size_t size = R_CSCF_FAIL_CODEShmUId::mGetRequiredSize(1, CC_FAIL_CODE_MAX);
  Heap<R_CSCF_FAIL_CODEShmUId> h(size);
  R_CSCF_FAIL_CODEShmUId* t = h.mTbl;
  ASSERT_EQ(t->mInit(size, 0, CC_FAIL_CODE_MAX, nullptr, nullptr, nullptr, 0x6301, 1, g_fcClust, nullptr, uTrue),
            uTrue);
  // Index 0 is the part of the only cluster formatted, cluster 1.
  R_CSCF_FAIL_CODEShmUId_2_* part = t->mShmVC[0];
  EXPECT_EQ(part->mHead->mMinEleIndex, 0);
  // The uid range is 0..299, which is why 300 and -1 are refused below.
  EXPECT_EQ(part->mHead->mMaxEleIndex, 299);
  EXPECT_EQ(part->mHead->mObjSize, 36u);
  // Each element takes 44 bytes, against a record of 36.
  EXPECT_EQ(part->mHead->mEntrySize, 44u);

  R_CSCF_FAIL_CODE rec{};
  rec.VCID = 1;
  rec.C_FAIL_CODE = FC_overload_st;
  rec.C_Q850_CAUSE = CS_SWITCHING_CONGESTION;
  rec.C_SIP_STATUS_CODE = SC_503_Service_Unavailable;
  snprintf(rec.C_ANNM_ID, sizeof(rec.C_ANNM_ID), "OVLD");
  // With an explicit uid, mSet stores the record in that uid's row.
  ASSERT_NE(t->mSet(1, FC_overload_st, &rec, nullptr), nullptr);
  R_CSCF_FAIL_CODE* found = nullptr;
  ASSERT_EQ(t->mFind(1, FC_overload_st, &found, nullptr), uTrue);
  EXPECT_EQ(found->C_SIP_STATUS_CODE, SC_503_Service_Unavailable);
  EXPECT_STREQ(found->C_ANNM_ID, "OVLD");

  struct Refusal {
    xi32 mUid;
    const char* mSet;
    const char* mFind;
  };
  // Each case gives a uid and the text expected from mSet and from mFind; a null text skips that
  // call. FC_overload_st is already held from above, and FC_none was never set.
  for (const Refusal& r : {Refusal{300, "Out of Range uid(300)", "Out of Range uid(300)/(0,299)"},
                           Refusal{-1, "Out of Range uid(-1)", "Out of Range uid(-1)/(0,299)"},
                           Refusal{FC_overload_st, "mEle[49] is Already used", nullptr},
                           Refusal{FC_none, nullptr, "ele(211) is Not Used"}}) {
    if (r.mSet) {
      EXPECT_EQ(t->mSet(1, r.mUid, &rec, nullptr), nullptr);
      // errorData.string holds the text of the most recent refusal.
      EXPECT_STREQ(errorData.string, r.mSet);
    }
    if (r.mFind) {
      EXPECT_EQ(t->mFind(1, r.mUid, &found, nullptr), uFalse);
      EXPECT_STREQ(errorData.string, r.mFind);
    }
  }
  // A forced overwrite keeps the row counted once.
  rec.C_SIP_STATUS_CODE = SC_500_Server_Internal_Error;
  // The final uTrue lets mISet replace the row that mSet refused in the loop above.
  EXPECT_EQ(t->mISet(1, FC_overload_st, &rec, nullptr, uTrue), uTrue);
  EXPECT_EQ(part->mGetHoldEleNum(), 1u);
  ASSERT_EQ(t->mFind(1, FC_overload_st, &found, nullptr), uTrue);
  EXPECT_EQ(found->C_SIP_STATUS_CODE, SC_500_Server_Internal_Error);
  // A cluster that is not in the table touches nothing.
  EXPECT_EQ(t->mFind(7, FC_overload_st, &found, nullptr), uFalse);
  // The failure is reported by the cluster-index lookup, before any uid check.
  EXPECT_STREQ(errorData.string, "mFind> mGetVClusterIdx(7) fail.");

  char buf[4096];
  ASSERT_GT(t->mPrint(buf, sizeof(buf), 0), 0u);
  // rfind with position 0 is a starts-with test on the printed text.
  EXPECT_EQ(std::string(buf).rfind("<name2(R_CSCF_FAIL_CODEShmUId,_2_)> Size[72]\n", 0), 0u);
}

TEST(CscfComFailTable, Q850NextFreeStopsAtCapacity) {
  const size_t size = R_CSCF_Q850_CAUSEShmUId::mGetRequiredSize(1, CC_Q850_CAUSE_MAX);
  Heap<R_CSCF_Q850_CAUSEShmUId> h(size);
  ASSERT_EQ(h.mTbl->mInit(size, 0, CC_Q850_CAUSE_MAX, nullptr, nullptr, nullptr, 0x6302, 1, g_fcClust, nullptr,
                          uTrue),
            uTrue);
  R_CSCF_Q850_CAUSE rec{};
  for (xui32 i = 0; i < CC_Q850_CAUSE_MAX; ++i) {
    xi32 uid = -1;
    // Passing &uid asks mSet to pick the next free uid and write it back; on an empty table these
    // come in order, 0 through 149.
    ASSERT_NE(h.mTbl->mSet(1, &uid, &rec, nullptr), nullptr) << i;
    EXPECT_EQ(uid, static_cast<xi32>(i));
  }
  xi32 uid = -1;
  // With all 150 rows held, the next-free request is refused rather than wrapping or reusing a
  // row.
  EXPECT_EQ(h.mTbl->mSet(1, &uid, &rec, nullptr), nullptr);
  EXPECT_STREQ(errorData.string, "Max Hold Num Over (150)/(150)");
}

TEST(CscfComFailTable, AnnouncementKeyIsSixteenBytes) {
  const size_t size =
      R_CSCF_ANNM_CODEShmHash::mGetRequiredSize(1, CC_ANNM_KEY_LEN, CC_ANNM_BUCKETS, CC_ANNM_PER_BUCKET);
  Heap<R_CSCF_ANNM_CODEShmHash> h(size);
  R_CSCF_ANNM_CODEShmHash* t = h.mTbl;
  ASSERT_EQ(t->mInit(size, CC_ANNM_KEY_LEN, genKeyMethodChoiceUnDetermined, CC_ANNM_BUCKETS, CC_ANNM_PER_BUCKET,
                     nullptr, nullptr, nullptr, 0x6304, 1, g_fcClust, nullptr, uTrue),
            uTrue);
  R_CSCF_ANNM_CODEShmHash_2_* part = t->mShmVC[0];
  EXPECT_EQ(part->mHead->mMaxBucketNum, 101u);
  EXPECT_EQ(part->mHead->mMaxEleNum, 505u);
  EXPECT_EQ(part->mHead->mMethodChoice, genKeyMethodChoiceDefOver16Byte);

  // Empty cluster: a whole-cluster walk ends at once.
  R_CSCF_ANNM_CODE* base = reinterpret_cast<R_CSCF_ANNM_CODE*>(1);
  ASSERT_EQ(t->mRewind(1, nullptr, 0), uTrue);
  // On an empty cluster mNext returns uFalse and writes null over the non-null sentinel, which is
  // why base starts at 1.
  EXPECT_EQ(t->mNext(1, nullptr, nullptr, &base, nullptr, nullptr), uFalse);
  EXPECT_EQ(base, nullptr);

  R_CSCF_ANNM_CODE rec{};
  // All 16 bytes are filled, so the key has no terminator within it.
  memcpy(rec.C_ANNM_ID, "ANNOUNCEMENT_016", 16);  // 16 characters: the key is all of them
  ASSERT_NE(t->mInsert(1, rec.C_ANNM_ID, CC_ANNM_KEY_LEN, &rec, nullptr, nullptr), nullptr);
  // Same first 16 bytes, different 17th: the same key.
  R_CSCF_ANNM_CODE twin = rec;
  twin.C_ANNM_ID[16] = 'X';
  // Only the first CC_ANNM_KEY_LEN bytes form the key, so the twin collides with rec and is
  // refused.
  EXPECT_EQ(t->mInsert(1, twin.C_ANNM_ID, CC_ANNM_KEY_LEN, &twin, nullptr, nullptr), nullptr);
  EXPECT_EQ(std::string(errorData.string).rfind("Already data exist key len(16)(", 0), 0u) << errorData.string;
  // A key length above 16 is refused before any lookup.
  EXPECT_EQ(t->mInsert(1, twin.C_ANNM_ID, 17, &twin, nullptr, nullptr), nullptr);
  EXPECT_STREQ(errorData.string, "too long key len(17)/(16)");

  // Keys "A1".."A504" are distinct and zero-padded; with the first key that makes 505, the table's
  // capacity.
  for (int i = 1; i < 505; ++i) {
    char key[16] = {0};
    snprintf(key, sizeof(key), "A%d", i);
    ASSERT_NE(t->mInsert(1, key, CC_ANNM_KEY_LEN, &rec, nullptr, nullptr), nullptr) << i;
  }
  char last[16] = {'Z'};
  // The 506th insert finds no free element.
  EXPECT_EQ(t->mInsert(1, last, CC_ANNM_KEY_LEN, &rec, nullptr, nullptr), nullptr);
  EXPECT_STREQ(errorData.string, "No emptry room (505)/(505)");

  R_CSCF_ANNM_CODE* found = nullptr;
  // The first key is still found after the table has filled.
  ASSERT_EQ(t->mLookup(1, "ANNOUNCEMENT_016", CC_ANNM_KEY_LEN, &found, nullptr, nullptr, uTrue), uTrue);
  EXPECT_EQ(memcmp(found->C_ANNM_ID, "ANNOUNCEMENT_016", 16), 0);
  char buf[4096];
  ASSERT_GT(t->mPrint(buf, sizeof(buf), 0), 0u);
  EXPECT_EQ(std::string(buf).rfind("<name2(R_CSCF_ANNM_CODEShmHash,_2_)> Size[80]\n", 0), 0u);
}

}  // namespace
