// Context token, application-server Route and call-context information.
#include "BcmCtx.h"

#include <cstdio>
#include <cstring>

#include "BcmEvt.h"
#include "BcmIcscfCTX.h"
#include "BcmLog.h"
#include "BcmMain.h"
#include "BcmPcscfCTX.h"
#include "BcmScscfCTX.h"
#include "CscfComENUM.h"
#include "BcmText.h"
#include "SipMsgApi.h"
#include "SipUtil.h"

namespace {

// Every log line of this file carries this source name.
const char* const kSrc = "BcmCtx";
// Size of both the canonical URI and the finished Route in bcmSipMsgSetRoute4AS. A Route is its
// canonical URI plus ten characters ("<", ";lr;", the four-letter mark and ">"), so a canonical
// URI of more than 245 characters cannot become a Route.
constexpr xui32 kUriBuffLen = 256;
constexpr xui32 kAsDomainMax = 64;    // characters of a bare domain taken as host
constexpr xui32 kSvcInfoMax = 128;    // characters of a service text taken as user part

// A direction as the number stored: records may come from elsewhere and
// hold any value, which the enumeration itself cannot carry.
xi32 sDirValue(const B_bcsmDir* dir) {
  // Callers switch on this number. A value other than originate or terminate reaches their default
  // branch, where it is logged and refused.
  xi32 v;
  memcpy(&v, dir, sizeof(v));
  return v;
}

// The leg word of a direction and leg kind; null for another direction.
const char* sLegWord(xi32 dir, Boolean svcLeg) {
  // Each word is exactly four characters: bcmSipMsgMakeUserInfo copies four bytes of it without a
  // terminator, and bcmSipMsgAnalyzeUserInfo's table maps the same four words back.
  const bool svc = svcLeg == uTrue;
  switch (dir) {
    case BCSM_DIR_originate:
      return svc ? "svco" : "ORIG";
    case BCSM_DIR_terminate:
      return svc ? "svct" : "TERM";
    default:
      return nullptr;
  }
}

}  // namespace

Boolean bcmSipMsgMakeUserInfo(const BcmUserInfo* pInfo, char* buff, xui32 buffLen) {
  static const char* const fn = "bcmSipMsgMakeUserInfo";
  if (bcmChkNull(kSrc, pInfo, "pInfo") != uTrue || bcmChkNull(kSrc, buff, "buff") != uTrue) return uFalse;
  if (buffLen == 0) {
    BCM_LOG(L_DEB2, kSrc, "%s is zero", "buffLen");
    return uFalse;
  }
  // This check runs before anything is written, so a short buffer is left as it was. 29 bytes hold
  // the 28 characters and the NUL.
  if (buffLen < BCM_USER_INFO_BUFF_LEN) {
    BCM_LOG(L_MIN, kSrc, "<%s> : need more buffer(%u). input(%u)", fn, BCM_USER_INFO_BUFF_LEN, buffLen);
    return uFalse;
  }
  const xi32 dir = sDirValue(&pInfo->mDir);
  const char* word = sLegWord(dir, pInfo->mSvcLeg);
  // An unknown direction is refused here, before the first character goes into buff.
  if (word == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : unknown direction(%u)", fn, static_cast<xui32>(dir));
    return uFalse;
  }
  // "v%02xi%02x%s%016lx%02x": every field has its full width (cluster,
  // instance and leg id are bytes, the word four characters), so the token
  // is always BCM_USER_INFO_LEN characters. Every forwarded request and
  // Record-Route makes one: written directly, without a printf format parse.
  char* p = buff;
  *p++ = 'v';
  // The cluster comes from the context id itself, not from a field of pInfo. For the id
  // 0x4402123400000005 in the header's example it is 01, at positions 1-2.
  p = bcmHexDigits(p, bcmUtilGetClustId(pInfo->mBcsmId), 2);
  *p++ = 'i';
  p = bcmHexDigits(p, pInfo->mInstId, 2);
  memcpy(p, word, 4);
  p += 4;
  // The full 64-bit id takes positions 10-25 and the service-leg id takes 26-27. The NUL then
  // lands at index 28, the last byte the length check guaranteed.
  p = bcmHexDigits(p, static_cast<unsigned long>(pInfo->mBcsmId), 16);
  p = bcmHexDigits(p, pInfo->mSvcLegId, 2);
  *p = '\0';
  BCM_LOG(L_DEB0, kSrc, "<%s> : UserInfo(%s) bcsmId(%lx:%lu) %s instId(%u) %s", fn, buff,
          static_cast<unsigned long>(pInfo->mBcsmId), static_cast<unsigned long>(pInfo->mBcsmId),
          STR_B_bcsmDir(pInfo->mDir), static_cast<xui32>(pInfo->mInstId),
          pInfo->mSvcLeg == uFalse ? "general" : "service");
  return uTrue;
}

Boolean bcmSipMsgAnalyzeUserInfo(const char* userInfo, BcmUserInfo* pInfo) {
  static const char* const fn = "bcmSipMsgAnalyzeUserInfo";
  if (bcmChkNull(kSrc, userInfo, "userInfo") != uTrue || bcmChkNull(kSrc, pInfo, "pInfo") != uTrue) return uFalse;
  // Read no further than one character past a token.
  if (strnlen(userInfo, BCM_USER_INFO_LEN + 1) != BCM_USER_INFO_LEN) {
    // The precision caps the printed text at 29 characters, the most strnlen looked at, so a long
    // input is not read further here.
    BCM_LOG(L_DEB0, kSrc, "<%s> : (%.*s) is unknown form", fn, static_cast<int>(BCM_USER_INFO_LEN + 1), userInfo);
    return uFalse;
  }
  unsigned int clust = 0, inst = 0, legId = 0;
  unsigned long id = 0;
  char word[5] = {0};
  // Each conversion reads at most its field width, and %4s fills word's four characters plus its
  // NUL. For v01i02ORIG440212340000000500 this gives cluster 1, instance 2, word ORIG, id
  // 0x4402123400000005 and leg id 0.
  const int got = sscanf(userInfo, "v%2xi%2x%4s%16lx%2x", &clust, &inst, word, &id, &legId);
  constexpr int kFields = 5;
  if (got != kFields) {
    BCM_LOG(L_DEB0, kSrc, "<%s> : (%s) is not full matched. (%u) != (%u)", fn, userInfo,
            static_cast<xui32>(got < 0 ? 0 : got), static_cast<xui32>(kFields));
    return uFalse;
  }
  (void)clust;  // the id carries the cluster
  pInfo->mBcsmId = static_cast<BcmBcsmId>(id);
  pInfo->mInstId = static_cast<uint8_t>(inst);
  pInfo->mSvcLegId = static_cast<uint8_t>(legId);
  static const struct {
    const char* mWord;
    B_bcsmDir mDir;
    Boolean mSvcLeg;
  } kWords[] = {{"ORIG", BCSM_DIR_originate, uFalse},
                {"TERM", BCSM_DIR_terminate, uFalse},
                {"svco", BCSM_DIR_originate, uTrue},
                {"svct", BCSM_DIR_terminate, uTrue}};
  // The match is exact and case-sensitive, so "orig" or "Orig" counts as an unknown type.
  bool known = false;
  for (const auto& w : kWords) {
    if (strcmp(word, w.mWord) != 0) continue;
    pInfo->mDir = w.mDir;
    pInfo->mSvcLeg = w.mSvcLeg;
    known = true;
    break;
  }
  if (!known) {
    BCM_LOG(L_DEB0, kSrc, "<%s> : (%s) is unknown type(%s)", fn, userInfo, word);
    return uFalse;
  }
  BCM_LOG(L_DEB0, kSrc, "<%s> : UserInfo(%s) bcsmId(%lx:%lu) %s instId(%u) %s svcLegId(%u)", fn, userInfo,
          static_cast<unsigned long>(pInfo->mBcsmId), static_cast<unsigned long>(pInfo->mBcsmId),
          STR_B_bcsmDir(pInfo->mDir), static_cast<xui32>(pInfo->mInstId),
          pInfo->mSvcLeg == uFalse ? "general" : "service", static_cast<xui32>(pInfo->mSvcLegId));
  return uTrue;
}

Boolean bcmSipMsgSetRoute4AS(SipMsgId msgId, const BcsmCtx_* pCtx, const char* asUri, const char* svcInfo) {
  static const char* const fn = "bcmSipMsgSetRoute4AS";
  if (bcmChkNull(kSrc, pCtx, "pCtx") != uTrue || bcmChkNull(kSrc, asUri, "asUri") != uTrue) return uFalse;

  SipUri uri;
  memset(&uri, 0, sizeof(uri));
  SipRtn rtn = sipMsgDecode2SipUri(asUri, static_cast<xui32>(strlen(asUri)), &uri);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_DEB0, kSrc, "<%s> : AS URI(%s) decode fail. err(%u:%s). It may be domain only ", fn, asUri,
            static_cast<xui32>(rtn), STR_SipRtn(rtn));
    // A failed decode may have filled part of uri, so the whole structure is cleared again before
    // the bare-domain form is built.
    memset(&uri, 0, sizeof(uri));
    uri.mScheme = sipUriScheme_sip;
    uri.mAddress.mHost.mType = sipHostType_Domain;
    // The length passed is capped at 64 characters of asUri, so a longer text is cut there as the
    // host.
    bcmCopyText(uri.mAddress.mHost.mValue, sizeof(uri.mAddress.mHost.mValue), asUri,
                static_cast<xui32>(strnlen(asUri, kAsDomainMax)));
  }
  // This is written into the user part whichever way uri was built, decoded or bare domain.
  if (svcInfo != nullptr && svcInfo[0] != '\0') {
    bcmCopyText(uri.mUserInfo, sizeof(uri.mUserInfo), svcInfo, static_cast<xui32>(strnlen(svcInfo, kSvcInfoMax)));
  }
  // Every flag of bit_mask is cleared before encoding, for both kinds of URI.
  uri.bit_mask = 0;
  char canon[kUriBuffLen];
  xui32 canonLen = 0;
  rtn = sipMsgEncodeSipUri2Canonical(&uri, canon, sizeof(canon), &canonLen, uTrue);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : EncodeURI(%s) fail.  err(%u:%s)", fn, asUri, static_cast<xui32>(rtn),
            STR_SipRtn(rtn));
    return uFalse;
  }
  const char* mark = nullptr;
  const xi32 dir = sDirValue(&pCtx->mBcsmDir);
  switch (dir) {
    case BCSM_DIR_originate:
      mark = "orig";
      break;
    case BCSM_DIR_terminate:
      mark = "term";
      break;
    default:
      BCM_LOG(L_MIN, kSrc, "<%s> : Invalid dir(%u) %s", fn, static_cast<xui32>(dir), STR_BcsmCtx(pCtx));
      return uFalse;
  }
  char route[kUriBuffLen];
  // n is the canonical length plus ten. A 250-character canonical URI gives n = 260, which is not
  // below 256, so the message gets no Route and the function returns uFalse.
  const int n = snprintf(route, sizeof(route), "<%s;lr;%s>", canon, mark);
  // A cut Route would send the request elsewhere: refuse it whole.
  rtn = n > 0 && static_cast<xui32>(n) < sizeof(route) ? sipRtn_OK : sipRtn_BuffOverflow;
  if (rtn == sipRtn_OK) {
    SipMsgHdrValue v = {route, static_cast<xui32>(n)};
    rtn = sipMsgAddHdrValue(msgId, "Route", v, uFalse);
  }
  // One log line serves both an overflowing Route and a refusal by sipMsgAddHdrValue. In the
  // overflow case route holds the text as snprintf cut it.
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Add AS URI(%s) fail. err(%u:%s)", fn, route, static_cast<xui32>(rtn),
            STR_SipRtn(rtn));
    return uFalse;
  }
  BCM_LOG(L_DEB2, kSrc, "<%s> : %s Add Route AS URI %s OK", fn, STR_BcmBcsmId(pCtx->mCtxId), route);
  return uTrue;
}

namespace {

// The call record of an S-CSCF or I-CSCF store; role names its texts.
template <class Rec, class Store>
Boolean sOtherRoleCall(Store* store, const char* role, xui32 clust, xi32 uid, BcmCtxInfo* pInfo) {
  // The static is named after the public function, so the log lines of every role carry the same
  // function name.
  static const char* const fn = "bcmCtxGetInfo";
  // The store and its call table are both checked, so a store whose call table is not set up is
  // reported like a missing store.
  if (store == nullptr || store->mCallMgr == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : BCM_%s_CTX_MGR is not initialized", fn, role);
    return uFalse;
  }
  Rec* ctx = nullptr;
  if (store->mCallMgr->mFind(clust, uid, &ctx, nullptr) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : BCM_%s_CALL_CTX->mFind(%u,%u) fail. err(%s)", fn, role, clust,
            static_cast<xui32>(uid), errorData.string);
    return uFalse;
  }
  pInfo->mCallingURI = ctx->mCallingURI;
  pInfo->mCalledURI = ctx->mCalledURI;
  pInfo->mLocalSDP = ctx->mLocalSDP;
  return uTrue;
}

}  // namespace

Boolean bcmCtxGetInfo(BcmBcsmId bcsmId, BcmCtxInfo* pInfo) {
  static const char* const fn = "bcmCtxGetInfo";
  if (bcmChkNull(kSrc, pInfo, "pInfo") != uTrue) return uFalse;
  const B_bcsmType type = bcmUtilGetBcsmType(bcsmId);
  // Only call contexts are looked up; any other context type stops here.
  if (type != BCSM_TYPE_call) {
    BCM_LOG(L_MIN, kSrc, "<%s> : not supported %s", fn, STR_B_bcsmType(type));
    return uFalse;
  }
  const xui32 clust = bcmUtilGetClustId(bcsmId);
  const xi32 uid = bcmUtilGetUId(bcsmId);
  // Without a BcmMain instance the role is SysType_none. It falls to the default branch and is
  // logged as not supported.
  const B_sysType sysType = BcmMain::sInstance != nullptr ? BcmMain::sInstance->mSysType : SysType_none;
  switch (sysType) {
    // The P-CSCF store names its table mCallCtxMgr and its SDP field mLocalSdp. It therefore
    // cannot go through sOtherRoleCall, which expects mCallMgr and mLocalSDP.
    case SysType_pcscf: {
      BcmPcscfCtxMgr* store = BcmPcscfCtxMgr::sInstance;
      if (store == nullptr || store->mCallCtxMgr == nullptr) {
        BCM_LOG(L_MIN, kSrc, "<%s> : BCM_PCSCF_CTX_MGR is not initialized", fn);
        return uFalse;
      }
      BcmPCallCTX* ctx = nullptr;
      if (store->mCallCtxMgr->mFind(clust, uid, &ctx, nullptr) != uTrue) {
        BCM_LOG(L_MIN, kSrc, "<%s> : BCM_PCSCF_CALL_CTX->mFind(%u,%u) fail. err(%s)", fn, clust,
                static_cast<xui32>(uid), errorData.string);
        return uFalse;
      }
      pInfo->mCallingURI = ctx->mCallingURI;
      pInfo->mCalledURI = ctx->mCalledURI;
      pInfo->mLocalSDP = ctx->mLocalSdp;
      return uTrue;
    }
    // The other roles' stores: a viewer (or creator) of their segment.
    case SysType_icscf:
      return sOtherRoleCall<BcmICallCTX>(BcmIcscfCtxMgr::sInstance, "ICSCF", clust, uid, pInfo);
    case SysType_scscf:
      return sOtherRoleCall<BcmSCallCTX>(BcmScscfCtxMgr::sInstance, "SCSCF", clust, uid, pInfo);
    default:
      BCM_LOG(L_MIN, kSrc, "<%s> : not supported %s", fn, cscfSysType2Str(sysType));
      return uFalse;
  }
}
