// Domain status over OPTIONS: the context table, the probe request, the two
// IPC messages and the six point-in-call functions (machine drawn in
// BcmOpt.h).
#include "BcmOpt.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmLog.h"
#include "BcmMain.h"
#include "BcmSipMsg.h"
#include "Ipc.h"
#include "IpcUtil.h"
#include "SipMsgApi.h"
#include "SipMsgFactory.h"
#include "SipTrsApi.h"
#include "SipUtil.h"

namespace {

// Source tag given to every log line of this file, so all of its lines carry the same source name.
const char kSrc[] = "BcmOpt";

// Adds the file's source tag to BCM_LOG; lev is a level such as L_MIN or L_DEB0, and the rest is a
// printf-style format with its arguments.
#define OPT_LOG(lev, ...) BCM_LOG((lev), kSrc, __VA_ARGS__)

// The request's address text is cut at 63 characters wherever it enters a
// context or a message, since a peer's body need not end it.
void sEndIP(char* ip) { ip[63] = '\0'; }

// Bounded copy that always ends the text.
void sCopyText(char* dst, size_t size, const char* src) {
  // A size of 0 leaves no room even for the terminator, so dst is left as it was.
  if (size == 0) return;
  // A NULL source becomes empty text, and a longer source is cut to size - 1 characters. For
  // example, a 100-character text copied into a 64-byte field keeps 63 characters plus the NUL.
  snprintf(dst, size, "%s", src != nullptr ? src : "");
}

// Gives the IP version's name for the mPutMsg traces. Any other value prints as empty text, so a
// bad field in a received record still formats.
const char* sIpVerText(B_ipVer v) {
  switch (v) {
    case ipVer_none: return "ipVer_none";
    case ipVer_v6: return "ipVer_v6";
    case ipVer_v4: return "ipVer_v4";
    default: return "";
  }
}

const char* sDirText(B_bcsmDir d) { return STR_B_bcsmDir(d); }

// This is the framework singleton. Every entry point checks it for NULL because the table, the SIP
// entity and the IPC buffer all belong to it.
BcmMain* sFrame() { return BcmMain::sInstance; }

// Local time as "%04d%02d%02d%02d%02d%02d%06ld".
void sTimeStamp(char* buf, size_t size) {
  struct timeval tv;
  // The microseconds become the last six digits. A stamp is 4 year digits, five 2-digit fields and
  // 6 more digits, 20 characters in all, which fits the 32-byte buffer in bcmOptMakeOPTIONS.
  gettimeofday(&tv, nullptr);
  struct tm lt;
  time_t sec = tv.tv_sec;
  // localtime_r fills the local struct rather than a shared static one.
  localtime_r(&sec, &lt);
  snprintf(buf, size, "%04d%02d%02d%02d%02d%02d%06ld", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour,
           lt.tm_min, lt.tm_sec, static_cast<long>(tv.tv_usec));
}

// The CSeq number of the next probe: starts at 1, a 0 after wrapping is 1.
xui32 s_optCSeq = 1;

// One static scratch buffer that bcmOptMakeOPTIONS rewrites with snprintf before each header
// value; a value longer than 1023 characters would be cut.
char s_optText[1024];

// Adds one header value at the first place; MIN line on failure.
Boolean sAddHdr(SipMsgId msgId, const char* name, const char* text) {
  // The value goes in as a pointer plus a length, not as ended text; strlen counts without the
  // terminator.
  SipMsgHdrValue v = {const_cast<char*>(text), static_cast<xui32>(strlen(text))};
  SipRtn r = sipMsgAddHdrValue(msgId, name, v, uFalse);
  if (r != sipRtn_OK) {
    // The log names bcmOptMakeOPTIONS because that is the only caller of this helper in the file.
    OPT_LOG(L_MIN, "<%s> : sipMsgAddrHdrValue(%lx,%s) fail. err(%u:%s)", "bcmOptMakeOPTIONS", msgId, name,
            static_cast<unsigned>(r), STR_SipRtn(r));
    return uFalse;
  }
  return uTrue;
}

// Logs an event that a PIC function does not handle. Its callers then do not call mProcNext, so
// the context stays in its current PIC.
void sNotImplemented(const char* fn, BcsmEvent_* evt) {
  OPT_LOG(L_MIN, "<%s> : Not Implemented event(0x%08x:%s)", fn, bcmEvtCode(evt->mEvtId), STR_BcmEvtId(evt->mEvtId));
}

BcmSipTrEvtInfo_* sTrInfo(BcsmEvent_* evt) {
  // Returns the transaction part of the union only when mChosen selects it. It gives NULL for
  // missing info or another member, so callers check before reading mRspCode, mMsgId or mTrsId.
  if (evt->mEvtInfo == nullptr || evt->mEvtInfo->mChosen != bcmEvtInfo_SipTr_Chosen) return nullptr;
  return &evt->mEvtInfo->u.mSipTr;
}

void* sOptMsg(BcsmEvent_* evt) {
  // Gives the IPC body carried by an opt event, or NULL when the info is missing or holds another
  // member. Callers cast it to the RQ or RS record.
  if (evt->mEvtInfo == nullptr || evt->mEvtInfo->mChosen != bcmEvtInfo_Opt_Chosen) return nullptr;
  return evt->mEvtInfo->u.mOpt.mMsg;
}

}  // namespace

// The engine picks a function by PIC number, so these positions must agree with its numbering.
// Functions sit at slots 0, 5 and 9 for the probe and 10, 15 and 19 for the report; the other 15
// slots are NULL.
BcsmPicFunc optPICFunc[BCSM_PIC_max] = {
    bcmOrigOpt_Null,  nullptr, nullptr, nullptr, nullptr, bcmOrigOpt_SendTr,  nullptr,
    nullptr,          nullptr, bcmOrigOpt_Disconnect,      bcmTermOpt_Null,   nullptr,
    nullptr,          nullptr, nullptr, bcmTermOpt_SendTr, nullptr,           nullptr,
    nullptr,          bcmTermOpt_Disconnect, nullptr};

// Used only for log text; B_chgDomStsType_Max also maps to empty text.
const char* STR_B_chgDomStsType(B_chgDomStsType sts) {
  switch (sts) {
    case chgDomStsType_NONE: return "chgDomStsType_NONE";
    case chgDomStsType_NORM: return "chgDomStsType_NORM";
    case chgDomStsType_DOMBLK: return "chgDomStsType_DOMBLK";
    case chgDomStsType_DOMUBLK: return "chgDomStsType_DOMUBLK";
    case chgDomStsType_DOMCRTE: return "chgDomStsType_DOMCRTE";
    case chgDomStsType_DOMCHG: return "chgDomStsType_DOMCHG";
    case chgDomStsType_DOMDEL: return "chgDomStsType_DOMDEL";
    default: return "";
  }
}

// %.63s keeps the print inside the 64-byte field even if mIP has no terminator.
void CSCF_TcpDomSts_RQ::mPutMsg() const {
  OPT_LOG(L_DEB1,
          "\n ==================================================================================================="
          "\nCSCF_TcpDomSts_RQ(%lx)\nIP(%.63s) IP_VER(%s) PORT(%d) STS(%d)",
          mTR_IDX, mIP, sIpVerText(mIPVer), mPort, static_cast<int>(mSts));
}

// Prints the same fields as the request trace plus mResult, with the same 63-character limit on
// mIP.
void CSCF_TcpDomSts_RS::mPutMsg() const {
  OPT_LOG(L_DEB1,
          "\n ==================================================================================================="
          "\nCSCF_TcpDomSts_RS(%lx)\nRESULT(%d) :: IP(%.63s) IP_VER(%s) PORT(%d) STS(%d)",
          mTR_IDX, static_cast<int>(mResult), mIP, sIpVerText(mIPVer), mPort, static_cast<int>(mSts));
}

// ---------------------------------------------------------------------------
// Table.

void bcmOptMgrGrowNotifyFn(void* container, int oldSize) {
  // The new capacity is read through mMaxEleNum; a NULL container logs 0 as the new size.
  BcmOptMgr* mgr = static_cast<BcmOptMgr*>(container);
  // Logged at CRIT so that every growth past the first 10 slots shows up. With INIT 10 and GROW 5,
  // the first growth logs 10 => 15.
  OPT_LOG(L_CRIT, "<%s> : BcmOptMgr Grow (%u) => (%u)", "bcmOptMgrGrowNotifyFn", static_cast<unsigned>(oldSize),
          mgr != nullptr ? mgr->mMaxEleNum : 0u);
}

Boolean bcmOptInit() {
  BcmMain* f = sFrame();
  if (f == nullptr) {
    OPT_LOG(L_MIN, "<%s> : First, initialize BCM_INSTANCE", "bcmOptInit");
    return uFalse;
  }
  // A later call keeps the existing table, so contexts already in use survive another init.
  if (f->mOptMgr == nullptr) {
    // With nothrow, a failed allocation returns NULL and is handled by the check below instead of
    // throwing.
    BcmOptMgr* mgr = new (std::nothrow)
        BcmOptMgr(BCM_OPT_MGR_INIT_NUM, BCM_OPT_MGR_GROW_NUM, nullptr, f, bcmOptMgrGrowNotifyFn, uFalse);
    // mIsValid reports whether the array's own setup worked; an invalid object is deleted, so the
    // frame never keeps a half-built table.
    if (mgr == nullptr || mgr->mIsValid != uTrue) {
      OPT_LOG(L_MIN, "<%s> : new BcmOptMgr() fail", "bcmOptInit");
      delete mgr;
      return uFalse;
    }
    f->mOptMgr = mgr;
  }
  // This runs even when the table already existed. If it fails, the table stays in place and the
  // result is uFalse.
  if (f->mInitBcsm(BCSM_TYPE_opt, optPICFunc) != uTrue) {
    OPT_LOG(L_MIN, "<%s> : BCM_INSTANCE->mInitBcsm(BCSM_TYPE_opt) fail", "bcmOptInit");
    return uFalse;
  }
  return uTrue;
}

BcmOptCTX* bcmOptAssignNewCTX(B_bcsmDir dir, xui8 clustId) {
  const char* fn = "bcmOptAssignNewCTX";
  BcmMain* f = sFrame();
  if (f == nullptr || f->mOptMgr == nullptr) {
    OPT_LOG(L_MIN, "<%s> : Cannot assign new context. err(%s)", fn, "BcmOptMgr is NULL");
    return nullptr;
  }
  // Cleared so that the log below shows only the reason mPreSet sets on this call.
  errorData.string[0] = '\0';
  xui32 idx = 0;
  // mPreSet returns the slot and writes its index to idx; that index becomes the uid part of the
  // context id.
  BcmOptCTX* ctx = f->mOptMgr->mPreSet(&idx, nullptr);
  if (ctx == nullptr) {
    OPT_LOG(L_MIN, "<%s> : Cannot assign new context. err(%s)", fn, errorData.string);
    return nullptr;
  }
  // A reused slot may still hold an earlier context's mTrsId and mRQ, so the whole slot is zeroed.
  // The header asserts that BcmOptCTX is trivially copyable, so memset fits it.
  memset(static_cast<void*>(ctx), 0, sizeof(*ctx));
  // For example, slot 3 gives an id whose uid is 3, which bcmOptFindCTX and bcmOptTermCTX get back
  // with bcmUtilGetUId.
  ctx->mBcsm.mCtxId = bcmUtilMakeBcmBcsmId(BCSM_TYPE_opt, clustId, f->mInstID, static_cast<xi32>(idx));
  bcmBcsmInitCtx(ctx, dir, dir == BCSM_DIR_originate ? BCSM_PIC_O_Null : BCSM_PIC_T_Null);
  OPT_LOG(L_DEB0, "<%s> : assign new context OK. (%s. %s)", fn, STR_BcmBcsmId(ctx->mBcsm.mCtxId), sDirText(dir));
  return ctx;
}

BcmOptCTX* bcmOptFindCTX(BcmBcsmId id) {
  const char* fn = "bcmOptFindCTX";
  BcmMain* f = sFrame();
  if (f == nullptr || f->mOptMgr == nullptr) {
    OPT_LOG(L_MIN, "<%s> : Cannot find context(%s). err(%s)", fn, STR_BcmBcsmId(id), "BcmOptMgr is NULL");
    return nullptr;
  }
  BcmOptCTX* ctx = nullptr;
  // The lookup uses only the uid, that is the slot number, so the full id is checked next.
  if (f->mOptMgr->mFind(static_cast<xui32>(bcmUtilGetUId(id)), &ctx, nullptr) != uTrue) {
    OPT_LOG(L_MIN, "<%s> : Cannot find context(%s). err(%s)", fn, STR_BcmBcsmId(id), errorData.string);
    return nullptr;
  }
  // A slot reused by a newer context has the same uid but a different full id. This check rejects
  // an event that still carries the id of a context already terminated.
  if (ctx->mBcsm.mCtxId != id) {
    OPT_LOG(L_MIN, "<%s> : Invalid bcsmId. input(%lx) != context(%lx)", fn, id, ctx->mBcsm.mCtxId);
    return nullptr;
  }
  OPT_LOG(L_DEB0, "<%s> : Find context OK.(%s)", fn, STR_BcmBcsmId(id));
  return ctx;
}

void bcmOptTermCTX(BcmOptCTX* pCTX) {
  const char* fn = "bcmOptTermCTX";
  if (!bcmChkNull(kSrc, pCTX, "pCTX")) return;
  BcmMain* f = sFrame();
  // This is the forced end (uTrue); bcmOptSendSipRsp and bcmOrigOpt_Disconnect first try a normal
  // end (uFalse) and clear mTrsId when it works.
  if (pCTX->mTrsId != 0) {
    if (f != nullptr) sipTermTrs(f->mSipEntity, pCTX->mTrsId, uTrue);
    OPT_LOG(L_DEB0, "<%s> : %s context.. forced TermTrs(%lx)", fn, STR_BcmBcsmId(pCTX->mBcsm.mCtxId), pCTX->mTrsId);
  }
  // Cleared even without a frame, so terminating the same context again does not end the
  // transaction a second time.
  pCTX->mTrsId = 0;
  // Without a table the slot cannot be freed and stays in use.
  if (f == nullptr || f->mOptMgr == nullptr) return;
  const xui32 idx = static_cast<xui32>(bcmUtilGetUId(pCTX->mBcsm.mCtxId));
  if (f->mOptMgr->mReset(idx) != uTrue) {
    OPT_LOG(L_MIN, "<%s> : reset context (%u) fail. err(%s)", fn, idx, errorData.string);
    return;
  }
  OPT_LOG(L_DEB0, "<%s> : Reset context OK. (%s, %u)", fn, STR_BcmBcsmId(pCTX->mBcsm.mCtxId), idx);
}

void bcmOptReleaseCTX(xui8 clustId) {
  BcmMain* f = sFrame();
  if (f == nullptr || f->mOptMgr == nullptr) return;
  BcmOptMgr* m = f->mOptMgr;
  // Limited by both the highest id in use and the capacity, so the loop never reads past the
  // array.
  for (xui32 i = 0; i < m->mMaxEleId && i < m->mMaxEleNum; ++i) {
    BcmOptMgrEle* e = m->mArray[i];
    // The cluster comes from each context's id, the same value that bcmOptSetTpInfo gives the
    // transport.
    if (e->mIsUsed == uTrue && bcmUtilGetClustId(e->mObj.mBcsm.mCtxId) == clustId) bcmOptTermCTX(&e->mObj);
  }
}

void bcmOptRelByTrIdx(xui64 trIdx) {
  BcmMain* f = sFrame();
  if (f == nullptr || f->mOptMgr == nullptr) return;
  BcmOptMgr* m = f->mOptMgr;
  for (xui32 i = 0; i < m->mMaxEleId && i < m->mMaxEleNum; ++i) {
    BcmOptMgrEle* e = m->mArray[i];
    // Only originating contexts count, because only there does mRQ.mTR_IDX come from the
    // requester; a reporting context stores its own id there.
    if (e->mIsUsed != uTrue || e->mObj.mBcsm.mBcsmDir != BCSM_DIR_originate || e->mObj.mRQ.mTR_IDX != trIdx) continue;
    OPT_LOG(L_DEB3, "<%s> : Have old transaction.. trIdx(%lx)", "bcmOptRelByTrIdx", trIdx);
    bcmOptTermCTX(&e->mObj);
    // Stops at the first match, so at most one context is terminated per call.
    return;
  }
}

// ---------------------------------------------------------------------------
// Probe request and transport.

Boolean bcmOptMakeOPTIONS(BcmOptCTX* pCTX, SipMsgId* pMsgId) {
  const char* fn = "bcmOptMakeOPTIONS";
  if (!bcmChkNull(kSrc, pCTX, "pCTX") || !bcmChkNull(kSrc, pMsgId, "pMsgId")) return uFalse;
  BcmMain* f = sFrame();
  if (!bcmChkNull(kSrc, f, "BCM_INSTANCE")) return uFalse;
  SipMsgId msgId = 0;
  SipRtn r = sipMsgCreate(&msgId);
  if (r != sipRtn_OK) {
    OPT_LOG(L_MIN, "<%s> : sipMsgCreate() fail. err(%u:%s)", fn, static_cast<unsigned>(r), STR_SipRtn(r));
    return uFalse;
  }
  // The address is cut again before it is used with %s, since mRQ may come from a received body.
  sEndIP(pCTX->mRQ.mIP);
  // 70 bytes hold 63 address characters, two brackets and the NUL.
  char addr[70];
  // An IPv6 address is put in brackets inside the URI; an IPv4 address goes in bare.
  if (pCTX->mRQ.mIPVer == ipVer_v6)
    snprintf(addr, sizeof(addr), "[%s]", pCTX->mRQ.mIP);
  else
    snprintf(addr, sizeof(addr), "%s", pCTX->mRQ.mIP);
  char stamp[32];
  sTimeStamp(stamp, sizeof(stamp));
  const BcmBcsmId id = pCTX->mBcsm.mCtxId;
  // ok links the steps: after the first failure, && skips every later sAddHdr, so only that
  // failure is logged before the message is deleted below.
  bool ok = true;
  snprintf(s_optText, sizeof(s_optText), "%s sip:%s SIP/2.0", "OPTIONS", addr);
  ok = ok && sAddHdr(msgId, "StartLine", s_optText) == uTrue;
  snprintf(s_optText, sizeof(s_optText), "sip:%s", addr);
  ok = ok && sAddHdr(msgId, "To", s_optText) == uTrue;
  // The From tag and the Call-ID both join the time stamp with the context id, so they differ
  // between contexts and between probes made at different microseconds.
  snprintf(s_optText, sizeof(s_optText), "sip:%s;tag=%s_%lx_zuber", f->mMyIP4URI, stamp, id);
  ok = ok && sAddHdr(msgId, "From", s_optText) == uTrue;
  snprintf(s_optText, sizeof(s_optText), "%lx_%s@%s", id, stamp, f->mMyIP);
  ok = ok && sAddHdr(msgId, "Call-ID", s_optText) == uTrue;
  ok = ok && sAddHdr(msgId, "Max-Forwards", "70") == uTrue;
  snprintf(s_optText, sizeof(s_optText), "sip:%s", f->mMyIP4URI);
  ok = ok && sAddHdr(msgId, "Contact", s_optText) == uTrue;
  // The counter moves forward before the header is added, so a build that then fails still uses up
  // a number.
  if (s_optCSeq == 0) s_optCSeq = 1;
  snprintf(s_optText, sizeof(s_optText), "%u %s", s_optCSeq, "OPTIONS");
  ++s_optCSeq;
  ok = ok && sAddHdr(msgId, "CSeq", s_optText) == uTrue;
  // Only block and unblock carry a body. DOMBLK gives "Route-Inhibit: yes" with Content-Length 18,
  // and DOMUBLK gives "Route-Inhibit: no" with 17.
  if (ok && (pCTX->mRQ.mSts == chgDomStsType_DOMBLK || pCTX->mRQ.mSts == chgDomStsType_DOMUBLK)) {
    ok = sAddHdr(msgId, "Content-Type", "text/plain") == uTrue;
    char body[64];
    snprintf(body, sizeof(body), "%s: %s", "Route-Inhibit", pCTX->mRQ.mSts == chgDomStsType_DOMBLK ? "yes" : "no");
    if (ok) {
      SipMsgBody b = {body, static_cast<xui32>(strlen(body))};
      r = sipMsgSetBody(msgId, b);
      if (r != sipRtn_OK) {
        OPT_LOG(L_MIN, "<%s> : sipMsgSetBody(%lx) fail. err(%u:%s)", fn, msgId, static_cast<unsigned>(r),
                STR_SipRtn(r));
        ok = false;
      }
    }
    if (ok) {
      // Content-Length is taken from the same body text given to sipMsgSetBody, so the two always
      // agree.
      snprintf(s_optText, sizeof(s_optText), "%u", static_cast<unsigned>(strlen(body)));
      ok = sAddHdr(msgId, "Content-Length", s_optText) == uTrue;
    }
  } else if (ok && pCTX->mRQ.mSts != chgDomStsType_NORM) {
    OPT_LOG(L_MIN, "<%s> : NOT IMPLEMENTEDSts(%s)", fn, STR_B_chgDomStsType(pCTX->mRQ.mSts));
  }
  // Every failure path ends here, so the caller never gets a half-built message.
  if (!ok) {
    sipMsgDelete(msgId);
    return uFalse;
  }
  OPT_LOG(L_DEB0, "<%s> : Make OPTIONS request(%lx) OK. (%s)", fn, msgId, STR_B_chgDomStsType(pCTX->mRQ.mSts));
  *pMsgId = msgId;
  return uTrue;
}

Boolean bcmOptSetTpInfo(BcmOptCTX* pCTX, SipTpInfo* pTpInfo) {
  if (!bcmChkNull(kSrc, pCTX, "pCTX") || !bcmChkNull(kSrc, pTpInfo, "pTpInfo")) return uFalse;
  BcmMain* f = sFrame();
  if (!bcmChkNull(kSrc, f, "BCM_INSTANCE")) return uFalse;
  // Cleared first, so every field not set below is zero.
  memset(pTpInfo, 0, sizeof(*pTpInfo));
  pTpInfo->mProtocol = sipProtocol_udp;
  // The local host type follows the frame's IP version and the remote one follows the request's,
  // so the two ends may differ.
  pTpInfo->mLocalAddr.mHost.mType = f->mMyIPVer == ipVer_v6 ? sipHostType_IPv6 : sipHostType_IPv4;
  sCopyText(pTpInfo->mLocalAddr.mHost.mValue, sizeof(pTpInfo->mLocalAddr.mHost.mValue), f->mMyIP);
  pTpInfo->mLocalAddr.mPort = f->mMyOrigPort;
  sEndIP(pCTX->mRQ.mIP);
  pTpInfo->mRemoteAddr.mHost.mType = pCTX->mRQ.mIPVer == ipVer_v6 ? sipHostType_IPv6 : sipHostType_IPv4;
  sCopyText(pTpInfo->mRemoteAddr.mHost.mValue, sizeof(pTpInfo->mRemoteAddr.mHost.mValue), pCTX->mRQ.mIP);
  pTpInfo->mRemoteAddr.mPort = pCTX->mRQ.mPort;
  pTpInfo->mClusterId = bcmUtilGetClustId(pCTX->mBcsm.mCtxId);
  pTpInfo->mIsSigComp = uFalse;
  OPT_LOG(L_DEB3, "<%s> : TP %s", "bcmOptSetTpInfo", STR_SipTpInfo(pTpInfo));
  return uTrue;
}

// ---------------------------------------------------------------------------
// IPC messages to NRSH.

Boolean bcmOptSendDomReq(BcmOptCTX* pCTX) {
  const char* fn = "bcmOptSendDomReq";
  if (!bcmChkNull(kSrc, pCTX, "pCTX")) return uFalse;
  BcmMain* f = sFrame();
  if (!bcmChkNull(kSrc, f, "BCM_INSTANCE")) return uFalse;
  // This is the frame's only send buffer; its header is set again and its body overwritten on each
  // send.
  IpcMsg* m = &f->mIpcMsg;
  m->mHead.mMsgID = CSCF_rqDomSts;
  m->mHead.mSrcID = f->mMyPhyID;
  m->mHead.mDestID = f->mNRSH;
  m->mHead.mBodyLen = CSCF_DOMSTS_RQ_LEN;
  // The body is read as the RQ record; the header's layout asserts fix it at 88 bytes, the same as
  // CSCF_DOMSTS_RQ_LEN.
  CSCF_DomSts_RQ* rq = reinterpret_cast<CSCF_DomSts_RQ*>(m->mBody);
  sEndIP(pCTX->mRQ.mIP);
  // mRQ is copied whole, mTR_IDX and status included; only mSysIpcAddr is then replaced by this
  // process's address.
  memcpy(static_cast<void*>(rq), &pCTX->mRQ, sizeof(*rq));
  rq->mSysIpcAddr = f->mMyPhyID;
  int rdm = 0;
  IpcRtn r = ipcSend(m, &rdm);
  if (r != ipcRtn_SUCCESS) {
    OPT_LOG(L_MIN, "<%s> : ipcSend(%s) fail. err(%u)", fn, ipcUtilMsgHead2Str(&m->mHead), static_cast<unsigned>(r));
    return uFalse;
  }
  // The trace runs only when both the DEB1 level and the APP mask are on, and it reads the record
  // from the send buffer.
  if ((g_logLev & L_DEB1) && (g_procMask & APP)) rq->mPutMsg();
  OPT_LOG(L_DEB3, "<%s> : ipcSend OK. rdmId(%u) %s. IP(%s) sts(%s)", fn, static_cast<unsigned>(rdm),
          ipcUtilMsgHead2Str(&m->mHead), pCTX->mRQ.mIP, STR_B_chgDomStsType(pCTX->mRQ.mSts));
  return uTrue;
}

Boolean bcmOptSendDomRsp(BcmOptCTX* pCTX, Boolean result) {
  const char* fn = "bcmOptSendDomRsp";
  if (!bcmChkNull(kSrc, pCTX, "pCTX")) return uFalse;
  BcmMain* f = sFrame();
  if (!bcmChkNull(kSrc, f, "BCM_INSTANCE")) return uFalse;
  IpcMsg* m = &f->mIpcMsg;
  CSCF_DomSts_RS* rs = reinterpret_cast<CSCF_DomSts_RS*>(m->mBody);
  // The response is cleared first, so both pad fields go out as zero.
  memset(static_cast<void*>(rs), 0, sizeof(*rs));
  m->mHead.mMsgID = CSCF_rsDomSts;
  m->mHead.mSrcID = f->mMyPhyID;
  m->mHead.mDestID = f->mNRSH;
  m->mHead.mBodyLen = CSCF_DOMSTS_RS_LEN;
  // Fields are copied one by one because mResult sits between mPort and mSts, so mSts is at offset
  // 84 here but at 80 in the request.
  rs->mTR_IDX = pCTX->mRQ.mTR_IDX;
  rs->mIPVer = pCTX->mRQ.mIPVer;
  sEndIP(pCTX->mRQ.mIP);
  sCopyText(rs->mIP, sizeof(rs->mIP), pCTX->mRQ.mIP);
  rs->mPort = pCTX->mRQ.mPort;
  rs->mSts = pCTX->mRQ.mSts;
  rs->mResult = result;
  rs->mSysIpcAddr = f->mMyPhyID;
  int rdm = 0;
  IpcRtn r = ipcSend(m, &rdm);
  if (r != ipcRtn_SUCCESS) {
    OPT_LOG(L_MIN, "<%s> : ipcSend(%s) fail. err(%u)", fn, ipcUtilMsgHead2Str(&m->mHead), static_cast<unsigned>(r));
    return uFalse;
  }
  if ((g_logLev & L_DEB1) && (g_procMask & APP)) rs->mPutMsg();
  OPT_LOG(L_DEB3, "<%s> : ipcSend OK. rdmId(%u) %s. result(%u) IP(%s) sts(%s)", fn, static_cast<unsigned>(rdm),
          ipcUtilMsgHead2Str(&m->mHead), static_cast<unsigned>(result), pCTX->mRQ.mIP,
          STR_B_chgDomStsType(pCTX->mRQ.mSts));
  return uTrue;
}

// ---------------------------------------------------------------------------
// SIP answer and body reading.

Boolean bcmOptSendSipRsp(BcmOptCTX* pCTX, xui16 code) {
  const char* fn = "bcmOptSendSipRsp";
  if (!bcmChkNull(kSrc, pCTX, "pCTX")) return uFalse;
  BcmMain* f = sFrame();
  if (!bcmChkNull(kSrc, f, "BCM_INSTANCE")) return uFalse;
  SipMsgId msgId = 0;
  // The answer is built for the server transaction that bcmTermOpt_Null saved in mTrsId.
  SipRtn r = sipTrsMakeResponse(f->mSipEntity, code, pCTX->mTrsId, &msgId, nullptr);
  if (r != sipRtn_OK) {
    OPT_LOG(L_MIN, "<%s> : sipTrsMakeResponse(%u,%lx) fail. err(%u:%s)", fn, static_cast<unsigned>(code),
            pCTX->mTrsId, static_cast<unsigned>(r), STR_SipRtn(r));
    return uFalse;
  }
  r = sipTrsSend(f->mSipEntity, pCTX->mTrsId, msgId, nullptr, nullptr, nullptr);
  if (r != sipRtn_OK) {
    OPT_LOG(L_MIN, "<%s> : sipTrsSend(%lx,%lx) fail. err(%u:%s)", fn, pCTX->mTrsId, msgId, static_cast<unsigned>(r),
            STR_SipRtn(r));
    sipMsgDelete(msgId);  // a refused message stays with the sender
    return uFalse;
  }
  // This ends the transaction normally. mTrsId is cleared only if that works, so a later
  // bcmOptTermCTX still forces the end otherwise.
  if (sipTermTrs(f->mSipEntity, pCTX->mTrsId, uFalse) == sipRtn_OK) {
    OPT_LOG(L_DEB0, "<%s> : %s context.. TermTrs(%lx)", fn, STR_BcmBcsmId(pCTX->mBcsm.mCtxId), pCTX->mTrsId);
    pCTX->mTrsId = 0;
  }
  return uTrue;
}

Boolean bcmOptGetDomSts(SipMsgId msgId, B_chgDomStsType* pSts) {
  const char* fn = "bcmOptGetDomSts";
  if (!bcmChkNull(kSrc, pSts, "pSts")) return uFalse;
  *pSts = chgDomStsType_NORM;
  SipMsgBody body = {nullptr, 0};
  // No body, an empty body or a failed read all mean NORM, with uTrue.
  if (sipMsgGetBody(msgId, &body) != sipRtn_OK || body.mValue == nullptr || body.mLength == 0) return uTrue;
  static char sBody[128];
  // At most 126 bytes go into the 128-byte buffer, so the terminator always fits; a longer body is
  // cut.
  const xui32 n = body.mLength < 126 ? body.mLength : 126;
  memcpy(sBody, body.mValue, n);
  sBody[n] = '\0';
  OPT_LOG(L_DEB3, "<%s> : OPTIONS Body(%s)", fn, sBody);
  const char kKey[] = "Route-Inhibit";
  // The key must start the body; a leading blank makes the body unknown.
  if (strncmp(sBody, kKey, sizeof(kKey) - 1) != 0) {
    OPT_LOG(L_MIN, "<%s> : unknown body (%s)", fn, sBody);
    return uFalse;
  }
  const char* p = sBody + sizeof(kKey) - 1;
  while (*p == ' ' || *p == '\t' || *p == ':') ++p;
  // Only the first letters are compared, so any value starting "yes" counts as yes and any
  // starting "no" counts as no.
  if (strncmp(p, "yes", 3) == 0)
    *pSts = chgDomStsType_DOMBLK;
  else if (strncmp(p, "no", 2) == 0)
    *pSts = chgDomStsType_DOMUBLK;
  else
    OPT_LOG(L_MIN, "<%s> : unknown body(%s:%s)", fn, sBody, p);
  // A value that is neither yes nor no keeps NORM and still returns uTrue, unlike an unknown key.
  OPT_LOG(L_DEB0, "<%s> : %s ", fn, STR_B_chgDomStsType(*pSts));
  return uTrue;
}

// ---------------------------------------------------------------------------
// Probe machine.

void bcmOrigOpt_Null(BcsmEvent_* evt) {
  const char* fn = "bcmOrigOpt_Null";
  BCM_BEGIN(kSrc, fn);
  BcmOptCTX* ctx = evt != nullptr ? static_cast<BcmOptCTX*>(evt->mCTXp) : nullptr;
  if (!bcmChkNull(kSrc, ctx, "pCTX")) return;
  void* body = sOptMsg(evt);
  // Only rqDomSts with a body starts a probe; any other event leaves the context in O_Null.
  if (evt->mEvtId != bcmOptEvtId_rqDomSts || body == nullptr) {
    sNotImplemented(fn, evt);
    return;
  }
  // The IPC body is copied whole into mRQ, then its address is cut.
  memcpy(&ctx->mRQ, body, sizeof(ctx->mRQ));
  sEndIP(ctx->mRQ.mIP);
  if (ctx->mRQ.mSts != chgDomStsType_NORM)
    OPT_LOG(L_INFO, "<%s> : IP(%s) %s", fn, ctx->mRQ.mIP, STR_B_chgDomStsType(ctx->mRQ.mSts));
  // The send PIC's entry runs bcmOrigOpt_SendTr as a basic transition, which builds and sends the
  // OPTIONS.
  BcmBcsm::mProcNext(evt, BCSM_PIC_O_SendCall);
  BCM_END(kSrc, fn);
}

void bcmOrigOpt_SendTr(BcsmEvent_* evt) {
  const char* fn = "bcmOrigOpt_SendTr";
  BCM_BEGIN(kSrc, fn);
  BcmOptCTX* ctx = evt != nullptr ? static_cast<BcmOptCTX*>(evt->mCTXp) : nullptr;
  if (!bcmChkNull(kSrc, ctx, "pCTX")) return;
  BcmMain* f = sFrame();
  // The entry call builds and sends; any other call handles a transaction event.
  if (BcmBcsm::mIsBasicTransition(evt)) {
    SipMsgId msgId = 0;
    if (bcmOptMakeOPTIONS(ctx, &msgId) != uTrue) {
      OPT_LOG(L_MIN, "<%s>  : bcmOptMakeOPTIONS() fail", fn);
      bcmOptTermCTX(ctx);
      return;
    }
    SipTpInfo tp;
    bcmOptSetTpInfo(ctx, &tp);
    // The Request-URI and From URI are saved in the context before the message goes to the
    // transaction.
    bcmSipMsgGetReqURI(msgId, ctx->mOrgReqURI, sizeof(ctx->mOrgReqURI), uFalse);
    bcmSipMsgGetFromURI(msgId, ctx->mCallingURI, sizeof(ctx->mCallingURI), uFalse);
    if (ctx->mTrcJobs.mask != 0 && ctx->mTrcJobs.callKey != 0) {
      OPT_LOG(L_DEB3, "OptionCtxId:0x%lx) ### TRACE SET ###", ctx->mBcsm.mCtxId);
      ctx->mFlags.mIsTrc = 1;
    }
    SipTrsId trsId = 0;
    // The transaction's user value is the context id, not a pointer, so a freed slot cannot be
    // reached through an old pointer.
    void* userPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(ctx->mBcsm.mCtxId));
    SipRtn r = sipCreateTrs(f->mSipEntity, tp, userPtr, &trsId, sipUserType_App);
    if (r != sipRtn_OK) {
      OPT_LOG(L_MIN, "<%s> : sipCreateTrs(%s) fail. err(%u:%s)", fn, STR_SipTpInfo(&tp), static_cast<unsigned>(r),
              STR_SipRtn(r));
      // No transaction exists yet, so the message is still this function's to delete.
      sipMsgDelete(msgId);
      bcmOptTermCTX(ctx);
      return;
    }
    r = sipTrsSend(f->mSipEntity, trsId, msgId, nullptr, nullptr, nullptr);
    if (r != sipRtn_OK) {
      OPT_LOG(L_MIN, "<%s> : sipTrsSend(%lx,%lx) fail", fn, trsId, msgId);
      // mTrsId is not set yet, so bcmOptTermCTX would not end this transaction; it is force-ended
      // here instead.
      sipTermTrs(f->mSipEntity, trsId, uTrue);
      sipMsgDelete(msgId);
      bcmOptTermCTX(ctx);
      return;
    }
    // mTrsId is stored only after a successful send.
    ctx->mTrsId = trsId;
    OPT_LOG(L_DEB0, "<%s> : Send OPTIONS OK. %s trsId(%lx) %s", fn, STR_BcmBcsmId(ctx->mBcsm.mCtxId), trsId,
            STR_SipTpInfo(&tp));
    return;
  }
  switch (evt->mEvtId) {
    case bcmTrEvtId_TimeOut:
    case bcmTrEvtId_TransportErr:
    // Every final answer, success or failure, and both error kinds go to O_Disconnect, which looks
    // at evt again to tell them apart.
    case bcmTrEvtId_RecvSuccRsp:
    case bcmTrEvtId_RecvFailRsp:
      BcmBcsm::mProcNext(evt, BCSM_PIC_O_Disconnect);
      break;
    // A provisional answer is only logged, and the context stays in this PIC.
    case bcmTrEvtId_RecvProvRsp: {
      BcmSipTrEvtInfo_* tr = sTrInfo(evt);
      OPT_LOG(L_DEB3, "<%s> : Recv %u response..", fn, tr != nullptr ? static_cast<unsigned>(tr->mRspCode) : 0u);
      break;
    }
    default:
      sNotImplemented(fn, evt);
      break;
  }
  BCM_END(kSrc, fn);
}

void bcmOrigOpt_Disconnect(BcsmEvent_* evt) {
  const char* fn = "bcmOrigOpt_Disconnect";
  BCM_BEGIN(kSrc, fn);
  BcmOptCTX* ctx = evt != nullptr ? static_cast<BcmOptCTX*>(evt->mCTXp) : nullptr;
  if (!bcmChkNull(kSrc, ctx, "pCTX")) return;
  if (!BcmBcsm::mIsBasicTransition(evt)) {
    sNotImplemented(fn, evt);
    return;
  }
  BcmMain* f = sFrame();
  // Only an answer from the peer is reported to NRSH, uTrue for success and uFalse for failure; a
  // time-out or transport error ends with no CSCF_rsDomSts.
  if (evt->mEvtId == bcmTrEvtId_RecvSuccRsp || evt->mEvtId == bcmTrEvtId_RecvFailRsp) {
    bcmOptSendDomRsp(ctx, evt->mEvtId == bcmTrEvtId_RecvSuccRsp ? uTrue : uFalse);
    // The normal end comes first; when it works, mTrsId is cleared so that bcmOptTermCTX below
    // does not force it again.
    if (ctx->mTrsId != 0 && sipTermTrs(f->mSipEntity, ctx->mTrsId, uFalse) == sipRtn_OK) {
      OPT_LOG(L_DEB0, "<%s> : %s context.. TermTrs(%lx)", fn, STR_BcmBcsmId(ctx->mBcsm.mCtxId), ctx->mTrsId);
      ctx->mTrsId = 0;
    }
  } else {
    OPT_LOG(L_DEB3, "<%s> : %s.. no action", fn, STR_BcmEvtId(evt->mEvtId));
  }
  // The context is released in every case, time-outs included.
  bcmOptTermCTX(ctx);
  BCM_END(kSrc, fn);
}

// ---------------------------------------------------------------------------
// Report machine.

void bcmTermOpt_Null(BcsmEvent_* evt) {
  const char* fn = "bcmTermOpt_Null";
  BCM_BEGIN(kSrc, fn);
  BcmOptCTX* ctx = evt != nullptr ? static_cast<BcmOptCTX*>(evt->mCTXp) : nullptr;
  if (!bcmChkNull(kSrc, ctx, "pCTX")) return;
  BcmSipTrEvtInfo_* tr = sTrInfo(evt);
  if (evt->mEvtId != bcmTrEvtId_RecvReq || tr == nullptr) {
    sNotImplemented(fn, evt);
    return;
  }
  // For a report, the requester index is the context's own id, which comes back in NRSH's answer.
  ctx->mRQ.mTR_IDX = ctx->mBcsm.mCtxId;
  if (tr->mTpInfo != nullptr) {
    const SipAddress& ra = tr->mTpInfo->mRemoteAddr;
    // %.63s cuts the peer's host text at 63 characters, following the mIP rule.
    snprintf(ctx->mRQ.mIP, sizeof(ctx->mRQ.mIP), "%.63s", ra.mHost.mValue);
    ctx->mRQ.mIPVer = ra.mHost.mType == sipHostType_IPv6 ? ipVer_v6 : ipVer_v4;
    ctx->mRQ.mPort = ra.mPort;
  }
  B_chgDomStsType sts = chgDomStsType_NORM;
  bcmOptGetDomSts(tr->mMsgId, &sts);  // the status counts, not the result
  ctx->mRQ.mSts = sts;
  if (sts != chgDomStsType_NORM) OPT_LOG(L_INFO, "<%s> : IP(%s) %s", fn, ctx->mRQ.mIP, STR_B_chgDomStsType(sts));
  // The server transaction is kept so that bcmOptSendSipRsp can answer it.
  ctx->mTrsId = tr->mTrsId;
  OPT_LOG(L_DEB0, "<%s> : %s have trsId(%lx)", fn, STR_BcmBcsmId(ctx->mBcsm.mCtxId), ctx->mTrsId);
  BcmBcsm::mProcNext(evt, BCSM_PIC_T_SendCall);
  BCM_END(kSrc, fn);
}

void bcmTermOpt_SendTr(BcsmEvent_* evt) {
  const char* fn = "bcmTermOpt_SendTr";
  BCM_BEGIN(kSrc, fn);
  BcmOptCTX* ctx = evt != nullptr ? static_cast<BcmOptCTX*>(evt->mCTXp) : nullptr;
  if (!bcmChkNull(kSrc, ctx, "pCTX")) return;
  if (BcmBcsm::mIsBasicTransition(evt)) {
    // If CSCF_rqDomSts cannot be sent, the peer gets 500 at once. Otherwise nothing more happens
    // until NRSH answers or the transaction reports a time-out.
    if (bcmOptSendDomReq(ctx) != uTrue) {
      OPT_LOG(L_MIN, "<%s> bcmOptSendDomReq() fail", fn);
      bcmOptSendSipRsp(ctx, 500);
      BcmBcsm::mProcNext(evt, BCSM_PIC_T_Disconnect);
    }
    return;
  }
  switch (evt->mEvtId) {
    case bcmOptEvtId_rsDomSts: {
      const CSCF_DomSts_RS* rs = static_cast<const CSCF_DomSts_RS*>(sOptMsg(evt));
      // 200 only for a response that is present with mResult uTrue; a missing body counts as 503.
      bcmOptSendSipRsp(ctx, rs != nullptr && rs->mResult == uTrue ? 200 : 503);
      BcmBcsm::mProcNext(evt, BCSM_PIC_T_Disconnect);
      break;
    }
    case bcmTrEvtId_ServerTimeOut:
      bcmOptSendSipRsp(ctx, 500);
      BcmBcsm::mProcNext(evt, BCSM_PIC_T_Disconnect);
      break;
    // No SIP answer is sent here, since the transaction has timed out or failed in transport.
    case bcmTrEvtId_TimeOut:
    case bcmTrEvtId_TransportErr:
      BcmBcsm::mProcNext(evt, BCSM_PIC_T_Disconnect);
      break;
    default:
      sNotImplemented(fn, evt);
      break;
  }
  BCM_END(kSrc, fn);
}

void bcmTermOpt_Disconnect(BcsmEvent_* evt) {
  const char* fn = "bcmTermOpt_Disconnect";
  BCM_BEGIN(kSrc, fn);
  BcmOptCTX* ctx = evt != nullptr ? static_cast<BcmOptCTX*>(evt->mCTXp) : nullptr;
  if (!bcmChkNull(kSrc, ctx, "pCTX")) return;
  if (!BcmBcsm::mIsBasicTransition(evt)) {
    sNotImplemented(fn, evt);
    return;
  }
  // bcmOptTermCTX forces the end of any transaction still open, such as one whose answer could not
  // be sent.
  bcmOptTermCTX(ctx);
  BCM_END(kSrc, fn);
}
