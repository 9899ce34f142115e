// Start-up of the application: the command line, the version texts, and
// torqUserInit run in forked children (start-up failures end the process)
// on a site of plsm and hamgr with TORQ in clusters 1 and 2, a small
// capacity, private segment keys and two dbsrv processes under the
// replication REP1.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BcmPcscfCTX.h"
#include "BcmTestFrame.h"
#include "CcSysParaShm.h"
#include "HaTestUtil.h"
#include "ScfgTestUtil.h"
#include "ShmTestUtil.h"
#include "TBL_PREG_BINDING.h"
#include "TorqMain.h"
#include "XdiConn.h"
#include "XdiDbUtil.h"
#include "XdiVuvuzure.h"

namespace {

using scfgtest::LogCapture;
using xdidb::DbPair;

// ---------------------------------------------------------------------------
// Command line.

struct CmdCase {
  // mInst is checked only when the action is run. mOut is a substring of what was printed; run
  // cases must print nothing at all.
  std::vector<std::string> mArgs;
  TorqCmdAction mAction;
  xi32 mInst;            // for run
  std::string mOut;      // a line the output must hold ("" none)
};

// Each case is prefixed with the program name. Version switches in any case (-VER, -Ver, -V) exit
// with 0 after the release line, even after -i 2. An unknown switch, or -i without a value, exits
// with 1 and the usage. The combined -vi3 also exits with 1, printing the detail lines.
TEST(TorqCmdLine, ActionsOfTheCommandLine) {
  const CmdCase cases[] = {
      {{}, torqCmdAction_run, 0, ""},
      {{"-i", "3"}, torqCmdAction_run, 3, ""},
      {{"-x", "-VER"}, torqCmdAction_exit0, 0, "ORVEX_IMS_V1.3.0\n"},
      {{"-i", "2", "-Ver"}, torqCmdAction_exit0, 0, "ORVEX_IMS_V1.3.0\n"},
      {{"-V"}, torqCmdAction_exit0, 0, "ORVEX_IMS_V1.3.0\n"},
      {{"-i", "3", "-x"}, torqCmdAction_exit1, 0, "Usage : torq [i instId]\n           [-v]\n"},
      {{"-i"}, torqCmdAction_exit1, 0, "Usage : torq [i instId]\n"},
      {{"-vi3"}, torqCmdAction_exit1, 0, "QZ_REL (ORVEX_IMS_V1.3.0)\nQZ_TIME("},
  };
  for (const CmdCase& c : cases) {
    std::vector<std::string> args = {"torq"};
    args.insert(args.end(), c.mArgs.begin(), c.mArgs.end());
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    std::vector<char*> argv;
    // &a[0] gives the writable char* that an argv needs; args must outlive argv, and the trailing
    // nullptr ends it like a real argv.
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // -1 is no case's value, so a run that left inst unset would fail the check.
    xi32 inst = -1;
    testing::internal::CaptureStdout();
    const TorqCmdAction act = torqParseCmdLine(static_cast<int>(args.size()), argv.data(), &inst);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(act, c.mAction);
    if (act == torqCmdAction_run) {
      EXPECT_EQ(inst, c.mInst);
    }
    if (!c.mOut.empty()) {
      EXPECT_NE(out.find(c.mOut), std::string::npos) << out;
    }
    if (c.mAction == torqCmdAction_run) {
      EXPECT_EQ(out, "");
    }
  }
  // The seven detail lines.
  std::string a0 = "torq", a1 = "-vi3";
  // The same -vi3 is given with a null instance pointer: the detail print does not need it, and
  // the output holds seven lines.
  char* argv[] = {&a0[0], &a1[0], nullptr};
  testing::internal::CaptureStdout();
  torqParseCmdLine(2, argv, nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  int lines = 0;
  for (char ch : out) lines += ch == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 7) << out;
  EXPECT_NE(out.find("QZ_VER (this version is for testing)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("QZ_FILE(@(#) none)\n"), std::string::npos) << out;
}

TEST(TorqCmdLine, VersionTexts) {
  testing::internal::CaptureStdout();
  print_version();
  std::string out = testing::internal::GetCapturedStdout();
  // print_version ends with the build time and a blank line; the detail text starts with the
  // release and the make date and holds the build home line.
  EXPECT_EQ(out, std::string("ORVEX_IMS_V1.3.0\n") + torqBuildTime() + "\n\n");
  testing::internal::CaptureStdout();
  print_version_detail();
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("QZVER QZ_REL : ORVEX_IMS_V1.3.0\nQZVER MAKE_DATE : ", 0), 0u) << out;
  EXPECT_NE(out.find("QZVER WBT_HOME : "), std::string::npos);
  EXPECT_EQ(strlen(torqBuildStamp()), 14u);
}

// ---------------------------------------------------------------------------
// torqUserInit in forked children.

constexpr xui8 kBlk = 7;

class TorqStartUp : public ::testing::Test {
 protected:
  // The segment keys are taken once for the suite and shared by every test. TearDown removes the
  // segments under them after each test, so each test's children start without a store.
  static void SetUpTestSuite() {
    sKeys = new shmtest::KeyGuard();
    sStoreKey = sKeys->mNew();
    sSysKey = sKeys->mNew();
  }
  static void TearDownTestSuite() {
    delete sKeys;
    sKeys = nullptr;
  }
  void SetUp() override {
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(mDb.start(i));
    // The topology puts TORQ (block 7) with instances 0 and 1 in both vclusters, with LCDH and
    // QMIM beside it and no CDRM. The store and system parameter segments use the suite's keys.
    std::string topo =
        "host 1 @local subsys=1\n"
        "subsys 1 PCSCF blocks=7,8\n"
        "block 7 TORQ maxinst=2\n"
        "block 8 LCDH maxinst=1\n"
        "block 9 QMIM maxinst=1\n"
        "inst 1 7 0\ninst 1 7 1\ninst 1 8 0\n"
        "vserver 1 vs-a 1 subsys=1\n"
        "vserver 2 vs-b 1 subsys=1\n"
        "vcluster 1 vc-a type=ACT_STBY vservers=1\n"
        "vcluster 2 vc-b type=ACT_STBY vservers=2\n"
        "param CSCF_BINDING_NUM 10\n"
        "param CSCF_CALL_CPS 1\n"
        "param CSCF_CALL_AHT 2\n"
        "shmkey CSCF_TORQ_CONTEXT_SHMKEY " + std::to_string(sStoreKey) + "\n"
        "shmkey CSCF_SYS_PARAM_SHMKEY " + std::to_string(sSysKey) + "\n";
    // pairParams adds the database parameters. mMoreTopo comes last, so a derived fixture can add
    // lines from its constructor, before SetUp runs.
    for (const auto& kv : xdidb::pairParams(mDb, true)) topo += "param " + kv.first + " " + kv.second + "\n";
    topo += mMoreTopo;
    ASSERT_TRUE(mSite.start(topo));
    ASSERT_TRUE(mSite.startHamgr());
    ASSERT_EQ(haOpen(), haRtn_SUCCESS);
    mLog = mSite.mDir.file("child.log");
    mSite.mDir.file("child.log.old");
  }
  void TearDown() override {
    for (key_t k : {sStoreKey, sSysKey}) {
      // shmget with size 0 and no flags only finds an existing segment; a negative id means this
      // test never made it.
      const int id = shmget(k, 0, 0);
      if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
  }

  // Runs body in a child set up as the framework is when it calls
  // torqUserInit: the test frame as TORQ instance inst in clusters 1 and 2,
  // the database connections up, the system parameters with the given
  // load-distribution rows. The child's exit status; what it reports goes
  // to mOut.
  int child(xui8 inst, const std::vector<xi32>& ldTypes, const std::function<void(std::string*)>& body) {
    // The pipe carries body's report to the parent. The log goes to a file instead because a
    // failing start-up ends the child by exit(), skipping any write to the pipe.
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      // Straight into mLog: a start-up failure ends the child by exit().
      snprintf(g_destFile, sizeof(g_destFile), "%s", mLog.c_str());
      g_logLev = L_FILE | scfgtest::ALL_LEVELS;
      g_procMask = 0xFFFFFFFF;
      std::string out;
      BcmTestFrame* f = bcmTestFrame();
      // Block 7 is the TORQ block of the topology.
      f->mBlkID = kBlk;
      f->mInstID = inst;
      f->mSysType = SysType_pcscf;
      f->mCapaInfo.mClustNum = 2;
      f->mCapaInfo.mClustIDs[0] = 1;
      f->mCapaInfo.mClustIDs[1] = 2;
      f->mWorld = bcmTestWorld();
      BcmPcscfCtxMgr::sMaxRetryCnt = 2;
      gXdiConn = XdiConn();
      // Exit codes 90 to 93 name which set-up step failed, keeping them apart from start-up's own
      // exit codes.
      if (gXdiConn.mSetup() != uTrue || xdiVuvuzureReconnect(uFalse) != xdiRtn_SUCCESS) _exit(90);
      if (ccInitSysParaShm(f->mWorld, nullptr, uTrue) != uTrue) _exit(91);
      const xui32 vc = gSysParaShm->mClustIds[0];
      for (size_t i = 0; i < ldTypes.size(); ++i) {
        R_CSCF_LD_INFO row;
        memset(&row, 0, sizeof(row));
        row.C_SYS_TYPE = static_cast<decltype(row.C_SYS_TYPE)>(ldTypes[i]);
        snprintf(row.C_IP, sizeof(row.C_IP), "10.0.0.%zu", i + 1);
        if (gSysParaShm->mR_LD_INFOUId->mSet(vc, static_cast<xi32>(i), &row, nullptr) == nullptr) _exit(92);
      }
      body(&out);
      if (write(fds[1], out.data(), out.size()) < 0) _exit(93);
      _exit(0);
    }
    // The parent closes its write end first, so read returns 0 once the child exits and the loop
    // ends.
    close(fds[1]);
    mOut.clear();
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof(buf))) > 0;) mOut.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    // A child killed by a signal is told apart from an exit status by returning 1000 plus the
    // signal number.
    return WIFEXITED(st) ? WEXITSTATUS(st) : 1000 + WTERMSIG(st);
  }
  std::string logText() const {
    std::ifstream in(mLog);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(int idx, const char* table) {
    // A table exists when SELECT COUNT(*) on it succeeds over a fresh connection to server idx.
    char conn[] = "PROBE";
    char host[16], u[] = "TORQ", p[] = "SECRET";
    snprintf(host, sizeof(host), "%s", DbPair::kAddr[idx]);
    if (xdiVuvuzureConnect(conn, host, static_cast<unsigned short>(mDb.mPort), u, p, uFalse) != xdiRtn_SUCCESS)
      return false;
    const bool ok = xdiVuvuzureSQLExecute(conn, "SELECT COUNT(*) FROM %s", table) == xdiRtn_SUCCESS;
    xdiVuvuzureDisconnect(conn);
    return ok;
  }

  static shmtest::KeyGuard* sKeys;
  static key_t sStoreKey, sSysKey;
  DbPair mDb;
  hatest::Site mSite;
  std::string mLog;
  std::string mOut;
  std::string mMoreTopo;  // further topology lines, set before SetUp
};
shmtest::KeyGuard* TorqStartUp::sKeys = nullptr;
key_t TorqStartUp::sStoreKey = 0;
key_t TorqStartUp::sSysKey = 0;

TEST_F(TorqStartUp, BuildsTheStoreTablesAndSettings) {
  // Instance 0 starts as the master; the second start below does not.
  const int rc = child(0, {4, 1, 1, 2, 3}, [](std::string* out) {
    torqUserInit();
    const BcmPcscfParam& p = g_TorqMain.mCtxMgr->mParam;
    char line[512];
    snprintf(line, sizeof(line), "ids %x %x %x %x %d trs %u master %d binds %u clust %u %u %u alg [%s] addr %s|%s|%s",
             p.mTblId[0], p.mTblId[1], p.mTblId[2], p.mTblId[3], p.mTblId[4], p.mInitTrsNum,
             static_cast<int>(p.mIsMaster), p.mMaxBindNum, p.mClustNum, p.mClustIDs[0], p.mClustIDs[1],
             g_TorqMain.mUseAlg, g_TorqMain.mCscfAddr[0], g_TorqMain.mCscfAddr[1], g_TorqMain.mCscfAddr[2]);
    *out = line;
    *out += BcmPcscfCtxMgr::sInstance == g_TorqMain.mCtxMgr && g_TorqMain.mBindTbl != nullptr ? " ok" : " bad";
    // The store stays for the next instance (the test removes it).
  });
  ASSERT_EQ(rc, 0) << logText();
  // Ids in the order call, subscription, binding, public user id.
  EXPECT_EQ(mOut, "ids 7ff0000 7ff0002 7ff0003 7ff0001 0 trs 0 master 1 binds 6 clust 2 1 2 alg [no] "
                  "addr 10.0.0.2|10.0.0.3|10.0.0.4 ok")
      << logText();
  const std::string log = logText();
  // binds 6 matches the initRows(6) of each cluster's binding table.
  EXPECT_NE(log.find("OK create TBL_PREG_BINDING table(VCID:1) initRows(6)"), std::string::npos) << log;
  EXPECT_NE(log.find("OK create TBL_PREG_BINDING table(VCID:2) initRows(6)"), std::string::npos);
  EXPECT_NE(log.find("ALG USE = [no]"), std::string::npos);
  // CDRM is not in the topology, so its lookup fails; QMIM is, and its lookup does not.
  EXPECT_NE(log.find("FAIL scfgGetBlkID(\"CDRM\")"), std::string::npos);
  EXPECT_EQ(log.find("FAIL scfgGetBlkID(\"QMIM\")"), std::string::npos);
  EXPECT_NE(log.find("<torqSipInit> : sipMsgRegHeader(P-UE-Flow-Info) OK"), std::string::npos);
  EXPECT_NE(log.find("<torqSipInit> : sipSetUUID fail."), std::string::npos);  // no SIP stack here
  EXPECT_NE(log.find("<torqUserInit> : mInitTrc fail"), std::string::npos);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(exists(i, "TBL_PREG_BINDING_1")) << i;
    EXPECT_TRUE(exists(i, "TBL_PREG_BINDING_2")) << i;
  }
  // A second start finds them; another instance is not the master.
  ASSERT_EQ(child(1, {}, [](std::string* out) {
              torqUserInit();
              *out = g_TorqMain.mCtxMgr->mParam.mIsMaster == uTrue ? "master" : "slave";
              delete g_TorqMain.mCtxMgr;
            }),
            0)
      << logText();
  EXPECT_EQ(mOut, "slave");
  EXPECT_NE(logText().find("OK TBL_PREG_BINDING is already exist"), std::string::npos) << logText();
}

class TorqStartUpLongAlg : public TorqStartUp {
 protected:
  // ALG_USE is set in the constructor, so SetUp appends it to the topology.
  TorqStartUpLongAlg() { mMoreTopo = "param ALG_USE yesplease\n"; }
};

// The switch keeps three characters of a longer value; a table that cannot
// be created ends start-up with -1.
TEST_F(TorqStartUpLongAlg, ARefusedTableCreationEndsTheProcessWith255) {
  const int rc = child(0, {}, [](std::string*) {
    gXdiConn.mConnScfg.mRepName[0] = '\0';  // no replication: never complete
    torqUserInit();
  });
  // exit(-1) shows as 255, since the parent sees only the low eight bits of the status.
  EXPECT_EQ(rc, 255);
  EXPECT_NE(logText().find("FAIL create TBL_PREG_BINDING table(VCID;1). err(xdiRtn_NOT_EXIST)"), std::string::npos)
      << logText();
  EXPECT_NE(logText().find("ALG USE = [yes]"), std::string::npos) << logText();
}

}  // namespace
