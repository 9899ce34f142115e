// An in-dialog INFO pushed through sipTpPushMsg (relay mode, TCP, so that a
// completed non-INVITE transaction goes at once) to the call usage's
// message callback, which answers 200 through sipDlgMakeResp and
// sipDlgSend, beside the same request handed to the App user of the same
// stack, which answers through sipTrsMakeResponse and sipTrsSend and ends
// the transaction. The ratio of the two per-request times is the figure;
// both run in the same process, on the same texts.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "SipApi.h"
#include "SipDlgApi.h"
#include "SipDlgDataMgr.h"
#include "SipDlgEntity.h"
#include "SipMsgApi.h"
#include "SipMsgFactory.h"

namespace {

SipUserType g_user = sipUserType_Dialog;
SipDlgId g_dlg = 0;
bool g_failed = false;

void sRelay(SipEntity*, SipTpId, SipTpInfo, char*, xui32) {}
SipUserType sPlugIn(SipEntity*, SipTrsId, SipTpInfo, SipMsgId) { return g_user; }

// The App user: answers 200 and ends the transaction.
void sAppRecv(SipEntity* e, SipTrsId trsId, SipMsgId, SipTpInfo, char*, xui32, void*) {
  SipMsgId rsp = 0;
  if (sipTrsMakeResponse(e, 200, trsId, &rsp, nullptr) != sipRtn_OK ||
      sipTrsSend(e, trsId, rsp, nullptr, nullptr, nullptr) != sipRtn_OK) {
    g_failed = true;
    return;
  }
  if (sipTermTrs(e, trsId, uFalse) != sipRtn_OK) g_failed = true;
}
void sAppEvent(SipEntity*, SipTrsId, SipTpInfo, SipTrsEvent, SipTrsState, void*) {}

// The call usage: binds new dialogs, answers INFO (and the INVITE) 200.
void sUsageMsg(SipEntity*, SipDlgId dlgId, SipMsgId msgId, SipTpInfo, void*, char*, xui32) {
  SipMethod m = sipMethod_EXTENSION;
  SipRspCls cls = sipRspCls_none;
  if (sipMsgGetType(msgId, &m, &cls, nullptr) != sipRtn_OK || cls != sipRspCls_none || m == sipMethod_ACK) return;
  SipMsgId rsp = 0;
  if (sipDlgMakeResp(dlgId, m, 200, &rsp, 0, nullptr) != sipRtn_OK || sipDlgSend(dlgId, rsp) != sipRtn_OK)
    g_failed = true;
}
void sUsageEvent(SipEntity*, SipDlgId dlgId, SipDlgEvent, SipTpInfo, void*, char*, char*) {
  static int sSelf = 0;
  g_dlg = dlgId;
  if (sipDlgBindUsage(dlgId, sipDlgUsage_Call, &sSelf) != sipRtn_OK ||
      sipDlgSetLocalTag(dlgId, "pctag") != sipRtn_OK ||
      sipDlgSetLocalTargetURI(dlgId, "<sip:pcscf@198.51.100.1:5060>") != sipRtn_OK)
    g_failed = true;
}
void sUsageTrsEvent(SipEntity*, SipDlgId, SipDlgTrsEvent, void*) {}

SipTpInfo sInfo() {
  SipTpInfo t;
  memset(&t, 0, sizeof(t));
  t.mProtocol = sipProtocol_tcp;
  t.mLocalAddr.mHost.mType = sipHostType_IPv4;
  strcpy(t.mLocalAddr.mHost.mValue, "198.51.100.1");
  t.mLocalAddr.mPort = 5060;
  t.mRemoteAddr.mHost.mType = sipHostType_IPv4;
  strcpy(t.mRemoteAddr.mHost.mValue, "192.0.2.7");
  t.mRemoteAddr.mPort = 5070;
  t.mClusterId = 1;
  return t;
}

// A request of the UE in the call (Via with its own branch).
std::string sRequest(const char* method, unsigned cseq, bool inDialog) {
  char buf[1024];
  snprintf(buf, sizeof(buf),
           "%s sip:pcscf@198.51.100.1:5060 SIP/2.0\r\n"
           "Via: SIP/2.0/TCP 192.0.2.7:5070;branch=z9hG4bKbench%u%s\r\n"
           "Max-Forwards: 70\r\n"
           "From: <sip:ue@ims.example.net>;tag=uetag\r\n"
           "To: <sip:pcscf@ims.example.net>%s\r\n"
           "Call-ID: bench-call@192.0.2.7\r\n"
           "CSeq: %u %s\r\n"
           "Contact: <sip:ue@192.0.2.7:5070>\r\n"
           "Content-Length: 0\r\n\r\n",
           method, cseq, method, inDialog ? ";tag=pctag" : "", cseq, method);
  return buf;
}

struct Bench {
  Bench() {
    mKey = static_cast<key_t>(0x5E000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8));
    int old = shmget(mKey, 0, 0);
    if (old >= 0) shmctl(old, IPC_RMID, nullptr);
    BkWorldOpt opt;
    bkWorldOptSetDefault(bkWorld_Select, &opt);
    opt.mIsUseSignalHandler = uFalse;
    static char arg0[] = "sipdlg_recv_bench";
    static char* argv[] = {arg0, nullptr};
    BkWorld* world = nullptr;
    if (bkWorldInit(bkWorld_Select, 1, argv, opt, &world) != bkRtn_SUCCESS) return;
    SipCapaInfo capa;
    memset(&capa, 0, sizeof(capa));
    capa.mInitTpNum = 16;
    capa.mInitTrsNum = 256;
    capa.mMaxCallNum = 16;
    capa.mDlgShmKey = mKey;
    capa.mDlgTableId[0] = -1;
    capa.mDlgTableId[1] = -1;
    capa.mInstID = 1;
    capa.mClustNum = 1;
    capa.mClustIDs[0] = 1;
    capa.mCreateShm = uTrue;
    if (sipInit(world, sAppRecv, sAppEvent, &capa, nullptr, &mEntity) != sipRtn_OK) return;
    SipTpId relay = 0;
    if (sipSetRelay(mEntity, sRelay, 1) != sipRtn_OK || sipMakeRelayTp(mEntity, &relay) != sipRtn_OK ||
        sipAdpSetPlugIn(mEntity, sPlugIn) != sipRtn_OK)
      return;
    if (sipDlgMgrInit(mEntity, sipDlgUsage_Call, sUsageMsg, sUsageEvent, sUsageTrsEvent, nullptr) != sipRtn_OK) return;
    // The call: INVITE, 200 (by the usage), ACK.
    if (!mPush(sRequest("INVITE", 1, false)) || g_dlg == 0 || !mPush(sRequest("ACK", 1, true))) return;
    mOk = !g_failed;
  }
  ~Bench() {
    if (mEntity != nullptr) sipTerm(mEntity);
    SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
    SipDlgShm* shm = mgr != nullptr ? mgr->mShm : nullptr;
    delete mgr;
    delete shm;
    delete SipDlgEntity::sInstance;
  }
  bool mPush(std::string text) {
    return sipTpPushMsg(mEntity, sInfo(), &text[0], static_cast<xui32>(text.size())) == sipRtn_OK;
  }
  key_t mKey = 0;
  SipEntity* mEntity = nullptr;
  unsigned mCSeq = 1;
  bool mOk = false;
};

Bench& bench() {
  static Bench b;
  return b;
}

void sRun(benchmark::State& state, SipUserType user) {
  Bench& b = bench();
  if (!b.mOk) {
    state.SkipWithError("stack not made");
    return;
  }
  g_user = user;
  for (auto _ : state) {
    state.PauseTiming();
    std::string info = sRequest("INFO", ++b.mCSeq, true);
    state.ResumeTiming();
    if (sipTpPushMsg(b.mEntity, sInfo(), &info[0], static_cast<xui32>(info.size())) != sipRtn_OK || g_failed) {
      state.SkipWithError("push failed");
      break;
    }
  }
  xui32 maxNum = 0, held = 0;
  sipTrsGetTrsNum(b.mEntity, &maxNum, &held, nullptr);
  state.counters["trs_left"] = held;
}

void BM_InfoToDialogUsage(benchmark::State& state) { sRun(state, sipUserType_Dialog); }
void BM_InfoToAppUser(benchmark::State& state) { sRun(state, sipUserType_App); }
BENCHMARK(BM_InfoToDialogUsage);
BENCHMARK(BM_InfoToAppUser);

}  // namespace
