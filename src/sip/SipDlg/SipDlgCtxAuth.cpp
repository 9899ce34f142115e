// Digest authentication of in-dialog requests (RFC 2617, AKA per RFC 3310):
// the credentials a usage stores in the row, the challenge added to a
// 401/407 built in the dialog, and the check of the next request's
// Authorization.
//
// The opaque of every challenge is the Base64 of the 8 dialog-id bytes,
// least significant first, and the nonce of the MD5 forms carries the id
// as its key, so that a request answering the challenge leads back to its
// dialog (SipDlgMatch.cpp). An AKA nonce carries RAND and AUTN only.
//
// Check order (the first failing step ends it):
//   1 credentials set                      sipRtn_BadState
//   2 first Authorization decodes          the reader's result
//   3 user name == private identity        sipRtn_AuthErr
//   4 nonce, 5 response present            sipRtn_InvalidMsg
//   6 qop present: nonce count present     sipRtn_InvalidMsg
//   7 realm, 8 nonce, 9 algorithm, 10 an   sipRtn_InvalidMsg
//     opaque given: equal to the row's
//   11 qop and nc: nc (hex) == mNonceCnt   sipRtn_AuthErr
//   12 method readable                     the reader's result
//   13 response == the expected digest     sipRtn_AuthErr
// Every comparison is exact, case included. Success advances the expected
// nonce count (also without qop, where it is not compared).
#include <cstdlib>
#include <cstring>

#include "BkUtil.h"
#include "SecDigest.h"
#include "SecUtil.h"
#include "SipDlgCtx.h"
#include "SipDlgTrs.h"
#include "SipDlgUtil.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

// Source tag passed to every log line of this file.
const char* const kSrc = "SipDlgCtx";

// The header's qop of a credential qop; 0 for none.
DigestQop sipUtilGetDigestQop(SipDigestQop qop) {
  // An unknown credential qop yields 0, and sipMakeDigestChallenge still writes that value into
  // the qop list.
  switch (qop) {
    case sipDigestQop_Auth:
      return digestQop_auth;
    case sipDigestQop_Auth_int:
      return digestQop_auth_int;
    default:
      return static_cast<DigestQop>(0);
  }
}

SecDigestQoP getQop(const SipDigestCredential& dc) {
  // Without the qop parameter the digest is computed in the no-qop form, whatever mQoP holds.
  if ((dc.bit_mask & SipDigestCredential_qop_present) == 0) return secDigestQoP_none;
  switch (dc.mQoP) {
    case digestQop_auth:
      return secDigestQoP_auth;
    case digestQop_auth_int:
      return secDigestQoP_auth_int;
    default:
      return secDigestQoP_none;
  }
}

// Two texts of bounded fields are equal: same length, same bytes.
bool sSame(const char* a, xui32 aWidth, const char* b, xui32 bWidth) {
  // Lengths are taken within each field's width, so an unterminated field is read no further;
  // example: "abc" and "abcd" differ by length before any byte is compared.
  const xui32 la = sipFieldLen(a, aWidth);
  return la == sipFieldLen(b, bWidth) && memcmp(a, b, la) == 0;
}

// The eight id bytes, least significant first.
void sIdBytes(SipDlgId id, unsigned char* out) {
  // Example: id 0x0102 gives the bytes 02 01 00 00 00 00 00 00.
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>((id >> (8 * i)) & 0xFF);
}

// Clamps a stored length to a buffer width: 50 with width 40 gives 40, while 12 stays 12.
xui16 sBound(xui16 len, size_t width) { return len <= width ? len : static_cast<xui16>(width); }

}  // namespace

SipRtn SipDlgCTX::mSetAuthInfo(const SipAuthInfo* authInfo) {
  static const char* const fn = "SipDlgCTX::mSetAuthInfo";
  if (authInfo == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, "authInfo");
    return sipRtn_BadArg;
  }
  // Identity, realm, algorithm and qop are written before any secret is checked; the flag and the
  // nonce count are set only at the end, after every check has passed.
  SipDlgAuthInfo& av = mAuthInfo;
  sipCopyText(av.mPrid, sizeof(av.mPrid), authInfo->mPrid, sizeof(authInfo->mPrid));
  sipCopyText(av.mRealm, sizeof(av.mRealm), authInfo->mRealm, sizeof(authInfo->mRealm));
  av.mAlg = authInfo->mAlg;
  av.mQopCnt = authInfo->mQopCnt;
  av.mQop[0] = authInfo->mQop[0];
  av.mQop[1] = authInfo->mQop[1];
  switch (authInfo->mAlg) {
    case sipDigestAlg_MD5:
    case sipDigestAlg_MD5_sess: {
      const auto& md5 = authInfo->u.digestMD5;
      // mChosen 0 stores the password (mXresChosen 1) and mChosen 1 the HA1 text (mXresChosen 2);
      // mCheckAuth reads mXresChosen to decide whether HA1 must be computed.
      if (md5.mChosen == 0) {
        if (md5.u.mPasswd[0] == '\0') {
          SIP_DLG_MIN(kSrc, "<%s> : passwd is null", fn);
          return sipRtn_InvalParam;
        }
        sipCopyText(av.mXres, sizeof(av.mXres), md5.u.mPasswd, sizeof(md5.u.mPasswd));
        av.mXresChosen = 1;
      } else if (md5.mChosen == 1) {
        if (md5.u.mHA1[0] == '\0') {
          SIP_DLG_MIN(kSrc, "<%s> : HA1 is null", fn);
          return sipRtn_InvalParam;
        }
        sipCopyText(av.mXres, sizeof(av.mXres), md5.u.mHA1, sizeof(md5.u.mHA1));
        av.mXresChosen = 2;
      } else {
        SIP_DLG_MIN(kSrc, "<%s> : invalid mChosen(%u)", fn, md5.mChosen);
        return sipRtn_InvalParam;
      }
      // The length is taken within the field, so a 40-character secret without terminator gives
      // 40.
      av.mXresLen = static_cast<xui16>(strnlen(av.mXres, sizeof(av.mXres)));
      break;
    }
    case sipDigestAlg_AKAv1_MD5:
    case sipDigestAlg_AKAv1_MD5_sess: {
      const auto& aka = authInfo->u.digestAKA;
      // Both are required: RAND and AUTN build the AKA nonce, and XRES serves as the password of
      // the HA1 in mCheckAuth.
      if (aka.mAuthInfoLen == 0 || aka.mXresLen == 0) {
        SIP_DLG_MIN(kSrc, "<%s> : authInfoLen(%u) or xresLen(%u) is zero", fn, aka.mAuthInfoLen, aka.mXresLen);
        return sipRtn_InvalParam;
      }
      av.mXresChosen = 0;
      // The XRES length is clamped to the row's 40 bytes, and the copy is clamped also to the
      // source field's width.
      av.mXresLen = sBound(aka.mXresLen, sizeof(av.mXres));
      memcpy(av.mXres, aka.mXres, sBound(av.mXresLen, sizeof(aka.mXres)));
      // A length other than 32 is only logged; the data is still stored, clamped to the row's 64
      // bytes.
      if (aka.mAuthInfoLen != 32) SIP_DLG_MIN(kSrc, "<%s> : invalid mAuthInfoLen(%u/%u)", fn, aka.mAuthInfoLen, 32u);
      av.mAuthInfoLen = sBound(aka.mAuthInfoLen, sizeof(av.mAuthInfo));
      memcpy(av.mAuthInfo, aka.mAuthInfo, av.mAuthInfoLen);
      // IK and CK are optional: zero lengths copy nothing, and sipMakeDigestChallenge then leaves
      // them out of the challenge.
      av.mIkLen = sBound(aka.mIkLen, sizeof(av.mIk));
      memcpy(av.mIk, aka.mIk, av.mIkLen);
      av.mCkLen = sBound(aka.mCkLen, sizeof(av.mCk));
      memcpy(av.mCk, aka.mCk, av.mCkLen);
      break;
    }
    case sipDigestAlg_MD5_KT: {
      const auto& kt = authInfo->u.digestMD5KT;
      if (kt.mResponse[0] == '\0') {
        SIP_DLG_MIN(kSrc, "<%s> : mResponse is null", fn);
        return sipRtn_InvalParam;
      }
      // MD5-KT keeps no password: the expected response is compared as it is, and its nonce is
      // stored in Base64 as the row's nonce, because sipMakeDigestChallenge makes no nonce for
      // this algorithm.
      const xui16 nonceLen = sBound(kt.mNonceLen, sizeof(kt.mNonce));
      // Base64 takes 4 characters for each started group of 3 bytes, plus a terminator; for a
      // 30-byte field that is 4*10+1 = 41.
      unsigned char text[4 * ((sizeof(kt.mNonce) + 2) / 3) + 1];
      xui32 textLen = 0;
      if (secUtilBase64Encode(reinterpret_cast<const unsigned char*>(kt.mNonce), nonceLen, text, &textLen) != uTrue) {
        SIP_DLG_MIN(kSrc, "<%s> : secUtilBase64Encode fail. (mNonceLen:%d)", fn, static_cast<int>(kt.mNonceLen));
        return sipRtn_InvalParam;
      }
      sipCopyText(av.mNonce, sizeof(av.mNonce), reinterpret_cast<const char*>(text), textLen);
      sipCopyText(av.mXres, sizeof(av.mXres), kt.mResponse, sizeof(kt.mResponse));
      av.mXresLen = static_cast<xui16>(strnlen(av.mXres, sizeof(av.mXres)));
      av.mXresChosen = 4;
      break;
    }
    default:
      SIP_DLG_MIN(kSrc, "<%s> : %s not support", fn, STR_SipDigestAlg(authInfo->mAlg));
      return sipRtn_NotSupport;
  }
  bit_mask |= SIP_DLG_AUTH_INFO_SET;
  // The next answer that carries qop must then carry nc=00000001.
  av.mNonceCnt = 1;
  mSync();
  return sipRtn_OK;
}

SipRtn sipMakeDigestChallenge(SipDigestChallenge* pDC, SipDlgCTX* pCTX) {
  static const char* const fn = "sipMakeDigestChallenge";
  if (pDC == nullptr || pCTX == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, pDC == nullptr ? "pDC" : "pCTX");
    return sipRtn_BadArg;
  }
  SipDlgAuthInfo& av = pCTX->mAuthInfo;
  const SipDlgId id = pCTX->mDlgId;
  pDC->mAlgorithm = static_cast<DigestAlg>(av.mAlg);
  pDC->bit_mask |= SipDigestChallenge_algorithm_present;
  // At most two qops are listed because the row holds two; a count of 3 lists only the first two.
  if (av.mQopCnt > 0) {
    const xui32 n = av.mQopCnt < 2 ? av.mQopCnt : 2;
    pDC->mQops.mNum = static_cast<xui16>(n);
    for (xui32 i = 0; i < n; ++i) pDC->mQops.mQop[i] = sipUtilGetDigestQop(av.mQop[i]);
    pDC->bit_mask |= SipDigestChallenge_qops_present;
  }
  sipCopyText(pDC->mRealm, sizeof(pDC->mRealm), av.mRealm, sizeof(av.mRealm));

  unsigned char idBytes[8];
  sIdBytes(id, idBytes);
  unsigned char opaque[16];
  xui32 opaqueLen = 0;
  // The 8 id bytes give 12 Base64 characters (one of them padding), which fit the 16-byte buffer;
  // on failure the challenge carries no opaque and the row's opaque stays as it was.
  if (secUtilBase64Encode(idBytes, sizeof(idBytes), opaque, &opaqueLen) == uTrue) {
    sipCopyText(av.mOpaque, sizeof(av.mOpaque), reinterpret_cast<const char*>(opaque), opaqueLen);
    sipCopyText(pDC->mOpaque, sizeof(pDC->mOpaque), av.mOpaque, sizeof(av.mOpaque));
    pDC->bit_mask |= SipDigestChallenge_opaque_present;
    SIP_DLG_DEB0(kSrc, "<%s> dialog(%lu) opaque(%s)", fn, static_cast<unsigned long>(id), pDC->mOpaque);
  }

  char nonce[256];
  switch (av.mAlg) {
    case sipDigestAlg_MD5:
    case sipDigestAlg_MD5_sess: {
      // The key is read back as one 64-bit value in this process's order.
      unsigned char key[sizeof(SipDlgId)];
      memcpy(key, &id, sizeof(key));
      // The nonce carries the id, so that an answer can be traced back to this dialog; stale is
      // always sent as false for the MD5 forms.
      if (sipUtilMake2617NonceExt(key, sizeof(key), 0, nonce, sizeof(nonce)) != sipRtn_OK) {
        SIP_DLG_MIN(kSrc, "<%s> make 2617 nonce fail. dialog(%lu)", fn, static_cast<unsigned long>(id));
        return sipRtn_InternalErr;
      }
      pDC->mIsStale = uFalse;
      pDC->bit_mask |= SipDigestChallenge_stale_present;
      break;
    }
    case sipDigestAlg_AKAv1_MD5:
    case sipDigestAlg_AKAv1_MD5_sess: {
      const xui16 authLen = sBound(av.mAuthInfoLen, sizeof(av.mAuthInfo));
      // AKA nonces carry RAND and AUTN only, with no dialog id; the maker's first buffer is passed
      // as null with length 0.
      if (sipUtilMake3310NonceExt(nullptr, 0, reinterpret_cast<const unsigned char*>(av.mAuthInfo), authLen, 0, nonce,
                                  sizeof(nonce)) != sipRtn_OK) {
        SIP_DLG_MIN(kSrc, "<%s> make 3310 nonce fail. dialog(%lu)", fn, static_cast<unsigned long>(id));
        return sipRtn_InternalErr;
      }
      // IK and CK go into the challenge in hex only when the row holds them.
      if (av.mIkLen > 0) {
        sipUtilHash2Hex(reinterpret_cast<const unsigned char*>(av.mIk), sBound(av.mIkLen, sizeof(av.mIk)), pDC->mIK);
        pDC->bit_mask |= SipDigestChallenge_ik_present;
      }
      if (av.mCkLen > 0) {
        sipUtilHash2Hex(reinterpret_cast<const unsigned char*>(av.mCk), sBound(av.mCkLen, sizeof(av.mCk)), pDC->mCK);
        pDC->bit_mask |= SipDigestChallenge_ck_present;
      }
      break;
    }
    default:
      // MD5-KT ends here, because its nonce is set by mSetAuthInfo; mAddAuthHeader then fails with
      // sipRtn_InvalParam for it.
      SIP_DLG_MIN(kSrc, "<%s> invalid algorithm(%d) dialog(%lu)", fn, static_cast<int>(av.mAlg),
                  static_cast<unsigned long>(id));
      return sipRtn_InvalParam;
  }
  // The row keeps the nonce so that mCheckAuth can compare the answer with it; each call replaces
  // it, so only the latest challenge can be answered.
  sipCopyText(av.mNonce, sizeof(av.mNonce), nonce, sizeof(nonce));
  sipCopyText(pDC->mNonce, sizeof(pDC->mNonce), av.mNonce, sizeof(av.mNonce));
  return sipRtn_OK;
}

SipRtn SipDlgCTX::mAddAuthHeader(SipMsgId msgId, xui16 respCode) {
  static const char* const fn = "SipDlgCTX::mAddAuthHeader";
  // A dialog without credentials sends its 401 or 407 without a challenge, and this is not an
  // error.
  if ((bit_mask & SIP_DLG_AUTH_INFO_SET) == 0) {
    SIP_DLG_DEB0(kSrc, "<%s> dialog(%lu) have no authentication vector", fn, static_cast<unsigned long>(mDlgId));
    return sipRtn_OK;
  }
  SipMsgPDU pdu;
  const char* name;
  if (respCode == 401) {
    pdu = sipMsgPDU_WwwAuthenticate;
    name = "WWW-Authenticate";
  } else if (respCode == 407) {
    pdu = sipMsgPDU_ProxyAuthenticate;
    name = "Proxy-Authenticate";
  } else {
    SIP_DLG_MIN(kSrc, "<%s> : invalid authenticate response code(%u)", fn, respCode);
    return sipRtn_InternalErr;
  }
  SipDigestChallenge dc;
  // Zeroing clears every presence bit that the challenge maker does not set.
  memset(&dc, 0, sizeof(dc));
  // This call already writes the new nonce and opaque into the row.
  SipRtn rtn = sipMakeDigestChallenge(&dc, this);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : make challenge fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
    return rtn;
  }
  rtn = sipMsgAddValue(msgId, pdu, &dc, sizeof(dc), uFalse);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : add %s fail. err(%u:%s)", fn, name, rtn, STR_SipRtn(rtn));
    return rtn;
  }
  // The sync comes only after the header was added, so the standby learns the nonce that was
  // actually sent.
  mSync();
  return sipRtn_OK;
}

SipRtn SipDlgCTX::mCheckAuth(SipMsgId msgId) {
  static const char* const fn = "SipDlgCTX::mCheckAuth";
  const unsigned long dlg = static_cast<unsigned long>(mDlgId);
  const unsigned long msg = static_cast<unsigned long>(msgId);
  if ((bit_mask & SIP_DLG_AUTH_INFO_SET) == 0) {
    SIP_DLG_MIN(kSrc, "<%s> : dialog(%lu) have no authinfo. first call sipDlgSetAuthIno()", fn, dlg);
    return sipRtn_BadState;
  }
  SipDlgAuthInfo& av = mAuthInfo;
  SipDigestCredential dc;
  // Zeroed so that absent fields read as empty texts and their presence bits as clear.
  memset(&dc, 0, sizeof(dc));
  // Index 0 reads only the first Authorization; any further one is ignored.
  SipRtn rtn = sipMsgGetValue(msgId, sipMsgPDU_Authorization, &dc, sizeof(dc), 0);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : get Authorization value fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
    return rtn;
  }
  // Example: user name "user1" against a stored identity "user1@x" fails on length alone.
  if (!sSame(dc.mUserName, sizeof(dc.mUserName), av.mPrid, sizeof(av.mPrid))) {
    SIP_DLG_MIN(kSrc, "<%s> dialog(%lu) PRID not matching(%.*s VS %.*s)", fn, dlg, SIP_FLD(dc.mUserName),
                SIP_FLD(av.mPrid));
    return sipRtn_AuthErr;
  }
  if ((dc.bit_mask & SipDigestCredential_nonce_present) == 0 || dc.mNonce[0] == '\0') {
    SIP_DLG_MIN(kSrc, "<%s> dialog(%lu) msgId(%lu) auth nonce is null", fn, dlg, msg);
    return sipRtn_InvalidMsg;
  }
  if ((dc.bit_mask & SipDigestCredential_response_present) == 0 || dc.mResponse[0] == '\0') {
    SIP_DLG_MIN(kSrc, "<%s> dialog(%lu) msgId(%lu) auth response is null", fn, dlg, msg);
    return sipRtn_InvalidMsg;
  }
  const bool hasQop = (dc.bit_mask & SipDigestCredential_qop_present) != 0;
  const bool hasNc = (dc.bit_mask & SipDigestCredential_noncecount_present) != 0;
  if (hasQop && !hasNc) {
    SIP_DLG_MIN(kSrc, "<%s> dialog(%lu) msgId(%lu) noncecount is omitted", fn, dlg, msg);
    return sipRtn_InvalidMsg;
  }
  auto differ = [&](const char* what, const char* n1, const char* v1, xui32 w1, const char* n2, const char* v2,
                    xui32 w2) {
    SIP_DLG_MIN(kSrc, "<%s> dialog(%lu) %s different(%s:%.*s VS %s:%.*s)", fn, dlg, what, n1,
                static_cast<int>(sipFieldLen(v1, w1)), v1, n2, static_cast<int>(sipFieldLen(v2, w2)), v2);
    return sipRtn_InvalidMsg;
  };
  if (!sSame(dc.mRealm, sizeof(dc.mRealm), av.mRealm, sizeof(av.mRealm)))
    return differ("realm", "dc.mRealm", dc.mRealm, sizeof(dc.mRealm), "pAV->mRealm", av.mRealm, sizeof(av.mRealm));
  if (!sSame(dc.mNonce, sizeof(dc.mNonce), av.mNonce, sizeof(av.mNonce)))
    return differ("nonce", "dc.mNonce", dc.mNonce, sizeof(dc.mNonce), "pAV->mNonce", av.mNonce, sizeof(av.mNonce));
  // Without the parameter the credential is of the default algorithm, MD5.
  const DigestAlg credAlg =
      (dc.bit_mask & SipDigestCredential_algorithm_present) != 0 ? dc.mAlgorithm : digestAlg_MD5;
  if (credAlg != sipUtilGetDigestAlg(av.mAlg)) {
    SIP_DLG_MIN(kSrc, "<%s> dialog(%lu) %s different(%s:%d VS %s:%d)", fn, dlg, "algorithm", "dc.mAlgorithm",
                static_cast<int>(credAlg), "sipUtilGetDigestAlg(pAV->mAlg)", static_cast<int>(sipUtilGetDigestAlg(av.mAlg)));
    return sipRtn_InvalidMsg;
  }
  if ((dc.bit_mask & SipDigestCredential_opaque_present) != 0 &&
      !sSame(dc.mOpaque, sizeof(dc.mOpaque), av.mOpaque, sizeof(av.mOpaque)))
    return differ("opaque", "dc.mOpaque", dc.mOpaque, sizeof(dc.mOpaque), "pAV->mOpaque", av.mOpaque,
                  sizeof(av.mOpaque));
  // Holds 8 hex digits plus a terminator; a longer value is cut at 8.
  char nc[9];
  sipCopyText(nc, sizeof(nc), dc.mNonceCount, sizeof(dc.mNonceCount));
  if (hasQop && hasNc) {
    // Example: nc=00000002 parses to 2 and passes only after one earlier success has raised
    // mNonceCnt from 1 to 2; without qop the count is not compared.
    const xui32 count = static_cast<xui32>(strtoul(nc, nullptr, 16));
    if (count != av.mNonceCnt) {
      SIP_DLG_MIN(kSrc, "<%s> dialog(%lu) invalid nonceCount(0x%x vs 0x%x)", fn, dlg, count, av.mNonceCnt);
      return sipRtn_AuthErr;
    }
  }
  // The method enters HA2, so a message whose type cannot be read ends the check.
  SipMethod method = sipMethod_EXTENSION;
  rtn = sipMsgGetType(msgId, &method, nullptr, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : get message(%lu) type fail. err(%u:%s)", fn, msg, rtn, STR_SipRtn(rtn));
    return rtn;
  }

  bool right = false;
  char expected[sizeof(SecDigestHashHex)];
  // MD5-KT: the stored response is itself the expected digest and is compared without any hashing.
  if (av.mXresChosen == 4) {
    sipCopyText(expected, sizeof(expected), av.mXres, sizeof(av.mXres));
    SIP_DLG_DEB0(kSrc, "<%s> dialog(%lu) expected RES:%s VS response:%s", fn, dlg, expected, dc.mResponse);
    right = sSame(dc.mResponse, sizeof(dc.mResponse), av.mXres, sizeof(av.mXres));
  } else {
    const SecDigestAlgo algo = sipUtilGetSecDigestAlgo(credAlg);
    const SecDigestQoP qop = getQop(dc);
    SecDigestHashHex ha1;
    // With mXresChosen 2 the stored hex HA1 is used directly; otherwise (1 password, 0 AKA XRES)
    // HA1 is computed with the stored secret as password and the credential's own user name,
    // realm, nonce and cnonce.
    if (av.mXresChosen == 2) {
      sipCopyText(ha1, sizeof(ha1), av.mXres, sizeof(av.mXres));
    } else {
      SecDigestCalHA1_IN in;
      memset(&in, 0, sizeof(in));
      in.algo = algo;
      in.userName = dc.mUserName;
      in.userNameLen = sipFieldLen(dc.mUserName, sizeof(dc.mUserName));
      in.realm = dc.mRealm;
      in.realmLen = sipFieldLen(dc.mRealm, sizeof(dc.mRealm));
      in.passwd = av.mXres;
      // The secret is passed by its bounded length rather than by a terminator, since AKA XRES
      // bytes can include zeros.
      in.passwdLen = sBound(av.mXresLen, sizeof(av.mXres));
      in.nonce = dc.mNonce;
      in.nonceLen = sipFieldLen(dc.mNonce, sizeof(dc.mNonce));
      in.cnonce = dc.mCnonce;
      in.cnonceLen = sipFieldLen(dc.mCnonce, sizeof(dc.mCnonce));
      if (SIP_DLG_ON(L_DEB0, SIP_DLG_TRC_MASK))
        SIP_DLG_DEB0(kSrc,
                     "<%s> dialog(%lu) HA1 algo(%d) userName(%s/%d) realm(%s/%d) passwd(%s/%d) nonce(%s/%d) "
                     "cnonce(%s/%d)",
                     fn, dlg, static_cast<int>(algo), dc.mUserName, static_cast<int>(in.userNameLen), dc.mRealm,
                     static_cast<int>(in.realmLen), bkUtilGetHexDump(av.mXres, in.passwdLen, uFalse),
                     static_cast<int>(in.passwdLen), dc.mNonce, static_cast<int>(in.nonceLen), dc.mCnonce,
                     static_cast<int>(in.cnonceLen));
      if (secDigestCalHA1(&in, ha1) != uTrue) {
        SIP_DLG_MIN(kSrc, "<%s> dialog(%lu) cal HA1 fail. PRID(%.*s)", fn, dlg, SIP_FLD(av.mPrid));
        return sipRtn_InternalErr;
      }
    }
    SIP_DLG_INFO(kSrc, "IN HA1(%s)", ha1);
    // The body starts empty and the read's result is ignored, so HA2 gets no body when the read
    // leaves it unset; only the auth-int form hashes the body.
    SipMsgBody body = {nullptr, 0};
    (void)sipMsgGetBody(msgId, &body);
    SecDigestCalHA2_IN in2;
    memset(&in2, 0, sizeof(in2));
    in2.algo = algo;
    in2.qop = qop;
    // The method text comes from the message type, not from the Authorization header.
    in2.method = STR_SipMethod(method, uTrue);
    in2.methodLen = static_cast<xui32>(strlen(in2.method));
    // HA2 uses the credential's digest-uri, not the request line.
    in2.uri = dc.mDigestUri;
    in2.uriLen = sipFieldLen(dc.mDigestUri, sizeof(dc.mDigestUri));
    in2.body = body.mLength > 0 ? body.mValue : nullptr;
    in2.bodyLen = body.mLength > 0 ? body.mLength : 0;
    SIP_DLG_DEB0(kSrc, "<%s> dialog(%lu) HA2 algo(%d) qop(%d) method(%s/%d) uri(%s/%d) body(0x%lx) bodyLen(%d)", fn, dlg,
                 static_cast<int>(algo), static_cast<int>(qop), in2.method, static_cast<int>(in2.methodLen),
                 dc.mDigestUri, static_cast<int>(in2.uriLen), reinterpret_cast<unsigned long>(in2.body),
                 static_cast<int>(in2.bodyLen));
    SecDigestHashHex ha2;
    if (secDigestCalHA2(&in2, ha2) != uTrue) {
      SIP_DLG_MIN(kSrc, "<%s> dialog(%lu) calculate HA2 fai. PRID(%.*s)", fn, dlg, SIP_FLD(av.mPrid));
      return sipRtn_InternalErr;
    }
    SIP_DLG_DEB0(kSrc, "<%s> dialog(%lu) HA1(%s) HA2(%s)", fn, dlg, ha1, ha2);
    SecDigestCal_IN in3;
    memset(&in3, 0, sizeof(in3));
    in3.algo = algo;
    in3.qop = qop;
    memcpy(in3.ha1, ha1, sizeof(in3.ha1));
    memcpy(in3.ha2, ha2, sizeof(in3.ha2));
    in3.nonce = dc.mNonce;
    in3.nonceLen = sipFieldLen(dc.mNonce, sizeof(dc.mNonce));
    // The nonce count and cnonce enter the response only when the credential carries them;
    // otherwise they stay empty from the memset.
    if (hasNc) sipCopyText(in3.nonceCnt, sizeof(in3.nonceCnt), nc, sizeof(nc));
    if ((dc.bit_mask & SipDigestCredential_cnonce_present) != 0) {
      in3.cnonce = dc.mCnonce;
      in3.cnonceLen = sipFieldLen(dc.mCnonce, sizeof(dc.mCnonce));
    }
    SIP_DLG_DEB0(kSrc, "<%s> dialog(%lu) algo(%d) qop(%d) nonce(%s/%d) nonceCnt(%s) cnonce(%s/%d)", fn, dlg,
                 static_cast<int>(algo), static_cast<int>(qop), dc.mNonce, static_cast<int>(in3.nonceLen),
                 in3.nonceCnt, dc.mCnonce, static_cast<int>(in3.cnonceLen));
    if (secDigestCal(&in3, expected) != uTrue) {
      SIP_DLG_MIN(kSrc, "<%s>  dialog(%lu) calculate response fail. PRID(%.*s)", fn, dlg, SIP_FLD(av.mPrid));
      return sipRtn_InternalErr;
    }
    SIP_DLG_DEB0(kSrc, "<%s> dialog(%lu) expected RES:%s VS response:%s", fn, dlg, expected, dc.mResponse);
    right = sSame(dc.mResponse, sizeof(dc.mResponse), expected, sizeof(expected));
  }
  // Any mismatch of the response leaves the expected nonce count where it was.
  if (!right) {
    SIP_DLG_MIN(kSrc, "<%s> dialog(%lu) PRID(%.*s) digest authentication FAIL", fn, dlg, SIP_FLD(av.mPrid));
    return sipRtn_AuthErr;
  }
  // The count advances after every success, with or without qop, so the next answer with qop must
  // carry the following value; the sync carries it to the standby.
  ++av.mNonceCnt;
  SIP_DLG_DEB0(kSrc, "<%s> dialog(%lu) PRID(%.*s) digest authentication OK. nonceCnt(%u)", fn, dlg,
               SIP_FLD(av.mPrid), av.mNonceCnt);
  mSync();
  return sipRtn_OK;
}
