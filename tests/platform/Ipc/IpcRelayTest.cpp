// The relay role's receivers and the record printers, on the topology of
// the store with the HA roles from hamgr.
#include <gtest/gtest.h>

#include <cstring>

#include "IpcConfig.h"
#include "IpcShmPrint.h"
#include "IpcTestUtil.h"

using ipctest::addr;
using ipctest::ph;
using scfgtest::LogCapture;

namespace {

// This machine is host 1 with QMIM (block 9) instances 0-3 and TORQ (block
// 7) instance 0. Cluster 1: servers 3 (here, active) and 2 (host 7);
// cluster 2: servers 1 (host 5, active) and 4 (host 7).
constexpr const char* kRelaySite =
    "host 1 @local subsys=1\n"
    "host 5 peer5 subsys=1\n"
    "host 7 peer7 subsys=1\n"
    "subsys 1 CSCF blocks=7,9\n"
    "block 2 ICRD maxinst=1 ports=31010\n"
    "block 7 TORQ maxinst=1 ports=31100\n"
    "block 9 QMIM maxinst=4 portbase=31200\n"
    "inst 1 7 0\ninst 1 9 0\ninst 1 9 1\ninst 1 9 2\ninst 1 9 3\n"
    "inst 5 9 0\ninst 7 9 0\n"
    "vserver 1 vs-a 5 subsys=1\n"
    "vserver 2 vs-b 7 subsys=1\n"
    "vserver 3 vs-c 1 subsys=1\n"
    "vserver 4 vs-d 7 subsys=1\n"
    "vcluster 1 vc-cscf type=ACT_STBY vservers=3,2\n"
    "vcluster 2 vc-peer type=ACT_STBY vservers=1,4\n";

// A relay entity of host 1 (channel 0) with connections to QMIM 0-3 and
// TORQ 0 of this host (slot block x 256 + inst) and to the relays of hosts
// 5 and 7 (slot = host id).
class Relay {
 public:
  Relay() : mApp(10 * 256, 256), mRdm(253, 1), mConns(7) {
    mEntity.mChoice = IpcEntityChoice_IPCRDM;
    mEntity.mMyPhID = ph(1, 2, 0);
    mEntity.mBlkIdIPCRDM = 2;
    mEntity.mAppConnArray = &mApp;
    mEntity.mRdmConnArray = &mRdm;
    // Connections 0-3 are QMIM 0-3 in instance order, at slots 9 × 256 + i (QMIM 2 at 2306), so a
    // test that closes mConns[1] closes QMIM 1 and a result of 1 means QMIM 1.
    for (xui32 i = 0; i < 4; ++i) place(&mConns[i], &mApp, 9 * 256 + i, ph(1, 9, i), IpcConnWith_App);
    // TORQ 0 sits at slot 7 × 256 = 1792 and is connection 4; it comes first in every fan-out over
    // all blocks in the rows below.
    place(&mConns[4], &mApp, 7 * 256, ph(1, 7, 0), IpcConnWith_App);
    // Connections 5 and 6 are the relays of hosts 5 and 7, filed under their host ids; a row
    // expecting 6 means the message is handed on toward host 7.
    place(&mConns[5], &mRdm, 5, ph(5, 2, 0), IpcConnWith_IPCRDM);
    place(&mConns[6], &mRdm, 7, ph(7, 2, 0), IpcConnWith_IPCRDM);
  }
  // The receivers of one head, as connection numbers (index in mConns).
  std::vector<int> receivers(IpcAddrID dest, IpcConnWith from, Boolean* ok, xui16 cap = 16) {
    // The head is zeroed so that only mDestID steers the lookup; every other field, the source
    // included, is zero.
    IpcMsgHead h;
    memset(&h, 0, sizeof(h));
    h.mDestID = dest;
    // cap is passed as the capacity of this 16-entry array, so callers must keep it at 16 or
    // below.
    IpcConn* conns[16];
    // num starts at 0, so the lookup fills the list from its first entry.
    xui16 num = 0;
    *ok = mEntity.mCtrlGetConn4Msg(&h, conns, &num, cap, from);
    std::vector<int> out;
    // Every returned pointer points into mConns, so the difference is the index: &mConns[6]
    // becomes 6.
    for (xui16 i = 0; i < num; ++i) out.push_back(static_cast<int>(conns[i] - mConns.data()));
    return out;
  }

  IpcEntity mEntity;
  IpcConnPtrArray mApp;
  IpcConnPtrArray mRdm;
  // Owns the seven connections whose pointers the arrays and the lookup results hold; it is sized
  // once in the constructor and never grows, so those pointers and the index arithmetic in
  // receivers() stay valid.
  std::vector<IpcConn> mConns;

 private:
  // Wires one connection to the entity and files it in set at slot. Every connection starts
  // CONNECTED, so tests close one by writing its mPrimitive.mState afterwards.
  void place(IpcConn* c, IpcConnPtrArray* set, xui32 slot, IpcPhysicalID phid, IpcConnWith with) {
    c->mEntity = &mEntity;
    c->mPhID = phid;
    c->mPrimitive.mWith = with;
    c->mPrimitive.mState = IpcConnState_CONNECTED;
    set->mISet(&c, slot, nullptr, uTrue);
  }
};

class RelaySite : public ::testing::Test {
 protected:
  // Starts the site and hamgr, then sets the four server roles; a reply not beginning with ok
  // (rfind at position 0 is a prefix test) stops SetUp. No icsm is started here: ContainerReports
  // starts it itself, while the Relay tests build their connections in memory.
  void SetUp() override {
    ASSERT_TRUE(mSite.start(kRelaySite));
    ASSERT_TRUE(mSite.startHamgr());
    for (const char* c : {"status 3 ACTIVE", "status 2 STANDBY", "status 1 ACTIVE", "status 4 STANDBY"})
      ASSERT_EQ(mSite.mHa.mHamgr.cmd(c).rfind("ok", 0), 0u) << c;
    // The check confirms that ipcUtilConfig() is the store-backed IpcConfigFromScfg, the source of
    // the servers and clusters the virtual rows resolve.
    ASSERT_NE(dynamic_cast<IpcConfigFromScfg*>(ipcUtilConfig()), nullptr);
  }
  ipctest::Site mSite;
};

TEST_F(RelaySite, ReceiverTable) {
  Relay r;
  // With QMIM 1 closed, every fan-out row expects 0, 2, 3 and the row naming QMIM 1 alone fails.
  r.mConns[1].mPrimitive.mState = IpcConnState_CLOSE;  // QMIM 1
  const IpcConnWith APP = IpcConnWith_App;
  const IpcConnWith RDM = IpcConnWith_IPCRDM;
  struct Row {
    const char* name;
    IpcAddrID dest;
    IpcConnWith from;
    bool ok;
    std::vector<int> conns;
  };
  // Rows give addr(choice, host, server or cluster, block, instance). Lists are compared in order,
  // so a change in fan-out order fails a row. No row with RDM as sender ever gets connection 5 or
  // 6: what came from a relay is delivered on this host or refused. Host 253 addresses this host,
  // as the single-instance row shows.
  const Row rows[] = {
      {"inst 254: the connected instances", addr(0, 1, 9, 254), APP, true, {0, 2, 3}},
      {"one instance", addr(0, 253, 9, 2), APP, true, {2}},
      {"one closed instance", addr(0, 1, 9, 1), APP, false, {}},
      {"from a relay to host 254, block 254: this host only", addr(0, 254, 254, 254), RDM, true, {4, 0, 2, 3}},
      {"from here to host 254, QMIM 0: local and every host's relay", addr(0, 254, 9, 0), APP, true, {0, 5, 6}},
      {"from a relay to another host", addr(0, 7, 9, 0), RDM, false, {}},
      {"from here to another host", addr(0, 7, 9, 0), APP, true, {6}},
      {"host 255 from a relay", addr(0, 255, 9, 0), RDM, false, {}},
      {"host 255: no host has that relay", addr(0, 255, 9, 0), APP, false, {}},
      {"cluster all: active here, standby on host 7", addr(IpcAddrChoice_VirClustAll, 1, 9, 3), APP, true, {3, 6}},
      {"cluster all from a relay: local only", addr(IpcAddrChoice_VirClustAll, 1, 9, 3), RDM, true, {3}},
      {"cluster sby from here: forwarded", addr(IpcAddrChoice_VirClustSBy, 1, 9, 0), APP, true, {6}},
      {"every server, every block: one relay per host",
       addr(IpcAddrChoice_VirServer, 254, 254, 0), APP, true, {4, 0, 5, 6}},
      {"server 4 on host 7", addr(IpcAddrChoice_VirServer, 4, 9, 0), APP, true, {6}},
      {"server 4 from a relay", addr(IpcAddrChoice_VirServer, 4, 9, 0), RDM, false, {}},
      {"server 255", addr(IpcAddrChoice_VirServer, 255, 9, 0), APP, false, {}},
      {"cluster 255", addr(IpcAddrChoice_VirClustAct, 255, 9, 0), APP, false, {}},
      {"cluster 254 act, QMIM 2: server 3 here; servers elsewhere forwarded, once per host",
       addr(IpcAddrChoice_VirClustAct, 254, 9, 2), APP, true, {2, 5, 6}},
      {"choice 9", addr(9, 1, 9, 0), APP, false, {}},
  };
  // All rows share one Relay, so the closed QMIM 1 holds throughout and nothing else changes
  // between rows.
  for (const Row& row : rows) {
    Boolean ok = uFalse;
    EXPECT_EQ(r.receivers(row.dest, row.from, &ok), row.conns) << row.name;
    EXPECT_EQ(ok, row.ok ? uTrue : uFalse) << row.name;
  }
}

TEST_F(RelaySite, InstanceNotSpecifiedPicksOneConnectedAndAFullListStops) {
  Relay r;
  // With QMIM 0 and 3 closed, inst 255 must land on 1 or 2; over 40 calls both must show up, so a
  // rule that always picked the same connection would fail.
  r.mConns[0].mPrimitive.mState = IpcConnState_CLOSE;
  r.mConns[3].mPrimitive.mState = IpcConnState_CLOSE;
  std::vector<int> seen;
  for (int i = 0; i < 40; ++i) {
    Boolean ok = uFalse;
    std::vector<int> got = r.receivers(addr(0, 1, 9, 255), IpcConnWith_App, &ok);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0] == 1 || got[0] == 2) << got[0];
    seen.push_back(got[0]);
  }
  EXPECT_NE(std::count(seen.begin(), seen.end(), 1), 0);
  EXPECT_NE(std::count(seen.begin(), seen.end(), 2), 0);
  LogCapture log;
  Boolean ok = uFalse;
  // A fan-out to every QMIM instance with cap 2: the two connected ones fill the list exactly and
  // the lookup logs that it is full.
  EXPECT_EQ(r.receivers(addr(0, 254, 9, 254), IpcConnWith_App, &ok, 2), (std::vector<int>{1, 2}));
  EXPECT_TRUE(log.has("receiver list full (2)"));
}

// Each instance rule on its own: the relay rule needs a connected slot, the
// rule of other entities takes the first record with the address whatever
// its state; every rule appends after what the list already holds.
TEST_F(RelaySite, InstanceRulesOneByOne) {
  Relay r;
  // Closing QMIM 1 separates the relay rule, which refuses it, from the other entities' rule,
  // which returns it.
  r.mConns[1].mPrimitive.mState = IpcConnState_CLOSE;  // QMIM 1
  using Rule = Boolean (IpcEntity::*)(IpcPhysicalID, IpcConn**, xui16*, xui16);
  struct Row {
    const char* name;
    Rule rule;
    IpcPhysicalID phid;
    bool ok;
    std::vector<int> conns;
  };
  const Row rows[] = {
      {"to all: the connected instances", &IpcEntity::mFindAppConnInstToAll, ph(1, 9, 254), true, {0, 2, 3}},
      {"to all of an unknown block", &IpcEntity::mFindAppConnInstToAll, ph(1, 60, 254), false, {}},
      {"relay rule: connected slot", &IpcEntity::mFindAppConnInstSpec4Rdm, ph(1, 9, 2), true, {2}},
      {"relay rule: closed slot", &IpcEntity::mFindAppConnInstSpec4Rdm, ph(1, 9, 1), false, {}},
      {"relay rule: free slot", &IpcEntity::mFindAppConnInstSpec4Rdm, ph(1, 7, 3), false, {}},
      {"other entities' rule: closed record", &IpcEntity::mFindAppConnInstSpec4Etc, ph(1, 9, 1), true, {1}},
      {"other entities' rule: relay field ignored", &IpcEntity::mFindAppConnInstSpec4Etc, ph(1, 7, 0, 3), true, {4}},
      {"other entities' rule: none", &IpcEntity::mFindAppConnInstSpec4Etc, ph(1, 9, 7), false, {}},
      {"spec in a relay entity takes the relay rule", &IpcEntity::mFindAppConnInstSpec, ph(1, 9, 1), false, {}},
  };
  for (const Row& row : rows) {
    // conns[0] is preset to the host 7 relay with num 1, and only entries from index 1 on are
    // collected, which checks that each rule appends after the existing entry.
    IpcConn* conns[8] = {&r.mConns[6]};  // one receiver already listed
    xui16 num = 1;
    EXPECT_EQ((r.mEntity.*row.rule)(row.phid, conns, &num, 8), row.ok ? uTrue : uFalse) << row.name;
    std::vector<int> got;
    for (xui16 i = 1; i < num; ++i) got.push_back(static_cast<int>(conns[i] - r.mConns.data()));
    EXPECT_EQ(got, row.conns) << row.name;
  }
  IpcConn* conns[8];
  xui16 num = 0;
  // Inst 255 picks exactly one connection, never the closed QMIM 1.
  EXPECT_EQ(r.mEntity.mFindAppConnInstNotSpec(ph(1, 9, 255), conns, &num, 8), uTrue);
  ASSERT_EQ(num, 1u);
  EXPECT_NE(conns[0], &r.mConns[1]);
  // As an application entity, mFindAppConnInstSpec takes the other entities' rule and returns the
  // closed QMIM 1, where the last table row had the relay entity refuse it.
  r.mEntity.mChoice = IpcEntityChoice_App;
  num = 0;
  EXPECT_EQ(r.mEntity.mFindAppConnInstSpec(ph(1, 9, 1), conns, &num, 8), uTrue);
  EXPECT_EQ(conns[0], &r.mConns[1]);
}

// ---------------------------------------------------------------------------
// Printers.

TEST_F(RelaySite, RecordPrinters) {
  IpcHostInfo h;
  memset(&h, 0, sizeof(h));
  h.mHostID = 5;
  strcpy(h.mHostName, "peer5");
  h.mState = IpcHostState_AVAIL;
  EXPECT_STREQ(ipcUtilPrintShmHostInfo(&h), "host_id(5) host_name(peer5) state(AVAL) maxRdmNum(0) rdm_port[]");
  h.mMaxRdmNum = 200;  // written by another process: only 15 ports exist
  for (int c = 0; c < 15; ++c) h.mRdmPort[c] = static_cast<xui16>(31010 + c);
  // With no terminating NUL the name must print as the field's bytes only, the 16 x's expected
  // below, and nothing past them.
  memset(h.mHostName, 'x', sizeof(h.mHostName));  // no NUL
  const std::string host = ipcUtilPrintShmHostInfo(&h);
  EXPECT_NE(host.find("host_name(xxxxxxxxxxxxxxxx) "), std::string::npos) << host;
  EXPECT_NE(host.find("rdm_port[31010,31011,"), std::string::npos);
  EXPECT_NE(host.find("31024,]"), std::string::npos);

  static IpcRdmInfo rdm;
  memset(&rdm, 0, sizeof(rdm));
  rdm.mHostID = 1;
  rdm.mChID = 2;
  rdm.mState = IpcBlkState_ACTIVE;
  // With all peer entries zero only the header prints. A peer entry appears once either of its
  // states is non-zero, so 252 shows INIT for its untouched link state beside SUSP.
  EXPECT_STREQ(ipcUtilPrintShmRdmInfo(&rdm), "rdm[1,2] mb(ACTV) rem(c,b) ");
  rdm.mPeerHostRdmConnState[7] = IpcConnState_CONNECTED;
  rdm.mPeerHostRdmBlkState[7] = IpcBlkState_ACTIVE;
  rdm.mPeerHostRdmBlkState[252] = IpcBlkState_SUSP;
  EXPECT_STREQ(ipcUtilPrintShmRdmInfo(&rdm), "rdm[1,2] mb(ACTV) rem(c,b) [7](CONN,ACTV) [252](INIT,SUSP) ");

  IpcLBlkInfo l;
  memset(&l, 0, sizeof(l));
  l.mPhID = ph(1, 9, 3);
  l.mPort = 31203;
  l.mState = IpcBlkState_ACTIVE;
  // rc: lists only channels whose state is non-zero, here channels 0 and 14 once they are set.
  EXPECT_STREQ(ipcUtilPrintShmLBlkInfo(&l), "[1,9,3,QMIM ] port(31203) st(ACTV) rc: ]");
  l.mRdmChState[0] = IpcConnState_CONNECTED;
  l.mRdmChState[14] = IpcConnState_CLOSE;
  EXPECT_STREQ(ipcUtilPrintShmLBlkInfo(&l), "[1,9,3,QMIM ] port(31203) st(ACTV) rc: (0,CONN) (14,CLSE) ]");
  IpcGBlkInfo g;
  memset(&g, 0, sizeof(g));
  g.mPhID = ph(7, 99, 0);
  // 77 is no IpcBlkState and block 99 is absent from kRelaySite: the name is left blank, the state
  // prints as invalid, and the failed name lookup is logged under the local-block printer's tag.
  g.mState = static_cast<IpcBlkState>(77);
  LogCapture log;
  EXPECT_STREQ(ipcUtilPrintShmGBlkInfo(&g), "[7,99,0,     ] port(0) st(Invalid state(77)) rc: ");
  EXPECT_TRUE(log.has("<ipcUtilPrintShmLBlkInfo> xCO_BlkID2Name(99) Fail"));
}

TEST_F(RelaySite, ContainerReports) {
  // icsm formats and fills the segment app attaches to; each container printer then logs its
  // records and totals, checked line by line. hold(3) matches hosts 1, 5 and 7, and the relay line
  // shows host 1 channel 0 with the relays of hosts 5 and 7 connected and active.
  ASSERT_TRUE(mSite.startIcsm());
  ipctest::AppEntity app(1);
  app.attach();
  LogCapture log;
  ipcUtilPrintShmHostInfoArray(&app.mEntity);
  ipcUtilPrintShmRdmInfoArray(&app.mEntity);
  ipcUtilPrintShmLBlkInfoHash(&app.mEntity);
  EXPECT_TRUE(log.has("\t\tIPC Hosttem Information"));
  EXPECT_TRUE(log.has("size(42672) max(253) hold(3)"));
  EXPECT_TRUE(log.has("host_id(7) host_name(peer7) state(AVAL) maxRdmNum(1) rdm_port[31010,]"));
  EXPECT_TRUE(log.has("\t\tIPC RDM Information"));
  EXPECT_TRUE(log.has("rdm[1,0] mb(ACTV) rem(c,b) [5](CONN,ACTV) [7](CONN,ACTV) "));
  EXPECT_TRUE(log.has("size(49800) (b,e)/(67,4) hold(5)"));
  EXPECT_FALSE(log.has("Not equal key"));
  // A record whose address disagrees with its key.
  IpcLBlkInfo* rec = app.mEntity.mShm->mLookupLBlk(9, 2);
  ASSERT_NE(rec, nullptr);
  // The record stays filed under key (9, 2) while its own address now says instance 5, so the hash
  // walk reports both pairs.
  rec->mPhID.mInstID = 5;
  ipcUtilPrintShmLBlkInfoHash(&app.mEntity);
  EXPECT_TRUE(log.has("Not equal key(0x9,2) and my(0x9,5)"));
  // A null entity is only logged.
  ipcUtilPrintShmHostInfoArray(nullptr);
  EXPECT_TRUE(log.has("<ipcUtilPrintShmHostInfoArray> Invalid NULL Input"));
}

}  // namespace
