// P-Visited-Network-ID: the setter of the visited network id and its getter.
#include <cstdio>
#include <cstring>

#include "BcmLog.h"
#include "BcmSipHdr.h"
#include "BcmSipHdrCom.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "BcmSipHdrVnid";
const char* const kHdr = "P-Visited-Network-ID";

}  // namespace

// Adds P-Visited-Network-ID with pVNID in double quotes: visited.example becomes
// "visited.example". The value is checked before it is composed, and the composed length is what
// bcmSipHdrAdd receives; a negative length stops before anything is added.
Boolean bcmSipMsgSetPVisitNetID(SipMsgId msgId, const char* pVNID) {
  static const char* const kFn = "bcmSipMsgSetPVisitNetID";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, pVNID, "pVNID") != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  if (bcmSipHdrCheckValue(kFn, "pVNID", pVNID, uTrue) != uTrue) return uFalse;
  int len = bcmSipHdrCompose(kFn, "\"%s\"", pVNID);
  if (len < 0) return uFalse;
  if (bcmSipHdrAdd(kFn, msgId, kHdr, static_cast<xui32>(len)) != uTrue) return uFalse;
  BCM_END(kSrc, kFn);
  return uTrue;
}

// Reads the first P-Visited-Network-ID value into *pVNID as token or quoted text, cut to fit the
// buffer. An absent header returns uTrue with *pVNID untouched; a read error, failed decode, empty
// result or unknown form returns uFalse.
Boolean bcmSipMsgGetPVisitNetID(SipMsgId msgId, CscfVNID* pVNID) {
  static const char* const kFn = "bcmSipMsgGetPVisitNetID";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, pVNID, "pVNID") != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  SipMsgHdrValue hdr;
  SipRtn rtn = bcmSipHdrGet(msgId, kHdr, &hdr);
  if (rtn != sipRtn_OK && rtn != sipRtn_NotExist) {
    BCM_LOG(L_MIN, kSrc, "<%s>:  MsgId(%lu) Get Hdr(%s) fail. err(%u:%s)", kFn,
            static_cast<unsigned long>(msgId), kHdr, static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  BCM_LOG(L_DEB0, kSrc, "<%s> : MsgId(%lu:%lx) Get Hdr(%s) Value(%.*s)", kFn,
          static_cast<unsigned long>(msgId), static_cast<unsigned long>(msgId), kHdr,
          static_cast<int>(hdr.mLength), hdr.mValue != nullptr ? hdr.mValue : "");
  if (rtn == sipRtn_NotExist) {
    BCM_END(kSrc, kFn);
    return uTrue;
  }
  (*pVNID)[0] = '\0';
  void* decoded = nullptr;
  if (bcmSipHdrDecode(kFn, kHdr, BCM_PVisitNetIDValue_PDU, hdr, &decoded) != uTrue) return uFalse;
  const BCM_PVisitNetIDValue_* first =
      decoded != nullptr ? *static_cast<BCM_PVisitNetIDValue_**>(decoded) : nullptr;
  if (first == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : pUserPtr is NULL", kFn);
    return uFalse;
  }
  const BCM_VNetworkSpec& network = first->value;
  if (network.choice == BCM_VNetworkSpec_mToken_chosen) {
    snprintf(*pVNID, sizeof(*pVNID), "%s", network.u.mToken);
  } else if (network.choice == BCM_VNetworkSpec_mQStr_chosen) {
    // makeStr is bounded by the size of CscfVNID, like the token copy above.
    makeStr(&network.u.mQStr, *pVNID, sizeof(*pVNID));
  } else {
    BCM_LOG(L_MIN, kSrc, "<%s> : unknown choice(%u)", kFn, static_cast<xui32>(network.choice));
    return uFalse;
  }
  BCM_END(kSrc, kFn);
  return uTrue;
}
