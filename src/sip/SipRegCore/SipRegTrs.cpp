// The REGISTER receive path, the transaction event and trace callbacks of
// the RegCore user, and the send functions of the state machine.
//
// Status codes the receive path answers itself, in the order of its checks:
//   To undecodable 400; AOR not canonical or empty 500; Contact undecodable
//   400; contact URI not canonical or empty 500; CSeq undecodable 400;
//   Call-ID missing or empty 400; Authorization with response but without
//   algorithm or nonce 400; "*" and no binding 200; "*" and binding not
//   Registered 400; binding of another instance 500; same Call-ID and CSeq
//   not increased 500; same Call-ID and an answer still owed 491; other
//   Call-ID and binding not yet Registered 403; other Call-ID and a
//   replacement already running 491; new binding with Contact expires=0
//   400; no free binding row 500; binding not initialised 500.
// None of them changes a binding's state, cseq or pending transaction.
#include "SipRegTrs.h"

#include <cstring>

#include "SipApi.h"
#include "SipEvt.h"
#include "SipMsgApi.h"
#include "SipMsgPrint.h"
#include "SipMsgText.h"
#include "SipRegApi.h"
#include "SipRegBsm.h"
#include "SipRegData.h"
#include "SipRegEntity.h"
#include "SipRegLog.h"
#include "SipRegUtil.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipRegTrs";

// The binding id rides on the transaction as its user pointer, not as an address: both casts go
// through uintptr_t, so an id stored with sPtrOfId comes back unchanged from sIdOfPtr when
// pointers are 64 bits wide. 0 stays 0 and means no binding.
SipRegBindId sIdOfPtr(void* p) { return static_cast<SipRegBindId>(reinterpret_cast<uintptr_t>(p)); }
void* sPtrOfId(SipRegBindId id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }

// The event of a received method (the SIP managers' shared numbering).
SipEvt sipGetEvt(SipMethod method) {
  // Methods REGISTER to NOTIFY share their value with their event. PRACK has an event of its own.
  // REFER to PING are numbered one above their event, so each maps to its method value minus one.
  // Any other method becomes sipEvt_Unknown.
  switch (method) {
    case sipMethod_REGISTER:
    case sipMethod_INVITE:
    case sipMethod_ACK:
    case sipMethod_BYE:
    case sipMethod_CANCEL:
    case sipMethod_OPTIONS:
    case sipMethod_SUBSCRIBE:
    case sipMethod_NOTIFY:
      return static_cast<SipEvt>(method);
    case sipMethod_PRACK:
      return sipEvt_PRACK;
    case sipMethod_REFER:
    case sipMethod_MESSAGE:
    case sipMethod_INFO:
    case sipMethod_UPDATE:
    case sipMethod_PUBLISH:
    case sipMethod_PING:
      return static_cast<SipEvt>(method - 1);
    default:
      return sipEvt_Unknown;
  }
}

// Transaction-layer events outside these five still reach the state machine, as sipEvt_Unknown.
SipEvt sTrsEvt(SipTrsEvent e) {
  switch (e) {
    case sipTrsEventTimeOut:
      return sipEvt_TrsTimeOut;
    case sipTrsEventNoACK:
      return sipEvt_TrsNoAck;
    case sipTrsEventTransportErr:
      return sipEvt_TrsTrptErr;
    case sipTrsEventProvRetransTimeOut:
      return sipEvt_TrsProvRetransTimeOut;
    case sipTrsEventServerTimeOut:
      return sipEvt_TrsServerTimeOut;
    default:
      return sipEvt_Unknown;
  }
}

// One received REGISTER and what the checks derive from it.
struct RecvCtx {
  // The core's own entity, not the pEntity the callback was given: every answer, termination and
  // unusual trace of the request goes through it.
  SipEntity* mStack;
  SipRegEntity* mEnt;
  SipTrsId mTrsId;
  SipMsgId mMsgId;
  // Points at the callback's by-value tpInfo, so a RecvCtx must not outlive sipRegTrsRecvFn.
  SipTpInfo* mTpInfo;
  char* mEncMsg;
  xui32 mEncLen;
  char mAor[SIP_REG_URI_LEN];
  char mCanContact[SIP_REG_URI_LEN];
  char mCallId[SIP_REG_URI_LEN];  // cut like a binding's sipCallId
  // The Authorization user name. It stays empty without that header, and sLookup then skips the
  // PRID key.
  char mPrid[SIP_REG_URI_LEN];
  SipContactValue mContact;
  // Set for a Contact of "*"; mCanContact then stays empty from the memset.
  Boolean mIsStar;
  Boolean mExistAuthorHdr;
  xui32 mCseq;

  // Trace record of the received request: mIsSend and mIsRetrans stay uFalse, and userPtr is the
  // binding's or null for the stack's unusual trace.
  SipTraceInfo mTrace(void* userPtr) const {
    SipTraceInfo t;
    memset(&t, 0, sizeof(t));
    t.mEncMsg = mEncMsg;
    t.mEncMsgLen = mEncLen;
    t.mTpInfo = *mTpInfo;
    t.mIsSend = uFalse;
    t.mIsRetrans = uFalse;
    t.mUserPtr = userPtr;
    return t;
  }
  // Only reaches the stack when an unusual-trace function is registered.
  void mReportUnusual() const {
    SipUnusualTraceFn fn = nullptr;
    if (sipGetUnusualTraceFn(mStack, &fn) == sipRtn_OK && fn != nullptr) fn(mStack, mTrace(nullptr));
  }
  void mReportBinding(const SipRegBindCtx* b) const {
    // Goes to the core's trace handler, with the binding id and that binding's user pointer.
    if (mEnt->mRegTrcHandler != nullptr) mEnt->mRegTrcHandler(b->bindId, mTrace(b->userPtr));
  }
  void mAnswer(xui16 code) const {
    // If the response cannot be built or sent, the transaction is ended so it does not linger
    // unanswered.
    if (sipRegTrsSendResponse(mTrsId, code) != uTrue) sipRegTermTrs(mStack, mTrsId);
  }
  void mRefuse(xui16 code) const {
    // Used where no binding is tied yet: the request goes to the unusual trace before the answer.
    mReportUnusual();
    mAnswer(code);
  }
  // Stores the binding id as the transaction's user pointer, so later event and trace callbacks
  // find the binding. Callers tie before answering, so the trace of the response reaches the
  // binding's handler.
  void mTieTo(SipRegBindId id) const { sipTrsSetTrUserPtr(mStack, mTrsId, sPtrOfId(id)); }
};

const char* sStateText(const SipRegBindCtx* b) { return STR_SipRegBindState(b->bindState); }

void sBanner(const char* title) {
  SIP_REG_DEB0(kSrc, "##################################################################");
  SIP_REG_DEB0(kSrc, "%s", title);
  SIP_REG_DEB0(kSrc, "##################################################################");
}

// Steps 5 to 11: the values of the request, or an answer already given.
bool sReadRequest(RecvCtx* c) {
  SipFromTo to;
  memset(&to, 0, sizeof(to));
  if (sipMsgGetValue(c->mMsgId, sipMsgPDU_To, &to, sizeof(to), 0) != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipMsgGetValue(sipMsgPDU_To)");
    c->mRefuse(400);
    return false;
  }
  xui32 len = 0;
  SipRtn rtn = sipMsgEncodeSipUri2Canonical(&to.mUri, c->mAor, sizeof(c->mAor), &len, uFalse);
  // An empty canonical AOR is refused like an encoding failure.
  if (rtn != sipRtn_OK || c->mAor[0] == '\0') {
    SIP_REG_MIN(kSrc, "FAIL sipMsgEncodeSipUri2Canonical(rtn:%s) or aor is null string", STR_SipRtn(rtn));
    c->mAor[0] = '\0';
    c->mRefuse(500);
    return false;
  }
  rtn = sipMsgGetValue(c->mMsgId, sipMsgPDU_Contact, &c->mContact, sizeof(c->mContact), 0);
  if (rtn != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipMsgGetValue(sipMsgPDU_Contact rtn:%s)", STR_SipRtn(rtn));
    c->mRefuse(400);
    return false;
  }
  // A "*" Contact skips the canonical contact, so the contact lookup later searches with an empty
  // key.
  if (c->mContact.mSTAR == uTrue) {
    c->mIsStar = uTrue;
  } else {
    rtn = sipMsgEncodeSipUri2Canonical(&c->mContact.mUri, c->mCanContact, sizeof(c->mCanContact), &len, uTrue);
    if (rtn != sipRtn_OK || c->mCanContact[0] == '\0') {
      SIP_REG_MIN(kSrc, "FAIL sipMsgEncodeSipUri2Canonical(rtn:%s) or canContact is null string)", STR_SipRtn(rtn));
      c->mCanContact[0] = '\0';
      c->mRefuse(500);
      return false;
    }
  }
  SipCSeqValue cseq;
  memset(&cseq, 0, sizeof(cseq));
  rtn = sipMsgGetValue(c->mMsgId, sipMsgPDU_CSeq, &cseq, sizeof(cseq), 0);
  if (rtn != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipMsgGetValue(sipMsgPDU_CSeq rtn:%s)", STR_SipRtn(rtn));
    c->mRefuse(400);
    return false;
  }
  // Only the number is kept; the CSeq method is not compared with the request's.
  c->mCseq = cseq.mCount;
  SIP_REG_DEB3(kSrc, "msgId(0x%lx) cseq(%u)", c->mMsgId, c->mCseq);
  SipMsgHdrValue cid = {nullptr, 0};
  rtn = sipMsgGetHdrValue(c->mMsgId, "Call-ID", &cid, 0);
  // A Call-ID header that is present but empty is refused like a missing one.
  if (rtn != sipRtn_OK || cid.mValue == nullptr || cid.mLength == 0) {
    SIP_REG_MIN(kSrc, "FAIL sipMsgGetHdrValue(Call-ID rtn:%s)", STR_SipRtn(rtn));
    c->mRefuse(400);
    return false;
  }
  // The binding keeps 127 characters of the Call-ID: the request's is cut
  // the same way, or a UE with a longer one would never match its binding.
  xui32 n = cid.mLength < sizeof(c->mCallId) - 1 ? cid.mLength : sizeof(c->mCallId) - 1;
  memcpy(c->mCallId, cid.mValue, n);
  c->mCallId[n] = '\0';
  SipAuthorizationValue auth;
  memset(&auth, 0, sizeof(auth));
  rtn = sipMsgGetValue(c->mMsgId, sipMsgPDU_Authorization, &auth, sizeof(auth), 0);
  // The header counts only with a non-empty user name. A header without a response, such as a
  // first REGISTER carrying just the user name, passes without the algorithm and nonce checks.
  if (rtn == sipRtn_OK && auth.mUserName[0] != '\0') {
    sipCopyText(c->mPrid, sizeof(c->mPrid), auth.mUserName, sizeof(auth.mUserName));
    c->mExistAuthorHdr = uTrue;
    if ((auth.bit_mask & SipDigestCredential_response_present) && auth.mResponse[0] != '\0') {
      if (!(auth.bit_mask & SipDigestCredential_algorithm_present)) {
        SIP_REG_MIN(kSrc, "no algorithm parameter");
        c->mRefuse(400);
        return false;
      }
      if (!(auth.bit_mask & SipDigestCredential_nonce_present)) {
        SIP_REG_MIN(kSrc, "no nonce parameter");
        c->mRefuse(400);
        return false;
      }
    }
  } else {
    // A missing Authorization is normal for a first REGISTER, so it is logged at info level and
    // not refused.
    SIP_REG_INFO(kSrc, "FAIL sipMsgGetValue(sipMsgPDU_Authorization rtn:%s) or authVal.mUserName is null string",
                 STR_SipRtn(rtn));
  }
  return true;
}

// Step 13: by Call-ID, by contact, by PRID (that binding using its PRID).
SipRegBindCtx* sLookup(RecvCtx* c, uint8_t clust) {
  // Lookup order is Call-ID, then contact, then PRID. A PRID match whose binding has usePrid clear
  // yields null, even though the find succeeded.
  SipRegBindCtx* b = nullptr;
  if (sipRegFindBindCtx(clust, c->mAor, c->mCallId, sipRegKeyType_CallId, &b) == uTrue) return b;
  if (sipRegFindBindCtx(clust, c->mAor, c->mCanContact, sipRegKeyType_CanContact, &b) == uTrue) return b;
  if (c->mPrid[0] != '\0' && sipRegFindBindCtx(clust, c->mAor, c->mPrid, sipRegKeyType_Prid, &b) == uTrue &&
      b->flags.usePrid)
    return b;
  return nullptr;
}

// Traces the request to the binding, then optionally sends 100 Trying (a failure there is
// ignored), then runs the method's event through the state machine. The event points at the
// callback's message, text and addressing, which are valid only during this call.
void sDispatch(RecvCtx* c, SipRegBindCtx* b, SipMethod method) {
  c->mReportBinding(b);
  if (c->mEnt->mRcParm.mSend100Trying == uTrue) (void)sipRegTrsSendResponse(c->mTrsId, 100);
  SipRegEvt evt;
  memset(&evt, 0, sizeof(evt));
  evt.evtId = sipGetEvt(method);
  evt.msgId = c->mMsgId;
  evt.trsId = c->mTrsId;
  evt.pTpInfo = c->mTpInfo;
  evt.pEncMsg = c->mEncMsg;
  evt.encMsgLen = c->mEncLen;
  sipRegBindBSM(&evt, b);
}

// Step 20: a new binding, replacing `old` when it is not null.
void sNewBinding(RecvCtx* c, SipRegBindCtx* old, SipMethod method) {
  const uint8_t clust = c->mTpInfo->mClusterId;
  const SipRegBindId replaceBindId = old != nullptr ? old->bindId : 0;
  // On refusal, the old binding loses isSameUERegistering set by the caller, or every later
  // REGISTER with a new Call-ID would get 491. A row whose bindId is 0 is a freed row and is left
  // untouched.
  auto refuse = [&](xui16 code) {
    if (old != nullptr) {
      if (old->bindId != 0) old->flags.isSameUERegistering = 0;
    }
    c->mAnswer(code);
  };
  // Only the Contact's expires parameter is tested here. A request without a binding that asks for
  // expiry 0 has nothing to remove, so it gets 400.
  if ((c->mContact.bit_mask & SipContactValue_expires_present) && c->mContact.mExpires == 0) {
    SIP_REG_MIN(kSrc, "invalid de-registration request(no binding)");
    if (old != nullptr)
      c->mReportBinding(old);
    else
      c->mReportUnusual();
    refuse(400);
    return;
  }
  SipRegBindCtx* b = nullptr;
  // Takes a free row for this cluster and this core's instance.
  if (sipRegGetBindCtx(clust, c->mEnt->mInstId, &b) != uTrue) {
    SIP_REG_MAJ(kSrc, "FAIL sipRegGetBindCtx(aor[%s] canContact[%s])", c->mAor, c->mCanContact);
    c->mReportUnusual();
    refuse(500);
    return;
  }
  if (sipRegInitBindCtx(b, c->mAor, &c->mContact, c->mCanContact, c->mPrid, c->mMsgId, c->mTrsId,
                        c->mExistAuthorHdr) != uTrue) {
    SIP_REG_MAJ(kSrc, "FAIL sipRegInitBindCtx(aor[%s] canContact[%s])", c->mAor, c->mCanContact);
    // Not yet the transaction's binding: its removal leaves the
    // transaction to the answer below.
    b->reqTrsId = 0;
    sipRegRemoveBindCtx(b, uFalse);
    c->mReportUnusual();
    refuse(500);
    return;
  }
  // 0 for a fresh registration. Otherwise it names the binding being replaced, which keeps
  // isSameUERegistering set while the new one runs.
  b->replaceBindId = replaceBindId;
  sBanner("#                    INITIAL REGISTRATION                        #");
  SIP_REG_DEB0(kSrc, "bindId:0x%lx) aor[%s] canContact[%s] prid[%s] msgId(0x%lx) trsId(0x%lx) replaceBindId(0x%lx)",
               b->bindId, c->mAor, c->mCanContact, c->mPrid, c->mMsgId, c->mTrsId, replaceBindId);
  // Tied before dispatch, so the state machine's answer and any transaction events of this request
  // reach the new binding.
  c->mTieTo(b->bindId);
  sDispatch(c, b, method);
}

// Step 21: the request goes to an existing binding.
void sExistingBinding(RecvCtx* c, SipRegBindCtx* b, SipMethod method) {
  sBanner("#           RE-REGISTRATION  or  DE-REGISTRATION                 #");
  SIP_REG_DEB0(kSrc, "bindId:0x%lx) aor[%s] canContact[%s] prid[%s] msgId(0x%lx) trsId(0x%lx)", b->bindId, c->mAor,
               c->mCanContact, c->mPrid, c->mMsgId, c->mTrsId);
  // Both are taken before the state machine runs, even if it then rejects the request. A repeat
  // with the same CSeq now gets 500, and while reqTrsId is non-zero a further REGISTER on the same
  // Call-ID gets 491.
  b->cseq = c->mCseq;
  b->reqTrsId = c->mTrsId;
  // Credentials after a 401 may arrive from another contact, and the binding adopts it; the full
  // contact text is replaced only when it can be read. A "*" request never gets here in
  // Challenging, because the receive path answers it 400 unless the binding is Registered.
  if (b->bindState == sipRegBindState_Challenging &&
      !sipFieldEq(b->canContact, sizeof(b->canContact), c->mCanContact)) {
    SIP_REG_DEB0(kSrc, "bindId:0x%lx) contact changed(2nd:%s VS 1th:%.*s)", b->bindId, c->mCanContact,
                 SIP_FLD(b->canContact));
    sipCopyField(b->canContact, c->mCanContact);
    char contact[SIP_REG_CONTACT_LEN];
    if (sipRegReadContactText(c->mMsgId, contact, nullptr) == uTrue) sipCopyField(b->contact, contact);
    SIP_REG_DEB0(kSrc, "bindId:0x%lx) contact updated(canContact:%.*s contact:%.*s)", b->bindId,
                 SIP_FLD(b->canContact), SIP_FLD(b->contact));
  }
  SIP_REG_DEB3(kSrc, "bindId:0x%lx) trsId(0x%lx) userPtr(0x%lx)", b->bindId, c->mTrsId,
               reinterpret_cast<unsigned long>(b->userPtr));
  sDispatch(c, b, method);
}

}  // namespace

void sipRegTermTrs(SipEntity* pEntity, SipTrsId trsId) {
  // Null or 0 is ignored. An unforced end is tried first and a forced one only when that is
  // refused; the OK line is logged in both cases.
  if (pEntity == nullptr || trsId == 0) return;
  if (sipTermTrs(pEntity, trsId, uFalse) != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipTrsTerm (trsId:0x%lx)", trsId);
    sipTermTrs(pEntity, trsId, uTrue);
  }
  SIP_REG_DEB1(kSrc, "OK sipTrsTerm (trsId:0x%lx)", trsId);
}

void sipRegTrsRecvFn(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char* pEncMsg,
                     xui32 encMsgLen, void*) {
  // With no transaction there is nothing to answer or end.
  if (trsId == 0) {
    SIP_REG_MIN(kSrc, "SipTrsId is invalid");
    return;
  }
  // A terminated core (or one whose start failed) still has these
  // callbacks in the stack: the transaction is only ended.
  SipRegEntity* ent = SipRegEntity::sInstance;
  if (ent == nullptr || ent->mSipEntity == nullptr || sipRegTables() == nullptr) {
    SIP_REG_MIN(kSrc, "no registration core: trsId(0x%lx) ended", trsId);
    sipRegTermTrs(pEntity, trsId);
    return;
  }
  // The memset leaves every text field empty, and the checks treat an empty field as absent.
  RecvCtx c;
  memset(&c, 0, sizeof(c));
  c.mStack = ent->mSipEntity;
  c.mEnt = ent;
  c.mTrsId = trsId;
  c.mMsgId = msgId;
  c.mTpInfo = &tpInfo;
  c.mEncMsg = pEncMsg;
  c.mEncLen = encMsgLen;
  SipMethod method = sipMethod_EXTENSION;
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  // An unreadable type is neither answered nor tied: the transaction is ended and the request goes
  // to the unusual trace.
  if (sipMsgGetType(msgId, &method, &cls, &code) != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipMsgGetType(msgId:0x%lx)", msgId);
    sipRegTermTrs(c.mStack, trsId);
    c.mReportUnusual();
    return;
  }
  // Addresses are formatted only when debug level 0 is on.
  if (SIP_REG_ON(L_DEB0)) {
    char local[128], remote[128];
    STR_SipAddress(&tpInfo.mLocalAddr, local, sizeof(local));
    STR_SipAddress(&tpInfo.mRemoteAddr, remote, sizeof(remote));
    SIP_REG_DEB0(kSrc, ">>> SIP message(%s/%s/%d) received (%s --> %s)", STR_SipMethod(method, uTrue),
                 STR_SipRspCls(cls), code, local, remote);
  }
  if (pEncMsg != nullptr && encMsgLen != 0)
    SIP_REG_INFO(kSrc, "<<< SIP MESSAGE RECEIVED >>> \n%.*s", static_cast<int>(encMsgLen), pEncMsg);
  const uint8_t clust = tpInfo.mClusterId;
  // A response on this server transaction is not handled: it is ended without an answer.
  if (cls != sipRspCls_none) {
    SIP_REG_INFO(kSrc, "invalid SIP message received(%s/%s/%d)", STR_SipMethod(method, uTrue), STR_SipRspCls(cls),
                 code);
    sipRegTermTrs(c.mStack, trsId);
    c.mReportUnusual();
    return;
  }
  if (!sReadRequest(&c)) return;
  // Runs with all four keys before the lookup; a failure is only logged.
  if (sipClearAuthRegBindCtx(clust, c.mAor, c.mCallId, c.mCanContact, c.mPrid) != uTrue)
    SIP_REG_MIN(kSrc, "sipClearAuthRegBindCtx Fail");
  SipRegBindCtx* b = sLookup(&c, clust);
  // A "*" request with no binding has nothing to remove, so it is answered 200.
  if (b == nullptr && c.mIsStar == uTrue) {
    SIP_REG_MIN(kSrc, "can't fetch any binding context. (aor[%s] prid[%s] contact[*])", c.mAor, c.mPrid);
    c.mRefuse(200);
    return;
  }
  if (b != nullptr && c.mIsStar == uTrue && b->bindState != sipRegBindState_Registered) {
    SIP_REG_MIN(kSrc, "invalid binding state (aor[%s] prid[%s] contact[*] bindState[%s])", c.mAor, c.mPrid,
                sStateText(b));
    c.mTieTo(b->bindId);
    c.mReportBinding(b);
    c.mAnswer(400);
    return;
  }
  // isDereg is used only on the other-Call-ID path. If no expiry can be determined, expires stays
  // -1 and the request is not a de-registration.
  int expires = -1;
  const bool isDereg = sipRegDetermineExpires(msgId, &expires) == uTrue && expires == 0;
  if (b == nullptr) {
    sNewBinding(&c, nullptr, method);
    return;
  }
  // From here on every answer is tied, so its trace reaches this binding.
  c.mTieTo(b->bindId);
  // A row created by another instance is answered 500, not touched.
  if (b->instId != ent->mInstId) {
    SIP_REG_MAJ(kSrc, "@@@ INVALID INSTANCE ID(%d)(aor[%s] prid[%s] bindState[%s]) myInstId(%d)", b->instId, c.mAor,
                c.mPrid, sStateText(b), ent->mInstId);
    c.mReportBinding(b);
    c.mAnswer(500);
    return;
  }
  if (sipFieldEq(b->sipCallId, sizeof(b->sipCallId), c.mCallId)) {
    // CSeq must strictly grow on the same Call-ID. Example: with the binding at 5, a request with
    // 5 gets 500 and one with 6 passes.
    if (c.mCseq <= b->cseq) {
      SIP_REG_MIN(kSrc, "bindId:0x%lx) detect out-of-request(msg's cseq:%u VS bind's cseq:%u)", b->bindId, c.mCseq,
                  b->cseq);
      c.mReportBinding(b);
      c.mAnswer(500);
      return;
    }
    if (b->reqTrsId != 0) {
      SIP_REG_MIN(kSrc, "bindId:0x%lx) any transaction is already in progress. (aor[%s] canContact[%s]) ==> 491 response",
                  b->bindId, c.mAor, c.mCanContact);
      c.mReportBinding(b);
      c.mAnswer(491);
      return;
    }
    sExistingBinding(&c, b, method);
    return;
  }
  SIP_REG_MIN(kSrc, "bindId:%lu) detect UE's another boot cycle(msg's call-id:%s VS bind's call-id:%.*s) aor(%s) prid(%s) "
              "bindState(%s)",
              b->bindId, c.mCallId, SIP_FLD(b->sipCallId), c.mAor, c.mPrid, sStateText(b));
  // By the enum order, Null, Registering, Challenging and Authenticated all get 403 for a new
  // Call-ID.
  if (b->bindState < sipRegBindState_Registered) {
    SIP_REG_MIN(kSrc, "bindId:%lu) RECEIVED a new REGISTER request with another Call-ID (aor:%s at '%s'", b->bindId,
                c.mAor, sStateText(b));
    c.mReportBinding(b);
    c.mAnswer(403);
    return;
  }
  if (b->flags.isSameUERegistering) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) same UE registering (aor:%s)", b->bindId, c.mAor);
    c.mReportBinding(b);
    c.mAnswer(491);
    return;
  }
  // A de-registration with another Call-ID still acts on the existing binding instead of starting
  // a replacement.
  if (isDereg) {
    sExistingBinding(&c, b, method);
    return;
  }
  // Marks the old binding as being replaced; sNewBinding's refusal path clears the mark again on
  // failure.
  b->flags.isSameUERegistering = 1;
  sNewBinding(&c, b, method);
}

void sipRegTrsEventFn(SipEntity* pEntity, SipTrsId trsId, SipTpInfo, SipTrsEvent trsEvent, SipTrsState trsState,
                      void*) {
  if (trsId == 0) {
    SIP_REG_MIN(kSrc, "SipTrsId is invalid");
    return;
  }
  SipRegEntity* ent = SipRegEntity::sInstance;
  if (ent == nullptr || ent->mSipEntity == nullptr || sipRegTables() == nullptr) {
    sipRegTermTrs(pEntity, trsId);
    return;
  }
  SipEntity* stack = ent->mSipEntity;
  void* ptr = nullptr;
  // A failed read of the user pointer counts as no binding.
  const SipRegBindId bindId = sipTrsGetTrUserPtr(stack, trsId, &ptr) == sipRtn_OK ? sIdOfPtr(ptr) : 0;
  if (bindId == 0) {
    SIP_REG_MIN(kSrc, "no bindId");
    sipRegTermTrs(stack, trsId);
    return;
  }
  SIP_REG_MIN(kSrc, "bindId:0x%lx) SIP transaction event(%s) received (trsState:%s)", bindId,
              STR_SipTrsEvent(trsEvent), STR_SipTrsState(trsState));
  SIP_REG_DEB1(kSrc, "bindId:0x%lx) object info :: trsId(0x%lx)", bindId, trsId);
  SipRegBindCtx* b = nullptr;
  if (sipRegFindBindCtx(bindId, &b) != uTrue) {
    SIP_REG_INFO(kSrc, "no binding context");
    sipRegTermTrs(stack, trsId);
    return;
  }
  SipRegEvt evt;
  memset(&evt, 0, sizeof(evt));
  evt.trsId = trsId;
  evt.evtId = sTrsEvt(trsEvent);
  // The transaction is ended after the state machine, whatever it did.
  sipRegBindBSM(&evt, b);
  sipRegTermTrs(stack, trsId);
  // Looked up again because the state machine may have removed the binding. reqTrsId is cleared
  // only while it still names this transaction, so a newer pending request keeps its mark.
  if (sipRegFindBindCtx(bindId, &b) == uTrue && b->reqTrsId == trsId) b->reqTrsId = 0;
}

void sipRegTrsTraceFn(SipEntity* pEntity, SipTrsId trsId, SipTraceInfo trcInfo, SipMsgId) {
  if (pEntity == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pEntity");
    return;
  }
  if (trsId == 0) {
    SIP_REG_MIN(kSrc, "SipTrsId is invalid");
    return;
  }
  if (trcInfo.mEncMsg == nullptr || trcInfo.mEncMsgLen == 0) return;
  // Received requests are traced by the receive path itself.
  if (trcInfo.mIsSend != uTrue && trcInfo.mIsRetrans != uTrue) return;
  SipRegEntity* ent = SipRegEntity::sInstance;
  void* ptr = nullptr;
  const SipRegBindId bindId = sipTrsGetTrUserPtr(pEntity, trsId, &ptr) == sipRtn_OK ? sIdOfPtr(ptr) : 0;
  SipRegBindCtx* b = nullptr;
  // With a binding, the trace goes to the core's handler on a copy carrying the binding's user
  // pointer. If no handler is set, it goes nowhere, not to the unusual trace.
  if (ent != nullptr && sipRegTables() != nullptr && bindId != 0 && sipRegFindBindCtx(bindId, &b) == uTrue) {
    if (ent->mRegTrcHandler != nullptr) {
      SipTraceInfo t = trcInfo;
      t.mUserPtr = b->userPtr;
      ent->mRegTrcHandler(bindId, t);
    }
    return;
  }
  SIP_REG_INFO(kSrc, "bindId:0x%lx) no binding context", bindId);
  SipUnusualTraceFn fn = nullptr;
  if (sipGetUnusualTraceFn(pEntity, &fn) == sipRtn_OK && fn != nullptr) fn(pEntity, trcInfo);
}

Boolean sipRegTrsSendResponse(SipTrsId trsId, xui16 rspCode) {
  if (trsId == 0) {
    SIP_REG_MIN(kSrc, "SipTrsId is invalid");
    return uFalse;
  }
  if (rspCode == 0) {
    SIP_REG_DEB2(kSrc, "%s is zero", "rspCode");
    return uFalse;
  }
  SipRegEntity* ent = SipRegEntity::sInstance;
  if (ent == nullptr) return uFalse;
  SipMsgId rsp = 0;
  if (sipTrsMakeResponse(ent->mSipEntity, rspCode, trsId, &rsp, nullptr) != sipRtn_OK || rsp == 0) {
    SIP_REG_MIN(kSrc, "FAIL sipTrsMakeResponse(trsId:0x%lx rspCode:%d)", trsId, rspCode);
    return uFalse;
  }
  // Example: with mMinRegiExpires 90, the header value is "90". text[16] holds the ten digits of
  // any 32-bit value. A failure to add the header is ignored.
  if (rspCode == 423) {
    char text[16];
    snprintf(text, sizeof(text), "%u", ent->mRcParm.mMinRegiExpires);
    SipMsgHdrValue v = {text, static_cast<xui32>(strlen(text))};
    (void)sipMsgAddHdrValue(rsp, "Min-Expires", v, uFalse);
  }
  // A response that was not sent is still this caller's to delete.
  if (sipRegTrsSend(trsId, rsp) != uTrue) {
    SIP_REG_MIN(kSrc, "FAIL sipRegTrsSend(trsId:0x%lx rspMsgId:0x%lx)", trsId, rsp);
    sipMsgDelete(rsp);
    return uFalse;
  }
  SIP_REG_DEB1(kSrc, "OK sipRegTrsSend(trsId:0x%lx rspMsgId:0x%lx)", trsId, rsp);
  return uTrue;
}

Boolean sipRegTrsSend(SipTrsId trsId, SipMsgId msgId) {
  if (trsId == 0) {
    SIP_REG_MIN(kSrc, "SipTrsId is invalid");
    return uFalse;
  }
  if (msgId == 0) {
    SIP_REG_MIN(kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  SipRegEntity* ent = SipRegEntity::sInstance;
  if (ent == nullptr) return uFalse;
  SipRspCls cls = sipRspCls_none;
  (void)sipMsgGetType(msgId, nullptr, &cls, nullptr);
  char* text = nullptr;
  xui32 len = 0;
  if (sipTrsSend(ent->mSipEntity, trsId, msgId, &text, &len, nullptr) != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipTrsSend (trsId:0x%lx msgId:0x%lx)", trsId, msgId);
    return uFalse;
  }
  if (text != nullptr) SIP_REG_INFO(kSrc, "<<< SIP MESSAGE SENT >>> \n%.*s", static_cast<int>(len), text);
  // Only final responses, classes 2xx to 6xx, end the transaction; a 100 Trying leaves it open for
  // the final answer.
  if (cls >= sipRspCls_2xx && cls <= sipRspCls_6xx) {
    if (sipTermTrs(ent->mSipEntity, trsId, uFalse) != sipRtn_OK) {
      SIP_REG_MIN(kSrc, "FAIL sipTrsTerm (trsId:0x%lx msgId:0x%lx)", trsId, msgId);
      sipTermTrs(ent->mSipEntity, trsId, uTrue);
    }
    SIP_REG_DEB1(kSrc, "OK sipTrsTerm (trsId:0x%lx msgId:0x%lx)", trsId, msgId);
  }
  return uTrue;
}
