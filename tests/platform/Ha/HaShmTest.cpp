// The HA segment in both roles, in this process: layout and raw offsets,
// the early reader, the loading rules, scans and lookups, the words, and
// heads or records that are damaged.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <memory>
#include <string>

#include "HaTestUtil.h"

namespace {

using hatest::Site;
using scfgtest::LogCapture;

// Fixture giving each test its own site and HA segment key; a creator view formats the segment and
// a reader view only attaches to it. Both helpers flag a view whose mIsValid is not uTrue, but
// they still return it.
class HaShmTest : public ::testing::Test {
 protected:
  // The query site gives host 1 here and host 2 as peer, with capacities of 4 clusters, 7 servers
  // and 7 VIPs; every expectation below is traced from that topology.
  void SetUp() override { ASSERT_TRUE(mSite.start(hatest::kQuerySite)); }
  std::unique_ptr<HaShm> creator() {
    std::unique_ptr<HaShm> c(new HaShm(uTrue, mSite.mHaKey));
    EXPECT_EQ(c->mIsValid, uTrue);
    return c;
  }
  std::unique_ptr<HaShm> reader() {
    std::unique_ptr<HaShm> r(new HaShm(uFalse, mSite.mHaKey));
    EXPECT_EQ(r->mIsValid, uTrue);
    return r;
  }
  Site mSite;
};

TEST_F(HaShmTest, LayoutFollowsTheCapacitiesAndRecordsSitAtTheirSlots) {
  auto c = creator();
  EXPECT_EQ(c->mMaxVClustNum, 4u);
  EXPECT_EQ(c->mMaxVServerNum, 7u);
  EXPECT_EQ(c->mMaxVIPNum, 7u);
  // Offset 0 holds the mode word and offset 8 the multicast interface index. The three arrays
  // start at 16.
  EXPECT_EQ(c->mMcIfIdxOffset, 8);
  EXPECT_EQ(c->mVClustArrayOffset, 16);
  // Each array is a 168-byte head, then one 8-byte offset per slot, then the slots. Cluster slots
  // are 168 bytes each, so 4 clusters take 168 + 32 + 672 = 872 bytes.
  EXPECT_EQ(c->mVClustArraySize, 168u + 8 * 4 + 4 * 168);
  EXPECT_EQ(c->mVServerArrayOffset, static_cast<xi64>(16 + c->mVClustArraySize));
  EXPECT_EQ(c->mVServerArraySize, 168u + 8 * 7 + 7 * 344);
  EXPECT_EQ(c->mVIPArrayOffset, static_cast<xi64>(16 + c->mVClustArraySize + c->mVServerArraySize));
  EXPECT_EQ(c->mVIPArraySize, 168u + 8 * 7 + 7 * 192);
  EXPECT_EQ(c->mShmSize, 16 + c->mVClustArraySize + c->mVServerArraySize + c->mVIPArraySize);
  struct shmid_ds ds;
  // The kernel's segment size must equal the size computed from the three arrays, or a reader of
  // another size could not attach.
  ASSERT_EQ(shmctl(c->mShmID, IPC_STAT, &ds), 0);
  EXPECT_EQ(ds.shm_segsz, c->mShmSize);
  ASSERT_EQ(c->mInitLoading(), uTrue);

  // Another process reads the bytes at slot = id of each region.
  auto r = reader();
  EXPECT_EQ(r->mMyHostID, 1);
  const char* base = r->mShm;
  HaVClust vc;
  // Slot 2 of the cluster array starts at 16 + head + offset table + 2 × 168. Its used flag sits
  // at the slot start and the record 4 bytes in.
  memcpy(&vc, base + 16 + 168 + 8 * 4 + 2 * 168 + 4, sizeof(vc));
  EXPECT_EQ(vc.mID, 2);
  EXPECT_STREQ(vc.mName, "vc-pair");
  Boolean used;
  memcpy(&used, base + 16 + 168 + 8 * 4 + 2 * 168, sizeof(used));
  EXPECT_EQ(used, uTrue);
  HaVServer vs;
  // Server slots are 344 bytes apart. Server 5 belongs to subsystems 1 and 2, which gives it
  // blocks 7, 9 and 12.
  memcpy(&vs, base + r->mVServerArrayOffset + 168 + 8 * 7 + 5 * 344 + 4, sizeof(vs));
  EXPECT_EQ(vs.mID, 5);
  EXPECT_EQ(vs.mHostID, 2);
  EXPECT_EQ(vs.mBlockNum, 3u);
  EXPECT_EQ(vs.mBlockID[2], 12);
  HaVIP vip;
  memcpy(&vip, base + r->mVIPArrayOffset + 168 + 8 * 7 + 6 * 192 + 4, sizeof(vip));
  EXPECT_EQ(vip.mID, 6u);
  EXPECT_STREQ(vip.mIP, "::6");
  EXPECT_EQ(vip.mIPvMode, bkIPvModeV6);
  EXPECT_EQ(vip.mVClustID, 3);
  // The live record and a copy.
  HaVClust* live = r->mGetVClust(2, nullptr);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(reinterpret_cast<const char*>(live), base + 16 + 168 + 8 * 4 + 2 * 168 + 4);
  HaVClust copy;
  EXPECT_EQ(r->mGetVClust(2, &copy), &copy);
  EXPECT_EQ(memcmp(&copy, live, sizeof(copy)), 0);
}

// The pair's second host offers its cluster again; a server without a
// loaded cluster is left out; a cluster keeps four VIPs.
TEST_F(HaShmTest, LoadingRules) {
  auto c = creator();
  LogCapture log(L_MIN | L_DEB3, LIBHA | APP);
  ASSERT_EQ(c->mInitLoading(), uTrue);
  // Cluster 1 is offered by both hosts of the pair, so the second offer fails once as already used
  // while the first registration succeeds once.
  EXPECT_EQ(log.count("mInitConfig : registration virtual cluter[1] fail. err(Already Used idx(1))"), 1);
  EXPECT_EQ(log.count("mInitConfig : registration virtual cluster OK\nVClust[1:vc-cscf]"), 1);
  // Cluster 1 has VIPs 1 to 5 in the topology, but a cluster keeps only four VIP IDs, so VIP 5 is
  // dropped from its list.
  EXPECT_TRUE(log.has("mInitConfig : virtual cluster[1] has more than 4 VIPs. VIP[5] left out"));
  // Server 6 has cluster ID 0, so it is tried but never registered; the last two negative checks
  // prove neither the failure text nor a success line appears.
  EXPECT_TRUE(log.has("mInitConfig : try vserverID[6] name[vs-f] vclustID[0]"));
  EXPECT_FALSE(log.has("viertuals server[6]"));
  EXPECT_FALSE(log.has("registration virtual server OK\nVServer[6:"));
  EXPECT_TRUE(log.has("mInitConifg : registration virtual server OK\nVServer[5:vs-e] status[UNKNOWN] vclustID[3] "
                      "hostID[2] blknum[3] [7,9,12]"));
  EXPECT_TRUE(log.has("mInitInfo : myHostID[1]"));

  auto r = reader();
  HaVClust vc;
  ASSERT_NE(r->mGetVClust(1, &vc), nullptr);
  EXPECT_EQ(vc.mVServerNum, 2u);
  EXPECT_EQ(vc.mVIPNum, 4u);
  EXPECT_EQ(vc.mVIPID[3], 4u);
  ASSERT_NE(r->mGetVClust(3, &vc), nullptr);
  EXPECT_EQ(vc.mVIPNum, 1u);
  EXPECT_EQ(vc.mVIPID[0], 6u);
  // A server that was never registered leaves its slot unused, and the lookup reports that through
  // errorData.
  EXPECT_EQ(r->mGetVServer(6, nullptr), nullptr);
  EXPECT_STREQ(errorData.string, "mArray[6] is not used");
  EXPECT_NE(r->mGetVIP(5, nullptr), nullptr);  // VIPs are stored whatever their cluster keeps
  // IDs must be below the capacity: cluster 4 with capacity 4 is out of bounds.
  EXPECT_EQ(r->mGetVClust(4, nullptr), nullptr);
  EXPECT_STREQ(errorData.string, "out of boundary (4)/(4)");

  // Only a creating view loads.
  EXPECT_EQ(r->mInitLoading(), uFalse);
}

TEST_F(HaShmTest, EarlyReaderSeesTheRecordsOnceTheCreatorLoaded) {
  // A reader that finds no segment makes one filled with zeros. Every array capacity then reads 0,
  // so cluster 1 fails as "(1)/(0)", scans return no records, and both words read 0.
  auto r = reader();  // the segment does not exist yet: made zero-filled
  LogCapture log(L_DEB3, LIBHA);
  EXPECT_EQ(r->mGetVClust(1, nullptr), nullptr);
  EXPECT_TRUE(log.has("mGetVClust :  xVClustID[1] find fail. err(out of boundary (1)/(0))"));
  HaVServer out[HA_SHM_MAX_ID8];
  xui32 n = 99;
  IpcID me = ipcIDMake(1, 7, 0);
  EXPECT_EQ(r->mGetVServerByIpcID(&me, out, &n), uTrue);
  EXPECT_EQ(n, 0u);
  HaMode mode = haMode_Running;
  EXPECT_EQ(r->mGetHaMode(&mode), uTrue);
  EXPECT_EQ(static_cast<xui32>(mode), 0u);
  xui32 idx = 5;
  EXPECT_EQ(r->mGetMcIfIdx(&idx), uTrue);
  EXPECT_EQ(idx, 0u);

  {
    LogCapture created(L_MIN, LIBHA);
    // The creator's exclusive create fails on the reader's segment. It logs this and formats the
    // same segment, which the reader then sees through its existing mapping.
    auto c = creator();  // the segment exists: its exclusive creation fails, it is formatted anyway
    EXPECT_TRUE(created.has("has already created"));
    ASSERT_EQ(c->mInitLoading(), uTrue);
    ASSERT_EQ(c->mSetHaMode(haMode_LockedRunning), uTrue);
    ASSERT_EQ(r->mGetVServerByIpcID(&me, out, &n), uTrue);
    // IPC ID host 1, block 7 matches the registered servers on host 1 that carry block 7.
    EXPECT_EQ(n, 3u);  // servers 1, 3 and 4 (6 has no cluster and was left out)
    EXPECT_EQ(r->mGetHaMode(&mode), uTrue);
    EXPECT_EQ(mode, haMode_LockedRunning);

    // A second creating view formats again: records gone, words kept.
    ASSERT_EQ(c->mSetMcIfIdx(3), uTrue);
    // Formatting again clears the arrays but leaves the mode and index words at offsets 0 and 8
    // untouched.
    HaShm again(uTrue, mSite.mHaKey);
    ASSERT_EQ(again.mIsValid, uTrue);
    EXPECT_EQ(r->mGetVClust(1, nullptr), nullptr);
    EXPECT_EQ(r->mGetHaMode(&mode), uTrue);
    EXPECT_EQ(mode, haMode_LockedRunning);
    EXPECT_EQ(r->mGetMcIfIdx(&idx), uTrue);
    EXPECT_EQ(idx, 3u);
  }
  // The creating views removed the segment; the reader's mapping stays.
  EXPECT_LT(shmget(mSite.mHaKey, 0, 0), 0);
  EXPECT_EQ(r->mGetHaMode(&mode), uTrue);
}

TEST_F(HaShmTest, AnAttacherLargerThanTheSegmentFails) {
  // A 64-byte segment is smaller than the reader's computed size, so attaching with that size
  // fails and the view stays invalid.
  int id = shmget(mSite.mHaKey, 64, IPC_CREAT | IPC_EXCL | 0600);
  ASSERT_GE(id, 0);
  LogCapture log(L_MIN | L_MAJ, LIBHA);
  HaShm r(uFalse, mSite.mHaKey);
  EXPECT_EQ(r.mIsValid, uFalse);
  EXPECT_TRUE(log.has("mInitShm : open shared memory(0x"));
  EXPECT_TRUE(log.has(") Fail. err("));
  EXPECT_TRUE(log.has("HaShm() : mShmOpen Fail"));
  shmctl(id, IPC_RMID, nullptr);
}

TEST_F(HaShmTest, ScansAndLookups) {
  auto c = creator();
  ASSERT_EQ(c->mInitLoading(), uTrue);
  auto r = reader();
  HaVServer vs[HA_SHM_MAX_ID8];
  HaVClust vc[HA_SHM_MAX_ID8];
  xVClustID vcIds[HA_SHM_MAX_ID8];
  xVServerID vsIds[HA_SHM_MAX_ID8];
  xui32 n = 0;

  // Matching uses only host and block, so instance 3 finds the same three servers as instance 0.
  IpcID me = ipcIDMake(1, 7, 3);  // the instance plays no part
  ASSERT_EQ(r->mGetVServerByIpcID(&me, vs, &n), uTrue);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(vs[0].mID, 1);
  EXPECT_EQ(vs[2].mID, 4);
  // One entry per matched server: servers 1, 3 and 4 give clusters 1, 2, 2.
  ASSERT_EQ(r->mGetVClustByIpcID(&me, vc, &n), uTrue);
  ASSERT_EQ(n, 3u);  // duplicates kept
  EXPECT_EQ(vc[0].mID, 1);
  EXPECT_EQ(vc[1].mID, 2);
  EXPECT_EQ(vc[2].mID, 2);
  // Host 2, block 12 is carried only by server 5, whose cluster is 3.
  IpcID nrs = ipcIDMake(2, 12, 0);
  ASSERT_EQ(r->mGetVClustByIpcID(&nrs, vc, &n), uTrue);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(vc[0].mID, 3);

  // Block 7 is on all five loaded servers, yet clusters 1, 2 and 3 appear once each. Unlike the
  // IPC ID scan, the block scan does not repeat a cluster.
  ASSERT_EQ(r->mGetVClustByBlockID(7, vc, &n), uTrue);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(vc[2].mID, 3);
  ASSERT_EQ(r->mGetVClustIDByBlockID(9, vcIds, &n), uTrue);
  EXPECT_EQ(n, 3u);
  // Host 2 holds servers 2 and 5, so clusters 1 and 3. Host 1 holds servers 1, 3 and 4, so
  // clusters 1 and 2.
  ASSERT_EQ(r->mGetVClustByHostID(2, vc, &n), uTrue);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(vc[1].mID, 3);
  ASSERT_EQ(r->mGetVClustIDByHostID(1, vcIds, &n), uTrue);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(vcIds[1], 2);
  ASSERT_EQ(r->mGetVServerIDByBlockID(12, vsIds, &n), uTrue);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(vsIds[0], 5);
  ASSERT_EQ(r->mGetVServerByBlockID(99, vs, &n), uTrue);
  EXPECT_EQ(n, 0u);
  // Host 1 yields three servers, not four, because server 6 was never loaded.
  ASSERT_EQ(r->mGetVServerByHostID(2, vs, &n), uTrue);
  EXPECT_EQ(n, 2u);
  ASSERT_EQ(r->mGetVServerIDByHostID(1, vsIds, &n), uTrue);
  EXPECT_EQ(n, 3u);

  xVClustID id = 0;
  EXPECT_EQ(r->mGetVClustIDByVIP("::6", &id), uTrue);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(r->mGetVClustIDByVIP("::7", &id), uFalse);
  xVServerID mine = 0;
  // Cluster 2 has two servers here (3 and 4), and the lookup answers 3.
  EXPECT_EQ(r->mGetMyVServerIDByVClust(1, &mine), uTrue);
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(r->mGetMyVServerIDByVClust(2, &mine), uTrue);
  EXPECT_EQ(mine, 3);
  {
    LogCapture log(L_DEB0, LIBHA);
    // Cluster 3 holds only the peer's server 5. Cluster 9 is beyond the capacity, so it is not
    // assigned.
    EXPECT_EQ(r->mGetMyVServerIDByVClust(3, &mine), uFalse);
    EXPECT_TRUE(log.has("mGetMyVServerIDByVClust : xVClustID[3] have no vserver in myHost[1]"));
    EXPECT_EQ(r->mGetMyVServerIDByVClust(9, &mine), uFalse);
    EXPECT_TRUE(log.has("mGetMyVSeverByVClust : xVClustID[9] is not assigned"));
  }
  xVServerID vsId = 77;
  EXPECT_EQ(r->mGetVServerIDByName("vs-e", &vsId), uTrue);
  EXPECT_EQ(vsId, 5);
  vsId = 77;
  // On a failed name lookup the output keeps its earlier value.
  EXPECT_EQ(r->mGetVServerIDByName("vs-z", &vsId), uFalse);
  EXPECT_EQ(vsId, 77);
  EXPECT_EQ(r->mGetVClustIDByName("vc-oam", &id), uTrue);
  EXPECT_EQ(id, 3);
  n = 9;
  EXPECT_EQ(r->mGetVClustIDByType("ACT_STBY", vcIds, &n), uTrue);
  EXPECT_EQ(n, 2u);
  // A type no cluster has returns uFalse and resets the count to 0.
  EXPECT_EQ(r->mGetVClustIDByType("NONE", vcIds, &n), uFalse);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(r->mGetVClustIDByVServerID(4, &id), uTrue);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(r->mGetVClustIDByVServerID(6, &id), uFalse);
  char name[HA_NAME_LEN];
  EXPECT_EQ(r->mGetVClustNameByID(2, name), uTrue);
  EXPECT_STREQ(name, "vc-pair");
  EXPECT_EQ(r->mGetVClustNameByID(2, nullptr), uFalse);
  EXPECT_EQ(r->mGetVClustNameByID(0, name), uFalse);
  // With a count of zero nothing matches. vc still holds clusters 1 and 3 from the host 2 scan, so
  // 3 is found among its first two.
  EXPECT_EQ(haShmIsInList(vcIds, 0, 1), uFalse);
  EXPECT_EQ(haShmIsInList(vc, 2, 3), uTrue);
}

TEST_F(HaShmTest, StatusModeAndIndexWords) {
  auto c = creator();
  ASSERT_EQ(c->mInitLoading(), uTrue);
  auto r = reader();
  HaStatus sts = haStatus_ACTIVE;
  ASSERT_EQ(r->mGetHaStatus(1, &sts), uTrue);
  EXPECT_EQ(sts, haStatus_UNKNOWN);
  {
    LogCapture log(L_MIN, LIBHA);
    ASSERT_EQ(c->mSetHaStatus(1, haStatus_ACT_ALONE), uTrue);
    EXPECT_TRUE(log.has("HA STATUS CHANGED : vcluster(1) vserver(1) UNKNOWN => ACT_ALONE"));
    // Server 6 has no record, so both set and get fail. The get leaves the caller's status
    // untouched.
    EXPECT_EQ(c->mSetHaStatus(6, haStatus_ACTIVE), uFalse);
    EXPECT_TRUE(log.has("mSetHaStatus : not registered vserver(6)"));
    sts = haStatus_STANDBY;
    EXPECT_EQ(r->mGetHaStatus(6, &sts), uFalse);
    EXPECT_EQ(sts, haStatus_STANDBY);
    EXPECT_TRUE(log.has("mGetHaStatus : not registered vserver(6)"));
    ASSERT_EQ(c->mSetHaMode(haMode_Dormant), uTrue);
    // No mode was ever written, so the old mode prints as unknown(0).
    EXPECT_TRUE(log.has("<mSetHaMode> :HA MODE unknown(0) Change to haMode_Dormant "));
    ASSERT_EQ(c->mSetMcIfIdx(7), uTrue);
    EXPECT_TRUE(log.has("<mSetMcIfIdx> :HA Multicast interface index 0 Change to 7 "));
    EXPECT_EQ(r->mGetHaMode(nullptr), uFalse);
    EXPECT_TRUE(log.has("<mGetHaMode> : pMode((nil)) is null input"));
    EXPECT_EQ(r->mGetMcIfIdx(nullptr), uFalse);
  }
  EXPECT_EQ(r->mGetHaStatus(1, &sts), uTrue);
  EXPECT_EQ(sts, haStatus_ACT_ALONE);
  // A registered server succeeds even with a null output.
  EXPECT_EQ(r->mGetHaStatus(1, nullptr), uTrue);
  HaMode mode;
  ASSERT_EQ(r->mGetHaMode(&mode), uTrue);
  EXPECT_EQ(mode, haMode_Dormant);
  xui32 idx = 0;
  ASSERT_EQ(r->mGetMcIfIdx(&idx), uTrue);
  EXPECT_EQ(idx, 7u);
  // Read raw, Dormant sits at offset 0 as 3, and the index written at offset 8 reads 7.
  EXPECT_EQ(*reinterpret_cast<const xui32*>(r->mShm), 3u);
  EXPECT_EQ(*reinterpret_cast<const xui32*>(r->mShm + 8), 7u);
}

// Heads and records damaged by another process: every lookup stays inside
// the region and every count inside its array.
TEST_F(HaShmTest, DamagedHeadsAndRecordsAreNotTrusted) {
  auto c = creator();
  ASSERT_EQ(c->mInitLoading(), uTrue);
  auto r = reader();
  HaVServer vs[HA_SHM_MAX_ID8];
  xui32 n = 0;
  IpcID me = ipcIDMake(1, 7, 0);

  // Counts of a record beyond their arrays.
  HaVServer* live = c->mGetVServer(1, nullptr);
  ASSERT_NE(live, nullptr);
  // Damaged counts must not drive scans past the record's arrays. Server 1's block count of
  // 0xFFFFFFFF still leaves three matches.
  live->mBlockNum = 0xFFFFFFFF;
  HaVClust* vcLive = c->mGetVClust(1, nullptr);
  vcLive->mVServerNum = 1000;
  vcLive->mVIPNum = 1000;
  memset(vcLive->mName, 'x', sizeof(vcLive->mName));
  ASSERT_EQ(r->mGetVServerByIpcID(&me, vs, &n), uTrue);
  EXPECT_EQ(n, 3u);
  xVServerID mine = 0;
  EXPECT_EQ(r->mGetMyVServerIDByVClust(1, &mine), uTrue);
  HaRecText text;
  // The text prints the stored counts but lists only the array contents: servers 1 and 2, and the
  // four kept VIPs.
  EXPECT_NE(std::string(haVClust2Str(vcLive, &text)).find("vsnum[1000] [1,2] vipnum[1000] [1,2,3,4]"),
            std::string::npos);
  // A name filling the whole 64-byte field without a NUL must not match, whether or not an output
  // is given.
  EXPECT_EQ(r->mGetVClustIDByName(std::string(64, 'x').c_str(), nullptr), uFalse);
  xVClustID id = 0;
  EXPECT_EQ(r->mGetVClustIDByName(std::string(64, 'x').c_str(), &id), uFalse);

  // A high-water mark beyond the capacity is bounded by it.
  c->mVServerArray->mMaxEleId = 0xFFFFFFFF;
  ASSERT_EQ(r->mGetVServerByIpcID(&me, vs, &n), uTrue);
  EXPECT_EQ(n, 3u);
  // A capacity beyond the region, or table offsets that are not the
  // format's: the array answers nothing.
  c->mVServerArray->mMaxEleNum = 100000;
  EXPECT_EQ(r->mGetVServer(1, nullptr), nullptr);
  ASSERT_EQ(r->mGetVServerByIpcID(&me, vs, &n), uTrue);
  EXPECT_EQ(n, 0u);
  c->mVServerArray->mMaxEleNum = 7;
  // An objects offset of 1 << 30 is outside the region; the restore puts back head plus offset
  // table, 168 + 8 × 7.
  c->mVServerArray->mObjOffset = 1 << 30;
  EXPECT_EQ(r->mGetVServer(1, nullptr), nullptr);
  EXPECT_NE(std::string(errorData.string).find("array head not usable"), std::string::npos);
  c->mVServerArray->mObjOffset = 168 + 8 * 7;
  // A slot offset that is not its slot.
  reinterpret_cast<xi64*>(reinterpret_cast<char*>(c->mVServerArray) + 168)[1] = 1 << 30;
  EXPECT_EQ(r->mGetVServer(1, nullptr), nullptr);
  EXPECT_NE(r->mGetVServer(2, nullptr), nullptr);
  // A head whose format was never completed.
  c->mVClustArray->mIsValid = uFalse;
  EXPECT_EQ(r->mGetVClust(2, nullptr), nullptr);
}

}  // namespace
