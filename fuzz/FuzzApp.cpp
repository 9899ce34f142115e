#include "FuzzApp.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ATrcAgent.h"
#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmOpt.h"
#include "BcmPa.h"
#include "BcmPaMgr.h"
#include "BcmPcscfCTX.h"
#include "Dbm.h"
#include "FuzzFrame.h"
#include "FuzzWorld.h"
#include "Ipc.h"
#include "IpscApp.h"
#include "OaIfIpc.h"
#include "SipApi.h"
#include "SipMsgApi.h"
#include "TBL_PREG_BINDING.h"
#include "TorqApp.h"
#include "TorqCtx.h"
#include "TorqIpscIf.h"
#include "TorqMain.h"
#include "UShmHandler.h"
#include "XdiConn.h"

namespace {

// The INVITE a call keeps for relaying when the state byte asks for one (an
// answer of the media gateway rewrites its SDP).
const char kInvite[] =
    "INVITE sip:bob@ims.example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bK-fz1\r\n"
    "Max-Forwards: 70\r\n"
    "To: <sip:bob@ims.example.com>\r\n"
    "From: <sip:alice@ims.example.com>;tag=fz1\r\n"
    "Call-ID: fz1@192.0.2.7\r\n"
    "CSeq: 1 INVITE\r\n"
    "Contact: <sip:alice@192.0.2.7:5070>\r\n"
    "Content-Type: application/sdp\r\n"
    "Content-Length: 130\r\n"
    "\r\n"
    "v=0\r\n"
    "o=- 1 1 IN IP4 192.0.2.7\r\n"
    "s=-\r\n"
    "c=IN IP4 192.0.2.7\r\n"
    "t=0 0\r\n"
    "m=audio 49170 RTP/AVP 0 8 96\r\n"
    "a=rtpmap:96 AMR/8000\r\n"
    "a=sendrecv\r\n";

void sMust(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "fuzz app: %s failed\n", what);
  abort();
}

// The OAM link hands each pack on as it came: all of it must be there.
OaRtn sOamRecv(OaConnId*, xui32, uint8_t* buff, xui32 len, void*) {
  volatile unsigned char sum = 0;
  for (xui32 i = 0; i < len; ++i) sum = static_cast<unsigned char>(sum + buff[i]);
  return oaRtnSuccess;
}
OaRtn sOamEvent(OaConnId*, OaIfEvent, void*) { return oaRtnSuccess; }

// A key no segment has: the store's segment is made there and marked for
// removal at once, so it goes with the process whatever way it ends.
key_t sFreeKey() {
  const xui32 base = 0x7F000000u | ((static_cast<xui32>(getpid()) & 0xFFFFu) << 8);
  for (xui32 i = 0; i < 256; ++i) {
    const key_t k = static_cast<key_t>(base + i);
    if (shmget(k, 0, 0) < 0 && errno == ENOENT) return k;
  }
  return 0;
}

void sInitPa(BcmMain* f) {
  const xui32 cap = 4;
  const size_t size = BcmPaMgr::mGetRequiredSize(1, cap);
  char* mem = static_cast<char*>(aligned_alloc(4096, (size + 4095) / 4096 * 4096));
  sMust(mem != nullptr, "the announcement table's memory");
  memset(mem, 0, size);
  BcmPaMgr* mgr = new BcmPaMgr(mem, 0);
  xui32 clusts[2] = {kFuzzClust, 0};
  sMust(mgr->mInit(size, 1, cap, nullptr, nullptr, nullptr, -1, 1, clusts, nullptr, uFalse) == uTrue,
        "the announcement table");
  f->mPaMgr = mgr;
  for (IpcMsgHandler& row : bcmPaIpc) sMust(ipcRegMsgHandler(&row) == ipcRtn_SUCCESS, "the announcement rows");
  sMust(f->mInitBcsm(BCSM_TYPE_pa, paPICFunc) == uTrue, "the announcement machine");
}

// The id a context made at second 0 carries: the same in every run, so the
// saved inputs name it.
BcmBcsmId sFixedId(B_bcsmType type, xi32 uid) { return bcmUtilMakeBcmBcsmIdAt(type, kFuzzClust, 0, uid, 0); }

// The ids of the contexts every input starts with (the saved inputs name
// them): the call, the binding and its registration transaction, the
// out-of-dialog transaction, the subscription, the call's announcement and
// the domain-status probe, each the first slot of its table at second 0.
constexpr BcmBcsmId kCallId = 0x0002000000000001ull;
constexpr BcmBcsmId kBindId = 0x1002000000000001ull;
constexpr BcmBcsmId kRegTrId = 0x1002000000000001ull;
constexpr BcmBcsmId kTrId = 0x3002000000000002ull;
constexpr BcmBcsmId kSubsId = 0x2002000000000001ull;
constexpr BcmBcsmId kPaId = 0x5002000000000001ull;
constexpr BcmBcsmId kOptId = 0x4002000000000000ull;

// The contexts of one input, made in a store the previous input left empty
// with its tables' searches put back, so their slots (and so their ids) are
// the same every time.
void sMake(uint8_t state, FuzzContexts* c) {
  const B_bcsmDir dir = (state & 0x20) != 0 ? BCSM_DIR_terminate : BCSM_DIR_originate;
  const xui32 step = (state & 0x1F) % 10;
  const B_bcsmPic pic = static_cast<B_bcsmPic>((dir == BCSM_DIR_originate ? BCSM_PIC_O_Null : BCSM_PIC_T_Null) + step);
  sMust(torqAllocCallCtx(kFuzzClust, 0, &c->mCall) == uTrue, "a call context");
  c->mCall->mBcsm.mCtxId = sFixedId(BCSM_TYPE_call, bcmUtilGetUId(c->mCall->mBcsm.mCtxId));
  bcmBcsmInitCtx(c->mCall, dir, pic);
  if ((state & 0x40) != 0) {
    SipMsgId kept = 0;
    static char sText[sizeof(kInvite)];
    memcpy(sText, kInvite, sizeof(kInvite));
    if (sipMsgDecode(&kept, sText, static_cast<xui32>(sizeof(kInvite) - 1)) == sipRtn_OK) {
      c->mCall->mSipEvt.mSipMsgId = kept;
      c->mCall->mSipEvt.mLeg = dir == BCSM_DIR_originate ? LEG_TYPE_orig : LEG_TYPE_term;
    }
  }
  sMust(torqAllocBindCtx(kFuzzClust, 0, &c->mBind) == uTrue, "a binding");
  c->mBind->mBindId = sFixedId(BCSM_TYPE_reg, bcmUtilGetUId(c->mBind->mBindId));
  sMust(torqAllocTrCtx(kFuzzClust, 0, &c->mRegTr, uTrue) == uTrue, "a registration transaction");
  c->mRegTr->mBcsm.mCtxId = sFixedId(BCSM_TYPE_reg, bcmUtilGetUId(c->mRegTr->mBcsm.mCtxId));
  bcmBcsmInitCtx(c->mRegTr, dir, pic);
  c->mBind->mTrBcsm = c->mRegTr->mBcsm.mCtxId;
  c->mBind->mCallBcsm = (state & 0x80) != 0 ? c->mCall->mBcsm.mCtxId : 0;
  sMust(torqAllocTrCtx(kFuzzClust, 0, &c->mTr, uFalse) == uTrue, "a transaction");
  c->mTr->mBcsm.mCtxId = sFixedId(BCSM_TYPE_tr, bcmUtilGetUId(c->mTr->mBcsm.mCtxId));
  bcmBcsmInitCtx(c->mTr, dir, pic);
  sMust(torqAllocSubsCtx(kFuzzClust, 0, &c->mSubs) == uTrue, "a subscription");
  c->mSubs->mBcsm.mCtxId = sFixedId(BCSM_TYPE_subs, bcmUtilGetUId(c->mSubs->mBcsm.mCtxId));
  bcmBcsmInitCtx(c->mSubs, dir, pic);
  // The announcement of the call and a domain-status probe waiting for the
  // peer's answer.
  BcmPaCTX* pa = bcmPaAssignCTX(c->mCall->mBcsm.mCtxId);
  sMust(pa != nullptr, "an announcement");
  pa->mBcsm.mCtxId = sFixedId(BCSM_TYPE_pa, bcmUtilGetUId(pa->mBcsm.mCtxId));
  pa->mBcsm.mBcsmPic = static_cast<B_bcsmPic>(BCSM_PIC_O_Null + step);
  BcmOptCTX* opt = bcmOptAssignNewCTX(BCSM_DIR_originate, kFuzzClust);
  sMust(opt != nullptr, "a domain-status probe");
  opt->mBcsm.mCtxId = sFixedId(BCSM_TYPE_opt, bcmUtilGetUId(opt->mBcsm.mCtxId));
  opt->mRQ.mTR_IDX = opt->mBcsm.mCtxId;
  opt->mBcsm.mBcsmPic = BCSM_PIC_O_SendCall;
  sMust(c->mCall->mBcsm.mCtxId == kCallId && c->mBind->mBindId == kBindId && c->mRegTr->mBcsm.mCtxId == kRegTrId &&
            c->mTr->mBcsm.mCtxId == kTrId && c->mSubs->mBcsm.mCtxId == kSubsId && pa->mBcsm.mCtxId == kPaId &&
            opt->mBcsm.mCtxId == kOptId,
        "the contexts at their fixed ids");
}

// Timers and kept messages of a context go with it.
void sDropTimer(BcsmCtx* b) {
  if (b->mTimerId != 0) bkTTmCancel(b->mTimerId);
  b->mTimerId = 0;
}

template <class Tbl, class Ctx, class Fn>
void sEachUsed(Tbl* t, Fn fn) {
  if (t == nullptr) return;
  Ctx* ctx = nullptr;
  xi32 uid = 0;
  std::vector<Ctx*> used;
  t->mRewind(kFuzzClust);
  while (t->mNext(kFuzzClust, &ctx, &uid, nullptr) == uTrue) used.push_back(ctx);
  for (Ctx* c : used) fn(c);
}

// Everything an input left: the stack's transactions, the store's
// contexts, the announcements and probes, the agent's jobs, the database
// monitor's timer.
void sRelease(FuzzApp* a) {
  SipEntity* se = a->f->mSipEntity;
  (void)sipTermTrsCID(se, kFuzzClust);
  BcmPcscfCtxMgr* s = BcmPcscfCtxMgr::sInstance;
  sEachUsed<BcmPCallCtxMgr, BcmPCallCTX_>(s->mCallCtxMgr, [](BcmPCallCTX_* c) {
    sDropTimer(&c->mBcsm);
    if (c->mSipEvt.mSipMsgId != 0) (void)sipMsgDelete(c->mSipEvt.mSipMsgId);
    c->mSipEvt.mSipMsgId = 0;
    torqFreeCallCtx(c);
  });
  sEachUsed<BcmPBindCtxMgr, BcmPBindCTX_>(s->mBindCtxMgr, [](BcmPBindCTX_* b) {
    if (b->mTimer != 0) bkTTmCancel(b->mTimer);
    b->mTimer = 0;
    torqFreeBindCtx(b);
  });
  sEachUsed<BcmPSubsCtxMgr, BcmPSubsCTX_>(s->mSubsCtxMgr, [](BcmPSubsCTX_* c) {
    sDropTimer(&c->mBcsm);
    torqFreeSubsCtx(c);
  });
  std::vector<BcmPTrCTX_*> trs;
  BcmPTrCTX_* tr = nullptr;
  xi32 uid = 0;
  s->mTrCtxMgr->mRewind();
  while (s->mTrCtxMgr->mNext(&tr, &uid, nullptr) == uTrue) trs.push_back(tr);
  for (BcmPTrCTX_* t : trs) {
    sDropTimer(&t->mBcsm);
    if (t->mSipMsgId != 0) (void)sipMsgDelete(t->mSipMsgId);
    t->mSipMsgId = 0;
    torqFreeTrCtx(t);
  }
  sEachUsed<BcmPaMgr, BcmPaCTX>(a->f->mPaMgr, [](BcmPaCTX* c) { bcmPaTermCTX(c); });
  bcmOptReleaseCTX(kFuzzClust);
  if (g_aTrcEntity != nullptr) {
    if (!g_aTrcEntity->mHeldUids.empty()) (void)g_aTrcEntity->mClean();
    g_aTrcEntity->mRegStatus = uFalse;
    g_aTrcEntity->mTrcIndex = 0;
  }
  if (g_DbmEntity != nullptr && g_DbmEntity->mTimerId != 0) (void)dbmCancelTimer(&g_DbmEntity->mTimerId);
  (void)xdiChgDbHost(0);
  // The OAM link's peers the input introduced.
  OaIfEntityList* peers = a->mOam->mEntityList;
  for (xui32 i = 0; i < peers->mMaxEleNum; ++i)
    if (peers->mArray[i] != nullptr && peers->mArray[i]->mIsUsed == uTrue) (void)peers->mReset(static_cast<int>(i));
  // What the input filed in the store's indexes.
  if (s->mPuidHashMgr != nullptr) (void)s->mPuidHashMgr->mClean(kFuzzClust);
  if (s->mIPAssocHashMgr != nullptr) (void)s->mIPAssocHashMgr->mClean(kFuzzClust);
  (void)sipTermTrsCID(se, kFuzzClust);
  s->mCallCtxMgr->mGetVC(kFuzzClust, "fuzz")->mHead->mLastEle = a->mCallCursor;
  s->mBindCtxMgr->mGetVC(kFuzzClust, "fuzz")->mHead->mLastEle = a->mBindCursor;
  s->mSubsCtxMgr->mGetVC(kFuzzClust, "fuzz")->mHead->mLastEle = a->mSubsCursor;
  s->mTrCtxMgr->mLastBucket = a->mTrCursor;
}

}  // namespace

FuzzApp::FuzzApp() {
  f = fuzzFrame();
  // IPC as the process's construction sets it up: the application's
  // table given to the entity, then the framework's rows and monitors.
  mIpc = new FuzzIpcEntity(kFuzzTorqBlk, f->mCBList.mIpcMsgHandler);
  g_IpcEntity = &mIpc->e;
  sMust(f->mInitIpcHandlers(uTrue) == uTrue, "mInitIpcHandlers");
  // The database monitor client: its row is registered before it asks
  // the configuration store for its peers, which this process has not.
  (void)f->mInitDbm();
  (void)dbmRegEvent(dbmEventType_DB_STATUS_CHANGED, handleDbm, nullptr);
  // The application's context store, sized small, in a segment of its own.
  BcmPcscfParam p;
  memset(&p, 0, sizeof(p));
  p.mMaxBindNum = 8;
  p.mMaxSubsNum = 4;
  p.mMaxCallNum = 4;
  p.mInitTrsNum = 8;
  p.mShmKey = static_cast<xui32>(sFreeKey());
  sMust(p.mShmKey != 0, "a free segment key");
  p.mTblId[bcmPShmTbl_call] = f->mAssignTblID();
  p.mTblId[bcmPShmTbl_subs] = f->mAssignTblID();
  p.mTblId[bcmPShmTbl_bind] = f->mAssignTblID();
  p.mTblId[bcmPShmTbl_puid] = f->mAssignTblID();
  p.mTblId[bcmPShmTbl_ipAssoc] = 0;
  p.mClustNum = 1;
  p.mClustIDs[0] = kFuzzClust;
  p.mIsMaster = uTrue;
  g_TorqMain.mCtxMgr = new BcmPcscfCtxMgr(&p);
  sMust(g_TorqMain.mCtxMgr->mIsValid == uTrue, "the context store");
  g_TorqMain.mCtxMgr->mShmHandler->mRemove();
  // What torqUserInit reads from the configuration store: the peer blocks
  // and the media ALG switched on, so the call's machine reaches the
  // gateway's answers.
  g_TorqMain.mQMIM = 50;
  g_TorqMain.mCDRM = 51;
  g_TorqMain.mMGFM = 52;
  snprintf(g_TorqMain.mUseAlg, sizeof(g_TorqMain.mUseAlg), "yes");
  if (g_TorqMain.mBindTbl == nullptr) g_TorqMain.mBindTbl = new TBL_PREG_BINDING;
  sMust(InitTrc() == uTrue, "InitTrc");
  // The OPTIONS and announcement services; the announcement table in
  // process memory (the site's segment is not this process's to make).
  sMust(f->mInitOpt() == uTrue, "mInitOpt");
  sInitPa(f);
  sMust(torqInitBcsm(f) == uTrue, "torqInitBcsm");
  sMust(ipscInit(f->mWorld, g_IpcEntity, torqIpscHandler, &g_TorqMain.mIpscEntity) == uTrue, "ipscInit");
  // The OAM interface's IPC link on the process's entity.
  OaIfInitOpt o;
  memset(&o, 0, sizeof(o));
  o.mBk = f->mWorld;
  o.mCbInfo = {sOamEvent, sOamRecv, nullptr};
  snprintf(o.mBlkInfo.mName, sizeof(o.mBlkInfo.mName), "%s", TORQ_BLOCK_NAME);
  o.mIfType = oaIfTypeIpc;
  o.mIpcInfo.mIsInit = uFalse;
  sMust(oaIfInit(&o, &mOam) == oaRtnSuccess, "oaIfInit");
  sMust(oaIfSetIpcEntity(mOam, g_IpcEntity) == oaRtnSuccess, "oaIfSetIpcEntity");

  BcmPcscfCtxMgr* st = g_TorqMain.mCtxMgr;
  mCallCursor = st->mCallCtxMgr->mGetVC(kFuzzClust, "fuzz")->mHead->mLastEle;
  mBindCursor = st->mBindCtxMgr->mGetVC(kFuzzClust, "fuzz")->mHead->mLastEle;
  mSubsCursor = st->mSubsCtxMgr->mGetVC(kFuzzClust, "fuzz")->mHead->mLastEle;
  mTrCursor = st->mTrCtxMgr->mLastBucket;
}

FuzzApp* fuzzApp() {
  static FuzzApp* s = new FuzzApp();
  return s;
}

FuzzContexts fuzzAppBegin(uint8_t state) {
  FuzzApp* a = fuzzApp();
  g_IpcEntity = &a->mIpc->e;
  BcmMain::sInstance = a->f;
  sMust(sipMsgGetHoldNum(&a->mHeldBefore, nullptr) == sipRtn_OK, "sipMsgGetHoldNum");
  FuzzContexts c;
  sMake(state, &c);
  return c;
}

BcmPBindCTX_* fuzzAppBinding() {
  BcmPBindCTX_* b = nullptr;
  sMust(torqAllocBindCtx(kFuzzClust, 0, &b) == uTrue, "a further binding");
  b->mBindId = sFixedId(BCSM_TYPE_reg, bcmUtilGetUId(b->mBindId));
  return b;
}

void fuzzAppEnd() {
  FuzzApp* a = fuzzApp();
  sRelease(a);
  xui32 after = 0;
  sMust(sipMsgGetHoldNum(&after, nullptr) == sipRtn_OK, "sipMsgGetHoldNum");
  if (after != a->mHeldBefore) {
    fprintf(stderr, "fuzz app: %u messages held after the input, %u before\n", after, a->mHeldBefore);
    abort();
  }
}
