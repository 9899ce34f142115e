// The topology sources: the store-plus-HA source and the environment source
// give the same answers for one site topology (the environment built from
// the same file by the parity helper), the factory's choice, the dummy, and
// the rules of each source that the other does not share.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "../../base/Util/FreshProcess.h"
#include "IpcConfig.h"
#include "IpcTestUtil.h"

using freshprocess::inFreshProcess;
using ipctest::Site;
using scfgtest::LogCapture;

namespace {

// Every answer of a source for the questions of the parity table, one line
// per question: "<question> -> <answer>" (the answer "F" when refused).
std::string answers(IpcConfigBase* c) {
  std::ostringstream out;
  // Joins an id list with commas. The cast to unsigned makes ids of character types print as
  // numbers, not as characters.
  auto ids = [](const auto* l, xui32 n) {
    std::string v;
    for (xui32 i = 0; i < n; ++i) v += (i ? "," : "") + std::to_string(static_cast<unsigned>(l[i]));
    return v;
  };
  // One 64-byte buffer is shared by every answer that returns a name or a parameter value.
  char text[64];
  xBlockID blk = 0;
  // A refused lookup prints "F" in place of the out value, so a refusal and a value can never
  // compare equal.
  out << "BlkName2ID(TORQ) -> " << (c->BlkName2ID("TORQ", &blk) ? std::to_string(blk) : "F") << "\n";
  out << "BlkName2ID(NONE) -> " << (c->BlkName2ID("NONE", &blk) ? std::to_string(blk) : "F") << "\n";
  out << "BlkID2Name(9) -> " << (c->BlkID2Name(9, text) ? text : "F") << "\n";
  IpcID id;
  id.ipcid_i = 0;
  out << "GetMyIpcID(TORQ,1) -> " << (c->GetMyIpcID("TORQ", 1, &id) ? std::to_string(id.ipcid_i) : "F") << "\n";
  out << "HostID2Name(2) -> " << (c->HostID2Name(static_cast<xHostID>(2), text) ? text : "F") << "\n";
  // Host 3 is asked in the packed id form built by ipcIDMake, not as a plain host number.
  out << "HostID2Name(ipcid 3.7.0) -> " << (c->HostID2Name(ipcIDMake(3, 7, 0), text) ? text : "F") << "\n";
  xHostID host = 0;
  out << "HostName2ID(peer3) -> " << (c->HostName2ID("peer3", &host) ? std::to_string(host) : "F") << "\n";
  xVServerID vs = 0;
  out << "VirServerName2ID(vs-d) -> " << (c->VirServerName2ID("vs-d", &vs) ? std::to_string(vs) : "F") << "\n";
  xVClustID vc = 0;
  out << "VirClustName2ID(vc-pair) -> " << (c->VirClustName2ID("vc-pair", &vc) ? std::to_string(vc) : "F") << "\n";
  xui16 port = 0;
  out << "GetBlkID2Port(7,2) -> " << (c->GetBlkID2Port(7, &port, 2) ? std::to_string(port) : "F") << "\n";
  out << "GetBlkID2Port(2,1) -> " << (c->GetBlkID2Port(2, &port, 1) ? std::to_string(port) : "F") << "\n";
  out << "GetParamValue(IPC_IP_MODE) -> " << (c->GetParamValue("IPC_IP_MODE", text) ? text : "F") << "\n";
  xi32 n = 0;
  out << "GetInstMaxOfBlk(9) -> " << (c->GetInstMaxOfBlk(static_cast<xBlockID>(9), &n) ? std::to_string(n) : "F")
      << "\n";
  out << "GetInstMaxOfBlk(ICRD) -> " << (c->GetInstMaxOfBlk("ICRD", &n) ? std::to_string(n) : "F") << "\n";
  out << "GetInstMaxOfBlk(ph 1.7.0) -> " << (c->GetInstMaxOfBlk(ipctest::ph(1, 7, 0), &n) ? std::to_string(n) : "F")
      << "\n";
  // The same physical address with its choice switched to a virtual server. This checks that the
  // choice field changes the answer.
  IpcPhysicalID vsAddr = ipctest::ph(1, 7, 0);
  vsAddr.mChoice = IpcAddrChoice_VirServer;
  out << "GetInstMaxOfBlk(vs addr) -> " << (c->GetInstMaxOfBlk(vsAddr, &n) ? std::to_string(n) : "F") << "\n";
  xHostID hosts[IPC_CFG_MAX_HOST];
  xui32 num = 0;
  out << "GetHostList -> " << (c->GetHostList(hosts, &num) ? ids(hosts, num) : "F") << "\n";
  for (xBlockID b : {7, 12, 2})
    out << "GetHostList4BlockID(" << int(b) << ") -> " << (c->GetHostList4BlockID(b, hosts, &num) ? ids(hosts, num) : "F")
        << "\n";
  xBlockID blks[IPC_CFG_MAX_BLOCK];
  for (xHostID h : {1, 3})
    out << "GetBlockList4HostID(" << int(h) << ") -> "
        << (c->GetBlockList4HostID(h, blks, &num) ? ids(blks, num) : "F") << "\n";
  xVServerID servers[IPC_CFG_MAX_VSERVER];
  xVClustID clusters[IPC_CFG_MAX_VCLUST];
  for (xBlockID b : {7, 12}) {
    out << "GetVServerList4BlockID(" << int(b) << ") -> "
        << (c->GetVServerList4BlockID(b, servers, &num) ? ids(servers, num) : "F") << "\n";
    out << "GetVClustList4BlockID(" << int(b) << ") -> "
        << (c->GetVClustList4BlockID(b, clusters, &num) ? ids(clusters, num) : "F") << "\n";
  }
  for (xVClustID v : {1, 2, 3}) {
    out << "VirClustID2ActHostID(" << int(v) << ") -> "
        << (c->VirClustID2ActHostID(v, &host) ? std::to_string(host) : "F") << "\n";
    out << "VirClustID2SByHostID(" << int(v) << ") -> "
        << (c->VirClustID2SByHostID(v, &host) ? std::to_string(host) : "F") << "\n";
    for (IpcAddrChoice ch : {IpcAddrChoice_VirClustAct, IpcAddrChoice_VirClustSBy, IpcAddrChoice_VirClustAll,
                             IpcAddrChoice_Physical})
      // The environment answers an empty list where the store refuses: both
      // mean that the cluster has no such server.
      out << "VirClustID2VirServerID(" << int(ch) << "," << int(v) << ") -> "
          << (c->VirClustID2VirServerID(ch, v, servers, &num) && num > 0 ? ids(servers, num) : "F") << "\n";
  }
  // Server 9 is in neither source's topology, so its line shows how each source answers an unknown
  // server.
  for (xVServerID s : {1, 2, 3, 4, 5, 9}) {
    out << "VirServerID2HostID(" << int(s) << ") -> " << (c->VirServerID2HostID(s, &host) ? std::to_string(host) : "F")
        << " act " << c->IsActVirServer(s) << " sby " << c->IsSByVirServer(s) << "\n";
    out << "GetBlockList4VServerID(" << int(s) << ") -> "
        << (c->GetBlockList4VServerID(s, blks, &num) ? ids(blks, num) : "F") << "\n";
  }
  for (xHostID h : {1, 2, 3})
    out << "GetVServerList4HostID(" << int(h) << ") -> "
        << (c->GetVServerList4HostID(h, servers, &num) ? ids(servers, num) : "F") << "\n";
  out << "GetAllVServerList -> " << (c->GetAllVServerList(servers, &num) ? ids(servers, num) : "F") << "\n";
  BkIPvMode mode = bkIPvModeAll;
  // The mode is printed as the numeric enum value.
  out << "GetIpcIpMode(1) -> " << (c->GetIpcIpMode(1, &mode) ? std::to_string(mode) : "F") << "\n";
  return out.str();
}

constexpr const char* kParitySite = "param IPC_IP_MODE 4\n";

// Cluster 1 pairs servers 1 (active) and 2, cluster 3 servers 4 (active)
// and 5; cluster 2 has server 3 alone, active.
void setRoles(Site* site) {
  // Each HA manager command must answer with a reply that starts with "ok". rfind("ok", 0) == 0
  // tests that prefix.
  for (const char* c : {"status 1 ACTIVE", "status 2 STANDBY", "status 3 ACTIVE", "status 4 ACTIVE",
                        "status 5 STANDBY"})
    ASSERT_EQ(site->mHa.mHamgr.cmd(c).rfind("ok", 0), 0u) << c;
}

TEST(IpcConfig, StoreAndEnvironmentSourcesAnswerAlike) {
  Site site;
  // The site file is the shared test topology with the IP mode parameter added, so both sources
  // have a parameter to report.
  ASSERT_TRUE(site.start(std::string(ipctest::kSite) + kParitySite));
  // The HA manager must run before setRoles, because the active and standby roles come from it.
  ASSERT_TRUE(site.startHamgr());
  setRoles(&site);
  IpcConfigBase* store = ipcUtilConfig();
  // The process's first source must be the store-backed one. The environment source is built
  // separately below.
  ASSERT_NE(dynamic_cast<IpcConfigFromScfg*>(store), nullptr);
  const std::string fromStore = answers(store);

  PlsmTopo topo;
  std::string err;
  // The same topology file is loaded again to derive the environment variables, so both sources
  // describe one site.
  ASSERT_EQ(plsmTopoLoad(site.topoPath().c_str(), &topo, &err), uTrue) << err;
  // The guard puts the environment back when the test ends.
  hatest::EnvGuard env;
  for (const auto& kv : ipctest::envOfTopo(topo)) env.set(kv.first, kv.second);
  // The environment source is constructed only after every variable is set. Its field checks below
  // show that it has already read them.
  IpcConfigFromEnv fromEnv;
  EXPECT_EQ(fromEnv.mIsValid, uTrue);
  EXPECT_EQ(fromEnv.mMyHostID, 1);
  // The two sources are compared as whole texts, so any differing line fails the test.
  EXPECT_EQ(answers(&fromEnv), fromStore);
  // A few answers spelled out, so that both agreeing on nothing fails too.
  EXPECT_NE(fromStore.find("GetHostList4BlockID(7) -> 1,2\n"), std::string::npos) << fromStore;
  EXPECT_NE(fromStore.find("VirClustID2VirServerID(4,1) -> 1,2\n"), std::string::npos);
  EXPECT_NE(fromStore.find("VirClustID2VirServerID(4,2) -> 3\n"), std::string::npos);
  EXPECT_NE(fromStore.find("VirClustID2SByHostID(2) -> F\n"), std::string::npos);
  EXPECT_NE(fromStore.find("GetIpcIpMode(1) -> 2\n"), std::string::npos);
  EXPECT_NE(fromStore.find("GetBlkID2Port(7,2) -> 31102\n"), std::string::npos);
}

// The process's source is chosen at its first use and kept: the factory's
// choice is seen only in a process whose source is not made yet.
TEST(IpcConfig, FactoryChoosesTheEnvironmentWhenTheClusterListExists) {
  inFreshProcess("environment", [] {
    // The empty but present X_CLUST_L is what makes the factory pick the environment source.
    hatest::EnvGuard env;
    env.set("X_CLUST_L", "");
    LogCapture log;
    IpcConfigBase* c = ipcUtilConfig();
    auto* fromEnv = dynamic_cast<IpcConfigFromEnv*>(c);
    ASSERT_NE(fromEnv, nullptr);
    // A second call returns the same object and does not build another. The log count below
    // confirms the factory ran once.
    EXPECT_EQ(ipcUtilConfig(), c);
    EXPECT_EQ(log.count("IpcConfigFactory::makeIpcConfigBase from env"), 1);
    EXPECT_EQ(fromEnv->mVClustNum, 0u);
    xVServerID vs[2];
    // n starts at 7 so the test can see the call overwrite it with 0.
    xui32 n = 7;
    // A cluster that does not exist is answered with success and an empty list, not with a
    // refusal.
    EXPECT_EQ(c->VirClustID2VirServerID(IpcAddrChoice_VirClustAll, 4, vs, &n), uTrue);
    EXPECT_EQ(n, 0u);
  });
}

TEST(IpcConfig, WithoutStoreTheProcessKeepsTheDummy) {
  inFreshProcess("dummy", [] {
    hatest::EnvGuard env;
    // Removing X_CLUST_L keeps the factory from picking the environment, so it tries the store,
    // fails to open it, and falls back to the dummy.
    env.unset("X_CLUST_L");
    scfgtest::Keys keys;  // keys of segments that do not exist
    LogCapture log;
    IpcConfigBase* c = ipcUtilConfig();
    ASSERT_NE(dynamic_cast<IpcConfigFromDummy*>(c), nullptr);
    EXPECT_EQ(ipcUtilConfig(), c);
    // The log texts are matched exactly as the code writes them, spelling included.
    EXPECT_EQ(log.count("IpcCOnfigFromScfg::Open ScfgOpen Fail"), 1);
    EXPECT_EQ(log.count("IpcConfigFromScfg::create  config->Open() Fail"), 1);
    xBlockID b = 0;
    BkIPvMode mode = bkIPvModeAll;
    // The dummy refuses every question and leaves the out values untouched, as the unchanged mode
    // shows.
    EXPECT_EQ(c->Open(), uFalse);
    EXPECT_EQ(c->BlkName2ID("TORQ", &b), uFalse);
    EXPECT_EQ(c->GetIpcIpMode(1, &mode), uFalse);
    EXPECT_EQ(mode, bkIPvModeAll);
  });
}

TEST(IpcConfig, StoreSourceRulesOfItsOwn) {
  Site site;
  ASSERT_TRUE(site.start(std::string(ipctest::kSite) + "linkset 4 mc-h1 1 0x2 127.0.0.9\n"));
  ASSERT_TRUE(site.startHamgr());
  ASSERT_EQ(site.mHa.mHamgr.cmd("status 2 STANDBY").rfind("ok", 0), 0u);  // server 1 stays UNKNOWN
  IpcConfigBase* c = ipcUtilConfig();
  ASSERT_NE(dynamic_cast<IpcConfigFromScfg*>(c), nullptr);
  xVServerID vs[2] = {0, 0};
  xui32 n = 0;
  // With server 1 left UNKNOWN, the "all" choice lists only the standby, so the count is 1.
  ASSERT_EQ(c->VirClustID2VirServerID(IpcAddrChoice_VirClustAll, 1, vs, &n), uTrue);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(vs[0], 2);  // the standby in the first slot
  LogCapture log;
  // With no server marked active, the active choice is refused and the refusal is logged.
  EXPECT_EQ(c->VirClustID2VirServerID(IpcAddrChoice_VirClustAct, 1, vs, &n), uFalse);
  EXPECT_TRUE(log.has("VirClustIDVirServerID : choice[vir_clust_act] clustID[1] have  no virtual server"));
  EXPECT_EQ(c->VirClustID2VirServerID(IpcAddrChoice_VirServer, 1, vs, &n), uFalse);
  EXPECT_TRUE(log.has("VirClustID2VirServerID : not supported choice[vir_server]"));

  char addr[64];
  BkIPvMode mode = bkIPvModeAll;
  // The local host id gives the loop-back address in IPv4 mode.
  ASSERT_EQ(c->HostID2IpcAddr(IPC_ADDR_HOST_LOCAL, &mode, addr, sizeof(addr)), uTrue);
  EXPECT_STREQ(addr, "127.0.0.1");
  EXPECT_EQ(mode, bkIPvModeV4);
  ASSERT_EQ(c->HostID2McLocAddr(1, &mode, addr, sizeof(addr)), uTrue);
  EXPECT_STREQ(addr, "127.0.0.9");
  // The local host, 253 in the log line, has no multicast link set of its own.
  EXPECT_EQ(c->HostID2McLocAddr(IPC_ADDR_HOST_LOCAL, &mode, addr, sizeof(addr)), uFalse);
  EXPECT_TRUE(log.has("HostName2McLocAddr : hostID[253] Fail."));
  // The site file's link set for host 3 gives IPv6.
  ASSERT_EQ(c->GetIpcIpMode(3, &mode), uTrue);
  EXPECT_EQ(mode, bkIPvModeV6);
  EXPECT_EQ(c->GetIpcIpMode(3, nullptr), uFalse);
  EXPECT_EQ(c->GetIpcIpMode(99, &mode), uFalse);
  // Either log line is accepted, because which one appears depends on where the failed lookup
  // stops.
  EXPECT_TRUE(log.has("GetIpcIpMode >> scfgGetHostLinkSetIDList(99) fail") ||
              log.has("GetIpcIpMode >> can't find hostID(99)'s IPC address"))
      << log.text();
  xi32 inst = 0;
  EXPECT_EQ(c->GetInstMaxOfBlk("NONE", &inst), uFalse);
  EXPECT_TRUE(log.has("GetInstMaxOfBlk : get blockID[NONE] Fail"));
}

// The environment of one case; every other topology variable is absent.
struct EnvCase {
  std::vector<std::pair<std::string, std::string>> vars;
};

// Every topology list variable is removed first, so values from the process or from an earlier
// case cannot leak in. Only the given pairs are then set.
void setOnly(hatest::EnvGuard* env, const std::vector<std::pair<std::string, std::string>>& vars) {
  for (const char* v : {"X_CLUST_L", "X_SERVER_L", "X_HOST_L", "X_VIP_L", "X_LINKSET_L", "X_BLOCK_L", "X_PARAM_L"})
    env->unset(v);
  for (const auto& kv : vars) env->set(kv.first, kv.second);
}

TEST(IpcConfig, EnvironmentValuesAreCheckedAndBothLinkSetLayoutsRead) {
  hatest::EnvGuard env;
  setOnly(&env, {{"X_CLUST_L", "a b"},
                 {"C_a", "7 x 3 3 4 5"},      // a count above 2 is cut
                 {"C_b", "8 y 1"},            // fewer servers than its count
                 {"X_SERVER_L", "s3 s4 bad"},
                 {"S_s3", "3 1 2 9 7"},
                 {"S_s4", "4 2 0"},
                 {"S_bad", "300 1 0"},        // id beyond 8 bits: skipped
                 {"X_LINKSET_L", "ipc ha"},
                 {"LS_ipc", "1 1 127.0.0.1 255.0.0.0 1 lo"},
                 {"LS_ha", "2 GI 2 127.0.0.2 255.0.0.0 1 eth0"},
                 {"X_BLOCK_L", "TORQ OLD"},
                 {"B_TORQ", "7 30000 3"},
                 {"B_OLD", "8 30100"},        // the HA reader's two fields
                 {"X_PARAM_L", "IPC_IP_MODE SPACED"},
                 {"P_IPC_IP_MODE", "6"},
                 {"P_SPACED", "first second"}});
  LogCapture log;
  IpcConfigFromEnv c;
  // Both clusters are kept even though C_b is malformed.
  ASSERT_EQ(c.mVClustNum, 2u);
  // C_a declares 3 servers and lists 3, 4 and 5, but only 2 are kept.
  EXPECT_EQ(c.mVClust[0].mVServerNum, 2u);
  EXPECT_EQ(c.mVClust[1].mVServerNum, 0u);
  // S_bad is skipped for its id of 300, which leaves the 2 servers s3 and s4.
  ASSERT_EQ(c.mVServerNum, 2u);
  // Both servers report cluster 7, the id of C_a, which lists them.
  EXPECT_EQ(c.mVServer[0].mVCID, 7);
  EXPECT_EQ(c.mVServer[1].mVCID, 7);
  // LS_ha has an extra token in its second field and LS_ipc does not. Both layouts still yield
  // host, address and link name.
  ASSERT_EQ(c.mLinkSetNum, 2u);
  EXPECT_EQ(c.mLinkSet[0].mHostID, 1);
  EXPECT_STREQ(c.mLinkSet[0].mLinkList[0], "lo");
  EXPECT_EQ(c.mLinkSet[1].mHostID, 2);
  EXPECT_STREQ(c.mLinkSet[1].mHostIP, "127.0.0.2");
  EXPECT_STREQ(c.mLinkSet[1].mLinkList[0], "eth0");
  ASSERT_EQ(c.mBlockNum, 2u);
  xi32 n = -1;
  // B_OLD gives only id and port, so its instance maximum reads as 0.
  ASSERT_EQ(c.GetInstMaxOfBlk("OLD", &n), uTrue);
  EXPECT_EQ(n, 0);
  char value[64];
  // P_SPACED is "first second", but only the first word is returned as the value.
  ASSERT_EQ(c.GetParamValue("SPACED", value), uTrue);
  EXPECT_STREQ(value, "first");
  BkIPvMode mode = bkIPvModeAll;
  ASSERT_EQ(c.GetIpcIpMode(1, &mode), uTrue);
  EXPECT_EQ(mode, bkIPvModeV6);
  EXPECT_TRUE(log.has("X_INKSETt_L = ipc ha"));
  EXPECT_TRUE(log.has("Block : ID[7] Name[TORQ] Port[30000] MaxInst[3]"));
  EXPECT_TRUE(log.has("bad id[300]. item skipped")) << log.text();
  // The machine is not among the hosts: host 0, lookups still answer.
  EXPECT_EQ(c.mIsValid, uFalse);
  IpcID id;
  // All bits are set beforehand so the test can see which bytes the call writes.
  id.ipcid_i = 0xFFFFFFFF;
  ASSERT_EQ(c.GetMyIpcID("TORQ", 2, &id), uTrue);
  // Traced: instance 2 goes to the lowest byte, block 7 (from B_TORQ) to the next, and host 0 (the
  // machine is not listed) to the third. The top byte keeps its 0xFF.
  EXPECT_EQ(id.ipcid_i, 0xFF000702u);  // the fourth byte is not written
  EXPECT_EQ(c.GetMyIpcID("NONE", 2, &id), uFalse);
}

TEST(IpcConfig, EnvironmentIpModeAndAddressRules) {
  struct Row {
    const char* value;  // null: no parameter
    BkIPvMode mode;
    bool minLine;
  };
  const Row rows[] = {{nullptr, bkIPvModeV4, false}, {"4", bkIPvModeV4, false}, {"6", bkIPvModeV6, false},
                      {"v6", bkIPvModeV4, true}};
  for (const Row& r : rows) {
    hatest::EnvGuard env;
    // H_h1 "1 0" makes h1 host 1. HostID2IpcAddr then returns the host's name as its address.
    std::vector<std::pair<std::string, std::string>> vars = {{"X_HOST_L", "h1"}, {"H_h1", "1 0"}};
    if (r.value != nullptr) {
      vars.push_back({"X_PARAM_L", "IPC_IP_MODE"});
      vars.push_back({"P_IPC_IP_MODE", r.value});
    }
    setOnly(&env, vars);
    LogCapture log;
    IpcConfigFromEnv c;
    BkIPvMode mode = bkIPvModeAll;
    ASSERT_EQ(c.GetIpcIpMode(1, &mode), uTrue);
    EXPECT_EQ(mode, r.mode) << (r.value ? r.value : "absent");
    EXPECT_EQ(log.has("IPC_IP_MODE["), r.minLine);
    char addr[64];
    mode = bkIPvModeAll;
    ASSERT_EQ(c.HostID2IpcAddr(1, &mode, addr, sizeof(addr)), uTrue);
    EXPECT_STREQ(addr, "h1");
    EXPECT_EQ(mode, bkIPvModeAll);  // not written
    // Host 2 is not listed, so the address lookup is refused.
    EXPECT_EQ(c.HostID2IpcAddr(2, &mode, addr, sizeof(addr)), uFalse);
  }
}

TEST(IpcConfig, EnvironmentClusterRolesAndTheClusterDumpOnEveryCall) {
  hatest::EnvGuard env;
  setOnly(&env, {{"X_CLUST_L", "one pair dup"},
                 {"C_one", "1 T 1 3"},
                 {"C_pair", "2 T 2 4 5"},
                 {"C_dup", "3 T 1 5"},  // server 5 listed again: judged by its first cluster
                 {"X_SERVER_L", "a b c d"},
                 {"S_a", "3 1 0"},
                 {"S_b", "4 2 0"},
                 {"S_c", "5 3 0"},
                 {"S_d", "6 3 0"}});
  IpcConfigFromEnv c;
  xHostID h = 0;
  // Cluster 1 lists only server 3, so it has no standby host.
  EXPECT_EQ(c.VirClustID2SByHostID(1, &h), uFalse);
  // Cluster 2 pairs servers 4 and 5. Server 4 comes first, so it is the active one, and S_b puts
  // it on host 2.
  ASSERT_EQ(c.VirClustID2ActHostID(2, &h), uTrue);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(c.IsSByVirServer(3), uFalse);
  EXPECT_EQ(c.IsActVirServer(3), uTrue);
  // Server 5 is standby because of its place in cluster 2. C_dup, where it is listed first, is not
  // consulted.
  EXPECT_EQ(c.IsSByVirServer(5), uTrue);
  EXPECT_EQ(c.IsActVirServer(5), uFalse);
  LogCapture log;
  // Server 6 belongs to no cluster, so the cluster lookup fails and is logged.
  EXPECT_EQ(c.IsActVirServer(6), uFalse);
  EXPECT_TRUE(log.has("IsActVirServer : get virtual clusterID for virtual server[6]"));
  xVServerID vs[2];
  xui32 n = 0;
  ASSERT_EQ(c.VirClustID2VirServerID(IpcAddrChoice_VirClustAll, 1, vs, &n), uTrue);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(vs[0], 3);
  ASSERT_EQ(c.VirClustID2VirServerID(IpcAddrChoice_VirClustSBy, 2, vs, &n), uTrue);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(vs[0], 5);
  // The capture starts after construction, yet it holds the dump of cluster "pair" twice. The dump
  // is therefore written again on later calls, not only when the source is constructed.
  EXPECT_EQ(log.count("VCLUST : ID[2] Name[pair] Type[T] VSNum[2][4:5]"), 2);
  xVClustID vcs[IPC_CFG_MAX_VCLUST];
  // A block that no source lists is answered with success and an empty cluster list.
  ASSERT_EQ(c.GetVClustList4BlockID(9, vcs, &n), uTrue);
  EXPECT_EQ(n, 0u);
}

}  // namespace
