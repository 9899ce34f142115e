// One peer of the OAM TCP link: its start (requested or accepted), its
// reconnection, its registration timer and its send. The state table is in
// OaIfTcp.h beside the class.
#include <cstring>

#include "OaIfTcp.h"
#include "OaIfPriv.h"
#include "OaTrace.h"
#include "OaUtil.h"

namespace {
// Keeps one peer of the OAM TCP link, from its start to its teardown. The constructor only stores
// the world, the termination callback and the TPKT message, and sets mIsValid. One of the two
// mInit overloads then either requests an outgoing connection (internal mode) or adopts an
// accepted one and arms the registration timer (external mode). The matching mSetConnected stops
// the timer and sets mIsInit, which mSend requires and mTerm clears. If the timer expires first,
// sConnTimeoutFn tears the peer down and hands it to the termination callback.
const char kSrc[] = "OaIfTcp";
}  // namespace

OaIfTcpEntity::OaIfTcpEntity(BkWorld* pBk, oaIfTcpEntityTermCb termCb, void* pUserPtr, BkCTCPParamsTPKT* pMsg,
                             OaRtn* pRetCode)
    : mIsValid(uFalse),
      mConnGetMode(oaIfTcpConnGetInternal),
      mBk(nullptr),
      mTcpEntity(nullptr),
      mTcpConn(nullptr),
      mMsg(nullptr),
      mConnId{},
      mIsInit(uFalse),
      mTimer{},
      mCbInfo{},
      mDstHostInfo{} {
  OaFnTrace tr(kSrc, "OaIfTcpEntity");
  // Names the first null argument in this order. On any null the object keeps mIsValid uFalse and
  // null pointers, so the caller must check pRetCode or mIsValid.
  const char* bad = pBk == nullptr      ? "pBk"
                    : termCb == nullptr  ? "termCb"
                    : pUserPtr == nullptr ? "pUserPtr"
                    : pMsg == nullptr    ? "pMsg"
                                         : nullptr;
  if (bad != nullptr) {
    OaRtn r = oaIfRefuse(kSrc, bad);
    // pRetCode is optional; without it a refusal shows only through mIsValid.
    if (pRetCode != nullptr) *pRetCode = r;
    return;
  }
  mBk = pBk;
  mCbInfo.mCb = termCb;
  mCbInfo.mUserPtr = pUserPtr;
  mMsg = pMsg;
  mIsValid = uTrue;
  if (pRetCode != nullptr) *pRetCode = oaRtnSuccess;
  tr.end(0);
}

OaIfTcpEntity::~OaIfTcpEntity() {
  OaFnTrace tr(kSrc, "~OaIfTcpEntity");
  if (mTcpConn != nullptr) mTerm();
  mSetTimer(uFalse);
  tr.end(0);
}

OaRtn OaIfTcpEntity::mInit(BkCTCPEntity* pTcpEntity, const OaIfHostInfo* pDstHost, const OaIfBlkInfo* pDstBlk,
                           xui8 hostId, xui32 dstSysId, const OaIfHostInfo* pLocalHost) {
  OaFnTrace tr(kSrc, "mInit");
  // Refused only after mSetConnected has set mIsInit, until mTerm clears it; before that, mInit
  // may be called again.
  if (mIsInit == uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid state");
    return oaRtnInvalidState;
  }
  // A failed address leaves the id 0, as the configuration gave nothing better.
  oaUtilBlkInfo2BlkPhy(pDstBlk, &mConnId, dstSysId, hostId);
  mTcpEntity = pTcpEntity;
  mConnGetMode = oaIfTcpConnGetInternal;
  if (pLocalHost != nullptr)
    ULOG(L_DEB2, LIBOAMA, kSrc, "local host:%s, port:%d", pLocalHost->mName, pLocalHost->mPort);
  // pDstHost must be non-null, while pLocalHost is only logged.
  ULOG(L_DEB2, LIBOAMA, kSrc, "dest host:%s, port:%d", pDstHost->mName, pDstHost->mPort);
  mDstHostInfo = *pDstHost;
  // Forces a terminator so the name passed here and reused by mReconnect ends inside the 64-byte
  // array.
  mDstHostInfo.mName[sizeof(mDstHostInfo.mName) - 1] = '\0';
  BkCTCPReqConnOpt opt;
  bkCTCPReqConnOptSetDefault(&opt);
  // Passes this as the connection's user pointer and stores the new handle straight into mTcpConn.
  BkRtn r = bkCTCPRequestConnection(mTcpEntity, bkIPvModeAll, mDstHostInfo.mName, mDstHostInfo.mPort, nullptr, 0,
                                    this, &opt, &mTcpConn);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBOAMA, kSrc, "request connection fail(%s)", oaUtilBkRtn2Str(r));
    // Keeping mTcpConn null after a failure makes the destructor and mTerm skip the disconnect.
    mTcpConn = nullptr;
    return oaRtnFail;
  }
  return tr.end(oaRtnSuccess);
}

// The peer's id is unknown until mSetConnected(pConnId) arrives, so the timer bounds the wait for
// it.
OaRtn OaIfTcpEntity::mInit(BkCTCPEntity* pTcpEntity, BkCTCPConn* pTcpConn) {
  OaFnTrace tr(kSrc, "mInit");
  mTcpEntity = pTcpEntity;
  mConnGetMode = oaIfTcpConnGetExternal;
  mTcpConn = pTcpConn;
  mSetTimer(uTrue);
  return tr.end(oaRtnSuccess);
}

OaRtn OaIfTcpEntity::mReconnect() {
  OaFnTrace tr(kSrc, "mReconnect");
  BkCTCPConnInfo info;
  // Needs an existing handle, so it fails after mTerm or after a failed first mInit.
  if (mTcpConn == nullptr || bkCTCPConnGetInfo(mTcpConn, &info) != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBOAMA, kSrc, "get connInfo fail");
    return oaRtnFail;
  }
  BkCTCPText stateText;
  ULOG(L_DEB2, LIBOAMA, kSrc, "tcp state:%s", bkCTCPState2Str(info.mState, &stateText));
  // Only a connection in CLOSE state is released before the new request.
  if (info.mState == bkCTCPStateCLOSE) bkCTCPRequestDisConn(mTcpEntity, mTcpConn);
  ULOG(L_DEB2, LIBOAMA, kSrc, "dest host:%s, port:%d", mDstHostInfo.mName, mDstHostInfo.mPort);
  BkCTCPReqConnOpt opt;
  bkCTCPReqConnOptSetDefault(&opt);
  // The new handle goes into a local, so a failed request leaves mTcpConn with the old handle.
  BkCTCPConn* conn = nullptr;
  BkRtn r = bkCTCPRequestConnection(mTcpEntity, bkIPvModeAll, mDstHostInfo.mName, mDstHostInfo.mPort, nullptr, 0,
                                    this, &opt, &conn);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBOAMA, kSrc, "request connection fail(%s)", oaUtilBkRtn2Str(r));
    return oaRtnFail;
  }
  mTcpConn = conn;
  return tr.end(oaRtnSuccess);
}

OaRtn OaIfTcpEntity::mSetConnected() {
  OaFnTrace tr(kSrc, "mSetConnected");
  if (mConnGetMode != oaIfTcpConnGetInternal) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid state");
    return oaRtnInvalidState;
  }
  // Accepted only in internal mode.
  mSetTimer(uFalse);
  mIsInit = uTrue;
  return tr.end(oaRtnSuccess);
}

OaRtn OaIfTcpEntity::mSetConnected(const OaConnId* pConnId) {
  OaFnTrace tr(kSrc, "mSetConnected");
  // The timer stops before the mode check, so even a refused call disarms it.
  mSetTimer(uFalse);
  if (mConnGetMode != oaIfTcpConnGetExternal) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid state");
    return oaRtnInvalidState;
  }
  // pConnId must be non-null; it replaces any id set earlier.
  mConnId = *pConnId;
  mIsInit = uTrue;
  ULOG(L_CRIT, LIBOAMA, kSrc, "OaIfTcpEntity::mSetConnected> New Conn List(%s)", oaUtilConnId2Str(&mConnId));
  return tr.end(oaRtnSuccess);
}

OaRtn OaIfTcpEntity::mTerm() {
  OaFnTrace tr(kSrc, "mTerm");
  mSetTimer(uFalse);
  BkCTCPConn* conn = mTcpConn;
  // Cleared before the disconnect request, so the handle is released at most once.
  mTcpConn = nullptr;  // no event of this connection finds the peer any more
  if (conn != nullptr && mTcpEntity != nullptr) bkCTCPRequestDisConn(mTcpEntity, conn);
  mIsInit = uFalse;
  return tr.end(oaRtnSuccess);
}

OaRtn OaIfTcpEntity::mSend(const uint8_t* pBuff, xui32 buffLen) {
  OaFnTrace tr(kSrc, "mSend");
  if (mIsInit != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid state");
    return oaRtnInvalidState;
  }
  // Above 65,531 bytes the TPKT length would wrap, above 65,536 the copy
  // would overrun the transmit buffer.
  if (pBuff == nullptr || buffLen > OA_IF_TCP_PACK_MAX) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(buffLen:%u, max:%u)", buffLen, OA_IF_TCP_PACK_MAX);
    return oaRtnInvalidParm;
  }
  // A caller that built its pack directly in mMsg->mBody passes that pointer and skips the copy.
  // memmove also handles a source that overlaps the body.
  uint8_t* body = reinterpret_cast<uint8_t*>(mMsg->mBody);
  if (pBuff != body) {
    memmove(body, pBuff, buffLen);
    ULOG(L_DEB2, LIBOAMA, kSrc, "copy buffer(s:%p, d:%p)", static_cast<const void*>(pBuff),
         static_cast<void*>(body));
  }
  // The send length adds the four-byte TPKT header, e.g. a 100-byte body is sent as 104 bytes.
  ULOG(L_DEB2, LIBOAMA, kSrc, "sendLen:%d, bodyLen:%d", static_cast<int>(buffLen + 4), static_cast<int>(buffLen));
  BkRtn r = bkCTCPConnSendTPKT(mTcpConn, mMsg, buffLen, uTrue);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBOAMA, kSrc, "send fail(%s)", oaUtilBkRtn2Str(r));
    return oaRtnFail;
  }
  return tr.end(oaRtnSuccess);
}

OaRtn OaIfTcpEntity::mSetTimer(Boolean enable) {
  OaFnTrace tr(kSrc, "mSetTimer");
  // The same call arms and disarms the timer, depending on enable.
  oaIfTimerSet(&mTimer, enable, OA_IF_TCP_REG_TOUT_MSEC, sConnTimeoutFn, this);
  return tr.end(oaRtnSuccess);
}

Boolean OaIfTcpEntity::sConnTimeoutFn(BkTTm* pTTm) {
  OaFnTrace tr(kSrc, "sConnTimeoutFn");
  // The user pointer is the peer that mSetTimer registered.
  auto* ent = static_cast<OaIfTcpEntity*>(pTTm->mUserPtr);
  // The expiring one-shot timer needs no cancel: forget it before mTerm.
  ent->mTimer.mEnabled = uFalse;
  ent->mTimer.mId = 0;
  ent->mTerm();
  // The callback is copied out first because calling it destroys the peer; nothing may touch ent
  // after it.
  OaIfTcpEntityCbInfo cb = ent->mCbInfo;
  cb.mCb(ent, cb.mUserPtr);  // destroys the peer
  return tr.end(uTrue);
}
