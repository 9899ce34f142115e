// The configuration-store source of the HA topology against a store that
// plsm built from each test's topology, and the dummy the factory falls
// back to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HaTestUtil.h"

namespace {

using hatest::Site;
using scfgtest::LogCapture;

// This machine (host 1) and a peer (host 2): three clusters, six servers,
// four VIPs. Cluster 2 has both servers on this host.
const char* const kSite =
    "host 1 @local subsys=1\n"
    "host 2 peer subsys=2\n"
    "subsys 1 CSCF blocks=7,9\n"
    "subsys 2 PLATFORM blocks=9,11\n"
    "block 7 TORQ maxinst=3 portbase=30100\n"
    "block 9 QMIM ports=30200\n"
    "block 11 OAMA ports=30300\n"
    "inst 1 7 0\n"
    "param EMPTY_PARAM\n"
    "param HA_LINK_INTERVAL 5\n"
    "linkset 1 mc-lan 1 0x2 127.0.0.2 mask=255.0.0.0\n"
    "linkset 2 ipc-lan 1 0x6 127.0.0.1 mask=255.0.0.0 links=lo,eth0\n"
    "linkset 3 peer-lan 2 0x4 ::1 ipv=6\n"
    "vserver 1 vs-a 1 subsys=1\n"
    "vserver 2 vs-b 2 subsys=1\n"
    "vserver 3 vs-c 1 subsys=1,2\n"
    "vserver 4 vs-d 1 subsys=2\n"
    "vserver 5 vs-e 2 subsys=2\n"
    "vserver 6 vs-f 2\n"
    "vcluster 1 vc-cscf type=ACT_STBY vservers=1,2\n"
    "vcluster 2 vc-both type=ACT_STBY vservers=3,4\n"
    "vcluster 3 vc-oam type=OAMS vservers=5\n"
    "vip 1 vip-a 1 10.0.0.10 mask=255.255.255.0 linksets=2\n"
    "vip 2 vip-b 1 10.0.0.11 linksets=1,2\n"
    "vip 3 vip-c 2 ::10 ipv=6\n"
    "vip 4 vip-d 3 10.0.0.13\n";

// Each test of the fixture starts the site of kSite first; mSite then holds the port and segment
// key the assertions compare against.
class HaScfgConfig : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(mSite.start(kSite)); }
  Site mSite;
};

// kSite holds 3 clusters, 6 servers and 4 VIPs, so the capacities read 4, 7 and 5, one more than
// each count.
TEST_F(HaScfgConfig, CapacitiesAreTheRecordsHeldPlusOne) {
  HaConfigBase* cfg = haUtilConfig();
  ASSERT_NE(dynamic_cast<HaConfigFromScfg*>(cfg), nullptr);
  EXPECT_EQ(cfg->mIsValid, uTrue);
  EXPECT_EQ(cfg->mMyHostID, 1);
  xui32 vc = 0, vs = 0, vip = 0;
  cfg->GetMaxCapa(&vc, &vs, &vip);
  EXPECT_EQ(vc, 4u);
  EXPECT_EQ(vs, 7u);
  EXPECT_EQ(vip, 5u);
  // vc is preset to 100 so the check proves the call overwrites it; null for the other two outputs
  // is accepted.
  vc = 100;
  cfg->GetMaxCapa(&vc, nullptr, nullptr);
  EXPECT_EQ(vc, 4u);
  EXPECT_EQ(haUtilConfig(), cfg);  // one source per process
}

TEST_F(HaScfgConfig, AnswersFromTheStoreWithBlocksFromSubsystems) {
  HaConfigBase* cfg = haUtilConfig();
  std::vector<HaCfgVServer> vss(HA_CFG_MAX_VSERVER);
  // Host 1 carries servers 1, 3 and 4. vs-c is in subsystems 1 and 2, so its blocks are 7,9
  // followed by 9,11, and the repeated 9 is kept.
  ASSERT_EQ(cfg->GetVServerList(1, vss.data()), 3u);
  EXPECT_STREQ(haCfgVServer2Str(&vss[1]), "vserverID[3] name[vs-c] vclustID[2] hostID[1] blknum[4] blkList[7,9,9,11]");
  // Host 2 carries servers 2, 5 and 6. vs-f is in no cluster and no subsystem, so it shows cluster
  // 0 and no blocks.
  ASSERT_EQ(cfg->GetVServerList(2, vss.data()), 3u);
  EXPECT_STREQ(haCfgVServer2Str(&vss[2]), "vserverID[6] name[vs-f] vclustID[0] hostID[2] blknum[0] blkList[]");
  EXPECT_EQ(cfg->GetMyVServerList(vss.data()), 3u);

  // Cluster 2 stands twice on this host and is listed once.
  std::vector<HaCfgVClust> vcs(HA_CFG_MAX_VCLUST);
  // Host 1's servers sit in cluster 1 (server 1) and cluster 2 (servers 3 and 4). That gives two
  // entries, not three.
  ASSERT_EQ(cfg->GetMyVClustList(vcs.data()), 2u);
  EXPECT_STREQ(haCfgVClust2Str(&vcs[0]), "vclustID[1] name[vc-cscf] type[ACT_STBY] vsnum[2] vsList[1,2]");
  EXPECT_EQ(vcs[1].mVCID, 2);
  // Host 2's servers give cluster 1 (server 2) and cluster 3 (server 5); server 6 adds nothing.
  ASSERT_EQ(cfg->GetVClustList(2, vcs.data()), 2u);  // server 6 has no cluster
  EXPECT_EQ(vcs[1].mVCID, 3);

  std::vector<HaCfgVIP> vips(HA_CFG_MAX_VIP);
  // vip-b has no mask= in kSite, so its netmask is empty.
  ASSERT_EQ(cfg->GetVIPList(vips.data()), 4u);
  EXPECT_STREQ(haCfgVIP2Str(&vips[1]),
               "name[vip-b] vclustIP[10.0.0.11] netmask[] vclustID[1] linksetnum[2] linksetlist[1,2]");
  EXPECT_EQ(vips[2].mIPvMode, bkIPvModeV6);
  // VIPs of this host's clusters 1 and 2 are ids 1, 2 and 3; vip-d of cluster 3 is left out.
  ASSERT_EQ(cfg->GetMyVIPList(vips.data()), 3u);
  EXPECT_EQ(vips[2].mVIPID, 3u);

  std::vector<HaCfgHost> hosts(HA_CFG_MAX_HOST);
  ASSERT_EQ(cfg->GetHostList(hosts.data()), 2u);
  EXPECT_STREQ(haCfgHost2Str(&hosts[1]), "name[peer] hostID[2] blkNum[2] blkIDList[9,11]");

  std::vector<HaCfgLinkSet> lss(HA_CFG_MAX_LINKSET);
  // Host 1 holds link sets 1 and 2; the second keeps the 0x6 type from its line.
  ASSERT_EQ(cfg->GetMyLinkSet(lss.data()), 2u);
  EXPECT_EQ(lss[1].mType, 0x6u);
  EXPECT_STREQ(haCfgLinkSet2Str(&lss[1]),
               "name[ipc-lan] hostIP[127.0.0.1] netmask[255.0.0.0] hostID[1] linknum[2] linklist[lo,eth0]");
  EXPECT_EQ(cfg->GetLinkSetList(2, lss.data()), 1u);
  // GetLinkSet hands back the same record on every call, filled anew each time. After the second
  // call, a shows set 3 too, so a returned pointer holds only until the next lookup.
  HaCfgLinkSet* a = cfg->GetLinkSet(1);
  HaCfgLinkSet* b = cfg->GetLinkSet(3);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);  // one record of the source, holding the second
  EXPECT_STREQ(b->mName, "peer-lan");
  EXPECT_EQ(cfg->GetLinkSet(70000), nullptr);

  IpcID id;
  // The sentinel shows that a failed lookup leaves the output untouched.
  id.ipcid_i = 0x55555555;
  EXPECT_EQ(cfg->GetMyIpcID("NOPE", 1, &id), uFalse);
  EXPECT_EQ(id.ipcid_i, 0x55555555u);
  // The id combines host 1, TORQ's block 7 and the instance passed.
  EXPECT_EQ(cfg->GetMyIpcID("TORQ", 2, &id), uTrue);
  EXPECT_EQ(id.ipcid_i, ipcIDMake(1, 7, 2).ipcid_i);
  xBlockID blk = 0;
  EXPECT_EQ(cfg->GetBlockName2ID("OAMA", &blk), uTrue);
  EXPECT_EQ(blk, 11);
  xHostID host = 0;
  EXPECT_EQ(cfg->GetHostName2ID("peer", &host), uTrue);
  EXPECT_EQ(host, 2);
  char name[HA_NAME_LEN];
  EXPECT_EQ(cfg->GetHostID2Name(2, name), uTrue);
  EXPECT_STREQ(name, "peer");
  xVClustID vc = 0;
  EXPECT_EQ(cfg->GetVClustIDByVServerID(4, &vc), uTrue);
  EXPECT_EQ(vc, 2);
  // value starts non-empty so the check sees it replaced by the port the site was given.
  char value[HA_NAME_LEN] = "x";
  EXPECT_EQ(cfg->GetParamValue("HA_PORT", value), uTrue);
  EXPECT_EQ(std::to_string(mSite.mPort), value);
  EXPECT_EQ(cfg->GetParamValue("NO_SUCH_PARAM", value), uFalse);
  EXPECT_EQ(cfg->Open(), uTrue);  // repeated: the store stays attached
}

// The manager's address and port, the segment key, the link interval and
// link sets by id, from the store.
TEST_F(HaScfgConfig, Utilities) {
  BkIPvMode mode = bkIPvModeAll;
  char host[HA_HOST_NAME_LEN] = "";
  xui16 port = 0;
  xui32 conns = 0;
  haUtilGetConnInfo(&mode, host, &port, &conns);
  EXPECT_EQ(port, mSite.mPort);
  EXPECT_EQ(conns, 32u);
  if (hatest::managerFamily() == AF_INET6) {
    EXPECT_STREQ(host, "localhost6");
    EXPECT_EQ(mode, bkIPvModeV6);
  } else {
    EXPECT_STREQ(host, "localhost");
    EXPECT_EQ(mode, bkIPvModeV4);
  }
  haUtilGetConnInfo(nullptr, nullptr, nullptr, nullptr);
  key_t key = 0;
  haUtilGetShmKey(&key);
  EXPECT_EQ(key, mSite.mHaKey);
  haUtilGetShmKey(nullptr);
  xui32 interval = 0;
  // kSite's HA_LINK_INTERVAL of 5 comes back as 5000.
  haUtilGetLinkInfo(&interval);
  EXPECT_EQ(interval, 5000u);
  HaCfgLinkSet* ls = nullptr;
  haUtilGetLinkList(2, &ls);
  ASSERT_NE(ls, nullptr);
  EXPECT_STREQ(ls->mName, "ipc-lan");
  // An absent link set sets ls to null rather than leaving the earlier pointer.
  haUtilGetLinkList(9, &ls);
  EXPECT_EQ(ls, nullptr);
}

// A port parameter that is no port number gives the default, with a line.
TEST(HaScfgConfigPort, UnusablePortGivesTheDefault) {
  // Each text fails as a port in its own way: above 65535, zero, trailing letters, negative. Each
  // gets a fresh Site.
  for (const char* text : {"70000", "0", "12ab", "-5"}) {
    SCOPED_TRACE(text);
    Site site;
    site.mPortParam = text;
    ASSERT_TRUE(site.start(kSite));
    LogCapture log(L_MIN, APP);
    xui16 port = 0;
    haUtilGetConnInfo(nullptr, nullptr, &port, nullptr);
    EXPECT_EQ(port, HA_DEFAULT_PORT);
    EXPECT_TRUE(log.has(std::string("parameter HA_PORT value(") + text + ") is not usable. default taken"));
    xui32 interval = 0;
    haUtilGetLinkInfo(&interval);
    // Only the port parameter is replaced, so the interval is still read from kSite.
    EXPECT_EQ(interval, 5000u);
  }
}

// Records the store holds beyond what the HA records carry are cut, each
// cut with a line; lists stop at the caller's room.
TEST(HaScfgConfigLimits, StoreRecordsBeyondTheRecordsAreCut) {
  std::string topo =
      "host 1 @local subsys=1,2\n"
      "subsys 1 A blocks=";
  // Subsystem 1 holds blocks 1..200 and subsystem 2 holds 101..200. Server big is in both, so 300
  // blocks are gathered. Kept in that order and cut to 256, the last kept is the 56th of subsystem
  // 2: 101 + 55 = 156.
  for (int b = 1; b <= 200; ++b) topo += (b > 1 ? "," : "") + std::to_string(b);
  topo += "\nsubsys 2 B blocks=";
  for (int b = 101; b <= 200; ++b) topo += (b > 101 ? "," : "") + std::to_string(b);
  topo += "\nvserver 1 big 1 subsys=1,2\nvcluster 1 vc type=T vservers=1\n";
  // Sixty characters overrun the 46-character address and link fields.
  const std::string longText(60, 'a');
  topo += "linkset 1 ls 1 0x4 127.0.0.1 links=" + longText + ",lo\n";
  topo += "vip 1 vip-long 1 " + longText + " mask=" + longText + " linksets=1,1,1\n";
  // VIP 1 plus VIPs 2..600 make 600 records, more than the 512 the caller's array holds.
  for (int v = 2; v <= 600; ++v) topo += "vip " + std::to_string(v) + " v" + std::to_string(v) + " 1 10.0.0.1\n";
  Site site;
  ASSERT_TRUE(site.start(topo));
  HaConfigBase* cfg = haUtilConfig();
  LogCapture log(L_MIN, APP);

  std::vector<HaCfgVServer> vss(HA_CFG_MAX_VSERVER);
  ASSERT_EQ(cfg->GetVServerList(1, vss.data()), 1u);
  EXPECT_EQ(vss[0].mBlockNum, 256u);
  EXPECT_EQ(vss[0].mBlockID[255], 156);
  EXPECT_TRUE(log.has("SetVServer : record[1] more than 256 blocks gathered. cut"));

  std::vector<HaCfgVIP> vips(HA_CFG_MAX_VIP);
  ASSERT_EQ(cfg->GetVIPList(vips.data()), 512u);
  EXPECT_TRUE(log.has("GetVIPList : more records than the room of 512. the rest is left out"));
  EXPECT_EQ(std::string(vips[0].mIP), std::string(46, 'a'));
  EXPECT_EQ(std::string(vips[0].mNetmask), std::string(46, 'a'));
  // linksets=1,1,1 lists three entries; only two fit.
  EXPECT_EQ(vips[0].mLinkSetNum, 2u);
  EXPECT_TRUE(log.has("SetVClustIP : vip[1] address longer than 46 characters. cut"));
  EXPECT_TRUE(log.has("SetVClustIP : vip[1] linkset number[3] over 2. cut"));

  std::vector<HaCfgLinkSet> lss(HA_CFG_MAX_LINKSET);
  ASSERT_EQ(cfg->GetMyLinkSet(lss.data()), 1u);
  EXPECT_EQ(std::string(lss[0].mLinkList[0]), std::string(46, 'a'));
  // Cutting the long first link leaves the second one whole.
  EXPECT_STREQ(lss[0].mLinkList[1], "lo");

  // Counts that only a damaged store can hold are bounded by their arrays.
  VClusInfo vc;
  ASSERT_EQ(gShmMng.mGetVClusInfo(1, &vc), uTrue);
  vc.mVServIDList.mCnt = 7;
  ASSERT_EQ(gShmMng.mSetVClusInfo(vc, uTrue), uTrue);
  LinkSet ls;
  ASSERT_EQ(gShmMng.mGetLinkSet(1, &ls), uTrue);
  ls.mLinkList.mCnt = 200;
  memset(ls.mHostIP, '9', sizeof(ls.mHostIP));  // no NUL within the field
  ASSERT_EQ(gShmMng.mSetLinkSet(ls, uTrue), uTrue);
  // Cleared so the cut lines checked below come only from the rereads that follow.
  log.clear();
  HaCfgVClust* got = static_cast<HaConfigFromScfg*>(cfg)->GetVClust(1);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->mVServerNum, 2u);
  EXPECT_TRUE(log.has("SetVClust : vcluster[1] vserver number[7] over 2. cut"));
  HaCfgLinkSet* l = cfg->GetLinkSet(1);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->mLinkNum, 12u);
  // The unterminated field is read as at most 46 characters.
  EXPECT_EQ(std::string(l->mHostIP), std::string(46, '9'));
  EXPECT_TRUE(log.has("SetLinkSet : linkset[1] link number[200] over 12. cut"));
}

// A store without this machine's host: the factory deletes the store source
// and gives the dummy, and the store the process attached earlier stays
// attached.
TEST(HaScfgConfigDummy, FailedOpenGivesTheDummyAndKeepsTheStore) {
  scfgtest::Keys keys;
  scfgtest::TempDir dir;
  scfgtest::Plsm plsm;
  // The store names only host 2, so this machine finds no host of its own there.
  ASSERT_TRUE(plsm.start(dir.write("t.topo", "host 2 elsewhere\nshmkey HA_SHMKEY 0x1234\n"), keys.plsm()));
  // The store is reopened here so the process holds it before the factory runs; the test then
  // checks the failed source leaves it open.
  if (scfgIsOpen() == uTrue) scfgClose();
  ASSERT_EQ(scfgOpen(), scfgRtnSucc);
  {
    LogCapture log(L_MIN | L_CRIT, APP);
    std::unique_ptr<HaConfigBase> cfg(HaConfigFactory::makeHaConfigBase());
    ASSERT_NE(dynamic_cast<HaConfigFromDummy*>(cfg.get()), nullptr);
    EXPECT_TRUE(log.has("HaConfigFactory : makeHaConfigBase from Scfg"));
    EXPECT_TRUE(log.has("Open() : ScfgSHMMng->mGetMyHostID() Fail"));
    EXPECT_TRUE(log.has("HaConfigFromScfg::create  config->Open() Fail"));
    EXPECT_EQ(cfg->mIsValid, uFalse);
  }
  // Deleting the store source did not close the store the process opened.
  EXPECT_EQ(scfgIsOpen(), uTrue);
  xui32 key = 0;
  EXPECT_EQ(scfgGetShmKey("HA_SHMKEY", &key), scfgRtnSucc);
  EXPECT_EQ(key, 0x1234u);
  // Closed and stopped here, as the later dummy test needs no store under its keys.
  scfgClose();
  plsm.stop();
}

// No store at all: three lines, and the dummy refuses everything.
TEST(HaScfgConfigDummy, NoStoreGivesTheDummy) {
  scfgtest::Keys keys;  // nothing under these keys
  // Closed first so the factory must open the store itself and fail.
  if (scfgIsOpen() == uTrue) scfgClose();
  LogCapture log(L_MIN | L_CRIT | L_WARN, 0xFFFFFFFF);
  std::unique_ptr<HaConfigBase> cfg(HaConfigFactory::makeHaConfigBase());
  ASSERT_NE(dynamic_cast<HaConfigFromDummy*>(cfg.get()), nullptr);
  // Each line appears exactly once, so the failed open is not retried.
  EXPECT_EQ(log.count("HaConfigFromShm() : scfgOpen Fail. err[1:FAIL]"), 1);
  EXPECT_EQ(log.count("Open() : First create HaConfigFromShm()"), 1);
  EXPECT_EQ(log.count("HaConfigFromScfg::create  config->Open() Fail"), 1);
  log.clear();
  xui32 a = 11, b = 12, c = 13;
  cfg->GetMaxCapa(&a, &b, &c);
  // 11 + 12 + 13 = 36: the dummy leaves every output as it was.
  EXPECT_EQ(a + b + c, 36u);
  EXPECT_EQ(cfg->Open(), uFalse);
  IpcID id;
  id.ipcid_i = 9;
  EXPECT_EQ(cfg->GetMyIpcID("TORQ", 0, &id), uFalse);
  EXPECT_EQ(id.ipcid_i, 9u);
  std::vector<HaCfgVClust> vcs(HA_CFG_MAX_VCLUST);
  EXPECT_EQ(cfg->GetMyVClustList(vcs.data()), 0u);
  EXPECT_EQ(cfg->GetLinkSet(1), nullptr);
  char v[HA_NAME_LEN];
  EXPECT_EQ(cfg->GetParamValue("HA_PORT", v), uFalse);
  // Cleared after the factory's lines, so any text here would be the dummy's own.
  EXPECT_EQ(log.text(), "");  // the dummy logs nothing
}

}  // namespace
