// Relay mode: the stack owns no sockets; the framework pushes each received
// text in and every sent message leaves through one relay function.
#include <cstring>

#include "SipStkLog.h"
#include "SipTpApi.h"
#include "SipTpEntity.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipTpRelay";

}  // namespace

// Only switches the entity into relay mode and stores relayFn and instNum; no transport is made
// here, so sipMakeRelayTp, which refuses outside relay mode, must come after this call.
SipRtn sipSetRelay(SipEntity* pEntity, SipTpRelayFn relayFn, uint8_t instNum) {
  if (pEntity == nullptr || relayFn == nullptr) {
    SIP_STK_MIN(kSrc, "sipSetRelay] pEntity(%p) or relayFn(%p) is NULL", static_cast<void*>(pEntity),
                reinterpret_cast<void*>(relayFn));
    return sipRtn_BadArg;
  }
  SipTpEntity* te = pEntity->mTpEntity;
  if (te == nullptr) {
    SIP_STK_MIN(kSrc, "sipSetRelay] mTpEntity is NULL");
    return sipRtn_InternalErr;
  }
  te->mRelayFn = relayFn;
  // The flag is kept twice: the transport entity's copy gates the relay functions in this file,
  // and the entity's copy makes sipCreateTrs skip sipMakeTp.
  te->mIsRelay = uTrue;
  pEntity->mIsRelay = uTrue;
  pEntity->mInstNum = instNum;
  return sipRtn_OK;
}

SipRtn sipMakeRelayTp(SipEntity* pEntity, SipTpId* pTpId) {
  if (pEntity == nullptr || pTpId == nullptr) {
    SIP_STK_MIN(kSrc, "sipMakeRelayTp] pEntity(%p) or pTpId(%p) is NULL", static_cast<void*>(pEntity),
                static_cast<void*>(pTpId));
    return sipRtn_BadArg;
  }
  SipTpEntity* te = pEntity->mTpEntity;
  if (te == nullptr) {
    SIP_STK_MIN(kSrc, "sipMakeRelayTp] mTpEntity is NULL");
    return sipRtn_InternalErr;
  }
  if (te->mIsRelay != uTrue) {
    SIP_STK_MIN(kSrc, "sipMakeRelayTp] No Relay Mode");
    return sipRtn_NotExist;
  }
  // The relay transport is built from an all-zero record: no protocol, no addresses, cluster 0.
  SipTpInfo zero;
  memset(&zero, 0, sizeof(zero));
  SipTp* tp = nullptr;
  SipRtn rtn = te->mCreateTp(&zero, &tp, uTrue);
  if (rtn != sipRtn_OK) return rtn;
  rtn = tp->mInitTp(te, &zero, nullptr);
  // A record that fails initialisation is removed again; when that removal fails too, its error is
  // returned instead of the initialisation error. *pTpId is written only on success.
  if (rtn != sipRtn_OK) {
    SipRtn del = te->mDeleteTp(tp);
    return del != sipRtn_OK ? del : rtn;
  }
  *pTpId = tp->mUid;
  return sipRtn_OK;
}

SipRtn sipGetRelayTp(SipEntity* pEntity, SipTpId* pTpId) {
  if (pEntity == nullptr || pTpId == nullptr) {
    SIP_STK_MIN(kSrc, "sipGetRelayTp] pEntity(%p) or pTpId(%p) is NULL", static_cast<void*>(pEntity),
                static_cast<void*>(pTpId));
    return sipRtn_BadArg;
  }
  SipTpEntity* te = pEntity->mTpEntity;
  // A zero id and an id no longer found in the table both count as absent; a missing transport
  // entity also gives sipRtn_NotExist here, not sipRtn_InternalErr.
  if (te == nullptr || te->mIsRelay != uTrue || te->mRelayTpId == 0 || te->mFindTp(te->mRelayTpId) == nullptr) {
    SIP_STK_MIN(kSrc, "sipGetRelayTp] RelayTpId(%d) does not exist or No Relay Mode",
                te != nullptr ? static_cast<int>(te->mRelayTpId) : 0);
    return sipRtn_NotExist;
  }
  *pTpId = te->mRelayTpId;
  return sipRtn_OK;
}

// tpInfo arrives by value, so whatever mReadPkt does through its address stays in this copy.
SipRtn sipTpPushMsg(SipEntity* pEntity, SipTpInfo tpInfo, char* pMsg, xui32 msgLen) {
  if (pEntity == nullptr || pMsg == nullptr || msgLen == 0) {
    SIP_STK_MIN(kSrc, "sipTpPushMsg] pEntity(%p), pMsg(%p) or msgLen(%u) is NULL", static_cast<void*>(pEntity),
                static_cast<void*>(pMsg), msgLen);
    return sipRtn_BadArg;
  }
  SipTpEntity* te = pEntity->mTpEntity;
  if (te == nullptr) {
    SIP_STK_MIN(kSrc, "sipTpPushMsg] mTpEntity is NULL");
    return sipRtn_InternalErr;
  }
  if (te->mIsRelay != uTrue) {
    SIP_STK_MIN(kSrc, "sipTpPushMsg] This api does not operate in Relay Mode ");
    return sipRtn_BadState;
  }
  SipTp* tp = te->mRelayTpId != 0 ? te->mFindTp(te->mRelayTpId) : nullptr;
  if (tp == nullptr) {
    SIP_STK_MIN(kSrc, "sipTpPushMsg] pTpEntity->mFindTp(%d) Fail", static_cast<int>(te->mRelayTpId));
    return sipRtn_NotExist;
  }
  // On failure the whole text is logged with a length bound, since pMsg need not end in a NUL.
  SipRtn rtn = tp->mReadPkt(pMsg, msgLen, nullptr, &tpInfo);
  if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "sipTpPushMsg] pTp->mReadPkt(%.*s) Fail", static_cast<int>(msgLen), pMsg);
  return rtn;
}

// A later call replaces the stored callback; a null one is refused, so a registration cannot be
// removed through this call.
SipRtn sipTpRegCb(SipEntity* pEntity, SipTpEventFn tpEventFn) {
  if (pEntity == nullptr || tpEventFn == nullptr) {
    SIP_STK_MIN(kSrc, "sipTpRegCb] pEntity(%p) or tpEventFn is NULL", static_cast<void*>(pEntity));
    return sipRtn_BadArg;
  }
  if (pEntity->mTpEntity == nullptr) {
    SIP_STK_MIN(kSrc, "sipTpRegCb] mTpEntity is NULL");
    return sipRtn_InternalErr;
  }
  pEntity->mTpEntity->mTpEventFnForApp = tpEventFn;
  return sipRtn_OK;
}

// Same rule as sipTpRegCb, for the callback that receives texts that do not decode.
SipRtn sipTpRegCbForDF(SipEntity* pEntity, SipTpEventFnForDF tpEventFnForDF) {
  if (pEntity == nullptr || tpEventFnForDF == nullptr) {
    SIP_STK_MIN(kSrc, "sipTpRegCbForDF] pEntity(%p) or tpEventFnForDF is NULL", static_cast<void*>(pEntity));
    return sipRtn_BadArg;
  }
  if (pEntity->mTpEntity == nullptr) {
    SIP_STK_MIN(kSrc, "sipTpRegCbForDF] mTpEntity is NULL");
    return sipRtn_InternalErr;
  }
  pEntity->mTpEntity->mTpEventFnForDF = tpEventFnForDF;
  return sipRtn_OK;
}
