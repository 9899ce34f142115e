// A transport's own work: initialisation, reading one packet into a message
// for the transaction layer, sending, termination and state moves.
#include <cstring>

#include "BkUtil.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipMsgValCheck.h"
#include "SipStkLog.h"
#include "SipTpEntity.h"
#include "SipUtil.h"

namespace {

// Carries one transport through its life. mInitTp copies the caller's record, normalises it and
// binds the transport to its entity. mReadPkt turns one received packet into a decoded message,
// checks its Via and hands it to the entity's receive callback. mSendEncMsg pushes encoded text
// through the relay function, the UDP endpoint or the TCP connection. mTermTp closes the socket,
// stops the idle timers, enters Close and notifies the entity; the mMoveTo methods only set the
// state, Cancel and Close also clearing the connection pointer. In relay mode no socket work is
// done, and the entity's relay and receive callbacks carry all traffic.
const char* const kSrc = "SipTp";

// Its value is never read; only its address is used, which is unique in the process, so a
// connection carrying it can be told apart from every SipTp object.
char sDetachedMarker;

// Drops a message the reader decoded but will not hand on.
void sDrop(SipMsgId msgId) {
  // Used on each path of mReadPkt that ends after a successful decode without reaching the receive
  // callback, so the decoded message is not left behind; a delete failure is only logged, because
  // the caller returns its own result anyway.
  SipRtn rtn = sipMsgDelete(msgId);
  if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "mReadPkt] sipMsgDelete(%lu) fail(%s)", msgId, STR_SipRtn(rtn));
}

}  // namespace

// Returns the same address on every call, so comparing it with a connection's user pointer gives a
// stable answer.
void* SipTp::sDetached() { return &sDetachedMarker; }

BkIPvMode sipTpAddrIPvMode(const SipAddress& addr) {
  // Any host type other than IPv4 or IPv6, such as an unspecified one, leaves name resolution free
  // to pick either version.
  switch (addr.mHost.mType) {
    case sipHostType_IPv4:
      return bkIPvModeV4;
    case sipHostType_IPv6:
      return bkIPvModeV6;
    default:
      return bkIPvModeAll;
  }
}

SipRtn SipTp::mInitTp(SipTpEntity* pTpEntity, SipTpInfo* pTpInfo, void* pUserPtr) {
  // The arguments are checked before any member is touched, so a rejected call leaves the object
  // as it was; a failed sipUtilFillTpInfo, however, leaves mTpInfo and mProtocol already
  // overwritten.
  if (pTpEntity == nullptr || pTpInfo == nullptr) {
    SIP_STK_MIN(kSrc, "SipTp::mInitTp] pTpEntity(%p) or pTpInfo(%p) is NULL", static_cast<void*>(pTpEntity),
                static_cast<void*>(pTpInfo));
    return sipRtn_BadArg;
  }
  mTpInfo = *pTpInfo;
  // mProtocol comes from the caller's record before normalisation. A later change of
  // mTpInfo.mProtocol, by sipUtilFillTpInfo or mMoveToConnectState, does not change which socket
  // path mSendEncMsg and mTermTp take.
  mProtocol = pTpInfo->mProtocol;
  SipRtn rtn = sipUtilFillTpInfo(&mTpInfo);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTp::mInitTp] sipUtilFillTpInfo() Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  // The entity links are set only after the record is accepted; neither mTpState nor the socket
  // union is touched here, so the caller sets the state and opens the socket afterwards.
  mTpEntity = pTpEntity;
  mWorld = pTpEntity->mBkWorld;
  mBkCTCPEntity = pTpEntity->mBkCTCPEntity;
  mUserPtr = pUserPtr;
  mIsUsedTp = uFalse;
  mBuffUsedLen = 0;
  mIsPermanent = uFalse;
  memset(mBuffer, 0, sizeof(mBuffer));
  return sipRtn_OK;
}

SipRtn SipTp::mReadPkt(char* pReadPkt, xui32 readPktLen, BkAddr* srcAddr, SipTpInfo* pTpInfo) {
  if (pReadPkt == nullptr || readPktLen == 0) {
    SIP_STK_MIN(kSrc, "SipTp::mReadPkt] Bad argument readPkt(%p) readPktLen(%d)", static_cast<void*>(pReadPkt),
                readPktLen);
    return sipRtn_BadArg;
  }
  char srcText[BK_UTIL_SOCKADDR_STR_MAX] = "";
  xui16 srcPort = 0;
  if (srcAddr != nullptr) {
    srcAddr->mGetAddrStr(srcText, sizeof(srcText));
    srcPort = srcAddr->mGetPort();
    // A source address that converts to an empty text is taken as a failed conversion. Without a
    // source at all, srcText stays empty, and only relay mode accepts that.
    if (srcText[0] == '\0') {
      SIP_STK_MIN(kSrc, "SipTp::mReadPkt] bkUtilGetSockAddrPort() Fail");
      return sipRtn_BadArg;
    }
  }
  SipTpEntity* te = mTpEntity;
  Boolean isRelay = te->mIsRelay;
  SipTpInfo work;
  // Relay mode takes the record pushed with the packet, whose addresses already describe the peer;
  // socket mode starts from the transport's own record and later overwrites its remote address
  // with the packet's source.
  if (isRelay == uTrue) {
    if (pTpInfo == nullptr) {
      SIP_STK_MIN(kSrc, "SipTp::mReadPkt] pTpInfo is NULL");
      return sipRtn_BadArg;
    }
    work = *pTpInfo;
  } else {
    if (srcAddr == nullptr) {
      SIP_STK_MIN(kSrc, "SipTp::mReadPkt] srcAddr is NULL");
      return sipRtn_BadArg;
    }
    work = mTpInfo;
  }
  // One packet is one whole message only on UDP, and on the distributor's
  // link in relay mode; a TCP stream is never reassembled here.
  bool whole = work.mProtocol == sipProtocol_udp ||
               (isRelay == uTrue && (work.mProtocol == sipProtocol_tcp || work.mProtocol == sipProtocol_tls));
  // Returns OK without decoding or deleting anything, so a packet on a socket-mode TCP or TLS
  // transport goes no further than this method.
  if (!whole) {
    if (work.mProtocol == sipProtocol_tls) SIP_STK_DEB0(kSrc, "SipTp::mReadPkt] TLS");
    return sipRtn_OK;
  }
  SipEntity* entity = te->mEntity;
  SipMsgId msgId = 0;
  // A datagram is the whole message: its Content-Length bounds the body.
  // The distributor hands over a stream's messages whole as well, having
  // waited for every octet Content-Length announced.
  SipRtn rtn = work.mProtocol == sipProtocol_udp ? sipMsgDecodeDatagram(&msgId, pReadPkt, readPktLen)
                                                 : sipMsgDecode(&msgId, pReadPkt, readPktLen);
  // On a decode failure there is no message to delete. The raw packet goes to the decode-failure
  // callback with the working record, and the entity's counter rises by one.
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTp::mReadPkt] sipMsgDecode Fail(%s)", STR_SipRtn(rtn));
    if (te->mTpEventFnForDF != nullptr) te->mTpEventFnForDF(entity, mUid, work, pReadPkt, readPktLen);
    entity->mStatValue.mGeneral.mDecodingFail++;
    return rtn;
  }
  if (isRelay != uTrue) {
    size_t n = strlen(srcText);
    // Only socket mode gets here, with srcText holding the peer host. The host field holds
    // SIP_TP_HOST_MAX characters plus its terminator, so a 65-character text is refused rather
    // than left without a NUL.
    if (n > SIP_TP_HOST_MAX) {
      SIP_STK_MIN(kSrc, "mReadPkt] RemoteAddr String is too long(%d)", static_cast<int>(n));
      sDrop(msgId);
      return sipRtn_InternalErr;
    }
    // Clearing the whole field first leaves it NUL-terminated after copying n bytes, because n is
    // at most one less than the field's size.
    memset(work.mRemoteAddr.mHost.mValue, 0, sizeof(work.mRemoteAddr.mHost.mValue));
    memcpy(work.mRemoteAddr.mHost.mValue, srcText, n);
    work.mRemoteAddr.mPort = srcPort;
    BkIPvMode mode = srcAddr->mGetIPvMode();
    // A mode other than IPv4 or IPv6 is recorded as unspecified, and mSendEncMsg refuses a UDP
    // send to such a host.
    work.mRemoteAddr.mHost.mType =
        mode == bkIPvModeV4 ? sipHostType_IPv4 : (mode == bkIPvModeV6 ? sipHostType_IPv6 : sipHostType_unspec);
  }
  SipMsgValEntity* val = entity->mMsgValEntity;
  // This is checked after decoding, so the message has to be deleted here when either one is
  // missing.
  if (val == nullptr || te->mTpRecvFn == nullptr) {
    SIP_STK_MIN(kSrc, "mReadPkt] mMsgValEntity(%p) or mTpRecvFn is NULL", static_cast<void*>(val));
    sDrop(msgId);
    return sipRtn_InternalErr;
  }
  Boolean sendResp = uFalse;
  // The Via check may answer the sender itself; sendResp reports that it did, and in that case the
  // message goes no further.
  rtn = val->mMsgViaCheck(msgId, work, pReadPkt, readPktLen, &sendResp);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "mReadPkt] mMsgViaCheck() Fail(%s)", STR_SipRtn(rtn));
    sDrop(msgId);
    return rtn;
  }
  // A sent answer counts as handled: the message is dropped and the caller sees OK.
  if (sendResp == uTrue) {
    SIP_STK_MIN(kSrc, "mReadPkt] Via header is invalid. Appripriate response was sent.");
    sDrop(msgId);
    return sipRtn_OK;
  }
  SipMsgType type = sipMsgType_Request;
  rtn = sipMsgGetMsgType(msgId, &type);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "mReadPkt] sipMsgGetMsgType(%lu) fail", msgId);
    sDrop(msgId);
    return rtn;
  }
  // Only requests get the received parameter. It is set from the working record's host, which is
  // the socket source in socket mode and the pushed remote address in relay mode.
  if (type == sipMsgType_Request) {
    rtn = te->mSetViaReceived(msgId, work.mRemoteAddr.mHost.mValue);
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "mReadPkt] mSetViaReceived(IP=%s) fail", work.mRemoteAddr.mHost.mValue);
      sDrop(msgId);
      return rtn;
    }
  }
  // From here on the message belongs to the transaction layer, so it is not deleted here; the
  // callback returns no result to check.
  te->mTpRecvFn(entity, msgId, work, pReadPkt, readPktLen);
  return sipRtn_OK;
}

SipRtn SipTp::mSendEncMsg(char* pEncMsg, xui32 encMsgLen, SipTpInfo* pTpInfo) {
  if (pEncMsg == nullptr || encMsgLen == 0) {
    SIP_STK_MIN(kSrc, "SipTp::mSendEncMsg] pEncMsg(%p) or encMsgLen(%d) is NULL", static_cast<void*>(pEncMsg),
                encMsgLen);
    return sipRtn_BadArg;
  }
  SipTpEntity* te = mTpEntity;
  // Relay mode never touches a socket: the record goes by value to the relay function, together
  // with the entity and this transport's id.
  if (te->mIsRelay == uTrue) {
    if (pTpInfo == nullptr) {
      SIP_STK_MIN(kSrc, "SipTp::mSendEncMsg] pTpInfo is NULL in RelayMode");
      return sipRtn_BadArg;
    }
    if (te->mRelayFn == nullptr) {
      SIP_STK_MIN(kSrc, "SipTp::mSendEncMsg] mRelayFn is NULL");
      return sipRtn_InternalErr;
    }
    te->mRelayFn(te->mEntity, mUid, *pTpInfo, pEncMsg, encMsgLen);
    SIP_STK_DEB3(kSrc, "SipTp::mSendEncMsg]\n Sended Msg:%.*s", static_cast<int>(encMsgLen), pEncMsg);
    return sipRtn_OK;
  }
  switch (mProtocol) {
    case sipProtocol_udp: {
      // A UDP transport has no fixed peer, so each call's record names the destination; a null
      // record or an empty host is refused.
      if (pTpInfo == nullptr || pTpInfo->mRemoteAddr.mHost.mValue[0] == '\0') {
        SIP_STK_MIN(kSrc, "SipTPobj::mSendEncMsg] UDP: pTpInfo(%p) or RemoteAddr(%s) is NULL",
                    static_cast<void*>(pTpInfo), pTpInfo != nullptr ? pTpInfo->mRemoteAddr.mHost.mValue : "");
        return sipRtn_BadArg;
      }
      const SipAddress& dst = pTpInfo->mRemoteAddr;
      if (dst.mHost.mType != sipHostType_IPv4 && dst.mHost.mType != sipHostType_IPv6) {
        SIP_STK_MIN(kSrc, "sipTp::mSendEncMsg] invalid host type (%d)", static_cast<int>(dst.mHost.mType));
        return sipRtn_BadArg;
      }
      // A port of 0 counts as none given; for example, a record with remote port 0 sends to port
      // 5060.
      xui16 port = dst.mPort != 0 ? dst.mPort : SIP_TP_DEFAULT_PORT;
      BkAddr addr;
      memset(&addr, 0, sizeof(addr));
      BkRtn br = bkUtilSetAddrFromHostName(sipTpAddrIPvMode(dst), dst.mHost.mValue, &addr, port);
      if (br != bkRtn_SUCCESS) {
        SIP_STK_MIN(kSrc, "SipTp::mSendByEncMsg] bkUtilSetAddrFromHostName (%s) Fail(%s)", dst.mHost.mValue,
                    bkUtilRtn2Str(br));
        return STR_BkRtn2SipRtn(br);
      }
      int written = 0;
      br = bkUDPSend(u.mUDPConn, pEncMsg, encMsgLen, &addr, &written);
      if (br != bkRtn_SUCCESS) {
        SIP_STK_MIN(kSrc, "SipTp::mSendEncMsg] bkUDSIPend() Fail(%s)", bkUtilRtn2Str(br));
        return STR_BkRtn2SipRtn(br);
      }
      break;
    }
    case sipProtocol_tcp: {
      // A TCP transport is bound to one connection, so the record's addresses play no part in the
      // send.
      BkRtn br = bkCTCPConnSend(u.mTCPConn, pEncMsg, encMsgLen, uTrue);
      if (br != bkRtn_SUCCESS) {
        SIP_STK_MIN(kSrc, "SipTp::mSendEncMsg] bkCTCPConnSend() Fail(%s) %s", bkUtilRtn2Str(br),
                    u.mTCPConn != nullptr ? bkCTCPConnPrintInfo(u.mTCPConn, nullptr, 0) : "");
        return STR_BkRtn2SipRtn(br);
      }
      break;
    }
    // TLS is accepted but nothing is sent: the call only logs and reports OK.
    case sipProtocol_tls:
      SIP_STK_MIN(kSrc, "SipTp::mSendEncMsg] TLS");
      return sipRtn_OK;
    default:
      SIP_STK_MIN(kSrc, "SipTp::mSendEncMsg]UnKwon Protocol(%d)", static_cast<int>(mProtocol));
      return sipRtn_UnknownType;
  }
  // The trace runs only after a socket send has succeeded; the relay branch writes its own trace
  // before returning.
  SIP_STK_DEB3(kSrc, "SipTp::mSendEncMsg]\n Sended Msg:%.*s", static_cast<int>(encMsgLen), pEncMsg);
  return sipRtn_OK;
}

// Does nothing and reports OK for any input.
SipRtn SipTp::mSendTLS(char*, xui32) { return sipRtn_OK; }

SipRtn SipTp::mTermTp() {
  SipTpEntity* te = mTpEntity;
  // In relay mode no socket belongs to the record, so only the timers, the state and the
  // notification are dealt with.
  if (te->mIsRelay != uTrue) {
    switch (mProtocol) {
      case sipProtocol_udp: {
        if (u.mUDPConn == nullptr) {
          SIP_STK_MIN(kSrc, "SipTp::mTermTp] UDPConn is NULL");
          return sipRtn_InternalErr;
        }
        // On a close failure the method returns before timers or state change, so the transport
        // stays open and can be terminated again.
        BkRtn br = bkUDPClose(u.mUDPConn);
        if (br != bkRtn_SUCCESS) {
          SIP_STK_MIN(kSrc, "SipTp::mTermTp] bkUDPClose Fail");
          return STR_BkRtn2SipRtn(br);
        }
        // Cleared at once, so the union no longer names the closed endpoint.
        u.mUDPConn = nullptr;
        break;
      }
      case sipProtocol_tcp: {
        if (mBkCTCPEntity == nullptr || u.mTCPConn == nullptr) {
          SIP_STK_MIN(kSrc, "SipTp::mTermTp] mBkCTCPEntity(%p) or mTCPConn(%p) is NULL",
                      static_cast<void*>(mBkCTCPEntity), static_cast<void*>(u.mTCPConn));
          return sipRtn_InternalErr;
        }
        // The disconnect is only requested. mDetachConn then keeps later events of the connection
        // from reaching this record, which may be deleted before those events arrive.
        BkRtn br = bkCTCPRequestDisConn(mBkCTCPEntity, u.mTCPConn);
        if (br != bkRtn_SUCCESS) {
          SIP_STK_MIN(kSrc, "SipTp::mTermTp] bkCTCPRequestDisConnFail");
          return STR_BkRtn2SipRtn(br);
        }
        mDetachConn();
        break;
      }
      case sipProtocol_tls:
        SIP_STK_MIN(kSrc, "SipTp::mTermTp] TLS");
        break;
      default:
        SIP_STK_MIN(kSrc, "SipTp::mTermTp] Unknown Protocol Type(%s)", STR_SipProtocol(mProtocol));
        return sipRtn_UnknownType;
    }
  }
  // Neither idle timer may act on a closed transport, also when the
  // switch went off after they started.
  mStopTimers();
  // mMoveToCloseState also nulls the union, which on the TCP path drops the connection pointer
  // after it has been detached.
  mMoveToCloseState();
  // Notification comes last, once the state is Close, so every callback sees a closed transport;
  // nothing touches the object after it, since a callback may remove the record.
  te->mNotify(this);
  return sipRtn_OK;
}

SipRtn SipTp::mMoveToConnectState(SipTpInfo* pTpInfo) {
  // The timer is started before any state change, so if it fails, both the state and the record
  // stay untouched.
  if (mTpEntity->mIsUsedTerminateTimer == uTrue) {
    // uTrue selects the repeating idle check, not the one-shot terminate timer.
    SipRtn rtn = mSetTimer(uTrue);
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "SipEntityObj::mMoveToConnectState] SetTimer Fail(%s)", STR_SipRtn(rtn));
      return rtn;
    }
  }
  if (pTpInfo != nullptr) {
    // The exchange goes both ways: the caller's record receives this transport's cluster id, while
    // the transport keeps its own cluster id and takes the rest; mProtocol is not changed.
    pTpInfo->mClusterId = mTpInfo.mClusterId;
    mTpInfo.mProtocol = pTpInfo->mProtocol;
    mTpInfo.mLocalAddr = pTpInfo->mLocalAddr;
    mTpInfo.mRemoteAddr = pTpInfo->mRemoteAddr;
    mTpInfo.mIsSigComp = pTpInfo->mIsSigComp;
  }
  mTpState = sipTpStateConnect;
  return sipRtn_OK;
}

SipRtn SipTp::mMoveToCancelState() {
  // Cancel and Close drop the connection pointer without closing or detaching the connection;
  // Overflow keeps it.
  mTpState = sipTpStateCancel;
  u.mTCPConn = nullptr;
  return sipRtn_OK;
}

SipRtn SipTp::mMoveToCloseState() {
  mTpState = sipTpStateClose;
  u.mTCPConn = nullptr;
  return sipRtn_OK;
}

SipRtn SipTp::mMoveToOverflowState() {
  mTpState = sipTpStateOverflow;
  return sipRtn_OK;
}

void SipTp::mDetachConn() {
  // Returns early in every case where the record has no TCP connection of its own, so it can be
  // called on any record.
  if (mTpEntity == nullptr || mTpEntity->mIsRelay == uTrue || mProtocol != sipProtocol_tcp ||
      u.mTCPConn == nullptr)
    return;
  void* up = nullptr;
  // Only a connection whose user pointer is still this object is re-pointed. One that is already
  // detached or points elsewhere is left as it is, and the result of the set is ignored.
  if (bkCTCPConnGetUserPtr(u.mTCPConn, &up) == bkRtn_SUCCESS && up == this)
    (void)bkCTCPConnSetUserPtr(u.mTCPConn, sDetached());
}
