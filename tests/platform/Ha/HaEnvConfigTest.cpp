// The environment source of the HA topology, built directly (its tables
// are read at construction), and the factory's choice of source.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HaTestUtil.h"

namespace {

using hatest::EnvGuard;
using scfgtest::LogCapture;

// Each list names items; each item is read from its own prefixed variable (C_, S_, H_, V_, LS_,
// B_), as setSite shows.
const char* const kListVars[] = {"X_CLUST_L", "X_SERVER_L", "X_HOST_L", "X_VIP_L", "X_LINKSET_L", "X_BLOCK_L"};

// A clean topology environment for the life of the object.
class EnvSite : public EnvGuard {
 public:
  // Unsets every list variable, so only variables a test sets itself are read.
  EnvSite() {
    for (const char* v : kListVars) unset(v);
  }
};

// The constructor reads the environment, so each call takes a fresh snapshot; tests call it again
// after changing variables.
std::unique_ptr<HaConfigFromEnv> readEnv() { return std::unique_ptr<HaConfigFromEnv>(new HaConfigFromEnv()); }

// A two-host site: this machine (host 3) and a peer (host 4).
void setSite(EnvSite* env) {
  env->set("X_CLUST_L", "vc1 oam");
  env->set("C_vc1", "7 x 2 3 4");
  env->set("C_oam", "9 OAMS 2 5 6");
  env->set("X_SERVER_L", " vs3 vs4 vs5 vs6 lone");
  env->set("S_vs3", "3 3 2 7 9");
  env->set("S_vs4", "4 4 2 7 9");
  env->set("S_vs5", "5 3 1 9");
  env->set("S_vs6", "6 3 0");
  env->set("S_lone", "8 3 1 7");
  env->set("X_HOST_L", "peer " + scfgtest::hostName());
  env->set("H_peer", "4 1 9");
  env->set("H_" + scfgtest::hostName(), "3 2 7 9");
  env->set("X_VIP_L", "va vb vc");
  env->set("V_va", "1 10.0.0.10 255.255.255.0 9 1 2");
  env->set("V_vb", "2 10.0.0.11 255.255.255.0 7 2 1 2");
  env->set("V_vc", "3 10.0.0.12 255.255.255.0 7 0");
  env->set("X_LINKSET_L", "ls1 ls2");
  env->set("LS_ls1", "1 GI 3 10.0.0.1 255.255.255.0 2 lk0 lk1");
  env->set("LS_ls2", "2 MMG 4 10.0.1.1 255.255.255.0 0");
  env->set("X_BLOCK_L", "TORQ QMIM");
  env->set("B_TORQ", "7 30100 3");
  env->set("B_QMIM", "9 30200");
}

TEST(HaEnvConfig, ReadsEveryTableAndAnswersFromThem) {
  EnvSite env;
  setSite(&env);
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  auto cfg = readEnv();
  EXPECT_TRUE(log.has("X_INKSET_L = ls1 ls2"));
  EXPECT_TRUE(log.has("C_vc1 = 7 x 2 3 4"));
  EXPECT_TRUE(log.has("VCLUST : ID[7] Name[vc1] Type[x] VSNum[2][3:4]"));
  EXPECT_TRUE(log.has("VSERVER : ID[3] Name[vs3] HostID[3] VCID[7] BlockNum[2][7:9]"));
  EXPECT_TRUE(log.has("LinkSet : ID[1] Name[ls1] IP[10.0.0.1] Netmask[255.255.255.0] HostID[3] LinkNum[2][lk0:lk1]"));
  EXPECT_TRUE(log.has("Block : ID[7] Name[TORQ] Port[30100]"));
  EXPECT_TRUE(log.has("MyHost[" + scfgtest::hostName() + "] HostID[3]"));
  EXPECT_EQ(cfg->mIsValid, uFalse);
  EXPECT_EQ(cfg->mMyHostID, 3);

  ASSERT_EQ(cfg->mVClustNum, 2u);
  ASSERT_EQ(cfg->mVServerNum, 5u);
  EXPECT_EQ(cfg->mVServer[4].mVCID, 0);  // listed by no cluster
  EXPECT_EQ(cfg->mVServer[2].mVCID, 9);
  ASSERT_EQ(cfg->mLinkSetNum, 2u);
  EXPECT_EQ(cfg->mLinkSet[0].mType, 0x5u);
  EXPECT_EQ(cfg->mLinkSet[1].mType, 0x3u);
  EXPECT_EQ(cfg->mLinkSet[0].mIPvMode, bkIPvModeAll);
  EXPECT_STREQ(cfg->mLinkSet[0].mLinkList[1], "lk1");
  ASSERT_EQ(cfg->mBlockNum, 2u);
  EXPECT_EQ(cfg->mBlock[0].mPort, 30100);

  EXPECT_EQ(cfg->Open(), uTrue);
  EXPECT_EQ(cfg->Close(), uTrue);
  char value[HA_NAME_LEN] = "keep";
  // An unknown parameter returns uFalse and leaves the caller's buffer untouched.
  EXPECT_EQ(cfg->GetParamValue("HA_PORT", value), uFalse);
  EXPECT_STREQ(value, "keep");
  xui32 n1 = 1, n2 = 2, n3 = 3;
  cfg->GetMaxCapa(&n1, &n2, &n3);
  // The capacities do not depend on the tables (EmptyClusterListAndForeignHost gets 512 too), and
  // null pointers are accepted.
  EXPECT_EQ(n1, 512u);
  EXPECT_EQ(n2, 1024u);
  EXPECT_EQ(n3, 1024u);
  cfg->GetMaxCapa(nullptr, nullptr, nullptr);

  IpcID id;
  id.ipcid_i = 0xAA000000;
  // Writes host 3, block 7 and instance 2 into the low three bytes, so 0xAA000000 becomes
  // 0xAA030702.
  EXPECT_EQ(cfg->GetMyIpcID("TORQ", 2, &id), uTrue);
  EXPECT_EQ(id.ipcid_i, 0xAA030702u);  // the fourth byte is not written
  id.ipcid_i = 0;
  // The host byte is written before the block lookup fails, leaving 0x00030000.
  EXPECT_EQ(cfg->GetMyIpcID("NOPE", 2, &id), uFalse);
  EXPECT_EQ(id.ipcid_i, 0x00030000u);  // the host byte went first

  // A pair on one host is listed twice; a server of no cluster adds nothing.
  std::vector<HaCfgVClust> vcs(HA_CFG_MAX_VCLUST);
  // vs3 contributes cluster 7; vs5 and vs6 each contribute cluster 9; lone, with cluster 0,
  // contributes nothing.
  ASSERT_EQ(cfg->GetMyVClustList(vcs.data()), 3u);
  EXPECT_EQ(vcs[0].mVCID, 7);
  EXPECT_EQ(vcs[1].mVCID, 9);
  EXPECT_EQ(vcs[2].mVCID, 9);
  std::vector<HaCfgVIP> vips(HA_CFG_MAX_VIP);
  // VIPs are listed in cluster order: cluster 7's vb (2) and vc (3), then cluster 9's va (1) once
  // for each listing of cluster 9.
  ASSERT_EQ(cfg->GetMyVIPList(vips.data()), 4u);  // grouped by cluster, cluster 9 twice
  EXPECT_EQ(vips[0].mVIPID, 2u);
  EXPECT_EQ(vips[1].mVIPID, 3u);
  EXPECT_EQ(vips[2].mVIPID, 1u);
  EXPECT_EQ(vips[3].mVIPID, 1u);
  EXPECT_EQ(vips[0].mLinkSetNum, 2u);
  std::vector<HaCfgVServer> vss(HA_CFG_MAX_VSERVER);
  // Host 3 holds vs3, vs5, vs6 and lone; host 4 holds only vs4.
  EXPECT_EQ(cfg->GetMyVServerList(vss.data()), 4u);
  EXPECT_EQ(cfg->GetVServerList(4, vss.data()), 1u);
  std::vector<HaCfgLinkSet> lss(HA_CFG_MAX_LINKSET);
  EXPECT_EQ(cfg->GetMyLinkSet(lss.data()), 1u);
  EXPECT_EQ(cfg->GetLinkSetList(4, lss.data()), 1u);
  HaCfgLinkSet* ls = cfg->GetLinkSet(2);
  ASSERT_NE(ls, nullptr);
  // Returns a pointer into the table, the same one on every call.
  EXPECT_EQ(cfg->GetLinkSet(2), ls);
  EXPECT_EQ(cfg->GetLinkSet(99), nullptr);
  std::vector<HaCfgHost> hosts(HA_CFG_MAX_HOST);
  EXPECT_EQ(cfg->GetHostList(hosts.data()), 2u);
  xHostID hid = 0;
  EXPECT_EQ(cfg->GetHostName2ID("peer", &hid), uTrue);
  EXPECT_EQ(hid, 4);
  char name[HA_NAME_LEN];
  EXPECT_EQ(cfg->GetHostID2Name(4, name), uTrue);
  EXPECT_STREQ(name, "peer");
  EXPECT_EQ(cfg->GetHostID2Name(99, name), uFalse);
  xVClustID vc = 0;
  EXPECT_EQ(cfg->GetVClustIDByVServerID(6, &vc), uTrue);
  EXPECT_EQ(vc, 9);
  EXPECT_EQ(cfg->GetVClustIDByVServerID(8, &vc), uFalse);
  EXPECT_EQ(cfg->GetVIPList(vips.data()), 3u);
  EXPECT_EQ(cfg->GetVClust(9)->mVServer[1], 6);
  EXPECT_EQ(cfg->GetVClust(8), nullptr);
  EXPECT_EQ(cfg->GetVClustList(3, nullptr), 0u);
}

// An empty cluster list gives zero clusters, so server s has cluster 0. With this machine
// unlisted, "my" host is 0, and S_s's host 0 makes s one of its servers.
TEST(HaEnvConfig, EmptyClusterListAndForeignHost) {
  EnvSite env;
  env.set("X_CLUST_L", "");
  env.set("X_SERVER_L", "s");
  env.set("S_s", "1 0 0");
  env.set("X_HOST_L", "elsewhere");
  env.set("H_elsewhere", "5 0");
  auto cfg = readEnv();
  EXPECT_EQ(cfg->mVClustNum, 0u);
  ASSERT_EQ(cfg->mVServerNum, 1u);
  EXPECT_EQ(cfg->mVServer[0].mVCID, 0);
  EXPECT_EQ(cfg->mMyHostID, 0);  // this machine is not listed: host 0
  std::vector<HaCfgVServer> vss(HA_CFG_MAX_VSERVER);
  EXPECT_EQ(cfg->GetMyVServerList(vss.data()), 1u);  // the servers of host 0
  xui32 n = 0;
  cfg->GetMaxCapa(&n, nullptr, nullptr);
  EXPECT_EQ(n, 512u);
}

// A link-set value in the IPC reader's layout ends construction: no link
// sets, no blocks, no own host.
TEST(HaEnvConfig, LinkSetInTheOtherLayoutEndsConstruction) {
  EnvSite env;
  setSite(&env);
  // Without the type letters, "3" is read as the type; the bad type stops reading, so link sets
  // and blocks stay empty and no own host is set, while VIPs were already read.
  env.set("LS_ls1", "1 3 10.0.0.1 255.255.255.0 2 lk0 lk1");
  LogCapture log(L_MIN, APP);
  auto cfg = readEnv();
  EXPECT_TRUE(log.has("<HaConfigFromEnv> : invalid linkset type[3:3]"));
  EXPECT_EQ(cfg->mLinkSetNum, 0u);
  EXPECT_EQ(cfg->mBlockNum, 0u);
  EXPECT_EQ(cfg->mMyHostID, 0);
  EXPECT_EQ(cfg->mVIPNum, 3u);  // read before the link sets
  // A bad letter after good ones ends it the same way.
  env.set("LS_ls1", "1 GIX 3 10.0.0.1 255.255.255.0 0");
  log.clear();
  cfg = readEnv();
  EXPECT_TRUE(log.has("invalid linkset type[GIX:X]"));
  EXPECT_EQ(cfg->mLinkSetNum, 0u);
}

// Values that do not follow the layouts: each is skipped, cut or clamped
// with a line, and nothing is read past a value.
TEST(HaEnvConfig, MalformedValuesAreSkippedCutOrClamped) {
  // Each case builds one cluster list; clusters is how many were read, and vsNum is how many
  // servers the first one kept.
  const std::string longName(80, 'n');
  const std::string longAddr(60, '1');
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> vars;
    const char* line;  // expected MIN line (part)
    xui32 clusters;    // clusters read
    xui32 vsNum;       // servers of the first cluster read
  } cases[] = {
      {"absent item", {{"X_CLUST_L", "a b"}, {"C_b", "2 t 0"}}, "C_a is not set. item[a] skipped", 1, 0},
      {"missing fields", {{"X_CLUST_L", "a"}, {"C_a", "1"}}, "type missing. item skipped", 0, 0},
      {"empty value", {{"X_CLUST_L", "a"}, {"C_a", ""}}, "id missing. item skipped", 0, 0},
      {"id not a number", {{"X_CLUST_L", "a"}, {"C_a", "x1 t 0"}}, "bad id[x1]. item skipped", 0, 0},
      {"id too wide", {{"X_CLUST_L", "a"}, {"C_a", "300 t 0"}}, "bad id[300]. item skipped", 0, 0},
      {"negative id", {{"X_CLUST_L", "a"}, {"C_a", "-1 t 0"}}, "bad id[-1]. item skipped", 0, 0},
      {"count over the list", {{"X_CLUST_L", "a"}, {"C_a", "1 t 5 1 2 3 4 5"}}, "vserver[5] over 2. cut", 1, 2},
      {"fewer entries", {{"X_CLUST_L", "a"}, {"C_a", "1 t 2 1"}}, "vserver number[2] but 1 given. 1 kept", 1, 1},
      {"bad entry", {{"X_CLUST_L", "a"}, {"C_a", "1 t 2 1 z"}}, "vserver number[2] but 1 given", 1, 1},
      {"blanks around", {{"X_CLUST_L", "  a   b  "}, {"C_a", " 1  t  1  4 "}, {"C_b", "2 t 0"}}, "", 2, 1},
      {"long name", {{"X_CLUST_L", longName}, {"C_" + longName, "1 t 0"}}, "name longer than 63 characters. cut", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EnvSite env;
    for (const auto& v : c.vars) env.set(v.first, v.second);
    LogCapture log(L_MIN | L_INFO, APP);
    auto cfg = readEnv();
    EXPECT_EQ(cfg->mVClustNum, c.clusters);
    if (c.clusters > 0) {
      EXPECT_EQ(cfg->mVClust[0].mVServerNum, c.vsNum);
    }
    // An empty line means the case expects no particular log line.
    if (c.line[0] != '\0') {
      EXPECT_TRUE(log.has(c.line)) << log.text();
    }
  }

  // Texts longer than their fields are cut; counts and ids of the other
  // kinds are checked the same way.
  EnvSite env;
  env.set("X_CLUST_L", "c");
  // A 70-character type is cut to 63.
  env.set("C_c", "1 " + std::string(70, 't') + " 0");
  env.set("X_SERVER_L", "s");
  std::string blocks;
  for (int i = 0; i < 300; ++i) blocks += " 7";
  // 300 blocks are cut to 256.
  env.set("S_s", "1 2 300" + blocks);
  env.set("X_VIP_L", "v");
  // The largest 32-bit id is accepted, both addresses are cut to 46 characters, and 3 link sets
  // are cut to 2.
  env.set("V_v", "4294967295 " + longAddr + " " + longAddr + " 1 3 1 2 3");
  env.set("X_LINKSET_L", "l");
  std::string links;
  for (int i = 0; i < 14; ++i) links += " lk" + std::to_string(i) + std::string(50, 'x');
  // 14 links are cut to 12, and each long link name is cut to 46 characters.
  env.set("LS_l", "1 I 2 10.0.0.1 255.0.0.0 14" + links);
  env.set("X_BLOCK_L", "b");
  // Port 70000 is rejected, so the block table stays empty.
  env.set("B_b", "1 70000");
  LogCapture log(L_MIN, APP);
  auto cfg = readEnv();
  ASSERT_EQ(cfg->mVClustNum, 1u);
  EXPECT_EQ(std::string(cfg->mVClust[0].mType), std::string(63, 't'));
  EXPECT_TRUE(log.has("C_c type longer than 63 characters. cut"));
  ASSERT_EQ(cfg->mVServerNum, 1u);
  EXPECT_EQ(cfg->mVServer[0].mBlockNum, 256u);
  EXPECT_TRUE(log.has("S_s block[300] over 256. cut"));
  ASSERT_EQ(cfg->mVIPNum, 1u);
  EXPECT_EQ(cfg->mVIP[0].mVIPID, 4294967295u);
  EXPECT_EQ(std::string(cfg->mVIP[0].mIP), std::string(46, '1'));
  EXPECT_EQ(cfg->mVIP[0].mLinkSetNum, 2u);
  EXPECT_TRUE(log.has("V_v linkset[3] over 2. cut"));
  ASSERT_EQ(cfg->mLinkSetNum, 1u);
  EXPECT_EQ(cfg->mLinkSet[0].mLinkNum, 12u);
  EXPECT_EQ(strlen(cfg->mLinkSet[0].mLinkList[11]), 46u);
  EXPECT_TRUE(log.has("LS_l link[14] over 12. cut"));
  EXPECT_EQ(cfg->mBlockNum, 0u);
  EXPECT_TRUE(log.has("bad port[70000]. item skipped"));
}

TEST(HaEnvConfig, FullTableEndsItsList) {
  EnvSite env;
  std::string list;
  // 130 hosts against a table of 128: the last two are dropped, with one log line.
  for (int i = 0; i < 130; ++i) {
    const std::string name = "h" + std::to_string(i);
    list += name + " ";
    env.set("H_" + name, std::to_string(i) + " 0");
  }
  env.set("X_HOST_L", list);
  LogCapture log(L_MIN, APP);
  auto cfg = readEnv();
  EXPECT_EQ(cfg->mHostNum, 128u);
  EXPECT_TRUE(log.has("X_HOST_L more than 128 items. the rest is left out"));
  // EnvSite clears only the list variables, so the H_ items are removed here.
  for (int i = 0; i < 130; ++i) env.unset("H_h" + std::to_string(i));
}

// "X_CLUST_L" present, even empty, chooses the environment; the factory
// neither opens it nor looks at it.
TEST(HaEnvConfig, FactoryChoosesTheEnvironmentWhenTheClusterListExists) {
  EnvSite env;
  // An empty X_CLUST_L is enough to choose the environment source; the log shows no Scfg line, and
  // GetMaxCapa works without Open.
  env.set("X_CLUST_L", "");
  LogCapture log(L_CRIT | L_MIN, APP);
  std::unique_ptr<HaConfigBase> cfg(HaConfigFactory::makeHaConfigBase());
  ASSERT_NE(dynamic_cast<HaConfigFromEnv*>(cfg.get()), nullptr);
  EXPECT_TRUE(log.has("HaConfigFactory::makeHaConfigBase from env"));
  EXPECT_FALSE(log.has("from Scfg"));
  xui32 n = 0;
  cfg->GetMaxCapa(&n, nullptr, nullptr);
  EXPECT_EQ(n, 512u);
}

}  // namespace
