// Context fill from the first message of a transaction, call, binding or
// subscription.
#include "TorqCtxInit.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "BcmBcsm.h"
#include "BcmSipMsg.h"
#include "BcmUtil.h"
#include "SipMsgApi.h"
#include "SipUtil.h"
#include "TorqCtx.h"
#include "TorqLog.h"
#include "TorqUtil.h"

namespace {

// Source name used by every log line from this file.
const char kSrc[] = "TorqCtxInit.cpp";

// Copies at most N-1 of len bytes and always terminates. Example: N 8, len 12 copies 7 bytes and
// puts the terminator at index 7; len 0 leaves dst as "".
template <size_t N>
void copyText(char (&dst)[N], const char* src, size_t len) {
  size_t n = len < N - 1 ? len : N - 1;
  if (n > 0) memcpy(dst, src, n);
  dst[n] = '\0';
}
// For a terminated source: strnlen stops reading at N bytes, and the other overload then cuts a
// longer text to N-1.
template <size_t N>
void copyText(char (&dst)[N], const char* src) {
  copyText(dst, src, strnlen(src, N));
}

// The fields transactions and calls share; pfx is the log prefix.
template <class Ctx>
Boolean fillFromMsg(Ctx* c, const char* pfx, B_bcsmDir dir, B_bcsmPic pic, SipMsgId msgId, SipTpInfo* pTpInfo,
                    bool stampCall) {
  // The header is set before any message read, so a fill that fails later still leaves direction
  // and starting point in place.
  bcmBcsmInitCtx(c, dir, pic);
  const unsigned long id = static_cast<unsigned long>(c->mBcsm.mCtxId);
  const unsigned long mid = static_cast<unsigned long>(msgId);
  // Only torqInitCallCtx passes stampCall true, which is what makes the cast to a call context
  // valid; transactions pass false.
  if (stampCall) torqUtilSetCurrTime(&reinterpret_cast<BcmPCallCTX_*>(c)->mCallTime[0]);
  if (pTpInfo != nullptr) c->mInitRmtAddr = pTpInfo->mRemoteAddr;

  // From then To, filling mCallingURI then mCalledURI; a failure on To returns uFalse with
  // mCallingURI already written.
  const SipMsgPDU pdus[2] = {sipMsgPDU_From, sipMsgPDU_To};
  char* outs[2] = {c->mCallingURI, c->mCalledURI};
  for (int i = 0; i < 2; ++i) {
    SipFromTo ft;
    SipRtn rtn = sipMsgGetValue(msgId, pdus[i], &ft, sizeof(ft), 0);
    if (rtn != sipRtn_OK) {
      TORQ_LOG(L_MIN, kSrc, "%s:0x%lx) FAIL sipMsgGetValue(msgId:0x%lx) rtn(%s)", pfx, id, mid, STR_SipRtn(rtn));
      return uFalse;
    }
    xui32 used = 0;
    rtn = sipMsgEncodeSipUri2Canonical(&ft.mUri, outs[i], sizeof(CscfURI), &used, uFalse);
    if (rtn != sipRtn_OK) {
      TORQ_LOG(L_MIN, kSrc, "%s:0x%lx) FAIL sipMsgEncodeSipUri2Canonical(msgId:0x%lx) rtn(%s)", pfx, id, mid,
               STR_SipRtn(rtn));
      return uFalse;
    }
  }
  SipStartLineValue sl;
  SipRtn rtn = sipMsgGetValue(msgId, sipMsgPDU_StartLine, &sl, sizeof(sl), 0);
  // A response start line takes this branch as well: the fill still succeeds, only without a
  // Request-URI.
  if (rtn != sipRtn_OK || sl.choice != SipStartLineValue_mRequest_chosen) {
    // No Request-URI to keep: the field stays empty rather than holding
    // whatever an unread record would give.
    TORQ_LOG(L_MIN, kSrc, "%s:0x%lx) FAIL sipMsgGetValue(msgId:0x%lx) rtn(%s)", pfx, id, mid, STR_SipRtn(rtn));
    c->mReqURI[0] = '\0';
    return uTrue;
  }
  xui32 used = 0;
  // Unlike From and To, the Request-URI is stored as encoded, not in canonical form.
  rtn = sipMsgEncodeSipUri(&sl.u.mRequest.mUri, c->mReqURI, sizeof(CscfURI), &used);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "%s:0x%lx) FAIL sipMsgEncodeSipUri(msgId:0x%lx) rtn(%s)", pfx, id, mid, STR_SipRtn(rtn));
    return uFalse;
  }
  return uTrue;
}

// Both helpers return true on a bad argument, the opposite sense to the chk helpers of
// TorqCtxIdx.cpp.
bool argNull(const void* p, const char* name) {
  if (p != nullptr) return false;
  TORQ_LOG(L_DEB2, kSrc, "%s is NULL", name);
  return true;
}
bool argEmpty(const char* p, const char* name) {
  if (p != nullptr && p[0] != '\0') return false;
  TORQ_LOG(L_DEB2, kSrc, "%s is NULL or null value", name);
  return true;
}

}  // namespace

Boolean torqInitTrCtx(BcmPTrCTX_* pTrCtx, B_bcsmDir dir, B_bcsmPic pic, SipMsgId msgId, SipTpInfo* pTpInfo) {
  TorqFnLog fl(kSrc, "torqInitTrCtx");
  // Only a context marked used is filled.
  if (argNull(pTrCtx, "pTrCtx") || !pTrCtx->mUsed) return uFalse;
  return fillFromMsg(pTrCtx, "trCtxId", dir, pic, msgId, pTpInfo, false);
}

Boolean torqInitCallCtx(BcmPCallCTX_* pCallCtx, B_bcsmDir dir, B_bcsmPic pic, SipMsgId msgId,
                        SipTpInfo* pTpInfo) {
  TorqFnLog fl(kSrc, "torqInitCallCtx");
  if (argNull(pCallCtx, "pCallCtx") || !pCallCtx->mUsed) return uFalse;
  return fillFromMsg(pCallCtx, "callCtxId", dir, pic, msgId, pTpInfo, true);
}

Boolean torqInitBindCtx(BcmPBindCTX_* pBindCtx, const char* puid, SipContactValue* pContactVal,
                        const char* canContact, const char* prid, const char* sipCallId, SipMsgId msgId,
                        SipTpInfo* pTpInfo, BcmBcsmId replaceBindId) {
  TorqFnLog fl(kSrc, "torqInitBindCtx");
  // prid is the only optional text; the checks run in order and the first failure is the one
  // logged.
  if (argNull(pBindCtx, "pBindCtx") || argEmpty(puid, "puid") || argNull(pContactVal, "pContactVal") ||
      argEmpty(canContact, "canContact") || argEmpty(sipCallId, "sipCallId"))
    return uFalse;
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (argNull(pTpInfo, "pTpInfo")) return uFalse;

  SipMsgHdrValue ct{};
  // The raw Contact header text is kept both for the flag searches below and for mContact.
  if (sipMsgGetHdrValue(msgId, "Contact", &ct, 0) != sipRtn_OK || ct.mValue == nullptr || ct.mLength == 0) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetHdrValue(Contact)");
    return uFalse;
  }
  const std::string contact(ct.mValue, ct.mLength);
  TORQ_LOG(L_DEB3, kSrc, "orig Contact(%s/%d)", contact.c_str(), static_cast<int>(contact.size()));
  SipViaValue via;
  if (sipMsgGetValue(msgId, sipMsgPDU_Via, &via, sizeof(via), 0) != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetValue(Via)");
    return uFalse;
  }
  TORQ_LOG(L_DEB3, kSrc, "orig UE(%s)", via.mSentBy.mHost.mValue);

  xui32 flag = 0;
  if ((pContactVal->bit_mask & SipContactValue_q_present) != 0) flag |= TORQ_CONTACT_Q;
  // Plain substring searches over the whole Contact text. Example:
  // <sip:ue@h;comp=sigcomp>;reg-id=1 gives SIGCOMP|REG_ID = 0x06, plus Q when the decoded Contact
  // has q.
  if (contact.find("comp=sigcomp") != std::string::npos) flag |= TORQ_CONTACT_SIGCOMP;
  if (contact.find("reg-id") != std::string::npos) flag |= TORQ_CONTACT_REG_ID;
  if (contact.find("sip.instance") != std::string::npos) flag |= TORQ_CONTACT_SIP_INSTANCE;
  if (contact.find("deviceID") != std::string::npos) flag |= TORQ_CONTACT_DEVICE_ID;

  SipMsgHdrValue ua{};
  std::string uaText;
  // A missing User-Agent is only informational; uaText stays empty and mUaInfo becomes "".
  if (sipMsgGetHdrValue(msgId, "User-Agent", &ua, 0) == sipRtn_OK && ua.mValue != nullptr)
    uaText.assign(ua.mValue, ua.mLength);
  else
    TORQ_LOG(L_INFO, kSrc, "no sipMsgGetHdrValue(User-Agent)");

  pBindCtx->mUEAddr = via.mSentBy;
  // The whole sent-by is copied, then the host text is cut at its field's last byte so it is
  // always terminated.
  pBindCtx->mUEAddr.mHost.mValue[sizeof(pBindCtx->mUEAddr.mHost.mValue) - 1] = '\0';
  copyText(pBindCtx->mAor, puid);
  // An absent prid leaves mPrid as it was.
  if (prid != nullptr && prid[0] != '\0') copyText(pBindCtx->mPrid, prid);
  copyText(pBindCtx->mSipCallId, sipCallId);
  copyText(pBindCtx->mCanContact, canContact);
  copyText(pBindCtx->mContact, contact.data(), contact.size());
  pBindCtx->mContactInfoFlag = flag;
  copyText(pBindCtx->mUaInfo, uaText.data(), uaText.size());
  char ueIp[sizeof(pBindCtx->mPKTUEIP)] = {0};
  // A failed UE-IP read stores an empty text.
  if (!bcmSipMsgGetUEIP(msgId, ueIp, sizeof(ueIp))) ueIp[0] = '\0';
  copyText(pBindCtx->mPKTUEIP, ueIp);
  pBindCtx->mReplaceBindId = replaceBindId;
  pBindCtx->mRmtAddr = pTpInfo->mRemoteAddr;
  pBindCtx->mBindState = bcmPRegState_Null;
  return uTrue;
}

Boolean torqInitSubsCtx(BcmPSubsCTX_* pSubsCtx, B_bcsmDir dir, B_bcsmPic pic, BcmBcsmId bindId,
                        const char* evtPkg) {
  TorqFnLog fl(kSrc, "torqInitSubsCtx");
  if (argNull(pSubsCtx, "pSubsCtx") || argEmpty(evtPkg, "evtPkg") || !pSubsCtx->mUsed) return uFalse;
  // The header is set before the bindId check, so a zero or unknown bindId still leaves direction
  // and starting point filled.
  bcmBcsmInitCtx(pSubsCtx, dir, pic);
  if (bindId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is zero", "bindId");
    return uFalse;
  }
  BcmPBindCTX_* b = nullptr;
  if (!torqFindBindCtx(bindId, &b)) return uFalse;
  const char* sys = bcmUtilGetDefSysName();
  // With a system name such as pcscf.local this gives "sip:pcscf.local"; without one, "sip:".
  snprintf(pSubsCtx->mCallingURI, sizeof(pSubsCtx->mCallingURI), "sip:%s", sys != nullptr ? sys : "");
  // Each binding text is measured with strnlen bounded by its own field, since it may fill the
  // field.
  copyText(pSubsCtx->mCalledURI, b->mAor, strnlen(b->mAor, sizeof(b->mAor)));
  copyText(pSubsCtx->mReqURI, b->mAor, strnlen(b->mAor, sizeof(b->mAor)));
  copyText(pSubsCtx->mServiceRte, b->mServiceRte, strnlen(b->mServiceRte, sizeof(b->mServiceRte)));
  pSubsCtx->mUserBindId = bindId;
  copyText(pSubsCtx->mEvent, evtPkg);
  return uTrue;
}
