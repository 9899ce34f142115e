// The IPC segment view: the golden layout, the creator's format, an
// application attached before the manager (lookups fail, then succeed
// through the same mapping once icsm has formatted the segment in another
// process), a smaller existing segment, and icsm's state commands.
#include <gtest/gtest.h>
#include <sys/shm.h>

#include <cstring>

#include "GenErr.h"
#include "IcsmShm.h"
#include "IpcShm.h"
#include "IpcTestUtil.h"

using ipctest::Site;

namespace {

// The expected offsets are running sums of the part sizes packed from the segment base: hosts at
// 0, channels at 42672, local blocks at 42672+273768=316440, global blocks at 316440+49800=366240,
// and the total 366240+7837632=8203872.
TEST(IpcShm, GoldenSizesAndOffsets) {
  Site site;
  ASSERT_TRUE(site.start(ipctest::kSite));
  IpcShm view;
  ASSERT_EQ(view.mIsValid, uTrue);
  EXPECT_EQ(view.mKey, static_cast<xui32>(site.mIpcKey));
  EXPECT_EQ(view.mSizeShmHostInfo, 42672u);
  EXPECT_EQ(view.mSizeShmRdmInfo, 273768u);
  EXPECT_EQ(view.mSizeShmLBlkInfo, 49800u);
  EXPECT_EQ(view.mSizeShmGBlkInfo, 7837632u);
  EXPECT_EQ(view.mTotalShmSize, 8203872u);
  const char* base = view.mShm;
  EXPECT_EQ(reinterpret_cast<char*>(view.mShmHostInfoArray) - base, 0);
  EXPECT_EQ(reinterpret_cast<char*>(view.mShmRdmInfoArray) - base, 42672);
  EXPECT_EQ(reinterpret_cast<char*>(view.mShmLBlkInfoHash) - base, 316440);
  EXPECT_EQ(reinterpret_cast<char*>(view.mShmGBlkInfoHash) - base, 366240);
  EXPECT_EQ(view.mMaxENumOfGBlkInfoHash, 64768u);
  struct shmid_ds ds;
  // IPC_STAT reports the size the kernel actually holds, so the segment created must match the
  // computed layout total, not just the view's own fields.
  ASSERT_EQ(shmctl(view.mShmID, IPC_STAT, &ds), 0);
  EXPECT_EQ(ds.shm_segsz, 8203872u);
}

TEST(IpcShm, CreatorFormatsHostsNullButItsOwnAndEmptyContainers) {
  Site site;
  ASSERT_TRUE(site.start(ipctest::kSite));
  // The manager is built for host 2, so after formatting only slot 2 is in INIT state, every other
  // slot is NULL, and no slot is marked used.
  IcsmShm mgr(2);
  ASSERT_TRUE(mgr.mIsValid());
  IpcShm* v = mgr.mView();
  EXPECT_EQ(v->mShmHostInfoArray->mHoldNum, 0u);
  EXPECT_EQ(v->mShmHostInfoArray->mMaxEleId, 1u);
  for (xui32 i = 0; i < IPC_SHM_MAX_HOST; ++i) {
    IpcHostInfoShmArrayEle* e = v->mShmHostInfoArray->mSlot(i);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mIsUsed, uFalse);
    EXPECT_EQ(ipcShmLoad(&e->mObj.mState), i == 2 ? IpcHostState_INIT : IpcHostState_NULL) << i;
  }
  EXPECT_EQ(v->mShmLBlkInfoHash->mNumBuckets, 67u);
  EXPECT_EQ(v->mShmGBlkInfoHash->mNumBuckets, 16193u);
  EXPECT_EQ(v->mShmLBlkInfoHash->mMethodChoice, genKeyMethodChoiceLightKey);
  EXPECT_EQ(v->mShmGBlkInfoHash->mMethodChoice, genKeyMethodChoiceLightKey);
  // The slot is formatted but its mIsUsed flag is false, so the find still returns null.
  EXPECT_EQ(v->mFindHost(2), nullptr);  // formatted, not in use
  EXPECT_EQ(v->mLookupGBlk(ipctest::ph(1, 7, 0)), nullptr);
}

TEST(IpcShm, AppAttachedBeforeTheManagerSeesTheFormatThroughItsMapping) {
  Site site;
  ASSERT_TRUE(site.start(ipctest::kSite));
  // An entity with only its choice and physical id set is enough for the view to attach as an
  // application.
  IpcEntity app;
  app.mChoice = IpcEntityChoice_App;
  app.mMyPhID = ipctest::ph(1, 7, 0);
  IpcShm view(&app);
  ASSERT_EQ(view.mIsValid, uTrue);  // valid at once, whatever the segment holds
  char* const mapping = view.mShm;
  // Before icsm has formatted the segment, the host lookup fails with the boundary message left in
  // errorData, and the other lookups and the scan end give nothing.
  EXPECT_EQ(view.mFindHost(1), nullptr);
  EXPECT_NE(strstr(errorData.string, "out of boundary"), nullptr) << errorData.string;
  EXPECT_EQ(view.mFindRdm(0), nullptr);
  EXPECT_EQ(view.mLookupLBlk(7, 0), nullptr);
  EXPECT_EQ(view.mLookupGBlk(ipctest::ph(2, 7, 1)), nullptr);
  EXPECT_EQ(view.mHostScanEnd(), 0u);

  // icsm formats the segment from another process; the next check shows the mapping address is
  // unchanged, so the later lookups see the new contents without attaching again.
  ASSERT_TRUE(site.startIcsm()) << site.mIcsm.mReady;
  EXPECT_EQ(view.mShm, mapping);
  IpcHostInfo* h2 = view.mFindHost(2);
  ASSERT_NE(h2, nullptr) << errorData.string;
  EXPECT_STREQ(h2->mHostName, "peer");
  EXPECT_STREQ(h2->mHostIPAddr, "127.0.0.2");
  EXPECT_EQ(ipcShmLoad(&h2->mState), IpcHostState_AVAIL);
  EXPECT_EQ(h2->mMaxRdmNum, 3);
  EXPECT_EQ(h2->mSmPort, 31000);
  EXPECT_EQ(h2->mRdmPort[2], 31012);
  IpcRdmInfo* r1 = view.mFindRdm(1);
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(r1->mHostID, 1);
  EXPECT_EQ(ipcShmLoad(&r1->mState), IpcBlkState_ACTIVE);
  EXPECT_EQ(ipcShmLoad(&r1->mPeerHostRdmConnState[3]), IpcConnState_CONNECTED);
  // Channel 3 is null because the host has three channels, numbered 0 to 2.
  EXPECT_EQ(view.mFindRdm(3), nullptr);  // three channels
  IpcLBlkInfo* l = view.mLookupLBlk(9, 3);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->mPhID.value, ipctest::ph(1, 9, 3).value);
  EXPECT_EQ(l->mPort, 31203);
  // Block 12 lives on host 3, so it is found only in the global table, not the local one.
  EXPECT_EQ(view.mLookupLBlk(12, 0), nullptr);  // on host 3: global only
  IpcGBlkInfo* g = view.mLookupGBlk(ipctest::ph(3, 12, 0, 4));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(ipcShmLoad(&g->mRdmChState[2]), IpcConnState_CONNECTED);
  EXPECT_EQ(ipcShmLoad(&g->mRdmChState[3]), IpcConnState_INIT);

  // The manager's state commands reach the reader's records in place.
  EXPECT_EQ(site.mIcsm.cmd("host 2 DISCONN"), "ok");
  EXPECT_EQ(ipcShmLoad(&h2->mState), IpcHostState_DISCONN);
  EXPECT_EQ(site.mIcsm.cmd("rdm 1 SUSP"), "ok");
  EXPECT_EQ(ipcShmLoad(&r1->mState), IpcBlkState_SUSP);
  EXPECT_EQ(site.mIcsm.cmd("peer 1 3 CLOSE NULL"), "ok");
  EXPECT_EQ(ipcShmLoad(&r1->mPeerHostRdmBlkState[3]), IpcBlkState_NULL);
  EXPECT_EQ(site.mIcsm.cmd("ch 1.9.3 2 ABORT"), "ok");
  EXPECT_EQ(ipcShmLoad(&l->mRdmChState[2]), IpcConnState_ABORT);
  EXPECT_EQ(site.mIcsm.cmd("blk 3.12.0 SUSP"), "ok");
  EXPECT_EQ(ipcShmLoad(&g->mState), IpcBlkState_SUSP);
  // After a delete and an add of the same block, the lookup succeeds again, so a removed key can
  // be inserted once more.
  EXPECT_EQ(site.mIcsm.cmd("del 1.9.3"), "ok");
  EXPECT_EQ(view.mLookupLBlk(9, 3), nullptr);
  EXPECT_EQ(site.mIcsm.cmd("add 1.9.3 ACTIVE 31203"), "ok");
  EXPECT_NE(view.mLookupLBlk(9, 3), nullptr);
  // An unknown state word yields the exact text; the bad channel number is checked only for the
  // "err" prefix, since rfind at 0 returns 0 only on a prefix match.
  EXPECT_EQ(site.mIcsm.cmd("host 2 WEIRD"), "err bad state");
  EXPECT_EQ(site.mIcsm.cmd("rdm 9 ACTIVE").rfind("err", 0), 0u);
}

TEST(IpcShm, SmallerExistingSegmentFailsTheAttach) {
  Site site;
  ASSERT_TRUE(site.start(ipctest::kSite));
  // IPC_EXCL makes a 4096-byte segment under the site key before the view opens, so the view meets
  // an existing segment smaller than its layout. It then ends with both flags false and a null
  // mapping, and logs both failures.
  const int id = shmget(site.mIpcKey, 4096, IPC_CREAT | IPC_EXCL | 0600);
  ASSERT_GE(id, 0);
  scfgtest::LogCapture log;
  IpcShm view;
  EXPECT_EQ(view.mAllOpenOK, uFalse);
  EXPECT_EQ(view.mIsValid, uFalse);
  EXPECT_EQ(view.mShm, nullptr);
  EXPECT_TRUE(log.has("<ipcShmOpenShms> uShmOpen(mKey0x")) << log.text();
  EXPECT_TRUE(log.has("<IpcShm::IpcShm> mOpenShms() Fail"));
}

TEST(IpcShm, CorruptHeadsAreNotFollowed) {
  Site site;
  ASSERT_TRUE(site.start(ipctest::kSite));
  IcsmShm mgr(1);
  ASSERT_TRUE(mgr.mIsValid());
  IpcShm view;
  ASSERT_EQ(view.mIsValid, uTrue);
  IpcHostInfo h;
  memset(&h, 0, sizeof(h));
  h.mHostID = 5;
  // The host is written through the manager and read through the separate view, so both share one
  // segment.
  ASSERT_TRUE(mgr.mSetHost(h));
  ASSERT_NE(view.mFindHost(5), nullptr);
  // A capacity beyond the part, then an offset table that points elsewhere.
  view.mShmHostInfoArray->mMaxEleNum = 100000;
  EXPECT_EQ(view.mFindHost(5), nullptr);
  EXPECT_EQ(view.mHostScanEnd(), 0u);
  view.mShmHostInfoArray->mMaxEleNum = IPC_SHM_MAX_HOST;
  view.mShmHostInfoArray->mObjOffset += 8;
  EXPECT_EQ(view.mFindHost(5), nullptr);
  view.mShmHostInfoArray->mObjOffset -= 8;
  view.mShmGBlkInfoHash->mUsedSize = view.mSizeShmGBlkInfo + 1;
  EXPECT_EQ(view.mLookupGBlk(ipctest::ph(1, 7, 0)), nullptr);
}

}  // namespace
