// The IPC head and send of the policy interface's messages.
#include "TorqQmIf.h"

#include <cstring>

#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "TorqCtx.h"
#include "BcmMain.h"
#include "CcUtil.h"
#include "TorqSipMsg.h"
#include "Ipc.h"
#include "IpcUtil.h"
#include "TorqLog.h"
#include "TorqMain.h"

namespace {

// Source name that every log line of this file carries.
const char kSrc[] = "TorqQmIf.cpp";

// Sequence number for the requests this file starts: authorization and session termination.
// Answers reuse the number of the request they answer instead of drawing from it.
xui32 sSeq = 0;

}  // namespace

// Body length written into an outgoing head, chosen by message id. The abort and release answers
// share one body layout, so they share one size. Any id not listed logs at MIN and gives 0, so the
// message leaves with an empty body.
xui32 torqQmBodyLen(IpcMsgID msgId) {
  switch (msgId) {
    case CSCF_rqRxAuth: return sizeof(CSCF_rqSbiAuthStruct);
    case CSCF_rqRxSessionTermination: return sizeof(CSCF_rqRxSessionTerminationStruct);
    case CSCF_rqSbiSessionTermination: return sizeof(CSCF_rqSbiSessionTerminationType);
    case CSCF_rsRxAbortSession:
    case CSCF_rsRxReleaseSession: return sizeof(CSCF_rsRxAbortSessionStruct);
    case CSCF_rsRxGetSessionInfo: return sizeof(CSCF_rsRxGetSessionInfoStruct);
    default:
      TORQ_LOG(L_MIN, kSrc, "unknown QM MEESAGE(%x)", msgId);
      return 0;
  }
}

// Post-increment, so the first request gets 0, the next 1, and so on. Being unsigned, the counter
// wraps from 0xFFFFFFFF back to 0.
xui32 torqQmNextSeq() { return sSeq++; }

// Fills both addresses of an outgoing head. The source is this process's instance and block, or 0
// for each without a frame, placed in the virtual cluster taken from ctxId. The destination is
// worked out only while *pKeptAddr is 0. After that the kept value is reused as it stands, which
// includes a relay id noted by torqQmKeepRelay or a sender address the receive handler copied in.
// Setting it back to 0 makes the next send build it afresh.
void torqPeerFillAddr(IpcMsgHead* pHead, xBlockID peerBlk, BcmBcsmId ctxId, IpcAddrID* pKeptAddr) {
  BcmMain* m = BcmMain::sInstance;
  const xui8 clust = bcmUtilGetClustId(ctxId);
  IpcVirClustID src;
  // The whole value is copied into the head, so clearing it first leaves every bit not set below
  // at 0.
  src.value = 0;
  src.mInstID = m != nullptr ? m->mInstID : 0;
  src.mBlkID = m != nullptr ? m->mBlkID : 0;
  src.mVirClustID = clust;
  src.mRdmID = IPC_ADDR_RDM_NOT_SPEC;
  src.mChoice = IpcAddrChoice_VirClustAct;
  // Fresh destination: the policy peer's block in the same cluster as the source, with no relay id
  // specified.
  if (pKeptAddr->value == 0) {
    IpcVirClustID dst;
    dst.value = 0;
    dst.mInstID = 255;
    dst.mBlkID = peerBlk;
    dst.mVirClustID = clust;
    dst.mRdmID = IPC_ADDR_RDM_NOT_SPEC;
    dst.mChoice = IpcAddrChoice_VirClustAct;
    pKeptAddr->value = dst.value;
  }
  pHead->mSrcID.value = src.value;
  pHead->mDestID.value = pKeptAddr->value;
}

// Completes a head for the policy block g_TorqMain.mQMIM: its addresses, the message id, the given
// sequence number, a user parameter of 0, and the body length for that id. The body must already
// be in place, since only its length is set here.
void torqQmFillHead(IpcMsgHead* pHead, IpcMsgID msgId, BcmBcsmId ctxId, IpcAddrID* pQmimAddr, xui32 seqNum) {
  torqPeerFillAddr(pHead, g_TorqMain.mQMIM, ctxId, pQmimAddr);
  pHead->mMsgID = msgId;
  pHead->mSeqNum = seqNum;
  pHead->mUserParm = 0;
  pHead->mBodyLen = torqQmBodyLen(msgId);
}

// Stores the relay id that ipcSend reported into the kept address, keeping only its low four bits.
// For example, 18 & 0xF stores 2. A negative value, including the -1 left when the send did not
// set it, leaves the address as it was.
void torqQmKeepRelay(IpcAddrID* pQmimAddr, int rdmId) {
  if (pQmimAddr != nullptr && rdmId >= 0) pQmimAddr->mRdmID = static_cast<xui32>(rdmId) & 0xF;
}

// Sends a message whose body the caller has already filled. The head is built from the context's
// kept address, and a null message or address gives uFalse before anything is touched. After a
// failed send the kept address is left as it was. After a success it also holds the relay id that
// ipcSend returned.
Boolean torqQmSend(IpcMsg* pMsg, IpcMsgID msgId, BcmBcsmId ctxId, IpcAddrID* pQmimAddr, xui32 seqNum) {
  if (pMsg == nullptr || pQmimAddr == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", pMsg == nullptr ? "pMsg" : "pQmimAddr");
    return uFalse;
  }
  torqQmFillHead(&pMsg->mHead, msgId, ctxId, pQmimAddr, seqNum);
  int rdm = -1;
  IpcAddrText dest;
  if (ipcSend(pMsg, &rdm) != ipcRtn_SUCCESS) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL msgID(%u) seqNum(%d) send to QMIM(%s)",
             static_cast<unsigned long>(ctxId), msgId, static_cast<int>(seqNum), ipcUtilAddrID2Str(*pQmimAddr, &dest));
    return uFalse;
  }
  torqQmKeepRelay(pQmimAddr, rdm);
  TORQ_LOG(L_DEB3, kSrc, "callCtxId:0x%lx) OK msgID(%lu) seqNum(%d) send to QMIM(%s) OK. rdmID(%u)",
           static_cast<unsigned long>(ctxId), static_cast<unsigned long>(msgId), static_cast<int>(seqNum),
           ipcUtilAddrID2Str(*pQmimAddr, &dest), static_cast<unsigned>(rdm));
  return uTrue;
}

// ---------------------------------------------------------------------------
// Answers applied to contexts.

namespace {

// Caps a peer-supplied count at max and logs when it has to cut. With n 5 and max 4, the result is
// 4 plus a MIN log line; with n 3 and max 4, it is 3 with no log.
xui32 clamp16(xui32 n, xui32 max, const char* what) {
  if (n <= max) return n;
  TORQ_LOG(L_MIN, kSrc, "%s(%u) over %u: cut", what, n, max);
  return max;
}

// Bounded text copy from a peer field that may lack its terminator.
template <size_t N, size_t M>
void peerText(char (&dst)[N], const char (&src)[M]) {
  size_t n = strnlen(src, M);
  if (n > N - 1) n = N - 1;
  memcpy(dst, src, n);
  dst[n] = '\0';
}

// Applies an authorization answer to a call or a binding; any context with these fields works. The
// log prints each field with %.*s bounded by its size, because peer text may lack a terminator.
// Empty session id, realm or host fields keep what the context already holds.
template <class Ctx>
void applyAuth(Ctx* c, const CSCF_rsSbiAuthStruct* a, Boolean isPCF, const char* pfx, BcmBcsmId id) {
  TORQ_LOG(L_DEB2, kSrc, "%s:0x%lx) rsAuth callId(0x%lx) sessId(%.*s) realm(%.*s) host(%.*s) result(%d) final(%d)", pfx,
           static_cast<unsigned long>(id), static_cast<unsigned long>(a->mCallId),
           static_cast<int>(sizeof(a->mSessionId)), a->mSessionId, static_cast<int>(sizeof(a->mDestRealm)),
           a->mDestRealm, static_cast<int>(sizeof(a->mDestHost)), a->mDestHost, static_cast<int>(a->mResultCode),
           static_cast<int>(a->mIsFinal));
  if (a->mSessionId[0] != '\0') peerText(c->mRxSessId, a->mSessionId);
  if (a->mDestRealm[0] != '\0') peerText(c->mDestRealm, a->mDestRealm);
  if (a->mDestHost[0] != '\0') peerText(c->mDestHost, a->mDestHost);
  // The two result forms differ. In the PCF form any code except 1 counts as success; in the Rx
  // form only DIAMETER_SUCCESS does. Only a final, successful answer sets mQmAuthed, and nothing
  // here ever clears it.
  const bool ok = isPCF ? static_cast<xui32>(a->mResultCode) != 1
                        : a->mResultCode == cscfRxRC_DRX_DIAMETER_SUCCESS;
  if (a->mIsFinal == uTrue && ok) c->mFlags.mQmAuthed = 1;
}

}  // namespace

// Copies the access-network charging ids from a peer record into the context's array. It returns
// the clamped entry count, or 0 when either pointer is null, and the callers store that count.
// Each nested count (entries, flows, flow numbers) is capped at its array size before the loop
// that uses it.
xui32 torqCpyANCID(CscfAccessNetworkChargingID* dst, const CscfAccessNetworkChargingID* src, xui32 count) {
  if (dst == nullptr || src == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", dst == nullptr ? "dst" : "src");
    return 0;
  }
  count = clamp16(count, CSCF_ANCID_MAX, "ANCID count");
  TORQ_LOG(L_DEB3, kSrc, "----------------------AccessNetworkChargingID--------------------------");
  for (xui32 i = 0; i < count; ++i) {
    const CscfAccessNetworkChargingID& s = src[i];
    CscfAccessNetworkChargingID& d = dst[i];
    peerText(d.mAccessNetworkChargingIDValue, s.mAccessNetworkChargingIDValue);
    TORQ_LOG(L_DEB3, kSrc, "ANCIDList[%d].mAccessNetworkChargingIDValue = %s", static_cast<int>(i),
             d.mAccessNetworkChargingIDValue);
    // An entry without flows copies only its value; its flow fields are not touched.
    if (s.mFlowsNum == 0) continue;
    d.mFlowsNum = clamp16(s.mFlowsNum, CSCF_FLOWS_MAX, "mFlowsNum");
    for (xui32 f = 0; f < d.mFlowsNum; ++f) {
      d.mFlows[f].mMediaComponentNumber = s.mFlows[f].mMediaComponentNumber;
      TORQ_LOG(L_DEB3, kSrc, "ANCIDList[%d].mFlows[%d].mMediaComponentNumber = %d", static_cast<int>(i),
               static_cast<int>(f), static_cast<int>(s.mFlows[f].mMediaComponentNumber));
      if (s.mFlows[f].mFlowNumberNum == 0) continue;
      d.mFlows[f].mFlowNumberNum = clamp16(s.mFlows[f].mFlowNumberNum, CSCF_FLOW_NUMBER_MAX, "mFlowNumberNum");
      for (xui32 k = 0; k < d.mFlows[f].mFlowNumberNum; ++k) {
        d.mFlows[f].mFlowNumber[k] = s.mFlows[f].mFlowNumber[k];
        TORQ_LOG(L_DEB3, kSrc, "ANCIDList[%d].mFlows[%d].mFlowNumber[%d] = %d", static_cast<int>(i),
                 static_cast<int>(f), static_cast<int>(k), static_cast<int>(s.mFlows[f].mFlowNumber[k]));
      }
    }
  }
  return count;
}

// Returns uTrue for any answer that both pointers let it apply, successful or not. Whether it was
// successful shows only in mFlags.mQmAuthed.
Boolean torqQmProcRsSbiAuth(BcmPCallCTX_* pCallCtx, const CSCF_rsSbiAuthStruct* pRsAuth, Boolean isPCF) {
  TorqFnLog fl(kSrc, "torqQmProcRsSbiAuth");
  if (pRsAuth == nullptr || pCallCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", pRsAuth == nullptr ? "pRsAuth" : "pCallCtx");
    return uFalse;
  }
  applyAuth(pCallCtx, pRsAuth, isPCF, "callCtxId", pCallCtx->mBcsm.mCtxId);
  return uTrue;
}

// The binding form of torqQmProcRsSbiAuth; the log lines carry the binding id instead of the
// call's id.
Boolean torqQmRegRsSbiAuth(BcmPBindCTX_* pBindCtx, const CSCF_rsSbiAuthStruct* pRsAuth, Boolean isPCF) {
  TorqFnLog fl(kSrc, "torqQmRegRsSbiAuth");
  if (pRsAuth == nullptr || pBindCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", pRsAuth == nullptr ? "pRsAuth" : "pBindCtx");
    return uFalse;
  }
  applyAuth(pBindCtx, pRsAuth, isPCF, "bindCtxId", pBindCtx->mBindId);
  return uTrue;
}

// ---------------------------------------------------------------------------
// Call authorization.

namespace {

// A context text into a body field: cut to the field's width - 1.
template <size_t N, size_t M>
void bodyText(char (&dst)[N], const char (&src)[M]) {
  // Unlike peerText, this never writes a terminator. It relies on the caller having zeroed the
  // body, so the byte after the copied text is still 0. For example, a 10-character source into an
  // 8-byte field copies 7 bytes, and the eighth stays 0.
  size_t n = strnlen(src, M);
  if (n > N - 1) n = N - 1;
  memcpy(dst, src, n);
}
template <size_t N>
void bodyTextP(char (&dst)[N], const char* src) {
  // Same as bodyText for a plain pointer, reading at most N - 1 bytes. src must not be null, and
  // the callers check it first.
  size_t n = strnlen(src, N - 1);
  memcpy(dst, src, n);
}

}  // namespace

Boolean torqQmFillRqSbiAuth(CSCF_rqSbiAuthStruct* b, BcmPCallCTX_* c, const char* locIP, const char* rmtIP,
                            xui32 AnswerSdpOwner, Boolean isTerm, Boolean isLO) {
  // Builds the INVITE authorization body in the order the checks need. It fails with uFalse at the
  // first missing required field: local SDP, remote SDP, ICID, a subscription id, or an answer SDP
  // under preconditions. A failed body is left partly filled and is not sent. The LO form (isLO)
  // leaves out the Rx request type and the emergency service URN. Instead it adds ports, flow
  // bits, identities, the request URI, RTCP support and the required access info.
  const unsigned long id = static_cast<unsigned long>(c->mBcsm.mCtxId);
  TORQ_LOG(L_DEB1, kSrc, "callCtxId:0x%lx) localIP[%s] remoteIP[%s] AnswerSdpOwner[%s]", id,
           locIP != nullptr ? locIP : "null", rmtIP != nullptr ? rmtIP : "null",
           AnswerSdpOwner == 0 ? "Local Answer SDP" : "Remote Answer SDP");
  // Zeroed first: bodyText relies on it for terminators, and the presence bits below are only ever
  // ORed in.
  memset(b, 0, sizeof(*b));
  b->mCallId = c->mBcsm.mCtxId;
  b->mBcsmDir = c->mBcsm.mBcsmDir;
  b->mUeMsgType = UE_MSG_INVITE;
  if (c->mLocalSdp[0] == '\0') {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) no Local SDP", id);
    return uFalse;
  }
  if (c->mRemoteSdp[0] == '\0') {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) no Remote SDP", id);
    return uFalse;
  }
  bodyText(b->mLocalSdp, c->mLocalSdp);
  bodyText(b->mRemoteSdp, c->mRemoteSdp);
  if (locIP != nullptr && locIP[0] != '\0') {
    bodyTextP(b->mLocalIP, locIP);
    B_ipVer ver = ipVer_none;
    // The IP version is written only when ccUtilGetIPVer recognizes the local address; otherwise
    // mIpVer keeps its zeroed value.
    if (ccUtilGetIPVer(locIP, &ver)) b->mIpVer = ver;
  }
  if (rmtIP != nullptr && rmtIP[0] != '\0') bodyTextP(b->mRemoteIP, rmtIP);
  if (c->mICID[0] == '\0') {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) no ICID", id);
    return uFalse;
  }
  bodyText(b->mChargingID, c->mICID);
  // Choosing the subscription id. An originating call uses the asserted user as a SIP URI. A
  // terminating call prefers the P-Called-Party-ID, also as a URI, and otherwise falls back to
  // mSubsId as a private id.
  if (!isTerm) {
    if (c->mAssertedUser[0] == '\0') {
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) no subscription ID", id);
      return uFalse;
    }
    bodyText(b->mSubscriptionID, c->mAssertedUser);
    b->mSubsciriptionIdType = SIT_END_USER_SIP_URI;
  } else if (c->mPCalledPartyID[0] != '\0') {
    bodyText(b->mSubscriptionID, c->mPCalledPartyID);
    b->mSubsciriptionIdType = SIT_END_USER_SIP_URI;
  } else if (c->mSubsId[0] != '\0') {
    bodyText(b->mSubscriptionID, c->mSubsId);
    b->mSubsciriptionIdType = SIT_END_USER_PRIVATE;
  } else {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) no subscription ID", id);
    return uFalse;
  }
  // A stored policy session id means a session already exists, so the request is an update;
  // otherwise it is the initial request. On a call's first request mRxSessId is empty, which makes
  // it initial. Once applyAuth has stored the answer's session id, the next request is an update.
  if (c->mRxSessId[0] != '\0') {
    bodyText(b->mSessionId, c->mRxSessId);
    b->bit_mask |= TORQ_QM_AUTH_SESSION_ID;
    if (!isLO) b->mRxRequestType = RRT_UPDATE_REQUEST;
  } else if (!isLO) {
    b->mRxRequestType = RRT_INITIAL_REQUEST;
  }
  if (!isLO) b->bit_mask |= TORQ_QM_AUTH_RX_REQUEST_TYPE;
  if (c->mIndAscUri[0] != '\0') {
    bodyText(b->mIndAscUri, c->mIndAscUri);
    b->bit_mask |= TORQ_QM_AUTH_IND_ASC_URI;
  }
  // The match is a substring search anywhere in the request URI. On a match, the whole URI is sent
  // as the service URN.
  if (!isLO && strstr(c->mReqURI, "urn:service:sos") != nullptr) {
    bodyText(b->mServiceURN, c->mReqURI);
    b->bit_mask |= TORQ_QM_AUTH_SERVICE_URN;
  }
  if (c->mFlags.mIsTrc) b->mTrcJob = c->mTrcJobs;
  // Only a call that both uses and requests preconditions sends preliminary service information,
  // and that case requires an answer SDP. Every other call sends final information. The status bit
  // is set in both cases.
  if (c->mFlags.mIsPrecondition && c->mFlags.mReqPrecondition) {
    if (c->mAnswerSdp[0] == '\0') {
      TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) no Answer SDP", id);
      return uFalse;
    }
    b->mIsPrecondition = uTrue;
    bodyText(b->mAnswerSdp, c->mAnswerSdp);
    b->mServiceInfoStatus = SIS_PRELIMINARY_SERVICE_INFORMATION;
  } else {
    b->mIsPrecondition = uFalse;
    b->mServiceInfoStatus = SIS_FINAL_SERVICE_INFORMATION;
  }
  b->bit_mask |= TORQ_QM_AUTH_PRECONDITION_STATUS;
  if (c->mPPreferredSVC[0] != '\0') {
    bodyText(b->mPPreferService, c->mPPreferredSVC);
    b->bit_mask |= TORQ_QM_AUTH_PPREFER_SERVICE;
    TORQ_LOG(L_DEB1, kSrc, "BIT_MASK(0x%x):mPPreferredSVC(%s)", b->bit_mask, b->mPPreferService);
  }
  if (c->mResoursePriority[0] != '\0') {
    bodyText(b->mResourcePriority, c->mResoursePriority);
    b->bit_mask |= TORQ_QM_AUTH_RESOURCE_PRIORITY;
    TORQ_LOG(L_DEB1, kSrc, "BIT_MASK(0x%x):mResourcePriority(%s)", b->bit_mask, b->mResourcePriority);
  }
  if (c->mPAccessNetworkInfo[0] != '\0') {
    bodyText(b->mAccessNetwork, c->mPAccessNetworkInfo);
    TORQ_LOG(L_DEB1, kSrc, "mPAccessNetworkInfo(%s)", b->mAccessNetwork);
  }
  b->mAnswerSdpOwner = AnswerSdpOwner;
  b->bit_mask |= TORQ_QM_AUTH_SDP_OWNER_FORKING;
  b->mSipForkingIndication = SIF_SINGLE_DIALOGUE;
  // The non-LO form ends here. Everything below belongs only to the LO form.
  if (!isLO) return uTrue;

  if (c->mFlags.mFlowHeader) {
    // The stored ports are cast to the body's signed fields. Each flow bit records which stored
    // port sets are present.
    b->mLocalPort = static_cast<xi32>(c->mLoLocalAudioPort);
    b->mRemotePort = static_cast<xi32>(c->mLoRmtAudioPort);
    b->mLocalVideoPort = static_cast<xi32>(c->mLoLocalVideoPort);
    b->mRemoteVidoePort = static_cast<xi32>(c->mLoRmtVideoPort);
    b->mLocalAppPort = static_cast<xi32>(c->mLoLocalAppPort);
    b->mRemoteAppPort = static_cast<xi32>(c->mLoRmtAppPort);
    const BcmPCallFlags_& f = c->mFlags;
    if (f.mlsFlowInfoLocal) b->bit_mask |= TORQ_QM_AUTH_LOCAL_FLOW;
    if (f.mlsFlowInfoLocalAudio) b->bit_mask |= TORQ_QM_AUTH_LOCAL_AUDIO;
    if (f.mlsFlowInfoLocalVideo) b->bit_mask |= TORQ_QM_AUTH_LOCAL_VIDEO;
    if (f.mIsFlowInfoLocalApplication) b->bit_mask |= TORQ_QM_AUTH_LOCAL_APP;
    if (f.mlsFlowInfoRemote) b->bit_mask |= TORQ_QM_AUTH_REMOTE_FLOW;
    if (f.mlsFlowInfoRemoteAudio) b->bit_mask |= TORQ_QM_AUTH_REMOTE_AUDIO;
    if (f.mlsFlowInfoRemoteVideo) b->bit_mask |= TORQ_QM_AUTH_REMOTE_VIDEO;
    if (f.mIsFlowInfoRemoteApplication) b->bit_mask |= TORQ_QM_AUTH_REMOTE_APP;
  }
  if (c->mPPreferredId[0] != '\0') bodyText(b->mPPreferIdentity, c->mPPreferredId);
  if (c->mCallerPAssertId[0] != '\0') bodyText(b->mCallerPAssertId, c->mCallerPAssertId);
  if (c->mCalleePAssertId[0] != '\0') bodyText(b->mCalleePAssertId, c->mCalleePAssertId);
  if (c->mReqURI[0] != '\0') bodyText(b->mReqURI, c->mReqURI);
  b->mSupportRTCP = pcscfUtilIsSuppRTCP();
  TORQ_LOG(L_DEB0, kSrc, "mSupportRTCP = %d", static_cast<int>(b->mSupportRTCP));
  b->mRequiredAccessInfo = USER_LOCATION;
  b->bit_mask |= TORQ_QM_AUTH_REQUIRED_ACCESS_INFO;
  return uTrue;
}

namespace {

// Builds the body straight into the process's single IPC message, then sends it with the next
// sequence number to the call's kept policy address. The next message built overwrites that
// buffer, so filling and sending must stay back to back.
Boolean sendAuth(BcmPCallCTX_* c, const char* locIP, const char* rmtIP, xui32 owner, Boolean isTerm, Boolean isLO) {
  if (c == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pCallCtx");
    return uFalse;
  }
  BcmMain* m = BcmMain::sInstance;
  if (m == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) no outgoing IPC message", static_cast<unsigned long>(c->mBcsm.mCtxId));
    return uFalse;
  }
  IpcMsg* msg = &m->mIpcMsg;
  if (!torqQmFillRqSbiAuth(reinterpret_cast<CSCF_rqSbiAuthStruct*>(msg->mBody), c, locIP, rmtIP, owner, isTerm,
                           isLO))
    return uFalse;
  if (!torqQmSend(msg, CSCF_rqRxAuth, c->mBcsm.mCtxId, &c->mQmimAddr, torqQmNextSeq())) {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) FAIL torqQmSend(CSCF_rqRxAuth)", static_cast<unsigned long>(c->mBcsm.mCtxId));
    return uFalse;
  }
  TORQ_LOG(L_DEB1, kSrc, "callCtxId:0x%lx) OK torqQmSend(CSCF_rqRxAuth)", static_cast<unsigned long>(c->mBcsm.mCtxId));
  return uTrue;
}

}  // namespace

// Standard authorization request for a call; see torqQmFillRqSbiAuth for the fields it requires.
Boolean torqQmSndRqSbiAuth(BcmPCallCTX_* pCallCtx, const char* locIP, const char* rmtIP, xui32 AnswerSdpOwner,
                           Boolean isTerm) {
  TorqFnLog fl(kSrc, "torqQmSndRqSbiAuth");
  return sendAuth(pCallCtx, locIP, rmtIP, AnswerSdpOwner, isTerm, uFalse);
}

// The LO form of the authorization request: ports and identities instead of the request type and
// service URN.
Boolean torqQmSndRqSbiAuth_LO(BcmPCallCTX_* pCallCtx, const char* locIP, const char* rmtIP, xui32 AnswerSdpOwner,
                              Boolean isTerm) {
  TorqFnLog fl(kSrc, "torqQmSndRqSbiAuth_LO");
  return sendAuth(pCallCtx, locIP, rmtIP, AnswerSdpOwner, isTerm, uTrue);
}

// ---------------------------------------------------------------------------
// Session termination requests and answers.

namespace {

// The Class text written into Rx session termination requests.
const char kClassText[] = "session is terminated";

// The process's one outgoing message, body cleared; NULL without a frame.
IpcMsg* outMsg() {
  // The fillers zero their own bodies, so the buffer is returned as it is.
  BcmMain* m = BcmMain::sInstance;
  if (m == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "BcmMain is NULL");
    return nullptr;
  }
  return &m->mIpcMsg;
}

// Sends through torqQmSend and logs the outcome under the context kind pfx and the message name.
Boolean sendLogged(IpcMsg* msg, IpcMsgID msgId, const char* name, const char* pfx, BcmBcsmId id,
                   IpcAddrID* pKept, xui32 seqNum) {
  if (!torqQmSend(msg, msgId, id, pKept, seqNum)) {
    TORQ_LOG(L_MIN, kSrc, "%s:0x%lx) FAIL torqQmSend(%s)", pfx, static_cast<unsigned long>(id), name);
    return uFalse;
  }
  TORQ_LOG(L_DEB1, kSrc, "%s:0x%lx) OK torqQmSend(%s)", pfx, static_cast<unsigned long>(id), name);
  return uTrue;
}

template <class Body>
Body* bodyOf(IpcMsg* msg) {
  return reinterpret_cast<Body*>(msg->mBody);
}

// Shared path for answering a policy request. The session id comes from the context, and the
// answer carries the request's seqNum. It goes to the context's kept address, which the receive
// handler has already set to the request's sender. The trace job is included only when withTrc is
// set and the context is traced. For CSCF_rsHttpNotifyEvent no body is filled here.
template <class Ctx>
Boolean sendRs(Ctx* c, BcmBcsmId id, const char* pfx, IpcMsgID msgId, const char* name, CscfRxResultCode rc,
               xui32 seqNum, bool withTrc) {
  if (c == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "ctx");
    return uFalse;
  }
  IpcMsg* msg = outMsg();
  if (msg == nullptr) return uFalse;
  const AS_TRC_CALL_ID* trc = withTrc && c->mFlags.mIsTrc ? &c->mTrcJobs : nullptr;
  if (msgId == CSCF_rsRxGetSessionInfo)
    torqQmFillRsGetSessInfo(bodyOf<CSCF_rsRxGetSessionInfoStruct>(msg), id, c->mRxSessId, rc, trc);
  else if (msgId != CSCF_rsHttpNotifyEvent)
    torqQmFillRsSess(bodyOf<CSCF_rsRxAbortSessionStruct>(msg), id, c->mRxSessId, rc, trc);
  return sendLogged(msg, msgId, name, pfx, id, &c->mQmimAddr, seqNum);
}

}  // namespace

// Rx session termination for a call. The subscription is the asserted user, else the
// P-Called-Party-ID, else left empty. bit_mask is assigned rather than ORed, so only the class and
// required-access-info bits are present.
void torqQmFillRqSessTerm(CSCF_rqRxSessionTerminationStruct* b, const BcmPCallCTX_* c) {
  memset(b, 0, sizeof(*b));
  b->mCallId = c->mBcsm.mCtxId;
  bodyText(b->mSessionId, c->mRxSessId);
  if (c->mAssertedUser[0] != '\0')
    bodyText(b->mSubscriptionID, c->mAssertedUser);
  else if (c->mPCalledPartyID[0] != '\0')
    bodyText(b->mSubscriptionID, c->mPCalledPartyID);
  bodyText(b->mDestRealm, c->mDestRealm);
  bodyText(b->mDestHost, c->mDestHost);
  b->mTerminationCause = cscfRxTC_DIAMETER_LOGOUT;
  bodyText(b->mClass, kClassText);
  b->bit_mask = TORQ_QM_STR_CLASS | TORQ_QM_STR_REQUIRED_ACCESS_INFO;
  b->mRequiredAccessInfo = RA_ALL;
  if (c->mFlags.mIsTrc) b->mTrcJob = c->mTrcJobs;
}

// SBI session termination for a call: the session id, the logout cause, the associated URI and the
// trace job when the call is traced.
void torqQmFillRqSbiSessTerm(CSCF_rqSbiSessionTerminationType* b, const BcmPCallCTX_* c) {
  memset(b, 0, sizeof(*b));
  b->mCallId = c->mBcsm.mCtxId;
  bodyText(b->mSessionId, c->mRxSessId);
  b->mTerminationCause = cscfRxTC_DIAMETER_LOGOUT;
  bodyText(b->mIndAscUri, c->mIndAscUri);
  if (c->mFlags.mIsTrc) b->mTrcJob = c->mTrcJobs;
}

// Session termination for a registration. The call id is the transaction's user-binding id, the
// subscription is the binding's AOR, and the trace job comes from the transaction.
void torqQmFillRqSessTermReg(CSCF_rqRxSessionTerminationStruct* b, const BcmPBindCTX_* bind, const BcmPTrCTX_* tr) {
  memset(b, 0, sizeof(*b));
  b->mCallId = tr->mUserBindId;
  bodyText(b->mSessionId, bind->mRxSessId);
  b->mUeMsgType = UE_MSG_REGISTER;
  bodyText(b->mSubscriptionID, bind->mAor);
  bodyText(b->mDestRealm, bind->mDestRealm);
  bodyText(b->mDestHost, bind->mDestHost);
  b->mTerminationCause = cscfRxTC_DIAMETER_LOGOUT;
  bodyText(b->mClass, kClassText);
  b->bit_mask = TORQ_QM_STR_CLASS;
  if (tr->mFlags.mIsTrc) b->mTrcJob = tr->mTrcJobs;
}

// Session termination for a binding with no transaction. It carries only the binding id, session
// id, realm, host and class; the termination cause and UE message type keep their zeroed values.
void torqQmFillRqSessTermNoCall(CSCF_rqRxSessionTerminationStruct* b, const BcmPBindCTX_* bind) {
  memset(b, 0, sizeof(*b));
  b->mCallId = bind->mBindId;
  bodyText(b->mSessionId, bind->mRxSessId);
  bodyText(b->mDestRealm, bind->mDestRealm);
  bodyText(b->mDestHost, bind->mDestHost);
  bodyText(b->mClass, kClassText);
  b->bit_mask = TORQ_QM_STR_CLASS;
}

Boolean torqQmSndRqSessTerm(BcmPCallCTX_* c) {
  TorqFnLog fl(kSrc, "torqQmSndRqSessTerm");
  // A null context never reaches outMsg, and both cases end in uFalse.
  IpcMsg* msg = c != nullptr ? outMsg() : nullptr;
  if (msg == nullptr) return uFalse;
  torqQmFillRqSessTerm(bodyOf<CSCF_rqRxSessionTerminationStruct>(msg), c);
  // Clearing the kept address makes torqPeerFillAddr rebuild the destination with no relay id,
  // instead of reusing the one noted from earlier exchanges.
  c->mQmimAddr.value = 0;
  return sendLogged(msg, CSCF_rqRxSessionTermination, "CSCF_rqRxSessionTermination", "callCtxId", c->mBcsm.mCtxId,
                    &c->mQmimAddr, torqQmNextSeq());
}

Boolean torqQmSndRqSbiSessTerm(BcmPCallCTX_* c) {
  TorqFnLog fl(kSrc, "torqQmSndRqSbiSessTerm");
  IpcMsg* msg = c != nullptr ? outMsg() : nullptr;
  if (msg == nullptr) return uFalse;
  torqQmFillRqSbiSessTerm(bodyOf<CSCF_rqSbiSessionTerminationType>(msg), c);
  c->mQmimAddr.value = 0;
  return sendLogged(msg, CSCF_rqSbiSessionTermination, "CSCF_rqSbiSessionTermination", "callCtxId", c->mBcsm.mCtxId,
                    &c->mQmimAddr, torqQmNextSeq());
}

// Sends to the binding's kept address as it stands, without clearing it first.
Boolean torqQmSndRqSessTermReg(BcmPBindCTX_* bind, BcmPTrCTX_* tr) {
  TorqFnLog fl(kSrc, "torqQmSndRqSessTermReg");
  IpcMsg* msg = bind != nullptr && tr != nullptr ? outMsg() : nullptr;
  if (msg == nullptr) return uFalse;
  torqQmFillRqSessTermReg(bodyOf<CSCF_rqRxSessionTerminationStruct>(msg), bind, tr);
  return sendLogged(msg, CSCF_rqRxSessionTermination, "CSCF_rqRxSessionTermination", "bindCtxId", bind->mBindId,
                    &bind->mQmimAddr, torqQmNextSeq());
}

Boolean torqQmSndRqSessTerm_noCall(BcmPBindCTX_* bind) {
  TorqFnLog fl(kSrc, "torqQmSndRqSessTerm_noCall");
  IpcMsg* msg = bind != nullptr ? outMsg() : nullptr;
  if (msg == nullptr) return uFalse;
  torqQmFillRqSessTermNoCall(bodyOf<CSCF_rqRxSessionTerminationStruct>(msg), bind);
  bind->mQmimAddr.value = 0;
  return sendLogged(msg, CSCF_rqRxSessionTermination, "CSCF_rqRxSessionTermination", "bindCtxId", bind->mBindId,
                    &bind->mQmimAddr, torqQmNextSeq());
}

// Fills the body shared by the abort and release answers. A null rxSessId leaves the session id
// zeroed, and the trace job is copied only when pTrc is given.
void torqQmFillRsSess(CSCF_rsRxAbortSessionStruct* b, BcmBcsmId ctxId, const char* rxSessId, CscfRxResultCode rc,
                      const AS_TRC_CALL_ID* pTrc) {
  memset(b, 0, sizeof(*b));
  b->mCallId = ctxId;
  if (rxSessId != nullptr) bodyTextP(b->mSessionId, rxSessId);
  b->mResultCode = rc;
  if (pTrc != nullptr) b->mTrcJob = *pTrc;
}

void torqQmFillRsGetSessInfo(CSCF_rsRxGetSessionInfoStruct* b, BcmBcsmId ctxId, const char* rxSessId,
                             CscfRxResultCode rc, const AS_TRC_CALL_ID* pTrc) {
  memset(b, 0, sizeof(*b));
  b->mCallId = ctxId;
  if (rxSessId != nullptr) bodyTextP(b->mSessionId, rxSessId);
  b->mResultCode = rc;
  if (pTrc != nullptr) b->mTrcJob = *pTrc;
}

// The abort answer; torqQmSndRsSbiAbortSess sends this same Rx form.
Boolean torqQmSndRsAbortSess(BcmPCallCTX_* c, CscfRxResultCode rc, xui32 seqNum) {
  return sendRs(c, c != nullptr ? c->mBcsm.mCtxId : 0, "callCtxId", CSCF_rsRxAbortSession, "CSCF_rsRxAbortSession",
                rc, seqNum, true);
}
Boolean torqQmSndRsSbiAbortSess(BcmPCallCTX_* c, CscfRxResultCode rc, xui32 seqNum) {
  return torqQmSndRsAbortSess(c, rc, seqNum);
}
Boolean torqQmSndRsRelSess(BcmPCallCTX_* c, CscfRxResultCode rc, xui32 seqNum) {
  return sendRs(c, c != nullptr ? c->mBcsm.mCtxId : 0, "callCtxId", CSCF_rsRxReleaseSession,
                "CSCF_rsRxReleaseSession", rc, seqNum, true);
}
// The SBI release answer is sent as CSCF_rsHttpNotifyEvent, so sendRs fills no body for it.
Boolean torqQmSndRsSbiRelSess(BcmPCallCTX_* c, CscfRxResultCode rc, xui32 seqNum) {
  return sendRs(c, c != nullptr ? c->mBcsm.mCtxId : 0, "callCtxId", CSCF_rsHttpNotifyEvent, "CSCF_rsHttpNotifyEvent",
                rc, seqNum, true);
}
Boolean torqQmSndRsGetSessInfo(BcmPCallCTX_* c, CscfRxResultCode rc, xui32 seqNum) {
  return sendRs(c, c != nullptr ? c->mBcsm.mCtxId : 0, "callCtxId", CSCF_rsRxGetSessionInfo,
                "CSCF_rsRxGetSessionInfo", rc, seqNum, true);
}
Boolean torqQmSndRsAbortSess_Reg(BcmPBindCTX_* b, CscfRxResultCode rc, xui32 seqNum) {
  return sendRs(b, b != nullptr ? b->mBindId : 0, "bindCtxId", CSCF_rsRxAbortSession, "CSCF_rsRxAbortSession", rc,
                seqNum, true);
}
Boolean torqQmSndRsRelSess_Reg(BcmPBindCTX_* b, CscfRxResultCode rc, xui32 seqNum) {
  return sendRs(b, b != nullptr ? b->mBindId : 0, "bindCtxId", CSCF_rsRxReleaseSession, "CSCF_rsRxReleaseSession",
                rc, seqNum, true);
}
// The only answer form without a trace job.
Boolean torqQmSndRsGetSessInfo_Reg(BcmPBindCTX_* b, CscfRxResultCode rc, xui32 seqNum) {
  return sendRs(b, b != nullptr ? b->mBindId : 0, "bindCtxId", CSCF_rsRxGetSessionInfo, "CSCF_rsRxGetSessionInfo",
                rc, seqNum, false);
}

// ---------------------------------------------------------------------------
// Registration authorization.

Boolean torqQmFillRqAuthReg(CSCF_rqSbiAuthStruct* b, const BcmPTrCTX_* t, const char* locIP, const char* rmtIP,
                            const char* mPuid_Subs) {
  // REGISTER authorization body. The call id is the transaction's user-binding id, the direction
  // is always originating, and the subscription is the given public identity when one is given.
  // ICID is the only required field, and everything written before it stays in the body on
  // failure. No request type is set.
  memset(b, 0, sizeof(*b));
  b->mCallId = t->mUserBindId;
  b->mUeMsgType = UE_MSG_REGISTER;
  b->mBcsmDir = BCSM_DIR_originate;
  if (locIP != nullptr && locIP[0] != '\0') {
    bodyTextP(b->mLocalIP, locIP);
    B_ipVer ver = ipVer_none;
    if (ccUtilGetIPVer(locIP, &ver)) b->mIpVer = ver;
  }
  if (rmtIP != nullptr && rmtIP[0] != '\0') bodyTextP(b->mRemoteIP, rmtIP);
  if (mPuid_Subs != nullptr && mPuid_Subs[0] != '\0') {
    bodyTextP(b->mSubscriptionID, mPuid_Subs);
    b->mSubsciriptionIdType = SIT_END_USER_SIP_URI;
  }
  if (t->mICID[0] == '\0') {
    TORQ_LOG(L_MIN, kSrc, "callCtxId:0x%lx) no ICID", static_cast<unsigned long>(t->mBcsm.mCtxId));
    return uFalse;
  }
  bodyText(b->mChargingID, t->mICID);
  if (t->mRxSessId[0] != '\0') {
    bodyText(b->mSessionId, t->mRxSessId);
    b->bit_mask |= TORQ_QM_AUTH_SESSION_ID;
  }
  if (t->mIndAscUri[0] != '\0') {
    bodyText(b->mIndAscUri, t->mIndAscUri);
    b->bit_mask |= TORQ_QM_AUTH_IND_ASC_URI;
  }
  if (t->mPAccessNetworkInfo[0] != '\0') bodyText(b->mAccessNetwork, t->mPAccessNetworkInfo);
  if (t->mFlags.mFlowHeader) {
    b->mLocalPort = static_cast<xi32>(t->mLoLocalAudioPort);
    b->mRemotePort = static_cast<xi32>(t->mLoRmtAudioPort);
    b->mLocalVideoPort = static_cast<xi32>(t->mLoLocalVideoPort);
    b->mRemoteVidoePort = static_cast<xi32>(t->mLoRmtVideoPort);
    if (t->mFlags.mlsFlowInfoLocal) b->bit_mask |= TORQ_QM_AUTH_LOCAL_FLOW;
    if (t->mFlags.mlsFlowInfoLocalAudio) b->bit_mask |= TORQ_QM_AUTH_LOCAL_AUDIO;
    if (t->mFlags.mlsFlowInfoLocalVideo) b->bit_mask |= TORQ_QM_AUTH_LOCAL_VIDEO;
    if (t->mFlags.mlsFlowInfoRemote) b->bit_mask |= TORQ_QM_AUTH_REMOTE_FLOW;
    if (t->mFlags.mlsFlowInfoRemoteAudio) b->bit_mask |= TORQ_QM_AUTH_REMOTE_AUDIO;
    if (t->mFlags.mlsFlowInfoRemoteVideo) b->bit_mask |= TORQ_QM_AUTH_REMOTE_VIDEO;
  }
  if (t->mFlags.mIsTrc) b->mTrcJob = t->mTrcJobs;
  b->mRequiredAccessInfo = USER_LOCATION;
  b->bit_mask |= TORQ_QM_AUTH_REQUIRED_ACCESS_INFO;
  b->mIsPrecondition = uFalse;
  return uTrue;
}

Boolean torqQmSendRqAuthReg(BcmPTrCTX_* t, const char* locIP, const char* rmtIP, const char* mPuid_Subs) {
  TorqFnLog fl(kSrc, "torqQmSendRqAuthReg");
  if (t == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pTrCtx");
    return uFalse;
  }
  IpcMsg* msg = outMsg();
  if (msg == nullptr) return uFalse;
  if (!torqQmFillRqAuthReg(bodyOf<CSCF_rqSbiAuthStruct>(msg), t, locIP, rmtIP, mPuid_Subs)) return uFalse;
  // The binding's cluster is the transaction's: the head is made from the
  // transaction's id.
  return sendLogged(msg, CSCF_rqRxAuth, "CSCF_rqRxAuth", "trCtxId", t->mBcsm.mCtxId, &t->mQmimAddr, torqQmNextSeq());
}

// ---------------------------------------------------------------------------
// Receiving.

namespace {

// Bytes a received body must carry before any field of it is read.
xui32 recordLen(IpcMsgID id) {
  // Minimum body length for each received message id. A 0 marks an id this handler does not take,
  // and the caller drops such a message.
  switch (id) {
    case CSCF_rsRxAuth: return sizeof(CSCF_rsSbiAuthStruct);
    case CSCF_rsRxSessionTermination: return sizeof(CSCF_rsRxSessionTerminationStruct);
    case CSCF_rsSbiSessionTermination: return sizeof(CSCF_rsSbiSessionTerminationType);
    case CSCF_rqRxAbortSession: return sizeof(CSCF_rqRxAbortSessionStruct);
    case CSCF_rqRxReleaseSession: return sizeof(CSCF_rqRxReleaseSessionStruct);
    case CSCF_rqRxGetSessionInfo: return sizeof(CSCF_rqRxGetSessionInfoStruct);
    case CSCF_nfHttpNotifyEvent: return sizeof(CSCF_rqSbiReleaseSessionStruct);
    case CSCF_nfHttpNotifyTerminate: return TORQ_QM_NOTIFY_TERMINATE_MIN;
    default: return 0;
  }
}

// A zero count keeps the stored charging ids, and an empty address keeps the stored address.
template <class Ctx>
void takeCharging(Ctx* c, xui32 num, const CscfAccessNetworkChargingID* ids, const char (&addr)[64]) {
  if (num != 0) c->mANCIDNum = torqCpyANCID(c->mANCID, ids, num);
  if (addr[0] != '\0') peerText(c->mANCAddr, addr);
}

// Every received body starts with the 8-byte call id. memcpy reads it without assuming alignment.
xui64 callIdOf(const IpcMsg* msg) {
  xui64 id;
  memcpy(&id, msg->mBody, sizeof(id));
  return id;
}
// A 32-bit field at byte offset off in the body, also read through memcpy.
xui32 u32At(const IpcMsg* msg, size_t off) {
  xui32 v;
  memcpy(&v, msg->mBody + off, sizeof(v));
  return v;
}

}  // namespace

// Answers a policy request when no context owns it, building everything from the request itself.
// Only the five request ids listed get an answer; any other gives uFalse. The abort, release and
// session-information answers carry a body. Both notify answers leave with a body length of 0.
Boolean torqQmSendErrRsp(IpcMsg* req, CscfRxResultCode rc, xui32 seqNum) {
  IpcMsgID rspId = 0;
  switch (req->mHead.mMsgID) {
    case CSCF_rqRxAbortSession: rspId = CSCF_rsRxAbortSession; break;
    case CSCF_rqRxReleaseSession: rspId = CSCF_rsRxReleaseSession; break;
    case CSCF_rqRxGetSessionInfo: rspId = CSCF_rsRxGetSessionInfo; break;
    case CSCF_nfHttpNotifyEvent: rspId = CSCF_rsHttpNotifyEvent; break;
    case CSCF_nfHttpNotifyTerminate: rspId = CSCF_rsHttpNotifyTerminate; break;
    default: return uFalse;
  }
  IpcMsg* out = outMsg();
  if (out == nullptr) return uFalse;
  const xui64 callId = callIdOf(req);
  char sess[128];
  // The 128 bytes after the call id are taken as the session id, and the last byte is forced to
  // NUL.
  memcpy(sess, req->mBody + 8, sizeof(sess));
  sess[sizeof(sess) - 1] = '\0';
  xui32 len = 0;
  if (rspId == CSCF_rsRxGetSessionInfo) {
    torqQmFillRsGetSessInfo(bodyOf<CSCF_rsRxGetSessionInfoStruct>(out), callId, sess, rc, nullptr);
    len = sizeof(CSCF_rsRxGetSessionInfoStruct);
  } else if (rspId == CSCF_rsRxAbortSession || rspId == CSCF_rsRxReleaseSession) {
    torqQmFillRsSess(bodyOf<CSCF_rsRxAbortSessionStruct>(out), callId, sess, rc, nullptr);
    len = sizeof(CSCF_rsRxAbortSessionStruct);
  }
  out->mHead.mMsgID = rspId;
  // The request's two addresses are swapped, so the answer goes back to its sender; no kept
  // address is involved.
  out->mHead.mSrcID = req->mHead.mDestID;
  out->mHead.mDestID = req->mHead.mSrcID;
  out->mHead.mSeqNum = seqNum;
  out->mHead.mUserParm = 0;
  out->mHead.mBodyLen = len;
  // The head is back in host order after the send, whatever its result.
  const IpcAddrID to = out->mHead.mDestID;
  int rdm = -1;
  IpcAddrText dest;
  if (ipcSend(out, &rdm) != ipcRtn_SUCCESS) {
    TORQ_LOG(L_MIN, kSrc, "FAIL msgID(%u) seqNum(%d) send to QMIM(%s)", rspId, static_cast<int>(seqNum),
             ipcUtilAddrID2Str(to, &dest));
    return uFalse;
  }
  TORQ_LOG(L_DEB3, kSrc, "OK msgID(%lu) seqNum(%d) send to QMIM(%s) OK. rdmID(%u)", static_cast<unsigned long>(rspId),
           static_cast<int>(seqNum), ipcUtilAddrID2Str(to, &dest), static_cast<unsigned>(rdm));
  return uTrue;
}

// Takes every message from the policy block. Step 1 handles registration forms: auth and
// termination answers go to the binding's transaction, abort and release requests are answered for
// the binding, and session-information requests are answered and finish there. Step 2 finds the
// call and answers unknown-session when it is missing. Step 3 updates the context and, except for
// session-information requests, raises a QM event on the matching engine. For example, a REGISTER
// abort answers success, terminates the binding's session, then retargets to the binding's call
// with forReg set.
void torqQmMsgHandler(IpcEntity* /*entity*/, IpcConn* /*conn*/, IpcMsg* msg, void* /*userPtr*/) {
  if (msg == nullptr) return;
  const IpcMsgID id = msg->mHead.mMsgID;
  const xui32 seq = msg->mHead.mSeqNum;
  TORQ_LOG(L_DEB1, kSrc, "[QM MESSAGE RECV] msg(0x%x) seqNum(%d)", id, static_cast<int>(seq));
  const xui32 need = recordLen(id);
  if (need == 0) {
    TORQ_LOG(L_MIN, kSrc, "unexpected QM message(0x%x)", id);
    return;
  }
  // Checked before any field is read, including the call id and the UE message type that decide
  // the route.
  if (msg->mHead.mBodyLen < need) {
    // Fields past the received bytes would be stale: nothing is read.
    TORQ_LOG(L_MIN, kSrc, "QM message(0x%x) seqNum(%d) bodyLen(%u) shorter than its record(%u): dropped", id,
             static_cast<int>(seq), msg->mHead.mBodyLen, need);
    return;
  }
  BcmMain* m = BcmMain::sInstance;
  if (m == nullptr) return;
  const xui64 callId = callIdOf(msg);
  // Everything except the three answer ids counts as a request, and only a request gets an error
  // answer when no context is found.
  const bool isRequest = id != CSCF_rsRxAuth && id != CSCF_rsRxSessionTermination &&
                         id != CSCF_rsSbiSessionTermination;
  BcmPTrCTX_* tr = nullptr;
  Boolean forReg = uFalse;
  // The body's call id, unless a registration abort or release below replaces it with the
  // binding's call.
  BcmBcsmId callTarget = callId;

  // Step 1: registration-level forms.
  if ((id == CSCF_rsRxAuth && u32At(msg, offsetof(CSCF_rsSbiAuthStruct, mUeMsgType)) == UE_MSG_REGISTER) ||
      (id == CSCF_rsRxSessionTermination &&
       u32At(msg, offsetof(CSCF_rsRxSessionTerminationStruct, mUeMsgType)) == UE_MSG_REGISTER)) {
    BcmPBindCTX_* b = nullptr;
    if (!torqFindBindCtx(callId, &b)) {
      TORQ_LOG(L_MIN, kSrc, "BindCtxId:0x%lx) FAIL torqFindTrCtx", static_cast<unsigned long>(callId));
      return;
    }
    if (!torqFindTrCtx(b->mTrBcsm, &tr)) {
      TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL torqFindTrCtx", static_cast<unsigned long>(b->mTrBcsm));
      return;
    }
    // The transaction's later policy messages go back to the sender of this answer.
    tr->mQmimAddr = msg->mHead.mSrcID;
  } else if ((id == CSCF_rqRxAbortSession &&
              u32At(msg, offsetof(CSCF_rqRxAbortSessionStruct, mUeMsgType)) == UE_MSG_REGISTER) ||
             (id == CSCF_rqRxReleaseSession &&
              u32At(msg, offsetof(CSCF_rqRxReleaseSessionStruct, mUeMsgType)) == UE_MSG_REGISTER)) {
    BcmPBindCTX_* b = nullptr;
    if (!torqFindBindCtx(callId, &b)) {
      TORQ_LOG(L_MIN, kSrc, "BindCtxId:0x%lx) FAIL torqFindBindCtx", static_cast<unsigned long>(callId));
      torqQmSendErrRsp(msg, cscfRxRC_DRX_DIAMETER_UNKNOWN_SESSION_ID, seq);
      return;
    }
    if (id == CSCF_rqRxAbortSession)
      torqQmSndRsAbortSess_Reg(b, cscfRxRC_DRX_DIAMETER_SUCCESS, seq);
    else
      torqQmSndRsRelSess_Reg(b, cscfRxRC_DRX_DIAMETER_SUCCESS, seq);
    // The binding's session is terminated whether or not it has a call. Only with a call does
    // handling go on, with forReg set.
    if (b->mCallBcsm == 0) {
      TORQ_LOG(L_MIN, kSrc, "FAIL no Call (ctxId:0x%lx)", static_cast<unsigned long>(callId));
      torqQmSndRqSessTerm_noCall(b);
      return;
    }
    TORQ_LOG(L_MIN, kSrc, "REG STR (ctxId:0x%lx)", static_cast<unsigned long>(callId));
    torqQmSndRqSessTerm_noCall(b);
    callTarget = b->mCallBcsm;
    forReg = uTrue;
  } else if (id == CSCF_rqRxGetSessionInfo &&
             u32At(msg, offsetof(CSCF_rqRxGetSessionInfoStruct, mUeMsgType)) == UE_MSG_REGISTER) {
    BcmPBindCTX_* b = nullptr;
    if (!torqFindBindCtx(callId, &b)) {
      TORQ_LOG(L_MIN, kSrc, "BindCtxId:0x%lx) FAIL torqFindBindCtx", static_cast<unsigned long>(callId));
      torqQmSendErrRsp(msg, cscfRxRC_DRX_DIAMETER_UNKNOWN_SESSION_ID, seq);
      return;
    }
    torqQmSndRsGetSessInfo_Reg(b, cscfRxRC_DRX_DIAMETER_SUCCESS, seq);
    return;
  }

  // Step 2: the call.
  BcmPCallCTX_* call = nullptr;
  // tr is set only by the answer branch of step 1. Request ids therefore always come here and,
  // past this point, always have a non-null call.
  if (tr == nullptr) {
    if (!torqFindCallCtx(callTarget, &call)) {
      TORQ_LOG(L_MIN, kSrc, "FAIL torqFindCallCtx(ctxId:0x%lx)", static_cast<unsigned long>(callTarget));
      // For a registration form the binding has already been answered, so no second answer is
      // sent.
      if (isRequest && !forReg) torqQmSendErrRsp(msg, cscfRxRC_DRX_DIAMETER_UNKNOWN_SESSION_ID, seq);
      return;
    }
    call->mQmimAddr = msg->mHead.mSrcID;
  }

  // Step 3: context updates, inline answers, the event.
  const BcmBcsmId ctxId = tr != nullptr ? tr->mBcsm.mCtxId : call->mBcsm.mCtxId;
  const CSCF_rsSbiAuthStruct* rsAuth =
      id == CSCF_rsRxAuth ? reinterpret_cast<const CSCF_rsSbiAuthStruct*>(msg->mBody) : nullptr;
  // The associated URI is copied bounded and terminated, and then copied into the context only
  // when it is not empty.
  char ascUri[256] = {0};
  if (rsAuth != nullptr) peerText(ascUri, rsAuth->mIndAscUri);
  TORQ_LOG(L_DEB0, kSrc, "[QM MESSAGE RECV] ctxId(0x%lx) bcsmType(%s) msgId(0x%x) AscUri = (%s)",
           static_cast<unsigned long>(ctxId), STR_B_bcsmType(bcmUtilGetBcsmType(ctxId)), id, ascUri);
  switch (id) {
    case CSCF_rsRxAuth:
      if (tr != nullptr) {
        if (ascUri[0] != '\0') peerText(tr->mIndAscUri, ascUri);
        takeCharging(tr, rsAuth->mANCIDNum, rsAuth->mANCID, rsAuth->mANCAddr);
      } else {
        if (ascUri[0] != '\0') peerText(call->mIndAscUri, ascUri);
        takeCharging(call, rsAuth->mANCIDNum, rsAuth->mANCID, rsAuth->mANCAddr);
      }
      break;
    case CSCF_rqRxAbortSession:
      call->mRxAbortCause = reinterpret_cast<const CSCF_rqRxAbortSessionStruct*>(msg->mBody)->mAbortCause;
      break;
    case CSCF_rqRxReleaseSession: {
      const auto* rq = reinterpret_cast<const CSCF_rqRxReleaseSessionStruct*>(msg->mBody);
      call->mRxAbortCause = rq->mAbortCause;
      takeCharging(call, rq->mANCIDNum, rq->mANCID, rq->mANCAddr);
      break;
    }
    // Answered here from mQmAuthed: success once the call is authorized, unknown session before
    // that. It returns without raising an event.
    case CSCF_rqRxGetSessionInfo: {
      const auto* rq = reinterpret_cast<const CSCF_rqRxGetSessionInfoStruct*>(msg->mBody);
      const CscfRxResultCode rc = call->mFlags.mQmAuthed ? cscfRxRC_DRX_DIAMETER_SUCCESS
                                                         : cscfRxRC_DRX_DIAMETER_UNKNOWN_SESSION_ID;
      if (!torqQmSndRsGetSessInfo(call, rc, seq))
        TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) FAIL torqQmSndRsGetSessInfo", static_cast<unsigned long>(ctxId));
      takeCharging(call, rq->mANCIDNum, rq->mANCID, rq->mANCAddr);
      return;
    }
    case CSCF_nfHttpNotifyEvent:
      call->mEventType = reinterpret_cast<const CSCF_rqSbiReleaseSessionStruct*>(msg->mBody)->mEventType;
      break;
    case CSCF_nfHttpNotifyTerminate:
      // The cause is read with memcpy at its offset, since the body is only known to hold
      // TORQ_QM_NOTIFY_TERMINATE_MIN bytes.
      call->mRxAbortCause_PCF = static_cast<TerminationCause>(u32At(msg, offsetof(TorqQmNotifyTerminate, mTerminationCause)));
      break;
    default: break;
  }
  BcmEvtInfo_ info;
  memset(&info, 0, sizeof(info));
  info.mChosen = 6;
  // The event refers to the received body itself rather than a copy of it.
  info.u.mQm.mMsg = msg->mBody;
  info.u.mQm.mSeqNum = seq;
  info.u.mQm.isCallforReg = forReg;
  // The registration engine takes transaction events and the call engine takes everything else. A
  // missing engine drops the event after the updates above have already been made.
  BcmBcsm* engine = m->mBcsm[tr != nullptr ? BCSM_TYPE_reg : BCSM_TYPE_call];
  if (engine == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "ctxId:0x%lx) no state machine", static_cast<unsigned long>(ctxId));
    return;
  }
  // QM_EVT fills the upper 32 bits and the message id the lower 32. For example, message id 0x1234
  // gives (QM_EVT << 32) | 0x1234.
  const BcmEvtId evt = (static_cast<BcmEvtId>(QM_EVT) << 32) | id;
  void* ctx = tr != nullptr ? static_cast<void*>(tr) : static_cast<void*>(call);
  // The point-in-call handler runs only when the engine accepted the event.
  if (engine->mSetEvent(ctx, evt, &info)) engine->mProcPic();
}
