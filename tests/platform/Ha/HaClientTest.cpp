// The ha functions against a segment that tools/hamgr built, loaded and
// keeps in another process: the query table, answers that follow the
// manager's status flips, requests the manager receives, events it sends,
// the link after the manager drops it, and opening and closing the client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HaTestUtil.h"

namespace {

using hatest::Site;
using scfgtest::LogCapture;

// Shared record of what the handlers saw: mOrder holds one "CONNECTED" or "CLOSED" per SERVICE
// event, mEvents holds copies of every other event, and mHamgr lets onService wait on the
// manager's output from inside the callback.
struct Seen {
  std::vector<std::string> mOrder;
  std::vector<HaEvent> mEvents;
  hatest::ToolProc* mHamgr = nullptr;
  bool mRegisterBeforeReconnect = false;
};
// Global because the handlers are plain function pointers with no test object; SetUp replaces it
// with a fresh Seen so events from one test never show up in the next.
Seen g_seen;

void onService(HaEvent* ev) {
  const bool up = ev->u.mConn.mState == haConnState_CONNECTED;
  g_seen.mOrder.push_back(up ? "CONNECTED" : "CLOSED");
  // After a drop, the manager has the new REGISTER by the time the client
  // reports the link up again.
  if (up && g_seen.mOrder.size() > 1 && g_seen.mHamgr != nullptr) {
    size_t ups = 0;
    for (const std::string& o : g_seen.mOrder) ups += o == "CONNECTED" ? 1 : 0;
    g_seen.mRegisterBeforeReconnect = g_seen.mHamgr->waitLine("REGISTER ", ups - 1, 5000);
  }
}

// Copies the event so the test can inspect it after the callback returns; several event types
// share this handler and are told apart by mType.
void onStatus(HaEvent* ev) { g_seen.mEvents.push_back(*ev); }

// SetUp starts the site from kQuerySite, then the manager process, and only then publishes the
// manager to g_seen. TearDown clears that pointer so a SERVICE event arriving late never waits on
// a manager that is being torn down.
class HaClient : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = Seen();
    ASSERT_TRUE(mSite.start(hatest::kQuerySite));
    ASSERT_TRUE(mSite.startHamgr());
    // The ready line carries the segment key, the port and the address family, which follows
    // managerFamily(): " ipv=6" for AF_INET6, otherwise " ipv=4".
    EXPECT_EQ(mSite.mHamgr.mReady, "hamgr ready key=" + std::to_string(mSite.mHaKey) +
                                       " port=" + std::to_string(mSite.mPort) +
                                       (hatest::managerFamily() == AF_INET6 ? " ipv=6" : " ipv=4"));
    g_seen.mHamgr = &mSite.mHamgr;
  }
  void TearDown() override { g_seen.mHamgr = nullptr; }
  // Block TORQ, instance 0 in the test world; the manager later logs this client as BlockID[7]
  // InstID[0].
  void open() { ASSERT_EQ(haOpen(bkTestMainWorld(), "TORQ", 0), haRtn_SUCCESS); }
  // Leaves the client with a link both sides have seen: the first SERVICE event has arrived and
  // the manager has logged its first REGISTER.
  void connect() {
    ASSERT_EQ(haRegEvent(haEventType_SERVICE, onService, this), haRtn_SUCCESS);
    ASSERT_TRUE(hatest::runUntil([] { return !g_seen.mOrder.empty(); }));
    ASSERT_TRUE(mSite.mHamgr.waitLine("REGISTER "));
  }
  // Sends one command line to the manager and returns its reply line, such as "ok 1" or "err no
  // such vserver".
  std::string hamgr(const std::string& c) { return mSite.mHamgr.cmd(c); }
  Site mSite;
};

// Only opens, never connects, so every answer below is read from the manager's segment.
TEST_F(HaClient, QueryTable) {
  open();
  HaVClust* vcs = nullptr;
  HaVServer* vss = nullptr;
  xui32 n = 0;
  // Own clusters, a pair on this host twice; own servers.
  ASSERT_EQ(haGetMyVClust(&vcs, &n), haRtn_SUCCESS);
  // Cluster 2 appears twice because two of its servers live on this host.
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(vcs[0].mID, 1);
  EXPECT_EQ(vcs[1].mID, 2);
  EXPECT_EQ(vcs[2].mID, 2);
  // The list points into the segment's own cluster array, not into a copy.
  EXPECT_EQ(vcs, g_HaEntity->mShmManager->mVClust);
  ASSERT_EQ(haGetMyVServer(&vss, &n), haRtn_SUCCESS);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(vss[2].mID, 4);
  // By block, by host and block.
  ASSERT_EQ(haGetVClustByBlkName("TORQ", &vcs, &n), haRtn_SUCCESS);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(vcs[2].mID, 3);
  ASSERT_EQ(haGetVClustByBlkName("NRSH", &vcs, &n), haRtn_SUCCESS);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(haGetVClustByBlkName("NOPE", &vcs, &n), haRtn_BADVAL);
  ASSERT_EQ(haGetVClustByHostBlk(2, "NRSH", &vcs, &n), haRtn_SUCCESS);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(vcs[0].mID, 3);
  ASSERT_EQ(haGetVClustByHostBlk(2, "TORQ", &vcs, &n), haRtn_SUCCESS);
  ASSERT_EQ(n, 2u);  // servers 2 and 5
  {
    // Collects LIBHA lines at L_MIN for this scope only, so each failure can be checked against
    // its logged reason.
    LogCapture log(L_MIN, LIBHA);
    EXPECT_EQ(haGetVClustByHostBlk(1, "NRSH", &vcs, &n), haRtn_BADVAL);  // no such instance
    EXPECT_TRUE(log.has("haGetVClustByHostBlk : scfgGetBlkIpcID(1,NRSH) fail. err(5)"));
    EXPECT_EQ(haGetVClustByHostBlk(1, "NOPE", &vcs, &n), haRtn_BADVAL);
    EXPECT_TRUE(log.has("haGetVClustByHostBlk : translate blockName[NOPE] to blockID Fail"));
  }

  HaVClust vc;
  ASSERT_EQ(haGetVClust(3, &vc), haRtn_SUCCESS);
  EXPECT_STREQ(vc.mType, "OAMS");
  EXPECT_EQ(haGetVClust(9, &vc), haRtn_BADVAL);
  ASSERT_EQ(haGetVClustByName("vc-pair", &vc), haRtn_SUCCESS);
  EXPECT_EQ(vc.mID, 2);
  EXPECT_EQ(haGetVClustByName("nope", &vc), haRtn_BADVAL);
  ASSERT_EQ(haGetVClustByType("ACT_STBY", &vcs, &n), haRtn_SUCCESS);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(vcs[1].mID, 2);
  EXPECT_EQ(haGetVClustByType("NONE", &vcs, &n), haRtn_BADVAL);
  xVClustID oam = 0;
  ASSERT_EQ(haGetOAMClusterID(&oam), haRtn_SUCCESS);
  EXPECT_EQ(oam, 3);
  xVClustID ids[256];
  ASSERT_EQ(haGetVClustList(9, ids, &n), haRtn_SUCCESS);
  ASSERT_EQ(n, 3u);
  ASSERT_EQ(haGetAllVClustList(ids, &n), haRtn_SUCCESS);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(ids[2], 3);
  xVClustID id = 0;
  ASSERT_EQ(haGetVClustName2ID("vc-oam", &id), haRtn_SUCCESS);
  EXPECT_EQ(id, 3);
  char name[HA_NAME_LEN];
  ASSERT_EQ(haGetVClustID2Name(1, name), haRtn_SUCCESS);
  EXPECT_STREQ(name, "vc-cscf");
  EXPECT_EQ(haGetVClustID2Name(8, name), haRtn_BADVAL);

  HaVServer vs;
  ASSERT_EQ(haGetVServer(5, &vs), haRtn_SUCCESS);
  EXPECT_STREQ(vs.mName, "vs-e");
  {
    LogCapture log(L_MIN, LIBHA);
    EXPECT_EQ(haGetVServer(6, &vs), haRtn_BADVAL);  // an unknown server
    EXPECT_TRUE(log.has("haGetVServerByID : get virtual server[6] information fail"));
    xHostID host = 0;
    EXPECT_EQ(haGetHostID(6, &host), haRtn_BADVAL);
    EXPECT_TRUE(log.has("haGetHostID : get hostID for virtual server[6] Fail. err[2:BADVAL]"));
  }
  xHostID host = 0;
  ASSERT_EQ(haGetHostID(2, &host), haRtn_SUCCESS);
  EXPECT_EQ(host, 2);
  xVServerID vsIds[256];
  // Block 12 belongs only to server 5; haGetBlockList4VServerID below confirms it is server 5's
  // third block.
  ASSERT_EQ(haGetVServerList(12, vsIds, &n), haRtn_SUCCESS);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(vsIds[0], 5);
  ASSERT_EQ(haGetVServerList4HostID(2, vsIds, &n), haRtn_SUCCESS);
  ASSERT_EQ(n, 2u);
  ASSERT_EQ(haGetAllVServerList(vsIds, &n), haRtn_SUCCESS);
  ASSERT_EQ(n, 5u);
  xBlockID blks[256];
  ASSERT_EQ(haGetBlockList4VServerID(5, blks, &n), haRtn_SUCCESS);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(blks[2], 12);
  EXPECT_EQ(haGetBlockList4VServerID(6, blks, &n), haRtn_BADVAL);
  xVServerID vsId = 0;
  ASSERT_EQ(haGetVServerName2ID("vs-d", &vsId), haRtn_SUCCESS);
  EXPECT_EQ(vsId, 4);
  EXPECT_EQ(haGetVServerName2ID("vs-z", &vsId), haRtn_BADVAL);

  // Both sides UNKNOWN: neither active nor standby.
  xVServerID act = 0;
  // No side is active or standby, so a known cluster gives BADCFG, while an unknown cluster id 9
  // gives BADVAL.
  EXPECT_EQ(haGetActVServer(1, &act), haRtn_BADCFG);
  EXPECT_EQ(haGetSByVServer(1, &act), haRtn_BADCFG);
  EXPECT_EQ(haGetActHostID(1, &host), haRtn_BADCFG);
  EXPECT_EQ(haGetActVServer(9, &act), haRtn_BADVAL);
  EXPECT_EQ(haIsActVirServer(1), haRtn_OTHER_STATUS);
  EXPECT_EQ(haIsSByVirServer(1), haRtn_OTHER_STATUS);
  EXPECT_EQ(haIsActVirServer(6), haRtn_BADVAL);
  HaStatus sts = haStatus_ACTIVE;
  // haGetStatus reports with uTrue/uFalse rather than an haRtn code, and a missing server still
  // succeeds.
  EXPECT_EQ(haGetStatus(6, &sts), uTrue);  // an unknown server reads UNKNOWN
  EXPECT_EQ(sts, haStatus_UNKNOWN);

  // Pairs.
  HaVServer pair;
  ASSERT_EQ(haGetPairVServer(1, &pair), haRtn_SUCCESS);
  EXPECT_EQ(pair.mID, 2);
  // Server 5 exists but has no pair, which gives NOTEXIST; unknown server 6 gives BADVAL instead.
  EXPECT_EQ(haGetPairVServer(5, &pair), haRtn_NOTEXIST);
  EXPECT_EQ(haGetPairVServer(6, &pair), haRtn_BADVAL);

  // VIPs: the list and both forms of one.
  xui32 vips[16];
  ASSERT_EQ(haGetAllVClustIpList(vips, &n), haRtn_SUCCESS);
  ASSERT_EQ(n, 6u);
  EXPECT_EQ(vips[5], 6u);
  HaVClustIp* ip = nullptr;
  ASSERT_EQ(haGetVClustIp(6, &ip), haRtn_SUCCESS);
  EXPECT_EQ(ip->mID, 6u);
  EXPECT_STREQ(ip->mIP, "::6");
  EXPECT_STREQ(ip->mName, "vip-oam");
  EXPECT_EQ(ip->mIPvMode, bkIPvModeV6);
  HaVClustIp* again = nullptr;
  ASSERT_EQ(haGetVClustIp(1, &again), haRtn_SUCCESS);
  EXPECT_EQ(again, ip);  // one static record
  EXPECT_STREQ(ip->mIP, "10.0.0.1");
  EXPECT_EQ(haGetVClustIp(7, &ip), haRtn_BADVAL);
  HaVIP vip;
  // The HaVIP form fills the caller's own struct, including the netmask.
  ASSERT_EQ(haGetVClustIp(1, &vip), haRtn_SUCCESS);
  EXPECT_STREQ(vip.mNetmask, "255.255.255.0");
  EXPECT_EQ(haGetVClustIp(0, &vip), haRtn_BADVAL);

  // Every query refuses null pointers.
  EXPECT_EQ(haGetMyVClust(nullptr, &n), haRtn_BADARG);
  EXPECT_EQ(haGetMyVServer(&vss, nullptr), haRtn_BADARG);
  EXPECT_EQ(haGetVClust(1, nullptr), haRtn_BADARG);
  EXPECT_EQ(haGetVClustByName(nullptr, &vc), haRtn_BADARG);
  EXPECT_EQ(haGetVClustByType("OAMS", nullptr, &n), haRtn_BADARG);
  EXPECT_EQ(haGetOAMClusterID(nullptr), haRtn_BADARG);
  EXPECT_EQ(haGetVClustByBlkName("TORQ", &vcs, nullptr), haRtn_BADARG);
  EXPECT_EQ(haGetVClustByHostBlk(1, nullptr, &vcs, &n), haRtn_BADARG);
  EXPECT_EQ(haGetVClustList(7, nullptr, &n), haRtn_BADARG);
  EXPECT_EQ(haGetAllVClustList(ids, nullptr), haRtn_BADARG);
  EXPECT_EQ(haGetVClustName2ID("x", nullptr), haRtn_BADARG);
  EXPECT_EQ(haGetVClustID2Name(1, nullptr), haRtn_BADARG);
  EXPECT_EQ(haGetVServer(1, nullptr), haRtn_BADARG);
  EXPECT_EQ(haGetActVServer(1, nullptr), haRtn_BADARG);
  EXPECT_EQ(haGetSByHostID(1, nullptr), haRtn_BADARG);
  EXPECT_EQ(haGetHostID(1, nullptr), haRtn_BADARG);
  EXPECT_EQ(haGetPairVServer(1, nullptr), haRtn_BADARG);
  EXPECT_EQ(haGetVServerList(7, vsIds, nullptr), haRtn_BADARG);
  EXPECT_EQ(haGetVServerList4HostID(1, nullptr, &n), haRtn_BADARG);
  EXPECT_EQ(haGetAllVServerList(nullptr, &n), haRtn_BADARG);
  EXPECT_EQ(haGetBlockList4VServerID(1, nullptr, &n), haRtn_BADARG);
  EXPECT_EQ(haGetVServerName2ID(nullptr, &vsId), haRtn_BADARG);
  EXPECT_EQ(haGetStatus(1, nullptr), uFalse);
  EXPECT_EQ(haGetAllVClustIpList(nullptr, &n), haRtn_BADARG);
  // The casts pick between the two haGetVClustIp overloads.
  EXPECT_EQ(haGetVClustIp(1, static_cast<HaVClustIp**>(nullptr)), haRtn_BADARG);
  EXPECT_EQ(haGetVClustIp(1, static_cast<HaVIP*>(nullptr)), haRtn_BADARG);
  EXPECT_EQ(haGetMyMode(nullptr), haRtn_BADARG);
  EXPECT_EQ(haGetMcIfIdx(nullptr), haRtn_BADARG);
}

// The manager flips statuses and the mode in its segment: the answers
// follow, its NOTIFY reaches the handler, and the requests reach it.
TEST_F(HaClient, AnswersFollowTheManagersChangesAndRequestsReachIt) {
  open();
  connect();
  // Registered after connect, so it receives the two NOTIFYs caused by the status commands that
  // follow.
  ASSERT_EQ(haRegEvent(haEventType_HA_STATUS_CHANGED, onStatus, this), haRtn_SUCCESS);
  EXPECT_EQ(mSite.mHamgr.with("REGISTER ")[0], "REGISTER HostID[1] BlockID[7] InstID[0] monitor=0");
  EXPECT_EQ(hamgr("clients"), "ok 1");
  // The number after "ok" counts the registered clients the change went to: 1 here, 0 in
  // HaClientEarly, where no client has registered.
  EXPECT_EQ(hamgr("status 1 ACTIVE"), "ok 1");
  EXPECT_EQ(hamgr("status 2 STANDBY"), "ok 1");
  xHostID host = 0;
  // Read straight after the manager's reply, without waiting for the NOTIFY, because the answer
  // comes from the shared segment.
  ASSERT_EQ(haGetActHostID(1, &host), haRtn_SUCCESS);
  EXPECT_EQ(host, 1);
  ASSERT_EQ(haGetSByHostID(1, &host), haRtn_SUCCESS);
  EXPECT_EQ(host, 2);
  EXPECT_EQ(haIsActVirServer(1), haRtn_SUCCESS);
  EXPECT_EQ(haIsSByVirServer(2), haRtn_SUCCESS);
  HaVClust* mine = nullptr;
  xui32 n = 0;
  ASSERT_EQ(haGetMyVClust(&mine, &n), haRtn_SUCCESS);
  EXPECT_EQ(n, 3u);

  // One event per status command; the first is server 1 going from UNKNOWN to ACTIVE, carrying its
  // cluster's name, type and four VIPs.
  ASSERT_TRUE(hatest::runUntil([] { return g_seen.mEvents.size() == 2; }));
  const HaEventStatus& ev = g_seen.mEvents[0].u.mStatus;
  EXPECT_EQ(g_seen.mEvents[0].mUserPtr, this);
  EXPECT_EQ(ev.mVServerID, 1);
  EXPECT_STREQ(ev.mVServerName, "vs-a");
  EXPECT_EQ(ev.mOldStatus, haStatus_UNKNOWN);
  EXPECT_EQ(ev.mCurStatus, haStatus_ACTIVE);
  EXPECT_STREQ(ev.mVClustName, "vc-cscf");
  EXPECT_STREQ(ev.mVClustType, "ACT_STBY");
  ASSERT_EQ(ev.mVClustIpNum, 4u);
  EXPECT_STREQ(ev.mVClustIp[3].mIP, "10.0.0.4");

  // The flip: the other side is active now.
  EXPECT_EQ(hamgr("status 1 STANDBY"), "ok 1");
  EXPECT_EQ(hamgr("status 2 ACTIVE"), "ok 1");
  ASSERT_EQ(haGetActHostID(1, &host), haRtn_SUCCESS);
  EXPECT_EQ(host, 2);
  xVServerID act = 0;
  ASSERT_EQ(haGetActVServer(1, &act), haRtn_SUCCESS);
  EXPECT_EQ(act, 2);
  // Server 1 is STANDBY now, so a switchover of its cluster is refused with OTHER_STATUS before
  // anything is sent.
  EXPECT_EQ(haReqSwitchover(1, uFalse), haRtn_OTHER_STATUS);

  // ACT_ALONE counts as active but cannot be switched over.
  EXPECT_EQ(hamgr("status 2 STANDBY"), "ok 1");
  EXPECT_EQ(hamgr("status 1 ACT_ALONE"), "ok 1");
  EXPECT_EQ(haIsActVirServer(1), haRtn_SUCCESS);
  ASSERT_EQ(haGetActHostID(1, &host), haRtn_SUCCESS);
  EXPECT_EQ(host, 1);
  // Refused even with force while the server is ACT_ALONE; once it is ACTIVE again, the forced
  // request reaches the manager as SWITCHOVER_FORCE.
  EXPECT_EQ(haReqSwitchover(1, uTrue), haRtn_OTHER_STATUS);
  EXPECT_EQ(hamgr("status 1 ACTIVE"), "ok 1");
  EXPECT_EQ(haReqSwitchover(1, uTrue), haRtn_SUCCESS);
  ASSERT_TRUE(mSite.mHamgr.waitLine("SWITCHOVER_FORCE "));
  EXPECT_EQ(mSite.mHamgr.with("SWITCHOVER_FORCE ")[0], "SWITCHOVER_FORCE vclust=1 vserver=1 all=0");
  EXPECT_EQ(haReqSwitchoverAll(uFalse), haRtn_SUCCESS);
  ASSERT_TRUE(mSite.mHamgr.waitLine("SWITCHOVER "));
  // Switching everything over sends zero cluster and server ids with all=1.
  EXPECT_EQ(mSite.mHamgr.with("SWITCHOVER ")[0], "SWITCHOVER vclust=0 vserver=0 all=1");

  // The mode: read from the segment, requested from the manager.
  HaMode mode;
  ASSERT_EQ(haGetMyMode(&mode), haRtn_SUCCESS);
  // Mode 0 until the manager sets one, and a Lock request is refused with OTHER_STATUS until the
  // mode is Running.
  EXPECT_EQ(static_cast<xui32>(mode), 0u);
  EXPECT_EQ(haReqChgMode(haModeCmd_Lock), haRtn_OTHER_STATUS);
  EXPECT_EQ(hamgr("mode Running"), "ok 1");
  ASSERT_EQ(haGetMyMode(&mode), haRtn_SUCCESS);
  EXPECT_EQ(mode, haMode_Running);
  EXPECT_EQ(haReqChgMode(haModeCmd_Lock), haRtn_SUCCESS);
  ASSERT_TRUE(mSite.mHamgr.waitLine("CHANGE_MODE "));
  EXPECT_EQ(mSite.mHamgr.with("CHANGE_MODE ")[0], "CHANGE_MODE haModeCmd_Lock");

  // The multicast index is the one word a client writes.
  ASSERT_EQ(haSetMcIfIdx(4), haRtn_SUCCESS);
  xui32 idx = 0;
  ASSERT_EQ(haGetMcIfIdx(&idx), haRtn_SUCCESS);
  EXPECT_EQ(idx, 4u);
}

// Every kind of event the manager sends reaches the handler of its type.
TEST_F(HaClient, EventsTheManagerSends) {
  open();
  connect();
  // One handler for four types; each event is told apart by mType.
  for (HaEventType t : {haEventType_IP_INTERFACE_CHANGED, haEventType_MANAGEMENT, haEventType_MONITOR,
                        haEventType_MODE_CHANGED})
    ASSERT_EQ(haRegEvent(t, onStatus, this), haRtn_SUCCESS);
  ASSERT_TRUE(mSite.mHamgr.waitLine("REGISTER ", 1));  // MONITOR registers again
  EXPECT_EQ(mSite.mHamgr.with("REGISTER ")[1], "REGISTER HostID[1] BlockID[7] InstID[0] monitor=1");
  EXPECT_EQ(hamgr("notify if 192.0.2.1"), "ok 1");
  EXPECT_EQ(hamgr("notify mgmt deleted 4"), "ok 1");
  EXPECT_EQ(hamgr("notify monitor 5 STANDBY SBY_ALONE"), "ok 1");
  EXPECT_EQ(hamgr("mode Dormant"), "ok 1");
  EXPECT_EQ(hamgr("notify type 9"), "ok 1");            // no handler: dropped
  EXPECT_EQ(hamgr("notify service closed"), "ok 1");    // the SERVICE handler takes it
  EXPECT_EQ(hamgr("get 5"), "ok UNKNOWN");              // a notify changes nothing
  // An unknown server gets an error reply and produces no event.
  EXPECT_EQ(hamgr("notify mgmt deleted 6"), "err no such vserver");
  EXPECT_EQ(hamgr("status 6 ACTIVE"), "err no such vserver");
  // Four events (interface, management, monitor, mode) plus a second SERVICE entry: "notify type
  // 9" adds nothing, and "notify service closed" adds "CLOSED".
  ASSERT_TRUE(hatest::runUntil([] { return g_seen.mEvents.size() == 4 && g_seen.mOrder.size() == 2; }));
  EXPECT_EQ(g_seen.mEvents[0].mType, haEventType_IP_INTERFACE_CHANGED);
  EXPECT_STREQ(g_seen.mEvents[0].u.mIf.mIP, "192.0.2.1");
  EXPECT_EQ(g_seen.mEvents[1].u.mMgmt.mAct, haAct_Deleted);
  EXPECT_EQ(g_seen.mEvents[1].u.mMgmt.mVServer.mID, 4);
  EXPECT_STREQ(g_seen.mEvents[1].u.mMgmt.mVServer.mName, "vs-d");
  EXPECT_EQ(g_seen.mEvents[2].mType, haEventType_MONITOR);
  EXPECT_EQ(g_seen.mEvents[2].u.mMonitor.mCurStatus, haStatus_SBY_ALONE);
  EXPECT_STREQ(g_seen.mEvents[2].u.mMonitor.mVClustType, "OAMS");
  EXPECT_STREQ(g_seen.mEvents[2].u.mMonitor.mVClustIp[0].mIP, "::6");
  // The old mode is 0 because no mode had been set before "mode Dormant".
  EXPECT_EQ(g_seen.mEvents[3].u.mMode.mOldMode, static_cast<HaMode>(0));
  EXPECT_EQ(g_seen.mEvents[3].u.mMode.mCurrMode, haMode_Dormant);
  EXPECT_EQ(g_seen.mOrder[1], "CLOSED");
}

// After the manager drops the link: CLOSED, a new REGISTER, CONNECTED.
TEST_F(HaClient, AfterTheManagerDropsTheLinkClosedRegisterConnected) {
  open();
  connect();
  EXPECT_EQ(hamgr("drop"), "ok 1");
  // onService has already set mRegisterBeforeReconnect by the time the third entry appears.
  ASSERT_TRUE(hatest::runUntil([] { return g_seen.mOrder.size() >= 3; }));
  const std::vector<std::string> want = {"CONNECTED", "CLOSED", "CONNECTED"};
  EXPECT_EQ(g_seen.mOrder, want);
  EXPECT_TRUE(g_seen.mRegisterBeforeReconnect);
  EXPECT_EQ(mSite.mHamgr.count("REGISTER "), 2u);
  // Still one client: the dropped link is gone and the new one is counted instead.
  EXPECT_EQ(hamgr("clients"), "ok 1");
  // The manager restarts: the same again.
  EXPECT_EQ(hamgr("restart"), "ok");
  ASSERT_TRUE(hatest::runUntil([] { return g_seen.mOrder.size() >= 5; }));
  EXPECT_EQ(g_seen.mOrder[3], "CLOSED");
  EXPECT_EQ(g_seen.mOrder[4], "CONNECTED");
  EXPECT_TRUE(g_seen.mRegisterBeforeReconnect);
  EXPECT_EQ(mSite.mHamgr.count("REGISTER "), 3u);
}

TEST_F(HaClient, OpeningAndClosing) {
  // Without a world: segment queries only, no link.
  ASSERT_EQ(haOpen(), haRtn_SUCCESS);
  HaEntity* shmOnly = g_HaEntity;
  ASSERT_NE(shmOnly, nullptr);
  {
    LogCapture log(L_MIN, LIBHA);
    // A second open logs "already open" but succeeds and keeps the same entity.
    EXPECT_EQ(haOpen(), haRtn_SUCCESS);
    EXPECT_TRUE(log.has("haOpen : already open"));
  }
  EXPECT_EQ(g_HaEntity, shmOnly);
  EXPECT_EQ(shmOnly->mMyIpcID.ipcid_i, 0u);
  HaVServer vs;
  EXPECT_EQ(haGetVServer(5, &vs), haRtn_SUCCESS);
  // Event registration needs a link, so without a world it gives NOTCONN.
  EXPECT_EQ(haRegEvent(haEventType_SERVICE, onService, this), haRtn_NOTCONN);

  // With a world: the same client, re-bound and given its identity; an
  // unknown block leaves the world bound.
  EXPECT_EQ(haOpen(nullptr, "TORQ", 0), haRtn_BADARG);
  EXPECT_EQ(haOpen(bkTestMainWorld(), nullptr, 0), haRtn_BADARG);
  {
    LogCapture log(L_MIN, LIBHA);
    // Re-opening with an unknown block fails with BADARG, yet the world from this call stays
    // bound, as the next check shows.
    EXPECT_EQ(haOpen(bkTestMainWorld(), "NOPE", 0), haRtn_BADARG);
    EXPECT_TRUE(log.has("haOpen : get myIpcID(NOPE:0) Fail"));
  }
  EXPECT_EQ(g_HaEntity, shmOnly);
  EXPECT_EQ(shmOnly->mWorld, bkTestMainWorld());
  {
    LogCapture log(L_MIN, LIBHA);
    // A valid re-open keeps the entity and sets its id to host 1, block 7, instance 2, which the
    // manager's REGISTER line then reports.
    EXPECT_EQ(haOpen(bkTestMainWorld(), "TORQ", 2), haRtn_SUCCESS);
    EXPECT_TRUE(log.has("haOpen : already opened. reOpen(TORQ:2) OK"));
  }
  EXPECT_EQ(g_HaEntity, shmOnly);
  EXPECT_EQ(shmOnly->mMyIpcID.ipcid_i, ipcIDMake(1, 7, 2).ipcid_i);
  connect();
  EXPECT_EQ(mSite.mHamgr.with("REGISTER ")[0], "REGISTER HostID[1] BlockID[7] InstID[2] monitor=0");

  // Closed, every function refuses; opened again, a new client.
  haClose();
  EXPECT_EQ(g_HaEntity, nullptr);
  haClose();
  xui32 n = 0;
  HaVClust* vcs = nullptr;
  // While closed, every call refuses with BADARG; haGetStatus, which returns a flag, gives uFalse.
  EXPECT_EQ(haGetMyVClust(&vcs, &n), haRtn_BADARG);
  EXPECT_EQ(haGetVServer(5, &vs), haRtn_BADARG);
  EXPECT_EQ(haRegEvent(haEventType_SERVICE, onService, this), haRtn_BADARG);
  EXPECT_EQ(haReqSwitchover(1, uTrue), haRtn_BADARG);
  EXPECT_EQ(haReqSwitchoverAll(uTrue), haRtn_BADARG);
  EXPECT_EQ(haReqChgMode(haModeCmd_Lock), haRtn_BADARG);
  EXPECT_EQ(haSetMcIfIdx(1), haRtn_BADARG);
  HaStatus sts;
  EXPECT_EQ(haGetStatus(1, &sts), uFalse);
  HaVServer pair;
  EXPECT_EQ(haGetPairVServer(1, &pair), haRtn_BADARG);
  HaMode mode;
  EXPECT_EQ(haGetMyMode(&mode), haRtn_BADARG);
  {
    LogCapture log(L_MIN, LIBHA);
    // Opening from the closed state with an unknown block gives BADVAL, not the re-open path's
    // BADARG; the failure comes from constructing HaEntity and leaves g_HaEntity null.
    EXPECT_EQ(haOpen(bkTestMainWorld(), "NOPE", 0), haRtn_BADVAL);
    EXPECT_TRUE(log.has("HaEntity() : get MyIpcID(NOPE: 0) Fail"));
    EXPECT_EQ(g_HaEntity, nullptr);
  }
  EXPECT_EQ(haOpen(bkTestMainWorld(), "TORQ", 0), haRtn_SUCCESS);
  EXPECT_NE(g_HaEntity, nullptr);
}

// A client opened before the manager: the segment is there but empty, and
// answers come once the manager has loaded it.
TEST(HaClientEarly, AClientOpenedBeforeTheManagerSeesItsRecordsLater) {
  Site site;
  ASSERT_TRUE(site.start(hatest::kQuerySite));
  ASSERT_EQ(haOpen(bkTestMainWorld(), "TORQ", 0), haRtn_SUCCESS);
  HaVClust* vcs = nullptr;
  // n starts at 9, so reading back 0 proves the call wrote it.
  xui32 n = 9;
  ASSERT_EQ(haGetMyVClust(&vcs, &n), haRtn_SUCCESS);
  EXPECT_EQ(n, 0u);
  HaVClust vc;
  // The segment exists but holds no records yet, so a known id still reads as BADVAL.
  EXPECT_EQ(haGetVClust(1, &vc), haRtn_BADVAL);
  ASSERT_TRUE(site.startHamgr());
  // The same open client sees the loaded records without reopening.
  ASSERT_EQ(haGetMyVClust(&vcs, &n), haRtn_SUCCESS);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(site.mHamgr.cmd("status 1 ACTIVE"), "ok 0");  // nobody registered
  xHostID host = 0;
  // The status is visible through the segment even though the manager notified nobody.
  ASSERT_EQ(haGetActHostID(1, &host), haRtn_SUCCESS);
  EXPECT_EQ(host, 1);
}

}  // namespace
