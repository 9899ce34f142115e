// The framework's general IPC handler (SIP statistics answered from the
// stack, domain-status requests and answers to the domain-status machine)
// and the monitor of messages no row takes; the rows and the routing
// answers: BcmMainIpc.cpp.
//
// Peer bodies are checked against their record's length before any field is
// read; a wrong length is dropped with one MIN line and never answered.
#include <cstring>

#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmLog.h"
#include "BcmMain.h"
#include "BcmOpt.h"
#include "Ipc.h"
#include "IpcUtil.h"
#include "SipApi.h"
#include "SipUtil.h"

// Answers the framework's own IPC requests and feeds domain-status traffic to the opt state
// machine. A SIP statistics request is answered at once from the stack's counters, through the
// framework's one shared response message. Domain-status requests and answers are length-checked,
// matched to an opt context, and run as one event each. Every message that reaches the default
// handler bumps the counter that becomes the sequence number of the next statistics answer.
xui32 g_bcmDefaultMsgCnt = 0;

namespace {
const char kSrc[] = "BcmMain";

constexpr xui32 kRqSipStat = 0x01950E3F;
constexpr xui32 kRsSipStat = 0x02950E3F;
constexpr xui32 kRqDomSts = 0x01950E32;
constexpr xui32 kRsDomSts = 0x02950E32;

// The one record of the domain-status events (the machine reads it during
// the run only).
BcmEvtInfo_ sOptEvtInfo;

const char* sIpVerName(xi32 v) {
  switch (v) {
    case ipVer_none:
      return "ipVer_none";
    case ipVer_v6:
      return "ipVer_v6";
    case ipVer_v4:
      return "ipVer_v4";
    default:
      return "";
  }
}

// The one static record is cleared and refilled on each call. The body pointer it carries is only
// meaningful while mProcPic runs, and a later call overwrites it.
void sRunOpt(void* ctx, BcmEvtId evtId, void* body) {
  BcmBcsm* bcsm = BcmMain::sInstance->mBcsm[BCSM_TYPE_opt];
  if (bcsm == nullptr) return;
  memset(&sOptEvtInfo, 0, sizeof(sOptEvtInfo));
  sOptEvtInfo.mChosen = bcmEvtInfo_Opt_Chosen;
  sOptEvtInfo.u.mOpt.mMsg = body;
  bcsm->mSetEvent(ctx, evtId, &sOptEvtInfo);
  bcsm->mProcPic();
}

// Reuses bcm->mIpcMsg as the answer. Source and destination are swapped and mUserParm is echoed,
// so the requester can pair the answer with its request. The request body is never read, so its
// length is not checked. When the stack refuses, nothing is sent and the requester gets no answer.
void sSipStat(const char* fn, IpcMsg* msg) {
  BcmMain* bcm = BcmMain::sInstance;
  IpcMsg* rsp = &bcm->mIpcMsg;
  rsp->mHead.mMsgID = kRsSipStat;
  rsp->mHead.mSrcID = msg->mHead.mDestID;
  rsp->mHead.mDestID = msg->mHead.mSrcID;
  // The counter already includes this request. For example, if this is the fifth message through
  // bcmDefaultMsgHandler, the answer carries 5.
  rsp->mHead.mSeqNum = g_bcmDefaultMsgCnt;
  rsp->mHead.mUserParm = msg->mHead.mUserParm;
  rsp->mHead.mBodyLen = static_cast<xui32>(sizeof(SipStatValue));
  SipRtn rtn = sipGetMsgStat(bcm->mSipEntity, reinterpret_cast<SipStatValue*>(rsp->mBody), uTrue);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sipGetMsgStat() fail. err(%u:%s)", fn, static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return;
  }
  int rdmId = 0;
  IpcRtn irtn = ipcSend(rsp, &rdmId);
  if (irtn != ipcRtn_SUCCESS) {
    BCM_LOG(L_MIN, kSrc, "<%s> : ipcSend(%s) fail. err(%u:%s)", fn, ipcUtilMsgHead2Str(&rsp->mHead),
            static_cast<xui32>(irtn), ipcRtn2Str(irtn));
    return;
  }
  BCM_LOG(L_DEB3, kSrc, "<%s> : CSCF_rsSipStat response OK. rdmId(%u)", fn, static_cast<xui32>(rdmId));
}

void sRqDomSts(const char* fn, IpcMsg* msg) {
  // A wrong length returns before the cast below, so no field of a short body is read.
  if (msg->mHead.mBodyLen != sizeof(CSCF_TcpDomSts_RQ)) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Invalid CSCF_rqDomSts length(%u) != defined(%u)", fn, msg->mHead.mBodyLen,
            static_cast<xui32>(sizeof(CSCF_TcpDomSts_RQ)));
    return;
  }
  CSCF_TcpDomSts_RQ* rq = reinterpret_cast<CSCF_TcpDomSts_RQ*>(msg->mBody);
  // The IP is printed with a bound of its field size minus one, so a field without a NUL cannot
  // run past it.
  BCM_LOG(L_DEB1, kSrc,
          "\n ==================================================================================================="
          "\n CSCF_TcpDomSts_RQ(%lx)\n\t\t    IP(%.*s) IP_VER(%s) PORT(%d) STS(%d)\n\t",
          static_cast<unsigned long>(rq->mTR_IDX), static_cast<int>(sizeof(rq->mIP) - 1), rq->mIP,
          sIpVerName(sldRawInt(rq->mIPVer)), static_cast<int>(rq->mPort), sldRawInt(rq->mSts));
  xui8 clust = BcmMain::sInstance->mGetClustId();
  // Any context still holding this TR_IDX is released first, so a repeated request starts from a
  // new context instead of sitting beside an old one.
  bcmOptRelByTrIdx(rq->mTR_IDX);
  BcmOptCTX* ctx = bcmOptAssignNewCTX(BCSM_DIR_originate, clust);
  if (ctx == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : bcmOptAssignNewCTX() fail", fn);
    return;
  }
  sRunOpt(ctx, bcmOptEvtId_rqDomSts, rq);
}

void sRsDomSts(const char* fn, IpcMsg* msg) {
  if (msg->mHead.mBodyLen != sizeof(CSCF_TcpDomSts_RS)) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Invalid CSCF_rsDomSts length(%u) != defined(%u)", fn, msg->mHead.mBodyLen,
            static_cast<xui32>(sizeof(CSCF_TcpDomSts_RS)));
    return;
  }
  CSCF_TcpDomSts_RS* rs = reinterpret_cast<CSCF_TcpDomSts_RS*>(msg->mBody);
  BCM_LOG(L_DEB1, kSrc,
          "\n ==================================================================================================="
          "\n CSCF_TcpDomSts_RS(%lx)\n\t\t    RESULT(%d) :: IP(%.*s) IP_VER(%s) PORT(%d) STS(%d)\n\t",
          static_cast<unsigned long>(rs->mTR_IDX), sldRawInt(rs->mResult), static_cast<int>(sizeof(rs->mIP) - 1),
          rs->mIP, sIpVerName(sldRawInt(rs->mIPVer)), static_cast<int>(rs->mPort), sldRawInt(rs->mSts));
  // An answer whose TR_IDX no longer has a context (already released or never assigned) is dropped
  // after the log line.
  BcmOptCTX* ctx = bcmOptFindCTX(rs->mTR_IDX);
  if (ctx == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : bcmOptFindCTX(%lx) fail", fn, static_cast<unsigned long>(rs->mTR_IDX));
    return;
  }
  sRunOpt(ctx, bcmOptEvtId_rsDomSts, rs);
}
}  // namespace

void bcmDefaultMsgHandler(IpcEntity*, IpcConn*, IpcMsg* msg, void*) {
  static const char fn[] = "bcmDefaultMsgHandler";
  if (msg == nullptr || BcmMain::sInstance == nullptr) return;
  BCM_LOG(L_DEB3, kSrc, "<%s> : message(%s) receive", fn, ipcUtilMsgHead2Str(&msg->mHead));
  // Counted before dispatch, so unhandled and malformed messages also advance the next statistics
  // sequence number.
  ++g_bcmDefaultMsgCnt;
  xui32 id = msg->mHead.mMsgID;
  switch (id) {
    case kRqSipStat:
      sSipStat(fn, msg);
      break;
    case kRqDomSts:
      sRqDomSts(fn, msg);
      break;
    case kRsDomSts:
      sRsDomSts(fn, msg);
      break;
    case 0x03950E3E:  // CSCF_nfShmInfo
      bcmHandleNfShmInfo(msg);
      break;
    // CSCF_nfOperComplete and CSCF_nfSessEstablished are routed here by their rows but land in
    // this branch and are only logged.
    default:
      BCM_LOG(L_MIN, kSrc, "<%s> : NOT IMPLEMENTED msgId(0x%08x)", fn, id);
      break;
  }
}

// Only the message head is logged; the body is never looked at, and nothing is answered.
void bcmUnknownMsgHandler(IpcEntity*, IpcConn*, IpcMsg* msg, void*) {
  if (msg == nullptr) return;
  BCM_LOG(L_MIN, kSrc, "<%s> : Unknown message(%s) receive", "bcmUnknownMsgHandler", ipcUtilMsgHead2Str(&msg->mHead));
}
