// The tests-only application: the process frame started as a real process
// against a site, with a callback list of its own whose every callback
// prints one line on standard output (flushed), the P-CSCF context store
// built in its initialisation callback and the four application engines on
// a point-in-call table that only prints. Never part of the product.
// With BCM_SITE_APP_PA set, the initialisation also stores one served
// call of the announcement service (calling URI
// "sip:caller@ue.test", an SDP of its own) in the first cluster and prints
// its id; the two announcement notices the process sends itself are
// printed (nothing in the product consumes them).
//
//   bcm_site_app -i INST -k STORE_KEY [-l LOGFILE]
//
// Output lines: "init store=<0|1>", "select <method>" (a request whose To
// carries a tag goes to the dialog layer, any other to the application), "sby2act vclust=<n>
// cur=<status>", "act2sby vclust=<n> cur=<status>", "shadow", "nrc
// 0x<id>", "pic type=<t> pic=<p>", "running" (before the event loop); with
// BCM_SITE_APP_PA: "call 0x<served call id>" (or "call none"),
// "sessestab call=0x<id> pa=0x<id> sdp=<first line>", "opercomplete
// call=0x<id> result=<n>"; with BCM_SITE_APP_KEYS: "keys ok=<0|1>" after
// each "sby2act" and "sldext wcard=<0|1> vdn=<text>" after each "select".
// Exit: -1 when the frame is not valid (after main's log line), 2 for a
// usage error, 0 when the loop ends.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmMain.h"
#include "BcmPa.h"
#include "BcmPcscfCTX.h"
#include "BcmSiteAppArgs.h"
#include "BcmUtil.h"
#include "CfgSHMMng.h"
#include "Ipc.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "ULog.h"

namespace {

void say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void say(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vprintf(fmt, ap);
  va_end(ap);
  printf("\n");
  fflush(stdout);
}

void sSessEstab(IpcEntity*, IpcConn*, IpcMsg* msg, void*) {
  if (msg->mHead.mBodyLen != CSCF_PA_SESSESTAB_LEN) {
    say("sessestab len=%u", static_cast<unsigned>(msg->mHead.mBodyLen));
    return;
  }
  CSCF_PA_SessEstablished se;
  memcpy(&se, msg->mBody, sizeof(se));
  se.mSDP[sizeof(se.mSDP) - 1] = '\0';
  const size_t line = strcspn(se.mSDP, "\r\n");
  say("sessestab call=0x%016lx pa=0x%016lx sdp=%.*s", static_cast<unsigned long>(se.mCallID),
      static_cast<unsigned long>(se.mPaID), static_cast<int>(line), se.mSDP);
}

void sOperComplete(IpcEntity*, IpcConn*, IpcMsg* msg, void*) {
  if (msg->mHead.mBodyLen != CSCF_PA_OPERCOMP_LEN) {
    say("opercomplete len=%u", static_cast<unsigned>(msg->mHead.mBodyLen));
    return;
  }
  CSCF_PA_OperComplete oc;
  memcpy(&oc, msg->mBody, sizeof(oc));
  say("opercomplete call=0x%016lx result=%u", static_cast<unsigned long>(oc.mCallID),
      static_cast<unsigned>(oc.mResult));
}

// The rows of the announcement notices, given before the framework's own.
IpcMsgHandler s_paRows[] = {{"CSCF_nfSessEstablished", CSCF_nfSessEstablished, sSessEstab, nullptr},
                            {"CSCF_nfOperComplete", CSCF_nfOperComplete, sOperComplete, nullptr},
                            {nullptr, 0, nullptr, nullptr}};

// One served call of the announcement service (the frame starts the
// service itself after this initialisation).
void sPaCall(BcmPcscfCtxMgr* store, xui32 clust) {
  BcmMain* f = BcmMain::sInstance;
  static BcmPCallCTX call;
  memset(static_cast<void*>(&call), 0, sizeof(call));
  call.mUsed = uTrue;
  snprintf(call.mCallingURI, sizeof(call.mCallingURI), "%s", "sip:caller@ue.test");
  snprintf(call.mCalledURI, sizeof(call.mCalledURI), "%s", "sip:callee@ue.test");
  snprintf(call.mLocalSdp, sizeof(call.mLocalSdp), "%s",
           "v=0\r\no=ue 1 1 IN IP4 127.0.0.20\r\ns=-\r\nc=IN IP4 127.0.0.20\r\nt=0 0\r\n"
           "m=audio 40000 RTP/AVP 0\r\n");
  xi32 uid = 0;
  if (store->mCallCtxMgr->mSet(clust, &uid, &call, nullptr) == nullptr) {
    say("call none");
    return;
  }
  say("call 0x%016lx", static_cast<unsigned long>(bcmUtilMakeBcmBcsmId(
                           BCSM_TYPE_call, static_cast<uint8_t>(clust), static_cast<uint8_t>(f->mInstID), uid)));
}

void sUserInit() {
  BcmMain* f = BcmMain::sInstance;
  BcmPcscfParam p;
  memset(&p, 0, sizeof(p));
  p.mMaxBindNum = f->mCapaInfo.mMaxBindNum;
  p.mMaxSubsNum = f->mCapaInfo.mMaxSubsNum;
  p.mMaxCallNum = f->mCapaInfo.mMaxCallNum;
  p.mShmKey = bcmUtilGetShmKey("CSCF_TORQ_CONTEXT_SHMKEY");
  for (xi32& id : p.mTblId) id = f->mAssignTblID();
  p.mClustNum = f->mClustNum < 2 ? f->mClustNum : 2;
  for (xui32 i = 0; i < p.mClustNum; ++i) p.mClustIDs[i] = f->mClustInfo[i].mVClustID;
  p.mIsMaster = f->mInstID == 0 ? uTrue : uFalse;
  p.mGssEntity = f->mGssEntity;
  BcmPcscfCtxMgr* store = new BcmPcscfCtxMgr(&p);
  say("init store=%d", store->mIsValid == uTrue ? 1 : 0);
  if (getenv("BCM_SITE_APP_PA") != nullptr && store->mIsValid == uTrue) sPaCall(store, p.mClustIDs[0]);
}

SipUserType sSelect(SipEntity*, SipTrsId, SipTpInfo, SipMsgId msgId) {
  SipMethod method = static_cast<SipMethod>(0);
  SipRspCls cls;
  xui16 code = 0;
  (void)sipMsgGetType(msgId, &method, &cls, &code);
  say("select %s", STR_SipMethod(method, uTrue));
  if (getenv("BCM_SITE_APP_KEYS") != nullptr) {
    BcmSldExtInfo ext;
    memset(&ext, 0, sizeof(ext));
    BcmMain::sInstance->mGetSldExtInfo(&ext);
    say("sldext wcard=%d vdn=%.127s", ext.mIsWCardMatched == uTrue ? 1 : 0, ext.mVDN);
  }
  // A request naming the process's tag in To belongs to a dialog (the
  // announcement leg's INFOs and BYE); the rest are the application's.
  SipMsgHdrValue to = {nullptr, 0};
  if (sipMsgGetHdrValue(msgId, "To", &to, 0) == sipRtn_OK && to.mValue != nullptr &&
      std::string(to.mValue, to.mLength).find(";tag=") != std::string::npos)
    return sipUserType_Dialog;
  return sipUserType_App;
}

// With BCM_SITE_APP_KEYS, a cluster that became active gets two routing
// keys at the distributor: a plain one and a wildcard one, both with the
// VDN "vdn.site.test".
void sInsertKeys(xui32 vclust) {
  SipRegAssocUriList list;
  memset(&list, 0, sizeof(list));
  list.mAssocUriCnt = 2;
  snprintf(list.mAssocUriList[0], sizeof(list.mAssocUriList[0]), "%s", "sip:plain@keys.test");
  snprintf(list.mAssocUriList[1], sizeof(list.mAssocUriList[1]), "%s", "sip:!.*!@keys.test");
  const Boolean ok =
      BcmMain::sInstance->mCtrlLDtbl(sldCtrlTypeInsert, static_cast<xui8>(vclust), &list, "vdn.site.test");
  say("keys ok=%d", ok == uTrue ? 1 : 0);
}

void sSby2Act(HaEventStatus* st) {
  say("sby2act vclust=%u cur=%d", st->mVClustID, static_cast<int>(st->mCurStatus));
  if (getenv("BCM_SITE_APP_KEYS") != nullptr) sInsertKeys(st->mVClustID);
}
void sAct2Sby(HaEventStatus* st) { say("act2sby vclust=%u cur=%d", st->mVClustID, static_cast<int>(st->mCurStatus)); }
void sShadow() { say("shadow"); }
void sNrc(xui32 id, void*) { say("nrc 0x%08x", id); }

template <int kType>
struct Pics {
  template <int kPic>
  static void sPic(BcsmEvent_* evt) {
    say("pic type=%d pic=%d", kType, kPic);
    BcmBcsm::mIsBasicTransition(evt);
  }
  static BcsmPicFunc sTable[BCSM_PIC_max];
};
template <int kType>
BcsmPicFunc Pics<kType>::sTable[BCSM_PIC_max] = {
    sPic<0>,  sPic<1>,  sPic<2>,  sPic<3>,  sPic<4>,  sPic<5>,  sPic<6>,  sPic<7>,  sPic<8>,  sPic<9>, sPic<10>,
    sPic<11>, sPic<12>, sPic<13>, sPic<14>, sPic<15>, sPic<16>, sPic<17>, sPic<18>, sPic<19>, sPic<20>};

}  // namespace

int main(int argc, char** argv) {
  const int inst = bcmSiteAppArgs(argc, argv, "bcm_site_app");
  if (inst < 0) return 2;
  BcmCBList cb;
  memset(&cb, 0, sizeof(cb));
  cb.mHaAct2SbyFn = sAct2Sby;
  cb.mHaSby2ActFn = sSby2Act;
  cb.mSelectFn = sSelect;
  cb.mUserInitFn = sUserInit;
  cb.mNrcRecvFn = sNrc;
  cb.mInitShadowFn = getenv("BCM_SITE_APP_SHADOW") != nullptr ? sShadow : nullptr;
  if (getenv("BCM_SITE_APP_PA") != nullptr) cb.mIpcMsgHandler = s_paRows;
  static char blk[] = "TORQ";
  BcmMain* bcm = new BcmMain(blk, static_cast<xui32>(inst), &cb);
  if (bcm == nullptr || bcm->mIsValid != uTrue) {
    ULOG(L_MIN, APP, "BcmSiteApp", "<%s> : new BcmMain(%s:%u) fail", "main", blk, static_cast<unsigned>(inst));
    say("invalid");
    exit(-1);
  }
  bcm->mInitBcsm(BCSM_TYPE_tr, Pics<BCSM_TYPE_tr>::sTable);
  bcm->mInitBcsm(BCSM_TYPE_reg, Pics<BCSM_TYPE_reg>::sTable);
  bcm->mInitBcsm(BCSM_TYPE_call, Pics<BCSM_TYPE_call>::sTable);
  bcm->mInitBcsm(BCSM_TYPE_subs, Pics<BCSM_TYPE_subs>::sTable);
  say("running");
  bcm->mRun();
  delete bcm;
  return 0;
}
