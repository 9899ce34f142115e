// Sending on a transaction: top Via, encoding into the transaction's
// buffer, the machine, the transport choice (UDP to TCP above the size
// limit, UDP responses routed by their Via), Content-Length on TCP, holding
// while the transport is down, the send itself, counting, the summary, the
// request's key, the 2xx and ACK timers, the trace and the caller's message.
// Retransmissions resend the kept text.
#include <cstdio>
#include <cstring>

#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipStkLog.h"
#include "SipTpApi.h"
#include "SipTpEntity.h"
#include "SipTrsEntity.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipTrs";

constexpr xui16 SIP_DEFAULT_PORT = 5060;

// The transport's per-transport record, made and linked when missing.
SipRtn sTpData(SipTrs* trs, SipTpId tpId, SipTrsTpData** ppData) {
  SipTrsEntity* te = trs->mTrsEntity;
  *ppData = te->mFindTpData(tpId);
  if (*ppData != nullptr) return sipRtn_OK;
  SIP_STK_DEB0(kSrc, "SipTrs::mSend] no transaction list of SipTpId(%lu): made", tpId);
  SipRtn rtn = te->mCreateTpData(tpId, ppData);
  if (rtn != sipRtn_OK) return rtn;
  return te->mLinkInTp(*ppData, trs);
}

// The sent-by port, or 5060 without one.
xui16 sSentByPort(const SipViaValue& via) { return via.mSentBy.mPort != 0 ? via.mSentBy.mPort : SIP_DEFAULT_PORT; }

}  // namespace

// Resends mEncBuffer exactly as last encoded; msgId is not read. When the transport is not
// connected, the hold timer is armed once (mIsHold guards against a second arm) and OK is
// returned, so the caller treats it as retransmitted.
SipRtn SipTrs::mReTrans(SipMsgId, char** ppEncBuff, xui32* pEncBuffLen) {
  SipTrsTpData* data = nullptr;
  SipRtn rtn = sTpData(this, mTpId, &data);
  if (rtn != sipRtn_OK) {
    SIP_STK_DEB3(kSrc, "SipTrs::mSend] mReTrans() fail");
    return rtn;
  }
  if (data->mTpState == sipTpStateConnect) {
    rtn = sipTpSend(mTrsEntity->mEntity, mTpInfo, mEncBuffer, mEncMsgLen, nullptr);
    if (rtn != sipRtn_OK) return rtn;
    if (ppEncBuff != nullptr && pEncBuffLen != nullptr) {
      *ppEncBuff = mEncBuffer;
      *pEncBuffLen = mEncMsgLen;
    }
    return sipRtn_OK;
  }
  if (mIsHold != uTrue) {
    rtn = mSetTimer(sipTrsTimerHoldMsg, 0);
    if (rtn != sipRtn_OK) return rtn;
  }
  mIsHold = uTrue;
  SIP_STK_DEB0(kSrc, "SipTrs::mTrans] TpState(%d) != CONNECT. msg is holding", static_cast<int>(data->mTpState));
  return sipRtn_OK;
}

SipRtn SipTrs::mSend(SipMsgId msgId, Boolean isRetrans, char** ppEncBuff, xui32* pEncBuffLen, SipTpInfo* pTpInfo,
                     Boolean doNotTrace) {
  SipTrsEntity* te = mTrsEntity;
  SipEntity* entity = te->mEntity;
  xui32 idx = mTrsIdx;
  SipRtn rtn;
  // Retransmission path: the stored bytes are sent again and counted with the retransmission flag.
  // No re-encoding, machine step or timer changes happen here.
  if (isRetrans == uTrue) {
    rtn = mReTrans(msgId, ppEncBuff, pEncBuffLen);
    if (rtn != sipRtn_OK) return rtn;
    rtn = sipUtilStatUpdate(msgId, &entity->mStatValue, uFalse, uTrue, &mMsgInfo);
    if (rtn != sipRtn_OK) return rtn;
    if (doNotTrace != uTrue) {
      rtn = te->mTraceCallBack(idx, mTpInfo, uTrue, uTrue, mEncBuffer, mEncMsgLen, msgId);
      if (rtn != sipRtn_OK) {
        SIP_STK_MIN(kSrc, "SipTrs::mSend] mTraceCallBack() Fail(%s)", STR_SipRtn(rtn));
        // On a trace failure the caller's message is deleted when one was given. With msgId 0 the
        // trace error itself is returned.
        return msgId != 0 ? sipMsgDelete(msgId) : rtn;
      }
    }
    SIP_STK_DEB0(kSrc, "SipTrs::mSend] message is retransmitted");
    return sipRtn_OK;
  }

  // 1-2: the message belongs to the transaction.
  SipMethod method = sipMethod_EXTENSION;
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  rtn = sipMsgGetType(msgId, &method, &cls, &code);
  if (rtn != sipRtn_OK) return rtn;
  // A nonzero status code marks a response. A response must carry the method of the request saved
  // in mMsgInfo.
  bool isResp = code != 0;
  if (isResp && method != mMsgInfo.mMethod) {
    SIP_STK_MIN(kSrc, "SipTrs::mSend] Request method is %s but Response Method is %s",
                STR_SipMethod(mMsgInfo.mMethod, uTrue), STR_SipMethod(method, uTrue));
    return sipRtn_InvalidMsg;
  }
  // A client transaction only sends requests and a server transaction only sends responses.
  if (isResp && mIsClientTrs == uTrue) {
    SIP_STK_MIN(kSrc, "SipTrs::mSend] Invalid MsgType(%u) in Client Trs", 1u);
    return sipRtn_InvalidMsg;
  }
  if (!isResp && mIsClientTrs != uTrue) {
    SIP_STK_MIN(kSrc, "SipTrs::mSend] Invalid MsgType(%u) in Server Trs", 0u);
    return sipRtn_InvalidMsg;
  }
  // 3: the top Via of a request, unless the user already set it.
  if (!isResp && te->mDoViaControl == uTrue && mIsSetVia != uTrue) {
    char value[16];
    if (entity->mIsRelay == uTrue) {
      // A relay tags its Via with the cluster id and instance number in hex. Example: cluster 3
      // and instance 10 give "v03i0a".
      snprintf(value, sizeof(value), "v%02xi%02x", mTpInfo.mClusterId, entity->mInstNum);
      SIP_STK_DEB0(kSrc, "SipTrs::mSend] GenParam:%s=%.*s", "zub_extension", static_cast<int>(strlen(value)), value);
      char name[] = "zub_extension";
      rtn = mSetTopVia(msgId, nullptr, name, value, uFalse);
    } else {
      rtn = mSetTopVia(msgId, nullptr, nullptr, nullptr, uTrue);
    }
    if (rtn != sipRtn_OK) return rtn;
  }
  // 4: encoded once here, once more at most after a change below.
  rtn = sipMsgEncode(msgId, mEncBuffer, sizeof(mEncBuffer), &mEncMsgLen);
  if (rtn != sipRtn_OK) return rtn;
  // 5: the machine, except for the ACK of a 2xx.
  bool ack2xx = method == sipMethod_ACK && mTrsState == sipTrsStateTerminated && m2XXRcvd == uTrue;
  if (!ack2xx) {
    Boolean isPass = uTrue;
    rtn = mCtrlMsg(msgId, uFalse, &isPass, nullptr);
    if (rtn != sipRtn_OK) return rtn;
    // The machine refused the message. OK is returned without sending, saving or deleting the
    // message.
    if (isPass != uTrue) {
      SIP_STK_DEB0(kSrc, "SipTrs::mSend] mCtrlMsg(isPass=uFalse)--> not send(SipMsgId=%d)", static_cast<int>(msgId));
      return sipRtn_OK;
    }
  }
  // 6-7: transport.
  SipTpId tpId = mTpId;
  // An explicit destination replaces mTpInfo. A relay uses its single relay transport; otherwise
  // sipMakeTp yields the transport id.
  if (pTpInfo != nullptr) {
    if (entity->mIsRelay == uTrue) {
      tpId = entity->mTpEntity->mRelayTpId;
    } else {
      rtn = sipMakeTp(entity, *pTpInfo, &tpId, uFalse);
      if (rtn != sipRtn_OK) return rtn;
    }
    mTpInfo = *pTpInfo;
  } else if (ack2xx) {
    SIP_STK_MIN(kSrc, "SipTrs::mSend] Request Method is ACK, but pTpInfo is NULL.");
    return sipRtn_BadArg;
  }
  // Only the ACK of a 2xx uses the transport just chosen; every other message keeps the
  // transaction's mTpId.
  if (!ack2xx) tpId = mTpId;
  bool reencode = false;
  // A request over UDP whose encoding exceeds mUdpMaxMsgLen moves to TCP when mProtocolChg allows
  // it. Example: with a limit of 1300, a 1500-byte request switches.
  if (!isResp && mTpInfo.mProtocol == sipProtocol_udp && mEncMsgLen > te->mUdpMaxMsgLen && te->mProtocolChg == uTrue) {
    SIP_STK_DEB0(kSrc, "SipTrs::mSend] Protocol Change: UDP -> TCP(Msg Size(%d) > MAX UDP(%d)",
                 static_cast<int>(mEncMsgLen), static_cast<int>(te->mUdpMaxMsgLen));
    mTpInfo.mProtocol = sipProtocol_tcp;
    if (entity->mIsRelay != uTrue) {
      SipTpId tcpId = 0;
      rtn = sipFindTp(entity, mTpInfo, &tcpId);
      if (rtn != sipRtn_OK) return rtn;
    }
    SipViaValue via;
    rtn = sipMsgGetValue(msgId, sipMsgPDU_Via, &via, sizeof(via), 0);
    if (rtn != sipRtn_OK) return rtn;
    // The own Via's sent-protocol is rewritten to TCP so the header matches the transport actually
    // used.
    via.mSentProtocol = sipProtocol_tcp;
    rtn = sipMsgChgOwnVia(msgId, &via);
    if (rtn != sipRtn_OK) return rtn;
    mTimerCancel4TCP();
    reencode = true;
  }
  // 8: a stream needs Content-Length.
  if (mTpInfo.mProtocol == sipProtocol_tcp) {
    xui32 count = 0;
    rtn = sipMsgGetValueCount(msgId, sipMsgPDU_ContLength, &count);
    if (rtn != sipRtn_OK) return rtn;
    if (count == 0) {
      SipMsgBody body;
      rtn = sipMsgGetBody(msgId, &body);
      if (rtn != sipRtn_OK) return rtn;
      SipContLengthValue len = body.mLength;
      rtn = sipMsgAddValue(msgId, sipMsgPDU_ContLength, &len, sizeof(len), uFalse);
      if (rtn != sipRtn_OK) return rtn;
      reencode = true;
    }
  }
  // At most one re-encode covers both the protocol change and the added Content-Length.
  if (reencode) {
    rtn = sipMsgEncode(msgId, mEncBuffer, sizeof(mEncBuffer), &mEncMsgLen);
    if (rtn != sipRtn_OK) return rtn;
  }
  // 9-10: the transport's record; hold while it is not connected.
  SipTrsTpData* data = nullptr;
  rtn = sTpData(this, tpId, &data);
  if (rtn != sipRtn_OK) return rtn;
  if (data->mTpState != sipTpStateConnect) {
    if (mIsHold != uTrue) {
      rtn = mSetTimer(sipTrsTimerHoldMsg, 0);
      if (rtn != sipRtn_OK) return rtn;
    }
    mIsHold = uTrue;
    SIP_STK_DEB0(kSrc, "SipTrs::mSend] TpState(%d) != CONNECT. msg is holding", static_cast<int>(data->mTpState));
    // Returning here, as the send once did, saving nothing and registering no key,
    // so no response to a held request ever matched, the resend on connect
    // failed its count (no saved method), and the caller could not know it
    // still owned the message. A held message goes on as a sent one (saved,
    // key registered, deleted) without the send, its count and its trace;
    // the connect resends the kept text.
  }
  // A held message skips the send, the counting, the buffer out-parameters and the trace. It still
  // goes through saving, key registration, timers and deletion below.
  const bool held = mIsHold == uTrue && data->mTpState != sipTpStateConnect;
  // 11: send.
  bool sent = !held;
  switch (held ? sipProtocol_unspec : mTpInfo.mProtocol) {
    case sipProtocol_udp:
      // A UDP response with no transport change and no explicit destination is routed by the saved
      // request's top Via. With maddr, the host becomes maddr. With rport, only the port changes.
      // Otherwise the sent-by port (or 5060) is used.
      if (isResp && mIsChgTp != uTrue && pTpInfo == nullptr) {
        // RFC 3261 18.2.2 with the rport of RFC 3581: maddr, else rport,
        // else the sent-by port.
        SipViaValue via;
        const char* top = mMsgInfo.mViaList[0];
        SipMsgHdrValue hv{const_cast<char*>(top), static_cast<xui32>(strnlen(top, sizeof(mMsgInfo.mViaList[0])))};
        rtn = sipMsgDecodePDU(hv, sipMsgPDU_Via, &via, sizeof(via));
        if (rtn != sipRtn_OK) return rtn;
        if (via.bit_mask & SipViaValue_maddr_present) {
          memset(mTpInfo.mRemoteAddr.mHost.mValue, 0, sizeof(mTpInfo.mRemoteAddr.mHost.mValue));
          memcpy(mTpInfo.mRemoteAddr.mHost.mValue, via.mMaddr,
                 strnlen(via.mMaddr, sizeof(mTpInfo.mRemoteAddr.mHost.mValue) - 1));
          mTpInfo.mRemoteAddr.mHost.mType = via.mSentBy.mHost.mType;
          mTpInfo.mRemoteAddr.mPort = sSentByPort(via);
        } else if (via.bit_mask & SipViaValue_rport_present) {
          // An rport parameter without a value cannot give a port, so the response is rejected.
          if (via.mRPort == 0) {
            SIP_STK_MIN(kSrc, "SipTrs::mSend] viaValue.mRPort value not present");
            return sipRtn_InvalidMsg;
          }
          mTpInfo.mRemoteAddr.mPort = via.mRPort;
        } else {
          mTpInfo.mRemoteAddr.mPort = sSentByPort(via);
        }
      }
      rtn = sipTpSend(entity, mTpInfo, mEncBuffer, mEncMsgLen, nullptr);
      if (rtn != sipRtn_OK) return rtn;
      break;
    case sipProtocol_tcp:
      rtn = sipTpSend(entity, mTpInfo, mEncBuffer, mEncMsgLen, nullptr);
      if (rtn != sipRtn_OK) return rtn;
      break;
    case sipProtocol_tls:
      rtn = sipTpSend(entity, mTpInfo, mEncBuffer, mEncMsgLen, nullptr);
      if (rtn != sipRtn_OK) {
        SIP_STK_MIN(kSrc, "SipTrs::mSend] Tls sipTpSend() Fail(%s)", STR_SipRtn(rtn));
        return rtn;
      }
      break;
    default:
      sent = false;
      break;
  }
  if (sent) {
    rtn = sipUtilStatUpdate(msgId, &entity->mStatValue, uFalse, uFalse, &mMsgInfo);
    if (rtn != sipRtn_OK) return rtn;
    if (ppEncBuff != nullptr && pEncBuffLen != nullptr) {
      *ppEncBuff = mEncBuffer;
      *pEncBuffLen = mEncMsgLen;
    }
  }
  // 12: a deletion asked for waits until nothing more touches the record.
  bool deleteAfter = mTrsState == sipTrsStateTerminated && mDoDelete == uTrue;
  // 13-14: summary and the request's key.
  rtn = mSaveMsgInfo(msgId, uFalse);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrs::mSend] mSaveMsgInfo(%d) Fail(%s)", static_cast<int>(msgId), STR_SipRtn(rtn));
    return rtn;
  }
  // The request's key is registered once per transaction. ACKs never register one.
  if (!isResp && method != sipMethod_ACK && mTrsPIDEntry == nullptr) {
    rtn = te->mSetPID(idx, msgId);
    if (rtn != sipRtn_OK) return rtn;
  }
  // 15: the timers of a 2xx to INVITE and of the ACK of a 2xx.
  if (ack2xx && te->mAutoAckReSend == uTrue) {
    // Example: with mAckTimerValue 0 and T1 = 500, the ACK wait is 32000 ms.
    xui32 wait = te->mAckTimerValue != 0 ? te->mAckTimerValue : 64 * mCfg(sipTrsTimerT1);
    if (mStartTimer(wait, sAckTimeOut, &mAckTmrId) != bkRtn_SUCCESS) {
      SIP_STK_MIN(kSrc, "SipTrs::mSend] bkTTmSet(Ack) fail");
      return sipRtn_InternalErr;
    }
    mIsProcessACK = uTrue;
  }
  // A 2xx to INVITE starts both its T1 retransmission and its 64 * T1 no-ACK timer. If the first
  // set fails, the second is not attempted.
  if (isResp && code >= 200 && code <= 299 && method == sipMethod_INVITE && te->mAuto2xxReSend == uTrue) {
    mT1DoubleVal = 0;
    BkRtn br = mStartTimer(mCfg(sipTrsTimerT1), s2xxReSendFn, &m2xxTmrId);
    if (br == bkRtn_SUCCESS) br = mStartTimer(64 * static_cast<BkTTmMsec64>(mCfg(sipTrsTimerT1)), sNonAckHandleFn, &mNonAckTmrId);
    if (br != bkRtn_SUCCESS) {
      SIP_STK_MIN(kSrc, "SipTrs::mSend] bkTTmSet() Fail(%s)", STR_SipRtn(STR_BkRtn2SipRtn(br)));
      return STR_BkRtn2SipRtn(br);
    }
  }
  // 16: trace; its user may end the transaction.
  if (doNotTrace != uTrue && !held) {
    rtn = te->mTraceCallBack(idx, mTpInfo, uTrue, uFalse, mEncBuffer, mEncMsgLen, msgId);
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "SipTrs::mSend] mTraceCallBack() Fail(%s)", STR_SipRtn(rtn));
      return sipMsgDelete(msgId);
    }
  }
  // 17: the caller's message, then a deletion that waited.
  rtn = sipMsgDelete(msgId);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrs::mSend] sipMsgDelete(%d) Fail(%s)", static_cast<int>(msgId), STR_SipRtn(rtn));
    return rtn;
  }
  // The trace callback may have deleted the transaction, in which case the record is not touched
  // again.
  if (te->mFindTrs(idx) != this) return sipRtn_OK;
  // Cleared so that the next request through this transaction gets its top Via set again.
  mIsSetVia = uFalse;
  if (deleteAfter) {
    rtn = te->mDeleteTrs(this, uFalse);
    if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "SipTrs::mSend] mDeleteTrs() Fail(%s)", STR_SipRtn(rtn));
  }
  SIP_STK_DEB0(kSrc, "SipTrs::mSend] Message is Sended");
  return sipRtn_OK;
}

SipRtn SipTrs::mReMakeTp(SipTpInfo tpInfo) {
  if (tpInfo.mProtocol != sipProtocol_tcp) {
    SIP_STK_MIN(kSrc, "SipTrs::mReMakeTp] Protocol is not Tcp");
    return sipRtn_BadArg;
  }
  if (mMsgInfo.mViaCnt == 0) {
    SIP_STK_MIN(kSrc, "SipTrs::mReMakeTp] Top via does not exist");
    return sipRtn_InternalErr;
  }
  SipViaValue via;
  const char* top = mMsgInfo.mViaList[0];
  SipMsgHdrValue hv{const_cast<char*>(top), static_cast<xui32>(strnlen(top, sizeof(mMsgInfo.mViaList[0])))};
  SipRtn rtn = sipMsgDecodePDU(hv, sipMsgPDU_Via, &via, sizeof(via));
  if (rtn != sipRtn_OK) return rtn;
  SipAddress remote;
  memset(&remote, 0, sizeof(remote));
  remote.mHost.mType = via.mSentBy.mHost.mType;
  const char* host = (via.bit_mask & SipViaValue_received_present) ? via.mReceived : via.mSentBy.mHost.mValue;
  memcpy(remote.mHost.mValue, host, strnlen(host, sizeof(remote.mHost.mValue) - 1));
  remote.mPort = ((via.bit_mask & SipViaValue_rport_present) && via.mRPort != 0) ? via.mRPort : sSentByPort(via);
  tpInfo.mRemoteAddr = remote;
  SipTrsEntity* te = mTrsEntity;
  SipEntity* entity = te->mEntity;
  SipTpId tpId = 0;
  if (entity->mIsRelay == uTrue) {
    tpId = entity->mTpEntity->mRelayTpId;
  } else {
    rtn = sipMakeTp(entity, tpInfo, &tpId, uFalse);
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "SipTrs::mReMakeTp] sipMakeTp() Fail(%s)", STR_SipRtn(rtn));
      return rtn;
    }
  }
  mTpInfo = tpInfo;
  SipTrsTpData* data = te->mFindTpData(tpId);
  if (data == nullptr) {
    rtn = te->mCreateTpData(tpId, &data);
    if (rtn != sipRtn_OK) return rtn;
  }
  rtn = te->mLinkInTp(data, this);
  if (rtn != sipRtn_OK) return rtn;
  mTpId = tpId;
  return sipRtn_OK;
}

// Fires while a message is held. If the transport is still not connected, the hold timer is
// re-armed. Otherwise the kept text is resent through the retransmission path.
Boolean SipTrs::sHoldMsgTimeOut(BkTTm* pTtm) {
  SipTrsEntity* te = nullptr;
  SipTrs* t = nullptr;
  if (sGetTimeInfo(pTtm, &te, &t) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrs::sHoldMsgTimeOut] sGetTimeInfo fail");
    return uFalse;
  }
  t->mTmrId[sipTrsTimerHoldMsg] = 0;
  t->mIsHold = uFalse;
  SipTrsTpData* data = te->mFindTpData(t->mTpId);
  if (data == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrs::sHoldMsgTimeOut] mListInTpUID->mFind(TpObjRef=%d) fail(%s)", static_cast<int>(t->mTpId),
                errorData.string);
    return uFalse;
  }
  if (data->mTpState != sipTpStateConnect) {
    SIP_STK_DEB0(kSrc, "SipTrs::sHoldMsgTimeOut] SipTpObjRef=%d .disconnect", static_cast<int>(t->mTpId));
    t->mSetTimer(sipTrsTimerHoldMsg, 0);
    t->mIsHold = uTrue;
    return uFalse;
  }
  xui32 idx = t->mTrsIdx;
  (void)t->mSend(0, uTrue, nullptr, nullptr, nullptr, uFalse);
  // A deletion requested on a Terminated transaction while it was held is carried out now,
  // provided the record survived the resend's trace.
  if (te->mFindTrs(idx) == t && t->mTrsState == sipTrsStateTerminated && t->mDoDelete == uTrue)
    (void)te->mDeleteTrs(t, uFalse);
  return uFalse;
}
