// Callbacks of the TCP engine and of the UDP endpoints: received bytes go to
// the record's packet reader, connection events become transport states.
//
// Engine event        record state     what follows
// INIT                Init             notify if the state changed
// CONNECTED           Connect          accepted: a new record is made for the
//                                      connection and notified; own: the
//                                      record takes the connection's
//                                      addresses and is notified
// LISTEN              Listen           notify if changed
// CLOSE               Close            already Close: nothing; else notify,
//                                      delete
// ABORT               Abort            already Abort: nothing; else notify,
//                                      delete
// CANCEL              Cancel (no conn) after Abort: nothing; else notify,
//                                      delete
// OVERFLOW            Overflow         nothing more (the record stays)
// FDMAX, BADDATA      FdMax, BadData   notify if changed
// RSVD, above 9       unchanged        logged
//
// A deleted record is detached from its connection, so repeated or late
// events of that connection find no record and are only logged.
#include <cstring>

#include "BkUtil.h"
#include "SipStkLog.h"
#include "SipTpEntity.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipTpEntity";

// Address of a connection as a stack address: host text, port and type.
void sFillAddr(BkAddr& from, SipAddress* to) {
  memset(to, 0, sizeof(*to));
  char text[BK_UTIL_SOCKADDR_STR_MAX] = "";
  from.mGetAddrStr(text, sizeof(text));
  size_t n = strnlen(text, SIP_TP_HOST_MAX);
  memcpy(to->mHost.mValue, text, n);
  to->mPort = from.mGetPort();
  BkIPvMode mode = from.mGetIPvMode();
  to->mHost.mType = mode == bkIPvModeV4 ? sipHostType_IPv4 : (mode == bkIPvModeV6 ? sipHostType_IPv6 : sipHostType_unspec);
}

// The record a connection names, or null (logged) for none, a detached
// connection or a failing query.
SipTp* sRecordOf(BkCTCPConn* pConn, const char* fn) {
  void* up = nullptr;
  if (bkCTCPConnGetUserPtr(pConn, &up) != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "%s] bkCTCPConnGetUserPtr() fail", fn);
    return nullptr;
  }
  if (up == nullptr || up == SipTp::sDetached()) {
    SIP_STK_DEB0(kSrc, "%s] connection without transport record", fn);
    return nullptr;
  }
  return static_cast<SipTp*>(up);
}

// An end of a connection (Close, Abort, Cancel) already reported: nothing
// more; else the notice, then the record's deletion.
void sEnded(SipTpEntity* te, SipTp* tp, BkCTCPConn* pConn, bool alreadyReported) {
  if (alreadyReported) return;
  xui32 uid = tp->mUid;
  te->mNotify(tp);
  // A callback may have ended the transport itself.
  if (te->mFindTp(static_cast<SipTpId>(uid)) != tp) return;
  if (tp->u.mTCPConn == nullptr) tp->u.mTCPConn = pConn;  // so that deletion detaches it
  SipRtn rtn = te->mDeleteTp(tp);
  if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "sipCTCPHandleEventFn]mDeleteTp fail(%s)", STR_SipRtn(rtn));
}

void sConnected(SipTpEntity* te, SipTp* tp, BkCTCPEntity* pCTCPEntity, BkCTCPConn* pConn,
                BkCTCPConnInfo& info) {
  SipTpInfo built;
  memset(&built, 0, sizeof(built));
  built.mProtocol = sipProtocol_tcp;
  sFillAddr(info.mLocAddr.mBkAddr, &built.mLocalAddr);
  sFillAddr(info.mPeerAddr.mBkAddr, &built.mRemoteAddr);
  // The connection knows no cluster and no SigComp: both come from the
  // record it was made for (the listener's for an accepted one).
  built.mClusterId = tp->mTpInfo.mClusterId;
  built.mIsSigComp = tp->mTpInfo.mIsSigComp;
  if (info.mChoice == bkCTCPChoiceGClient) {
    SipTp* fresh = nullptr;
    if (te->mCreateTcpGClient(pCTCPEntity, pConn, &built, &fresh) != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "sipCTCPHandleEventFn] mCreateTcpGClient() Fail");
      return;
    }
    SipRtn rtn = fresh->mMoveToConnectState(nullptr);
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "sipCTCPHandleEventFn]SipTp.mMoveToConnectState() fail(%s)", STR_SipRtn(rtn));
      return;
    }
    te->mNotify(fresh);
    return;
  }
  SipRtn rtn = tp->mMoveToConnectState(&built);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipCTCPHandleEventFn]SipTp.mMoveToConnectState() fail(%s)", STR_SipRtn(rtn));
    return;
  }
  te->mNotify(tp);
}

}  // namespace

void sipCTCPHandleRecvFn(BkCTCPEntity* pCTCPEntity, BkCTCPConn* pConn, char* pPkt, unsigned int len) {
  if (pCTCPEntity == nullptr || pConn == nullptr || pPkt == nullptr || len == 0) {
    SIP_STK_MIN(kSrc, "sipCTCPHandleRecvFn] bad argument (%p,%p,%p,%u)", static_cast<void*>(pCTCPEntity),
                static_cast<void*>(pConn), static_cast<void*>(pPkt), len);
    return;
  }
  SipTp* tp = sRecordOf(pConn, "sipCTCPHandleRecvFn");
  if (tp == nullptr) return;
  BkCTCPConnInfo info;
  if (bkCTCPConnGetInfo(pConn, &info) != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "sipCTCPHandleRecvFn] bkCTCPConnGetInfo() fail");
    return;
  }
  SipRtn rtn = tp->mReadPkt(pPkt, len, &info.mPeerAddr.mBkAddr, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipCTCPHandleRecvFn] SipTp.mReadPkt(%s,%d) fail", STR_SipRtn(rtn), static_cast<int>(len));
    return;
  }
  tp->mIsUsedTp = uTrue;
}

void sipCTCPHandleEventFn(BkCTCPEntity* pCTCPEntity, BkCTCPConn* pConn, BkCTCPState state) {
  if (pCTCPEntity == nullptr || pConn == nullptr) {
    SIP_STK_MIN(kSrc, "sipCTCPHandleEventFn] bad argument (%p,%p)", static_cast<void*>(pCTCPEntity),
                static_cast<void*>(pConn));
    return;
  }
  SipTp* tp = sRecordOf(pConn, "sipCTCPHandleEventFn");
  if (tp == nullptr) return;
  BkCTCPConnInfo info;
  if (bkCTCPConnGetInfo(pConn, &info) != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "sipCTCPHandleEventFn] bkCTCPConnGetInfo() fail");
    return;
  }
  SipTpEntity* te = tp->mTpEntity;
  SipTpState before = tp->mTpState;
  switch (state) {
    case bkCTCPStateINIT:
    case bkCTCPStateLISTEN:
    case bkCTCPStateFDMAX:
    case bkCTCPStateBADDATA: {
      SipTpState now = state == bkCTCPStateINIT     ? sipTpStateInit
                       : state == bkCTCPStateLISTEN ? sipTpStateListen
                       : state == bkCTCPStateFDMAX  ? sipTpStateFdMax
                                                    : sipTpStateBadData;
      tp->mTpState = now;
      if (now != before) te->mNotify(tp);
      break;
    }
    case bkCTCPStateCONNECTED:
      sConnected(te, tp, pCTCPEntity, pConn, info);
      break;
    case bkCTCPStateCLOSE:
      tp->mTpState = sipTpStateClose;
      sEnded(te, tp, pConn, before == sipTpStateClose);
      break;
    case bkCTCPStateABORT:
      tp->mTpState = sipTpStateAbort;
      sEnded(te, tp, pConn, before == sipTpStateAbort);
      break;
    case bkCTCPStateCANCEL:
      tp->mMoveToCancelState();
      sEnded(te, tp, pConn, before == sipTpStateAbort);
      break;
    case bkCTCPStateOVERFLOW:
      tp->mMoveToOverflowState();
      break;
    default:
      SIP_STK_MIN(kSrc, "sipCTCPHandleEventFn] unknown TCP state(%d)", static_cast<int>(state));
      break;
  }
}

void sipUDPHandleRecvFn(BkUDP* pUDP, BkUDPRecvInfo* pInfo) {
  if (pUDP == nullptr || pInfo == nullptr) {
    SIP_STK_MIN(kSrc, "sipUDPHandleRecvFn] bad argument (%p,%p)", static_cast<void*>(pUDP),
                static_cast<void*>(pInfo));
    return;
  }
  BkUDPInfo info;
  if (bkUDPGetInfo(pUDP, &info) != bkRtn_SUCCESS || info.mUserPtr == nullptr) {
    SIP_STK_MIN(kSrc, "sipUDPHandleRecvFn] bkUDPGetInfo() fail");
    return;
  }
  SipTp* tp = static_cast<SipTp*>(info.mUserPtr);
  if (pInfo->mReadLen <= 0) return;
  SipRtn rtn = tp->mReadPkt(pInfo->mReadBuff, static_cast<xui32>(pInfo->mReadLen), &pInfo->mReadRemAddr, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipUDPHandleRecvFn] SipTp.mReadPkt(%s,%d) fail", STR_SipRtn(rtn), pInfo->mReadLen);
    return;
  }
  tp->mIsUsedTp = uTrue;
}

void sipUDPHandleEventFn(BkUDP* pUDP, BkUDPState state) {
  if (pUDP == nullptr) {
    SIP_STK_MIN(kSrc, "sipUDPHandleEventFn] pUDP is NULL");
    return;
  }
  if (state != bkUDPStateLISTEN) return;
  BkUDPInfo info;
  if (bkUDPGetInfo(pUDP, &info) != bkRtn_SUCCESS || info.mUserPtr == nullptr) {
    SIP_STK_MIN(kSrc, "sipUDPHandleEventFn] bkUDPGetInfo() fail");
    return;
  }
  SipTp* tp = static_cast<SipTp*>(info.mUserPtr);
  SipRtn rtn = tp->mMoveToConnectState(nullptr);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipUDPHandleEventFn] mMoveToConnectState() fail(%s)", STR_SipRtn(rtn));
    return;
  }
  tp->mTpEntity->mNotify(tp);
}
