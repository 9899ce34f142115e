// REGISTER responses: 200 with bindings, GRUUs, P-Associated-URI, Path and
// Service-Route; 401 with a digest challenge; 423 with Min-Expires.
#include "SipRegMsg.h"

#include <cstdio>
#include <cstring>

#include "SecUtil.h"
#include "SipMsgApi.h"
#include "SipRegData.h"
#include "SipRegEntity.h"
#include "SipRegLog.h"
#include "SipRegUtil.h"
#include "SipTrsApi.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipRegMsg";

// Wraps a terminated text as one header value whose length is its strlen. The const_cast only fits
// the value struct's field type. The return code goes back to the caller, which logs failures and
// keeps building the response.
SipRtn sAddHdr(SipMsgId msgId, const char* name, const char* text) {
  SipMsgHdrValue v;
  v.mValue = const_cast<char*>(text);
  v.mLength = static_cast<xui32>(strlen(text));
  return sipMsgAddHdrValue(msgId, name, v, uFalse);
}

// One Contact value "<contact>;expires=<n>".
void getContactStr(SipRegBindCtx* b, SipMsgId rspMsgId) {
  // An empty stored Contact adds no header, and the caller is not told. The binding still gets its
  // other headers.
  if (b->contact[0] == '\0') {
    SIP_REG_DEB2(kSrc, "%s is NULL or null value", "contact");
    return;
  }
  char text[SIP_REG_CONTACT_LEN];
  // The stored Contact is read with at most its field width, because the shared-memory field may
  // lack a terminator. The result is cut at SIP_REG_CONTACT_LEN. For example, contact "sip:u@h"
  // with expires 3600 gives "sip:u@h;expires=3600".
  snprintf(text, sizeof(text), "%.*s;expires=%d", SIP_FLD(b->contact), static_cast<int>(b->expires));
  SipRtn rtn = sAddHdr(rspMsgId, "Contact", text);
  // A failed add is only logged, so the response can go out without this binding's Contact.
  if (rtn != sipRtn_OK)
    SIP_REG_MIN(kSrc, "bindId:0x%lx) FAIL sipMsgAddHdrValue(rtn:%s Contact sipHdrVal.mValue:%s sipHdrVal.mLength:%d)",
                b->bindId, STR_SipRtn(rtn), text, static_cast<int>(strlen(text)));
}

// The GRUU parameters appended to the stored Contact. A Contact that
// already carries them (an earlier 200 of this binding) is left as it is,
// so refreshes do not pile them up.
void sSetGruu(SipRegBindCtx* b, const SipRegParm& parm) {
  // All three conditions must hold: the stored Contact carried the instance parameter, the binding
  // supports GRUU, and the core parameter enables it. Otherwise the Contact is left unchanged.
  if (!(b->contactInfoFlag & SIP_REG_CONTACT_SIPINSTANCE) || !b->flags.isGruuSupport || parm.mUseGruu != uTrue)
    return;
  // The AOR and Contact are copied into terminated locals so that strstr, strlen and the GRUU
  // helpers never read past the shared fields.
  char aor[SIP_REG_URI_LEN];
  sipCopyField(aor, b->aor);
  SIP_REG_DEB3(kSrc, "bindId:0x%lx) aor[%s] : Set GRUU", b->bindId, aor);
  char contact[SIP_REG_CONTACT_LEN];
  sipCopyField(contact, b->contact);
  if (strstr(contact, "pub-gruu=") != nullptr) return;
  char uuid[SIP_REG_UUID_LEN];
  // The GRUU values are derived from the instance value. A Contact whose instance value cannot be
  // read is left unchanged.
  if (sipRegUtilGetSipInsValue(contact, uuid, sizeof(uuid)) != uTrue) return;
  char pGruu[SIP_REG_PGRUU_LEN];
  const Boolean havePub = sipRegUtilSetPGruuValue(aor, uuid, pGruu, sizeof(pGruu));
  // Without temporary GRUU, only the public GRUU is appended. It is written back into the binding,
  // so later responses and refreshes see it.
  if (parm.mUseTempGruu != uTrue) {
    // The Contact is rewritten only when the public GRUU was built and the length test passes.
    // Otherwise the stored Contact stays as it was, and only the log below shows the attempt.
    if (havePub == uTrue && strlen(contact) + strlen(pGruu) < SIP_REG_CONTACT_LEN)
      snprintf(b->contact, sizeof(b->contact), "%.*s;%.*s", static_cast<int>(strlen(contact)), contact,
               static_cast<int>(strlen(pGruu)), pGruu);
    SIP_REG_DEB3(kSrc, "SET GRUU : contact(%s) Pgruu(%s) tContact(%.*s) contactSize[%d]", contact,
                 havePub == uTrue ? pGruu : "", SIP_FLD(b->contact), static_cast<int>(SIP_REG_CONTACT_LEN));
    return;
  }
  char tGruu[SIP_REG_TGRUU_LEN];
  const Boolean haveTemp = sipRegUtilSetTGruuValue(aor, uuid, tGruu, sizeof(tGruu));
  // Both GRUUs must have been built and fit before the Contact is rewritten. If either one fails,
  // neither is appended.
  if (havePub == uTrue && haveTemp == uTrue && strlen(contact) + strlen(pGruu) + strlen(tGruu) < SIP_REG_CONTACT_LEN)
    snprintf(b->contact, sizeof(b->contact), "%.*s;%.*s;%.*s", static_cast<int>(strlen(contact)), contact,
             static_cast<int>(strlen(pGruu)), pGruu, static_cast<int>(strlen(tGruu)), tGruu);
  SIP_REG_DEB3(kSrc, "SET GRUU : contact(%s) Pgruu(%s) Tgruu(%s) tContact(%.*s) contactSize[%d]", contact,
               havePub == uTrue ? pGruu : "", haveTemp == uTrue ? tGruu : "", SIP_FLD(b->contact),
               static_cast<int>(SIP_REG_CONTACT_LEN));
}

// Fills a 200 whose message already exists. uFalse makes sipRegMakeResponse delete the message.
// The AOR record found here lists the binding ids that share the AOR.
Boolean make200Response(SipRegBindCtx* b, SipMsgId rspMsgId) {
  if (b == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pBinding");
    return uFalse;
  }
  if (rspMsgId == 0) {
    SIP_REG_MIN(kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  const SipRegParm& parm = SipRegEntity::sInstance->mRcParm;
  char aor[SIP_REG_URI_LEN];
  sipCopyField(aor, b->aor);
  const bool dereg = b->flags.isDeregistering != 0;
  SipRegAor2Bind* v = nullptr;
  if (sipRegGetAor2Bind(aor, b->clustId, &v) != uTrue) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) FAIL sipRegGetAor2Bind(aor:%s clustId:%d)", b->bindId, aor, b->clustId);
    // A de-registration still gets its 200 even when the AOR record is gone, just with no headers
    // added. A registration fails instead.
    return dereg ? uTrue : uFalse;
  }
  SIP_REG_DEB3(kSrc, "bindId:0x%lx) aor[%s] bindCnt(%d)", b->bindId, aor, v->mBindCnt);
  // Only these states list the binding's own Contact, so a binding in Deregistered, Challenging or
  // Null gets none. sSetGruu runs first so that this Contact carries the GRUU parameters.
  if (b->bindState == sipRegBindState_Registering || b->bindState == sipRegBindState_Authenticated ||
      b->bindState == sipRegBindState_Registered) {
    sSetGruu(b, parm);
    getContactStr(b, rspMsgId);
  }
  // The other bindings of the AOR are listed only for a registration, not for a de-registration.
  if (!dereg) {
    SipRegBindId slots[SIP_REG_MAX_BIND_PER_KEY];
    // The loop walks a copy of the slots because sipRegDeleteAorHash can change the record that v
    // points into while the loop runs.
    memcpy(slots, v->mBindList, sizeof(slots));
    for (SipRegBindId id : slots) {
      // Empty slots, the binding itself (added above) and the binding it replaces are skipped, so
      // none appears twice or as stale.
      if (id == 0 || id == b->bindId || id == b->replaceBindId) continue;
      SipRegBindCtx* o = nullptr;
      // A slot naming no live binding is removed from the AOR hash. The record is then read again;
      // if it is gone or has no bindings left, the loop stops. Otherwise it goes on over the copy.
      if (sipRegFindBindCtx(id, &o) != uTrue) {
        SIP_REG_MIN(kSrc, "FAIL sipRegFindBindCtx(bindId:0x%lx)", id);
        sipRegDeleteAorHash(id, aor, b->clustId);
        SipRegAor2Bind* again = nullptr;
        if (sipRegGetAor2Bind(aor, b->clustId, &again) != uTrue || again->mBindCnt == 0) break;
        continue;
      }
      // Other bindings are listed only when Registered.
      if (o->bindState == sipRegBindState_Registered) getContactStr(o, rspMsgId);
    }
  }
  const xui32 cnt = sipRegAssocUriCnt(&b->assocUriList);
  if (parm.mSupportAssocUri == uTrue && cnt > 0) {
    // An entry is added only if it is non-empty within its width. A value already in angle
    // brackets is kept as it is; any other is wrapped, so "sip:a@b" becomes "<sip:a@b>". Both
    // forms are cut at SIP_REG_URI_LEN.
    const xui32 def = b->assocUriList.mDefaultAorIdx;
    auto addAssoc = [&](xui32 i) {
      const char* uri = b->assocUriList.mAssocUriList[i];
      const int len = static_cast<int>(sipFieldLen(uri, SIP_REG_URI_LEN));
      if (len == 0) return;
      char text[SIP_REG_URI_LEN];
      if (uri[0] == '<')
        snprintf(text, sizeof(text), "%.*s", len, uri);
      else
        snprintf(text, sizeof(text), "<%.*s>", len, uri);
      SipRtn rtn = sAddHdr(rspMsgId, "P-Associated-URI", text);
      if (rtn == sipRtn_OK)
        SIP_REG_DEB3(kSrc, "sipMsgAddHdrValue P-Associated-URI sipHdrVal.mValue:%s)", text);
      else
        SIP_REG_MIN(kSrc,
                    "FAIL sipMsgAddHdrValue(bindId:0x%lx rtn:%s P-Associated-URI sipHdrVal.mValue:%s "
                    "sipHdrVal.mLength:%d)",
                    b->bindId, STR_SipRtn(rtn), text, static_cast<int>(strlen(text)));
    };
    // Non-default entries are added in list order and the default last. Because each value is put
    // in front, the default ends up first. With cnt 3 and def 1, the adds go 0, 2, 1 and the
    // header reads 1, 2, 0.
    for (xui32 i = 0; i < cnt; ++i)
      if (i != def) addAssoc(i);
    // A default index beyond the used entries names none.
    if (def < cnt) addAssoc(def);
  }
  // A de-registration stops after P-Associated-URI, so it carries no Path and no Service-Route.
  if (dereg) return uTrue;
  // The stored Path list goes in as one header value, copied within its field width.
  if (parm.mSupportPath == uTrue && b->pathList[0] != '\0') {
    char path[SIP_REG_PATH_LEN];
    sipCopyField(path, b->pathList);
    SipRtn rtn = sAddHdr(rspMsgId, "Path", path);
    if (rtn != sipRtn_OK)
      SIP_REG_MIN(kSrc, "FAIL sipMsgAddHdrValue(bindId:0x%lx rtn:%s Path sipHdrVal.mValue:%s sipHdrVal.mLength:%d)",
                  b->bindId, STR_SipRtn(rtn), path, static_cast<int>(strlen(path)));
  }
  // Service-Route comes from the core's parameters, so every registering binding gets the same
  // one.
  if (parm.mSupportServiceRoute == uTrue && parm.mServiceRte[0] != '\0') {
    char route[SIP_REG_SERVICE_ROUTE_LEN];
    sipCopyField(route, parm.mServiceRte);
    SipRtn rtn = sAddHdr(rspMsgId, "Service-Route", route);
    if (rtn != sipRtn_OK)
      SIP_REG_MIN(kSrc,
                  "FAIL sipMsgAddHdrValue(bindId:0x%lx rtn:%s Service-Route sipHdrVal.mValue:%s sipHdrVal.mLength:%d)",
                  b->bindId, STR_SipRtn(rtn), route, static_cast<int>(strlen(route)));
  }
  return uTrue;
}

// Qop values other than these two become DigestQop value 0.
DigestQop sQopOf(SipDigestQop q) {
  switch (q) {
    case sipDigestQop_Auth:
      return digestQop_auth;
    case sipDigestQop_Auth_int:
      return digestQop_auth_int;
    default:
      return static_cast<DigestQop>(0);
  }
}

// The challenge is zeroed first, so its bit_mask and optional fields start clear on every return,
// including failures. The nonce, and the opaque when used, are written into the binding as well as
// into the challenge.
Boolean fillSipDigestChallenge(SipRegBindCtx* b, SipDigestChallenge* ch) {
  memset(ch, 0, sizeof(*ch));
  if (b->bindId == 0) {
    SIP_REG_MIN(kSrc, "SipRegBindId is invalid");
    return uFalse;
  }
  const SipAuthInfo* a = sipRegCurrAuthInfo(b);
  SIP_REG_INFO(kSrc, "bindId:0x%lx) authNum[%d/%d]", b->bindId, b->multiAuthInfo.mCurrAuthItem + 1,
               b->multiAuthInfo.mAuthItemNum);
  // The index comes from a row other processes write: only the five places
  // are used.
  if (a == nullptr) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid mCurrAuthItem(%d)", b->bindId, b->multiAuthInfo.mCurrAuthItem);
    return uFalse;
  }
  // Any other value, sipDigestAlg_MD5_KT included, maps to plain MD5. The KT case is told apart
  // further down from a->mAlg.
  switch (a->mAlg) {
    case sipDigestAlg_MD5_sess:
      ch->mAlgorithm = digestAlg_MD5_sess;
      break;
    case sipDigestAlg_AKAv1_MD5:
      ch->mAlgorithm = digestAlg_AKAv1_MD5;
      break;
    case sipDigestAlg_AKAv1_MD5_sess:
      ch->mAlgorithm = digestAlg_AKAv1_MD5_sess;
      break;
    default:
      ch->mAlgorithm = digestAlg_MD5;
      break;
  }
  // The algorithm is always marked present.
  ch->bit_mask |= SipDigestChallenge_algorithm_present;
  if (a->mQopCnt > 0) {
    // At most two qops are offered. A vector with mQopCnt 3 gives mNum 2 from its first two
    // entries.
    const xui32 n = a->mQopCnt < 2 ? a->mQopCnt : 2;
    ch->mQops.mNum = static_cast<xui16>(n);
    for (xui32 i = 0; i < n; ++i) ch->mQops.mQop[i] = sQopOf(a->mQop[i]);
    ch->bit_mask |= SipDigestChallenge_qops_present;
  }
  sipCopyText(ch->mRealm, sizeof(ch->mRealm), a->mRealm, sizeof(a->mRealm));

  // The key of the nonce and the content of the opaque, in host order.
  unsigned char key[16];
  // The 16-byte key holds the first 8 bytes of bindId and then 8 of replaceBindId, so a different
  // replacing binding gives a different nonce and opaque.
  memcpy(key, &b->bindId, 8);
  memcpy(key + 8, &b->replaceBindId, 8);
  // Base64 of 16 bytes is 24 characters with padding, which leaves one byte of enc spare. If
  // encoding fails, the challenge goes out without an opaque.
  if (SipRegEntity::sInstance->mRcParm.mUseOpaque == uTrue) {
    unsigned char enc[25];
    xui32 encLen = 0;
    if (secUtilBase64Encode(key, sizeof(key), enc, &encLen) == uTrue) {
      sipCopyText(b->opaque, sizeof(b->opaque), reinterpret_cast<char*>(enc));
      sipCopyField(ch->mOpaque, b->opaque);
      ch->bit_mask |= SipDigestChallenge_opaque_present;
      SIP_REG_DEB3(kSrc, "bindId:0x%lx) opaque(%.*s)", b->bindId, SIP_FLD(b->opaque));
    }
  }
  if (ch->mAlgorithm == digestAlg_MD5 || ch->mAlgorithm == digestAlg_MD5_sess) {
    // A KT vector supplies its own nonce bytes, which are base64-encoded into the binding's nonce.
    // A length above SIP_REG_MAX_KT_NONCE_LEN or an encoder failure fails the whole challenge.
    if (a->mAlg == sipDigestAlg_MD5_KT) {
      const xui32 n = a->u.digestMD5KT.mNonceLen;
      unsigned char enc[SIP_REG_URI_LEN];
      xui32 encLen = 0;
      if (n > SIP_REG_MAX_KT_NONCE_LEN ||
          secUtilBase64Encode(reinterpret_cast<const unsigned char*>(a->u.digestMD5KT.mNonce), n, enc, &encLen) !=
              uTrue) {
        SIP_REG_MIN(kSrc, "FAIL secUtilBase64Encode(bindId:0x%lx mNonceLen(%d))", b->bindId, static_cast<int>(n));
        return uFalse;
      }
      sipCopyText(b->nonce, sizeof(b->nonce), reinterpret_cast<char*>(enc));
    } else {
      // Other MD5 vectors get a nonce built from the key and authCnt, and the challenge states
      // stale=false explicitly.
      if (sipUtilMake2617NonceExt(key, sizeof(key), b->authCnt, b->nonce, sizeof(b->nonce)) != sipRtn_OK) {
        SIP_REG_MIN(kSrc, "FAIL sipRegUtilMake2617Nonce(bindId:0x%lx authCnt:%d)", b->bindId, b->authCnt);
        return uFalse;
      }
      ch->mIsStale = uFalse;
      ch->bit_mask |= SipDigestChallenge_stale_present;
    }
  } else {
    // AKA vectors feed their auth info into the nonce. A length other than 32 is logged but still
    // used while it fits the field. A larger length is passed as 0.
    const auto& k = a->u.digestAKA;
    if (k.mAuthInfoLen != 32)
      SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid mAuthInfoLen(%u/%u)", b->bindId, k.mAuthInfoLen, 32u);
    const xui16 infoLen = k.mAuthInfoLen <= sizeof(k.mAuthInfo) ? k.mAuthInfoLen : 0;
    if (sipUtilMake3310NonceExt(key, sizeof(key), reinterpret_cast<const unsigned char*>(k.mAuthInfo), infoLen,
                                b->authCnt, b->nonce, sizeof(b->nonce)) != sipRtn_OK) {
      SIP_REG_MIN(kSrc, "FAIL sipRegUtilMake3310Nonce(bindId:0x%lx authCnt:%d)", b->bindId, b->authCnt);
      return uFalse;
    }
    // Lengths beyond the key fields (a replicated row) are not followed.
    if (k.mIkLen != 0 && k.mIkLen <= sizeof(k.mIk)) {
      sipUtilHash2Hex(reinterpret_cast<const unsigned char*>(k.mIk), k.mIkLen, ch->mIK);
      ch->bit_mask |= SipDigestChallenge_ik_present;
    }
    if (k.mCkLen != 0 && k.mCkLen <= sizeof(k.mCk)) {
      sipUtilHash2Hex(reinterpret_cast<const unsigned char*>(k.mCk), k.mCkLen, ch->mCK);
      ch->bit_mask |= SipDigestChallenge_ck_present;
    }
  }
  // Every successful branch left the nonce in the binding, and it is copied from there into the
  // challenge.
  sipCopyField(ch->mNonce, b->nonce);
  SIP_REG_DEB3(kSrc, "bindId:0x%lx) nonce(%.*s)", b->bindId, SIP_FLD(b->nonce));
  return uTrue;
}

// The challenge is filled on the stack and handed to sipMsgAddValue with its size as the
// WWW-Authenticate value. Any failure makes the caller delete the response.
Boolean make401Response(SipRegBindCtx* b, SipMsgId rspMsgId) {
  SipDigestChallenge ch;
  if (fillSipDigestChallenge(b, &ch) != uTrue) {
    SIP_REG_MIN(kSrc, "FAIL fillSipDigestChallenge(bindId:0x%lx prid:%.*s)", b->bindId, SIP_FLD(b->prid));
    return uFalse;
  }
  if (sipMsgAddValue(rspMsgId, sipMsgPDU_WwwAuthenticate, &ch, sizeof(ch), uFalse) != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipMsgAddValue(bindID:0x%lx prid:%.*s sipMsgPDU_WwwAuthenticate)", b->bindId,
                SIP_FLD(b->prid));
    return uFalse;
  }
  return uTrue;
}

// The value is printed unsigned. Sixteen bytes hold any 32-bit value. A failed add is ignored, so
// the 423 is still returned, possibly without Min-Expires.
void make423Response(SipRegBindCtx* b, SipMsgId rspMsgId) {
  char text[16];
  snprintf(text, sizeof(text), "%u", b->minRegiExpires);
  (void)sAddHdr(rspMsgId, "Min-Expires", text);
}

}  // namespace

// The binding, its bindId, its pending transaction id, the output pointer and the entity are all
// checked before any message is made. After that, the code chooses the extra headers.
Boolean sipRegMakeResponse(SipRegBindCtx* pBinding, xui16 rspCode, SipMsgId* pRspMsgId) {
  SIP_REG_FUNC(kSrc);
  if (pBinding == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pBinding");
    return uFalse;
  }
  if (pBinding->bindId == 0) {
    SIP_REG_MIN(kSrc, "SipRegBindId is invalid");
    return uFalse;
  }
  if (pBinding->reqTrsId == 0) {
    SIP_REG_MIN(kSrc, "SipTrsId is invalid");
    return uFalse;
  }
  if (pRspMsgId == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pRspMsgId");
    return uFalse;
  }
  SipRegEntity* ent = SipRegEntity::sInstance;
  if (ent == nullptr) return uFalse;
  SipMsgId rsp = 0;
  SipRtn rtn = sipTrsMakeResponse(ent->mSipEntity, rspCode, pBinding->reqTrsId, &rsp, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipTrsMakeResponse(bindId:0x%lx rtn:%s rspCode:%d trsId:0x%lx)", pBinding->bindId,
                STR_SipRtn(rtn), rspCode, pBinding->reqTrsId);
    return uFalse;
  }
  // A zero id counts as failure even when the transaction layer returned OK.
  if (rsp == 0) return uFalse;
  // A failed 200 or 401 builder has its message deleted here, so the caller gets nothing and
  // *pRspMsgId stays unwritten.
  if (rspCode == 200 && make200Response(pBinding, rsp) != uTrue) {
    SIP_REG_MIN(kSrc, "FAIL make200Response(bindId:0x%lx)", pBinding->bindId);
    sipMsgDelete(rsp);
    return uFalse;
  }
  if (rspCode == 401 && make401Response(pBinding, rsp) != uTrue) {
    SIP_REG_MIN(kSrc, "FAIL make401Response(bindId:0x%lx)", pBinding->bindId);
    sipMsgDelete(rsp);
    return uFalse;
  }
  if (rspCode == 423) make423Response(pBinding, rsp);
  *pRspMsgId = rsp;
  return uTrue;
}
