// Registration bindings: removal with everything that refers to a binding,
// and the load distributor's registration notices.
#include "TorqRegBindCtrl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BcmEvt.h"
#include "BcmMain.h"
#include "BcmSipHdr.h"
#include "BcmText.h"
#include "BcmUtil.h"
#include "BkUtil.h"
#include "CcOvlc.h"
#include "SipMsgApi.h"
#include "SipUtil.h"
#include "SldcApp.h"
#include "TorqCtx.h"
#include "TorqCtxInit.h"
#include "TorqLog.h"
#include "TorqRegTimer.h"
#include "TorqUtil.h"

namespace {

const char kSrc[] = "TorqRegBindCtrl.cpp";

// The notices' messages, one per kind, filled afresh before every send.
SldMsg sRegMsg;
// Namespace-scope statics, so both start zeroed. Each kind keeps its own buffer, and sendNotice
// rewrites the head fields and the whole subscriber field of that buffer before every send.
SldMsg sDeregMsg;

// The kind selects which body member is filled, u.mReg or u.mDereg. A null address or a missing
// BcmMain instance returns uFalse before anything is written, so the caller's mNotiReg2Sld flag
// stays as it was.
Boolean sendNotice(SldMsg* msg, SldMsgType type, xui8 clustId, const SipAddress* pAddr) {
  if (pAddr == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pAddr");
    return uFalse;
  }
  BcmMain* bcm = BcmMain::sInstance;
  if (bcm == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "BcmMain::sInstance");
    return uFalse;
  }
  msg->mHead.mMsgType = type;
  msg->mHead.mLen = SLD_REG_LEN;
  msg->mHead.mUserIdx = 0;
  msg->mHead.mSrc = SldPrcAddr{clustId, bcm->mInstID};
  msg->mHead.mDest = SldPrcAddr{0, 0};
  // The host text is read no further than its field: the address may come
  // from a replicated row.
  SldReg& body = type == sldMsgTypeReg ? msg->u.mReg : msg->u.mDereg;
  // Zeroing first leaves no bytes of an earlier, longer address behind the new text's terminator.
  memset(body.mSubs, 0, sizeof(body.mSubs));
  // The host precision stops at the field's end even when the field has no terminator, and
  // snprintf cuts the result to the field and terminates it. Example: host "ue.example" with port
  // 5060 gives "ue.example/5060".
  snprintf(body.mSubs, sizeof(body.mSubs), "%.*s/%d", static_cast<int>(sizeof(pAddr->mHost.mValue)),
           pAddr->mHost.mValue, static_cast<int>(pAddr->mPort));
  const BkRtn r = sldcSend(bcm->mSldcEntity, msg);
  if (r != bkRtn_SUCCESS) {
    TORQ_LOG(L_MIN, kSrc, "sldSend(sldMsgTypeReg) fail. err(%u:%s", static_cast<xui32>(r), bkUtilRtn2Str(r));
    return uFalse;
  }
  TORQ_LOG(L_DEB3, kSrc, "OK sldSend(%s) clustId(%u) subs(%s)", sldMsgType2Str(type), clustId, body.mSubs);
  return uTrue;
}

}  // namespace

// The machine calls this on a binding's first acceptance with its mRmtAddr. Only uTrue sets
// mNotiReg2Sld, which later decides whether a de-registration notice goes out.
Boolean torqNotiReg2Sld(xui8 clustId, const SipAddress* pAddr) {
  TorqFnLog fl(kSrc, "torqNotiReg2Sld");
  return sendNotice(&sRegMsg, sldMsgTypeReg, clustId, pAddr);
}

Boolean torqNotiDeReg2Sld(xui8 clustId, const SipAddress* pAddr) {
  TorqFnLog fl(kSrc, "torqNotiDeReg2Sld");
  return sendNotice(&sDeregMsg, sldMsgTypeDereg, clustId, pAddr);
}

// The id and cluster are read first because every hash removal is keyed by text, cluster and this
// id. torqFreeBindCtx comes last so that every earlier step still reads the live record.
void torqRegDelBind(BcmPBindCTX_* pBindCtx, Boolean isHaSbyMode) {
  TorqFnLog fl(kSrc, "torqRegDelBind");
  if (pBindCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pBindCtx");
    return;
  }
  if (pBindCtx->mUsed != uTrue) return;
  const BcmBcsmId id = pBindCtx->mBindId;
  // The cluster is carried in the id; the puid entries were inserted under bcmUtilGetClustId of
  // the same id.
  const xui8 clust = bcmUtilGetClustId(id);
  TORQ_LOG(L_DEB3, kSrc, "bindId:0x%lx) delete binding (aor:%.*s state:%s isHaSbyMode:%d)",
           static_cast<unsigned long>(id), static_cast<int>(sizeof(pBindCtx->mAor)), pBindCtx->mAor,
           STR_BcmPRegState(pBindCtx->mBindState), static_cast<int>(isHaSbyMode));

  // The pair under which the registration handlers inserted it.
  char ueHost[sizeof(pBindCtx->mUEAddr.mHost.mValue) + 1];
  char rmtHost[sizeof(pBindCtx->mRmtAddr.mHost.mValue) + 1];
  // A full host field has no terminator. Printing it with a precision of the field size into a
  // buffer one byte longer always yields a terminated string.
  snprintf(ueHost, sizeof(ueHost), "%.*s", static_cast<int>(sizeof(pBindCtx->mUEAddr.mHost.mValue)),
           pBindCtx->mUEAddr.mHost.mValue);
  snprintf(rmtHost, sizeof(rmtHost), "%.*s", static_cast<int>(sizeof(pBindCtx->mRmtAddr.mHost.mValue)),
           pBindCtx->mRmtAddr.mHost.mValue);
  (void)torqDeleteIPAssocHash(ueHost, rmtHost, clust, id);

  torqRegCancelTimer(pBindCtx);

  // The count is clamped to the array: a stored count of 20 with a maximum of 16 visits slots 0 to
  // 15. Empty slots are skipped.
  const xui32 n = pBindCtx->mPAssocURICnt < BCM_P_ASSOC_URI_MAX ? pBindCtx->mPAssocURICnt : BCM_P_ASSOC_URI_MAX;
  for (xui32 i = 0; i < n; ++i)
    if (pBindCtx->mPAssocURI[i][0] != '\0') (void)torqDeletePuidHash(pBindCtx->mPAssocURI[i], clust, id);
  // When set, the AOR was one of the URIs above.
  if (!pBindCtx->mFlags.mAorInAssocURI) (void)torqDeletePuidHash(pBindCtx->mAor, clust, id);

  // mIsSynced follows the row, so an unsynced binding has nothing to delete. With isHaSbyMode
  // uTrue a synced row is kept.
  if (isHaSbyMode != uTrue && pBindCtx->mFlags.mIsSynced) torqSyncBindCtx(pBindCtx, TORQ_SYNC_DELETE);
  torqFreeBindCtx(pBindCtx);
}

// Resolves the id afresh. This suits callers holding only an id whose record may already be gone,
// such as torqClearAuthRegBind and the machine's removal of a replaced binding.
void torqRegDelBind(BcmBcsmId bindId, Boolean isHaSbyMode) {
  TorqFnLog fl(kSrc, "torqRegDelBind");
  if (bindId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is zero", "bindId");
    return;
  }
  BcmPBindCTX_* b = nullptr;
  if (torqFindBindCtx(bindId, &b) != uTrue || b == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) FAIL torqFindBindCtx", static_cast<unsigned long>(bindId));
    return;
  }
  torqRegDelBind(b, isHaSbyMode);
}

// ---------------------------------------------------------------------------
// Binding lookup and control.

namespace {

// A key cut as the binding's 128-byte fields keep it (127 characters). Made
// for every lookup of a REGISTER: a bounded copy reads no further than the
// cut, where a "%s" format would measure the whole text first.
struct CutKey {
  char mText[128];
  explicit CutKey(const char* s) {
    // A null text gives an empty key. Otherwise strnlen measures at most 127 bytes, so a
    // 300-character Call-ID becomes its first 127 characters.
    bcmCopyText(mText, sizeof(mText), s, s != nullptr ? static_cast<xui32>(strnlen(s, sizeof(mText) - 1)) : 0);
  }
};
template <size_t N>
bool sameField(const char (&field)[N], const CutKey& key) {
  // strncmp over the field's size N stops at the first difference or a shared terminator, so an
  // unterminated field is never read past its end. Example: field "abc" equals key "abc" but not
  // key "abcd", which differs at index 3.
  return strncmp(field, key.mText, N) == 0;
}

bool argEmpty(const char* p, const char* name) {
  if (p != nullptr && p[0] != '\0') return false;
  TORQ_LOG(L_DEB2, kSrc, "%s is NULL or null value", name);
  return true;
}
bool argNull(const void* p, const char* name) {
  if (p != nullptr) return false;
  TORQ_LOG(L_DEB2, kSrc, "%s is NULL", name);
  return true;
}

// The binding of id, or NULL after removing the stale id from puid's entry.
BcmPBindCTX_* slotBinding(const char* puid, xui8 clustId, BcmBcsmId id, const char* fmt) {
  BcmPBindCTX_* b = nullptr;
  // On a miss the entry names an id that has no record. That id is taken out of puid's entry so
  // later walks do not meet it again. fmt prints the id for both of its conversions.
  if (torqFindBindCtx(id, &b) == uTrue && b != nullptr) return b;
  TORQ_LOG(L_MIN, kSrc, fmt, static_cast<unsigned long>(id), static_cast<unsigned long>(id));
  (void)torqDeletePuidHash(puid, clustId, id);
  return nullptr;
}

// The ids of puid's entry (a copy: removals change the entry); false on a
// miss or an empty entry.
bool entryIds(const char* puid, xui8 clustId, xui64 (&ids)[BCM_P_PUID_BIND_MAX]) {
  BcmPPuid2Bind_* e = nullptr;
  if (torqGetPuid2Bind(puid, clustId, &e) != uTrue || e == nullptr) return false;
  if (e->mBindCnt == 0) {
    TORQ_LOG(L_MIN, kSrc, "any binding(puid:%s clustId:%d) is not existed", puid, static_cast<int>(clustId));
    return false;
  }
  // sizeof(ids) is the size of the whole referenced array, so all BCM_P_PUID_BIND_MAX slots are
  // copied, free zero slots included.
  memcpy(ids, e->mBindIdList, sizeof(ids));
  return true;
}

template <class Match>
bool findIn(xui8 clustId, const char* puid, Match match, BcmPBindCTX_** ppBindCtx) {
  xui64 ids[BCM_P_PUID_BIND_MAX];
  if (!entryIds(puid, clustId, ids)) return false;
  for (xui64 id : ids) {
    if (id == 0) continue;
    BcmPBindCTX_* b =
        slotBinding(puid, clustId, id, "invalid bindId(0x%lx). bindId(0x%lx) exists in PuidHashTable but not in BindCtx");
    if (b == nullptr || !match(b)) continue;
    if (ppBindCtx != nullptr) *ppBindCtx = b;
    return true;
  }
  return false;
}

bool activeClust(const BcmClustInfo& c) {
  // Only active clusters are searched; a standby cluster's bindings are never found by the lookups
  // that take no cluster.
  return c.mHaStatus == haStatus_ACTIVE || c.mHaStatus == haStatus_ACT_ALONE;
}

template <class Match>
Boolean findInActive(const char* puid, Match match, BcmPBindCTX_** ppBindCtx) {
  const BcmMain* bcm = BcmMain::sInstance;
  if (bcm == nullptr) return uFalse;
  // At most two cluster slots are walked: mClustNum 3 walks slots 0 and 1, and mClustNum 0 walks
  // none and gives uFalse. Slot 0 is tried first, so it wins when both slots match.
  const xui32 n = bcm->mClustNum < 2 ? bcm->mClustNum : 2;
  for (xui32 i = 0; i < n; ++i) {
    if (!activeClust(bcm->mClustInfo[i])) continue;
    if (findIn(bcm->mClustInfo[i].mVClustID, puid, match, ppBindCtx)) return uTrue;
  }
  return uFalse;
}

// The request's expiry: the Expires header, replaced by an expires
// parameter of the first Contact cv, which the caller has already read
// from the same request. *pParamZero: that parameter is 0.
xi64 requestExpires(SipMsgId msgId, const SipContactValue& cv, bool* pParamZero) {
  // -1 remains when neither source gives a value. The caller tests only for 0, so such a request
  // counts as a registration.
  xi64 expires = -1;
  *pParamZero = false;
  SipMsgHdrValue h{};
  if (sipMsgGetHdrValue(msgId, sipMsgPDU_Expires, &h, 0) == sipRtn_OK && h.mValue != nullptr) {
    // The header value is not terminated, so it is copied by length before atoll. Text that is not
    // a number reads as 0.
    const std::string v(h.mValue, h.mLength);
    expires = atoll(v.c_str());
  }
  // The Contact parameter wins over the header unless the Contact is "*". Example: Expires 3600
  // with ;expires=0 gives 0 and *pParamZero true; Expires 0 alone gives 0 with *pParamZero false.
  if (cv.mSTAR != uTrue && (cv.bit_mask & SipContactValue_expires_present) != 0) {
    expires = cv.mExpires;
    *pParamZero = cv.mExpires == 0;
  }
  return expires;
}

// Keeps the Security-Client offer that torqIPSecProc and the machine's checkSecAgree later compare
// requests against.
void storeOffer(BcmPBindCTX_* b, const BCM_SecMechanismName& name, const BCM_SecMechParm& parm) {
  b->mClient.mUsed = uTrue;
  bcmPCopySecMechName(&b->mClient.mName, &name);
  // For the basic tls mechanism neither mIsParm nor mParm is written here.
  if (!(name.choice == 1 && name.u.mBasicSecMechName == BCM_SecMechanismName_tls)) {
    b->mClient.mIsParm = uTrue;
    b->mClient.mParm = parm;
  }
}

// A new binding: does the UE ask for security agreement, and properly?
Boolean torqIPSecInit(SipMsgId msgId, BcmPBindCTX_* b, B_sipStatusCode* statusCode) {
  // Outcomes in order: a Via count other than one, or one that cannot be read, gives 502.
  // Sec-agree in Supported, or in both Require and Proxy-Require, starts agreement; with
  // Supported, Require and Proxy-Require must each carry it too, and a readable Security-Client is
  // then required. Sec-agree only in Require or Proxy-Require, or a Security-Client without the
  // tag in Supported, gives 494. A request with none of these passes without agreement.
  static const char fn[] = "torqIPSecInit";
  if (argNull(statusCode, "statusCode")) return uFalse;
  xui32 vias = 0;
  if (sipMsgGetValueCount(msgId, sipMsgPDU_Via, &vias) != sipRtn_OK || vias != 1) {
    *statusCode = static_cast<B_sipStatusCode>(502);
    return uFalse;
  }
  xui32 nSup = 0, nReq = 0, nPReq = 0;
  const bool sup = torqUtilGetSecAgree(msgId, "Supported", &nSup) == uTrue;
  const bool req = torqUtilGetSecAgree(msgId, "Require", &nReq) == uTrue;
  const bool preq = torqUtilGetSecAgree(msgId, "Proxy-Require", &nPReq) == uTrue;
  BCM_SecMechanismName name;
  BCM_SecMechParm parm;
  memset(&name, 0, sizeof(name));
  memset(&parm, 0, sizeof(parm));
  if (sup || (req && preq)) {
    if (torqUtilChgSecState(b, secState_INITIALIZE) != uTrue) {
      *statusCode = static_cast<B_sipStatusCode>(500);
      return uFalse;
    }
    if (sup) {
      const struct {
        bool mHas;
        xui32 mCount;
        const char* mName;
      } tags[] = {{req, nReq, "Require"}, {preq, nPReq, "Proxy-Require"}};
      // Example: Supported and Require carry sec-agree and Proxy-Require reports a count of 0, so
      // its row gives 421. Proxy-Require values without the tag would give a count above 0 and
      // 494. Require is checked first.
      for (const auto& t : tags) {
        if (t.mHas) continue;
        if (t.mCount > 0) {
          TORQ_LOG(L_MIN, kSrc, "<%s> Cannot find 'sec-agree' option-tag in %s hdr -> 494 Security Agreement Required",
                   fn, t.mName);
          *statusCode = static_cast<B_sipStatusCode>(494);
        } else {
          TORQ_LOG(L_MIN, kSrc, "<%s> Absense of %s hdr -> 421 Extension Required", fn, t.mName);
          *statusCode = static_cast<B_sipStatusCode>(421);
        }
        return uFalse;
      }
    }
    if (bcmSipMsgGetSecurityClient(msgId, &name, &parm) != uTrue) {
      TORQ_LOG(L_MIN, kSrc, "<%s> Not Found Hdr : Security-Client", fn);
      *statusCode = static_cast<B_sipStatusCode>(494);
      return uFalse;
    }
    storeOffer(b, name, parm);
    return uTrue;
  }
  xui32 nCl = 0;
  const bool anyClient = sipMsgGetHdrValueCount(msgId, "Security-Client", &nCl) == sipRtn_OK && nCl > 0;
  if (req || preq || anyClient) {
    (void)torqUtilChgSecState(b, secState_INITIALIZE);
    TORQ_LOG(L_MIN, kSrc, "<%s> sec-agree not offered in Supported -> 494 Security Agreement Required", fn);
    *statusCode = static_cast<B_sipStatusCode>(494);
    return uFalse;
  }
  return uTrue;
}

// A REGISTER on a binding waiting for its protected REGISTER: the offer
// repeated, this node's mechanism echoed.
Boolean torqIPSecProc(SipMsgId msgId, const BcmPBindCTX_* b, B_sipStatusCode* statusCode) {
  static const char fn[] = "torqIPSecProc";
  if (argNull(statusCode, "statusCode")) return uFalse;
  // Only PROCESSING is checked here; other protected states pass.
  if (b->mIPSecState != secState_PROCESSING) return uTrue;
  BCM_SecMechanismName name;
  BCM_SecMechParm parm;
  memset(&name, 0, sizeof(name));
  memset(&parm, 0, sizeof(parm));
  if (bcmSipMsgGetSecurityClient(msgId, &name, &parm) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "<%s> Not Found Hdr : Security-Client", fn);
    *statusCode = static_cast<B_sipStatusCode>(494);
    return uFalse;
  }
  if (b->mClient.mUsed != uTrue) {
    *statusCode = static_cast<B_sipStatusCode>(500);
    return uFalse;
  }
  // The name is always compared; the parameters are compared only when the stored offer kept them
  // (mIsParm).
  if (bcmCmpSecMechanismName(&name, &b->mClient.mName) != uTrue ||
      (b->mClient.mIsParm == uTrue && bcmCmpSecMechParm(&parm, &b->mClient.mParm) != uTrue)) {
    TORQ_LOG(L_MIN, kSrc, "<%s> FAIL - Invalid Security-Client Hdr...", fn);
    *statusCode = static_cast<B_sipStatusCode>(494);
    return uFalse;
  }
  memset(&name, 0, sizeof(name));
  memset(&parm, 0, sizeof(parm));
  if (bcmSipMsgGetSecurityVerify(msgId, &name, &parm) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "<%s> Not Found Hdr : Security-Verify", fn);
    *statusCode = static_cast<B_sipStatusCode>(494);
    return uFalse;
  }
  if (b->mServer.mUsed != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "<%s> FAIL - Not existed Security-Server...", fn);
    *statusCode = static_cast<B_sipStatusCode>(500);
    return uFalse;
  }
  // The machine's checkSecAgree only logs a Security-Verify mismatch, but here a mismatch refuses
  // the request with 494.
  if (bcmCmpSecMechanismName(&name, &b->mServer.mName) != uTrue ||
      (b->mServer.mIsParm == uTrue && bcmCmpSecMechParm(&parm, &b->mServer.mParm) != uTrue)) {
    TORQ_LOG(L_MIN, kSrc, "<%s> FAIL - Invalid Security-Verify Hdr...", fn);
    *statusCode = static_cast<B_sipStatusCode>(494);
    return uFalse;
  }
  return uTrue;
}

}  // namespace

Boolean torqRegFindBind(xui8 clustId, const char* puid, const char* key, xui8 keyType, BcmPBindCTX_** ppBindCtx) {
  TorqFnLog fl(kSrc, "torqRegFindBind");
  if (argEmpty(puid, "puid") || argEmpty(key, "key")) return uFalse;
  // keyType is checked as the range CONTACT to CALLID, and the switch sends every value past PRID
  // to mSipCallId, so a new key type needs both widened.
  if (keyType < TORQ_BIND_KEY_CONTACT || keyType > TORQ_BIND_KEY_CALLID) {
    TORQ_LOG(L_MIN, kSrc, "invalid keyType(%d)", static_cast<int>(keyType));
    return uFalse;
  }
  const CutKey k(key);
  auto match = [&](const BcmPBindCTX_* b) {
    switch (keyType) {
      case TORQ_BIND_KEY_CONTACT: return sameField(b->mCanContact, k);
      case TORQ_BIND_KEY_PRID: return sameField(b->mPrid, k);
      default: return sameField(b->mSipCallId, k);
    }
  };
  return findIn(clustId, puid, match, ppBindCtx) ? uTrue : uFalse;
}

Boolean torqRegFindBind(const char* puid, const char* contact, BcmPBindCTX_** ppBindCtx) {
  TorqFnLog fl(kSrc, "torqRegFindBind");
  if (argEmpty(puid, "puid") || argEmpty(contact, "contact")) return uFalse;
  char can[128];
  xui32 used = 0;
  // Canonical with port (uTrue). This is the form torqRegBindCtrl gives a new binding and the form
  // determineAcceptedExpires compares with mCanContact.
  const SipRtn r = sipMsgEncodeSipUri2Canonical(contact, can, sizeof(can), &used, uTrue);
  if (r != sipRtn_OK || can[0] == '\0') {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgEncodeSipUri2Canonical(%s) or canContact is null string. rtn(%s))", contact,
             STR_SipRtn(r));
    return uFalse;
  }
  const CutKey k(can);
  return findInActive(puid, [&](const BcmPBindCTX_* b) { return sameField(b->mCanContact, k); }, ppBindCtx);
}

Boolean torqRegFindBind_ORVEX(const char* puid, const char* contact, BcmPBindCTX_** ppBindCtx) {
  TorqFnLog fl(kSrc, "torqRegFindBind_ORVEX");
  if (argEmpty(puid, "puid") || argEmpty(contact, "contact")) return uFalse;
  const CutKey k(contact);
  return findInActive(
      puid,
      [&](const BcmPBindCTX_* b) {
        // mContact may fill its field without a terminator, so strnlen bounds it. The match is a
        // substring test: key "sip:ue@host" is found in the raw text
        // "<sip:ue@host:5060>;expires=600". argEmpty keeps the key non-empty.
        const std::string raw(b->mContact, strnlen(b->mContact, sizeof(b->mContact)));
        return raw.find(k.mText) != std::string::npos;
      },
      ppBindCtx);
}

Boolean torqClearAuthRegBind(xui8 clustId, const char* puid, const char* callId, const char* contact,
                             const char* prid) {
  TorqFnLog fl(kSrc, "torqClearAuthRegBind");
  // prid is not checked. A null or empty prid gives an empty key, which only turns off the
  // private-identity match below.
  if (argEmpty(puid, "puid") || argEmpty(callId, "callId") || argEmpty(contact, "contact")) return uFalse;
  xui64 ids[BCM_P_PUID_BIND_MAX];
  if (!entryIds(puid, clustId, ids)) return uFalse;
  const CutKey cid(callId), ct(contact), pr(prid);
  int cnt = 0;
  for (xui64 id : ids) {
    if (id == 0) continue;
    BcmPBindCTX_* b =
        slotBinding(puid, clustId, id, "invalid bindId(%lu). bindId(%lu) exists in PuidHashTable but not in BindCtx");
    // A binding with the request's own Call-ID is never removed here; torqRegBindCtrl looks it up
    // next by that Call-ID.
    if (b == nullptr || sameField(b->mSipCallId, cid)) continue;
    const xui32 s = b->mBindState;
    // Only bindings not yet accepted are cleared. Registered, Reregistering and Deregistering ones
    // stay even when they share the contact.
    if (s != bcmPRegState_Null && s != bcmPRegState_Registering && s != bcmPRegState_Challenging &&
        s != bcmPRegState_Authenticating)
      continue;
    // Example: a UE that restarts mid-challenge sends a new Call-ID with its old contact, and its
    // Challenging binding is removed here. The contact is tried before the private identity.
    if (sameField(b->mCanContact, ct)) {
      TORQ_LOG(L_INFO, kSrc, "Find Garbage BindCtx[%lu] msg's contact:%s VS bind's contact:%.*s",
               static_cast<unsigned long>(id), ct.mText, static_cast<int>(sizeof(b->mCanContact)), b->mCanContact);
    } else if (pr.mText[0] != '\0' && sameField(b->mPrid, pr)) {
      TORQ_LOG(L_INFO, kSrc, "Find Garbage BindCtx[%lu] msg's prid:%s VS bind's prid:%.*s",
               static_cast<unsigned long>(id), pr.mText, static_cast<int>(sizeof(b->mPrid)), b->mPrid);
    } else {
      continue;
    }
    // Removed by id, which resolves the record again; the walk goes on over the copied ids.
    torqRegDelBind(id, uFalse);
    ++cnt;
  }
  if (cnt == 0) return uFalse;
  TORQ_LOG(L_INFO, kSrc, "find binding(clustId:%d puid:%s cnt:%d)", static_cast<int>(clustId), puid, cnt);
  return uTrue;
}

// The request form also runs this for the REGISTER that found or made the binding. Each field of
// the machine's event comes from the transaction information.
Boolean torqRegBindCtrl(BcsmEvent_* event, BcmPBindCTX_* pBindCtx) {
  TorqFnLog fl(kSrc, "torqRegBindCtrl");
  if (argNull(event, "event") || argNull(event->mEvtInfo, "event->mEvtInfo") || argNull(pBindCtx, "pBindCtx"))
    return uFalse;
  const BcmSipTrEvtInfo_& info = event->mEvtInfo->u.mSipTr;
  TorqBindEvt_ evt;
  memset(&evt, 0, sizeof(evt));
  evt.evtId = event->mEvtId;
  evt.msgId = info.mMsgId;
  evt.method = info.mMethod;
  evt.rspCode = info.mRspCode;
  evt.rspCls = info.mRspCls;
  torqRegBindBSM(&evt, pBindCtx);
  return uTrue;
}

Boolean torqRegBindCtrl(BcsmEvent_* event, BcmPBindCTX_** ppBindCtx, B_sipStatusCode* statusCode,
                        Boolean* isOVLC) {
  TorqFnLog fl(kSrc, "torqRegBindCtrl");
  if (argNull(event, "event") || argNull(event->mEvtInfo, "event->mEvtInfo") || argNull(ppBindCtx, "ppBindCtx") ||
      argNull(isOVLC, "isOVLC"))
    return uFalse;
  *isOVLC = uFalse;
  const BcmSipTrEvtInfo_& info = event->mEvtInfo->u.mSipTr;
  const SipMsgId msgId = info.mMsgId;
  SipTpInfo* tp = info.mTpInfo;
  // Without a transport record the cluster is 0, and the binding is looked up and created in
  // cluster 0.
  const xui8 clust = tp != nullptr ? tp->mClusterId : 0;

  // AOR.
  SipFromTo to;
  memset(&to, 0, sizeof(to));
  SipRtn r = sipMsgGetValue(msgId, sipMsgPDU_To, &to, sizeof(to), 0);
  if (r != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetValue(sipMsgPDU_To)");
    return uFalse;
  }
  char aor[128];
  xui32 used = 0;
  // Canonical without port (uFalse), the same form storeAssocUris gives P-Associated-URIs. This
  // lets procBindingAccepted find the AOR among them and set mAorInAssocURI.
  r = sipMsgEncodeSipUri2Canonical(&to.mUri, aor, sizeof(aor), &used, uFalse);
  if (r != sipRtn_OK || aor[0] == '\0') {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgEncodeSipUri2Canonical(rtn:%s) or aor is null string", STR_SipRtn(r));
    return uFalse;
  }
  // Contact.
  SipContactValue cv;
  memset(&cv, 0, sizeof(cv));
  // Only the first Contact value is read.
  r = sipMsgGetValue(msgId, sipMsgPDU_Contact, &cv, sizeof(cv), 0);
  if (r != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetValue(sipMsgPDU_Contact rtn:%s)", STR_SipRtn(r));
    return uFalse;
  }
  const bool star = cv.mSTAR == uTrue;
  // For a "*" Contact, can stays empty. torqClearAuthRegBind below then refuses it at its argument
  // check and clears nothing, and the contact lookup is skipped.
  char can[128] = {0};
  if (!star) {
    r = sipMsgEncodeSipUri2Canonical(&cv.mUri, can, sizeof(can), &used, uTrue);
    if (r != sipRtn_OK || can[0] == '\0') {
      TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgEncodeSipUri2Canonical(rtn:%s) or canContact is null string)", STR_SipRtn(r));
      return uFalse;
    }
  }
  // Call-ID, cut as the binding keeps it.
  SipMsgHdrValue hv{};
  r = sipMsgGetHdrValue(msgId, sipMsgPDU_CallId, &hv, 0);
  // The Call-ID is required. Its value is not terminated, so it is copied by length and then cut
  // to 127 characters.
  if (r != sipRtn_OK || hv.mValue == nullptr || hv.mLength == 0) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetHdrValue(Call-ID rtn:%s)", STR_SipRtn(r));
    return uFalse;
  }
  const CutKey callId(std::string(hv.mValue, hv.mLength).c_str());
  // Private identity.
  SipDigestCredential cred;
  memset(&cred, 0, sizeof(cred));
  r = sipMsgGetValue(msgId, sipMsgPDU_Authorization, &cred, sizeof(cred), 0);
  // A first REGISTER without Authorization leaves prid empty, which skips both the prid lookup and
  // the prid match in the clearing. A longer user name keeps its first 127 characters.
  char prid[128] = {0};
  if (r == sipRtn_OK && cred.mUserName[0] != '\0')
    memcpy(prid, cred.mUserName, strnlen(cred.mUserName, sizeof(prid) - 1));
  else
    TORQ_LOG(L_DEB2, kSrc, "FAIL sipMsgGetValue(sipMsgPDU_Authorization rtn:%s) or authVal.mUserName is null string",
             STR_SipRtn(r));

  // Garbage, then the lookup.
  if (torqClearAuthRegBind(clust, aor, callId.mText, can, prid) != uTrue)
    TORQ_LOG(L_DEB3, kSrc, "no garbage binding (aor[%s])", aor);
  BcmPBindCTX_* b = nullptr;
  // Each torqRegFindBind writes b only on a hit, and b is reset when all three miss. Example: a
  // restarted UE with a new Call-ID and its old contact misses the first key and is found by the
  // second.
  if (torqRegFindBind(clust, aor, callId.mText, TORQ_BIND_KEY_CALLID, &b) != uTrue &&
      (star || torqRegFindBind(clust, aor, can, TORQ_BIND_KEY_CONTACT, &b) != uTrue) &&
      (prid[0] == '\0' || torqRegFindBind(clust, aor, prid, TORQ_BIND_KEY_PRID, &b) != uTrue))
    b = nullptr;
  // With "*", finding no binding ends the request. A state other than Registered is only logged.
  if (star) {
    if (b == nullptr) {
      TORQ_LOG(L_MIN, kSrc, "can't fetch any binding context. (aor[%s] prid[%s] contact[*])", aor, prid);
      return uFalse;
    }
    if (b->mBindState != bcmPRegState_Registered)
      TORQ_LOG(L_MIN, kSrc, "invalid binding state (aor[%s] prid[%s] contact[*] bindState[%s])", aor, prid,
               STR_BcmPRegState(b->mBindState));
  }
  bool paramZero = false;
  const bool isDereg = requestExpires(msgId, cv, &paramZero) == 0;

  BcmBcsmId replaceId = 0;
  const BcmMain* bcm = BcmMain::sInstance;
  const xui8 myInst = bcm != nullptr ? bcm->mInstID : 0;
  if (b != nullptr) {
    // A mismatch is only logged; the request goes on with the found binding.
    if (bcmUtilGetInstId(b->mBindId) != (myInst & 7))
      TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) instance mismatch(bind:%u own:%u) aor(%s) prid(%s) bindState(%s)",
               static_cast<unsigned long>(b->mBindId), bcmUtilGetInstId(b->mBindId), myInst, aor, prid,
               STR_BcmPRegState(b->mBindState));
    // A non-zero expiry here starts a new binding carrying replaceId. The old binding is removed
    // when the new one is first accepted (procBindingAccepted) or rejected (procBindingRejected).
    // A de-registration keeps b and runs on it.
    if (!sameField(b->mSipCallId, callId)) {
      TORQ_LOG(L_INFO, kSrc,
               "bindId:0x%lx) detect UE's another boot cycle(msg's call-id:%s VS bind's call-id:%.*s) aor(%s) prid(%s) "
               "bindState(%s)",
               static_cast<unsigned long>(b->mBindId), callId.mText, static_cast<int>(sizeof(b->mSipCallId)),
               b->mSipCallId, aor, prid, STR_BcmPRegState(b->mBindState));
      if (!isDereg) {
        replaceId = b->mBindId;
        b = nullptr;
      }
    }
  }
  if (b != nullptr) {
    // Only a refresh on a protected binding is checked; a de-registration skips the check.
    if (!isDereg && b->mIPSecState != secState_UNPROTECTED && torqIPSecProc(msgId, b, statusCode) != uTrue) {
      TORQ_LOG(L_MIN, kSrc, "<%s> FAIL torqIPSecProc(msgId(0x%lx) pBindCtx(0x%lx) statusCode(%d))", "torqRegBindCtrl",
               static_cast<unsigned long>(msgId), static_cast<unsigned long>(b->mBindId),
               statusCode != nullptr ? static_cast<int>(*statusCode) : 0);
      return uFalse;
    }
  } else {
    // Overload control applies only where a binding would be created; *statusCode is left
    // unchanged.
    if (bcmUtilCheckOVLC() == uTrue && ccCallGap_REGISTER() == uFalse) {
      TORQ_LOG(L_MIN, kSrc, "Overload control. ccCallGap_REGISTER() FAIL");
      *isOVLC = uTrue;
      return uFalse;
    }
    // Only an explicit ;expires=0 is refused for lack of a binding. An Expires: 0 header alone
    // goes on to create one.
    if (paramZero) {
      TORQ_LOG(L_MIN, kSrc, "invalid de-registration request(no binding)");
      return uFalse;
    }
    if (torqAllocBindCtx(clust, myInst, &b) != uTrue || b == nullptr) {
      TORQ_LOG(L_MIN, kSrc, "FAIL torqAllocBindCtx(aor[%s] canContact[%s])", aor, can);
      return uFalse;
    }
    if (torqInitBindCtx(b, aor, &cv, can, prid, callId.mText, msgId, tp, replaceId) != uTrue) {
      TORQ_LOG(L_MIN, kSrc, "FAIL torqInitBindCtx(aor[%s] canContact[%s])", aor, can);
      torqFreeBindCtx(b);
      return uFalse;
    }
    // A null statusCode also makes torqIPSecInit fail, and the new binding is freed.
    if (torqIPSecInit(msgId, b, statusCode) != uTrue) {
      TORQ_LOG(L_MIN, kSrc, "FAIL torqIPSecInit(msgId(0x%lx) pBindCtx(0x%lx) statusCode(%d))",
               static_cast<unsigned long>(msgId), static_cast<unsigned long>(b->mBindId),
               statusCode != nullptr ? static_cast<int>(*statusCode) : 0);
      torqFreeBindCtx(b);
      return uFalse;
    }
  }
  // Saved because the machine's epilogue removes the record when the new state is Null without
  // mQmAuthed; the check below compares against it.
  const BcmBcsmId id = b->mBindId;
  (void)torqRegBindCtrl(event, b);
  // The machine keeps a binding a REGISTER reached; should it ever free
  // one, no stale record is handed back.
  if (b->mUsed != uTrue || b->mBindId != id) {
    TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) binding removed by its REGISTER", static_cast<unsigned long>(id));
    return uFalse;
  }
  *ppBindCtx = b;
  return uTrue;
}
