// Filling a new binding from its REGISTER, and the Contact text the binding
// keeps (without the expires parameter that the message itself keeps).
#include <sys/time.h>

#include <cstring>

#include "SipMsgApi.h"
#include "SipRegApi.h"
#include "SipRegData.h"
#include "SipRegEntity.h"
#include "SipRegLog.h"
#include "SipRegUtil.h"

namespace {

// Log lines of this file carry the source name "SipRegData".
const char* const kSrc = "SipRegData";

// A plain substring search over a byte range with no terminator, so a needle matches anywhere in
// the text, not only as a parameter name.
bool sContains(const char* text, xui32 len, const char* needle) {
  return memmem(text, len, needle, strlen(needle)) != nullptr;
}

// A raw header value (not terminated in the message) into a field.
void sCopyRaw(char* dst, xui32 dstLen, const SipMsgHdrValue& v) {
  // Cuts to dstLen - 1 bytes and always terminates; a null value gives "". Example: dstLen 8 and
  // length 20 copy 7 bytes. dstLen must be at least 1.
  xui32 n = v.mValue == nullptr ? 0 : v.mLength;
  if (n > dstLen - 1) n = dstLen - 1;
  if (n > 0) memcpy(dst, v.mValue, n);
  dst[n] = '\0';
}

}  // namespace

// The expires parameter is taken out of the parsed Contact before the raw text is read, so the raw
// text comes without it; it is then put back. *pRawLen gets the uncut raw length. The result
// depends only on the raw read; contact must hold SIP_REG_CONTACT_LEN bytes.
Boolean sipRegReadContactText(SipMsgId msgId, char* contact, xui32* pRawLen) {
  if (contact == nullptr) return uFalse;
  SipContactValue cv;
  memset(&cv, 0, sizeof(cv));
  const bool hasExpires = sipMsgGetValue(msgId, sipMsgPDU_Contact, &cv, sizeof(cv), 0) == sipRtn_OK &&
                          (cv.bit_mask & SipContactValue_expires_present) != 0;
  bool taken = false;
  if (hasExpires) {
    cv.bit_mask &= static_cast<xui16>(~SipContactValue_expires_present);
    // If the removal fails, taken stays false: the raw text keeps its expires and nothing needs
    // putting back.
    if (sipMsgChgValue(msgId, sipMsgPDU_Contact, &cv, sizeof(cv), 0) == sipRtn_OK)
      taken = true;
    else
      SIP_REG_MIN(kSrc, "FAIL sipMsgChgValue(sipMsgPDU_Contact)");
  }
  SipMsgHdrValue raw = {nullptr, 0};
  const bool read = sipMsgGetHdrValue(msgId, "Contact", &raw, 0) == sipRtn_OK;
  if (read) {
    sCopyRaw(contact, SIP_REG_CONTACT_LEN, raw);
    if (pRawLen != nullptr) *pRawLen = raw.mLength;
    if (taken) SIP_REG_INFO(kSrc, "changed Contact(%s/%d)", contact, static_cast<int>(raw.mLength));
  } else {
    SIP_REG_MIN(kSrc, "FAIL sipMsgGetHdrValue(Contact)");
  }
  // The message goes on with its expires parameter.
  if (taken) {
    cv.bit_mask |= SipContactValue_expires_present;
    if (sipMsgChgValue(msgId, sipMsgPDU_Contact, &cv, sizeof(cv), 0) != sipRtn_OK)
      SIP_REG_MIN(kSrc, "FAIL sipMsgChgValue(sipMsgPDU_Contact)");
  }
  return read ? uTrue : uFalse;
}

// bindId and clustId must already be set in b, since both are used here. Fields are written only
// after every header is read, and the AOR hash insert comes last. Any failure returns uFalse,
// possibly after fields were written.
Boolean sipRegInitBindCtx(SipRegBindCtx* b, const char* aor, const SipContactValue* pContactVal,
                          const char* canContact, const char* prid, SipMsgId msgId, SipTrsId trsId,
                          Boolean usePrid) {
  SIP_REG_FUNC(kSrc);
  if (b == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pBindCtx");
    return uFalse;
  }
  if (b->bindId == 0) {
    SIP_REG_MIN(kSrc, "SipRegBindId is invalid");
    return uFalse;
  }
  if (aor == nullptr || aor[0] == '\0') {
    SIP_REG_DEB2(kSrc, "%s is NULL or null value", "aor");
    return uFalse;
  }
  if (pContactVal == nullptr || canContact == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", pContactVal == nullptr ? "pContactVal" : "canContact");
    return uFalse;
  }
  if (msgId == 0) {
    SIP_REG_MIN(kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (trsId == 0) {
    SIP_REG_MIN(kSrc, "SipTrsId is invalid");
    return uFalse;
  }
  SipRegEntity* ent = SipRegEntity::sInstance;
  if (ent == nullptr) return uFalse;

  SipMsgHdrValue raw = {nullptr, 0};
  // The raw Contact is read before sipRegReadContactText removes expires, so the flag checks see
  // every parameter.
  if (sipMsgGetHdrValue(msgId, "Contact", &raw, 0) != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipMsgGetHdrValue(Contact)");
    return uFalse;
  }
  SIP_REG_INFO(kSrc, "orig Contact(%.*s/%d)", static_cast<int>(raw.mLength), raw.mValue,
               static_cast<int>(raw.mLength));
  xui32 flag = 0;
  if (sContains(raw.mValue, raw.mLength, "comp=sigcomp")) flag |= SIP_REG_CONTACT_SIGCOMP;
  if (sContains(raw.mValue, raw.mLength, "reg-id")) flag |= SIP_REG_CONTACT_REGID;
  if (sContains(raw.mValue, raw.mLength, "sip.instance")) flag |= SIP_REG_CONTACT_SIPINSTANCE;
  if (sContains(raw.mValue, raw.mLength, "deviceID")) flag |= SIP_REG_CONTACT_DEVICEID;

  SipContactValue cv;
  memset(&cv, 0, sizeof(cv));
  if (sipMsgGetValue(msgId, sipMsgPDU_Contact, &cv, sizeof(cv), 0) != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipMsgGetValue(sipMsgPDU_Contact)");
    return uFalse;
  }
  // This flag later decides whether sipRegGetBindingInfo reports the quality value.
  if (cv.bit_mask & SipContactValue_q_present) flag |= SIP_REG_CONTACT_Q;
  char contact[SIP_REG_CONTACT_LEN];
  if (sipRegReadContactText(msgId, contact, nullptr) != uTrue) return uFalse;

  SipMsgHdrValue from = {nullptr, 0}, callId = {nullptr, 0}, ua = {nullptr, 0};
  if (sipMsgGetHdrValue(msgId, "From", &from, 0) != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipMsgGetHdrValue(From)");
    return uFalse;
  }
  if (sipMsgGetHdrValue(msgId, "Call-ID", &callId, 0) != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipMsgGetHdrValue(Call-ID)");
    return uFalse;
  }
  SipCSeqValue cseq;
  memset(&cseq, 0, sizeof(cseq));
  if (sipMsgGetValue(msgId, sipMsgPDU_CSeq, &cseq, sizeof(cseq), 0) != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipMsgGetValue(CSeq)");
    return uFalse;
  }
  // User-Agent is optional; without it uaInfo is stored as an empty text.
  const bool hasUa = sipMsgGetHdrValue(msgId, "User-Agent", &ua, 0) == sipRtn_OK;
  if (!hasUa) SIP_REG_INFO(kSrc, "no sipMsgGetHdrValue(User-Agent)");
  const Boolean gruu = sipRegCheckPrmFromHeader(msgId, "Supported", "gruu");

  // Each text is cut to its buffer, so a Call-ID longer than SIP_REG_URI_LEN - 1 is stored cut.
  char fromText[SIP_REG_URI_LEN], callIdText[SIP_REG_URI_LEN], uaText[SIP_REG_UA_LEN];
  sCopyRaw(fromText, sizeof(fromText), from);
  sCopyRaw(callIdText, sizeof(callIdText), callId);
  uaText[0] = '\0';
  if (hasUa) sCopyRaw(uaText, sizeof(uaText), ua);
  const bool hasPrid = prid != nullptr && prid[0] != '\0';
  if (SIP_REG_ON(L_INFO)) {
    SIP_REG_INFO(kSrc, "================ binding init data ===================");
    SIP_REG_INFO(kSrc, "-bindId(0x%lx)", b->bindId);
    SIP_REG_INFO(kSrc, "-clustId(%d)", b->clustId);
    SIP_REG_INFO(kSrc, "-instId(%d)", b->instId);
    SIP_REG_INFO(kSrc, "-aor(%s)", aor);
    SIP_REG_INFO(kSrc, "-canContact(%s)", canContact[0] != '\0' ? canContact : "null");
    SIP_REG_INFO(kSrc, "-contact(%s)", contact);
    SIP_REG_INFO(kSrc, "-contactInfo(0x%x)", flag);
    SIP_REG_INFO(kSrc, "-qval(%3.2f)", static_cast<double>(pContactVal->mQ));
    SIP_REG_INFO(kSrc, "-from(%s)", fromText);
    SIP_REG_INFO(kSrc, "-callId(%s)", callIdText);
    SIP_REG_INFO(kSrc, "-cseq(%d)", static_cast<int>(cseq.mCount));
    SIP_REG_INFO(kSrc, "-uaInfo(%s)", hasUa ? uaText : "null");
    SIP_REG_INFO(kSrc, "-prid(%s)", hasPrid ? prid : "null");
    SIP_REG_INFO(kSrc, "-usePrid(%s)", sipRegBoolStr(usePrid));
    SIP_REG_INFO(kSrc, "-trsId(%d)", static_cast<int>(trsId));
    SIP_REG_INFO(kSrc, "-gruuSupport(%s)", sipRegBoolStr(gruu));
  }

  sipCopyText(b->aor, sizeof(b->aor), aor);
  sipCopyText(b->canContact, sizeof(b->canContact), canContact);
  sipCopyField(b->contact, contact);
  b->contactInfoFlag = flag;
  b->qval = pContactVal->mQ;
  sipCopyField(b->fromUri, fromText);
  sipCopyField(b->sipCallId, callIdText);
  b->cseq = cseq.mCount;
  sipCopyField(b->uaInfo, uaText);
  // With no PRID given the row's prid is left as it was.
  if (hasPrid) sipCopyText(b->prid, sizeof(b->prid), prid);
  b->flags.usePrid = usePrid == uTrue ? 1 : 0;
  b->flags.isGruuSupport = gruu == uTrue ? 1 : 0;
  gettimeofday(&b->timeInfo.initRegiTime, nullptr);
  b->reqTrsId = trsId;
  b->bindState = sipRegBindState_Null;
  // The expiry limits are copied from the running parameters, so a later sipRegSetRegParm does not
  // reach this binding.
  b->defaultRegiExpires = ent->mRcParm.mDefaultRegiExpires;
  b->minRegiExpires = ent->mRcParm.mMinRegiExpires;
  b->maxRegiExpires = ent->mRcParm.mMaxRegiExpires;

  // Path headers are joined with ", ". Example: "<sip:p1>" and "<sip:p2>" give "<sip:p1>,
  // <sip:p2>". A header that cannot be read is skipped.
  xui32 pathCnt = 0;
  if (ent->mRcParm.mSupportPath == uTrue && sipMsgGetHdrValueCount(msgId, "Path", &pathCnt) == sipRtn_OK &&
      pathCnt > 0) {
    SIP_REG_DEB3(kSrc, "bindId:0x%lx) pathCnt:%d", b->bindId, static_cast<int>(pathCnt));
    char path[SIP_REG_PATH_LEN];
    xui32 used = 0;
    bool over = false;
    for (xui32 i = 0; i < pathCnt && !over; ++i) {
      SipMsgHdrValue pv = {nullptr, 0};
      if (sipMsgGetHdrValue(msgId, "Path", &pv, i) != sipRtn_OK || pv.mValue == nullptr) continue;
      const xui32 sep = used > 0 ? 2 : 0;
      // The sum is widened so it cannot wrap, and equality counts as overflow to leave room for
      // the terminator. On overflow, used holds the size that would have been needed, and the
      // whole init fails.
      if (static_cast<xui64>(used) + sep + pv.mLength >= sizeof(path)) {
        used += sep + pv.mLength;
        over = true;
        break;
      }
      if (sep) memcpy(path + used, ", ", 2);
      memcpy(path + used + sep, pv.mValue, pv.mLength);
      used += sep + pv.mLength;
    }
    if (over) {
      SIP_REG_MIN(kSrc, "bindId:0x%lx) path list size(%d) is more than buffer size(%d)", b->bindId,
                  static_cast<int>(used), static_cast<int>(SIP_REG_PATH_LEN));
      return uFalse;
    }
    path[used] = '\0';
    sipCopyField(b->pathList, path);
    SIP_REG_INFO(kSrc, "bindId:0x%lx) path list (%s)", b->bindId, path);
  }

  // The binding is entered under its own AOR text as stored. If that fails, the filled fields stay
  // but uFalse is returned.
  if (sipRegInsertAorHash(b->bindId, b->aor, b->clustId) != uTrue) {
    SIP_REG_MAJ(kSrc, "bindId:0x%lx) FAIL sipRegInsertAorHash(aor[%s])", b->bindId, aor);
    return uFalse;
  }
  return uTrue;
}
