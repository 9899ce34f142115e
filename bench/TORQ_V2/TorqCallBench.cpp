// One originating call (INVITE with SDP, 180, 200, ACK, BYE, 200) through
// the relay-mode harness stack, the dialog layer and the call manager, and
// then either the proxy's call entry and originating handlers (routing
// answered at once, QoS and the media ALG off, three charging records to a
// cdrm that drops them) or a bare two-leg user of the call interface
// written here, which only copies each message onto the other leg. Both
// take the same texts pushed into the stack and read what was sent from the
// harness's relay recorder; logging is off, as in a loaded process.
//
// The handlers' peers are the site of the registration benchmark (nrcm told
// to stay silent, its answer given in-process right after the push; cdrm
// taking the records).
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "BcmEvt.h"
#include "BcmMain.h"
#include "BcmNrcMsg.h"
#include "BcmTestFrame.h"
#include "ScfgTestUtil.h"
#include "SipCallApi.h"
#include "SipCallEntity.h"
#include "SipDlgDataMgr.h"
#include "SipDlgEntity.h"
#include "SipHarness.h"
#include "SipMsgApi.h"
#include "SipPeer.h"
#include "SipTrsApi.h"
#include "SipTrsEntity.h"
#include "StandinSiteUtil.h"
#include "TorqBenchSite.h"
#include "TorqCallIf.h"
#include "TorqCallLib.h"
#include "TorqCtx.h"
#include "TorqMain.h"
#include "TorqNrcIf.h"
#include "TorqOrigCallPic.h"
#include "TorqPicTbl.h"
#include "TorqTestStore.h"

namespace {

// The cluster that the test frame sets active and under which calls() counts the held call table
// elements.
constexpr xui8 kClust = standintest::kCluster;
const char kAor[] = "sip:ue@ims.example.net";
const char kSdp[] =
    "v=0\r\no=ue 1 1 IN IP4 192.0.2.7\r\ns=-\r\nc=IN IP4 192.0.2.7\r\nt=0 0\r\nm=audio 4000 RTP/AVP 0\r\n";

std::string inviteText(unsigned n) {
  const std::string s = std::to_string(n);
  return "INVITE sip:bob@ims.example.net SIP/2.0\r\n"
         "Via: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bK-cb-" +
         s +
         "\r\nMax-Forwards: 70\r\n"
         "Route: <sip:198.51.100.1:5060;lr>\r\n"
         "From: <sip:ue@ims.example.net>;tag=uetag\r\n"
         "To: <sip:bob@ims.example.net>\r\n"
         "Call-ID: cb-" +
         s +
         "@192.0.2.7\r\nCSeq: 1 INVITE\r\n"
         "Contact: <sip:ue@192.0.2.7:5070>\r\n"
         "Content-Type: application/sdp\r\nContent-Length: " +
         std::to_string(sizeof(kSdp) - 1) + "\r\n\r\n" + kSdp;
}

// Scans the relay recorder newest first, so the latest message that starts with prefix wins. With
// no match it returns a static empty string, which callers test with empty().
const std::string& lastRelayed(const char* prefix) {
  static const std::string sNone;
  const size_t n = strlen(prefix);
  for (auto it = g_sipHarnessRelayed.rbegin(); it != g_sipHarnessRelayed.rend(); ++it)
    if (it->mText.compare(0, n, prefix) == 0) return it->mText;
  return sNone;
}

// Cleared at the start of each call so that lastRelayed only sees this call's messages.
void clearRecorders() {
  g_sipHarnessRelayed.clear();
  g_sipHarnessTrsReceived.clear();
  g_sipHarnessTrsEvents.clear();
  g_sipHarnessTraces.clear();
}

// Rewinds the entity's transaction UID table and terminates each transaction it yields. It runs
// after every call and in the destructor, so transactions do not pile up across iterations.
void endAllTrs(SipEntity* e) {
  SipTrs* trs = nullptr;
  xi32 uid = 0;
  SipTrsUID* t = e->mTrsEntity->mTrsUID;
  t->mRewind();
  while (t->mNext(&trs, &uid, nullptr) == uTrue) (void)sipTermTrs(e, uid, uTrue);
}

// The harness stack with the dialog layer and the call manager over call
// and dialog tables of this process's own keys.
struct CallStack {
  // The segment keys come from the low 16 bits of the pid. For pid 0x1234 the dialog key is
  // 0x5E123400 and the call key is 0x5E123401. Any leftover segments under those keys are dropped
  // before the stack is built. mOk is set only once the plug-in is in place and the call manager
  // initialised.
  explicit CallStack(SipCallEvtRecvFn fn) {
    g_logLev = 0;
    sipHarnessWorld();
    const key_t base = static_cast<key_t>(0x5E000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8));
    mDlgKey = base;
    mCallKey = base + 1;
    dropSegments();
    mStack.reset(new SipHarnessStack(SipHarnessStackOpt()));
    mE = mStack->mEntity;
    if (mE == nullptr) return;
    SipCapaInfo& c = mE->mCapaInfo;
    // Room for 16 calls and no subscriptions. mCreateShm makes the stack create the dialog and
    // call segments under the keys above.
    c.mMaxCallNum = 16;
    c.mMaxSubsNum = 0;
    c.mDlgShmKey = mDlgKey;
    c.mDlgTableId[0] = 21;
    c.mDlgTableId[1] = 22;
    c.mCallShmKey = mCallKey;
    c.mCallTableId[0] = 31;
    c.mInstID = 1;
    c.mCreateShm = uTrue;
    g_sipHarnessPlugInAnswer = sipUserType_Dialog;
    if (sipAdpSetPlugIn(mE, sipHarnessPlugIn) != sipRtn_OK) return;
    SipCallParm parm;
    sipCallGetDefaultParm(&parm);
    mOk = sipCallMgrInit(mE, fn, sipCallMgrType_Message, parm) == sipRtn_OK;
  }
  // The call manager is terminated and deleted before the transactions end. The dialog manager's
  // shm object is read before the manager is deleted and then deleted separately. The segments are
  // removed last, after the stack.
  ~CallStack() {
    if (SipCallEntity::sInstance != nullptr) (void)sipCallMgrTerm();
    delete SipCallEntity::sInstance;
    if (mE != nullptr) endAllTrs(mE);
    SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
    SipDlgShm* shm = mgr != nullptr ? mgr->mShm : nullptr;
    delete mgr;
    delete shm;
    delete SipDlgEntity::sInstance;
    mStack.reset();
    dropSegments();
  }
  void dropSegments() {
    for (key_t k : {mDlgKey, mCallKey}) {
      const int id = shmget(k, 0, 0);
      if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
  }
  // 0xFFFFFFFF when no call table exists, so the "a call was left" checks report it rather than
  // passing.
  xui32 calls() {
    CallShmUId* t = sipCallTable();
    return t != nullptr ? t->mGetHoldEleNum(kClust) : 0xFFFFFFFFu;
  }
  // One call, the next hop played by `answer`; false with the step.
  bool mCall(unsigned n, const std::function<void()>& afterInvite, std::string* err) {
    clearRecorders();
    const std::string inv = inviteText(n);
    // The comma expression stores the failing step in err and then returns false.
    if (sipHarnessPush(mE, inv) != sipRtn_OK) return *err = "INVITE not taken", false;
    afterInvite();
    const std::string fwd = lastRelayed("INVITE ");
    if (fwd.empty()) return *err = "nothing forwarded", false;
    if (sipHarnessPush(mE, sippeer::response(fwd, "180 Ringing", "hoptag",
                                             "Contact: <sip:bob@203.0.113.5:5060>\r\n")) != sipRtn_OK)
      return *err = "180 not taken", false;
    if (sipHarnessPush(mE, sippeer::response(fwd, "200 OK", "hoptag",
                                             "Contact: <sip:bob@203.0.113.5:5060>\r\n"
                                             "Content-Type: application/sdp\r\n",
                                             true, kSdp)) != sipRtn_OK)
      return *err = "200 not taken", false;
    const std::string ok = lastRelayed("SIP/2.0 200");
    if (ok.empty()) return *err = "no 200 to the UE", false;
    sippeer::PeerDialog ue = sippeer::PeerDialog::sAsking(inv, ok, 1);
    if (sipHarnessPush(mE, ue.mRequest("ACK", "", 1)) != sipRtn_OK || lastRelayed("ACK ").empty())
      return *err = "ACK not relayed", false;
    if (sipHarnessPush(mE, ue.mRequest("BYE")) != sipRtn_OK) return *err = "BYE not taken", false;
    const std::string bye = lastRelayed("BYE ");
    if (bye.empty()) return *err = "BYE not relayed", false;
    // The recorder is cleared before the 200 to the BYE is pushed. Otherwise lastRelayed("SIP/2.0
    // 200") could find the earlier 200 of the INVITE.
    g_sipHarnessRelayed.clear();
    if (sipHarnessPush(mE, sippeer::response(bye, "200 OK")) != sipRtn_OK || lastRelayed("SIP/2.0 200").empty())
      return *err = "200 to BYE not relayed", false;
    // Ends the call's leftover transactions so that the next iteration starts with none.
    endAllTrs(mE);
    return true;
  }
  std::unique_ptr<SipHarnessStack> mStack;
  SipEntity* mE = nullptr;
  key_t mDlgKey = 0, mCallKey = 0;
  bool mOk = false;
};

// --- the proxy's handlers ---

BcmPCallCTX_* g_waiting = nullptr;
// Notes the call context when SelectRoute takes a basic transition, then runs the real handler.
// afterInvite uses the noted context to answer routing in-process instead of waiting for the
// silenced nrcm.
void selectRouteNoted(BcsmEvent_* e) {
  if (e->mPicResult == RES_basicTransition) g_waiting = static_cast<BcmPCallCTX_*>(e->mCTXp);
  torqCall_O_SelectRoute(e);
}
// A copy of the proxy's call PIC table in which only the SelectRoute entry is replaced, at the
// start of BM_TorqOrigCall.
BcsmPicFunc g_table[TORQ_CALL_PIC_NUM];

void routeTo(BcmPCallCTX_* ctx) {
  CSCF_Tran_RS rs;
  memset(&rs, 0, sizeof(rs));
  rs.mCallID = ctx->mBcsm.mCtxId;
  rs.mTodoNrc = TodoNrc_routeTo;
  snprintf(rs.mOgtAddr.mIP, sizeof(rs.mOgtAddr.mIP), "%s", "203.0.113.5");
  rs.mOgtAddr.mIPVer = ipVer_v4;
  rs.mOgtAddr.mPort = 5060;
  torqNrcRecvHdlr(CSCF_rsTran, &rs);
}

// Needs the shared peer site first. The frame gets this stack's entity, and the store gets a fresh
// segment key from the KeyGuard. A single registered binding is filed under kAor, which is the
// From address of every INVITE.
void BM_TorqOrigCall(benchmark::State& st) {
  if (!torqbench::peerSite().mOk) {
    st.SkipWithError("site");
    return;
  }
  CallStack cs(torqCallEvtRcvHdlr);
  if (!cs.mOk) {
    st.SkipWithError("stack");
    return;
  }
  BcmTestFrame* f = torqbench::frame();
  f->mSipEntity = cs.mE;
  shmtest::KeyGuard keys;
  BcmPcscfParam param;
  torqTestStoreParam(&param, static_cast<xui32>(keys.mNew()), 4, 4, 2, kClust);
  std::unique_ptr<BcmPcscfCtxMgr> store(new BcmPcscfCtxMgr(&param));
  memcpy(g_table, g_CallPicFunc, sizeof(g_table));
  g_table[BCSM_PIC_O_SelectRoute] = selectRouteNoted;
  BcmPBindCTX_* b = nullptr;
  if (store->mIsValid != uTrue || f->mInitBcsm(BCSM_TYPE_call, g_table, TORQ_CALL_PIC_NUM) != uTrue ||
      torqAllocBindCtx(kClust, 0, &b) != uTrue) {
    st.SkipWithError("store");
    return;
  }
  snprintf(b->mAor, sizeof(b->mAor), "%s", kAor);
  snprintf(b->mServiceRte, sizeof(b->mServiceRte), "%s", "<sip:orig@scscf.ims.test:5060;lr>");
  b->mRmtAddr.mHost.mType = sipHostType_IPv4;
  snprintf(b->mRmtAddr.mHost.mValue, sizeof(b->mRmtAddr.mHost.mValue), "%s", "192.0.2.7");
  b->mBindState = bcmPRegState_Registered;
  b->mFlags.mRegistered = 1;
  torqInsertPuidHash(kAor, kClust, b->mBindId);
  std::string err;
  unsigned n = 0;
  for (auto _ : st) {
    // Reset each call, so a context noted in an earlier call is never answered again.
    g_waiting = nullptr;
    if (!cs.mCall(++n, [] { if (g_waiting != nullptr) routeTo(g_waiting); }, &err)) {
      st.SkipWithError(err.c_str());
      break;
    }
    // Gives the peer site's world one pass every 64 calls.
    if (n % 64 == 0) bkt::pass(torqbench::peerSite().mSite.mWorld, 0);
  }
  // After the loop, both the stack's call table and the store's call contexts must be empty for
  // the cluster.
  if (cs.calls() != 0 || store->mCallCtxMgr->mGetHoldEleNum(kClust) != 0) st.SkipWithError("a call was left");
  // The frame's entity pointer is cleared before the stack goes out of scope.
  f->mSipEntity = nullptr;
  store.reset();
  BcmPcscfCtxMgr::sInstance = nullptr;
}
BENCHMARK(BM_TorqOrigCall);

// --- the bare two-leg user ---

SipCallId g_in = 0, g_out = 0;
// Set by any failed leg operation in the bare user. Nothing clears it, and the benchmark loop
// stops on it.
bool g_bareFailed = false;

// A copy of msgId onto the other leg with cmd; false when refused.
void copyOnto(SipCallId to, SipMsgId msgId, SipRtn (*cmd)(SipCallId, SipMsgId)) {
  SipMsgId copy = 0;
  // `to` is 0 while the other leg does not exist. A copy made but refused by cmd is deleted here.
  if (to == 0 || sipMsgCopy(msgId, &copy) != sipRtn_OK || cmd(to, copy) != sipRtn_OK) {
    if (copy != 0) sipMsgDelete(copy);
    g_bareFailed = true;
  }
}

// other maps each leg to its partner, so a message on the incoming leg goes to g_out and one on
// the outgoing leg goes to g_in. For example, the UE's BYE is released onto g_out, and the hop's
// 200 comes back to g_in as SubSuccRsp. Events not listed are ignored.
void bareEvt(SipCallId callId, SipCallEvt evt, SipMsgId msgId, SipTpInfo*, char*, xui32) {
  const SipCallId other = callId == g_in ? g_out : g_in;
  switch (evt.evtId) {
    case sipCallEvtId_Initiated: {
      g_in = callId;
      SipTpInfo tp = sipHarnessLinkTpInfo();
      tp.mRemoteAddr.mHost.mType = sipHostType_IPv4;
      snprintf(tp.mRemoteAddr.mHost.mValue, sizeof(tp.mRemoteAddr.mHost.mValue), "%s", "203.0.113.5");
      tp.mRemoteAddr.mPort = 5060;
      if (sipCallCreate(&g_out, tp, nullptr) != sipRtn_OK) {
        g_bareFailed = true;
        return;
      }
      copyOnto(g_out, msgId, sipCallInitiate);
      return;
    }
    case sipCallEvtId_Accepted:
      copyOnto(g_in, msgId, sipCallAccept);
      return;
    case sipCallEvtId_Answered:
      copyOnto(g_in, msgId, sipCallAnswer);
      return;
    case sipCallEvtId_Ack:
      copyOnto(g_out, msgId, sipCallAck);
      return;
    case sipCallEvtId_Released:
      copyOnto(other, msgId, sipCallRelease);
      return;
    case sipCallEvtId_SubSuccRsp:
      copyOnto(other, msgId, sipCallSubRsp);
      return;
    default:
      return;
  }
}

// Uses no peer site and no store. The INVITE is copied onward inside the Initiated event, so
// afterInvite has nothing to do.
void BM_BareB2buaCall(benchmark::State& st) {
  CallStack cs(bareEvt);
  if (!cs.mOk) {
    st.SkipWithError("stack");
    return;
  }
  std::string err;
  unsigned n = 0;
  for (auto _ : st) {
    // Both legs are reset so that the other-leg mapping of the previous call does not carry over.
    g_in = g_out = 0;
    if (!cs.mCall(++n, [] {}, &err) || g_bareFailed) {
      st.SkipWithError(g_bareFailed ? "a relay failed" : err.c_str());
      break;
    }
  }
  // Every call must have left the call table by the end of the run.
  if (cs.calls() != 0) st.SkipWithError("a call was left");
}
BENCHMARK(BM_BareB2buaCall);

}  // namespace
