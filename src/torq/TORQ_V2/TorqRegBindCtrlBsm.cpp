// The binding state machine (torqRegBindBSM) and its handlers.
//
// States (mBindState) and transitions; "any" is the last row of every
// state and takes every event no earlier row of that state took:
//
//   from            event              handler                  to
//   Null            REGISTER           procInitialRegi          Registering (Null on a bad argument)
//   Registering,    2xx                procBindingAccepted      Registered (unchanged on a bad argument)
//   Authenticating  401, 407           procBindingRejOrChall    Challenging, reg_await 5 s
//                   other failure      procBindingRejOrChall    Null
//                   time-out           procTrTimeout            Registered if once registered, else Null
//   Challenging     REGISTER           procAuthRspRegi          Authenticating (Challenging when the
//                                                               security agreement does not match)
//   Registered      REGISTER, exp != 0 procReDeRegi             Reregistering
//                   "*" or expires 0   procReDeRegi             Deregistering (mRegistered cleared)
//   Reregistering   2xx                procBindingRefreshed     Registered
//                   401, 407           procBindingRejOrChall2   Challenging, reg_await 5 s
//                   404                procBindingRejOrChall2   Null
//                   other failure      procBindingRejOrChall2   Registered (refresh timer runs on)
//   Reregistering,  time-out           procTrTimeout            unchanged
//   Deregistering
//   Deregistering   2xx, failure       procBindingDeregistered, Null
//                                      procBindingDeregFailed
//   any             any other          procOthers               unchanged
//
// After every handler (epilogue of torqRegBindBSM):
//   1. database: leaving Registered with mRegistered clear deletes the row
//      (torqSyncBindCtx 2); entering Registered with mIsSynced clear inserts
//      it (1). Refreshes never rewrite it.
//   2. new state Null: the distributor is told the address is gone when it
//      had been told of it (mNotiReg2Sld, left set on failure); the binding
//      is removed unless a policy session is open (mQmAuthed), which the
//      registration handlers end and then remove it.
// A handler that frees the binding itself ends the event: the epilogue
// never reads a freed record.
//
// Invariants:
//   - mRegistered is set by the first 2xx and cleared only by a
//     de-registration; mIsSynced follows the database row.
//   - at most one timer runs per binding (TorqRegTimer.h).
//   - texts read from messages are cut to their fields; walks over header
//     values count in 32 bits and store at most what the fields hold (16
//     P-Associated-URIs, 10 load-distributor entries).
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BcmEvt.h"
#include "BcmMain.h"
#include "BcmSipHdr.h"
#include "SipMsgApi.h"
#include "SipRegTypes.h"
#include "SipUtil.h"
#include "TorqCtx.h"
#include "TorqLog.h"
#include "TorqRegBindCtrl.h"
#include "TorqRegTimer.h"
#include "TorqSubsLib.h"
#include "TorqUtil.h"

namespace {

const char kSrc[] = "TorqRegBindCtrlBsm.cpp";

// Row key that matches every event.
constexpr BcmEvtId kAnyEvt = ~static_cast<BcmEvtId>(0);
constexpr xui32 kRowNum = 5;
constexpr size_t kUriBuf = 128;

struct BindStateTblType {
  BcmEvtId evtId;
  TorqRegEvtHandler hdlr;
};

unsigned long idOf(const BcmPBindCTX_* b) { return static_cast<unsigned long>(b->mBindId); }

bool nullArgs(const TorqBindEvt_* evt, const BcmPBindCTX_* b) {
  if (evt == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "evt");
    return true;
  }
  if (b == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pBindCtx");
    return true;
  }
  return false;
}

template <size_t N>
void copyText(char (&dst)[N], const char* src, size_t len) {
  const size_t n = len < N - 1 ? len : N - 1;
  if (n > 0) memcpy(dst, src, n);
  dst[n] = '\0';
}

// A decimal text as atol reads it, in the range of the i32 fields.
xi32 toExpires(long long v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<xi32>(v);
}

// The idx-th raw value of a header (a name, or a kind of its own, read
// without looking the name up) as text; false when absent.
template <typename Header>
bool rawValue(SipMsgId msgId, Header hdr, xui32 idx, std::string* out) {
  SipMsgHdrValue h{};
  if (sipMsgGetHdrValue(msgId, hdr, &h, idx) != sipRtn_OK || h.mValue == nullptr) return false;
  out->assign(h.mValue, h.mLength);
  return true;
}

// The Expires header read as atol does; false when there is none.
bool expiresHdr(SipMsgId msgId, xi32* pExp) {
  std::string v;
  if (!rawValue(msgId, sipMsgPDU_Expires, 0, &v)) return false;
  *pExp = toExpires(atoll(v.c_str()));
  return true;
}

// Canonical text of a URI (with port when isPort) into buf; false, logged,
// when it cannot be encoded or is empty.
bool canonical(const SipUri* uri, char (&buf)[kUriBuf], Boolean isPort) {
  xui32 used = 0;
  const SipRtn r = sipMsgEncodeSipUri2Canonical(uri, buf, sizeof(buf), &used, isPort);
  if (r != sipRtn_OK || buf[0] == '\0') {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgEncodeSipUri2Canonical(rtn:%s) or canContact is null string", STR_SipRtn(r));
    return false;
  }
  return true;
}

// The load distributor's list: at most SIP_REG_MAX_ASSOC_URI entries; the
// rest is left out with a MIN line.
void appendList(SipRegAssocUriList* list, const char* text, const BcmPBindCTX_* b) {
  if (list->mAssocUriCnt >= SIP_REG_MAX_ASSOC_URI) {
    TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) load-distributor list full (%u), left out: %.*s", idOf(b),
             SIP_REG_MAX_ASSOC_URI, static_cast<int>(SIP_REG_URI_LEN - 1), text);
    return;
  }
  copyText(list->mAssocUriList[list->mAssocUriCnt], text, strnlen(text, SIP_REG_URI_LEN - 1));
  ++list->mAssocUriCnt;
}

void ctrlLdInsert(BcmPBindCTX_* b, SipRegAssocUriList* list, const char* vdn) {
  const xui8 clust = bcmUtilGetClustId(b->mBindId);
  BcmMain* bcm = BcmMain::sInstance;
  if (bcm != nullptr && bcm->mCtrlLDtbl(sldCtrlTypeInsert, clust, list, vdn) == uTrue) {
    b->mFlags.mIns2SipLD = 1;
    return;
  }
  TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) FAIL mCtrlLDtbl(sldCtrlTypeInsert clustId:%u aor:%.*s)", idOf(b), clust,
           static_cast<int>(sizeof(b->mAor)), b->mAor);
}

void subsInitiate(BcmPBindCTX_* b) {
  if (torqSubsInitiate(b->mBindId, "reg", &b->mSubsCtxId) != uTrue)
    TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) FAIL torqSubsInitiate(reg)", idOf(b));
}

void logReplaced(const BcmPBindCTX_* b, BcmBcsmId replaceId, BcmPBindCTX_** ppOld) {
  BcmPBindCTX_* old = nullptr;
  if (torqFindBindCtx(replaceId, &old) == uTrue && old != nullptr) {
    TORQ_LOG(L_INFO, kSrc, "try delete replace binding... %s", STR_BcmPBindCTX(old));
    *ppOld = old;
  } else {
    TORQ_LOG(L_INFO, kSrc, "bindId:0x%lx. replaceBind:0x%lx doesn't have context", idOf(b),
             static_cast<unsigned long>(replaceId));
    *ppOld = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Expiry of an accepted registration: the Expires header, replaced by the
// expires parameter of this binding's Contact in the answer.
bool determineAcceptedExpires(const TorqBindEvt_* evt, const BcmPBindCTX_* b, xi32* pExp) {
  if (evt->msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return false;
  }
  if (b->mCanContact[0] == '\0') {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL or null value", "pBindCanContact");
    return false;
  }
  xui32 cnt = 0;
  if (sipMsgGetValueCount(evt->msgId, sipMsgPDU_Contact, &cnt) != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetValueCount(sipMsgPDU_Contact)");
    return false;
  }
  xi32 expires = -1;
  if (expiresHdr(evt->msgId, &expires))
    TORQ_LOG(L_DEB3, kSrc, "expires(%d) msgId(0x%lx)", expires, static_cast<unsigned long>(evt->msgId));
  for (xui32 i = 0; i < cnt; ++i) {
    SipContactValue cv;
    memset(&cv, 0, sizeof(cv));
    if (sipMsgGetValue(evt->msgId, sipMsgPDU_Contact, &cv, sizeof(cv), i) != sipRtn_OK) {
      TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetValue(sipMsgPDU_Contact)");
      continue;
    }
    if (cv.mSTAR == uTrue) break;
    char can[kUriBuf];
    if (!canonical(&cv.mUri, can, uTrue)) continue;
    if (strncmp(can, b->mCanContact, sizeof(b->mCanContact)) != 0) continue;
    if ((cv.bit_mask & SipContactValue_expires_present) != 0) expires = toExpires(cv.mExpires);
    TORQ_LOG(L_DEB3, kSrc, "expires(%d)", expires);
    break;
  }
  *pExp = expires;
  return true;
}

// The P-Associated-URIs of the answer in canonical form without port, at
// most BCM_P_ASSOC_URI_MAX; unchanged when the count cannot be read.
void storeAssocUris(const TorqBindEvt_* evt, BcmPBindCTX_* b) {
  xui32 cnt = 0;
  if (sipMsgGetHdrValueCount(evt->msgId, "P-Associated-URI", &cnt) != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) FAIL sipMsgGetHdrValueCount(P-Associated-URI)", idOf(b));
    return;
  }
  xui32 stored = 0;
  for (xui32 i = 0; i < cnt; ++i) {
    std::string text;
    if (!rawValue(evt->msgId, "P-Associated-URI", i, &text)) {
      TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) FAIL sipMsgGetHdrValue(P-Associated-URI)", idOf(b));
      continue;
    }
    if (stored >= BCM_P_ASSOC_URI_MAX) {
      TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) more than %u P-Associated-URIs, left out: %s", idOf(b),
               BCM_P_ASSOC_URI_MAX, text.c_str());
      continue;
    }
    char can[kUriBuf];
    xui32 used = 0;
    const SipRtn r = sipMsgEncodeSipUri2Canonical(text.c_str(), can, sizeof(can), &used, uFalse);
    if (r != sipRtn_OK || can[0] == '\0') {
      TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) FAIL sipMsgEncodeSipUri2Canonical(%s) rtn(%s)", idOf(b), text.c_str(),
               STR_SipRtn(r));
      continue;
    }
    copyText(b->mPAssocURI[stored], can, strnlen(can, sizeof(can)));
    ++stored;
  }
  for (xui32 i = stored; i < BCM_P_ASSOC_URI_MAX; ++i) b->mPAssocURI[i][0] = '\0';
  b->mPAssocURICnt = static_cast<uint8_t>(stored);
}

// ---------------------------------------------------------------------------
// Handlers.

void procInitialRegi(TorqBindEvt_* evt, BcmPBindCTX_* b) {
  TorqFnLog fl(kSrc, "procInitialRegi");
  if (nullArgs(evt, b)) return;
  if (b->mBindId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipRegBindId is invalid");
    return;
  }
  if (evt->msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return;
  }
  if (torqInsertPuidHash(b->mAor, bcmUtilGetClustId(b->mBindId), b->mBindId) != uTrue)
    TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) FAIL torqInsertPuidHash(%.*s)", idOf(b), static_cast<int>(sizeof(b->mAor)),
             b->mAor);
  b->mBindState = bcmPRegState_Registering;
}

void procOthers(TorqBindEvt_* evt, BcmPBindCTX_* b) {
  if (nullArgs(evt, b)) return;
  TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) unexpected event (event:%s state:%s)", idOf(b), STR_BcmEvtId(evt->evtId),
           STR_BcmPRegState(b->mBindState));
}

void procBindingAccepted(TorqBindEvt_* evt, BcmPBindCTX_* b) {
  TorqFnLog fl(kSrc, "procBindingAccepted");
  if (nullArgs(evt, b)) return;
  if (b->mBindId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipRegBindId is invalid");
    return;
  }
  const xui8 clust = bcmUtilGetClustId(b->mBindId);

  // 1. Expiry and the refresh timer.
  xi32 expires = -1;
  if (!determineAcceptedExpires(evt, b, &expires)) {
    TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) FAIL determineExpires", idOf(b));
    expires = -1;
  }
  b->mExpires = expires;
  // expires is at most INT32_MAX, so the sum fits the unsigned argument.
  if (expires >= 1)
    (void)torqRegSetTimer(b, torqRegTimerId_refresh_await, static_cast<xui32>(expires) + TORQ_REFRESH_GRACE_SEC);

  // 2. Service-Route.
  std::string sr;
  if (evt->msgId != 0 && rawValue(evt->msgId, "Service-Route", 0, &sr))
    copyText(b->mServiceRte, sr.data(), sr.size());
  else
    TORQ_LOG(L_DEB3, kSrc, "bindId:0x%lx) FAIL sipMsgGetHdrValue(Service-Route)", idOf(b));

  // 3. P-Associated-URIs.
  if (evt->msgId != 0) storeAssocUris(evt, b);

  // 4-6. The load distributor's list.
  SipRegAssocUriList list;
  memset(&list, 0, sizeof(list));
  b->mFlags.mAorInAssocURI = 0;
  const xui32 nAssoc = b->mPAssocURICnt < BCM_P_ASSOC_URI_MAX ? b->mPAssocURICnt : BCM_P_ASSOC_URI_MAX;
  for (xui32 i = 0; i < nAssoc; ++i) {
    const char* uri = b->mPAssocURI[i];
    TORQ_LOG(L_DEB3, kSrc, "bindId:0x%lx) P-Associated-URI:%.*s", idOf(b), static_cast<int>(sizeof(CscfURI)), uri);
    if (torqInsertPuidHash(uri, clust, b->mBindId) != uTrue)
      TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) FAIL torqInsertPuidHash(%.*s)", idOf(b), static_cast<int>(sizeof(CscfURI)),
               uri);
    appendList(&list, uri, b);
    if (strncmp(uri, b->mAor, sizeof(b->mAor)) == 0) b->mFlags.mAorInAssocURI = 1;
  }
  if (!b->mFlags.mAorInAssocURI) appendList(&list, b->mAor, b);
  // The UE contact without its port: cut at the first ':' after the scheme.
  char contact[sizeof(b->mCanContact)];
  copyText(contact, b->mCanContact, strnlen(b->mCanContact, sizeof(b->mCanContact)));
  if (strlen(contact) > 5) {
    char* colon = strchr(contact + 5, ':');
    if (colon != nullptr) *colon = '\0';
  }
  appendList(&list, contact, b);
  const char* vdn = nullptr;
  xui32 nKey = 0;
  if (evt->msgId != 0 && sipMsgGetHdrValueCount(evt->msgId, "P-Profile-Key", &nKey) != sipRtn_OK) nKey = 0;
  for (xui32 i = 0; i < nKey; ++i) {
    std::string key;
    if (!rawValue(evt->msgId, "P-Profile-Key", i, &key)) continue;
    const char* wild = torqUtilStripAngleQuote(key.c_str());
    TORQ_LOG(L_INFO, kSrc, "bindId:0x%lx) PBX REGISTRATION. (AOR:%.*s Wildcarded URI:%s CONTACT:%s)", idOf(b),
             static_cast<int>(sizeof(b->mAor)), b->mAor, wild, contact);
    b->mFlags.mIsVDNRegi = 1;
    appendList(&list, wild, b);
    vdn = b->mAor;
  }
  // 7.
  ctrlLdInsert(b, &list, vdn);

  // 8.
  b->mBindState = bcmPRegState_Registered;

  // 9. An accepted refresh or re-authentication.
  if (b->mFlags.mRegistered) {
    torqUtilSetCurrTime(&b->mBindTime.mLastRegiTime);
    BcmPSubsCTX_* subs = nullptr;
    if (b->mFlags.mIsVDNRegi && torqFindSubsCtx(b->mSubsCtxId, &subs) != uTrue) subsInitiate(b);
    return;
  }
  // 10. First acceptance.
  torqUtilSetCurrTime(&b->mBindTime.mInitRegiTime);
  b->mFlags.mRegistered = 1;
  if (b->mReplaceBindId != 0) {
    const BcmBcsmId replaceId = b->mReplaceBindId;
    TORQ_LOG(L_INFO, kSrc, "bindId:0x%lx) replaceBindId(0x%lx)", idOf(b), static_cast<unsigned long>(replaceId));
    if (replaceId != b->mBindId) {
      BcmPBindCTX_* old = nullptr;
      logReplaced(b, replaceId, &old);
      if (old != nullptr && old->mFlags.mRegistered) torqSyncBindCtx(old, TORQ_SYNC_DELETE);
      torqRegDelBind(replaceId, uFalse);
    }
    b->mReplaceBindId = 0;
  }
  if (torqNotiReg2Sld(clust, &b->mRmtAddr) == uTrue) b->mFlags.mNotiReg2Sld = 1;
  if (b->mFlags.mIsVDNRegi) subsInitiate(b);
}

void procBindingRefreshed(TorqBindEvt_* evt, BcmPBindCTX_* b) {
  TorqFnLog fl(kSrc, "procBindingRefreshed");
  if (nullArgs(evt, b)) return;
  torqRegCancelTimer(b);
  procBindingAccepted(evt, b);
}

void procBindingChallenged(TorqBindEvt_* evt, BcmPBindCTX_* b) {
  TorqFnLog fl(kSrc, "procBindingChallenged");
  if (nullArgs(evt, b)) return;
  SipDigestChallenge ch;
  memset(&ch, 0, sizeof(ch));
  if (evt->msgId != 0 && sipMsgGetValue(evt->msgId, sipMsgPDU_WwwAuthenticate, &ch, sizeof(ch), 0) == sipRtn_OK) {
    if ((ch.bit_mask & SipDigestChallenge_ik_present) != 0) copyText(b->mIK, ch.mIK, strnlen(ch.mIK, sizeof(ch.mIK)));
    if ((ch.bit_mask & SipDigestChallenge_ck_present) != 0) copyText(b->mCK, ch.mCK, strnlen(ch.mCK, sizeof(ch.mCK)));
  } else {
    TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) FAIL SipMsgGetValue(sipMsgPDU_WwwAuthenticate)", idOf(b));
  }
  if (!b->mFlags.mRegistered) {
    SipRegAssocUriList list;
    memset(&list, 0, sizeof(list));
    appendList(&list, b->mAor, b);
    ctrlLdInsert(b, &list, nullptr);
  }
  (void)torqRegSetTimer(b, torqRegTimerId_reg_await, TORQ_REG_AWAIT_SEC);
  b->mBindState = bcmPRegState_Challenging;
}

void dropReplaced(BcmPBindCTX_* b) {
  TORQ_LOG(L_DEB3, kSrc, "pBindCtx->mReplaceBindId = %lu", static_cast<unsigned long>(b->mReplaceBindId));
  if (b->mReplaceBindId == 0) return;
  const BcmBcsmId replaceId = b->mReplaceBindId;
  if (replaceId != b->mBindId) {
    BcmPBindCTX_* old = nullptr;
    logReplaced(b, replaceId, &old);
    torqRegDelBind(replaceId, uFalse);
  }
  b->mReplaceBindId = 0;
}

void procBindingRejected(TorqBindEvt_* evt, BcmPBindCTX_* b) {
  TorqFnLog fl(kSrc, "procBindingRejected");
  if (nullArgs(evt, b)) return;
  torqRegCancelTimer(b);
  if (b->mIPSecState != secState_UNPROTECTED) (void)torqUtilDeleteIPSecInfo(b);
  dropReplaced(b);
  b->mBindState = bcmPRegState_Null;
}

bool isChallenge(const TorqBindEvt_* evt) { return evt->rspCode == 401 || evt->rspCode == 407; }

void procBindingRejOrChall(TorqBindEvt_* evt, BcmPBindCTX_* b) {
  if (nullArgs(evt, b)) return;
  if (isChallenge(evt))
    procBindingChallenged(evt, b);
  else
    procBindingRejected(evt, b);
}

// The security agreement of the authenticated REGISTER against the offer
// of the first one and this node's answer. false ends the handler.
bool checkSecAgree(const TorqBindEvt_* evt, const BcmPBindCTX_* b) {
  BCM_SecMechanismName name;
  BCM_SecMechParm parm;
  memset(&name, 0, sizeof(name));
  memset(&parm, 0, sizeof(parm));
  if (bcmSipMsgGetSecurityClient(evt->msgId, &name, &parm) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "[%s] Not Found Hdr : Security-Client", "procAuthRspRegi");
    return false;
  }
  if (b->mClient.mUsed != uTrue) return false;
  if (bcmCmpSecMechanismName(&name, &b->mClient.mName) != uTrue ||
      (b->mClient.mIsParm == uTrue && bcmCmpSecMechParm(&parm, &b->mClient.mParm) != uTrue)) {
    TORQ_LOG(L_MIN, kSrc, "<<%s>> FAIL - Invalid Security-Client Hdr...", "procAuthRspRegi");
    return false;
  }
  memset(&name, 0, sizeof(name));
  memset(&parm, 0, sizeof(parm));
  if (bcmSipMsgGetSecurityVerify(evt->msgId, &name, &parm) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "[%s] Not Found Hdr : Security-Verify", "procAuthRspRegi");
    return false;
  }
  if (b->mServer.mUsed != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "<<%s>> FAIL - Not existed Security-Server...", "procAuthRspRegi");
    return false;
  }
  // A different Security-Verify is only logged here; the request goes on.
  if (bcmCmpSecMechanismName(&name, &b->mServer.mName) != uTrue ||
      (b->mServer.mIsParm == uTrue && bcmCmpSecMechParm(&parm, &b->mServer.mParm) != uTrue))
    TORQ_LOG(L_MIN, kSrc, "<<%s>> FAIL - Invalid Security-Verify Hdr...", "procAuthRspRegi");
  return true;
}

void procAuthRspRegi(TorqBindEvt_* evt, BcmPBindCTX_* b) {
  TorqFnLog fl(kSrc, "procAuthRspRegi");
  if (nullArgs(evt, b)) return;
  torqRegCancelTimer(b);
  SipDigestCredential cred;
  memset(&cred, 0, sizeof(cred));
  const SipRtn r = sipMsgGetValue(evt->msgId, sipMsgPDU_Authorization, &cred, sizeof(cred), 0);
  if (r == sipRtn_OK && cred.mUserName[0] != '\0')
    copyText(b->mPrid, cred.mUserName, strnlen(cred.mUserName, sizeof(cred.mUserName)));
  else
    TORQ_LOG(L_DEB2, kSrc, "FAIL sipMsgGetValue(sipMsgPDU_Authorization rtn:%s) or authVal.mUserName is null string",
             STR_SipRtn(r));
  if (b->mIPSecState != secState_UNPROTECTED && !checkSecAgree(evt, b)) return;
  b->mBindState = bcmPRegState_Authenticating;
}

void procReDeRegi(TorqBindEvt_* evt, BcmPBindCTX_* b) {
  TorqFnLog fl(kSrc, "procReDeRegi");
  if (nullArgs(evt, b)) return;
  SipContactValue cv;
  memset(&cv, 0, sizeof(cv));
  bool star = false;
  const bool read = sipMsgGetValue(evt->msgId, sipMsgPDU_Contact, &cv, sizeof(cv), 0) == sipRtn_OK;
  if (!read)
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetValue(sipMsgPDU_Contact)");
  else
    star = cv.mSTAR == uTrue;

  xi32 expires = -1;
  if (!star) {
    (void)expiresHdr(evt->msgId, &expires);
    // The expires parameter comes from the Contact read above; only a
    // failed read is tried again, and its failure logged again.
    if (!read) {
      memset(&cv, 0, sizeof(cv));
      if (sipMsgGetValue(evt->msgId, sipMsgPDU_Contact, &cv, sizeof(cv), 0) != sipRtn_OK) {
        TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetValue(sipMsgPDU_Contact)");
        TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) FAIL determineExpires(msgId:0x%lx)", idOf(b),
                 static_cast<unsigned long>(evt->msgId));
        return;
      }
    }
    if (cv.mSTAR != uTrue && (cv.bit_mask & SipContactValue_expires_present) != 0) expires = toExpires(cv.mExpires);
    TORQ_LOG(L_DEB3, kSrc, "bindId:0x%lx) expires val(%d)", idOf(b), expires);
  }
  if (!star && expires != 0) {
    // A refresh: the refresh timer keeps running until the answer.
    b->mBindState = bcmPRegState_Reregistering;
    return;
  }
  b->mFlags.mRegistered = 0;
  if (b->mIPSecState != secState_UNPROTECTED) (void)torqUtilDeleteIPSecInfo(b);
  b->mBindState = bcmPRegState_Deregistering;
}

void procBindingRejOrChall2(TorqBindEvt_* evt, BcmPBindCTX_* b) {
  TorqFnLog fl(kSrc, "procBindingRejOrChall2");
  if (nullArgs(evt, b)) return;
  if (isChallenge(evt)) {
    torqRegCancelTimer(b);
    procBindingChallenged(evt, b);
    return;
  }
  // A failed refresh: the registration stands unless the user is unknown.
  b->mBindState = evt->rspCode == 404 ? bcmPRegState_Null : bcmPRegState_Registered;
}

void procBindingDeregistered(TorqBindEvt_* evt, BcmPBindCTX_* b) {
  if (nullArgs(evt, b)) return;
  torqRegCancelTimer(b);
  b->mBindState = bcmPRegState_Null;
}

void procBindingDeregFailed(TorqBindEvt_* evt, BcmPBindCTX_* b) {
  if (nullArgs(evt, b)) return;
  torqRegCancelTimer(b);
  b->mBindState = bcmPRegState_Null;
}

void procTrTimeout(TorqBindEvt_* evt, BcmPBindCTX_* b) {
  TorqFnLog fl(kSrc, "procTrTimeout");
  if (nullArgs(evt, b)) return;
  const xui32 s = b->mBindState;
  if (s != bcmPRegState_Registering && s != bcmPRegState_Challenging && s != bcmPRegState_Authenticating) return;
  if (b->mFlags.mRegistered) {
    b->mBindState = bcmPRegState_Registered;
    return;
  }
  torqRegCancelTimer(b);
  if (b->mIPSecState != secState_UNPROTECTED) (void)torqUtilDeleteIPSecInfo(b);
  b->mBindState = bcmPRegState_Null;
}

const BindStateTblType g_RegBindStateTbl[bcmPRegState_Max][kRowNum] = {
    // Null
    {{bcmTrEvtId_RecvReq, procInitialRegi}, {kAnyEvt, procOthers}, {0, nullptr}, {0, nullptr}, {0, nullptr}},
    // Registering
    {{bcmTrEvtId_RecvSuccRsp, procBindingAccepted},
     {bcmTrEvtId_RecvFailRsp, procBindingRejOrChall},
     {bcmTrEvtId_TimeOut, procTrTimeout},
     {kAnyEvt, procOthers},
     {0, nullptr}},
    // Challenging
    {{bcmTrEvtId_RecvReq, procAuthRspRegi}, {kAnyEvt, procOthers}, {0, nullptr}, {0, nullptr}, {0, nullptr}},
    // Authenticating
    {{bcmTrEvtId_RecvSuccRsp, procBindingAccepted},
     {bcmTrEvtId_RecvFailRsp, procBindingRejOrChall},
     {bcmTrEvtId_TimeOut, procTrTimeout},
     {kAnyEvt, procOthers},
     {0, nullptr}},
    // Registered
    {{bcmTrEvtId_RecvReq, procReDeRegi}, {kAnyEvt, procOthers}, {0, nullptr}, {0, nullptr}, {0, nullptr}},
    // Reregistering
    {{bcmTrEvtId_RecvSuccRsp, procBindingRefreshed},
     {bcmTrEvtId_RecvFailRsp, procBindingRejOrChall2},
     {bcmTrEvtId_TimeOut, procTrTimeout},
     {kAnyEvt, procOthers},
     {0, nullptr}},
    // Deregistering
    {{bcmTrEvtId_RecvSuccRsp, procBindingDeregistered},
     {bcmTrEvtId_RecvFailRsp, procBindingDeregFailed},
     {bcmTrEvtId_TimeOut, procTrTimeout},
     {kAnyEvt, procOthers},
     {0, nullptr}},
};

}  // namespace

void torqRegBindBSM(TorqBindEvt_* evt, BcmPBindCTX_* pBindCtx) {
  TorqFnLog fl(kSrc, "torqRegBindBSM");
  if (nullArgs(evt, pBindCtx)) return;
  const BcmBcsmId id = pBindCtx->mBindId;
  const xui32 oldState = pBindCtx->mBindState;
  TORQ_LOG(L_DEB2, kSrc, "bindId:0x%lx) %s event occurred at '%s'", static_cast<unsigned long>(id),
           STR_BcmEvtId(evt->evtId), STR_BcmPRegState(oldState));
  // The record is shared: a state outside the table is never an index.
  if (oldState >= bcmPRegState_Max) {
    TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) invalid binding state(%u)", static_cast<unsigned long>(id), oldState);
    return;
  }
  for (xui32 row = 0; row < kRowNum; ++row) {
    const BindStateTblType& r = g_RegBindStateTbl[oldState][row];
    if (r.evtId == kAnyEvt || r.evtId == evt->evtId) {
      if (r.hdlr != nullptr) r.hdlr(evt, pBindCtx);
      break;
    }
  }
  // A handler that removed this binding ended the event.
  if (pBindCtx->mUsed != uTrue || pBindCtx->mBindId != id) {
    TORQ_LOG(L_DEB2, kSrc, "bindId:0x%lx) binding removed by its handler", static_cast<unsigned long>(id));
    return;
  }
  const xui32 newState = pBindCtx->mBindState;
  if (newState != oldState)
    TORQ_LOG(L_INFO, kSrc, "bindId:0x%lx) Binding state changed ('%s') ---> ('%s')", static_cast<unsigned long>(id),
             STR_BcmPRegState(oldState), STR_BcmPRegState(newState));

  if (oldState == bcmPRegState_Registered && newState != bcmPRegState_Registered) {
    if (!pBindCtx->mFlags.mRegistered) torqSyncBindCtx(pBindCtx, TORQ_SYNC_DELETE);
  } else if (newState == bcmPRegState_Registered && oldState != bcmPRegState_Registered) {
    if (!pBindCtx->mFlags.mIsSynced) torqSyncBindCtx(pBindCtx, TORQ_SYNC_INSERT);
  }

  if (newState != bcmPRegState_Null) return;
  if (pBindCtx->mFlags.mNotiReg2Sld) (void)torqNotiDeReg2Sld(bcmUtilGetClustId(id), &pBindCtx->mRmtAddr);
  if (!pBindCtx->mFlags.mQmAuthed) torqRegDelBind(pBindCtx, uFalse);
}
