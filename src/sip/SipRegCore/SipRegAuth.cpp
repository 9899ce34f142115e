// The digest check of a REGISTER that answers a challenge: the credential
// against the binding's current vector and the nonce and opaque of its last
// 401, then the response recomputed (RFC 2617 for MD5 and MD5-sess, RFC 3310
// for AKAv1 with the XRES as password) or, for an MD5-KT vector, compared
// with the precomputed one. Every comparison is exact and case-sensitive.
#include <cstdlib>
#include <cstring>

#include "BkUtil.h"
#include "SecDigest.h"
#include "SipMsgApi.h"
#include "SipRegBsm.h"
#include "SipRegData.h"
#include "SipRegEntity.h"
#include "SipRegLog.h"
#include "SipUtil.h"

namespace {

// Lines are logged under the source name "SipRegBsm", not this file's own name.
const char* const kSrc = "SipRegBsm";

// "%s different(%s:%s VS %s:%s)" of one compared item.
void sDifferent(SipRegBindId id, const char* item, const char* reqName, const char* reqVal, const char* ownName,
                const char* ownVal, xui32 ownWidth) {
  // The own value is a fixed-width field that may have no terminator, so it is printed with a
  // width bounded by sipFieldLen over ownWidth.
  SIP_REG_MIN(kSrc, "bindId:0x%lx) %s different(%s:%s VS %s:%.*s)", id, item, reqName, reqVal, ownName,
              static_cast<int>(sipFieldLen(ownVal, ownWidth)), ownVal);
}

}  // namespace

// uTrue only when every check below passes in order: user name, response, qop with nc, realm,
// nonce, algorithm, opaque, nonce count, then the digest itself. Each success increments nonceCnt,
// so the next answer to the same nonce must carry the next count.
Boolean checkDigestRsp(SipRegBindCtx* pBinding, SipMsgId msgId) {
  if (pBinding == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pBinding");
    return uFalse;
  }
  if (msgId == 0) {
    SIP_REG_MIN(kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  const SipRegBindId id = pBinding->bindId;
  SipAuthorizationValue dc;
  // Zeroing makes every optional part the parser does not fill read as empty text or zero.
  memset(&dc, 0, sizeof(dc));
  if (sipMsgGetValue(msgId, sipMsgPDU_Authorization, &dc, sizeof(dc), 0) != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipMsgGetValue(msgId:0x%lx SipAuthorizationValue)", msgId);
    return uFalse;
  }
  // The row may have come by replication: its index is trusted no further
  // than its five places.
  const SipAuthInfo* pAuth = sipRegCurrAuthInfo(pBinding);
  if (pAuth == nullptr) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid mCurrAuthItem(%d)", id, pBinding->multiAuthInfo.mCurrAuthItem);
    return uFalse;
  }
  // The user name must equal the vector's PRID exactly; a longer or differently cased name fails.
  if (!sipFieldEq(pAuth->mPrid, sizeof(pAuth->mPrid), dc.mUserName)) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) PRID not matching(%s VS %.*s)", id, dc.mUserName, SIP_FLD(pAuth->mPrid));
    return uFalse;
  }
  const bool hasQop = (dc.bit_mask & SipDigestCredential_qop_present) != 0;
  const bool hasNc = (dc.bit_mask & SipDigestCredential_noncecount_present) != 0;
  const bool hasCnonce = (dc.bit_mask & SipDigestCredential_cnonce_present) != 0;
  SIP_REG_DEB2(kSrc, "dc.bit_mask(0x%lx) qop(%d)", static_cast<unsigned long>(dc.bit_mask),
               hasQop ? static_cast<int>(dc.mQoP) : 0);
  if (!(dc.bit_mask & SipDigestCredential_response_present) || dc.mResponse[0] == '\0') {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) auth response is null", id);
    return uFalse;
  }
  // A missing algorithm is only logged. reqAlg is then 0 below and must equal the vector's mapped
  // algorithm.
  if (!(dc.bit_mask & SipDigestCredential_algorithm_present))
    SIP_REG_MIN(kSrc, "bindId:0x%lx) algorithm not defined", id);
  // A qop without nc is refused. An nc without qop is accepted and never compared.
  if (hasQop && !hasNc) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) noncecount is omitted", id);
    return uFalse;
  }
  if (!sipFieldEq(pAuth->mRealm, sizeof(pAuth->mRealm), dc.mRealm)) {
    sDifferent(id, "realm", "dc.mRealm", dc.mRealm, "pAuth->mRealm", pAuth->mRealm, sizeof(pAuth->mRealm));
    return uFalse;
  }
  if (!(dc.bit_mask & SipDigestCredential_nonce_present) || dc.mNonce[0] == '\0') {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) no nonce parameter", id);
    return uFalse;
  }
  // The nonce must be the one kept on the binding from its last 401.
  if (!sipFieldEq(pBinding->nonce, sizeof(pBinding->nonce), dc.mNonce)) {
    sDifferent(id, "nonce", "dc.mNonce", dc.mNonce, "pBinding->nonce", pBinding->nonce, sizeof(pBinding->nonce));
    return uFalse;
  }
  const DigestAlg reqAlg =
      (dc.bit_mask & SipDigestCredential_algorithm_present) ? dc.mAlgorithm : static_cast<DigestAlg>(0);
  if (reqAlg != sipUtilGetDigestAlg(pAuth->mAlg)) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) %s different(%s:%d VS %s:%d)", id, "algorithm", "dc.mAlgorithm",
                static_cast<int>(reqAlg), "sipUtilGetDigestAlg(pAuth->mAlg)",
                static_cast<int>(sipUtilGetDigestAlg(pAuth->mAlg)));
    return uFalse;
  }
  // The opaque is compared only when the request carries one; leaving it out passes.
  if ((dc.bit_mask & SipDigestCredential_opaque_present) &&
      !sipFieldEq(pBinding->opaque, sizeof(pBinding->opaque), dc.mOpaque)) {
    sDifferent(id, "opaque", "dc.mOpaque", dc.mOpaque, "pBinding->opaque", pBinding->opaque,
               sizeof(pBinding->opaque));
    return uFalse;
  }
  if (hasQop && hasNc) {
    // nc is 8 hex digits, copied into 9 bytes to terminate it. Example: "0000000a" parses as 10
    // and must equal nonceCnt. A mismatch is refused only when mCheckNonceCount is on; otherwise,
    // or with no core instance, it is only logged.
    char ncText[9];
    sipCopyText(ncText, sizeof(ncText), dc.mNonceCount, sizeof(dc.mNonceCount));
    const unsigned long nc = strtoul(ncText, nullptr, 16);
    if (nc != pBinding->nonceCnt) {
      SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid nonceCount(0x%lx vs 0x%lx)", id, nc,
                  static_cast<unsigned long>(pBinding->nonceCnt));
      SipRegEntity* ent = SipRegEntity::sInstance;
      if (ent != nullptr && ent->mRcParm.mCheckNonceCount == uTrue) return uFalse;
    }
  }
  if (SIP_REG_ON(L_DEB0)) SIP_REG_DEB0(kSrc, "[checkDigestRsp] authInfo(%s)", STR_SipAuthInfo(pAuth, nullptr, 0));
  // The hash algorithm is mapped from the request's algorithm field, which matched the vector at
  // the check above.
  const SecDigestAlgo algo = sipUtilGetSecDigestAlgo(dc.mAlgorithm);
  SecDigestQoP qop = secDigestQoP_none;
  // Any qop other than auth or auth-int computes as none.
  if (hasQop) {
    if (dc.mQoP == digestQop_auth)
      qop = secDigestQoP_auth;
    else if (dc.mQoP == digestQop_auth_int)
      qop = secDigestQoP_auth_int;
  }
  // An absent cnonce goes into HA1 as an empty text of length 0.
  const char* cnonce = hasCnonce ? dc.mCnonce : "";
  char ha1[33] = {0};
  const char* passwd = nullptr;
  xui32 passwdLen = 0;
  // MD5 vectors give either a stored HA1 (mChosen 1), which skips the HA1 step, or a password. AKA
  // vectors use mXresLen bytes of the XRES as the password. MD5-KT returns within the switch, and
  // an unknown algorithm fails.
  switch (pAuth->mAlg) {
    case sipDigestAlg_MD5:
    case sipDigestAlg_MD5_sess:
      if (pAuth->u.digestMD5.mChosen == 1) {
        SIP_REG_DEB0(kSrc, "useHa1 Chosen");
        sipCopyText(ha1, sizeof(ha1), pAuth->u.digestMD5.u.mHA1, sizeof(pAuth->u.digestMD5.u.mHA1));
        break;
      }
      passwd = pAuth->u.digestMD5.u.mPasswd;
      passwdLen = sipFieldLen(passwd, sizeof(pAuth->u.digestMD5.u.mPasswd));
      break;
    case sipDigestAlg_AKAv1_MD5:
    case sipDigestAlg_AKAv1_MD5_sess:
      passwd = pAuth->u.digestAKA.mXres;
      // A length beyond the field (a replicated row) is not followed.
      passwdLen = pAuth->u.digestAKA.mXresLen <= sizeof(pAuth->u.digestAKA.mXres) ? pAuth->u.digestAKA.mXresLen : 0;
      break;
    // No hash is computed: the vector already holds the expected response, and a match advances
    // nonceCnt as in the computed path.
    case sipDigestAlg_MD5_KT: {
      SIP_REG_INFO(kSrc, "expected RES:%.*s VS response:%s", SIP_FLD(pAuth->u.digestMD5KT.mResponse),
                   dc.mResponse);
      if (!sipFieldEq(pAuth->u.digestMD5KT.mResponse, sizeof(pAuth->u.digestMD5KT.mResponse), dc.mResponse)) {
        SIP_REG_MIN(kSrc, "FAIL digest authentication (bindId:0x%lx prid:%.*s)", id, SIP_FLD(pBinding->prid));
        return uFalse;
      }
      SIP_REG_DEB0(kSrc, "OK digest authentication (bindId:0x%lx prid:%.*s)", id, SIP_FLD(pBinding->prid));
      ++pBinding->nonceCnt;
      return uTrue;
    }
    default:
      return uFalse;
  }
  // passwd is null only when the stored HA1 was taken, and then ha1 already holds it.
  if (passwd != nullptr) {
    SecDigestCalHA1_IN in1;
    memset(&in1, 0, sizeof(in1));
    in1.algo = algo;
    in1.userName = dc.mUserName;
    in1.userNameLen = static_cast<xui32>(strlen(dc.mUserName));
    in1.realm = dc.mRealm;
    in1.realmLen = static_cast<xui32>(strlen(dc.mRealm));
    in1.passwd = passwd;
    in1.passwdLen = passwdLen;
    in1.nonce = dc.mNonce;
    in1.nonceLen = static_cast<xui32>(strlen(dc.mNonce));
    in1.cnonce = cnonce;
    in1.cnonceLen = static_cast<xui32>(strlen(cnonce));
    if (SIP_REG_ON(L_INFO)) {
      SIP_REG_INFO(kSrc, "HA1 algo(%d) userName(%s/%d) realm(%s/%d) passwd(%s/%d) nonce(%s/%d) cnonce(%s/%d)",
                   static_cast<int>(algo), in1.userName, static_cast<int>(in1.userNameLen), in1.realm,
                   static_cast<int>(in1.realmLen), bkUtilGetHexDump(passwd, passwdLen, uFalse),
                   static_cast<int>(passwdLen), in1.nonce, static_cast<int>(in1.nonceLen), in1.cnonce,
                   static_cast<int>(in1.cnonceLen));
    }
    if (secDigestCalHA1(&in1, ha1) != uTrue) {
      SIP_REG_MIN(kSrc, "FAIL secDigestCalHA1(bindId:0x%lx prid:%.*s)", id, SIP_FLD(pBinding->prid));
      return uFalse;
    }
  }
  SIP_REG_INFO(kSrc, "IN HA1(%s)", ha1);
  SipMsgBody body = {nullptr, 0};
  // A body is hashed only when one is present and non-empty; otherwise HA2 gets a null body of
  // length 0.
  const bool hasBody = sipMsgGetBody(msgId, &body) == sipRtn_OK && body.mValue != nullptr && body.mLength > 0;
  SecDigestCalHA2_IN in2;
  memset(&in2, 0, sizeof(in2));
  in2.algo = algo;
  in2.qop = qop;
  in2.method = "REGISTER";
  in2.methodLen = 8;
  in2.uri = dc.mDigestUri;
  in2.uriLen = static_cast<xui32>(strlen(dc.mDigestUri));
  in2.body = hasBody ? body.mValue : nullptr;
  in2.bodyLen = hasBody ? body.mLength : 0;
  SIP_REG_INFO(kSrc, "HA2 algo(%d) qop(%d) method(%s/%d) uri(%s/%d) body(0x%lx) bodyLen(%d)", static_cast<int>(algo),
               static_cast<int>(qop), in2.method, static_cast<int>(in2.methodLen), in2.uri,
               static_cast<int>(in2.uriLen), reinterpret_cast<unsigned long>(in2.body), static_cast<int>(in2.bodyLen));
  char ha2[33] = {0};
  if (secDigestCalHA2(&in2, ha2) != uTrue) {
    SIP_REG_MIN(kSrc, "FAIL secDigestCalHA2(bindId:0x%lx prid:%.*s)", id, SIP_FLD(pBinding->prid));
    return uFalse;
  }
  SIP_REG_INFO(kSrc, "IN HA1(%s) HA2(%s)", ha1, ha2);
  SecDigestCal_IN in;
  memset(&in, 0, sizeof(in));
  in.algo = algo;
  in.qop = qop;
  memcpy(in.ha1, ha1, sizeof(in.ha1));
  memcpy(in.ha2, ha2, sizeof(in.ha2));
  in.nonce = dc.mNonce;
  in.nonceLen = static_cast<xui32>(strlen(dc.mNonce));
  // nc and cnonce go in only when the request had them; otherwise nonceCnt stays zeroed and cnonce
  // null.
  if (hasNc) sipCopyText(in.nonceCnt, sizeof(in.nonceCnt), dc.mNonceCount, sizeof(dc.mNonceCount));
  if (hasCnonce) {
    in.cnonce = dc.mCnonce;
    in.cnonceLen = static_cast<xui32>(strlen(dc.mCnonce));
  }
  SIP_REG_INFO(kSrc, "IN algo(%d) qop(%d) nonce(%s/%d) nonceCnt(%s) cnonce(%s/%d)", static_cast<int>(algo),
               static_cast<int>(qop), in.nonce, static_cast<int>(in.nonceLen), in.nonceCnt,
               in.cnonce != nullptr ? in.cnonce : "", static_cast<int>(in.cnonceLen));
  char rsp[33] = {0};
  if (secDigestCal(&in, rsp) != uTrue) {
    SIP_REG_MIN(kSrc, "FAIL secDigestCal(bindId:0x%lx prid:%.*s)", id, SIP_FLD(pBinding->prid));
    return uFalse;
  }
  SIP_REG_INFO(kSrc, "expected RES:%s VS response:%s", rsp, dc.mResponse);
  // Exact, case-sensitive comparison of the computed text with the request's response.
  if (strcmp(rsp, dc.mResponse) != 0) {
    SIP_REG_MIN(kSrc, "FAIL digest authentication (bindId:0x%lx prid:%.*s)", id, SIP_FLD(pBinding->prid));
    return uFalse;
  }
  SIP_REG_DEB0(kSrc, "OK digest authentication (bindId:0x%lx prid:%.*s)", id, SIP_FLD(pBinding->prid));
  ++pBinding->nonceCnt;
  return uTrue;
}
