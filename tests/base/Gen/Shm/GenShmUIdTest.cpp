// Shared-memory id table in one process: layout, start-up, element
// operations, change reports, clean, rebuild and prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "GenShmTestRec.h"

using namespace shmfix;
using shmtest::PrivSeg;

namespace {

// Returns the shared error text, which every failing call overwrites, so each check reads it right
// after the call it tests.
std::string err() { return errorData.string; }
// Empties the error text so a call that writes none shows as an empty string rather than as the
// previous case's text.
void clearErr() { errorData.string[0] = '\0'; }

// ---------------------------------------------------------------- layout

TEST(GenShmUIdLayoutTest, RowsFollowTheElementAlignment) {
  // mBase at 8 means the leading row field is padded to the element's 8-byte alignment; the Small
  // row puts mBase at 4 because its element needs only 4.
  static_assert(sizeof(SipDlgShmUId_2_Ele) == 4400 && offsetof(SipDlgShmUId_2_Ele, mBase) == 8, "dialog row");
  static_assert(sizeof(CallShmUId_2_Ele) == 1456 && offsetof(CallShmUId_2_Ele, mBase) == 8, "call row");
  static_assert(sizeof(BindShmUId_2_Ele) == 5880 && offsetof(BindShmUId_2_Ele, mBase) == 8, "binding row");
  static_assert(sizeof(SubsShmUId_2_Ele) == 1344 && offsetof(SubsShmUId_2_Ele, mBase) == 8, "subscription row");
  static_assert(sizeof(SmallShmUId_2_Ele) == 124 && offsetof(SmallShmUId_2_Ele, mBase) == 4, "4-aligned row");
  // The dialog element is 4384 bytes from offset 8, so the user index sits right after it and the
  // row ends at 4400.
  static_assert(offsetof(SipDlgShmUId_2_Ele, mUserIdx) == 8 + 4384, "user index after the element");

  // Two regions of 1000 dialog rows each: 264 + 2 × (168 + 8000 + 1000 × 4400) = 264 + 2 × 4408168
  // = 8816600.
  EXPECT_EQ(SipDlgShmUId::mGetRequiredSize(2, 1000), 8816600u);
  // A region is the 168-byte head, one 8-byte offset per row (1000 × 8 = 8000), then the rows.
  EXPECT_EQ(SipDlgShmUId_2_::mGetRequiredSize(1000), 168u + 8000u + 1000u * 4400u);
  EXPECT_EQ(CallShmUId::mGetRequiredSize(1, 3), 264u + 168u + 24u + 3u * 1456u);
  EXPECT_EQ(SmallShmUId::mGetRequiredSize(1, 3), 264u + 168u + 24u + 3u * 128u);  // rows carved at 8
  // With no clusters only the 264-byte table info remains.
  EXPECT_EQ(SipDlgShmUId::mGetRequiredSize(0, 1000), 264u);
  // Sizes that overflow come back as SIZE_MAX rather than wrapping to a small value.
  EXPECT_EQ(SipDlgShmUId::mGetRequiredSize(0xFFFFFFFFu, 0xFFFFFFFFu), SIZE_MAX);
}

TEST(GenShmUIdLayoutTest, FormattedBytes) {
  Table<CallShmUId> t(5, {3});
  // The 0x5A fill makes any byte that formatting leaves unwritten show up in the zero checks
  // below.
  memset(t.mSeg.mAddr, 0x5A, t.mSeg.mSize);  // formatting must clear it all
  // Table id 7 and first uid 1; the head fields checked below come from these two arguments and
  // the five rows.
  ASSERT_EQ(t.mFormat(7, 1), uTrue) << err();
  const char* base = t.mSeg.mAddr;
  const GenTableInfo* info = reinterpret_cast<const GenTableInfo*>(base);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(base[i], 0);
  EXPECT_EQ(info->mTblId, 7u);
  EXPECT_EQ(info->mVClusterCnt, 1u);
  EXPECT_EQ(info->mVClusterInfo[0].mVClusterId, 3u);
  // The first region starts right after the 264-byte table info.
  EXPECT_EQ(info->mVClusterInfo[0].mOffset, 264);
  EXPECT_EQ(info->mVClusterInfo[0].mSize, CallShmUId_2_::mGetRequiredSize(5));
  for (int i = 1; i < 10; ++i) EXPECT_EQ(info->mVClusterInfo[i].mVClusterId, 0u);
  EXPECT_EQ(*reinterpret_cast<const xi32*>(base + 256), 1);  // mIsComplete
  EXPECT_EQ(*reinterpret_cast<const xi32*>(base + 260), 1);  // genShmType_UId

  const char* region = base + 264;
  const GenShmUId2Head* h = reinterpret_cast<const GenShmUId2Head*>(region);
  EXPECT_EQ(h->mTblId, 7u);
  EXPECT_EQ(h->mClustId, 3u);
  // Rows cover uids 1 through 5.
  EXPECT_EQ(h->mMaxEleNum, 5u);
  EXPECT_EQ(h->mMinEleIndex, 1);
  EXPECT_EQ(h->mMaxEleIndex, 5);
  // mLastEle starts at the last row, so the first round-robin search wraps to row 0 and hands out
  // uid 1.
  EXPECT_EQ(h->mLastEle, 4u);
  EXPECT_EQ(h->mHoldNum, 0u);
  EXPECT_EQ(h->mArrayOffset, 168);
  // The entry is 16 bytes over the element: the 8 before mBase and the 8 after it.
  EXPECT_EQ(h->mObjSize, 1440u);
  EXPECT_EQ(h->mEntrySize, 1456u);
  EXPECT_EQ(h->mNeedRebuild, uFalse);
  EXPECT_EQ(h->mMutex.mIsValid, uTrue);
  EXPECT_EQ(h->mSem.mIsValid, uFalse);
  EXPECT_EQ(h->mShmMat.mBuffSize, CallShmUId_2_::mGetRequiredSize(5));
  // A free size of 0 means the region fills its share of the segment exactly.
  EXPECT_EQ(h->mShmMat.mFreeSize, 0u);
  const xi64* offsets = reinterpret_cast<const xi64*>(region + 168);
  // Rows begin after the head and the five offsets (168 + 5 × 8 = 208), spaced 1456 apart: row 4
  // sits at 208 + 4 × 1456 = 6032.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(offsets[i], 168 + 40 + i * 1456);
  // Every byte from the first row to the end of the region must be cleared, even though the fill
  // put 0x5A there.
  for (size_t i = 168 + 40; i < h->mShmMat.mBuffSize; ++i) ASSERT_EQ(region[i], 0) << i;
  // The formatting front has a recorder installed, yet formatting produces no change record.
  EXPECT_EQ(t.mRec.mRecs.size(), 0u);  // formatting reports nothing

  // Two clusters: the second region follows the first.
  Table<SmallShmUId> t2(3, {1, 2});
  ASSERT_EQ(t2.mFormat(), uTrue) << err();
  const GenTableInfo* info2 = reinterpret_cast<const GenTableInfo*>(t2.mSeg.mAddr);
  // The second region follows the first directly, so its offset is 264 plus the first region's
  // size.
  EXPECT_EQ(info2->mVClusterInfo[1].mOffset, 264 + static_cast<xi64>(SmallShmUId_2_::mGetRequiredSize(3)));
  const GenShmUId2Head* h2 = reinterpret_cast<const GenShmUId2Head*>(t2.mSeg.mAddr + info2->mVClusterInfo[1].mOffset);
  EXPECT_EQ(h2->mClustId, 2u);
  // The head records the 124-byte entry, while the row offsets below step by 128, the entry
  // rounded up to 8.
  EXPECT_EQ(h2->mEntrySize, 124u);
  const xi64* off2 = reinterpret_cast<const xi64*>(reinterpret_cast<const char*>(h2) + 168);
  EXPECT_EQ(off2[2] - off2[1], 128);
}

TEST(GenShmUIdLayoutTest, WrongSizeIsRefusedBeforeAnythingIsWritten) {
  const size_t need = SubsShmUId::mGetRequiredSize(1, 4);
  // Sizes one byte short, one byte over, eight short, and far too small for a region; every one
  // must be refused.
  for (size_t size : {need - 1, need + 1, need - 8, size_t(300)}) {
    PrivSeg seg(need + 64);
    memset(seg.mAddr, 0x5A, need + 64);
    SubsShmUId front(seg.mAddr, 0);
    xui32 clusters[] = {1};
    // Arguments are segment size, first uid, rows, table id 7, cluster count 1 and the cluster
    // list.
    EXPECT_EQ(front.mInit(size, 1, 4, nullptr, nullptr, nullptr, 7, 1, clusters, nullptr, uFalse), uFalse);
    char want[128];
    // The refusal text reports both the given size and the size the layout needs.
    snprintf(want, sizeof(want), "<mInit>mInit fail. shmSize(%lu) != vcOffset(%lu) \n", static_cast<unsigned long>(size),
             static_cast<unsigned long>(need));
    EXPECT_EQ(err(), want);
    // Bytes below 264 may be written, but the completion flag there is left at 0, so no attacher
    // will accept the table.
    EXPECT_EQ(*reinterpret_cast<xi32*>(seg.mAddr + 256), 0);  // incomplete
    // Nothing else was touched: no region was formatted into a small segment.
    for (size_t i = 264; i < need + 64; ++i) ASSERT_EQ(static_cast<unsigned char>(seg.mAddr[i]), 0x5A) << i;
    // The front keeps no part when its start-up is refused.
    EXPECT_EQ(front.mShmVC[0], nullptr);
  }
}

// A table holds at most ten clusters, so the eleventh, at index 10, fails the format.
TEST(GenShmUIdLayoutTest, ElevenClustersFailAtIndexTen) {
  std::vector<xui32> ids;
  for (xui32 i = 1; i <= 11; ++i) ids.push_back(i);
  Table<SmallShmUId> t(2, ids);
  EXPECT_EQ(t.mFormat(), uFalse);
  EXPECT_EQ(err(), "<GenTableInfo::mSetVClusterInfo> idx(10) is exceed(MAX_VCLUSTER_PER_TBL(10)).");
  // The failed format leaves the completion flag unset, and the completion check then refuses the
  // table.
  EXPECT_EQ(t.mFront.mHead->mIsComplete, uFalse);
  EXPECT_EQ(t.mFront.mChkInitCompleted(-1), uFalse);
}

TEST(GenShmUIdLayoutTest, TableInfoEntries) {
  GenTableInfo info;
  memset(&info, 0, sizeof(info));
  // Cluster 5 goes into slot 0 at offset 264.
  EXPECT_EQ(info.mSetVClusterInfo(0, 5, xi64(264)), uTrue);
  // A slot that is already set cannot be set again, even for another cluster id.
  EXPECT_EQ(info.mSetVClusterInfo(0, 6, xi64(264)), uFalse);
  EXPECT_EQ(err(), "<GenTableInfo::mSetVClusterInfo> Already exist set. idx=0 \n");
  // This overload also records a region size, which is read back below.
  EXPECT_EQ(info.mSetVClusterInfo(1, 6, xui64(100), xi64(500)), uTrue);
  EXPECT_EQ(info.mGetVClusterCnt(), 2u);
  // The lookup maps a cluster id to its slot and returns -1 for an unknown id.
  EXPECT_EQ(info.mGetVClusterIdx(6), 1);
  EXPECT_EQ(info.mGetVClusterIdx(9), -1);
  EXPECT_EQ(info.mGetVClusterInfo(1)->mSize, 100u);
  // Slot 10 lies past the ten slots, so there is no entry for it.
  EXPECT_EQ(info.mGetVClusterInfo(10), nullptr);
  // A negative slot is refused.
  EXPECT_EQ(info.mSettVClusterISize(-1, 5), uFalse);
  info.mVClusterCnt = 0xFFFFFFFFu;  // corrupt count: the search stays in the array
  EXPECT_EQ(info.mGetVClusterIdx(9), -1);
  GenTableInfo copy;
  // The clone copies the whole info block byte for byte, including the corrupt count.
  copy.mClone(&info);
  EXPECT_EQ(memcmp(&copy, &info, sizeof(info)), 0);
}

// ---------------------------------------------------------------- start-up

TEST(GenShmUIdStartTest, CompletionCheckAndTableId) {
  // Before formatting, the completion check fails.
  Table<SubsShmUId> t(3, {1});
  EXPECT_EQ(t.mFront.mChkInitCompleted(-1), uFalse);
  EXPECT_EQ(err(), "<mChkInitCompleted> mInit is NOT Completed");
  // Table id 7; a check with -1 accepts any table id, while an explicit id must match the head.
  ASSERT_EQ(t.mFormat(7), uTrue);
  EXPECT_EQ(t.mFront.mChkInitCompleted(-1), uTrue);
  EXPECT_EQ(t.mFront.mChkInitCompleted(7), uTrue);
  EXPECT_EQ(t.mFront.mChkInitCompleted(8), uFalse);
  EXPECT_EQ(err(), "<mChkInitCompleted> Inputed tblId(8) is invalid.(MyID:7)");
}

// The same segment is mapped at two addresses, and each front works through its own mapping.
TEST(GenShmUIdStartTest, OneSegmentAtTwoAddressesInOneProcess) {
  Table<SipDlgShmUId> t(4, {1, 2});
  ASSERT_EQ(t.mFormat(9), uTrue);
  // A second mapping of the same segment, at a different address.
  char* other = t.mSeg.mMapAgain();
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, t.mSeg.mAddr);

  SipDlgShmUId b(other, 0);
  ChgRecorder recB;
  ASSERT_EQ(b.mChkInitCompleted(-1), uTrue);
  // The second front attaches with its own recorder, so each front's reports can be told apart.
  ASSERT_EQ(b.mChgNtfyUser(-1, ChgRecorder::sFn, &recB, GEN_SHM_ALL_VCLUSTER, nullptr), uTrue) << err();

  xi32 uid = 0;
  SipDlgCTX* ctx = nullptr;
  // A pre-set in cluster 2 takes its first row, uid 1, and hands out that row's element.
  ASSERT_EQ(t.mFront.mPreSet(2, &uid, &ctx, nullptr), uTrue);
  EXPECT_EQ(uid, 1);
  // Written through the first mapping and read back through the second below.
  ctx->mId = 0x0201000000000001ull;

  SipDlgCTX* seen = nullptr;
  ASSERT_EQ(b.mFind(2, uid, &seen, nullptr), uTrue);
  // The two pointers differ but sit at the same distance from their mapping's base, so rows are
  // found by offset and not by a stored pointer.
  EXPECT_NE(seen, ctx);
  EXPECT_EQ(seen->mId, 0x0201000000000001ull);
  EXPECT_EQ(reinterpret_cast<char*>(seen) - other, reinterpret_cast<char*>(ctx) - t.mSeg.mAddr);
  // Uid 1 of cluster 1 is still free: each cluster has its own rows.
  EXPECT_EQ(b.mFind(1, uid, &seen, nullptr), uFalse);  // other cluster
  EXPECT_EQ(b.mGetHoldEleNum(2), 1u);

  ASSERT_EQ(b.mRewind(2), uTrue);
  xi32 it = 0;
  ASSERT_EQ(b.mNext(2, &seen, &it, nullptr), uTrue);
  EXPECT_EQ(it, uid);
  EXPECT_EQ(b.mNext(2, &seen, &it, nullptr), uFalse);

  // Each front reports its own changes, with the table id of the head.
  ASSERT_EQ(b.mReset(2, uid), uTrue);
  // Record index 0 is the row index of uid 1.
  ASSERT_EQ(t.mRec.mRecs.size(), 1u);
  EXPECT_TRUE(sameChg(t.mRec.mRecs[0], 9, 2, genShmOp_Set, 0));
  ASSERT_EQ(recB.mRecs.size(), 1u);
  EXPECT_TRUE(sameChg(recB.mRecs[0], 9, 2, genShmOp_Reset, 0));
  EXPECT_EQ(t.mFront.mIsUsed(2, uid), uFalse);
}

// Attaching to a segment that was never formatted fails at the completion check.
TEST(GenShmUIdStartTest, AttachRefusesIncompleteCorruptAndForeignTables) {
  Table<CallShmUId> t(4, {1});
  CallShmUId b(t.mSeg.mAddr, 0);
  EXPECT_EQ(b.mChgNtfyUser(-1, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr), uFalse);
  EXPECT_EQ(err(), "<mChkInitCompleted> mInit is NOT Completed");
  ASSERT_EQ(t.mFormat(), uTrue);

  // A table of another element type does not fit this instance.
  SubsShmUId foreign(t.mSeg.mAddr, 0);
  EXPECT_EQ(foreign.mChgNtfyUser(-1, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr), uFalse);
  EXPECT_EQ(err(), "<mChgNtfyUser> UId[vc=1] fail.\n");
  // The refused attach keeps no part.
  EXPECT_EQ(foreign.mShmVC[0], nullptr);

  GenShmUId2Head* h = t.mPart(0)->mHead;
  struct Damage {
    const char* what;
    std::function<void()> apply, undo;
  };
  // The saved offset lets the damage to row 1 be undone.
  const xi64 off1 = reinterpret_cast<xi64*>(t.mPart(0)->mShmStart + 168)[1];
  // Each damage pushes one bound outside the segment; each is applied alone and undone before the
  // next, so every refusal comes from one fault.
  const Damage damages[] = {
      {"row count", [&] { h->mMaxEleNum = 1000000; }, [&] { h->mMaxEleNum = 4; }},
      {"array offset", [&] { h->mArrayOffset = 1 << 30; }, [&] { h->mArrayOffset = 168; }},
      {"row offset", [&] { reinterpret_cast<xi64*>(t.mPart(0)->mShmStart + 168)[1] = -4096; },
       [&] { reinterpret_cast<xi64*>(t.mPart(0)->mShmStart + 168)[1] = off1; }},
      {"region offset", [&] { t.mFront.mHead->mVClusterInfo[0].mOffset = 1 << 30; },
       [&] { t.mFront.mHead->mVClusterInfo[0].mOffset = 264; }},
  };
  for (const Damage& d : damages) {
    d.apply();
    // A fresh front for each case, so no part kept from an earlier attach hides a refusal.
    CallShmUId c(t.mSeg.mAddr, 0);
    EXPECT_EQ(c.mChgNtfyUser(-1, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr), uFalse) << d.what;
    EXPECT_EQ(err(), "<mChgNtfyUser> UId[vc=1] fail.\n") << d.what;
    d.undo();
  }
  // With all damage undone, the front that failed before formatting now attaches.
  EXPECT_EQ(b.mChgNtfyUser(-1, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr), uTrue);
}

// Cluster 4 only, table id 5.
TEST(GenShmUIdStartTest, NotificationInstallSwitchAndUserArgument) {
  Table<SubsShmUId> t(3, {4});
  ASSERT_EQ(t.mFormat(5), uTrue);
  int arg1 = 0, arg2 = 0;
  // This overload, called with a cluster id, a null function and a user argument, turns reports
  // off for cluster 4 and stores the argument in its part.
  ASSERT_EQ(t.mFront.mChgNtfyUser(4u, nullptr, nullptr, &arg1), uTrue);
  xi32 uid;
  SipSubsCtx* ctx;
  ASSERT_EQ(t.mFront.mPreSet(4, &uid, &ctx, nullptr), uTrue);
  EXPECT_EQ(t.mRec.mRecs.size(), 0u);  // switched off, the change is made
  EXPECT_EQ(t.mFront.mGetHoldEleNum(4), 1u);
  EXPECT_EQ(t.mPart(0)->mUserArg, &arg1);

  // Reports are installed for cluster 4 with the table id checked against 5.
  ASSERT_EQ(t.mFront.mChgNtfyUser(5, ChgRecorder::sFn, &t.mRec, 4, nullptr), uTrue);
  EXPECT_EQ(t.mPart(0)->mUserArg, &arg1);  // a null argument keeps the old one
  ASSERT_EQ(t.mFront.mReset(4, uid), uTrue);
  ASSERT_EQ(t.mRec.mRecs.size(), 1u);
  // Reported with table id 5 for cluster 4, row index 0.
  EXPECT_TRUE(sameChg(t.mRec.mRecs[0], 5, 4, genShmOp_Reset, 0));

  // Cluster 9 does not exist, so the text names the cluster lookup.
  EXPECT_EQ(t.mFront.mChgNtfyUser(9u, nullptr, nullptr, &arg2), uFalse);
  EXPECT_EQ(err(), "mChgNtfyUser> mGetVClusterIdx(9) fail.");
  // Table id 6 does not match the head's 5.
  EXPECT_EQ(t.mFront.mChgNtfyUser(6, nullptr, nullptr, 4, nullptr), uFalse);
  EXPECT_EQ(err(), "<mChkInitCompleted> Inputed tblId(6) is invalid.(MyID:5)");
}

// The front that formats owns the part's lock; an attaching front does not.
TEST(GenShmUIdStartTest, AttachingFrontNeitherReleasesTheLockNorLeaksOnReattach) {
  Table<CallShmUId> t(3, {1});
  ASSERT_EQ(t.mFormat(), uTrue);
  {
    CallShmUId b(t.mSeg.mAddr, 0);
    // Before its parts exist, an operation fails with the cluster text.
    xi32 uid;
    SipCallCtx* ctx;
    // Before attaching, the front has no parts, so every cluster lookup fails.
    EXPECT_EQ(b.mFind(1, 1, &ctx, nullptr), uFalse);
    EXPECT_EQ(err(), "mFind> mGetVClusterIdx(1) fail.");
    ASSERT_EQ(b.mChgNtfyUser(-1, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr), uTrue);
    // Attaching a second time replaces the parts; it does not add a second set.
    ASSERT_EQ(b.mChgNtfyUser(-1, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr), uTrue);  // re-attach
    ASSERT_EQ(b.mPreSet(1, &uid, &ctx, nullptr), uTrue);
  }
  // The attacher is gone; the mutex it never made still works here.
  xi32 uid;
  SipCallCtx* ctx;
  // Uid 2, since the attacher took uid 1 before it was destroyed.
  EXPECT_EQ(t.mFront.mPreSet(1, &uid, &ctx, nullptr), uTrue) << err();
  EXPECT_EQ(uid, 2);
  EXPECT_EQ(t.mFront.mMutexLock(1), uTrue);
  EXPECT_EQ(t.mFront.mMutexUnlock(1), uTrue);

  // The formatter re-attaching keeps its duty to release the lock.
  ASSERT_EQ(t.mFront.mChgNtfyUser(-1, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr), uTrue);
  // The formatter's part still owns the lock after its re-attach.
  EXPECT_EQ(t.mPart(0)->mOwnsLock, uTrue);
}

// Formats a segment for two clusters, then formats it again for one larger cluster in the same
// front.
TEST(GenShmUIdStartTest, FormattingAgainWithFewerClustersDropsTheOldParts) {
  const size_t two = SmallShmUId::mGetRequiredSize(2, 3);
  PrivSeg seg(two);
  SmallShmUId* front = new SmallShmUId(seg.mAddr, 0);
  xui32 clusters[] = {1, 2};
  ASSERT_EQ(front->mInit(two, 1, 3, nullptr, nullptr, nullptr, 7, 2, clusters, nullptr, uFalse), uTrue);
  // Same segment, one cluster of more rows: the old second region lies in rows now.
  const xui32 rows = 3 + static_cast<xui32>(SmallShmUId_2_::mGetRequiredSize(3) / 128);
  const size_t size = SmallShmUId::mGetRequiredSize(1, rows);
  ASSERT_LE(size, two);
  xui32 one[] = {5};
  ASSERT_EQ(front->mInit(size, 1, rows, nullptr, nullptr, nullptr, 8, 1, one, nullptr, uFalse), uTrue) << err();
  // The dropped second part is gone, not left holding the old region.
  EXPECT_EQ(front->mShmVC[1], nullptr);
  Rec116* p;
  EXPECT_EQ(front->mFind(2, 1, &p, nullptr), uFalse);
  // Cluster 2 no longer exists after the second format.
  EXPECT_EQ(err(), "mFind> mGetVClusterIdx(2) fail.");
  ASSERT_EQ(front->mChgNtfyUser(-1, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr), uTrue);
  // Destroying the front must not write into the dropped second part's old head, which now lies
  // among the rows.
  delete front;
  // No part of the first format wrote into what are rows now.
  const char* region = seg.mAddr + 264;
  // From the first row to the region's end every byte stays zero.
  for (size_t i = 168 + 8 * rows; i < SmallShmUId_2_::mGetRequiredSize(rows); ++i)
    ASSERT_EQ(region[i], 0) << i;
}

// Add-table function standing in for the replication client.
struct AddTblRecorder {
  // Number of calls, for checking that registration happens once, or not at all.
  int mCalls = 0;
  key_t mKey = 0;
  size_t mSize = 0;
  ptrdiff_t mOffset = -1;
  Boolean mResult = uTrue;
  // Callback: the user pointer is the recorder; it stores the key, size and offset it is given and
  // returns mResult.
  static Boolean sFn(void* user, key_t key, size_t size, ptrdiff_t offset) {
    AddTblRecorder* r = static_cast<AddTblRecorder*>(user);
    ++r->mCalls;
    r->mKey = key;
    r->mSize = size;
    r->mOffset = offset;
    return r->mResult;
  }
};

// sInitObj formats when the sync info says the segment was created, attaches otherwise, and then
// registers the table through the add-table function.
TEST(GenShmUIdStartTest, InitObjFormatsOrAttachesAndRegistersTheTable) {
  const size_t tbl = SubsShmUId::mGetRequiredSize(1, 4);
  PrivSeg seg(tbl + 64);
  xui32 clusters[] = {2};
  AddTblRecorder add;
  ChgRecorder rec;
  GenShmSyncInfo info;
  memset(&info, 0, sizeof(info));
  info.mIsCreated = uTrue;
  info.mShmPtr = seg.mAddr;
  info.mShmKey = 0x1234;
  info.mShmSize = tbl + 64;
  info.mClustCnt = 1;
  info.mClustIds = clusters;
  // The table begins 64 bytes into a segment that is 64 bytes larger than the table.
  info.mTblOffset = 64;
  info.mGssEntity = &add;
  info.mTblId = 11;
  info.mTuMax = 4;
  info.mTblSize = tbl;
  info.mShmChgNtfyFn = ChgRecorder::sFn;
  info.mShmAddTblFn = AddTblRecorder::sFn;

  SubsShmUId* obj = nullptr;
  // A null sync info is refused at once.
  EXPECT_EQ(SubsShmUId::sInitObj(&obj, nullptr), uFalse);
  EXPECT_EQ(err(), "<sInitObj> : Input parameter syncInto is NULL");

  // An attacher gives up on an incomplete table without registering.
  info.mIsCreated = uFalse;
  info.mMaxRetryCnt = 0;
  EXPECT_EQ(SubsShmUId::sInitObj(&obj, &info), uFalse);
  EXPECT_EQ(err(), "<mChkInitCompleted> mInit is NOT Completed");
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(add.mCalls, 0);

  info.mIsCreated = uTrue;
  // As creator it formats the table and then registers it.
  ASSERT_EQ(SubsShmUId::sInitObj(&obj, &info), uTrue);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(err(), "<sInitObj> : Object init success");
  EXPECT_EQ(add.mCalls, 1);
  EXPECT_EQ(add.mKey, 0x1234);
  // Registration gets the whole segment's size and the table's offset within it.
  EXPECT_EQ(add.mSize, tbl + 64);
  EXPECT_EQ(add.mOffset, 64);
  EXPECT_EQ(obj->mHead->mTblId, 11u);
  // The first uid is 1.
  EXPECT_EQ(obj->mShmVC[0]->mHead->mMinEleIndex, 1);

  // A second process would attach; a refused registration still hands out.
  info.mIsCreated = uFalse;
  info.mMaxRetryCnt = 3;
  // The user pointer given to the callbacks is now the change recorder, so the reports below land
  // in it.
  info.mGssEntity = &rec;
  info.mShmAddTblFn = [](void*, key_t, size_t, ptrdiff_t) { return uFalse; };
  SubsShmUId* obj2 = nullptr;
  // The refused registration fails the call, yet the attached object is still handed out and
  // works.
  EXPECT_EQ(SubsShmUId::sInitObj(&obj2, &info), uFalse);
  ASSERT_NE(obj2, nullptr);
  xi32 uid;
  SipSubsCtx* ctx;
  ASSERT_EQ(obj2->mPreSet(2, &uid, &ctx, nullptr), uTrue);
  ASSERT_EQ(rec.mRecs.size(), 1u);
  // The report carries table id 11 from the head.
  EXPECT_TRUE(sameChg(rec.mRecs[0], 11, 2, genShmOp_Set, 0));
  delete obj2;
  delete obj;
}

// ---------------------------------------------------------------- operations

class GenShmUIdOpTest : public ::testing::Test {
 protected:
  // Five rows in each of clusters 1 and 2.
  GenShmUIdOpTest() : t(5, {1, 2}) {}
  // Table id 7, first uid 1.
  void SetUp() override { ASSERT_EQ(t.mFormat(7, 1), uTrue) << err(); }
  CallShmUId& f() { return t.mFront; }
  std::vector<GenShmChgInfo>& recs() { return t.mRec.mRecs; }
  // Pre-sets one row in the cluster and returns its uid, failing the test if none is free.
  xi32 preset(xui32 vc = 1) {
    xi32 uid = -1;
    SipCallCtx* ctx = nullptr;
    EXPECT_EQ(f().mPreSet(vc, &uid, &ctx, nullptr), uTrue) << err();
    return uid;
  }
  Table<CallShmUId> t;
};

TEST_F(GenShmUIdOpTest, RoundRobinStartsAfterTheLastRowHandedOut) {
  EXPECT_EQ(preset(), 1);
  EXPECT_EQ(preset(), 2);
  EXPECT_EQ(preset(), 3);
  ASSERT_EQ(f().mReset(1, 1), uTrue);
  EXPECT_EQ(preset(), 4);  // not the freed 1
  EXPECT_EQ(preset(), 5);
  EXPECT_EQ(preset(), 1);  // wrapped to the lowest free row
  EXPECT_EQ(f().mGetHoldEleNum(1), 5u);
  xi32 uid = 0;
  SipCallCtx* ctx = nullptr;
  EXPECT_EQ(f().mPreSet(1, &uid, &ctx, nullptr), uFalse);
  // All five rows are held.
  EXPECT_EQ(err(), "Max Hold Num Over (5)/(5)");
  // After the wrap the cursor sits on row 0, where the last uid was handed out.
  EXPECT_EQ(t.mPart(0)->mHead->mLastEle, 0u);
  // Cluster 2 keeps its own count and its own cursor.
  EXPECT_EQ(f().mGetHoldEleNum(2), 0u);  // the other cluster is apart
  EXPECT_EQ(preset(2), 1);
}

TEST_F(GenShmUIdOpTest, CountersThatDisagreeWithTheRowsFailTheSearch) {
  for (int i = 0; i < 5; ++i) preset();
  // The count now says two rows are held while all five are used.
  t.mPart(0)->mHead->mHoldNum = 2;  // as a dead writer might leave it
  xi32 uid;
  // The search still scans the rows and finds none free.
  EXPECT_EQ(f().mGetNextEleId(1, &uid), uFalse);
  EXPECT_EQ(err(), "No Ele is available");
  // The failed search leaves the cursor where it was.
  EXPECT_EQ(t.mPart(0)->mHead->mLastEle, 4u);
}

TEST_F(GenShmUIdOpTest, EveryChangeIsReportedOnceWithItsRowIndex) {
  SipCallCtx rec;
  memset(&rec, 0, sizeof(rec));
  rec.mId = 42;
  xi32 uid = 0;
  xui32 userIdx = 99;
  // With a uid pointer the set picks the next free row, copies the record into it and reports the
  // user index.
  SipCallCtx* p = f().mSet(1, &uid, &rec, &userIdx);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(uid, 1);
  EXPECT_EQ(userIdx, 0u);
  EXPECT_EQ(p->mId, 42u);
  // Uid 3 is row index 2.
  ASSERT_NE(f().mSet(1, 3, &rec, nullptr), nullptr);
  // Cluster 2, uid 5: row index 4.
  ASSERT_EQ(f().mISet(2, 5, &rec, nullptr, uFalse), uTrue);
  SipCallCtx* pre = nullptr;
  // The pre-set takes uid 4, row 3, and is reported as a Set.
  ASSERT_EQ(f().mPreISet(1, 4, &pre, nullptr, uFalse), uTrue);
  rec.mId = 43;
  // Modify and sync each report an Update for the uid's row.
  ASSERT_EQ(f().mModify(1, 3, &rec, nullptr), uTrue);
  ASSERT_EQ(f().mSync(1, 4), uTrue);
  ASSERT_EQ(f().mReset(1, 1), uTrue);
  // Cluster 2's first free row, uid 1, is reported at row index 0.
  preset(2);

  const struct {
    xui32 clust;
    GenShmOp op;
    xui32 idx;
  } want[] = {{1, genShmOp_Set, 0},    {1, genShmOp_Set, 2},   {2, genShmOp_Set, 4}, {1, genShmOp_Set, 3},
              {1, genShmOp_Update, 2}, {1, genShmOp_Update, 3}, {1, genShmOp_Reset, 0}, {2, genShmOp_Set, 0}};
  ASSERT_EQ(recs().size(), sizeof(want) / sizeof(want[0]));
  for (size_t i = 0; i < recs().size(); ++i)
    EXPECT_TRUE(sameChg(recs()[i], 7, want[i].clust, want[i].op, want[i].idx)) << i;
  // Cluster 1 holds uids 3 and 4; cluster 2 holds 5 and 1.
  EXPECT_EQ(f().mGetHoldEleNum(1), 2u);
  EXPECT_EQ(f().mGetHoldEleNum(2), 2u);

  // Failures report nothing.
  recs().clear();
  // Uid 3 is already used.
  EXPECT_EQ(f().mSet(1, 3, &rec, nullptr), nullptr);
  EXPECT_EQ(f().mISet(1, 3, &rec, nullptr, uFalse), uFalse);
  // Uid 1 was freed above, so modify, reset and sync fail.
  EXPECT_EQ(f().mModify(1, 1, &rec, nullptr), uFalse);
  EXPECT_EQ(f().mReset(1, 1), uFalse);
  EXPECT_EQ(f().mSync(1, 1), uFalse);
  // Uid 6 is out of range.
  EXPECT_EQ(f().mSync(1, 6), uFalse);
  EXPECT_EQ(recs().size(), 0u);
}

TEST_F(GenShmUIdOpTest, RangeAndStateTexts) {
  SipCallCtx rec;
  memset(&rec, 0, sizeof(rec));
  SipCallCtx* p = nullptr;
  xui32 ui;
  // Uid 1 is now used.
  preset();  // uid 1 used
  const struct {
    const char* what;
    std::function<Boolean()> call;
    const char* text;
  } cases[] = {
      {"find above", [&] { return f().mFind(1, 6, &p, &ui); }, "Out of Range uid(6)/(1,5)"},
      {"find below", [&] { return f().mFind(1, 0, &p, &ui); }, "Out of Range uid(0)/(1,5)"},
      {"set above", [&] { return Boolean(f().mSet(1, 6, &rec, &ui) != nullptr); }, "Out of Range uid(5)"},
      {"set below", [&] { return Boolean(f().mSet(1, 0, &rec, &ui) != nullptr); }, "Out of Range uid(-1)"},
      {"iset above", [&] { return f().mISet(1, 6, &rec, nullptr, uTrue); }, "Out of Range uid(5)"},
      {"preiset above", [&] { return f().mPreISet(1, 6, &p, nullptr, uTrue); }, "Out of Range uid(5)"},
      {"modify above", [&] { return f().mModify(1, 6, &rec, &ui); }, "Out of Range uid(5)"},
      {"reset above", [&] { return f().mReset(1, 6); }, "Out of Range uid(6)"},
      {"isused above", [&] { return f().mIsUsed(1, 6); }, "Out of Range uid(6)"},
      {"sync above", [&] { return f().mSync(1, 6); }, "Out of Range uid(6)/(1,5)"},
      {"set used", [&] { return Boolean(f().mSet(1, 1, &rec, &ui) != nullptr); }, "mEle[1] is Already used"},
      {"iset used", [&] { return f().mISet(1, 1, &rec, nullptr, uFalse); }, "Already Used uid(1)"},
      {"preiset used", [&] { return f().mPreISet(1, 1, &p, nullptr, uFalse); }, "Already Used uid(1)"},
      {"modify free", [&] { return f().mModify(1, 2, &rec, &ui); }, "Not Used"},
      {"reset free", [&] { return f().mReset(1, 2); }, "Not Used"},
      {"find free", [&] { return f().mFind(1, 2, &p, &ui); }, "ele(2) is Not Used"},
      {"sync free", [&] { return f().mSync(1, 2); }, "ele(2) is Not Used"},
      {"null set", [&] { return Boolean(f().mSet(1, nullptr, &rec, &ui) != nullptr); },
       "Invalid NULL Input for GenShmUId::mSet()"},
      {"null set uid", [&] { return Boolean(f().mSet(1, 2, nullptr, &ui) != nullptr); },
       "Invalid NULL Input for GenShmUId::mSet()"},
      {"null preset", [&] { return f().mPreSet(1, nullptr, &p, nullptr); },
       "Invalid NULL Input for GenShmUId::mPreSet()"},
      {"null iset", [&] { return f().mISet(1, 2, nullptr, nullptr, uFalse); },
       "Invalid NULL Input for GenShmUId::mISet()"},
      {"null preiset", [&] { return f().mPreISet(1, 2, nullptr, nullptr, uFalse); },
       "Invalid NULL Input for GenShmUId::mPreISet()"},
      {"null modify", [&] { return f().mModify(1, 1, nullptr, &ui); },
       "Invalid NULL Input for GenShmUId::mModify()"},
      {"null find", [&] { return f().mFind(1, 1, nullptr, &ui); }, "Invalid NULL Input for GenShmUId::mFind()"},
      {"null next id", [&] { return f().mGetNextEleId(1, nullptr); },
       "Invalid NULL input for GenShmUId::mGetNextEleId()"},
  };
  // Clearing first makes sure each case's text comes from its own call.
  for (const auto& c : cases) {
    clearErr();
    EXPECT_EQ(c.call(), uFalse) << c.what;
    EXPECT_EQ(err(), c.text) << c.what;
  }
  // None of the failures changed the count or reported anything.
  EXPECT_EQ(f().mGetHoldEleNum(1), 1u);
  EXPECT_EQ(recs().size(), 1u);
}

// Nulls and bad uids are passed as well, yet every call fails first on the unknown cluster.
TEST_F(GenShmUIdOpTest, UnknownClusterComesBeforeEveryOtherTest) {
  SipCallCtx* p = nullptr;
  xi32 uid;
  const struct {
    const char* name;
    std::function<Boolean()> call;
  } cases[] = {
      {"mSet", [&] { return Boolean(f().mSet(9, &uid, nullptr, nullptr) != nullptr); }},
      {"mSet", [&] { return Boolean(f().mSet(9, 1, nullptr, nullptr) != nullptr); }},
      {"mISet", [&] { return f().mISet(9, 1, nullptr, nullptr, uFalse); }},
      {"mPreSet", [&] { return f().mPreSet(9, nullptr, nullptr, nullptr); }},
      {"mPreISet", [&] { return f().mPreISet(9, 1, nullptr, nullptr, uFalse); }},
      {"mReset", [&] { return f().mReset(9, 1); }},
      {"mModify", [&] { return f().mModify(9, 1, nullptr, nullptr); }},
      {"mFind", [&] { return f().mFind(9, 1, &p, nullptr); }},
      {"mGetNextEleId", [&] { return f().mGetNextEleId(9, nullptr); }},
      {"mIsUsed", [&] { return f().mIsUsed(9, 1); }},
      {"mGetHoldEleNum", [&] { return Boolean(f().mGetHoldEleNum(9) != 0); }},
      {"mRewind", [&] { return f().mRewind(9); }},
      {"mRewindKey", [&] { return f().mRewindKey(9, 1); }},
      {"mNext", [&] { return f().mNext(9, &p, &uid, nullptr); }},
      {"mSync", [&] { return f().mSync(9, 1); }},
      {"mClean", [&] { return f().mClean(9); }},
      {"mRebuild", [&] { return f().mRebuild(9); }},
      {"mMutexLock", [&] { return f().mMutexLock(9); }},
      {"mMutexUnlock", [&] { return f().mMutexUnlock(9); }},
  };
  // The text is the method name followed by the cluster lookup failure.
  for (const auto& c : cases) {
    clearErr();
    EXPECT_EQ(c.call(), uFalse) << c.name;
    EXPECT_EQ(err(), std::string(c.name) + "> mGetVClusterIdx(9) fail.");
  }
}

TEST_F(GenShmUIdOpTest, RowStatesAndElementBytes) {
  SipCallCtx rec;
  memset(&rec, 0x11, sizeof(rec));
  // The element bytes are filled with 0x11, then 0x22, so the forced write can be seen.
  ASSERT_EQ(f().mISet(1, 2, &rec, nullptr, uFalse), uTrue);
  EXPECT_EQ(f().mGetHoldEleNum(1), 1u);
  memset(&rec, 0x22, sizeof(rec));
  CallShmUId_2_Ele* row = nullptr;
  // Forcing over a used row replaces its bytes without counting it again.
  ASSERT_EQ(f().mISet(1, 2, &rec, &row, uTrue), uTrue);  // forced overwrite
  EXPECT_EQ(f().mGetHoldEleNum(1), 1u);
  EXPECT_EQ(row->mBase.mBody[0], 0x22);
  EXPECT_EQ(row->mIsUsed, uTrue);

  // A forced pre-set of a used row hands out what it holds.
  SipCallCtx* p = nullptr;
  // A forced pre-set of a used row returns the row's element and keeps its bytes.
  ASSERT_EQ(f().mPreISet(1, 2, &p, nullptr, uTrue), uTrue);
  EXPECT_EQ(p, &row->mBase);
  EXPECT_EQ(p->mBody[0], 0x22);

  // Freed: not found, bytes stay, and a later pre-set hands them out again.
  ASSERT_EQ(f().mReset(1, 2), uTrue);
  EXPECT_EQ(f().mFind(1, 2, &p, nullptr), uFalse);
  EXPECT_EQ(row->mBase.mBody[0], 0x22);
  EXPECT_EQ(f().mIsUsed(1, 2), uFalse);
  // Uid 1 and then uid 2 are handed out; the row of uid 2 still holds 0x22.
  EXPECT_EQ(preset(), 1);
  EXPECT_EQ(preset(), 2);
  ASSERT_EQ(f().mFind(1, 2, &p, nullptr), uTrue);
  EXPECT_EQ(p->mBody[100], 0x22);

  // The user index is reported but never written by the table.
  row->mUserIdx = 77;
  xui32 ui = 0;
  ASSERT_EQ(f().mFind(1, 2, &p, &ui), uTrue);
  EXPECT_EQ(ui, 77u);
  // The modify reports the user index but leaves it at 77.
  ASSERT_EQ(f().mModify(1, 2, &rec, &ui), uTrue);
  EXPECT_EQ(row->mUserIdx, 77u);

  // Row operations: no counters, no reports.
  const size_t before = recs().size();
  // Row-level calls change mIsUsed only: the first reset frees the row and the second finds it
  // free.
  EXPECT_EQ(row->mReset(), uTrue);
  EXPECT_EQ(row->mReset(), uFalse);
  EXPECT_EQ(err(), "Not Used");
  EXPECT_EQ(row->mModify(&rec), uFalse);
  EXPECT_EQ(row->mSet(nullptr), uFalse);
  EXPECT_EQ(err(), "Invalid NULL Input for name2(GenShmUId,Ele)::mSet()");
  EXPECT_EQ(row->mSet(&rec), uTrue);
  EXPECT_EQ(row->mSet(&rec), uFalse);
  EXPECT_EQ(err(), "Already Used");
  EXPECT_EQ(row->mModify(nullptr), uFalse);
  EXPECT_EQ(err(), "Invalid NULL Input for name2(GenShmUId,Ele)::mModify()");
  EXPECT_EQ(recs().size(), before);
  EXPECT_EQ(f().mGetHoldEleNum(1), 2u);

  CallShmUId_2_Ele* byIdx = nullptr;
  // mFindEle takes a row index: index 1 is the row of uid 2.
  EXPECT_EQ(t.mPart(0)->mFindEle(1, &byIdx), uTrue);
  EXPECT_EQ(byIdx, row);
  // Row index 5 lies past rows 0 to 4.
  EXPECT_EQ(t.mPart(0)->mFindEle(5, &byIdx), uFalse);
  EXPECT_EQ(err(), "Out of Range uid(5)");
  EXPECT_EQ(t.mPart(0)->mFindEle(0, nullptr), uFalse);
  EXPECT_EQ(err(), "Invalid NULL Input for GenShmUId::mFindEle()");
}

TEST_F(GenShmUIdOpTest, NextEleIdMovesTheCursorButTakesNothing) {
  xi32 a = 0, b = 0;
  ASSERT_EQ(f().mGetNextEleId(1, &a), uTrue);
  ASSERT_EQ(f().mGetNextEleId(1, &b), uTrue);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(f().mIsUsed(1, a), uFalse);
  EXPECT_EQ(f().mIsUsed(1, b), uFalse);
  EXPECT_EQ(f().mGetHoldEleNum(1), 0u);
  // Uid 3, because the two calls above moved the cursor past uids 1 and 2.
  EXPECT_EQ(preset(), 3);
  // Only the pre-set reported.
  EXPECT_EQ(recs().size(), 1u);
}

TEST_F(GenShmUIdOpTest, IterationSurvivesResetsInsideTheLoop) {
  for (int i = 0; i < 5; ++i) preset();
  // Uid 2 is row 1.
  ASSERT_EQ(f().mReset(1, 2), uTrue);  // used rows 0, 2, 3, 4
  std::vector<xi32> seen;
  SipCallCtx* p = nullptr;
  xi32 uid = 0;
  CallShmUId_2_Ele* row = nullptr;
  ASSERT_EQ(f().mRewind(1), uTrue);
  while (f().mNext(1, &p, &uid, &row) == uTrue) {
    EXPECT_EQ(&row->mBase, p);
    seen.push_back(uid);
    ASSERT_EQ(f().mReset(1, uid), uTrue);
  }
  // Resetting inside the loop does not stop the walk over the remaining used rows.
  EXPECT_EQ(seen, (std::vector<xi32>{1, 3, 4, 5}));
  EXPECT_EQ(f().mNext(1, &p, &uid, nullptr), uFalse);
  EXPECT_EQ(f().mGetHoldEleNum(1), 0u);
  // A null element pointer also gives uFalse.
  EXPECT_EQ(f().mNext(1, nullptr, &uid, nullptr), uFalse);

  // The cursor key is a row index as it stands.
  for (xi32 u : {1, 3, 5}) ASSERT_NE(f().mSet(1, u, p, nullptr), nullptr);
  // Key 2 starts the walk at row index 2.
  ASSERT_EQ(f().mRewindKey(1, 2), uTrue);
  ASSERT_EQ(f().mNext(1, &p, &uid, nullptr), uTrue);
  // Row 2 holds uid 3.
  EXPECT_EQ(uid, 3);  // row 2 = uid 3
  ASSERT_EQ(f().mRewindKey(1, 3), uTrue);
  ASSERT_EQ(f().mNext(1, &p, &uid, nullptr), uTrue);
  EXPECT_EQ(uid, 5);
  // A row taken behind the cursor is not returned; one ahead of it is.
  ASSERT_EQ(f().mRewind(1), uTrue);
  ASSERT_EQ(f().mNext(1, &p, &uid, nullptr), uTrue);
  EXPECT_EQ(uid, 1);
  ASSERT_EQ(f().mReset(1, 1), uTrue);
  ASSERT_NE(f().mSet(1, 1, p, nullptr), nullptr);
  ASSERT_NE(f().mSet(1, 4, p, nullptr), nullptr);
  std::vector<xi32> rest;
  while (f().mNext(1, &p, &uid, nullptr) == uTrue) rest.push_back(uid);
  EXPECT_EQ(rest, (std::vector<xi32>{3, 4, 5}));
}

TEST_F(GenShmUIdOpTest, CleanFreesEveryRowWithOneReport) {
  SipCallCtx rec;
  memset(&rec, 0x33, sizeof(rec));
  // Uids 1, 3 and 4 are used; their bytes are 0x33.
  for (xi32 u : {1, 3, 4}) ASSERT_NE(f().mSet(1, u, &rec, nullptr), nullptr);
  recs().clear();
  ASSERT_EQ(f().mClean(1), uTrue);
  EXPECT_EQ(f().mGetHoldEleNum(1), 0u);
  ASSERT_EQ(recs().size(), 1u);
  // A clean sends one report with index 0xFFFFFFFF rather than one per row.
  EXPECT_TRUE(sameChg(recs()[0], 7, 1, genShmOp_Clean, 0xFFFFFFFFu));
  // After a clean of used rows the cursor is at row 4; after the empty clean below it is at 0.
  EXPECT_EQ(t.mPart(0)->mRewindIdx, 4u);
  CallShmUId_2_Ele* row = nullptr;
  ASSERT_EQ(t.mPart(0)->mFindEle(2, &row), uTrue);
  EXPECT_EQ(row->mIsUsed, uFalse);
  // Rows are marked free but their bytes stay.
  EXPECT_EQ(row->mBase.mBody[0], 0x33);
  // The clean does not move the round-robin cursor.
  EXPECT_EQ(t.mPart(0)->mHead->mLastEle, 4u);

  recs().clear();
  ASSERT_EQ(f().mClean(1), uTrue);  // empty: still one record
  ASSERT_EQ(recs().size(), 1u);
  EXPECT_EQ(recs()[0].mOp, genShmOp_Clean);
  EXPECT_EQ(t.mPart(0)->mRewindIdx, 0u);
}

TEST_F(GenShmUIdOpTest, RebuildRecountsOnlyWhenMarked) {
  GenShmUId2Head* h = t.mPart(0)->mHead;
  CallShmUId_2_Ele* row = nullptr;
  for (xui32 i : {2u, 4u}) {
    ASSERT_EQ(t.mPart(0)->mFindEle(i, &row), uTrue);
    row->mIsUsed = uTrue;  // written directly, as a writer outside the table would
  }
  // Without the mark, rebuild changes no counter.
  ASSERT_EQ(f().mRebuild(1), uTrue);
  EXPECT_EQ(h->mHoldNum, 0u);
  h->mNeedRebuild = uTrue;
  ASSERT_EQ(f().mRebuild(1), uTrue);
  // The marked rebuild counts the two used rows, sets mLastEle to the highest used row, 4, and
  // clears the mark.
  EXPECT_EQ(h->mHoldNum, 2u);
  EXPECT_EQ(h->mLastEle, 4u);
  EXPECT_EQ(h->mNeedRebuild, uFalse);

  ASSERT_EQ(f().mClean(1), uTrue);
  // Counters that are wrong on purpose, for a rebuild over an empty part.
  h->mLastEle = 1;
  h->mHoldNum = 3;
  h->mNeedRebuild = uTrue;
  ASSERT_EQ(f().mRebuild(1), uTrue);
  EXPECT_EQ(h->mHoldNum, 0u);
  // With no used rows the count drops to 0 and mLastEle keeps its value.
  EXPECT_EQ(h->mLastEle, 1u);
}

TEST(GenShmUIdOpEdgeTest, TableOfZeroRowsAndOtherFirstIndexes) {
  // A part with zero rows: every search fails and a clean still succeeds.
  Table<SmallShmUId> t0(0, {1});
  ASSERT_EQ(t0.mFormat(), uTrue) << err();
  xi32 uid;
  Rec116* p;
  EXPECT_EQ(t0.mFront.mPreSet(1, &uid, &p, nullptr), uFalse);
  EXPECT_EQ(err(), "Max Hold Num Over (0)/(0)");
  EXPECT_EQ(t0.mFront.mFind(1, 1, &p, nullptr), uFalse);
  EXPECT_EQ(t0.mFront.mNext(1, &p, &uid, nullptr), uFalse);
  EXPECT_EQ(t0.mFront.mClean(1), uTrue);

  Table<SmallShmUId> t(3, {1});
  // First uid 100: this part's uids are 100 through 102.
  ASSERT_EQ(t.mFormat(7, 100), uTrue);
  ASSERT_EQ(t.mFront.mPreSet(1, &uid, &p, nullptr), uTrue);
  EXPECT_EQ(uid, 100);
  EXPECT_EQ(t.mFront.mReset(1, 100), uTrue);
  ASSERT_EQ(t.mRec.mRecs.size(), 2u);
  // The report's index is the row index, 0, not uid 100.
  EXPECT_EQ(t.mRec.mRecs[1].mIndex, 0u);
  EXPECT_EQ(t.mFront.mFind(1, 103, &p, nullptr), uFalse);
  EXPECT_EQ(err(), "Out of Range uid(103)/(100,102)");

  // A first uid at the top of the range must not wrap into valid uids.
  Table<SmallShmUId> tw(3, {1});
  // First uid INT_MAX: the lowest int must not map to a row, and INT_MAX itself is row 0, which is
  // free.
  ASSERT_EQ(tw.mFormat(7, 0x7FFFFFFF), uTrue);
  EXPECT_EQ(tw.mFront.mFind(1, -0x7FFFFFFF - 1, &p, nullptr), uFalse);
  EXPECT_EQ(tw.mFront.mIsUsed(1, 0x7FFFFFFF), uFalse);
}

// ---------------------------------------------------------------- prints

TEST(GenShmUIdPrintTest, RowPrintShowsSmallElementsAsHexAndLargeOnesBySize) {
  Table<SubsShmUId> s(2, {1});
  ASSERT_EQ(s.mFormat(), uTrue);
  SipSubsCtx* p;
  xi32 uid;
  ASSERT_EQ(s.mFront.mPreSet(1, &uid, &p, nullptr), uTrue);
  p->mId = 0x0807060504030201ull;
  SubsShmUId_2_Ele* row;
  ASSERT_EQ(s.mPart(0)->mFindEle(0, &row), uTrue);
  row->mUserIdx = 3;
  std::string buff(8192, '\0');
  // Indent level 0.
  xui32 n = row->mPrint(&buff[0], static_cast<xui32>(buff.size()), 0);
  ASSERT_GT(n, 0u) << err();
  std::string text(buff.c_str());
  EXPECT_EQ(text.size(), n);
  // The element dump shows bytes in memory order, so the id written above leads it.
  EXPECT_EQ(text.rfind("<name2(SubsShmUId,_2_)Ele> Size[1344]\n     mIsUsed = uTrue\n"
                       "     (SipSubsCtx)mBase Hex Dump Size = 1328\n01020304 05060708 ",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\n     mUserIdx = 0x3(3)\n"), std::string::npos);

  Table<BindShmUId> b(1, {1});
  ASSERT_EQ(b.mFormat(), uTrue);
  BindShmUId_2_Ele* brow;
  ASSERT_EQ(b.mPart(0)->mFindEle(0, &brow), uTrue);
  char small[512];
  // Level 1 adds five spaces before every line; this element is too large to dump and prints only
  // its size.
  n = brow->mPrint(small, sizeof(small), 1);
  EXPECT_STREQ(small,
               "     <name2(BindShmUId,_2_)Ele> Size[5880]\n"
               "          mIsUsed = uFalse\n"
               "           Size(5864) is too big(>= 2048)\n"
               "          mUserIdx = 0x0(0)\n");
  EXPECT_EQ(n, strlen(small));

  // The dump does not fit: the mBase text, nothing written past the buffer.
  clearErr();
  // 300 bytes cannot hold the dump; the text names mBase, and the size returned is 0.
  EXPECT_EQ(row->mPrint(&buff[0], 300, 0), 0u);
  EXPECT_EQ(err(), "<mPrint> Exceed buffLen(300) at mBase");
  EXPECT_EQ(row->mPrint(nullptr, 300, 0), 0u);
  EXPECT_EQ(err(), "<name2(SubsShmUId,_2_)Ele::mPrint> buff is NULL");
}

TEST(GenShmUIdPrintTest, PartAndTablePrints) {
  Table<SipDlgShmUId> t(3, {1, 2});
  ASSERT_EQ(t.mFormat(), uTrue);
  char buff[4096];
  xui32 n = t.mPart(0)->mPrint(buff, sizeof(buff), 0);
  ASSERT_GT(n, 0u);
  std::string text(buff);
  EXPECT_EQ(text.size(), n);
  char head[64];
  // The header shows the size of the part object.
  snprintf(head, sizeof(head), "<name2(SipDlgShmUId,_2_)> Size[%d]\n", static_cast<int>(sizeof(SipDlgShmUId_2_)));
  EXPECT_EQ(text.rfind(head, 0), 0u);
  for (const char* line :
       {"     mHead->mMaxEleNum = 0x3(3)\n", "     mHead->mMinEleIndex = 0x1(1)\n", "     mHead->mMaxEleIndex = 0x3(3)\n",
        "     mHead->mLastEle = 0x2(2)\n", "     mHead->mHoldNum = 0x0(0)\n", "     mIsValid = uTrue\n",
        "     mHead->mArrayOffset = 0xA8(168)\n", "     mSemKey = 0x0(0)\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // Count of lines: header + 15 members.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);

  // Just below what the mHoldNum line needs.
  const xui32 atHold = static_cast<xui32>(text.find("     mHead->mHoldNum"));
  clearErr();
  // A buffer ending just short of the mHoldNum line fails there; one byte more admits that line
  // and the failure moves to the next member.
  EXPECT_EQ(t.mPart(0)->mPrint(buff, atHold + 5 + 43, 0), 0u);
  EXPECT_EQ(err(), "<mPrint> Exceed buffLen(" + std::to_string(atHold + 48) + ") at mHead->mHoldNum");
  clearErr();
  EXPECT_EQ(t.mPart(0)->mPrint(buff, atHold + 5 + 43 + 1, 0), 0u);
  EXPECT_EQ(err(), "<mPrint> Exceed buffLen(" + std::to_string(atHold + 49) + ") at mIsValid");

  // The table: both blocks; a buffer for one and a half keeps the first only.
  char second[4096];
  ASSERT_GT(t.mPart(1)->mPrint(second, sizeof(second), 0), 0u);
  // The table print is the parts' prints in order, back to back.
  n = t.mFront.mPrint(buff, sizeof(buff), 0);
  EXPECT_EQ(std::string(buff), text + second);
  EXPECT_EQ(n, text.size() + strlen(second));
  clearErr();
  // Room for one and a half blocks: the first part is printed, the second is left out, and the
  // length of the first is returned.
  n = t.mFront.mPrint(buff, static_cast<xui32>(text.size() * 3 / 2), 0);
  EXPECT_EQ(n, text.size());
  EXPECT_EQ(std::string(buff), text);
  // A null buffer fails at the table level and at the part level, each with its own text.
  EXPECT_EQ(t.mFront.mPrint(nullptr, 10, 0), 0u);
  EXPECT_EQ(err(), "<mPrint> buff is NULL");
  EXPECT_EQ(t.mPart(0)->mPrint(nullptr, 10, 0), 0u);
  EXPECT_EQ(err(), "<name2(SipDlgShmUId,_2_)::mPrint> buff is NULL");
}

}  // namespace
