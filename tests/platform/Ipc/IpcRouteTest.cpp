// The delivery decisions against a real segment that icsm formatted and
// filled in another process, with the topology from the store and the HA
// roles from hamgr: reachability through a relay channel, routing with
// rotation and write-back, loop-back, the destination count, the relay
// role's receivers and the record printers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "IpcConfig.h"
#include "IpcDest.h"
#include "IpcShmPrint.h"
#include "IpcTestUtil.h"

using ipctest::addr;
using ipctest::ph;
using scfgtest::LogCapture;

namespace {

// This machine is host 1 (TORQ 0, QMIM 0-3); NRSH runs 3 instances on hosts
// 5 and 7. Cluster 1 pairs servers 1 (host 5, active) and 2 (host 7);
// cluster 2 pairs servers 3 (this host, active) and 4 (host 7); server 5
// (host 7) is in no cluster. Three relay channels per host.
constexpr const char* kRouteSite =
    "host 1 @local subsys=1\n"
    "host 5 peer5 subsys=2\n"
    "host 7 peer7 subsys=1,2\n"
    "subsys 1 CSCF blocks=7,9\n"
    "subsys 2 NRS blocks=12\n"
    "block 1 ICSM maxinst=1 ports=31000\n"
    "block 2 ICRD maxinst=3 portbase=31010\n"
    "block 7 TORQ maxinst=1 ports=31100\n"
    "block 9 QMIM maxinst=4 portbase=31200\n"
    "block 12 NRSH maxinst=3 portbase=31300\n"
    "inst 1 1 0\ninst 1 2 0\ninst 1 2 1\ninst 1 2 2\n"
    "inst 5 1 0\ninst 5 2 0\ninst 5 2 1\ninst 5 2 2\n"
    "inst 7 1 0\ninst 7 2 0\ninst 7 2 1\ninst 7 2 2\n"
    "inst 1 7 0\n"
    "inst 1 9 0\ninst 1 9 1\ninst 1 9 2\ninst 1 9 3\n"
    "inst 5 12 0\ninst 5 12 1\ninst 5 12 2\n"
    "inst 7 12 0\ninst 7 12 1\ninst 7 12 2\n"
    "linkset 1 ipc-h1 1 0x4 127.0.0.1\n"
    "linkset 2 ipc-h5 5 0x4 127.0.0.5\n"
    "linkset 3 ipc-h7 7 0x4 127.0.0.7\n"
    "vserver 1 vs-a 5 subsys=2\n"
    "vserver 2 vs-b 7 subsys=2\n"
    "vserver 3 vs-c 1 subsys=1\n"
    "vserver 4 vs-d 7 subsys=1\n"
    "vserver 5 vs-e 7 subsys=2\n"
    "vcluster 1 vc-nrs type=ACT_STBY vservers=1,2\n"
    "vcluster 2 vc-cscf type=ACT_STBY vservers=3,4\n";

// The site with icsm and hamgr up and the roles set.
class RouteSite : public ::testing::Test {
 protected:
  void SetUp() override {
    // The roles are set in hamgr before icsm is started and fills the segment: servers 1 and 3
    // active, 2 and 4 standby. mReady is printed if icsm does not come up.
    ASSERT_TRUE(mSite.start(kRouteSite));
    ASSERT_TRUE(mSite.startHamgr());
    for (const char* c : {"status 1 ACTIVE", "status 2 STANDBY", "status 3 ACTIVE", "status 4 STANDBY"})
      ASSERT_EQ(mSite.mHa.mHamgr.cmd(c).rfind("ok", 0), 0u) << c;
    ASSERT_TRUE(mSite.startIcsm()) << mSite.mIcsm.mReady;
    ASSERT_NE(dynamic_cast<IpcConfigFromScfg*>(ipcUtilConfig()), nullptr);
  }
  // Sends one command to the icsm process and expects ok. Being a gtest ASSERT inside a helper, a
  // failure returns from this helper only and the calling test goes on.
  void icsm(const std::string& c) { ASSERT_EQ(mSite.mIcsm.cmd(c), "ok") << c; }

  ipctest::Site mSite;
};

// ---------------------------------------------------------------------------
// Reachability.

struct ReachRow {
  const char* name;
  // Rows share one attached segment, so every change in set must be reversed in undo, or it leaks
  // into the rows that follow.
  std::vector<std::string> set;   // icsm commands before the check
  std::vector<std::string> undo;  // and after it
  // dest and ch are passed to ipcUtilIsDestOK; ch 15 and 40 show that an explicit channel outside
  // 0-2 is refused.
  IpcPhysicalID dest;
  xui32 ch;
  bool reachable;
};

TEST_F(RouteSite, ReachabilityThroughAChannel) {
  // The rows ask about relay channels 0-2, the channels this entity routes over.
  ipctest::AppEntity app(3);
  app.attach();
  ASSERT_EQ(app.mEntity.mShm->mIsValid, uTrue);
  // inst 255 and inst 254 are decided by the first ACTIVE instance: with QMIM 0 suspended, QMIM 1
  // decides, so closing its channel 1 fails 255. A relay block (ICRD 1) needs only its ACTIVE
  // state, so its closed channel 0 does not matter. A host in INCOMP still counts as available.
  const ReachRow rows[] = {
      {"local connected", {}, {}, ph(1, 9, 0), 0, true},
      {"local, host 253", {}, {}, ph(253, 9, 3), 2, true},
      {"local link to ch 2 closed: ch 2", {"ch 1.9.0 2 CLOSE"}, {"ch 1.9.0 2 CONNECTED"}, ph(1, 9, 0), 2, false},
      {"local link to ch 2 closed: ch 0", {"ch 1.9.0 2 CLOSE"}, {"ch 1.9.0 2 CONNECTED"}, ph(1, 9, 0), 0, true},
      {"local instance SUSP", {"blk 1.9.1 SUSP"}, {"blk 1.9.1 ACTIVE"}, ph(1, 9, 1), 0, false},
      {"local not registered", {}, {}, ph(1, 9, 7), 0, false},
      {"relay block needs ACTIVE only", {"ch 1.2.1 0 CLOSE"}, {"ch 1.2.1 0 CONNECTED"}, ph(1, 2, 1), 0, true},
      {"inst 255: the first ACTIVE instance decides",
       {"blk 1.9.0 SUSP", "ch 1.9.1 1 CLOSE"},
       {"blk 1.9.0 ACTIVE", "ch 1.9.1 1 CONNECTED"},
       ph(1, 9, 255), 1, false},
      {"inst 254: the first ACTIVE instance", {"blk 1.9.0 SUSP"}, {"blk 1.9.0 ACTIVE"}, ph(1, 9, 254), 1, true},
      {"remote connected", {}, {}, ph(5, 12, 0), 1, true},
      {"remote, own relay SUSP", {"rdm 1 SUSP"}, {"rdm 1 ACTIVE"}, ph(5, 12, 0), 1, false},
      {"remote, other relay fine", {"rdm 1 SUSP"}, {"rdm 1 ACTIVE"}, ph(5, 12, 0), 0, true},
      {"remote host DISCONN", {"host 5 DISCONN"}, {"host 5 AVAIL"}, ph(5, 12, 0), 0, false},
      {"remote host UNAVAIL", {"host 5 UNAVAIL"}, {"host 5 AVAIL"}, ph(5, 12, 0), 0, false},
      {"remote host INCOMP counts as available", {"host 5 INCOMP"}, {"host 5 AVAIL"}, ph(5, 12, 0), 0, true},
      {"peer relay link closed", {"peer 0 5 CLOSE ACTIVE"}, {"peer 0 5 CONNECTED ACTIVE"}, ph(5, 12, 0), 0, false},
      {"peer relay SUSP", {"peer 2 7 CONNECTED SUSP"}, {"peer 2 7 CONNECTED ACTIVE"}, ph(7, 12, 1), 2, false},
      {"remote instance link to ch 1 closed", {"ch 7.12.2 1 ABORT"}, {"ch 7.12.2 1 CONNECTED"}, ph(7, 12, 2), 1,
       false},
      {"remote inst 255", {"blk 7.12.0 SUSP"}, {"blk 7.12.0 ACTIVE"}, ph(7, 12, 255), 1, true},
      {"remote not registered", {}, {}, ph(7, 9, 0), 0, false},
      {"channel 15 refused", {}, {}, ph(1, 9, 0), 15, false},
      {"remote channel 15 refused", {}, {}, ph(5, 12, 0), 15, false},
      {"channel 40 refused", {}, {}, ph(1, 9, 0), 40, false},
  };
  for (const ReachRow& r : rows) {
    for (const std::string& c : r.set) icsm(c);
    Boolean isLocal = uFalse;
    EXPECT_EQ(ipcUtilIsDestOK(&app.mEntity, r.dest, r.ch, nullptr, nullptr, &isLocal), r.reachable ? uTrue : uFalse)
        << r.name;
    // isLocal must be set for host 1 and for 253, the alias of this host, whether or not the row
    // is reachable.
    EXPECT_EQ(isLocal, r.dest.mHostID == 1 || r.dest.mHostID == 253 ? uTrue : uFalse) << r.name;
    for (const std::string& c : r.undo) icsm(c);
  }
  // Any channel: channel field 15 passes when one of 0..2 does.
  icsm("ch 1.9.0 0 CLOSE");
  // With channels 0 and 1 of QMIM 0 closed, channel 2 is left: the address-only call, whose
  // channel field is 15, passes, while naming channel 1 in the address fails.
  icsm("ch 1.9.0 1 CLOSE");
  EXPECT_EQ(ipcUtilIsDestOK(&app.mEntity, ph(1, 9, 0)), uTrue);
  EXPECT_EQ(ipcUtilIsDestOK(&app.mEntity, ph(1, 9, 0, 1)), uFalse);
  // Host 7 runs no QMIM, yet the local variant checks this host's QMIM 0, which channel 2 still
  // reaches.
  EXPECT_EQ(ipcUtilIsLDestOK(&app.mEntity, ph(7, 9, 0)), uTrue);  // the host is replaced by this host
  // With channel 2 closed too, no channel is left and the address fails.
  icsm("ch 1.9.0 2 CLOSE");
  EXPECT_EQ(ipcUtilIsDestOK(&app.mEntity, ph(1, 9, 0)), uFalse);
}

TEST_F(RouteSite, ReachabilityOfVirtualAddresses) {
  ipctest::AppEntity app(3);
  app.attach();
  struct Row {
    const char* name;
    IpcAddrID dest;
    bool reachable;
  };
  const Row rows[] = {
      {"server 1 NRSH", addr(IpcAddrChoice_VirServer, 1, 12, 0), true},
      {"server 1 does not run QMIM", addr(IpcAddrChoice_VirServer, 1, 9, 0), false},
      {"server 3 QMIM (this host)", addr(IpcAddrChoice_VirServer, 3, 9, 2), true},
      {"server 3 every block", addr(IpcAddrChoice_VirServer, 3, 254, 0), true},
      {"every server NRSH: server 3 has none", addr(IpcAddrChoice_VirServer, 254, 12, 0), false},
      {"any server NRSH", addr(IpcAddrChoice_VirServer, 255, 12, 0), true},
      {"cluster 1 act", addr(IpcAddrChoice_VirClustAct, 1, 12, 0), true},
      {"cluster 1 all", addr(IpcAddrChoice_VirClustAll, 1, 12, 1), true},
      {"cluster 254 act NRSH: server 3 has none", addr(IpcAddrChoice_VirClustAct, 254, 12, 0), false},
      {"cluster 255 sby NRSH", addr(IpcAddrChoice_VirClustSBy, 255, 12, 0), true},
      {"choice 6", addr(6, 1, 12, 0), false},
  };
  for (const Row& r : rows) EXPECT_EQ(ipcUtilIsDestOK(&app.mEntity, r.dest), r.reachable ? uTrue : uFalse) << r.name;
  // Host 7 carries the standby servers 2 and 4: cluster 1's active server 1 on host 5 still
  // answers, but the all and standby forms need host 7.
  icsm("host 7 DISCONN");
  EXPECT_EQ(ipcUtilIsDestOK(&app.mEntity, addr(IpcAddrChoice_VirClustAct, 1, 12, 0)), uTrue);
  EXPECT_EQ(ipcUtilIsDestOK(&app.mEntity, addr(IpcAddrChoice_VirClustAll, 1, 12, 0)), uFalse);
  EXPECT_EQ(ipcUtilIsDestOK(&app.mEntity, addr(IpcAddrChoice_VirClustSBy, 255, 12, 0)), uFalse);
}

// ---------------------------------------------------------------------------
// Routing.

// The channel a head leaves on (-1: no connection); *head is rewritten as
// routing writes it back.
int route(ipctest::AppEntity* app, IpcMsgHead* head) {
  // sGetConnByMsgHead may rewrite *head. The relay connection it returns carries its channel as
  // the instance id, so mInstID is the channel, for example 2 for the third relay.
  IpcConn* c = IpcConn::sGetConnByMsgHead(&app->mEntity, head);
  return c == nullptr ? -1 : static_cast<int>(c->mPhID.mInstID);
}

IpcMsgHead headTo(IpcAddrID dest) {
  // Zeroed so that only the destination takes part in routing.
  IpcMsgHead h;
  memset(&h, 0, sizeof(h));
  h.mDestID = dest;
  return h;
}

TEST_F(RouteSite, RelayChannelsRotateAndSkipABrokenOne) {
  ipctest::AppEntity app(3);
  app.attach();
  std::vector<int> used;
  for (int i = 0; i < 4; ++i) {
    IpcMsgHead h = headTo(addr(0, 1, 9, 0));
    used.push_back(route(&app, &h));
  }
  // A fresh entity starts its rotation after channel 0, giving 1, 2, 0 and then 1 again.
  EXPECT_EQ(used, (std::vector<int>{1, 2, 0, 1}));
  // With QMIM 0's channel 2 closed and the index reset to 0, the rotation skips 2: 1, 0, 1, 0.
  icsm("ch 1.9.0 2 CLOSE");
  app.mEntity.mRdmCurrentIdx = 0;
  used.clear();
  for (int i = 0; i < 4; ++i) {
    IpcMsgHead h = headTo(addr(0, 1, 9, 0));
    used.push_back(route(&app, &h));
  }
  EXPECT_EQ(used, (std::vector<int>{1, 0, 1, 0}));
  // A preferred channel is only tried first; a connection that is not up
  // is passed over the same way.
  IpcMsgHead h = headTo(addr(0, 1, 9, 0, 2));
  // Channel 2 is preferred but closed for QMIM 0, so the route moves on to another channel, here
  // 0.
  EXPECT_EQ(route(&app, &h), 0);
  // Marking relay connection 0 not up makes the same preferred route fall through to channel 1.
  app.mConns[0].mPrimitive.mState = IpcConnState_CLOSE;
  h = headTo(addr(0, 1, 9, 0, 2));
  EXPECT_EQ(route(&app, &h), 1);
  EXPECT_EQ(h.mDestID.value, addr(0, 1, 9, 0, 2).value);  // nothing to write back
}

TEST_F(RouteSite, UnspecifiedFieldsAreResolvedAndWrittenBack) {
  ipctest::AppEntity app(3);
  app.attach();
  // Host 255 over the block's hosts {5, 7}: 7, then 5.
  IpcMsgHead h = headTo(addr(0, 255, 12, 0));
  // Rotation over the block's hosts yields 7 first, then 5, and the chosen host is written into
  // the head each time.
  ASSERT_GE(route(&app, &h), 0);
  EXPECT_EQ(h.mDestID.value, addr(0, 7, 12, 0).value);
  h = headTo(addr(0, 255, 12, 0));
  ASSERT_GE(route(&app, &h), 0);
  EXPECT_EQ(h.mDestID.value, addr(0, 5, 12, 0).value);
  // Host 255 with inst 255: both written.
  h = headTo(addr(0, 255, 12, 255));
  ASSERT_GE(route(&app, &h), 0);
  EXPECT_EQ(h.mDestID.value, addr(0, 7, 12, 1).value);
  // Inst 255 over 4 instances: 1 first.
  app.mEntity.mInstCurrentIdx = 0;
  h = headTo(addr(0, 1, 9, 255));
  ASSERT_GE(route(&app, &h), 0);
  EXPECT_EQ(h.mDestID.value, addr(0, 1, 9, 1).value);
  EXPECT_EQ(app.mEntity.mInstCurrentIdx, 1u);
  // Host 254 and inst 254 stay for the relay to fan out.
  h = headTo(addr(0, 254, 12, 255));
  ASSERT_GE(route(&app, &h), 0);
  EXPECT_EQ(h.mDestID.value, addr(0, 254, 12, 255).value);
  h = headTo(addr(0, 5, 12, 254));
  ASSERT_GE(route(&app, &h), 0);
  EXPECT_EQ(h.mDestID.value, addr(0, 5, 12, 254).value);
  // Server 255 of NRSH: servers 1, 2 (and 5, in no cluster); the second is 2.
  h = headTo(addr(IpcAddrChoice_VirServer, 255, 12, 255));
  ASSERT_GE(route(&app, &h), 0);
  // mID's top byte is the server field and its low byte the instance: server 2 was chosen and the
  // instance resolved from 255.
  EXPECT_EQ(h.mDestID.mID >> 16, 2u);
  EXPECT_NE(h.mDestID.mID & 0xFF, 255u);
  // Cluster 255 of QMIM: cluster 2 alone.
  h = headTo(addr(IpcAddrChoice_VirClustAct, 255, 9, 0));
  ASSERT_GE(route(&app, &h), 0);
  EXPECT_EQ(h.mDestID.value, addr(IpcAddrChoice_VirClustAct, 2, 9, 0).value);
}

TEST_F(RouteSite, RefusedAddressesLeaveTheHeadAlone) {
  ipctest::AppEntity app(3);
  app.attach();
  LogCapture log;
  // Block 254 combined with 255 in physical, server and cluster form, and the undefined choice 7,
  // are all refused; -1 and an untouched head show that nothing is written back.
  const IpcAddrID refused[] = {addr(0, 255, 254, 0), addr(IpcAddrChoice_VirServer, 255, 254, 0),
                               addr(IpcAddrChoice_VirClustAll, 255, 254, 0), addr(7, 1, 9, 0)};
  for (IpcAddrID a : refused) {
    IpcMsgHead h = headTo(a);
    EXPECT_EQ(route(&app, &h), -1) << a.value;
    EXPECT_EQ(h.mDestID.value, a.value);
  }
  EXPECT_TRUE(log.has("<IpcConn::sGetPConnByMsgHead> : invalid address["));
  EXPECT_TRUE(log.has("<IpcConn::sGetVSConnByMsgHead> : invalid address["));
  EXPECT_TRUE(log.has("<IpcConn::sGetVCConnByMsgHead> : invalid address["));
  EXPECT_TRUE(log.has("<IpcConn::sGetConnByMsgHead> Invalid addr choice("));
  // Unreachable everywhere: the head keeps its 255.
  icsm("host 5 DISCONN");
  icsm("host 7 DISCONN");
  IpcMsgHead h = headTo(addr(0, 255, 12, 255));
  EXPECT_EQ(route(&app, &h), -1);
  EXPECT_EQ(h.mDestID.value, addr(0, 255, 12, 255).value);
}

TEST_F(RouteSite, ClusterAllPrefersTheActiveHost) {
  ipctest::AppEntity app(3);
  app.attach();
  // The active host's NRSH 0 is reachable on channel 0 only, the standby's
  // on channel 2 only; starting at channel 1 shows which host was used.
  icsm("ch 5.12.0 1 CLOSE");
  icsm("ch 5.12.0 2 CLOSE");
  icsm("ch 7.12.0 0 CLOSE");
  icsm("ch 7.12.0 1 CLOSE");
  IpcMsgHead h = headTo(addr(IpcAddrChoice_VirClustAll, 1, 12, 0, 1));
  // Cluster all goes to host 5, where the active server 1 runs; the standby form goes to host 7.
  EXPECT_EQ(route(&app, &h), 0);
  h = headTo(addr(IpcAddrChoice_VirClustSBy, 1, 12, 0, 1));
  EXPECT_EQ(route(&app, &h), 2);
  // With host 5 down, cluster all falls back to the standby on host 7, while the active-only form
  // has nowhere to go.
  icsm("host 5 DISCONN");
  h = headTo(addr(IpcAddrChoice_VirClustAll, 1, 12, 0, 1));
  EXPECT_EQ(route(&app, &h), 2);
  h = headTo(addr(IpcAddrChoice_VirClustAct, 1, 12, 0, 1));
  EXPECT_EQ(route(&app, &h), -1);
}

TEST_F(RouteSite, NoRelayChannelsNoRoute) {
  // Built with 0, the entity has no relay connections, so even a local QMIM address has no next
  // hop and the failure is logged.
  ipctest::AppEntity app(0);
  app.attach();
  LogCapture log;
  IpcMsgHead h = headTo(addr(0, 1, 9, 0));
  EXPECT_EQ(route(&app, &h), -1);
  EXPECT_TRUE(log.has("<IpcConn::sGetPConnByPhAddr> CANNOT GO NEXT NODE. phid("));
}

TEST_F(RouteSite, DestinationCount) {
  // The entity is never attached before counting.
  ipctest::AppEntity app(3);
  struct Row {
    IpcAddrID dest;
    bool ok;
    xui32 count;
  };
  // Inst 3 of NRSH lies beyond its instances 0-2 yet is accepted with 0. Host 1 with block 254
  // sums the instances of every block on host 1: 1 + 3 + 1 + 4 = 9. Host 255 and server 255 are
  // refused.
  const Row rows[] = {
      {addr(0, 254, 12, 254), true, 6},                     // 3 instances on each of 2 hosts
      {addr(0, 254, 12, 1), true, 2},
      {addr(0, 254, 12, 3), true, 0},                       // beyond the instance count
      {addr(0, 253, 9, 254), true, 4},
      {addr(0, 1, 254, 254), true, 3 + 1 + 1 + 4},          // ICSM, ICRD, TORQ, QMIM of host 1
      {addr(0, 255, 12, 0), false, 0},
      // Servers 1 and 2; server 5 is in no cluster, so the HA segment has no record of it.
      {addr(IpcAddrChoice_VirServer, 254, 12, 254), true, 6},
      {addr(IpcAddrChoice_VirServer, 255, 12, 0), false, 0},
      {addr(IpcAddrChoice_VirClustAll, 1, 12, 254), true, 6},
      {addr(IpcAddrChoice_VirClustSBy, 254, 254, 0), true, 3},  // standby servers 2 (NRSH) and 4 (TORQ, QMIM)
      {addr(5, 1, 12, 0), false, 0},
  };
  for (const Row& r : rows) {
    // n starts at 99 so that an unwritten result stands out; it is checked only for accepted
    // addresses.
    xui32 n = 99;
    EXPECT_EQ(ipcUtilGetDestBlkNum(&app.mEntity, r.dest, &n), r.ok ? uTrue : uFalse) << std::hex << r.dest.value;
    if (r.ok) {
      EXPECT_EQ(n, r.count) << std::hex << r.dest.value;
    }
  }
}

TEST_F(RouteSite, RemoteCheckDumpsTheHostTableAndStatisticsReset) {
  ipctest::AppEntity app(3);
  app.attach();
  IpcShm* shm = app.mEntity.mShm;
  {
    // At INFO level, one remote reachability check must dump the host table exactly once within
    // this scope.
    LogCapture log(L_INFO | L_MIN);
    EXPECT_EQ(ipcUtilIsDestOK(&app.mEntity, ph(5, 12, 0), 0, nullptr, nullptr, nullptr), uTrue);
    EXPECT_EQ(log.count(" morvell IPC System Information. hold(3)"), 1);
    EXPECT_TRUE(log.has("host_id(7) host_name(peer7) state(AVAL) maxRdmNum(3) rdm_port[31010,31011,31012,]"));
  }
  // One record of each kind gets non-zero counters. The reset must clear the host, relay and
  // local-block counters and leave the global record's channel state and the host's state as they
  // were.
  IpcHostInfo* h = shm->mFindHost(5);
  IpcRdmInfo* r = shm->mFindRdm(2);
  IpcLBlkInfo* l = shm->mLookupLBlk(9, 1);
  IpcGBlkInfo* g = shm->mLookupGBlk(ph(1, 9, 1));
  ASSERT_TRUE(h && r && l && g);
  h->mTxByte = h->mSumRxPkt = 7;
  r->mStat[5].mTxPkt = r->mStat[252].mSumSendFailNum = 9;
  l->mStat.mRxByte = l->mStat.mSumTxQMaxPkt = 11;
  g->mRdmChState[3] = IpcConnState_LISTEN;
  ipcUtilResetShmStatistics(&app.mEntity);
  EXPECT_EQ(h->mTxByte + h->mSumRxPkt, 0u);
  EXPECT_EQ(r->mStat[5].mTxPkt + r->mStat[252].mSumSendFailNum, 0u);
  EXPECT_EQ(l->mStat.mRxByte + l->mStat.mSumTxQMaxPkt, 0u);
  EXPECT_EQ(g->mRdmChState[3], IpcConnState_LISTEN);  // global records are not touched
  EXPECT_EQ(ipcShmLoad(&h->mState), IpcHostState_AVAIL);
}

TEST(IpcStates, SmallStateOperations) {
  struct HostRow {
    int st;  // a state word as another process may leave it
    IpcEntityChoice kind;
    Boolean running;
  };
  // AVAIL and INCOMP count as running for an application and INIT does not, yet INIT does for a
  // relay entity; DISCONN and the out-of-range 40 never do.
  const HostRow hosts[] = {{IpcHostState_AVAIL, IpcEntityChoice_App, uTrue},
                           {IpcHostState_INCOMP, IpcEntityChoice_App, uTrue},
                           {IpcHostState_INIT, IpcEntityChoice_App, uFalse},
                           {IpcHostState_INIT, IpcEntityChoice_IPCRDM, uTrue},
                           {IpcHostState_DISCONN, IpcEntityChoice_IPCSM, uFalse},
                           {40, IpcEntityChoice_IPCSM, uFalse}};
  for (const HostRow& row : hosts) {
    IpcHostInfo h;
    memset(&h, 0, sizeof(h));
    ipcShmStore(&h.mState, row.st);
    EXPECT_EQ(ipcUtilIsHostRunning(&h, row.kind), row.running) << row.st << " " << row.kind;
  }
  EXPECT_EQ(ipcUtilIsHostRunning(nullptr, IpcEntityChoice_App), uFalse);
  // PARTIAL, ACTIVE and SUSP count as running; INIT does not.
  const IpcBlkState running[] = {IpcBlkState_PARTIAL, IpcBlkState_ACTIVE, IpcBlkState_SUSP};
  for (IpcBlkState st : running) EXPECT_EQ(ipcUtilIsBlkRunningSt(st), uTrue);
  EXPECT_EQ(ipcUtilIsBlkRunningSt(IpcBlkState_INIT), uFalse);
  EXPECT_EQ(ipcUtilBkCTCPSt2IpcSt(bkCTCPStateFDMAX), IpcConnState_FDMAX);
  EXPECT_EQ(ipcUtilBkCTCPSt2IpcSt(bkCTCPStateCONNECTED), IpcConnState_CONNECTED);
  LogCapture log;
  // An unmapped TCP state maps to INIT and is logged with its number.
  EXPECT_EQ(ipcUtilBkCTCPSt2IpcSt(bkCTCPStateBADDATA), IpcConnState_INIT);
  EXPECT_TRUE(log.has("<ipcUtilSkTCPSt2IpcSt> Invalid SkTCPState(9)"));
  EXPECT_EQ(ipcUtilIsVirtualAddr(addr(0, 1, 7, 0)), uFalse);
  EXPECT_EQ(ipcUtilIsVirtualAddr(addr(IpcAddrChoice_VirClustSBy, 1, 7, 0)), uTrue);
}

// ---------------------------------------------------------------------------
// Loop-back (no segment needed).

TEST(IpcLoopBack, OwnAddressLoopsBackWithoutSharedMemory) {
  // Loop-back is decided from the entity and its loop connection alone, so no segment is attached.
  ipctest::AppEntity app(3);  // never attached
  app.mEntity.mLoopConn = &app.mLoop;
  IpcMsg* msg = new IpcMsg;
  struct Row {
    IpcAddrID dest;
    bool loop;
  };
  // Loop-back needs this entity's own block 7 instance 0 on host 253 or host 1, whatever the
  // channel field; another instance, host 2, host 254 or a non-physical choice never loops.
  const Row rows[] = {{addr(0, 253, 7, 0), true},  {addr(0, 1, 7, 0, 3), true}, {addr(0, 253, 7, 1), false},
                      {addr(0, 2, 7, 0), false},   {addr(0, 254, 7, 0), false}, {addr(1, 1, 7, 0), false}};
  for (const Row& r : rows) {
    msg->mHead.mDestID = r.dest;
    EXPECT_EQ(ipcUtilIsForLoopBack(&app.mEntity, nullptr, msg), r.loop ? uTrue : uFalse) << std::hex << r.dest.value;
  }
  msg->mHead.mDestID = addr(0, 2, 9, 0);
  // Given the loop-back connection itself, the answer is true whatever the destination; any other
  // connection gives false.
  EXPECT_EQ(ipcUtilIsForLoopBack(&app.mEntity, &app.mLoop, msg), uTrue);  // the loop-back connection given
  EXPECT_EQ(ipcUtilIsForLoopBack(&app.mEntity, &app.mConns[0], msg), uFalse);
  // Without mLoopConn even the entity's own address does not loop back.
  app.mEntity.mLoopConn = nullptr;
  msg->mHead.mDestID = addr(0, 253, 7, 0);
  EXPECT_EQ(ipcUtilIsForLoopBack(&app.mEntity, nullptr, msg), uFalse);
  delete msg;
}

}  // namespace
