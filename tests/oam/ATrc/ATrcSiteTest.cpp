// The call-trace agent on a one-host site of processes on 127.0.0.1: plsm,
// icsm (network role), one icrd relay and trcb as the trace manager "TRCB".
// This process is TORQ instance 0 and sets the agent up the way the proxy
// does. The registration check's timer set is driven by hand (its sensor
// is switched off after set-up), so "5 seconds" are 50 driven steps; the
// world runs only to carry messages.
//
// One relay channel: whatever the agent sends reaches trcb in the order it
// was sent, so an answer trcb has seen proves that every earlier message of
// the agent arrived too.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ATrcAgent.h"
#include "ATrcReport.h"
#include "ATrcTestUtil.h"
#include "BkCTCPTestUtil.h"
#include "BkTestWorld.h"
#include "Ipc.h"
#include "IpcTestUtil.h"

namespace {

using scfgtest::LogCapture;
using trctest::VaskFile;

// What reached the handler that held the unknown-message slot before the
// agent.
struct Foreign {
  IpcEntity* entity = nullptr;
  IpcConn* conn = nullptr;
  void* userPtr = nullptr;
  std::vector<IpcMsgID> ids;
  std::vector<std::string> bodies;
};
Foreign g_foreign;
void foreignMsg(IpcEntity* e, IpcConn* c, IpcMsg* m, void* u) {
  g_foreign.entity = e;
  g_foreign.conn = c;
  g_foreign.userPtr = u;
  g_foreign.ids.push_back(m->mHead.mMsgID);
  g_foreign.bodies.emplace_back(reinterpret_cast<char*>(m->mBody), m->mHead.mBodyLen);
}

// The application's row for the trace manager asking for a new
// registration: a fresh interest of the same content.
AS_TRC_INTEREST proxyInterest() {
  AS_TRC_INTEREST obj;
  memset(&obj, 0, sizeof(obj));
  obj.trcKeyFlag = uTrue;
  obj.trcType = AS_TRC_SIP;
  snprintf(obj.dtype[0], sizeof(obj.dtype[0]), "SIP");
  return obj;
}
void askedToRegister(IpcEntity*, IpcConn*, IpcMsg*, void*) {
  AS_TRC_INTEREST obj = proxyInterest();
  trc_rqRegElem(&obj);
}
IpcMsgHandler g_rows[] = {{"MA_rqRegElem", MA_rqRegElem, askedToRegister, nullptr}, {nullptr, 0, nullptr, nullptr}};

int g_userMark = 0;  // the entity's user pointer

constexpr xBlockID kTorq = 7, kTrcb = 9;

// Little-endian bytes of a u32, as hex (trcb prints bodies in upper case).
std::string le32(xui32 v) {
  char b[9];
  snprintf(b, sizeof(b), "%02X%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
  return b;
}
std::string zeros(size_t bytes) { return std::string(bytes * 2, '0'); }
std::string textHex(const std::string& t, size_t width) {
  std::string out;
  char b[3];
  for (unsigned char c : t) {
    snprintf(b, sizeof(b), "%02X", c);
    out += b;
  }
  return out + zeros(width - t.size());
}
// A field "key=value" of one of trcb's lines.
std::string field(const std::string& line, const std::string& key) {
  size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  at += key.size() + 2;
  return line.substr(at, line.find(' ', at) - at);
}

class TraceSite : public ::testing::Test {
 protected:
  void SetUp() override {
    g_foreign = Foreign();
    mWorld = bkTestMainWorld();
    unsigned short sm = bkt::freePort(), rd = bkt::freePort(), app = bkt::freePort(), tb = bkt::freePort();
    std::string topo = "host 1 @local subsys=1\n"
                       "subsys 1 CSCF blocks=7,9\n"
                       "block 1 ICSM maxinst=1 ports=" + std::to_string(sm) + "\n"
                       "block 2 ICRD maxinst=1 ports=" + std::to_string(rd) + "\n"
                       "block 7 TORQ maxinst=1 ports=" + std::to_string(app) + "\n"
                       "block 9 TRCB maxinst=1 ports=" + std::to_string(tb) + "\n"
                       "inst 1 1 0\ninst 1 2 0\ninst 1 7 0\ninst 1 9 0\n"
                       "linkset 1 ipc-h1 1 0x4 127.0.0.2\n";
    ASSERT_TRUE(mSite.start(topo));
    ASSERT_TRUE(mSite.startIcsmNet()) << mSite.mIcsm.mReady;
    const std::string key = std::to_string(mSite.mHa.mKeys.plsm());
    ASSERT_TRUE(mRelay.start(ICRD_PATH, {"-i", "0", "-k", key}, "icrd ready"));
    ASSERT_TRUE(mTrcb.start(TRCB_PATH, {"-k", key}, "trcb ready")) << mTrcb.mReady;
    char blk[] = "TORQ";
    ASSERT_EQ(ipcInit(mWorld, blk, 0, g_rows, &g_userMark, IpcEntityChoice_App, &mIpc), ipcRtn_SUCCESS);
    ipcSetUnknownMsgMon(foreignMsg);
    // Both ways routable before the first message of a test: this process
    // to TRCB, and trcb to this process (its probes land with the old
    // handler, which forgets them).
    ASSERT_TRUE(run([&] { return mIpc->mIsComplete == uTrue; }, 8000));
    ASSERT_TRUE(ipctest::routable(mWorld, mIpc, ipcPhAddr(1, kTrcb, 0)));
    ASSERT_EQ(mTrcb.cmd("to 1 7 0"), "ok");
    ASSERT_TRUE(run([&] { return mTrcb.cmd("raw 0x01950002 00").rfind("ok", 0) == 0; }, 8000));
    ASSERT_TRUE(run([&] { return !g_foreign.ids.empty(); }, 5000));
    g_foreign = Foreign();
  }
  void TearDown() override {
    if (mIpc != nullptr) ipcTerm(mIpc);
    delete g_aTrcEntity;
    g_aTrcEntity = nullptr;
    g_trcIsSetup = uFalse;
    bkt::runFor(mWorld, 20);
    mTrcb.stop();
    mRelay.stop();
    mSite.stop();
  }
  bool run(const std::function<bool()>& pred, int ms = 5000) { return bkt::runUntil(mWorld, pred, ms); }

  // Set-up as the proxy does it: the interest, its own physical address,
  // the trace manager {instance 0, block id of "TRCB", own host, relay 15},
  // the instance byte as block byte, its own host id, 80,000 jobs. The
  // timer set's sensor is switched off: only driven steps count.
  bool setUp() {
    xBlockID trcbId = 0;
    if (scfgGetBlkID("TRCB", &trcbId) != scfgRtnSucc) return false;
    IpcPhysicalID me = mIpc->mMyPhID;
    me.mChoice = 0;
    IpcPhysicalID mgr = ipcPhAddr(me.mHostID, trcbId, 0);
    TrcBlkInfo blk{static_cast<uint8_t>(me.value & 0xFF), static_cast<uint8_t>(me.mHostID)};
    AS_TRC_INTEREST obj = proxyInterest();
    if (trcInit2(&blk, mWorld, mIpc, &me, &mgr, &obj, 80000) != uTrue) return false;
    return bkSensorTimerDisable(g_aTrcEntity->mPTmEntity->mSensorTimer) == bkRtn_SUCCESS;
  }
  // Sets up with trcb accepting (trace index `index`) and waits until the
  // agent is registered.
  bool registered(xi32 index) {
    return mTrcb.cmd("accept " + std::to_string(index)) == "ok" && setUp() &&
           run([] { return g_aTrcEntity->mRegStatus == uTrue; });
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) bkPTmUnitTickHandle(mWorld, g_aTrcEntity->mPTmEntity->mSensorTimer);
  }
  // Registrations the agent has sent so far (sent synchronously).
  static int registrations(const LogCapture& log) {
    return log.count("<trc_rqRegElem> TRACE Registration Message !!!");
  }
  // A trcb command that sends, then the n-th line (from 1) starting with
  // `prefix` once it arrived.
  std::string answer(const std::string& cmd, const std::string& prefix, size_t n) {
    if (mTrcb.cmd(cmd).rfind("ok", 0) != 0) return "";
    if (!run([&] { return mTrcb.count(prefix) >= n; })) return "";
    return mTrcb.with(prefix)[n - 1];
  }
  // The last "msg" line of an id.
  std::string lastMsg(IpcMsgID id) {
    char p[32];
    snprintf(p, sizeof(p), "msg id=%08X ", id);
    std::vector<std::string> l = mTrcb.with(p);
    return l.empty() ? "" : l.back();
  }

  ipctest::Site mSite;
  scfgtest::ToolProc mRelay;
  scfgtest::ToolProc mTrcb;
  BkWorld* mWorld = nullptr;
  IpcEntity* mIpc = nullptr;
  VaskFile mVask;
};

// Refused: a new registration per driven 5 seconds, each clearing the jobs;
// accepted: the check ends. A registration the trace manager asks for keeps
// the agent registered and starts no check.
TEST_F(TraceSite, RegistrationRepeatsUntilAccepted) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  ASSERT_EQ(mTrcb.cmd("accept 4"), "ok");
  ASSERT_EQ(mTrcb.cmd("refuse 2"), "ok");
  ASSERT_TRUE(setUp());
  ASSERT_TRUE(run([&] { return log.count("TRACE REGISTRATION FAIL !!!") == 1; }));
  EXPECT_EQ(registrations(log), 1);

  // The registration as trcb read it: head, then the 192 bytes.
  std::string reg = lastMsg(MA_rqRegElem);
  ASSERT_FALSE(reg.empty());
  EXPECT_EQ(strtoul(field(reg, "src").c_str(), nullptr, 16) & 0xFFFFFF, 0x010700u);
  EXPECT_EQ(field(reg, "dst"), "0F010900");
  EXPECT_EQ(field(reg, "seq"), "0");
  EXPECT_EQ(field(reg, "user"), "00000000");
  EXPECT_EQ(field(reg, "len"), "192");
  EXPECT_EQ(field(reg, "body"), le32(0x0F010700) + zeros(4) + zeros(32) + le32(1) + le32(2) + textHex("SIP", 8) +
                                    zeros(152 - 16));
  EXPECT_EQ(mTrcb.with("reg entId=")[0],
            "reg entId=0F010700 sysId=0 sysName=\"\" keyFlag=1 type=2 dtype=\"SIP\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"");

  // A job set while registering goes with the next registration.
  ASSERT_FALSE(answer("set 1000001 1 sip:a", "setans", 1).empty());
  EXPECT_EQ(g_aTrcEntity->mHeldUids.size(), 1u);
  steps(49);
  EXPECT_EQ(registrations(log), 1);
  steps(1);
  EXPECT_EQ(registrations(log), 2);
  EXPECT_TRUE(g_aTrcEntity->mHeldUids.empty());
  ASSERT_TRUE(run([&] { return log.count("TRACE REGISTRATION FAIL !!!") == 2; }));
  EXPECT_EQ(g_aTrcEntity->mRegStatus, uFalse);

  // The third is accepted with trace index 4.
  steps(50);
  EXPECT_EQ(registrations(log), 3);
  ASSERT_TRUE(run([] { return g_aTrcEntity->mRegStatus == uTrue; }));
  EXPECT_EQ(g_aTrcEntity->mTrcIndex, 4);
  EXPECT_TRUE(log.has("TRACE REGISTRATION SUCCESS !!!"));
  steps(150);
  EXPECT_EQ(registrations(log), 3);
  // trcb prints each answer after sending it: its third line may still be
  // on the way.
  ASSERT_TRUE(run([&] { return mTrcb.count("regans") >= 3; }));
  std::vector<std::string> ans = mTrcb.with("regans");
  ASSERT_EQ(ans.size(), 3u);
  EXPECT_EQ(ans[0].rfind("regans result=0 index=0 ok", 0), 0u);
  EXPECT_EQ(ans[1].rfind("regans result=0 index=0 ok", 0), 0u);
  EXPECT_EQ(ans[2].rfind("regans result=1 index=4 ok", 0), 0u);

  // The trace manager asks: one registration through the application's
  // row, jobs cleared, still registered, no check restarted.
  ASSERT_FALSE(answer("set 1000002 2 sip:b", "setans", 2).empty());
  ASSERT_FALSE(answer("askreg", "reg entId=", 4).empty());
  EXPECT_EQ(registrations(log), 4);
  EXPECT_TRUE(g_aTrcEntity->mHeldUids.empty());
  EXPECT_EQ(g_aTrcEntity->mRegStatus, uTrue);
  steps(100);
  EXPECT_EQ(registrations(log), 4);
  EXPECT_EQ(mTrcb.count("reg entId="), 4u);
}

// Set and reset over the link, answers byte for byte: echoes of jobId and
// mUserParm, reasons, zeros where the agent fills nothing; a re-set
// replaces the job.
TEST_F(TraceSite, JobsSetAndResetByTheManager) {
  ASSERT_TRUE(registered(7));

  ASSERT_FALSE(answer("set 5080000 77 sip:alice 1 0x12345678", "setans", 1).empty());
  std::string m = lastMsg(MA_rsSetTrc);
  EXPECT_EQ(strtoul(field(m, "src").c_str(), nullptr, 16) & 0xFFFFFF, 0x010700u);
  EXPECT_EQ(field(m, "dst"), "0F010900");
  EXPECT_EQ(field(m, "seq"), "0");
  EXPECT_EQ(field(m, "user"), "12345678");
  EXPECT_EQ(field(m, "len"), "136");
  EXPECT_EQ(field(m, "body"), le32(5080000) + le32(1) + zeros(128));
  EXPECT_NE(g_aTrcEntity->mJobID[80000], 0u);

  ASSERT_FALSE(answer("set 5080001 78 sip:x 1 0x11", "setans", 2).empty());
  m = lastMsg(MA_rsSetTrc);
  EXPECT_EQ(field(m, "user"), "00000011");
  EXPECT_EQ(field(m, "body"), le32(5080001) + le32(0) + textHex("JobId(5080001) is out of range", 128));

  ASSERT_FALSE(answer("reset 1000123 0x22", "resetans", 1).empty());
  m = lastMsg(MA_rsResetTrc);
  EXPECT_EQ(field(m, "user"), "00000022");
  EXPECT_EQ(field(m, "len"), "140");
  EXPECT_EQ(field(m, "body"), le32(1000123) + zeros(4) + le32(0) + textHex("Invalid Trace JobID", 128));

  // The job matches; set again under its index, only the new one does.
  AS_TRC_COND alice = trctest::cond("sip:alice@example.com", PROTO_SIP);
  AS_TRC_COND bob = trctest::cond("sip:bob@example.com", PROTO_SIP);
  AS_TRC_CALL_ID id{};
  ASSERT_TRUE(trcCond(&alice, 0x1234, &id));
  EXPECT_EQ(id.mask, 77u);
  EXPECT_EQ(id.callKey, 0x1234u | (1u << 24) | (7u << 28));
  ASSERT_FALSE(answer("set 5080000 78 sip:bob 1 0x33", "setans", 3).empty());
  EXPECT_EQ(g_aTrcEntity->mHeldUids.size(), 1u);
  EXPECT_FALSE(trcCond(&alice, 1, &id));
  ASSERT_TRUE(trcCond(&bob, 1, &id));
  EXPECT_EQ(id.mask, 78u);

  ASSERT_FALSE(answer("reset 5080000 0xABCD sip:bob", "resetans", 2).empty());
  m = lastMsg(MA_rsResetTrc);
  EXPECT_EQ(field(m, "user"), "0000ABCD");
  EXPECT_EQ(field(m, "body"), le32(5080000) + zeros(4) + le32(1) + zeros(128));
  EXPECT_FALSE(trcCond(&bob, 1, &id));

  // Job id 0 resets every job.
  ASSERT_FALSE(answer("set 1000001 1 sip:a", "setans", 4).empty());
  ASSERT_FALSE(answer("set 1000002 2 sip:b", "setans", 5).empty());
  EXPECT_EQ(g_aTrcEntity->mHeldUids.size(), 2u);
  ASSERT_FALSE(answer("reset 0", "resetans", 3).empty());
  EXPECT_EQ(field(lastMsg(MA_rsResetTrc), "body"), le32(0) + zeros(4) + le32(1) + zeros(128));
  EXPECT_TRUE(g_aTrcEntity->mHeldUids.empty());
}

// A job set by the manager, a call matched, its report in the VASK
// library's record and a notification at the manager; a foreign message
// reaches the old handler; short bodies are dropped unanswered.
TEST_F(TraceSite, TracedCallIsReportedAndForeignMessagesPassOn) {
  ASSERT_TRUE(registered(3));
  ASSERT_FALSE(answer("set 1000005 5 sip:alice", "setans", 1).empty());

  AS_TRC_COND c = trctest::cond("sip:alice@example.com", PROTO_SIP);
  AS_TRC_CALL_ID id{};
  ASSERT_TRUE(trcCond(&c, 42, &id));
  EXPECT_EQ(id.mask, 5u);
  EXPECT_EQ(id.callKey, 42u | (1u << 24) | (3u << 28));
  char local[] = "10.0.0.1", remote[] = "10.0.0.2", brief[] = "INVITE sip:bob@example.com SIP/2.0",
       detail[] = "INVITE sip:bob@example.com SIP/2.0\r\n\r\n";
  ASSERT_TRUE(sipTrcReport(1, &id, 1, 0, local, 5060, remote, 5062, brief, detail));
  std::vector<vask::Record> rec = mVask.records();
  ASSERT_EQ(rec.size(), 2u);
  EXPECT_EQ(rec[0].kind, "init");
  EXPECT_EQ(rec[0]["a"], "8750");
  EXPECT_EQ(rec[1].kind, "trace");
  EXPECT_EQ(rec[1].num("job"), 5);
  EXPECT_EQ(rec[1].num("protocol"), PROTO_SIP);
  EXPECT_EQ(rec[1].num("dir"), DIR_RECV);
  EXPECT_EQ(rec[1]["src"], "10.0.0.1:5060");
  EXPECT_EQ(rec[1]["dst"], "10.0.0.2:5062");
  EXPECT_EQ(rec[1]["brief"], brief);
  EXPECT_EQ(rec[1]["detail"], detail);
  EXPECT_EQ(rec[1]["beforeInit"], "0");

  // A notification in pieces: brief x then z, detail y.
  AS_TRC_HEAD head{};
  ASSERT_TRUE(sipTrcSetHead(&head, AS_TRC_TRF_RX, nullptr, const_cast<char*>("P-CSCF")));
  ASSERT_TRUE(trcLog(&id, 1, TRC_BWT, &head, "%s", "x"));
  ASSERT_TRUE(trcLog(&id, 1, TRC_DWT, &head, "%s", "y"));
  ASSERT_TRUE(trcLog(&id, 1, TRC_BRF, &head, "%s", "z"));
  ASSERT_TRUE(run([&] { return mTrcb.count("trcdata") == 1; }));
  std::string nf = mTrcb.with("trcdata")[0];
  EXPECT_EQ(field(nf, "jobId"), "5");
  EXPECT_EQ(field(nf, "type"), "2");
  EXPECT_EQ(field(nf, "mask"), "5");
  EXPECT_EQ(field(nf, "key"), "3100002A");
  EXPECT_EQ(field(nf, "event"), "1");
  EXPECT_EQ(field(nf, "prot"), "\"SIP\"");
  EXPECT_EQ(field(nf, "mode"), "1");
  EXPECT_EQ(field(nf, "ent"), "\"P-CSCF\"");
  EXPECT_EQ(field(nf, "brief"), "\"xz\"");
  EXPECT_EQ(field(nf, "detailLen"), "1");
  EXPECT_EQ(field(nf, "detail"), "\"y\"");
  std::string m = lastMsg(MA_nfTrcData);
  EXPECT_EQ(field(m, "len"), "937");
  EXPECT_EQ(field(m, "dst"), "0F010900");
  EXPECT_EQ(field(m, "seq"), "0");
  EXPECT_EQ(field(m, "user"), "00000000");

  // A message of another id: to the old handler, same four arguments.
  ASSERT_EQ(mTrcb.cmd("raw 0x01950077 C0FFEE 0x5"), "ok rdm=0");
  ASSERT_TRUE(run([&] { return g_foreign.ids.size() == 1; }));
  EXPECT_EQ(g_foreign.ids[0], 0x01950077u);
  EXPECT_EQ(g_foreign.bodies[0], "\xC0\xFF\xEE");
  EXPECT_EQ(g_foreign.entity, mIpc);
  EXPECT_NE(g_foreign.conn, nullptr);
  EXPECT_EQ(g_foreign.userPtr, &g_userMark);

  // Short requests and a short registration answer: dropped, nothing
  // answered, nothing changed; the next whole request is answered first.
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  ASSERT_EQ(mTrcb.cmd("raw 0x01860BC2 " + le32(1000009) + zeros(191)), "ok rdm=0");
  ASSERT_EQ(mTrcb.cmd("raw 0x01860BC3 " + le32(1000005)), "ok rdm=0");
  ASSERT_EQ(mTrcb.cmd("raw 0x0286081D 00000000"), "ok rdm=0");
  ASSERT_FALSE(answer("set 1000006 6 sip:carol", "setans", 2).empty());
  EXPECT_EQ(mTrcb.count("setans"), 2u);
  EXPECT_EQ(mTrcb.count("resetans"), 0u);
  EXPECT_EQ(mTrcb.with("setans")[1].rfind("setans jobId=1000006 result=1", 0), 0u);
  EXPECT_TRUE(log.has("<trc_rqSetTrc> short body(195 < 196)"));
  EXPECT_TRUE(log.has("<trc_rqResetTrc> short body(4 < 260)"));
  EXPECT_TRUE(log.has("<trc_rsRegElem> short body(4 < 8)"));
  EXPECT_EQ(g_aTrcEntity->mRegStatus, uTrue);
  EXPECT_EQ(g_aTrcEntity->mHeldUids.size(), 2u);
  EXPECT_TRUE(g_foreign.ids.size() == 1);
}

}  // namespace
