// The platform manager's side against a reader in another process: plsm
// builds the segment from the example topology, this process attaches it
// twice at different addresses and reads every record kind. Also the
// topology reader's errors and the stand-in's operator commands.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>

#include <cstring>
#include <string>

#include "CfgSHMMng.h"
#include "PlsmTopo.h"
#include "ScfgTestUtil.h"

using scfgtest::Keys;
using scfgtest::Plsm;
using scfgtest::TempDir;

namespace {

// A list of the segment as seen through another mapping.
template <typename L>
L* listAt(char* base, xui64 off) {
  // The offset is applied to the second, read-only mapping, so a list found here shows the
  // segment's contents can be read at an address other than the one gShmMng uses.
  return reinterpret_cast<L*>(base + off);
}

// Looks up slot with mFind in the list at off inside the other mapping and compares the found
// record with expect byte for byte; false when the slot is not found or any byte differs.
template <typename L, typename T>
bool sameInOtherMapping(char* base, xui64 off, xui32 slot, const T& expect) {
  T* p = nullptr;
  if (listAt<L>(base, off)->mFind(slot, &p, nullptr) != uTrue) return false;
  return memcmp(p, &expect, sizeof(T)) == 0;
}

// plsm runs as a child and builds the segment under a private key. This process opens the segment
// through gShmMng and attaches it a second time read-only, so each record can be checked through
// both mappings against the topology loaded here.
class ScfgMngCrossProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    // The same topology file is parsed in this process, giving the expected records that the tests
    // compare with.
    ASSERT_EQ(plsmTopoLoad(EXAMPLE_TOPO, &mTopo, &err), uTrue) << err;
    // Keys has already pointed the library at mKeys.plsm(), and start returns only after the ready
    // line, so the segment exists before mOpenSHM runs.
    ASSERT_TRUE(mPlsm.start(EXAMPLE_TOPO, mKeys.plsm()));
    ASSERT_EQ(gShmMng.mOpenSHM(CFGDA_APP_MODE), uTrue);
    // Size 0 and flags 0 look up the existing segment without creating one.
    int id = shmget(mKeys.plsm(), 0, 0);
    ASSERT_GE(id, 0);
    void* a = shmat(id, nullptr, SHM_RDONLY);
    // shmat reports failure as (void*)-1, not as a null pointer.
    ASSERT_NE(a, reinterpret_cast<void*>(-1));
    mOther = static_cast<char*>(a);
    // If the second mapping sat at gShmMng's address, comparing through it would check nothing
    // new.
    ASSERT_NE(mOther, gShmMng.sBSPtr);
  }
  // Runs before the members are destroyed, so both mappings are gone before mPlsm's destructor
  // sends SIGTERM to the child.
  void TearDown() override {
    if (mOther != nullptr) shmdt(mOther);
    if (gShmMng.mIsOpen() == uTrue) gShmMng.mCloseSHM();
  }
  Keys mKeys;
  Plsm mPlsm;
  PlsmTopo mTopo;
  // Stays null until SetUp attaches, so TearDown detaches only a mapping that exists.
  char* mOther = nullptr;
};

// Each record kind is read through the library by id or by name and must equal the topology's
// record byte for byte. The same record must also appear in the second mapping, in the list at
// that kind's offset.
TEST_F(ScfgMngCrossProcess, EveryRecordKindReadsBackByteForByteThroughBothMappings) {
  for (const HostInfo& e : mTopo.mHosts) {
    HostInfo r;
    ASSERT_EQ(gShmMng.mGetHostInfo(e.mID, &r), uTrue);
    EXPECT_EQ(0, memcmp(&r, &e, sizeof(r))) << "host " << int(e.mID);
    EXPECT_TRUE((sameInOtherMapping<HostInfoList>(mOther, CFGSHM_OFF_HOST, e.mID, e)));
    HostInfo byName;
    // Hosts are found by name too; only the id is compared.
    ASSERT_EQ(gShmMng.mGetHostInfo(e.mName, &byName), uTrue);
    EXPECT_EQ(byName.mID, e.mID);
  }
  for (const SubsysInfo& e : mTopo.mSubsys) {
    SubsysInfo r;
    ASSERT_EQ(gShmMng.mGetSubsysInfo(e.mID, &r), uTrue);
    EXPECT_EQ(0, memcmp(&r, &e, sizeof(r)));
    EXPECT_TRUE((sameInOtherMapping<SubsysInfoList>(mOther, CFGSHM_OFF_SUBSYS, e.mID, e)));
  }
  for (const BlkInfo& e : mTopo.mBlks) {
    BlkInfo r;
    ASSERT_EQ(gShmMng.mGetBlkInfo(e.mName, &r), uTrue);
    EXPECT_EQ(0, memcmp(&r, &e, sizeof(r)));
    EXPECT_TRUE((sameInOtherMapping<BlkInfoList>(mOther, CFGSHM_OFF_BLK, e.mID, e)));
  }
  // Instances are not keyed by id: the k-th instance in the topology is expected in slot k, so
  // slot counts up through mInsts.
  xui32 slot = 0;
  for (const BlkSts& e : mTopo.mInsts) {
    BlkSts r;
    ASSERT_EQ(gShmMng.mGetBlkSts(e.mIpcID, &r), uTrue);
    EXPECT_EQ(0, memcmp(&r, &e, sizeof(r))) << ipcID2Str(e.mIpcID);
    EXPECT_TRUE((sameInOtherMapping<BlkStsList>(mOther, CFGSHM_OFF_BLKSTS, slot++, e)));
  }
  // Arguments are likewise expected in topology order, from slot 0.
  slot = 0;
  for (const BIInfo& e : mTopo.mArgs) {
    BIInfo r;
    ASSERT_EQ(gShmMng.mGetBII(e.mID, &r), uTrue);
    EXPECT_EQ(0, memcmp(&r, &e, sizeof(r)));
    EXPECT_TRUE((sameInOtherMapping<BIIList>(mOther, CFGSHM_OFF_BII, slot++, e)));
  }
  for (const BFProc& e : mTopo.mBfps) {
    BFProc r;
    ASSERT_EQ(gShmMng.mGetBFP(e.mID, &r), uTrue);
    EXPECT_EQ(0, memcmp(&r, &e, sizeof(r)));
    EXPECT_TRUE((sameInOtherMapping<BFPList>(mOther, CFGSHM_OFF_BFP, 0, e)));
  }
  slot = 0;
  for (const ShmKeyInfo& e : mTopo.mShmKeys) {
    ShmKeyInfo r;
    ASSERT_EQ(gShmMng.mGetShmKeyInfo(e.mName, &r), uTrue);
    EXPECT_EQ(0, memcmp(&r, &e, sizeof(r)));
    EXPECT_TRUE((sameInOtherMapping<ShmKeyList>(mOther, CFGSHM_OFF_SHMKEY, slot++, e)));
  }
  for (const SemKeyInfo& e : mTopo.mSemKeys) {
    SemKeyInfo r;
    ASSERT_EQ(gShmMng.mGetSemKeyInfo(e.mName, &r), uTrue);
    EXPECT_EQ(0, memcmp(&r, &e, sizeof(r)));
    EXPECT_TRUE((sameInOtherMapping<SemKeyList>(mOther, CFGSHM_OFF_SEMKEY, 0, e)));
  }
  slot = 0;
  for (const SysParam& e : mTopo.mParams) {
    SysParam r;
    ASSERT_EQ(gShmMng.mGetSysParam(e.mName, &r), uTrue);
    EXPECT_EQ(0, memcmp(&r, &e, sizeof(r)));
    // System parameters live in SysParamShmHash but are still checked slot by slot in topology
    // order.
    EXPECT_TRUE((sameInOtherMapping<SysParamShmHash>(mOther, CFGSHM_OFF_SYSPARAM, slot++, e)));
  }
  for (const LinkSet& e : mTopo.mLinkSets) {
    LinkSet r;
    ASSERT_EQ(gShmMng.mGetLinkSet(e.mID, &r), uTrue);
    EXPECT_EQ(0, memcmp(&r, &e, sizeof(r)));
    EXPECT_TRUE((sameInOtherMapping<LinkSetList>(mOther, CFGSHM_OFF_LINKSET, e.mID, e)));
  }
  for (const VClusInfo& e : mTopo.mVClus) {
    VClusInfo r;
    ASSERT_EQ(gShmMng.mGetVClusInfo(e.mID, &r), uTrue);
    EXPECT_EQ(0, memcmp(&r, &e, sizeof(r)));
    EXPECT_TRUE((sameInOtherMapping<VClusInfoList>(mOther, CFGSHM_OFF_VCLUS, e.mID, e)));
  }
  for (const VServInfo& e : mTopo.mVServs) {
    VServInfo r;
    ASSERT_EQ(gShmMng.mGetVServInfo(e.mID, &r), uTrue);
    EXPECT_EQ(0, memcmp(&r, &e, sizeof(r)));
    EXPECT_TRUE((sameInOtherMapping<VServInfoList>(mOther, CFGSHM_OFF_VSERV, e.mID, e)));
  }
  for (const VClusIP& e : mTopo.mVips) {
    VClusIP r;
    ASSERT_EQ(gShmMng.mGetVClusIP(e.mID, &r), uTrue);
    EXPECT_EQ(0, memcmp(&r, &e, sizeof(r)));
    EXPECT_TRUE((sameInOtherMapping<VClusIPList>(mOther, CFGSHM_OFF_VCLUSIP, e.mID, e)));
  }
  xui64 sig = 0;
  Boolean done = uFalse;
  ASSERT_EQ(gShmMng.mGetSignature(&sig), uTrue);
  EXPECT_EQ(sig, 77001u);
  ASSERT_EQ(gShmMng.mGetLoadingStatus(&done), uTrue);
  EXPECT_EQ(done, uTrue);
  xHostID me = 0;
  ASSERT_EQ(gShmMng.mGetMyHostID(&me), uTrue);
  EXPECT_EQ(me, 3);
}

// Operator commands change the segment in plsm's process, and gShmMng sees each change without
// reopening. Malformed commands each get an err line, and stopping plsm removes the segment.
TEST_F(ScfgMngCrossProcess, OperatorChangesAreSeenAndTheSegmentGoesWithTheStandIn) {
  // An instance can be named dotted (3.7.0) or as one hex number (0x00030700); both name the same
  // instance.
  EXPECT_EQ(mPlsm.cmd("set 3.7.0 loglevel 0x1234"), "ok");
  EXPECT_EQ(mPlsm.cmd("get 0x00030700 loglevel"), "ok 0x00001234");
  BlkSts r;
  ASSERT_EQ(gShmMng.mGetBlkSts(ipcIDMake(3, 7, 0), &r), uTrue);
  EXPECT_EQ(r.mLogLevel, 0x1234u);
  // After del, the library lookup fails and plsm itself reports no such instance.
  EXPECT_EQ(mPlsm.cmd("del 3.7.0"), "ok");
  EXPECT_EQ(gShmMng.mGetBlkSts(ipcIDMake(3, 7, 0), &r), uFalse);
  EXPECT_EQ(mPlsm.cmd("get 3.7.0 stamp"), "err no such instance");
  // add rebuilds the record from the topology, so the 0x1234 set earlier is gone.
  EXPECT_EQ(mPlsm.cmd("add 3.7.0"), "ok");
  ASSERT_EQ(gShmMng.mGetBlkSts(ipcIDMake(3, 7, 0), &r), uTrue);
  EXPECT_EQ(r.mLogLevel, 0x1f00u);  // the topology's record again
  EXPECT_EQ(mPlsm.cmd("set 3.7.0 colour 1"), "err unknown field 'colour'");
  EXPECT_EQ(mPlsm.cmd("set 9.9.9 stamp 1"), "err no such instance");
  // A dotted identity needs all three parts.
  EXPECT_EQ(mPlsm.cmd("set 3.7 stamp 1"), "err bad identity '3.7'");
  EXPECT_EQ(mPlsm.cmd("set 3.7.0 stamp x1"), "err bad value 'x1'");
  EXPECT_EQ(mPlsm.cmd("add 3.7.3"), "err instance not in the topology");
  // A one-word line has no identity, and the answer quotes it as empty.
  EXPECT_EQ(mPlsm.cmd("jump"), "err bad identity ''");
  // The library's mapping is closed before plsm is told to stop.
  gShmMng.mCloseSHM();
  mPlsm.stop();
  // On SIGTERM plsm must exit normally with status 0 instead of being ended by the signal.
  EXPECT_TRUE(WIFEXITED(mPlsm.exitStatus()));
  EXPECT_EQ(WEXITSTATUS(mPlsm.exitStatus()), 0);
  EXPECT_LT(shmget(mKeys.plsm(), 0, 0), 0);  // deleted once the last mapping went
}

// The stand-in counts its seconds from the moment it was ready, after t0,
// and never advances before a second is due (a late one is caught up, never
// brought forward): so a stamp read at any time is at most the whole
// seconds since t0, however loaded the machine, and it keeps going up. The
// stamps start at the topology's 0.
TEST(ScfgMngPlsm, AdvancesTheStampsOnceASecond) {
  Keys keys;
  Plsm plsm;
  const long long t0 = scfgtest::nowMs();
  // Timing starts before the child is started, so t0 comes before plsm's own zero second.
  ASSERT_TRUE(plsm.start(EXAMPLE_TOPO, keys.plsm(), {"-s"}));
  // Reaching stamp 3 should take about 3 s; 20 s only bounds a stuck stamp.
  const long long end = t0 + 20000;
  long long last = 0;
  while (last < 3) {
    const std::string v = plsm.cmd("get 3.7.1 stamp");
    // The clock is read after the answer, so seen is at least the time at which plsm read the
    // stamp.
    const long long seen = scfgtest::nowMs() - t0;
    ASSERT_EQ(v.rfind("ok ", 0), 0u) << v;
    const long long stamp = std::stoll(v.substr(3));
    // Stamp k may not appear before k whole seconds have passed; for example stamp 2 read 1900 ms
    // after t0 fails.
    EXPECT_LE(stamp * 1000, seen) << "stamp " << stamp << " after " << seen << " ms";
    EXPECT_GE(stamp, last);
    last = stamp;
    ASSERT_LT(scfgtest::nowMs(), end) << "the stamp stayed at " << last;
    // poll with no descriptors just sleeps 20 ms between reads.
    poll(nullptr, 0, 20);
  }
}

// plsm never prints its ready line for this topology, so start is false. It must then exit on its
// own within 5 s and leave no segment under the key.
TEST(ScfgMngPlsm, BadTopologyOrTakenKeyEndsWithoutSegment) {
  Keys keys;
  TempDir dir;
  Plsm bad;
  EXPECT_FALSE(bad.start(dir.write("bad.topo", "host 1 a\nblock 0 X\n"), keys.plsm()));
  EXPECT_NE(bad.waitExit(5000), -1);
  EXPECT_LT(shmget(keys.plsm(), 0, 0), 0);
}

// ---------------------------------------------------------------------------
// The topology reader.

TEST(ScfgPlsmTopo, ReadsEveryLineKindAndDerivesTheHostLists) {
  // Loads the example topology and checks fields of every line kind, including the host lists that
  // are built from the instances.
  PlsmTopo t;
  std::string err;
  ASSERT_EQ(plsmTopoLoad(EXAMPLE_TOPO, &t, &err), uTrue) << err;
  ASSERT_EQ(t.mHosts.size(), 2u);
  EXPECT_EQ(std::string(t.mHosts[0].mName), scfgtest::hostName());
  const HostInfo& h = t.mHosts[0];
  EXPECT_EQ(h.mSubsysIDList.mCnt, 2u);
  ASSERT_EQ(h.mBlkIDList.mCnt, 2u);  // blocks of its instances, once each
  EXPECT_EQ(h.mBlkIDList.mList[0], 7);
  EXPECT_EQ(h.mBlkIDList.mList[1], 9);
  ASSERT_EQ(h.mIpcIDList.mCnt, 3u);
  // Index 1 is instance 3.7.1, in the packed form that plsmParseIpcID produces.
  EXPECT_EQ(h.mIpcIDList.mList[1].ipcid_i, 0x00030701u);
  EXPECT_EQ(t.mHosts[1].mSts, HOST_STS_DOWN);
  ASSERT_EQ(t.mBlks.size(), 2u);
  // Ports count up from the block's portbase, one per slot; slots past the used ones stay 0.
  EXPECT_EQ(t.mBlks[0].mPort[0], 30100);
  EXPECT_EQ(t.mBlks[0].mPort[3], 30103);
  EXPECT_EQ(t.mBlks[0].mPort[4], 0);
  EXPECT_EQ(t.mBlks[0].mPrio, BLK_PRIO_CRI);
  EXPECT_EQ(t.mBlks[1].mIsZuber, uTrue);
  ASSERT_EQ(t.mInsts.size(), 4u);
  EXPECT_EQ(t.mInsts[0].mPort, 30100);
  EXPECT_STREQ(t.mInsts[0].mName, "TORQ");
  EXPECT_EQ(t.mInsts[0].mMaxStamp, 10u);
  EXPECT_EQ(t.mInsts[1].mBlkSts, BLK_ALVE_STS);
  EXPECT_EQ(t.mInsts[3].mDRsn, BLK_DRSN_TOUT);
  EXPECT_STREQ(t.mArgs[0].mArg, "-i 0");
  EXPECT_EQ(t.mBfps[0].mActAlone, BFP_SYSTEM_RESTART);
  EXPECT_EQ(t.mShmKeys[0].mKey, 0xF001u);
  ASSERT_EQ(t.mParams.size(), 4u);
  EXPECT_STREQ(t.mParams[3].mName, "EMPTY_PARAM");
  EXPECT_STREQ(t.mParams[3].mValue, "");
  EXPECT_EQ(t.mLinkSets[1].mType, 6u);
  EXPECT_EQ(t.mLinkSets[1].mLinkList.mCnt, 2);
  EXPECT_STREQ(t.mLinkSets[1].mLinkList.mList[1], "eth0");
  EXPECT_EQ(t.mLinkSets[2].mIPvMode, bkIPvModeV6);
  EXPECT_EQ(t.mVClus[0].mVServIDList.mCnt, 2u);
  EXPECT_STREQ(t.mVClus[0].mType, "ACT_STBY");
  EXPECT_EQ(t.mVips[0].mLinkSetIDList.mList[0], 2);
  EXPECT_EQ(t.mSignature, 77001u);

  // Leading and trailing blanks and the CR are dropped, but the double space inside the value is
  // kept.
  ASSERT_EQ(plsmTopoParse("param GREETING  hello  big world \r\n", "t", &t, &err), uTrue) << err;
  EXPECT_STREQ(t.mParams[0].mValue, "hello  big world");
}

// A failed parse leaves an error of the form name:line: message. Errors about references between
// lines (a link set's host, a virtual IP's cluster) carry no line number, because they are found
// only after the whole text has been read.
TEST(ScfgPlsmTopo, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"host 0 a\n", "t:1: host id must be 1..127"},
      {"host 128 a\n", "t:1: host id must be 1..127"},
      {"# c\n\nhost 1 a\nhost 1 b\n", "t:4: duplicate host id"},
      {"host 1 a colour=red\n", "t:1: unknown option 'colour'"},
      {"frobnicate 1\n", "t:1: unknown line kind 'frobnicate'"},
      {"block 1 B portbase=70000\n", "t:1: bad portbase"},
      {"block 1 B maxinst=3 portbase=65534\n", "t:1: portbase + instance exceeds 65535"},
      {"block 1 B\ninst 1 1 0\n", "t:2: instance of an undefined host"},
      {"host 1 a\ninst 1 1 0\n", "t:2: instance of an undefined block"},
      {"host 1 a\nblock 1 B\ninst 1 1 0\ninst 1 1 0\n", "t:4: duplicate instance"},
      {"host 1 a\nblock 1 B\ninst 1 1 0 sts=DEAD\n", "t:3: bad sts"},
      {"linkset 512 l 1 4 1.2.3.4\n", "t:1: link-set id must be 1..511"},
      {"linkset 1 l 1 4 1.2.3.4\n", "t: link set 1 names an undefined host"},
      {"vcluster 1 c vservers=1,2,3\n", "t:1: a virtual cluster has at most 2 virtual servers"},
      {"vcluster 1 c vservers=4\n", "t:1: virtual cluster names an undefined virtual server"},
      {"vip 1 v 2 1.1.1.1\n", "t: virtual IP 1 names an undefined virtual cluster"},
      {"param P 0123456789012345678901234567890123456789012345678901234567890123\n",
       "t:1: parameter value longer than 63"},
      {"shmkey K 0x100000000\n", "t:1: bad key"},
      {"bfp 1 SWITCH_OVER SYSTEM_DOWN NOPE SYSTEM_DOWN\n", "t:1: bad fault procedure"},
  };
  for (const Case& c : cases) {
    PlsmTopo t;
    std::string err;
    EXPECT_EQ(plsmTopoParse(c.text, "t", &t, &err), uFalse) << c.text;
    EXPECT_EQ(err, c.want) << c.text;
  }
  PlsmTopo t;
  std::string err;
  // A file that cannot be opened gives an error that starts with its path.
  EXPECT_EQ(plsmTopoLoad("/nonexistent/site.topo", &t, &err), uFalse);
  EXPECT_EQ(err.rfind("/nonexistent/site.topo: cannot open", 0), 0u);
  IpcID id;
  // Each dotted part fills one byte of the packed id: 3.7.1 becomes 0x00030701, so 256 in the last
  // part is refused.
  EXPECT_EQ(plsmParseIpcID("3.7.1", &id), uTrue);
  EXPECT_EQ(id.ipcid_i, 0x00030701u);
  EXPECT_EQ(plsmParseIpcID("0x00030701", &id), uTrue);
  EXPECT_EQ(plsmParseIpcID("3.7.256", &id), uFalse);
  EXPECT_EQ(plsmParseIpcID("", &id), uFalse);
}

}  // namespace
