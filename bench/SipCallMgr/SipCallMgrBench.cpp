// Full terminating calls (INVITE, 100, 200, ACK, BYE, 200) pushed through
// sipTpPushMsg (relay mode, TCP) to the call manager, whose call model
// answers through sipCallAnswer and sipCallSubRsp, beside the same messages
// handed to the App user of the same stack, which answers through the
// transaction interface. The ratio of the two per-call times is the figure;
// both run in the same process, on the same texts.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "SipApi.h"
#include "SipCallApi.h"
#include "SipCallCtx.h"
#include "SipCallEntity.h"
#include "SipCallMsg.h"
#include "SipDlgApi.h"
#include "SipDlgDataMgr.h"
#include "SipDlgEntity.h"
#include "SipMsgApi.h"

namespace {

// sPlugIn returns this value for every incoming message, and sRun sets it before pushing. One
// stack can therefore route the same texts either to the dialog user (the call manager) or to the
// App user.
SipUserType g_user = sipUserType_Dialog;
// Any failing callback step sets this flag, and sRun checks it after each call's pushes. Nothing
// clears it, so once it is set, every later run in the process stops at its first call.
bool g_failed = false;
// This counts finished calls. The App user counts on BYE and the call model on Terminated. sRun
// zeroes it, and it is reported as calls_ended.
unsigned g_ended = 0;
// The ACK is its own request, so it reaches the INVITE's server transaction only through this
// Call-ID map. The entry is erased when the ACK arrives.
std::map<std::string, SipTrsId> g_invites;  // App user: Call-ID -> INVITE server transaction

// Outbound bytes are discarded here, so relayed responses never leave the process.
void sRelay(SipEntity*, SipTpId, SipTpInfo, char*, xui32) {}
SipUserType sPlugIn(SipEntity*, SipTrsId, SipTpInfo, SipMsgId) { return g_user; }

// A message without a Call-ID gives the empty string, so all such messages share one map key.
std::string sCallIdOf(SipMsgId msgId) {
  SipMsgHdrValue v = {};
  return sipMsgGetHdrValue(msgId, "Call-ID", &v, 0) == sipRtn_OK ? std::string(v.mValue, v.mLength) : "";
}

// Tags and Contact of a 200, as both users add them.
void sDecorate(SipMsgId rsp, bool contact) {
  // The To header gets ";tag=pctag" only if it has no tag yet. This is the tag sRequest writes
  // into the To of ACK and BYE, so those in-dialog requests match the dialog the 200 set up.
  SipMsgHdrValue to = {};
  if (sipMsgGetHdrValue(rsp, "To", &to, 0) == sipRtn_OK) {
    std::string t(to.mValue, to.mLength);
    if (t.find(";tag=") == std::string::npos) {
      t += ";tag=pctag";
      SipMsgHdrValue nv{&t[0], static_cast<xui32>(t.size())};
      if (sipMsgChgHdrValue(rsp, "To", nv, 0) != sipRtn_OK) g_failed = true;
    }
  }
  // Only the App user passes true here. The call model sets its Contact through
  // sipDlgSetLocalTargetURI instead.
  if (!contact) return;
  // The buffer is static and non-const because SipMsgHdrValue holds a char pointer. The length
  // leaves out the NUL.
  static char sContact[] = "<sip:pcscf@198.51.100.1:5060>";
  if (sipMsgAddHdrValue(rsp, "Contact", SipMsgHdrValue{sContact, sizeof(sContact) - 1}, uTrue) != sipRtn_OK)
    g_failed = true;
}

// The App user: 100 and 200 to the INVITE, the 2xx's ACK ends it, 200 to
// the BYE.
void sAppSend(SipEntity* e, SipTrsId trsId, xui32 code, bool contact) {
  SipMsgId rsp = 0;
  if (sipTrsMakeResponse(e, code, trsId, &rsp, nullptr) != sipRtn_OK) {
    g_failed = true;
    return;
  }
  // A 100 is sent undecorated, without a To tag or Contact.
  if (code != 100) sDecorate(rsp, contact);
  if (sipTrsSend(e, trsId, rsp, nullptr, nullptr, nullptr) != sipRtn_OK) g_failed = true;
}
void sAppRecv(SipEntity* e, SipTrsId trsId, SipMsgId msgId, SipTpInfo, char*, xui32, void*) {
  SipMethod m = sipMethod_EXTENSION;
  if (sipMsgGetType(msgId, &m, nullptr, nullptr) != sipRtn_OK) return;
  if (m == sipMethod_INVITE) {
    // The server transaction is stored before the 100 and 200 are sent, so the later ACK can find
    // it.
    g_invites[sCallIdOf(msgId)] = trsId;
    sAppSend(e, trsId, 100, false);
    sAppSend(e, trsId, 200, true);
  } else if (m == sipMethod_ACK) {
    auto it = g_invites.find(sCallIdOf(msgId));
    // A missing map entry or a failed termination marks the run as failed. The entry is erased
    // either way.
    if (it == g_invites.end() || sipTermTrs(e, it->second, uTrue) != sipRtn_OK) g_failed = true;
    if (it != g_invites.end()) g_invites.erase(it);
  } else if (m == sipMethod_BYE) {
    // The BYE gets its 200 on its own transaction, which is then ended. This is the point where
    // the App user counts the call as done.
    sAppSend(e, trsId, 200, false);
    if (sipTermTrs(e, trsId, uFalse) != sipRtn_OK) g_failed = true;
    ++g_ended;
  }
}
void sAppEvent(SipEntity*, SipTrsId, SipTpInfo, SipTrsEvent, SipTrsState, void*) {}

// The call model: answers the INVITE 200 and the BYE 200.
SipMsgId sCallRsp(SipCallId callId, SipMethod method, xui16 code) {
  // The response is built through the call's context. On any failure it returns 0 with g_failed
  // set.
  SipCallCtx* c = nullptr;
  SipMsgId rsp = 0;
  if (sipCallFindCtx(callId, &c) != uTrue || sipCallMsgMakeResponse(c, method, code, &rsp) != uTrue) {
    g_failed = true;
    return 0;
  }
  sDecorate(rsp, false);
  return rsp;
}
void sCallEvt(SipCallId callId, SipCallEvt evt, SipMsgId, SipTpInfo*, char*, xui32) {
  SipCallCtx* c = nullptr;
  switch (evt.evtId) {
    // The local target is set on the first dialog before sipCallAnswer, so the 200 goes out
    // carrying the P-CSCF Contact.
    case sipCallEvtId_Initiated:
      if (sipCallFindCtx(callId, &c) != uTrue ||
          sipDlgSetLocalTargetURI(c->dlgInfo.dlgList[0].mDlgId, "<sip:pcscf@198.51.100.1:5060>") != sipRtn_OK ||
          sipCallAnswer(callId, sCallRsp(callId, sipMethod_INVITE, 200)) != sipRtn_OK)
        g_failed = true;
      return;
    case sipCallEvtId_Released:
      // The 200 to the BYE is given through sipCallSubRsp, not through sipCallAnswer.
      if (sipCallSubRsp(callId, sCallRsp(callId, sipMethod_BYE, 200)) != sipRtn_OK) g_failed = true;
      return;
    case sipCallEvtId_Terminated:
      // The call model counts the call as ended only on this event.
      ++g_ended;
      return;
    default:
      return;
  }
}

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

// A request of the UE in call n.
std::string sRequest(const char* method, unsigned n, unsigned cseq, bool inDialog) {
  char buf[1024];
  snprintf(buf, sizeof(buf),
           "%s sip:pcscf@198.51.100.1:5060 SIP/2.0\r\n"
           "Via: SIP/2.0/TCP 192.0.2.7:5070;branch=z9hG4bKc%u%s%u\r\n"
           "Max-Forwards: 70\r\n"
           "From: <sip:ue@ims.example.net>;tag=uetag\r\n"
           "To: <sip:pcscf@ims.example.net>%s\r\n"
           "Call-ID: bench-call-%u@192.0.2.7\r\n"
           "CSeq: %u %s\r\n"
           "Contact: <sip:ue@192.0.2.7:5070>\r\n"
           "Content-Length: 0\r\n\r\n",
           method, n, method, cseq, inDialog ? ";tag=pctag" : "", n, cseq, method);
  return buf;
}

struct Bench {
  Bench() {
    // The shared-memory keys come from the pid: base = 0x5F000000 | (pid & 0xFFFF) << 8. For pid
    // 0x1234 this gives 0x5F123400 for dialogs and 0x5F123401 for calls.
    const key_t base = static_cast<key_t>(0x5F000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8));
    mDlgKey = base;
    mCallKey = base + 1;
    // Any segment left under these keys is removed, so the stack creates its tables afresh when
    // mCreateShm is set.
    for (key_t k : {mDlgKey, mCallKey}) {
      int old = shmget(k, 0, 0);
      if (old >= 0) shmctl(old, IPC_RMID, nullptr);
    }
    BkWorldOpt opt;
    bkWorldOptSetDefault(bkWorld_Select, &opt);
    opt.mIsUseSignalHandler = uFalse;
    static char arg0[] = "sipcallmgr_bench";
    static char* argv[] = {arg0, nullptr};
    BkWorld* world = nullptr;
    // Every early return leaves mOk false, and sRun then skips with "stack not made".
    if (bkWorldInit(bkWorld_Select, 1, argv, opt, &world) != bkRtn_SUCCESS) return;
    SipCapaInfo capa;
    memset(&capa, 0, sizeof(capa));
    capa.mInitTpNum = 16;
    capa.mInitTrsNum = 256;
    capa.mMaxCallNum = 64;
    capa.mCallShmKey = mCallKey;
    capa.mCallTableId[0] = -1;
    capa.mDlgShmKey = mDlgKey;
    capa.mDlgTableId[0] = -1;
    capa.mDlgTableId[1] = -1;
    capa.mInstID = 1;
    capa.mClustNum = 1;
    capa.mClustIDs[0] = 1;
    capa.mCreateShm = uTrue;
    if (sipInit(world, sAppRecv, sAppEvent, &capa, nullptr, &mEntity) != sipRtn_OK) return;
    SipTpId relay = 0;
    // Relay mode sends outgoing messages to sRelay, and the plug-in picks which user each incoming
    // message goes to.
    if (sipSetRelay(mEntity, sRelay, 1) != sipRtn_OK || sipMakeRelayTp(mEntity, &relay) != sipRtn_OK ||
        sipAdpSetPlugIn(mEntity, sPlugIn) != sipRtn_OK)
      return;
    SipCallParm parm;
    sipCallGetDefaultParm(&parm);
    mOk = sipCallMgrInit(mEntity, sCallEvt, sipCallMgrType_Message, parm) == sipRtn_OK;
  }
  // Teardown runs in this order: the call manager, then the dialog data manager and its
  // shared-memory object, then the dialog entity singleton, and last the stack.
  ~Bench() {
    (void)sipCallMgrTerm();
    SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
    // The shared-memory pointer is read before mgr is deleted, because it is reached through mgr.
    SipDlgShm* shm = mgr != nullptr ? mgr->mShm : nullptr;
    delete mgr;
    delete shm;
    delete SipDlgEntity::sInstance;
    if (mEntity != nullptr) sipTerm(mEntity);
  }
  bool mPush(std::string& text) {
    return sipTpPushMsg(mEntity, sInfo(), &text[0], static_cast<xui32>(text.size())) == sipRtn_OK;
  }
  key_t mDlgKey = 0, mCallKey = 0;
  SipEntity* mEntity = nullptr;
  // This counter keeps rising across both benchmarks, so no Call-ID repeats within a process.
  unsigned mCall = 0;
  bool mOk = false;
};

Bench& bench() {
  // A function-local static is built on first use and shared by both benchmarks.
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
  g_ended = 0;
  for (auto _ : state) {
    // Building the three texts is kept out of the timing.
    state.PauseTiming();
    const unsigned n = ++b.mCall;
    std::string invite = sRequest("INVITE", n, 1, false);
    std::string ack = sRequest("ACK", n, 1, true);
    std::string bye = sRequest("BYE", n, 2, true);
    state.ResumeTiming();
    // One iteration is one call. The 100, the 200s and the transaction ends come from the
    // callbacks, not from this loop.
    if (!b.mPush(invite) || !b.mPush(ack) || !b.mPush(bye) || g_failed) {
      state.SkipWithError("push failed");
      break;
    }
  }
  xui32 maxNum = 0, held = 0;
  // Transactions still held after the loop are reported as trs_left.
  sipTrsGetTrsNum(b.mEntity, &maxNum, &held, nullptr);
  state.counters["trs_left"] = held;
  state.counters["calls_ended"] = g_ended;
  CallShmUId* t = sipCallTable();
  // If the call table is absent, calls_left is reported as -1.
  state.counters["calls_left"] = t != nullptr ? t->mGetHoldEleNum(1) : -1;
  // One item is counted per call.
  state.SetItemsProcessed(state.iterations());
}

void BM_CallThroughCallManager(benchmark::State& state) { sRun(state, sipUserType_Dialog); }
void BM_SameMessagesToAppUser(benchmark::State& state) { sRun(state, sipUserType_App); }
BENCHMARK(BM_CallThroughCallManager);
BENCHMARK(BM_SameMessagesToAppUser);

}  // namespace
