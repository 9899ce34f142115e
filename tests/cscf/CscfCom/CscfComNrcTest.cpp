// The routing controller's send over real IPC on a one-host site of
// processes on 127.0.0.1: plsm, hamgr (cluster 1 of server 1, active),
// icsm in its network role, one icrd relay and four nrcm processes as
// instances 0 to 3 of block "NRCM"; this process is TORQ instance 0. Every
// message is checked where it arrives: the nrcm instance that printed it,
// the first body word and the destination word as sent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <signal.h>

#include "BkCTCPTestUtil.h"
#include "BkTestWorld.h"
#include "CcIpc.h"
#include "CcNrcApp.h"
#include "Ha.h"
#include "IpcDest.h"
#include "IpcTestUtil.h"
#include "CscfComTestUtil.h"

namespace {

constexpr int kInstances = 4;

// Messages that reach this process (TORQ/0): id and body.
std::vector<std::pair<xui32, std::string>> g_inbox;
void keep(IpcEntity*, IpcConn*, IpcMsg* m, void*) {
  g_inbox.push_back({m->mHead.mMsgID, std::string(reinterpret_cast<char*>(m->mBody), m->mHead.mBodyLen)});
}
constexpr xui32 kNrcm = 10;
constexpr xui32 kOther = 0x01950E2F;  // a message to NRCM that is no routing request

IpcMsgHandler kNoRows[] = {{nullptr, 0, nullptr, nullptr}};

// Four consecutive free ports from a base; 0 if none.
unsigned short portQuad() {
  for (int i = 0; i < 50; ++i) {
    const unsigned short a = ipctest::portPair();
    if (a == 0 || a > 65000) continue;
    bkt::Fd s(socket(AF_INET, SOCK_STREAM, 0));
    bool free = true;
    for (int k = 2; k < 4 && free; ++k) {
      bkt::Fd t(socket(AF_INET, SOCK_STREAM, 0));
      sockaddr_in sa{};
      sa.sin_family = AF_INET;
      sa.sin_port = htons(static_cast<unsigned short>(a + k));
      sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      free = bind(t.fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0;
    }
    if (free) return a;
  }
  return 0;
}

// A field "key=value" of one of nrcm's lines.
std::string field(const std::string& line, const std::string& key) {
  size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  at += key.size() + 2;
  return line.substr(at, line.find(' ', at) - at);
}

class NrcSite : public ::testing::Test {
 protected:
  void SetUp() override {
    mWorld = bkTestMainWorld();
    const unsigned short sm = bkt::freePort(), rd = bkt::freePort(), app = bkt::freePort(), nr = portQuad(),
                         cdh = bkt::freePort();
    ASSERT_NE(nr, 0);
    const std::string topo = "host 1 @local subsys=1\n"
                             "subsys 1 CSCF blocks=6,7,10\n"
                             "block 6 LCDH maxinst=1 ports=" + std::to_string(cdh) + "\n"
                             "block 1 ICSM maxinst=1 ports=" + std::to_string(sm) + "\n"
                             "block 2 ICRD maxinst=1 ports=" + std::to_string(rd) + "\n"
                             "block 7 TORQ maxinst=1 ports=" + std::to_string(app) + "\n"
                             "block 10 NRCM maxinst=" + std::to_string(mMaxInst) + " portbase=" +
                             std::to_string(nr) + "\n"
                             "inst 1 1 0\ninst 1 2 0\ninst 1 6 0\ninst 1 7 0\n"
                             "inst 1 10 0\ninst 1 10 1\ninst 1 10 2\ninst 1 10 3\n"
                             "linkset 1 ipc-h1 1 0x4 127.0.0.2\n"
                             "vserver 1 vs-a 1 subsys=1\n"
                             "vcluster 1 vc-cscf type=ACT_STBY vservers=1\n"
                             "shmkey CSCF_SYS_PARAM_SHMKEY " + std::to_string(mKeys.mNew()) + "\n" +
                             cctest::segKeys(mKeys.mNew(), mKeys.mNew());
    ASSERT_TRUE(mSite.start(topo));
    ASSERT_TRUE(mSite.startHamgr());
    ASSERT_EQ(mSite.mHa.mHamgr.cmd("status 1 ACTIVE").rfind("ok", 0), 0u);
    ASSERT_TRUE(mSite.startIcsmNet()) << mSite.mIcsm.mReady;
    const std::string key = std::to_string(mSite.mHa.mKeys.plsm());
    ASSERT_TRUE(mRelay.start(ICRD_PATH, {"-i", "0", "-k", key}, "icrd ready"));
    for (int k = 0; k < kInstances; ++k)
      ASSERT_TRUE(mNrcm[k].start(NRCM_PATH, {"-k", key, "-i", std::to_string(k)}, "nrcm ready")) << k;
    char blk[] = "TORQ";
    ASSERT_EQ(ipcInit(mWorld, blk, 0, kNoRows, nullptr, IpcEntityChoice_App, &mIpc), ipcRtn_SUCCESS);
    g_inbox.clear();
    ipcSetUnknownMsgMon(keep);
    ASSERT_TRUE(run([&] { return mIpc->mIsComplete == uTrue; }, 8000));
    for (int k = 0; k < kInstances; ++k)
      ASSERT_TRUE(ipctest::routable(mWorld, mIpc, ipcPhAddr(1, kNrcm, static_cast<xui32>(k)))) << k;
    // The probes are no routing messages: start counting after them.
    ASSERT_TRUE(run([&] {
      for (int k = 0; k < kInstances; ++k)
        if (mNrcm[k].count("msg ") == 0) return false;
      return true;
    }));
    for (int k = 0; k < kInstances; ++k) mSeen[k] = mNrcm[k].count("msg ");
    ccNrcAppReset();
  }
  void TearDown() override {
    ccNrcAppReset();
    if (mIpc != nullptr) ipcTerm(mIpc);
    bkt::runFor(mWorld, 20);
    for (auto& n : mNrcm) n.stop();
    mRelay.stop();
    mSite.stop();
  }
  bool run(const std::function<bool()>& pred, int ms = 5000) { return bkt::runUntil(mWorld, pred, ms); }

  // Fills g_IpcMsg as a routing request of the context whose low word is
  // `word` and sends it.
  Boolean sendRequest(xui32 word) {
    memset(g_IpcMsg->mBody, 0, CSCF_TRAN_RQ_SIZE);
    const uint64_t callId = (uint64_t{0xABCD} << 32) | word;
    memcpy(g_IpcMsg->mBody, &callId, sizeof(callId));
    return nrcAppSend(CSCF_rqTran, CSCF_TRAN_RQ_SIZE, nullptr);
  }
  Boolean sendOther(xui32 word) {
    static IpcMsg m;
    memcpy(m.mBody, &word, sizeof(word));
    return nrcAppSend(kOther, 4, &m);
  }
  // The instance that printed the next message and its line (-1 when none
  // arrived within the wait).
  int next(std::string* line) {
    int who = -1;
    run([&] {
      for (int k = 0; k < kInstances; ++k)
        if (mNrcm[k].count("msg ") > mSeen[k]) {
          who = k;
          return true;
        }
      return false;
    });
    if (who < 0) return -1;
    *line = mNrcm[who].with("msg ")[mSeen[who]++];
    return who;
  }

  shmtest::KeyGuard mKeys;
  ipctest::Site mSite;
  scfgtest::ToolProc mRelay;
  scfgtest::ToolProc mNrcm[kInstances];
  size_t mSeen[kInstances] = {};
  BkWorld* mWorld = nullptr;
  IpcEntity* mIpc = nullptr;
  // The block's instance count in the store; instances 0 to 3 exist.
  int mMaxInst = kInstances;
};

// A block whose count names a fifth instance that no host runs.
class NrcSiteGap : public NrcSite {
 protected:
  NrcSiteGap() { mMaxInst = 5; }
};

TEST_F(NrcSite, RequestsGoByContextOthersInTurn) {
  struct Step {
    bool mRequest;
    xui32 mWord;
    int mInstance;
  };
  // The first request of context ...0D goes to 13 mod 4 = 1; the turn goes
  // on from the instance a request used last.
  const Step steps[] = {{true, 13, 1}, {false, 0x77, 2}, {false, 0x78, 3}, {false, 0x79, 0},
                        {true, 6, 2},  {true, 6, 2},     {false, 0x7A, 3}, {true, 0xFFFFFFFF, 3}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.mWord);
    ASSERT_EQ(s.mRequest ? sendRequest(s.mWord) : sendOther(s.mWord), uTrue);
    std::string line;
    ASSERT_EQ(next(&line), s.mInstance) << line;
    char want[16];
    snprintf(want, sizeof(want), "%08X", s.mWord);
    EXPECT_EQ(field(line, "word"), want);
    EXPECT_EQ(field(line, "id"), s.mRequest ? "01950E2E" : "01950E2F");
    EXPECT_EQ(field(line, "len"), s.mRequest ? "3320" : "4");
    // Active side of cluster 1, relay left to the IPC layer, NRCM's block id.
    snprintf(want, sizeof(want), "2F010A%02X", s.mInstance);
    EXPECT_EQ(field(line, "dst"), want);
    EXPECT_EQ(field(line, "src").substr(2), "010700");  // this process, TORQ/0 on host 1
  }
}

TEST_F(NrcSiteGap, ARefusedFirstTryGoesToAnyInstance) {
  // Context ...09 names instance 9 mod 5 = 4, which has no route: the send
  // goes out again with instance 255 and lands on an instance that has one.
  scfgtest::LogCapture log;
  ASSERT_EQ(sendRequest(9), uTrue);
  std::string line;
  const int who = next(&line);
  ASSERT_GE(who, 0);
  char want[16];
  snprintf(want, sizeof(want), "2F010A%02X", who);  // the instance the IPC layer chose
  EXPECT_EQ(field(line, "dst"), want);
  EXPECT_EQ(field(line, "word"), "00000009");
  EXPECT_FALSE(log.has("<nrcAppSend> Fail"));
  // The turn goes on from 4 and wraps to 0.
  ASSERT_EQ(sendOther(1), uTrue);
  ASSERT_EQ(next(&line), 0);

  // Without the relay nothing can leave: both tries are refused.
  mRelay.stop();
  ASSERT_TRUE(run([&] { return ipcUtilIsDestOK(mIpc, ipcPhAddr(1, kNrcm, 0)) != uTrue; }, 8000));
  EXPECT_EQ(sendOther(2), uFalse);
  EXPECT_TRUE(log.has("<nrcAppSend> Fail vc(1) blk(10) msgID(1950e2f)"));
}

TEST_F(NrcSite, AFailedClusterLookupPinsClusterTwoFiftyFour) {
  // Without the HA client the cluster of NRCM cannot be listed: every send
  // goes to cluster 254 (any host that runs the block), and the lookup is
  // not made again.
  haClose();
  scfgtest::LogCapture log;
  ASSERT_EQ(sendOther(5), uTrue);
  std::string line;
  const int who = next(&line);
  ASSERT_EQ(who, 1);
  EXPECT_EQ(field(line, "dst").substr(0, 4), "2FFE");
  ASSERT_EQ(sendRequest(2), uTrue);
  ASSERT_EQ(next(&line), 2);
  EXPECT_EQ(log.count("<nrcAppSend> haGetVClustByBlkName fail blk(NRCM)"), 1);
}

// The configuration-data process, joined as LCDH/0, tells the TORQ
// instances of the host after each reload that the system parameters may
// have changed: every part of them unless --notice names one (or any other
// 32-bit type, for tests of the receivers).
TEST_F(NrcSite, ReloadedSystemParametersAreAnnounced) {
  struct Case {
    std::vector<std::string> mArgs;
    xui32 mType;
  };
  const Case cases[] = {{{}, sysParaType_all},
                        {{"--notice", "sysParaType_timerInfo"}, sysParaType_timerInfo},
                        {{"--notice", "0x40"}, 0x40u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mType);
    g_inbox.clear();
    scfgtest::TempDir dir;
    const std::string path = dir.write("rows.txt", "NUM_PLAN C_NUMPLAN_IDX=1 C_COUNTRY_CODE=82\n");
    std::vector<std::string> args = {"-k", std::to_string(mSite.mHa.mKeys.plsm()), "-r", "-i", "0", "-f", path};
    args.insert(args.end(), c.mArgs.begin(), c.mArgs.end());
    scfgtest::ToolProc cdh;
    ASSERT_TRUE(cdh.start(CDH_PATH, args, "READY")) << cdh.mReady;
    dir.write("rows.txt", "NUM_PLAN C_NUMPLAN_IDX=1 C_COUNTRY_CODE=1\n");
    // Until the new process is routable to this one, a notification may find
    // no way: reload until one arrives.
    bool arrived = false;
    for (int round = 1; round <= 20 && !arrived; ++round) {
      ASSERT_EQ(kill(cdh.pid(), SIGHUP), 0);
      ASSERT_TRUE(cdh.waitLine("NFSHMINFO", static_cast<size_t>(round - 1)));
      arrived = run([] { return !g_inbox.empty(); }, 500);
    }
    ASSERT_TRUE(arrived);
    EXPECT_EQ(g_inbox[0].first, 0x03950E3Eu);
    ASSERT_EQ(g_inbox[0].second.size(), 4u);
    xui32 type;
    memcpy(&type, g_inbox[0].second.data(), 4);
    EXPECT_EQ(type, c.mType);
    EXPECT_EQ(cdh.count("RELOADED rows="), cdh.count("NFSHMINFO"));
    cdh.stop();
  }
  // A type that is neither a name nor a 32-bit number is a usage error.
  for (const char* bad : {"sysParaType_bogus", "0x100000000", "-1", ""}) {
    scfgtest::ToolProc cdh;
    EXPECT_FALSE(cdh.start(CDH_PATH, {"-k", std::to_string(mSite.mHa.mKeys.plsm()), "--notice", bad}, "READY"))
        << bad;
    const int st = cdh.waitExit(10000);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2) << bad << " status " << st;
  }
}

// The wrappers send the words they compose, with this process as source;
// sequence number 0 takes the IPC layer's counter.
TEST_F(NrcSite, WrappersSendTheWordsTheyCompose) {
  static IpcMsg m;
  memset(m.mBody, 0, 8);
  int rdm = -1;
  std::string line;
  ASSERT_EQ(ipcAppSend2Phy(kOther, 4, 1, kNrcm, 0x102, &rdm, &m, 0), uTrue);  // instance 0x102 -> 2
  ASSERT_EQ(next(&line), 2);
  EXPECT_EQ(field(line, "dst"), "0F010A02");
  const long seq = atol(field(line, "seq").c_str());
  ASSERT_EQ(ipcAppSend2VS(kOther, 4, 1, kNrcm, 3, &rdm, &m, 0), uTrue);
  ASSERT_EQ(next(&line), 3);
  EXPECT_EQ(field(line, "dst"), "1F010A03");
  EXPECT_EQ(atol(field(line, "seq").c_str()), seq + 1);
  EXPECT_EQ(field(line, "src").substr(2), "010700");
  ASSERT_EQ(ipcAppSend2VC(kOther, 4, 1, kNrcm, 0, IpcAddrChoice_VirClustAct, &rdm, &m, 77), uTrue);
  ASSERT_EQ(next(&line), 0);
  EXPECT_EQ(field(line, "dst"), "2F010A00");
  EXPECT_EQ(field(line, "seq"), "77");
  // An answer goes to the word as handed over.
  IpcPhysicalID back;
  back.value = 0x0F010A01;
  ASSERT_EQ(ipcAppResp(back, kOther, 4, &rdm, &m, 0), uTrue);
  ASSERT_EQ(next(&line), 1);
  EXPECT_EQ(field(line, "dst"), "0F010A01");
  EXPECT_EQ(ipcAppSend2Phy(kOther, 4, 1, kNrcm, 0, nullptr, &m, 0), uFalse);  // no place for the relay index
}

// The wrappers' destination words: only the low 8 bits of each number, the
// kind in the top four, relay 15.
TEST(CcIpcWords, DestinationWords) {
  struct Case {
    xui32 mKind, mId, mBlk, mInst, mWord;
  };
  const Case cases[] = {
      {IpcAddrChoice_Physical, 1, 10, 3, 0x0F010A03},   {IpcAddrChoice_VirServer, 2, 10, 0, 0x1F020A00},
      {IpcAddrChoice_VirClustAct, 1, 10, 255, 0x2F010AFF}, {IpcAddrChoice_VirClustSBy, 1, 10, 1, 0x3F010A01},
      {IpcAddrChoice_VirClustAll, 254, 7, 0, 0x4FFE0700}, {IpcAddrChoice_Physical, 0x1FF, 0x1FF, 0x1FF, 0x0FFFFFFF},
      {0x12, 1, 1, 1, 0x2F010101},
  };
  for (const Case& c : cases) EXPECT_EQ(ccIpcWord(c.mKind, c.mId, c.mBlk, c.mInst), c.mWord) << std::hex << c.mWord;
  // Before the IPC layer is set up nothing is sent.
  int rdm = -1;
  static IpcMsg m;
  EXPECT_EQ(ipcAppSend2VC(1, 0, 1, 10, 0, IpcAddrChoice_VirClustAct, &rdm, &m, 0), uFalse);
  EXPECT_EQ(ipcAppSend2VS(1, 0, 1, 10, 0, &rdm, &m, 0), uFalse);
  EXPECT_EQ(ipcAppSend2Phy(1, 0, 1, 10, 0, &rdm, &m, 0), uFalse);
  EXPECT_EQ(g_sendMsg, nullptr);
}

}  // namespace
