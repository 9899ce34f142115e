// Procedural transport interface: making, finding, ending and sending on
// transports, servers, settings and record queries.
#include "SipTpApi.h"

#include <cstring>

#include "GenErr.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipStkLog.h"
#include "SipTpEntity.h"
#include "SipUtil.h"

namespace {

// Exposes the transport layer by entity and transport id. Each function first resolves the
// entity's transport entity through sTpEntity, then finds or creates a SipTp record in its table
// and calls that record's methods. sipMakeTp and sipOpenServer create a record, initialise it and
// open its socket, deleting it again when a step fails; sipTermTp terminates a record and then
// deletes it. The three sipTpSend overloads choose a record by addresses, by relay mode or by id,
// and pass encoded text to mSendEncMsg. The remaining functions read or set entity-wide settings
// and fields of single records.
const char* const kSrc = "SipTpApi";

// The size of the stack buffer that holds one encoded message in sipTpSend; the encoder gets this
// size as its limit.
constexpr xui32 SIP_TP_ENC_BUFF_LEN = 18432;

// The entity's transport entity: sipRtn_BadArg for a null entity,
// sipRtn_InternalErr without transport entity (each logged under fn).
SipRtn sTpEntity(const char* fn, SipEntity* pEntity, SipTpEntity** ppTe) {
  if (pEntity == nullptr) {
    SIP_STK_MIN(kSrc, "%s] pEntity is NULL", fn);
    return sipRtn_BadArg;
  }
  // *ppTe is written only on success, so every caller starts from a null pointer of its own.
  if (pEntity->mTpEntity == nullptr) {
    SIP_STK_MIN(kSrc, "%s] mTpEntity is NULL", fn);
    return sipRtn_InternalErr;
  }
  *ppTe = pEntity->mTpEntity;
  return sipRtn_OK;
}

// The address check: an IPv4 or IPv6 host.
SipRtn sAddrCheck(const char* fn, const SipAddress& addr) {
  // Any other host type, including an unspecified one, is refused; the host text itself is not
  // examined.
  if (addr.mHost.mType == sipHostType_IPv4 || addr.mHost.mType == sipHostType_IPv6) return sipRtn_OK;
  SIP_STK_MIN(kSrc, "%s] Address Type(%d) is neither IPv4 or IPv6", fn, static_cast<int>(addr.mHost.mType));
  return sipRtn_BadArg;
}

// Address checks and record choice of the sends that take a SipTpInfo:
// the relay transport in relay mode, else the matching record.
SipRtn sSendRecord(SipTpEntity* te, SipTpInfo tpInfo, SipTp** ppTp) {
  // The local address is checked for UDP, and for TCP only when a local host is given; for
  // example, a TCP record with an empty local host passes on a valid remote address alone.
  if (tpInfo.mProtocol == sipProtocol_udp ||
      (tpInfo.mProtocol == sipProtocol_tcp && tpInfo.mLocalAddr.mHost.mValue[0] != '\0')) {
    SipRtn rtn = sAddrCheck("sipTpSend", tpInfo.mLocalAddr);
    if (rtn != sipRtn_OK) return rtn;
  }
  SipRtn rtn = sAddrCheck("sipTpSend", tpInfo.mRemoteAddr);
  if (rtn != sipRtn_OK) return rtn;
  // In relay mode every send leaves through the single relay transport, whatever the record's
  // addresses say; a relay id of 0 means there is none.
  if (te->mIsRelay == uTrue) {
    *ppTp = te->mRelayTpId != 0 ? te->mFindTp(te->mRelayTpId) : nullptr;
    if (*ppTp == nullptr) {
      SIP_STK_MIN(kSrc, "sipTpSend] Not Exist Tp");
      return sipRtn_NotAlloc;
    }
    return sipRtn_OK;
  }
  *ppTp = te->mFindTp(&tpInfo);
  if (*ppTp == nullptr) {
    SIP_STK_MIN(kSrc, "sipTpSend] Not Exist Tp[L:%s:%d, R:%s:%d]", tpInfo.mLocalAddr.mHost.mValue,
                tpInfo.mLocalAddr.mPort, tpInfo.mRemoteAddr.mHost.mValue, tpInfo.mRemoteAddr.mPort);
    return sipRtn_NotAlloc;
  }
  return sipRtn_OK;
}

// The record of an id, or null after "<fn>] mFindTp(%d) Fail".
SipTp* sById(const char* fn, SipTpEntity* te, SipTpId tpId) {
  SipTp* tp = te->mFindTp(tpId);
  if (tp == nullptr) SIP_STK_MIN(kSrc, "%s] mFindTp(%lu) Fail(%s)", fn, tpId, STR_SipRtn(sipRtn_NotExist));
  return tp;
}

}  // namespace

SipRtn sipMakeTp(SipEntity* pEntity, SipTpInfo tpInfo, SipTpId* pTpId, Boolean isPermanent) {
  SipTpEntity* te = nullptr;
  SipRtn rtn = sTpEntity(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (pTpId == nullptr) {
    SIP_STK_MIN(kSrc, "sipMakeTp] pTpId is NULL");
    return sipRtn_BadArg;
  }
  // For UDP only the local address identifies the endpoint, so the remote address is cleared
  // before the lookup. For TCP the remote address is required, and in relay mode the local address
  // is cleared.
  if (tpInfo.mProtocol == sipProtocol_udp) {
    rtn = sAddrCheck(__func__, tpInfo.mLocalAddr);
    if (rtn != sipRtn_OK) return rtn;
    memset(&tpInfo.mRemoteAddr, 0, sizeof(tpInfo.mRemoteAddr));
  } else if (tpInfo.mProtocol == sipProtocol_tcp) {
    rtn = sAddrCheck(__func__, tpInfo.mRemoteAddr);
    if (rtn != sipRtn_OK) return rtn;
    if (te->mIsRelay == uTrue) memset(&tpInfo.mLocalAddr, 0, sizeof(tpInfo.mLocalAddr));
  }
  // An existing matching record is reused: its id is returned, and isPermanent is not applied to
  // it.
  SipTp* tp = te->mFindTp(&tpInfo);
  if (tp != nullptr) {
    *pTpId = tp->mUid;
    return sipRtn_OK;
  }
  rtn = te->mCreateTp(&tpInfo, &tp, uFalse);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipMakeTp] mCreateTp() Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  // Deletes the half-made record after a later failure; it returns the deletion's error if that
  // also fails, and the original cause otherwise.
  auto undo = [&](SipRtn why) {
    SipRtn del = te->mDeleteTp(tp);
    return del != sipRtn_OK ? del : why;
  };
  rtn = tp->mInitTp(te, &tpInfo, nullptr);
  if (rtn != sipRtn_OK) return undo(rtn);
  // Only uTrue is applied; with uFalse, the flag keeps the cleared value it got from mInitTp.
  if (isPermanent == uTrue) tp->mIsPermanent = uTrue;
  SipTpId id = tp->mUid;
  // A UDP record is usable at once, so the event callback learns of it here, in relay mode without
  // any socket. A socket-mode TCP client reports its outcome later through engine events, and a
  // relay-mode TCP record opens nothing.
  if (tpInfo.mProtocol == sipProtocol_udp) {
    if (te->mIsRelay != uTrue) {
      rtn = tp->mInitUDP();
      if (rtn != sipRtn_OK) return undo(rtn);
    }
    if (te->mTpEventFn != nullptr) te->mTpEventFn(pEntity, id, tp->mTpState, tp->mTpInfo);
  } else if (tpInfo.mProtocol == sipProtocol_tcp && te->mIsRelay != uTrue) {
    rtn = tp->mInitTCPClient();
    if (rtn != sipRtn_OK) return undo(rtn);
  }
  *pTpId = id;
  return sipRtn_OK;
}

SipRtn sipFindTp(SipEntity* pEntity, SipTpInfo tpInfo, SipTpId* pTpId) {
  SipTpEntity* te = nullptr;
  SipRtn rtn = sTpEntity(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (pTpId == nullptr) {
    SIP_STK_MIN(kSrc, "sipFindTp] pTpId is NULL");
    return sipRtn_BadArg;
  }
  SipTp* tp = te->mFindTp(&tpInfo);
  // This is a lookup only: a miss is logged at debug level and returns sipRtn_NotExist, without
  // creating anything.
  if (tp == nullptr) {
    SIP_STK_DEB0(kSrc, "sipFindTp] mFindTp[P:%s, L:%s:%d, R:%s:%d, ClusterId:%d] Fail(%s)",
                 STR_SipProtocol(tpInfo.mProtocol), tpInfo.mLocalAddr.mHost.mValue, tpInfo.mLocalAddr.mPort,
                 tpInfo.mRemoteAddr.mHost.mValue, tpInfo.mRemoteAddr.mPort, tpInfo.mClusterId,
                 STR_SipRtn(sipRtn_NotExist));
    return sipRtn_NotExist;
  }
  *pTpId = tp->mUid;
  return sipRtn_OK;
}

SipRtn sipTermTp(SipEntity* pEntity, SipTpId tpId) {
  SipTpEntity* te = nullptr;
  SipRtn rtn = sTpEntity(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  // Id 0 is refused; the relay lookup in sSendRecord also treats 0 as no transport.
  if (tpId == 0) {
    SIP_STK_MIN(kSrc, "sipTermTp] tpId is 0");
    return sipRtn_BadArg;
  }
  SipTp* tp = sById(__func__, te, tpId);
  if (tp == nullptr) return sipRtn_NotExist;
  rtn = tp->mTermTp();
  // On failure the record stays in its slot, so the caller may try to terminate it again.
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipTermTp] mTermTp(%lu) Fail(%s)", tpId, STR_SipRtn(rtn));
    return rtn;
  }
  // A callback of the Close report may already have removed it.
  if (te->mFindTp(tpId) != tp) return sipRtn_OK;
  // If deletion fails after a successful termination, a closed record is left in its slot and the
  // call reports sipRtn_NotFree.
  if (te->mDeleteTp(tp) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipTermTp] mDeleteTp(%lu) Fail", tpId);
    return sipRtn_NotFree;
  }
  return sipRtn_OK;
}

SipRtn sipTpSend(SipEntity* pEntity, SipTpInfo tpInfo, char* pMsg, xui32 msgLen, SipTpId*) {
  SipTpEntity* te = nullptr;
  SipRtn rtn = sTpEntity(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  // The message is sent as given, without encoding; the last parameter is ignored.
  if (pMsg == nullptr || msgLen == 0) {
    SIP_STK_MIN(kSrc, "sipTpSend] pMsg(%p) or msgLen(%u) is NULL", static_cast<void*>(pMsg), msgLen);
    return sipRtn_BadArg;
  }
  SipTp* tp = nullptr;
  rtn = sSendRecord(te, tpInfo, &tp);
  if (rtn != sipRtn_OK) return rtn;
  // The local copy of the caller's record goes along with the text, so a UDP send targets its
  // remote address.
  rtn = tp->mSendEncMsg(pMsg, msgLen, &tpInfo);
  if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "sipTpSend] mSendByEncMsg() Fail");
  return rtn;
}

SipRtn sipTpSend(SipEntity* pEntity, SipMsgId msgId, SipTpInfo tpInfo, char* pEncBuff, xui32* pEncLen) {
  SipTpEntity* te = nullptr;
  SipRtn rtn = sTpEntity(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (msgId == 0) {
    SIP_STK_MIN(kSrc, "sipTpSend] msgId is 0");
    return sipRtn_BadArg;
  }
  SipTp* tp = nullptr;
  rtn = sSendRecord(te, tpInfo, &tp);
  if (rtn != sipRtn_OK) return rtn;
  // For TCP, a message without Content-Length gets one equal to its body length before encoding,
  // because the receiving side uses that value to find where the message ends in the stream.
  if (tpInfo.mProtocol == sipProtocol_tcp) {
    xui32 count = 0;
    if (sipMsgGetValueCount(msgId, sipMsgPDU_ContLength, &count) != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "sipTpSend] sipMsgGetValueCount(ContLength) Fail");
      return sipRtn_InternalErr;
    }
    if (count == 0) {
      SipMsgBody body;
      if (sipMsgGetBody(msgId, &body) != sipRtn_OK) {
        SIP_STK_MIN(kSrc, "sipTpSend] sipMsgGetBody() Fail");
        return sipRtn_InternalErr;
      }
      SipContLengthValue len = body.mLength;
      if (sipMsgAddValue(msgId, sipMsgPDU_ContLength, &len, sizeof(len), uFalse) != sipRtn_OK) {
        SIP_STK_MIN(kSrc, "sipTpSend] sipMsgAddValue(ContLength) Fail");
        return sipRtn_InternalErr;
      }
    }
  }
  // On the stack: the relay function may send again before this returns.
  char encBuff[SIP_TP_ENC_BUFF_LEN];
  xui32 encLen = 0;
  // The message is encoded into a buffer on the stack; because nothing is shared between calls, a
  // nested send from the relay function cannot overwrite it.
  if (sipMsgEncode(msgId, encBuff, sizeof(encBuff), &encLen) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipTpSend] sipMsgEncode() Fail");
    return sipRtn_InternalErr;
  }
  rtn = tp->mSendEncMsg(encBuff, encLen, &tpInfo);
  // A send failure is reported as sipRtn_InternalErr; the send's own code is only logged.
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipTpSend] mSendByEncMsg() Fail(%s)", STR_SipRtn(rtn));
    return sipRtn_InternalErr;
  }
  // pEncBuff must have room for encLen bytes, up to SIP_TP_ENC_BUFF_LEN. The copy happens only
  // after a successful send, so a failed call leaves the caller's buffer unchanged.
  if (pEncBuff != nullptr) memcpy(pEncBuff, encBuff, encLen);
  if (pEncLen != nullptr) *pEncLen = encLen;
  return sipRtn_OK;
}

SipRtn sipTpSend(SipEntity* pEntity, SipTpId tpId, SipAddress remoteAddr, char* pMsg, xui32 msgLen) {
  SipTpEntity* te = nullptr;
  SipRtn rtn = sTpEntity(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (pMsg == nullptr || tpId == 0 || msgLen == 0) {
    SIP_STK_MIN(kSrc, "sipTpSend] tpId(%lu), pMsg(%p) or msgLen(%u) is NULL", tpId, static_cast<void*>(pMsg),
                msgLen);
    return sipRtn_BadArg;
  }
  // Refused in relay mode, where sends go through the relay transport chosen from a record.
  if (te->mIsRelay == uTrue) {
    SIP_STK_MIN(kSrc, "sipTpSend] Do not use this func in Relay mode");
    return sipRtn_BadArg;
  }
  rtn = sAddrCheck(__func__, remoteAddr);
  if (rtn != sipRtn_OK) return rtn;
  SipTp* tp = te->mFindTp(tpId);
  if (tp == nullptr) {
    SIP_STK_MIN(kSrc, "sipTpSend] mFindTp(%lu) Fail", tpId);
    return sipRtn_NotAlloc;
  }
  // A copy of the transport's record with only the remote address replaced, so the stored record
  // does not change; this way one UDP endpoint can reach many peers.
  SipTpInfo info = tp->mTpInfo;
  info.mRemoteAddr = remoteAddr;
  return tp->mSendEncMsg(pMsg, msgLen, &info);
}

SipRtn sipOpenServer(SipEntity* pEntity, SipServerInfo serverInfo, void* pUserPtr, SipTpId* pTpId) {
  SipTpEntity* te = nullptr;
  SipRtn rtn = sTpEntity(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (pTpId == nullptr) {
    SIP_STK_MIN(kSrc, "sipOpenServer] pTpId is NULL");
    return sipRtn_BadArg;
  }
  SipTpInfo info;
  memset(&info, 0, sizeof(info));
  // A local address is required for UDP and optional for TCP; in relay mode a TCP listener's port
  // is cleared to 0.
  if (serverInfo.mProtocol == sipProtocol_udp ||
      (serverInfo.mProtocol == sipProtocol_tcp && serverInfo.mAddr.mHost.mValue[0] != '\0')) {
    rtn = sAddrCheck(__func__, serverInfo.mAddr);
    if (rtn != sipRtn_OK) return rtn;
    info.mLocalAddr = serverInfo.mAddr;
    if (te->mIsRelay == uTrue && serverInfo.mProtocol == sipProtocol_tcp) info.mLocalAddr.mPort = 0;
  }
  info.mProtocol = serverInfo.mProtocol;
  info.mClusterId = serverInfo.mClusterId;
  SipTp* tp = nullptr;
  rtn = te->mCreateTp(&info, &tp, uFalse);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipOpenServer] mCreateTp() Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  rtn = tp->mInitTp(te, &info, pUserPtr);
  // mInitServer runs only after mInitTp succeeds. Either failure deletes the record and returns
  // the deletion's error when that fails too.
  if (rtn == sipRtn_OK) rtn = tp->mInitServer();
  if (rtn != sipRtn_OK) {
    SipRtn del = te->mDeleteTp(tp);
    return del != sipRtn_OK ? del : rtn;
  }
  *pTpId = tp->mUid;
  return sipRtn_OK;
}

SipRtn sipTpSetBuffLen(SipEntity* pEntity, xui32 buffLen, xui32 recvNum) {
  SipTpEntity* te = nullptr;
  SipRtn rtn = sTpEntity(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (buffLen == 0) {
    SIP_STK_MIN(kSrc, "sipTpSetBuffLen] buffLen is 0");
    return sipRtn_BadArg;
  }
  // The length is clamped to the transport buffer's size, so 100000 becomes 65536, for example; a
  // receive count of 0 becomes 1.
  te->mReadBuffLen = buffLen > SIP_TP_BUFF_LEN ? SIP_TP_BUFF_LEN : buffLen;
  te->mReceiveNum = recvNum != 0 ? recvNum : 1;
  return sipRtn_OK;
}

SipRtn sipTpSetTermTmrValue(SipEntity* pEntity, xui32 timerValue) {
  SipTpEntity* te = nullptr;
  SipRtn rtn = sTpEntity(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  te->mTermTimerValue = timerValue;
  // A value of 0 both stores 0 and turns terminate timers off; timers that are already running are
  // not touched here.
  te->mIsUsedTerminateTimer = timerValue != 0 ? uTrue : uFalse;
  return sipRtn_OK;
}

SipRtn sipTpGetTermTmrValue(SipEntity* pEntity, xui32* pTimerValue) {
  SipTpEntity* te = nullptr;
  SipRtn rtn = sTpEntity(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (pTimerValue == nullptr) {
    SIP_STK_MIN(kSrc, "sipTpGetTermTmrValue] pTimerValue is NULL");
    return sipRtn_BadArg;
  }
  *pTimerValue = te->mTermTimerValue;
  return sipRtn_OK;
}

SipRtn sipTpGetTpNum(SipEntity* pEntity, xui32* pMaxTpObjNum, xui32* pHoldTpObjNum) {
  SipTpEntity* te = nullptr;
  SipRtn rtn = sTpEntity(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (pMaxTpObjNum == nullptr || pHoldTpObjNum == nullptr) {
    SIP_STK_MIN(kSrc, "sipTpGetTpNum] pMaxTpObjNum(%p) or pHoldTpObjNum(%p) is NULL",
                static_cast<void*>(pMaxTpObjNum), static_cast<void*>(pHoldTpObjNum));
    return sipRtn_BadArg;
  }
  if (te->mTpArray == nullptr) {
    SIP_STK_MIN(kSrc, "sipTpGetTpNum] mTpArray is NULL");
    return sipRtn_InternalErr;
  }
  *pMaxTpObjNum = te->mTpArray->mMaxEleNum - 1;
  *pHoldTpObjNum = te->mTpArray->mHoldNum - 1;
  return sipRtn_OK;
}

SipRtn sipGetTpInfo(SipEntity* pEntity, SipTpId tpId, SipTpInfo* pTpInfo) {
  SipTpEntity* te = nullptr;
  SipRtn rtn = sTpEntity(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (tpId == 0 || pTpInfo == nullptr) {
    SIP_STK_MIN(kSrc, "sipGetTpInfo] tpId(%lu) or pTpInfo(%p) is NULL", tpId, static_cast<void*>(pTpInfo));
    return sipRtn_BadArg;
  }
  SipTp* tp = sById(__func__, te, tpId);
  if (tp == nullptr) return sipRtn_NotExist;
  *pTpInfo = tp->mTpInfo;
  return sipRtn_OK;
}

SipRtn sipTpGetUserPtr(SipEntity* pEntity, SipTpId tpId, void** ppUserPtr) {
  SipTpEntity* te = nullptr;
  SipRtn rtn = sTpEntity(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (tpId == 0 || ppUserPtr == nullptr) {
    SIP_STK_MIN(kSrc, "sipTpGetUserPtr] tpId(%lu) or ppUserPtr(%p) is NULL", tpId, static_cast<void*>(ppUserPtr));
    return sipRtn_BadArg;
  }
  SipTp* tp = sById(__func__, te, tpId);
  if (tp == nullptr) return sipRtn_NotExist;
  *ppUserPtr = tp->mUserPtr;
  return sipRtn_OK;
}

SipRtn sipTpSetUserPtr(SipEntity* pEntity, SipTpId tpId, void* pUserPtr) {
  SipTpEntity* te = nullptr;
  SipRtn rtn = sTpEntity(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  // A null pointer is refused, so this call cannot clear a user pointer.
  if (tpId == 0 || pUserPtr == nullptr) {
    SIP_STK_MIN(kSrc, "sipTpSetUserPtr] tpId(%lu) or pUserPtr(%p) is NULL", tpId, pUserPtr);
    return sipRtn_BadArg;
  }
  SipTp* tp = sById(__func__, te, tpId);
  if (tp == nullptr) return sipRtn_NotExist;
  tp->mUserPtr = pUserPtr;
  return sipRtn_OK;
}

SipRtn sipTpSetTpState(SipEntity* pEntity, SipTpInfo tpInfo, SipTpState state) {
  SipTpEntity* te = nullptr;
  SipRtn rtn = sTpEntity(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  // Only relay-mode TCP records are driven through this function; every other case is refused
  // before any record is touched.
  if (tpInfo.mProtocol != sipProtocol_tcp) {
    SIP_STK_MIN(kSrc, "sipTpSetTpState] Protocol is not TCP(%s)", STR_SipProtocol(tpInfo.mProtocol));
    return sipRtn_BadArg;
  }
  if (te->mIsRelay != uTrue) {
    SIP_STK_MIN(kSrc, "sipTpSetTpState] TpEntitys does not relay mode");
    return sipRtn_InternalErr;
  }
  SipTpId id = 0;
  switch (state) {
    case sipTpStateConnect: {
      // Connect makes or reuses a permanent record and moves it to Connect without passing a
      // record, so its stored addresses stay as they were made.
      rtn = sipMakeTp(pEntity, tpInfo, &id, uTrue);
      if (rtn != sipRtn_OK) return rtn;
      SipTp* tp = te->mFindTp(id);
      if (tp == nullptr) return sipRtn_NotExist;
      return tp->mMoveToConnectState(nullptr);
    }
    case sipTpStateClose:
      // Close finds the record by its addresses, then terminates and deletes it; a missing record
      // gives sipRtn_NotExist.
      rtn = sipFindTp(pEntity, tpInfo, &id);
      if (rtn != sipRtn_OK) return rtn;
      return sipTermTp(pEntity, id);
    default:
      SIP_STK_MIN(kSrc, "sipTpSetTpState] Invalid Tp State(%s)", STR_SipTpState(state));
      return sipRtn_BadArg;
  }
}

SipRtn sipTpTermAllTcp(SipEntity* pEntity) {
  if (pEntity == nullptr) {
    SIP_STK_MIN(kSrc, "sipTpTermAllTcp] pEntity is NULL");
    return sipRtn_BadArg;
  }
  SipTpEntity* te = pEntity->mTpEntity;
  if (te == nullptr || te->mIsRelay != uTrue || te->mTpArray == nullptr) {
    SIP_STK_MIN(kSrc, "sipTpTermAllTcp] TpEntitys does not relay mode");
    return sipRtn_InternalErr;
  }
  // The upper bound is read once, so records created during the loop are not visited; the loop
  // also stops at the table's size.
  xui32 end = te->mTpArray->mMaxEleId;
  for (xui32 i = 1; i < end && i < te->mTpArray->mMaxEleNum; ++i) {
    SipTpArrayEle* ele = te->mTpArray->mArray[i];
    // Slot objects never move, so deleting slot i leaves the other elements in place; unused slots
    // and non-TCP records are skipped.
    if (ele->mIsUsed != uTrue || ele->mObj.mProtocol != sipProtocol_tcp) continue;
    // The slot index is the transport id. Each failure is logged and the loop carries on, and the
    // function returns OK regardless.
    SipRtn rtn = sipTermTp(pEntity, i);
    if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "sipTpTermAllTcp] sipTermTp() Fail(%s)", STR_SipRtn(rtn));
  }
  return sipRtn_OK;
}
