// P-Charging-Function-Addresses and P-Charging-Vector: getters and setters.
#include <cstdio>
#include <cstring>

#include "BcmLog.h"
#include "BcmSipHdr.h"
#include "BcmSipHdrCom.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "BcmSipHdrChrg";
const char* const kAddrHdr = "P-Charging-Function-Addresses";
const char* const kVecHdr = "P-Charging-Vector";

// A field of a caller's record within its size (it may lack its NUL).
inline int sLen(const CscfURI& f) { return static_cast<int>(strnlen(f, sizeof(f))); }

// Null and empty texts both count as not given, so the vector setter leaves that parameter out
// entirely rather than writing it with an empty value.
inline bool sGiven(const char* t) { return t != nullptr && t[0] != '\0'; }

void sLogGetFail(const char* fn, SipMsgId msgId, const char* hdr, SipRtn rtn) {
  BCM_LOG(L_MIN, kSrc, "<%s>:  MsgId(%lu) Get Hdr(%s) fail. err(%u:%s)", fn,
          static_cast<unsigned long>(msgId), hdr, static_cast<xui32>(rtn), STR_SipRtn(rtn));
}

// A ccf or ecf value into the primary field when it is still empty, else the
// secondary; false when both are taken.
bool sFill(const BCM_GenVal& v, CscfURI& pri, CscfURI& sec) {
  // The target is the secondary field whenever the primary already holds text. Example: for ccf
  // values a, b and c, a lands in the primary, b in the secondary, and c finds both taken and
  // returns false.
  CscfURI& to = pri[0] == '\0' ? pri : sec;
  if (to[0] != '\0') return false;
  makeStr(&v, to, sizeof(to));
  return true;
}

}  // namespace

Boolean bcmSipMsgSetPChrgFnAddr(SipMsgId msgId, const CscfChrgAddr* pAddr) {
  static const char* const kFn = "bcmSipMsgSetPChrgFnAddr";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, pAddr, "pAddr") != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  // Each entry ties one of the caller's four fields to the parameter name written into the header
  // and to the argument name used in the check's log line. The table order, event functions before
  // collection functions, is the order of the parameters in the header text.
  struct Part {
    const CscfURI& mField;
    const char* mName;
    const char* mArg;
  };
  const Part parts[] = {
      {pAddr->mPriEvtChrgFnc, "ecf", "mPriEvtChrgFnc"},
      {pAddr->mSecEvtChrgFnc, "ecf", "mSecEvtChrgFnc"},
      {pAddr->mPriChrgCollFnc, "ccf", "mPriChrgCollFnc"},
      {pAddr->mSecChrgCollFnc, "ccf", "mSecChrgCollFnc"},
  };
  // Starting at zero means the first present field is written without a leading ";". With all four
  // fields empty nothing is appended, and a value of length 0 is passed on to bcmSipHdrAdd.
  int len = 0;
  bcmSipMsgBuff[0] = '\0';
  for (const Part& p : parts) {
    if (p.mField[0] == '\0') continue;
    // Fields are checked as unquoted text and only within their own size. One bad field refuses
    // the whole header, and nothing is added.
    if (bcmSipHdrCheckValue(kFn, p.mArg, p.mField, uFalse, sizeof(p.mField)) != uTrue) {
      return uFalse;
    }
    // The precision from sLen keeps the read inside the field. Example: primary ecf "e1" and
    // primary ccf "c1" give "ecf=e1;ccf=c1". Once an append overflows, len is -1 and later appends
    // keep it at -1.
    bcmSipHdrAppend(kFn, &len, "%s%s=%.*s", len == 0 ? "" : ";", p.mName, sLen(p.mField), p.mField);
  }
  if (len < 0) return uFalse;
  if (bcmSipHdrAdd(kFn, msgId, kAddrHdr, static_cast<xui32>(len)) != uTrue) return uFalse;
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmSipMsgGetPChrgFnAddr(SipMsgId msgId, CscfChrgAddr* pAddr) {
  static const char* const kFn = "bcmSipMsgGetPChrgFnAddr";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, pAddr, "pAddr") != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  SipMsgHdrValue hdr;
  SipRtn rtn = bcmSipHdrGet(msgId, kAddrHdr, &hdr);
  // Unlike the vector getter, an absent header makes this getter return uFalse, logged only at
  // DEB0.
  if (rtn == sipRtn_NotExist) {
    BCM_LOG(L_DEB0, kSrc, "<%s> : MsgId(%lu:%lx) Get Hdr(%s) NotExist", kFn,
            static_cast<unsigned long>(msgId), static_cast<unsigned long>(msgId), kAddrHdr);
    return uFalse;
  }
  if (rtn != sipRtn_OK) {
    sLogGetFail(kFn, msgId, kAddrHdr, rtn);
    return uFalse;
  }
  BCM_LOG(L_DEB0, kSrc, "<%s> : MsgId(%lu:%lx) Get Hdr(%s) Value(%.*s)", kFn,
          static_cast<unsigned long>(msgId), static_cast<unsigned long>(msgId), kAddrHdr,
          static_cast<int>(hdr.mLength), hdr.mValue);
  // The four fields are cleared only once the header was read. An absent or unreadable header
  // leaves the caller's record as it was, while a value that then fails to decode leaves all four
  // empty.
  pAddr->mPriEvtChrgFnc[0] = '\0';
  pAddr->mSecEvtChrgFnc[0] = '\0';
  pAddr->mPriChrgCollFnc[0] = '\0';
  pAddr->mSecChrgCollFnc[0] = '\0';
  void* decoded = nullptr;
  if (bcmSipHdrDecode(kFn, kAddrHdr, BCM_PChargingFnAddrValue_PDU, hdr, &decoded) != uTrue) {
    return uFalse;
  }
  // The decoded result is a pointer to the head of the parameter list, and the parameters are
  // visited in header order.
  for (const BCM_PChargingFnAddrValue_* n = *static_cast<BCM_PChargingFnAddrValue_**>(decoded);
       n != nullptr; n = n->next) {
    const BCM_ChargeAddrPrm& p = n->value;
    // Example: "ccf=c1;ecf=e1;ccf=c2;ccf=c3" leaves mPriChrgCollFnc c1, mSecChrgCollFnc c2 and
    // mPriEvtChrgFnc e1, while c3 shows up only in a DEB0 line.
    if (p.choice == BCM_ChargeAddrPrm_mCcfPrm_chosen) {
      if (!sFill(p.u.mCcfPrm, pAddr->mPriChrgCollFnc, pAddr->mSecChrgCollFnc)) {
        BCM_LOG(L_DEB0, kSrc, "<%s> : CCF is ignored", kFn);
      }
    } else if (p.choice == BCM_ChargeAddrPrm_mEcfPrm_chosen) {
      if (!sFill(p.u.mEcfPrm, pAddr->mPriEvtChrgFnc, pAddr->mSecEvtChrgFnc)) {
        BCM_LOG(L_DEB0, kSrc, "<%s> : ECF is ignored", kFn);
      }
    } else {
      BCM_LOG(L_DEB0, kSrc, "<%s> : unknown choice(%u)", kFn, static_cast<xui32>(p.choice));
    }
  }
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmSipMsgSetPChrgVector(SipMsgId msgId, const char* pICID, const char* pICIDAddr,
                                const char* pOrigIOI, const char* pTermIOI, const char* pCha) {
  static const char* const kFn = "bcmSipMsgSetPChrgVector";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, pICID, "pICID") != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  // The ICID, both IOIs and cha are written inside double quotes, so they may hold
  // backslash-escaped quotes. icid-generated-at is written bare, so any double quote in pICIDAddr
  // refuses the call.
  if (bcmSipHdrCheckValue(kFn, "pICID", pICID, uTrue) != uTrue ||
      bcmSipHdrCheckValue(kFn, "pICIDAddr", pICIDAddr, uFalse) != uTrue ||
      bcmSipHdrCheckValue(kFn, "pOrigIOI", pOrigIOI, uTrue) != uTrue ||
      bcmSipHdrCheckValue(kFn, "pTermIOI", pTermIOI, uTrue) != uTrue ||
      bcmSipHdrCheckValue(kFn, "pCha", pCha, uTrue) != uTrue) {
    return uFalse;
  }
  // Example: pICID "x1", pOrigIOI "o1" and the rest null give icid-value="x1";orig-ioi="o1". The
  // order of the parameters is fixed by these lines, not by the caller.
  int len = bcmSipHdrCompose(kFn, "icid-value=\"%s\"", pICID);
  if (sGiven(pICIDAddr)) bcmSipHdrAppend(kFn, &len, ";icid-generated-at=%s", pICIDAddr);
  if (sGiven(pOrigIOI)) bcmSipHdrAppend(kFn, &len, ";orig-ioi=\"%s\"", pOrigIOI);
  if (sGiven(pTermIOI)) bcmSipHdrAppend(kFn, &len, ";term-ioi=\"%s\"", pTermIOI);
  if (sGiven(pCha)) bcmSipHdrAppend(kFn, &len, ";cha=\"%s\"", pCha);
  if (len < 0) return uFalse;
  if (bcmSipHdrAdd(kFn, msgId, kVecHdr, static_cast<xui32>(len)) != uTrue) return uFalse;
  BCM_END(kSrc, kFn);
  return uTrue;
}

Boolean bcmSipMsgGetPChrgVector(SipMsgId msgId, CscfICID* pICID, CscfName* pICIDAddr,
                                CscfIOI* pOrigIOI, CscfIOI* pTermIOI, CscfChaParm* pChaParm) {
  static const char* const kFn = "bcmSipMsgGetPChrgVector";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  SipMsgHdrValue hdr;
  SipRtn rtn = bcmSipHdrGet(msgId, kVecHdr, &hdr);
  // An absent header is not an error here; it goes on to the debug line and then returns uTrue.
  if (rtn != sipRtn_OK && rtn != sipRtn_NotExist) {
    sLogGetFail(kFn, msgId, kVecHdr, rtn);
    return uFalse;
  }
  // When the header is absent, bcmSipHdrGet leaves the value null and the length 0, hence the
  // empty text in its place.
  BCM_LOG(L_DEB0, kSrc, "<%s> : MsgId(%lu:%lx) Get Hdr(%s) Value(%.*s)", kFn,
          static_cast<unsigned long>(msgId), static_cast<unsigned long>(msgId), kVecHdr,
          static_cast<int>(hdr.mLength), hdr.mValue != nullptr ? hdr.mValue : "");
  // The outputs are not touched in this case, so a caller cannot tell an absent header from the
  // result alone and should preset its fields.
  if (rtn == sipRtn_NotExist) {
    BCM_END(kSrc, kFn);
    return uTrue;
  }
  if (pICID != nullptr) (*pICID)[0] = '\0';
  if (pICIDAddr != nullptr) (*pICIDAddr)[0] = '\0';
  if (pOrigIOI != nullptr) (*pOrigIOI)[0] = '\0';
  if (pTermIOI != nullptr) (*pTermIOI)[0] = '\0';
  if (pChaParm != nullptr) (*pChaParm)[0] = '\0';
  void* decoded = nullptr;
  if (bcmSipHdrDecode(kFn, kVecHdr, BCM_PChargingVectorValue_PDU, hdr, &decoded) != uTrue) {
    return uFalse;
  }
  // This PDU decodes to the value structure itself, unlike the function-address getter, which
  // reads its result as a pointer to a list head.
  const auto* v = static_cast<const BCM_PChargingVectorValue*>(decoded);
  if (v == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : pUserPtr is NULL", kFn);
    return uFalse;
  }
  if (pICID != nullptr) makeStr(&v->mIcidVal, *pICID, sizeof(*pICID));
  // The parameter list is read only when its presence bit is set; otherwise only the ICID is
  // filled.
  if ((v->bit_mask & BCM_PChargingVectorValue_mPChgVecPrmList_present) != 0) {
    for (const BCM_PChgVecPrmList_* n = v->mPChgVecPrmList; n != nullptr; n = n->next) {
      const BCM_PChgVecPrm& p = n->value;
      // Each parameter overwrites its output, so when one appears twice the caller gets the later
      // one.
      switch (p.choice) {
        case BCM_PChgVecPrm_mIcidGenAddr_chosen:
          if (pICIDAddr != nullptr) makeStr(&p.u.mIcidGenAddr, *pICIDAddr, sizeof(*pICIDAddr));
          break;
        case BCM_PChgVecPrm_mOrigIoi_chosen:
          if (pOrigIOI != nullptr) makeStr(&p.u.mOrigIoi, *pOrigIOI, sizeof(*pOrigIOI));
          break;
        case BCM_PChgVecPrm_mTermIoi_chosen:
          if (pTermIOI != nullptr) makeStr(&p.u.mTermIoi, *pTermIOI, sizeof(*pTermIOI));
          break;
        case BCM_PChgVecPrm_mChaParm_chosen:
          if (pChaParm != nullptr) makeStr(&p.u.mChaParm, *pChaParm, sizeof(*pChaParm));
          break;
        default:
          BCM_LOG(L_DEB0, kSrc, "<%s> : unknown choice(%u)", kFn, static_cast<xui32>(p.choice));
          break;
      }
    }
  }
  BCM_END(kSrc, kFn);
  return uTrue;
}
