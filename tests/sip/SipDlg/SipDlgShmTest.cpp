// The dialog segment: its layout and sizes, readers that attach to it
// (also from a forked child process that makes rows of its own), and the
// change records the id table hands to replication.
#include <gtest/gtest.h>
#include <sys/shm.h>

#include <cstring>

#include "SipDlgTestUtil.h"

namespace {

using dlgtest::Recorder;

class SipDlgShmTest : public dlgtest::StoreFixture {};

SipDlgShmParam param(key_t key, xui32 rows, xui32 clusters, xi32 uidTbl = 21, xi32 hashTbl = 22) {
  SipDlgShmParam p;
  memset(&p, 0, sizeof(p));
  p.mShmKey = key;
  p.mMaxEleNum = rows;
  p.mUIdTableId = uidTbl;
  p.mHashTableId = hashTbl;
  p.mClustNum = clusters;
  p.mClustIDs[0] = 3;
  p.mClustIDs[1] = 5;
  return p;
}

TEST(SipDlgSegmentTest, LayoutForAThousandRows) {
  shmtest::KeyGuard keys;
  SipDlgShmParam p = param(keys.mNew(), 1000, 2);
  SipDlgShm shm;
  ASSERT_EQ(shm.mInit(&p, uTrue), sipRtn_OK);
  EXPECT_EQ(shm.mShmUIdOffset, 0);
  EXPECT_EQ(shm.mShmHashOffset, static_cast<ptrdiff_t>(shm.mShmUIdSize));
  EXPECT_EQ(shm.mShmUIdSize, SipDlgShmUId::mGetRequiredSize(2, 1000));
  EXPECT_EQ(shm.mShmHashSize, SipDlgShmHash::mGetRequiredSize(2, 1540, 251, 4));
  EXPECT_EQ(shm.mShmHandler->mSize, shm.mShmUIdSize + shm.mShmHashSize);
  for (xui32 clust : {3u, 5u}) {
    const GenShmHash2Head* h = shm.mShmHash->mGetVC(clust, "test")->mHead;
    EXPECT_EQ(h->mMaxBucketNum, 251u);
    EXPECT_EQ(h->mMaxEleNum, 1004u);
    EXPECT_EQ(h->mKeyLen, 1540u);
    EXPECT_EQ(h->mMethodChoice, genKeyMethodChoiceDefOver16Byte);
    EXPECT_EQ(shm.mShmUId->mGetVC(clust, "test")->mHead->mMaxEleNum, 1000u);
    EXPECT_EQ(shm.mShmUId->mGetVC(clust, "test")->mHead->mMinEleIndex, 1);
  }
  // More clusters than the list has room for are refused before anything
  // is read from it.
  SipDlgShm other;
  SipDlgShmParam bad = param(keys.mNew(), 4, 3);
  EXPECT_EQ(other.mInit(&bad, uTrue), sipRtn_InvalParam);
}

TEST(SipDlgSegmentTest, ReadersAttachToTheCreatorsTables) {
  shmtest::KeyGuard keys;
  SipDlgShmParam p = param(keys.mNew(), 8, 2);
  SipDlgShm creator;
  ASSERT_EQ(creator.mInit(&p, uTrue), sipRtn_OK);
  ASSERT_EQ(creator.mShmHandler->mIsCreated, uTrue);
  xi32 uid = 0;
  SipDlgCTX* row = nullptr;
  ASSERT_EQ(creator.mShmUId->mPreSet(5, &uid, &row, nullptr), uTrue);
  row->mClean();
  row->mDlgId = sipDlgUtilMakeDlgId(5, uid, 1);

  // Any table id (-1), as the S-CSCF store reads the segment.
  SipDlgShm reader;
  reader.mShmHandler->mMaxRetryCnt = 1;
  SipDlgShmParam any = param(p.mShmKey, 8, 2, -1, -1);
  ASSERT_EQ(reader.mInit(&any, uFalse), sipRtn_OK);
  EXPECT_EQ(reader.mShmHandler->mIsCreated, uFalse);
  EXPECT_NE(reader.mShmHandler->mShmPtr, creator.mShmHandler->mShmPtr);
  SipDlgCTX* seen = nullptr;
  ASSERT_EQ(reader.mShmUId->mFind(5, uid, &seen, nullptr), uTrue);
  EXPECT_EQ(seen->mDlgId, row->mDlgId);

  // Another row maximum or cluster number is another segment size (both
  // smaller here: the kernel attaches them at once and the stamped size
  // refuses them; a larger one is refused by the kernel, retried each second).
  SipDlgShm wrongRows, wrongClusters;
  wrongRows.mShmHandler->mMaxRetryCnt = 1;
  wrongClusters.mShmHandler->mMaxRetryCnt = 1;
  SipDlgShmParam rows7 = param(p.mShmKey, 7, 2);
  SipDlgShmParam oneCluster = param(p.mShmKey, 8, 1);
  EXPECT_EQ(wrongRows.mInit(&rows7, uFalse), sipRtn_ResourceLimit);
  EXPECT_EQ(wrongClusters.mInit(&oneCluster, uFalse), sipRtn_ResourceLimit);
  // The steps refuse to run out of order.
  SipDlgShm unopened;
  EXPECT_EQ(unopened.mInitShm(uFalse), sipRtn_BadState);
}

TEST_F(SipDlgShmTest, InitAgainKeepsTheTables) {
  SipDlgCTX* row = orig(3);
  SipDlgShm* shm = mMgr->mShm;
  SipDlgTCtxUId* tctxs = mMgr->mTCtxUId;
  mCapa.mMaxSubsNum = 4;
  ASSERT_EQ(mMgr->mInit(&mCapa), sipRtn_OK);
  EXPECT_EQ(mMgr->mShm, shm);
  EXPECT_EQ(mMgr->mTCtxUId, tctxs);
  EXPECT_EQ(mMgr->mMaxDialog, mRows + 4) << "the capacity is refreshed";
  EXPECT_EQ(mMgr->mFindDlg(row->mDlgId, nullptr), sipRtn_OK);
  EXPECT_EQ(Recorder::sGet().mTables.size(), 1u) << "registered for replication once";
}

// Set when a row is taken, Update for every change, Reset when it is freed;
// the key hash hands nothing to replication.
TEST_F(SipDlgShmTest, ReplicationRecordsOfARow) {
  const Recorder& rec = Recorder::sGet();
  ASSERT_EQ(rec.mTables.size(), 1u);
  EXPECT_EQ(rec.mTables[0].mKey, mKey);
  EXPECT_EQ(rec.mTables[0].mSize, mMgr->mShm->mShmHandler->mSize);
  EXPECT_EQ(rec.mTables[0].mOffset, 0);

  SipDlgCTX* row = orig(5);
  const xui32 idx = sipDlgUtilGetUID(row->mDlgId) - 1;
  EXPECT_EQ(rec.mOpsOf(5, idx), (std::vector<GenShmOp>{genShmOp_Set, genShmOp_Update}));
  for (const GenShmChgInfo& c : rec.mChanges) EXPECT_EQ(c.mTblId, 21u);
  ASSERT_EQ(row->mBindUsage(sipDlgUsage_Subscription, nullptr, uTrue), sipRtn_OK);
  ASSERT_EQ(row->mSetLocalTag("t9"), sipRtn_OK);
  ASSERT_EQ(row->mSetLocalSeq(4), sipRtn_OK);
  ASSERT_EQ(row->mSetLocalTargetURI("sip:me@10.0.0.1"), sipRtn_OK);
  EXPECT_EQ(row->mSetLocalTargetURI("sip:bad@@x>>"), sipRtn_DecodeErr);
  const size_t before = rec.mChanges.size();
  strcpy(row->mCallID, "rep@x");
  ASSERT_EQ(row->mInsertToHash(5), sipRtn_OK);
  ASSERT_EQ(row->mDeleteInHash(5), sipRtn_OK);
  sipDlgSetUsageInfo(row, sipDlgUsage_Call, uTrue, nullptr);
  EXPECT_EQ(rec.mChanges.size(), before) << "neither the key hash nor the usage setter replicates";
  ASSERT_EQ(mMgr->mDeleteDlg(row), sipRtn_OK);
  EXPECT_EQ(rec.mOpsOf(5, idx), (std::vector<GenShmOp>{genShmOp_Set, genShmOp_Update, genShmOp_Update,
                                                       genShmOp_Update, genShmOp_Update, genShmOp_Update,
                                                       genShmOp_Reset}));
}

// Table id -1 or no replication client: nothing is registered or recorded.
TEST_F(SipDlgShmTest, UnreplicatedTables) {
  for (int noClient = 0; noClient < 2; ++noClient) {
    dlgtest::dropStore();
    Recorder::sGet().mClear();
    SipCapaInfo c = mCapa;
    if (noClient)
      c.mGssHandler = nullptr;
    else
      c.mDlgTableId[0] = -1;
    mMgr = SipDlgDataMgr::sGetInstance();
    ASSERT_EQ(mMgr->mInit(&c), sipRtn_OK);
    SipDlgCTX* row = orig(3);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(mMgr->mDeleteDlg(row), sipRtn_OK);
    EXPECT_TRUE(Recorder::sGet().mTables.empty());
    EXPECT_TRUE(Recorder::sGet().mChanges.empty());
  }
}

// A parent and a forked child share one segment: rows that one makes, the
// other finds by id and by key; each counts only its own instance's rows.
TEST_F(SipDlgShmTest, ParentAndForkedChildShareTheDialogs) {
  SipDlgCTX* mine = orig(3);
  strcpy(mine->mCallID, "parent@x");
  strcpy(mine->mLocalTag, "pl");
  strcpy(mine->mRemoteTag, "pr");
  ASSERT_EQ(mine->mInsertToHash(3), sipRtn_OK);
  SipDlgKey mineKey;
  mine->mMakeHashKey(&mineKey);
  const SipDlgId mineId = mine->mDlgId;

  shmtest::Pipe toParent;
  shmtest::Children children;
  const SipCapaInfo childCapa = dlgtest::capa(mKey, mRows, 0, {3, 5}, 2, uFalse, dlgtest::fakeGss());
  pid_t pid = children.mFork([&]() -> int {
    // The child attaches as another instance would: a store of its own
    // (the inherited one is left alone, not closed).
    SipDlgDataMgr::sInstance = nullptr;
    SipDlgDataMgr* mgr = SipDlgDataMgr::sGetInstance();
    if (mgr->mInit(&childCapa) != sipRtn_OK) return 10;
    if (mgr->mShm->mShmHandler->mIsCreated != uFalse) return 11;
    SipDlgCTX* found = nullptr;
    if (mgr->mFindDlg(mineId, &found) != sipRtn_OK || strcmp(found->mCallID, "parent@x") != 0) return 12;
    SipDlgKey k = mineKey;
    if (mgr->mFindDlg(&k, &found, 3, uTrue) != sipRtn_OK || found->mDlgId != mineId) return 13;
    SipTpInfo t;
    memset(&t, 0, sizeof(t));
    t.mClusterId = 3;
    SipDlgCTX* own = nullptr;
    if (mgr->mCreateDlg(sipDlgUsage_Call, nullptr, &t, nullptr, &own) != sipRtn_OK) return 14;
    strcpy(own->mCallID, "child@x");
    strcpy(own->mLocalTag, "cl");
    strcpy(own->mRemoteTag, "cr");
    if (own->mInsertToHash(3) != sipRtn_OK) return 15;
    xui32 n = 0;
    if (mgr->mGetDlgNum(3, &n) != sipRtn_OK || n != 1) return 16;
    const SipDlgId ownId = own->mDlgId;
    return toParent.mSend(&ownId, sizeof(ownId)) ? 0 : 17;
  });
  ASSERT_GT(pid, 0);
  SipDlgId childId = 0;
  ASSERT_TRUE(toParent.mRecv(&childId, sizeof(childId)));
  EXPECT_EQ(children.mWait(pid), 0);
  EXPECT_EQ(sipDlgUtilGetInstId(childId), 2u);

  SipDlgCTX* theirs = nullptr;
  ASSERT_EQ(mMgr->mFindDlg(childId, &theirs), sipRtn_OK);
  EXPECT_STREQ(theirs->mCallID, "child@x");
  EXPECT_EQ(theirs->mTDlgId, 0u) << "the child's context is no context of this process";
  SipDlgKey k;
  theirs->mMakeHashKey(&k);
  SipDlgCTX* byKey = nullptr;
  ASSERT_EQ(mMgr->mFindDlg(&k, &byKey, 3, uTrue), sipRtn_OK);
  EXPECT_EQ(byKey, theirs);
  xui32 n = 0;
  ASSERT_EQ(mMgr->mGetDlgNum(3, &n), sipRtn_OK);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(held(3), 2u);

  // The creator's close removes the segment: nothing is left behind.
  dlgtest::dropStore();
  EXPECT_LT(shmget(mKey, 0, 0), 0);
}

}  // namespace
