// A REGISTER refresh of a registered, unprotected binding through the
// relay-mode stack and the registration handlers (registration QoS off)
// beside the same
// REGISTER and 200 relayed by a bare App user of the same stack: the
// request copied onto a client transaction toward the registrar, the
// registrar's 200 copied back onto the server transaction without its top
// Via. Both sides take the UE's REGISTER and the registrar's 200 as texts
// pushed into the stack, read what was sent from the harness's relay
// recorder, and end the two transactions of the round by force (they would
// otherwise linger for their wait timers). Logging is off, as in a loaded
// process.
//
// The handlers' peers sit on a small IPC site (plsm, hamgr, icsm, icrd as
// processes): the routing request really goes to an nrcm told to stay
// silent, and its answer is given in-process right after the push; the
// charging records really go to a cdrm that takes them. The world gets one
// pass every 64 rounds so that the sends drain. The process's IPC entity has
// the process's queues (32 MB): with the library's default queue a busy
// machine's relay fell behind, the queue filled and a routing request
// failed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "BcmEvt.h"
#include "BcmMain.h"
#include "BcmNrcMsg.h"
#include "BcmTestFrame.h"
#include "BcmUtil.h"
#include "ScfgTestUtil.h"
#include "SipHarness.h"
#include "SipMsgApi.h"
#include "SipPeer.h"
#include "SipTrsApi.h"
#include "SipTrsEntity.h"
#include "StandinSiteUtil.h"
#include "TorqBenchSite.h"
#include "TorqCtx.h"
#include "TorqMain.h"
#include "TorqNrcIf.h"
#include "TorqPicTbl.h"
#include "TorqRegPic.h"
#include "TorqTestStore.h"
#include "TorqTrIf.h"

namespace {

constexpr xui8 kClust = standintest::kCluster;  // also the harness's cluster
const char kRegistrar[] = "203.0.113.5";
const char kCallId[] = "bench-reg@192.0.2.7";

// The UE's REGISTER of round n (a new branch and CSeq each time, the same
// Call-ID and contact: a refresh once the first round registered).
std::string registerText(unsigned n) {
  const std::string s = std::to_string(n);
  return "REGISTER sip:ims.example.net SIP/2.0\r\n"
         "Via: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bK-bench-" +
         s +
         "\r\n"
         "Max-Forwards: 70\r\n"
         "To: <sip:alice@ims.example.net>\r\n"
         "From: <sip:alice@ims.example.net>;tag=f1\r\n"
         "Call-ID: " +
         kCallId + "\r\nCSeq: " + s +
         " REGISTER\r\n"
         "Contact: <sip:alice@192.0.2.7:5070>\r\n"
         "Expires: 600\r\n"
         "Content-Length: 0\r\n\r\n";
}

const char kOkExtra[] =
    "Contact: <sip:alice@192.0.2.7:5070>;expires=600\r\n"
    "P-Associated-URI: <sip:alice@ims.example.net>\r\n";

// The last relayed text starting with prefix, "" when none.
const std::string& lastRelayed(const char* prefix) {
  static const std::string sNone;
  const size_t n = strlen(prefix);
  for (auto it = g_sipHarnessRelayed.rbegin(); it != g_sipHarnessRelayed.rend(); ++it)
    if (it->mText.compare(0, n, prefix) == 0) return it->mText;
  return sNone;
}

// The harness's recorders emptied (they would otherwise grow with every
// round and the growth would be measured).
void clearRecorders() {
  g_sipHarnessRelayed.clear();
  g_sipHarnessTrsReceived.clear();
  g_sipHarnessTrsEvents.clear();
  g_sipHarnessTraces.clear();
}

// Every transaction of the stack ended by force.
void endAllTrs(SipEntity* e) {
  SipTrs* trs = nullptr;
  xi32 uid = 0;
  SipTrsUID* t = e->mTrsEntity->mTrsUID;
  t->mRewind();
  while (t->mNext(&trs, &uid, nullptr) == uTrue) (void)sipTermTrs(e, uid, uTrue);
}

// --- the handlers' side ---

BcmPTrCTX_* g_waiting = nullptr;  // the context at SelectRoute

// SelectRoute noting the context that sent its routing request; the
// answer is given right after the push.
void selectRouteAnswered(BcsmEvent_* e) {
  if (e->mPicResult == RES_basicTransition) g_waiting = static_cast<BcmPTrCTX_*>(e->mCTXp);
  torqReg_O_SelectRoute(e);
}

BcsmPicFunc g_table[TORQ_REG_PIC_NUM];

void routeTo(BcmPTrCTX_* ctx) {
  CSCF_Tran_RS rs;
  memset(&rs, 0, sizeof(rs));
  rs.mCallID = ctx->mBcsm.mCtxId;
  rs.mTodoNrc = TodoNrc_routeTo;
  snprintf(rs.mOgtAddr.mIP, sizeof(rs.mOgtAddr.mIP), "%s", kRegistrar);
  rs.mOgtAddr.mIPVer = ipVer_v4;
  rs.mOgtAddr.mPort = 5060;
  torqNrcRecvHdlr(CSCF_rsTran, &rs);
}

struct HandlerSide {
  HandlerSide() {
    if (!torqbench::peerSite().mOk) return;
    mF = torqbench::frame();
    g_TorqMain.mIpscEntity = nullptr;
    if (bcmUtilCheckRegQos()) {
      fprintf(stderr, "registration QoS is on: the site's parameter was not read\n");
      return;
    }
    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 4, 2, 2, kClust);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    if (mStore->mIsValid != uTrue) return;
    memcpy(g_table, g_RegPicFunc, sizeof(g_table));
    g_table[BCSM_PIC_O_SelectRoute] = selectRouteAnswered;
    if (mF->mInitBcsm(BCSM_TYPE_reg, g_table, TORQ_REG_PIC_NUM) != uTrue) return;
    mStack.reset(new SipHarnessStack(SipHarnessStackOpt()));
    mE = mStack->mEntity;
    if (mE == nullptr) return;
    mF->mSipEntity = mE;
    if (sipAdpSetPlugIn(mE, torqSipUserSelectFn) != sipRtn_OK) return;
    g_sipHarnessOnTrsRecv = [](const SipHarnessTrsRecv& r) {
      std::string text = r.mText;
      bcmSipTrsRecvMsgFn(r.mEntity, r.mTrsId, r.mMsgId, r.mTpInfo, text.empty() ? nullptr : &text[0],
                         static_cast<xui32>(text.size()), r.mUserPtr);
    };
    g_sipHarnessOnTrsEvent = [](const SipHarnessTrsEvent& ev) {
      bcmSipTrsEventFn(ev.mEntity, ev.mTrsId, sipHarnessLinkTpInfo(), ev.mEvent, ev.mState, ev.mUserPtr);
    };
    mF->mCBList.mTrsRecvHandler = torqTrsRcvHdlr;
    mF->mCBList.mTrsEventFn = torqTrsEvtHdlr;
    // The first registration; every later round is a refresh of it.
    std::string err;
    if (!mRound(&err)) {
      fprintf(stderr, "first registration: %s\n", err.c_str());
      return;
    }
    mBindId = mBindOf();
    mOk = mBindId != 0;
  }
  ~HandlerSide() {
    if (mE != nullptr) endAllTrs(mE);
    g_sipHarnessOnTrsRecv = nullptr;
    g_sipHarnessOnTrsEvent = nullptr;
    if (mF != nullptr) mF->mSipEntity = nullptr;
    g_TorqMain.mCDRM = 0;
    mStack.reset();
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    bcmTestFrame();
  }

  // The binding the last REGISTER went to, when registered (0 otherwise).
  BcmBcsmId mBindOf() const {
    BcmPBindCTX_* b = nullptr;
    if (mLastBind == 0 || torqFindBindCtx(mLastBind, &b) != uTrue || b == nullptr || b->mUsed != uTrue) return 0;
    return strcmp(b->mSipCallId, kCallId) == 0 && b->mBindState == bcmPRegState_Registered ? b->mBindId : 0;
  }

  // One REGISTER, its route, the registrar's 200 and the UE's 200.
  bool mRound(std::string* err) {
    clearRecorders();
    g_waiting = nullptr;
    if (sipHarnessPush(mE, registerText(++mN)) != sipRtn_OK || g_waiting == nullptr) {
      if (err != nullptr) *err = "REGISTER not taken";
      return false;
    }
    mLastBind = g_waiting->mUserBindId;
    routeTo(g_waiting);
    const std::string& fwd = lastRelayed("REGISTER ");
    if (fwd.empty()) {
      if (err != nullptr) *err = "nothing forwarded";
      return false;
    }
    const std::string ok = sippeer::response(fwd, "200 OK", "reg-t", kOkExtra);
    g_sipHarnessRelayed.clear();
    if (sipHarnessPush(mE, ok) != sipRtn_OK || lastRelayed("SIP/2.0 200").empty()) {
      if (err != nullptr) *err = "no 200 to the UE";
      return false;
    }
    endAllTrs(mE);
    if (mN % 64 == 0) bkt::pass(torqbench::peerSite().mSite.mWorld, 0);
    return true;
  }

  BcmTestFrame* mF = nullptr;
  shmtest::KeyGuard mKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
  std::unique_ptr<SipHarnessStack> mStack;
  SipEntity* mE = nullptr;
  BcmBcsmId mBindId = 0;
  BcmBcsmId mLastBind = 0;
  unsigned mN = 0;
  bool mOk = false;
};

void BM_TorqRegisterRefresh(benchmark::State& st) {
  HandlerSide h;
  if (!h.mOk) {
    st.SkipWithError("first registration failed");
    return;
  }
  std::string err;
  for (auto _ : st) {
    if (!h.mRound(&err)) {
      st.SkipWithError(err.c_str());
      break;
    }
  }
  if (h.mBindOf() != h.mBindId) st.SkipWithError("the refreshes made another binding");
  if (h.mStore->mTrCtxMgr->mGetHoldEntryNum() != 0) st.SkipWithError("a transaction context was left");
}
BENCHMARK(BM_TorqRegisterRefresh);

// --- the bare App user ---

struct Bare {
  SipEntity* mE = nullptr;
  SipTrsId mServer = 0;  // the UE's transaction
  SipTrsId mClient = 0;  // toward the registrar
  SipTpInfo mToRegistrar;
  bool mFailed = false;
};
Bare* g_bare = nullptr;

void bareRecv(const SipHarnessTrsRecv& r) {
  Bare& b = *g_bare;
  SipMethod method = sipMethod_EXTENSION;
  xui16 code = 0;
  if (sipMsgGetType(r.mMsgId, &method, nullptr, &code) != sipRtn_OK) {
    b.mFailed = true;
    return;
  }
  SipMsgId copy = 0;
  if (sipMsgCopy(r.mMsgId, &copy) != sipRtn_OK) {
    b.mFailed = true;
    return;
  }
  if (code == 0) {
    b.mServer = r.mTrsId;
    if (sipCreateTrs(b.mE, b.mToRegistrar, nullptr, &b.mClient, sipUserType_App) != sipRtn_OK ||
        sipTrsSend(b.mE, b.mClient, copy, nullptr, nullptr, nullptr) != sipRtn_OK) {
      sipMsgDelete(copy);
      b.mFailed = true;
    }
    return;
  }
  if (code < 200) {
    sipMsgDelete(copy);
    return;
  }
  if (sipMsgDelHdrValue(copy, "Via", 0) != sipRtn_OK ||
      sipTrsSend(b.mE, b.mServer, copy, nullptr, nullptr, nullptr) != sipRtn_OK) {
    sipMsgDelete(copy);
    b.mFailed = true;
  }
}

void BM_BareRegisterRelay(benchmark::State& st) {
  g_logLev = 0;
  sipHarnessWorld();
  SipHarnessStack stack{SipHarnessStackOpt()};
  Bare b;
  b.mE = stack.mEntity;
  if (b.mE == nullptr) {
    st.SkipWithError("stack");
    return;
  }
  b.mToRegistrar = sipHarnessLinkTpInfo();
  b.mToRegistrar.mRemoteAddr.mHost.mType = sipHostType_IPv4;
  snprintf(b.mToRegistrar.mRemoteAddr.mHost.mValue, sizeof(b.mToRegistrar.mRemoteAddr.mHost.mValue), "%s",
           kRegistrar);
  b.mToRegistrar.mRemoteAddr.mPort = 5060;
  g_bare = &b;
  g_sipHarnessOnTrsRecv = bareRecv;
  unsigned n = 0;
  for (auto _ : st) {
    clearRecorders();
    if (sipHarnessPush(b.mE, registerText(++n)) != sipRtn_OK) b.mFailed = true;
    const std::string& fwd = lastRelayed("REGISTER ");
    if (fwd.empty()) b.mFailed = true;
    const std::string ok = sippeer::response(fwd, "200 OK", "reg-t", kOkExtra);
    g_sipHarnessRelayed.clear();
    if (sipHarnessPush(b.mE, ok) != sipRtn_OK || lastRelayed("SIP/2.0 200").empty()) b.mFailed = true;
    endAllTrs(b.mE);
    if (b.mFailed) {
      st.SkipWithError("the relay failed");
      break;
    }
  }
  g_sipHarnessOnTrsRecv = nullptr;
  g_bare = nullptr;
}
BENCHMARK(BM_BareRegisterRelay);

}  // namespace
