// Feature-Caps: the getter of the four known indicators and the setter of a
// TRF or loopback indicator.
#include <cstdio>
#include <cstring>

#include "BcmLog.h"
#include "BcmSipHdr.h"
#include "BcmSipHdrCom.h"

namespace {

const char* const kSrc = "BcmSipHdrFeaCaps";
const char* const kHdr = "Feature-Caps";
// Every output buffer is taken to be this many bytes long; makeStr writes at most one byte less,
// plus a NUL.
constexpr xui32 kOutLen = sizeof(CscfURI);

// The iotl text of IotlValue 1 to 5; null for any other value.
const char* sIotl(BcmIotlValue v) {
  switch (v) {
    case homea_homeb: return "homeA-homeB";
    case homeb_visitedb: return "homeB-visitedB";
    case visiteda_homea: return "visitedA-homeA";
    case homea_visiteda: return "homeA-visitedA";
    case visiteda_homeb: return "visitedA-homeB";
    default: return nullptr;
  }
}

inline bool sGiven(const char* t) { return t != nullptr && t[0] != '\0'; }

}  // namespace

Boolean bcmSipMsgGetFeatureCaps(SipMsgId msgId, char* TrfUrl, char* LoopBackUri, char* VisitedUri,
                                char* micsiUri) {
  static const char* const kFn = "bcmSipMsgGetFeatureCaps";
  SipMsgHdrValue hdr;
  // Any result other than OK, including an absent header, returns uTrue and leaves all four
  // outputs as the caller set them.
  if (bcmSipHdrGet(msgId, kHdr, &hdr) != sipRtn_OK) return uTrue;
  // The table is indexed by choice - 1 below, so its order must follow the choice numbers,
  // starting at loopback.
  char* outs[] = {LoopBackUri, TrfUrl, VisitedUri, micsiUri};
  for (char* o : outs) {
    if (o != nullptr) o[0] = '\0';
  }
  void* decoded = nullptr;
  if (bcmSipHdrDecode(kFn, kHdr, BCM_TFeatureCapsValue_PDU, hdr, &decoded) != uTrue) return uFalse;
  const auto* v = static_cast<const BCM_TFeatureCapsValue*>(decoded);
  if (v == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : pUserPtr is NULL", kFn);
    return uFalse;
  }
  for (const BCM_TFeaCapsPrmList_* n = v->mTFeaCapsPrmList; n != nullptr; n = n->next) {
    xui16 c = n->value.choice;
    // Choices outside the loopback..micsi range are logged and skipped rather than used as an
    // index.
    if (c < BCM_TFeaCapsPrm_mloopback_chosen || c > BCM_TFeaCapsPrm_micsi_chosen) {
      BCM_LOG(L_DEB0, kSrc, "<%s> : unknown choice(%u)", kFn, static_cast<xui32>(c));
      continue;
    }
    char* out = outs[c - 1];
    if (out == nullptr) continue;
    // Every choice is a generic value at the same place of the union.
    makeStr(&n->value.u.mloopback, out, kOutLen);
    switch (c) {
      case BCM_TFeaCapsPrm_mloopback_chosen: BCM_LOG(L_MIN, kSrc, "loopBack = %s", out); break;
      case BCM_TFeaCapsPrm_mtrf_chosen: BCM_LOG(L_MIN, kSrc, "Trf = %s", out); break;
      case BCM_TFeaCapsPrm_mvisited_chosen: BCM_LOG(L_MIN, kSrc, "VisitedUri = %s", out); break;
      default: BCM_LOG(L_MIN, kSrc, "micsiUri = %s", out); break;
    }
  }
  return uTrue;
}

Boolean bcmSipMsgSetFeatureCaps(SipMsgId msgId, const char* pTrf, const char* pVisited,
                                const char* pLoopback, BcmIotlValue IotlValue) {
  static const char* const kFn = "bcmSipMsgSetFeatureCaps";
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, pTrf, "pTrf") != uTrue) return uFalse;
  int len = -1;
  // A given loopback text wins: the trf, visited and iotl arguments are then neither checked nor
  // written, though pTrf must still be non-null.
  if (sGiven(pLoopback)) {
    if (bcmSipHdrCheckValue(kFn, "pLoopback", pLoopback, uTrue) != uTrue) return uFalse;
    len = bcmSipHdrCompose(kFn, "*;+g.3gpp.loopback=\"%s\"", pLoopback);
  } else {
    if (bcmSipHdrCheckValue(kFn, "pTrf", pTrf, uTrue) != uTrue ||
        bcmSipHdrCheckValue(kFn, "pVisited", pVisited, uTrue) != uTrue) {
      return uFalse;
    }
    const char* iotl = sIotl(IotlValue);
    // A pTrf that contains "sip:" anywhere is taken as a whole URI and written as is, with no iotl
    // added.
    if (strstr(pTrf, "sip:") != nullptr) {
      len = bcmSipHdrCompose(kFn, "*;+g.3gpp.trf=\"%s\"", pTrf);
    } else if (iotl != nullptr) {
      // Example: pTrf "t1" with homea_homeb gives *;+g.3gpp.trf="<sip:t1;lr;iotl=homeA-homeB>".
      len = bcmSipHdrCompose(kFn, "*;+g.3gpp.trf=\"<sip:%s;lr;iotl=%s>\"", pTrf, iotl);
    } else {
      len = bcmSipHdrCompose(kFn, "*;+g.3gpp.trf=\"<sip:%s>\"", pTrf);
    }
    // The home-visited parameter is added only on the trf path, and only when pVisited is
    // non-empty.
    if (sGiven(pVisited)) bcmSipHdrAppend(kFn, &len, ";+g.3gpp.home-visited=\"<%s>\"", pVisited);
  }
  if (len < 0) return uFalse;
  return bcmSipHdrAdd(kFn, msgId, kHdr, static_cast<xui32>(len));
}
