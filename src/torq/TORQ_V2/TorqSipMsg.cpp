// Direction and user of a request, identification of its binding, the
// node's own route values.
#include "TorqSipMsg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "BcmCtx.h"
#include "BcmEvt.h"
#include "BcmMain.h"
#include "CcSysParaShm.h"
#include "SipMsgApi.h"
#include "SipUtil.h"
#include "TorqCtx.h"
#include "TorqLog.h"

namespace {

const char kSrc[] = "TorqSipMsg.cpp";

// The token of the last builder or search (one thread).
char sToken[BCM_USER_INFO_BUFF_LEN];

// Fetches the process-wide BcmMain singleton and logs when it is not set; every caller treats a
// NULL result as "do nothing".
BcmMain* frame() {
  BcmMain* m = BcmMain::sInstance;
  if (m == nullptr) TORQ_LOG(L_MIN, kSrc, "BcmMain is NULL");
  return m;
}

// Bounded copy of a text; the result always terminated.
void copyText(char* dst, size_t dstLen, const char* src) { snprintf(dst, dstLen, "%s", src); }

// Canonical form of a header value or URI text into out (128 bytes).
Boolean canonText(const char* text, size_t len, char* out) {
  // The header value is not terminated, so it is copied into a std::string of exactly len bytes to
  // give the encoder a terminated text.
  std::string t(text, len);
  xui32 used = 0;
  // out must hold TORQ_URI_BUFF_LEN bytes; the used length is not read afterwards, and on failure
  // out is not relied on by any caller.
  SipRtn rtn = sipMsgEncodeSipUri2Canonical(t.c_str(), out, TORQ_URI_BUFF_LEN, &used, uFalse);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgEncodeSipUri2Canonical(puid:%s) rtn(%s)", t.c_str(), STR_SipRtn(rtn));
    return uFalse;
  }
  return uTrue;
}

// Same canonical encoding as canonText, but from an already parsed URI, as decoded from To or
// From.
Boolean canonUri(const SipUri* uri, char* out) {
  xui32 used = 0;
  SipRtn rtn = sipMsgEncodeSipUri2Canonical(uri, out, TORQ_URI_BUFF_LEN, &used, uFalse);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgEncodeSipUri2Canonical(puid:%s) rtn(%s)", uri->mUserInfo, STR_SipRtn(rtn));
    return uFalse;
  }
  return uTrue;
}

// Canonical URI of To (toward a UE) or From.
Boolean fromToCanon(SipMsgId msgId, Boolean isTo, char* out) {
  SipFromTo ft;
  // isTo picks To (the user of a request sent towards a UE) or From; only the first value (index
  // 0) is read.
  SipRtn rtn = sipMsgGetValue(msgId, isTo ? sipMsgPDU_To : sipMsgPDU_From, &ft, sizeof(ft), 0);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, isTo ? "FAIL sipMsgGetValue(sipMsgPDU_To)" : "FAIL sipMsgGetValue(sipMsgPDU_From)");
    return uFalse;
  }
  return canonUri(&ft.mUri, out);
}

// Builds the context token for (id, dir) into the file-wide sToken, as a non-service leg with the
// instance taken from the id; buildRoute and torqUtilSearchMyIdxInRR read sToken right after this
// call.
Boolean makeToken(BcmBcsmId id, B_bcsmDir dir) {
  BcmUserInfo ui;
  memset(&ui, 0, sizeof(ui));
  ui.mBcsmId = id;
  ui.mDir = dir;
  ui.mInstId = bcmUtilGetInstId(id);
  ui.mSvcLeg = uFalse;
  ui.mSvcLegId = 0;
  // A failed build empties sToken so that no stale token from an earlier call is embedded or
  // searched for.
  if (!bcmSipMsgMakeUserInfo(&ui, sToken, sizeof(sToken))) {
    sToken[0] = '\0';
    return uFalse;
  }
  return uTrue;
}

// Exact, case-sensitive match of host against the node's IPv4 address, domain, IPv6 address and
// IPv6 domain; an empty configured entry is skipped so an empty host never matches it.
bool isOwnHost(const BcmMain* m, const char* host) {
  const char* own[] = {m->mMyIP, m->mMyDomain, m->mMyIP6, m->mMyDomain_V6};
  for (const char* o : own)
    if (o[0] != '\0' && strcmp(host, o) == 0) return true;
  return false;
}

// The raw idx-th value of hdr as a terminated text.
bool rawValue(SipMsgId msgId, const char* hdr, xui32 idx, std::string* out, SipRtn* pRtn = nullptr) {
  // Zero-initialised so that mValue is NULL when the call fills nothing, which the check below
  // treats as absent.
  SipMsgHdrValue v{};
  SipRtn rtn = sipMsgGetHdrValue(msgId, hdr, &v, idx);
  // The raw return code is handed back even on failure so callers can log it.
  if (pRtn != nullptr) *pRtn = rtn;
  if (rtn != sipRtn_OK || v.mValue == nullptr) return false;
  // Copies exactly mLength bytes, giving a terminated text independent of the message buffer.
  out->assign(v.mValue, v.mLength);
  return true;
}

// Caps a stored URI count at BCM_P_ASSOC_URI_MAX, so a larger count never makes a loop read beyond
// that many entries.
xui32 assocCount(xui8 cnt) { return cnt < BCM_P_ASSOC_URI_MAX ? cnt : BCM_P_ASSOC_URI_MAX; }

// Shared body of the Path and Record-Route builders: portSel 0 selects the originating port and
// any other value the terminating port; tail is appended after ";lr". On id 0, a NULL buffer, no
// BcmMain or a failed token, out is left untouched.
void buildRoute(const char* fn, BcmBcsmId id, B_bcsmDir dir, char* out, bool v6, xui16 portSel, const char* tail) {
  if (id == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s) %s is zero", fn, "id");
    return;
  }
  if (out == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s) %s is NULL", fn, "uri");
    return;
  }
  BcmMain* m = frame();
  if (m == nullptr || !makeToken(id, dir)) return;
  // With tail ";iotl=homeB-visitedB" the result is "<sip:TOKEN@HOST:PORT;lr;iotl=homeB-visitedB>";
  // snprintf cuts anything past 127 characters.
  snprintf(out, TORQ_URI_BUFF_LEN, "<sip:%s@%s:%d;lr%s>", sToken, v6 ? m->mMyIP6URI : m->mMyIP4URI,
           static_cast<int>(portSel == 0 ? m->mMyOrigPort : m->mMyTermPort), tail);
}

}  // namespace

// ---------------------------------------------------------------------------
// Classification and identification.

Boolean torqUtilCheckMsgDir(SipMethod method, SipMsgId msgId, Boolean* isTerm) {
  TorqFnLog fl(kSrc, "torqUtilCheckMsgDir");
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (isTerm == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "isTerm");
    return uFalse;
  }
  // REGISTER and SUBSCRIBE come from a UE, so they are originating without looking at Route.
  if (method == sipMethod_REGISTER || method == sipMethod_SUBSCRIBE) {
    *isTerm = uFalse;
    return uTrue;
  }
  // NOTIFY is treated as always going towards a UE.
  if (method == sipMethod_NOTIFY) {
    *isTerm = uTrue;
    return uTrue;
  }
  *isTerm = uFalse;
  SipRouteValue rte;
  SipRtn rtn = sipMsgGetValue(msgId, sipMsgPDU_Route, &rte, sizeof(rte), 0);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_DEB2, kSrc, "FAIL sipMsgGetValue(msgId:0x%lx) rtn(%s)", static_cast<unsigned long>(msgId),
             STR_SipRtn(rtn));
    // A request without a readable Route is still classified (originating); the call itself
    // succeeds.
    return uTrue;
  }
  BcmMain* m = frame();
  // A Route naming another host, or no BcmMain, leaves the request originating.
  if (m == nullptr || !isOwnHost(m, rte.mAddress.mHost.mValue)) return uTrue;
  BcmUserInfo ui;
  // Only a token that parses and carries the terminating direction marks the request as going
  // towards a UE.
  if (bcmSipMsgAnalyzeUserInfo(rte.mUserInfo, &ui) && ui.mDir == BCSM_DIR_terminate) *isTerm = uTrue;
  return uTrue;
}

Boolean torqUtilGetAssertedUser(SipMsgId msgId, B_bcsmDir bcsmDir, char* assrtedUser) {
  TorqFnLog fl(kSrc, "torqUtilGetAssertedUser");
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (assrtedUser == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "assrtedUser");
    return uFalse;
  }
  char user[TORQ_URI_BUFF_LEN];
  // Any direction other than originate uses the To URI.
  if (bcsmDir != BCSM_DIR_originate) {
    if (!fromToCanon(msgId, uTrue, user)) return uFalse;
  } else {
    std::string v;
    // The || short-circuits: P-Asserted-Identity is read only when no first P-Preferred-Identity
    // value exists, and From only when neither exists.
    if (rawValue(msgId, "P-Preferred-Identity", 0, &v) || rawValue(msgId, "P-Asserted-Identity", 0, &v)) {
      if (!canonText(v.data(), v.size(), user)) return uFalse;
    } else if (!fromToCanon(msgId, uFalse, user)) {
      return uFalse;
    }
  }
  // The result is built in a local buffer first, so assrtedUser is written only once every step
  // has succeeded.
  copyText(assrtedUser, TORQ_URI_BUFF_LEN, user);
  TORQ_LOG(L_DEB1, kSrc, "ASSERTED USER(%s)", assrtedUser);
  return uTrue;
}

Boolean torqUtilUesIPAssoc() {
  R_CSCF_SYSTEM_INFO* row = cscfDHGetSystemInfo(systemInfoType_useIPAssociation);
  if (row == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "ERROR GET SystemInfo");
    return uFalse;
  }
  // Case-insensitive: "yes" and "Yes" count too; any other value means no.
  Boolean yes = strcasecmp(row->C_VALUE, "YES") == 0 ? uTrue : uFalse;
  TORQ_LOG(L_DEB0, kSrc, "SYSTEM PARA - USE IPASSOC %s", yes ? "YES" : "NO");
  return yes;
}

Boolean torqUtilGetAssertedUserByIPAssoc(SipMsgId msgId, B_bcsmDir bcsmDir, xui8 clustId, SipAddress* pRmtAddr,
                                         char* assrtedUser, BcmPIPAssocInfo_** ppIPAssocInfo) {
  TorqFnLog fl(kSrc, "torqUtilGetAssertedUserByIPAssoc");
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (assrtedUser == nullptr || ppIPAssocInfo == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", assrtedUser == nullptr ? "assrtedUser" : "ppIPAssocInfo");
    return uFalse;
  }
  char user[TORQ_URI_BUFF_LEN];
  // Towards a UE no association lookup is made: the To URI is the user and the association entry
  // is NULL.
  if (bcsmDir != BCSM_DIR_originate) {
    *ppIPAssocInfo = nullptr;
    if (!fromToCanon(msgId, uTrue, user)) return uFalse;
    copyText(assrtedUser, TORQ_URI_BUFF_LEN, user);
    TORQ_LOG(L_DEB1, kSrc, "ASSERTED USER(%s)", assrtedUser);
    return uTrue;
  }
  xui32 ppiCnt = 0;
  // The P-Preferred-Identity count is read before the Via, so a message whose count cannot be read
  // fails without further lookups.
  if (sipMsgGetHdrValueCount(msgId, "P-Preferred-Identity", &ppiCnt) != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetHdrValueCount(P-Preferred-Identity)");
    return uFalse;
  }
  SipViaValue via;
  if (sipMsgGetValue(msgId, sipMsgPDU_Via, &via, sizeof(via), 0) != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetValue(Via)");
    return uFalse;
  }
  // The UE address is the sent-by host of the topmost Via; together with the packet source host it
  // keys the association lookup.
  const char* ueIp = via.mSentBy.mHost.mValue;
  TORQ_LOG(L_MIN, kSrc, "TopMost Via field(UEIP) : %s", ueIp);
  // Without a packet source address no lookup is possible, so the request fails.
  if (pRmtAddr == nullptr || pRmtAddr->mHost.mValue[0] == '\0') {
    TORQ_LOG(L_MIN, kSrc, "FAIL TpInfo Value");
    return uFalse;
  }
  const char* rmtIp = pRmtAddr->mHost.mValue;
  TORQ_LOG(L_MIN, kSrc, "TpInfo Packet Source IP(RmtIP) : %s", rmtIp);
  BcmPIPAssocInfo_* info = nullptr;
  if (!torqGetIPAssocInfo(ueIp, rmtIp, clustId, &info) || info == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "FAIL torqGetIPAssocInfo(pUEIP:%s pRmtIP:%s)", ueIp, rmtIp);
    return uFalse;
  }
  // An entry with no associated URI cannot supply a user and fails.
  const xui32 cnt = assocCount(info->mPAssocURICnt);
  if (cnt == 0) {
    TORQ_LOG(L_MIN, kSrc, "FAIL pIPAssocInfo->mPAssocURICnt == 0");
    return uFalse;
  }
  // Without P-Preferred-Identity the first associated URI is the default user.
  if (ppiCnt == 0) {
    copyText(user, sizeof(user), info->mPAssocURI[0]);
    TORQ_LOG(L_DEB3, kSrc, "SET default puid(selected) = %s", user);
  } else {
    bool found = false;
    // Walks the values from last to first: with two values, index 1 is tried before index 0, so
    // the last associated value wins; the inner break and the !found test stop both loops at the
    // first match.
    for (xui32 i = ppiCnt; i-- > 0 && !found;) {
      std::string v;
      if (!rawValue(msgId, "P-Preferred-Identity", i, &v)) {
        TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetValue(P-Preferred-Identity)");
        return uFalse;
      }
      char puid[TORQ_URI_BUFF_LEN];
      if (!canonText(v.data(), v.size(), puid)) return uFalse;
      for (xui32 k = 0; k < cnt; ++k) {
        TORQ_LOG(L_DEB1, kSrc, "strcmp(%s, %s)", puid, info->mPAssocURI[k]);
        // Both sides are canonical texts compared exactly over at most TORQ_URI_BUFF_LEN bytes.
        if (strncmp(puid, info->mPAssocURI[k], TORQ_URI_BUFF_LEN) == 0) {
          TORQ_LOG(L_DEB3, kSrc, "Find PAssocURI(puid:%s == pIPAssocInfo->mPAssocURI[%d]:%s", puid,
                   static_cast<int>(k), info->mPAssocURI[k]);
          copyText(user, sizeof(user), puid);
          found = true;
          break;
        }
      }
    }
    if (!found) {
      *ppIPAssocInfo = nullptr;
      TORQ_LOG(L_MIN, kSrc, "Not Exsit puid");
      return uFalse;
    }
  }
  *ppIPAssocInfo = info;
  copyText(assrtedUser, TORQ_URI_BUFF_LEN, user);
  TORQ_LOG(L_DEB1, kSrc, "ASSERTED USER(%s)", assrtedUser);
  return uTrue;
}

Boolean torqUtilIdentifyUser(const char* puid, xui8 clustId, BcmBcsmId* pBindId, SipAddress* pRmtAddr) {
  TorqFnLog fl(kSrc, "torqUtilIdentifyUser");
  if (puid == nullptr || puid[0] == '\0') {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL or null value", "puid");
    return uFalse;
  }
  if (pBindId == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pBindId");
    return uFalse;
  }
  BcmPPuid2Bind_* ent = nullptr;
  // A puid absent from the index, or an index entry that was not returned, fails the
  // identification.
  if (!torqGetPuid2Bind(puid, clustId, &ent) || ent == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "FAIL torqGetPuid2Bind(puid:%s clustId:%u)", puid, static_cast<unsigned>(clustId));
    return uFalse;
  }
  if (ent->mBindCnt == 0) {
    TORQ_LOG(L_MIN, kSrc, "puid:%s has no binding", puid);
    return uFalse;
  }
  // Scans every slot, not only mBindCnt of them, since used ids need not be packed at the front;
  // zero ids and ids whose binding is gone are skipped.
  for (xui32 i = 0; i < BCM_P_PUID_BIND_MAX; ++i) {
    BcmBcsmId id = ent->mBindIdList[i];
    BcmPBindCTX_* b = nullptr;
    if (id == 0 || !torqFindBindCtx(id, &b)) continue;
    // Host texts are compared exactly, bounded by the host buffer size, so the same UE reached
    // through another address text is not matched.
    if (pRmtAddr != nullptr && strncmp(pRmtAddr->mHost.mValue, b->mRmtAddr.mHost.mValue,
                                       sizeof(pRmtAddr->mHost.mValue)) != 0) {
      TORQ_LOG(L_DEB3, kSrc, "puid:%s remote addresses are different.(rmt:%s/bind:%s)", puid,
               pRmtAddr->mHost.mValue, b->mRmtAddr.mHost.mValue);
      continue;
    }
    // A binding still waiting for its authenticated REGISTER is not used.
    if (!b->mFlags.mRegistered) continue;
    *pBindId = id;
    TORQ_LOG(L_DEB1, kSrc, "OK IDENTIFY USER :: puid(%s) bindId(0x%lx)", puid, static_cast<unsigned long>(id));
    return uTrue;
  }
  return uFalse;
}

Boolean torqUtilIdentifyUser(SipMsgId msgId, BcmBcsmId* pBindId) {
  TorqFnLog fl(kSrc, "torqUtilIdentifyUser");
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (pBindId == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pBindId");
    return uFalse;
  }
  SipRouteValue rte;
  // The top Route is expected to be the node's Path entry, whose user part is the token built by
  // torqUtilMakePath.
  SipRtn rtn = sipMsgGetValue(msgId, sipMsgPDU_Route, &rte, sizeof(rte), 0);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetValue(\"sipMsgPDU_Route\") rtn(%s)", STR_SipRtn(rtn));
    return uFalse;
  }
  BcmUserInfo ui;
  if (!bcmSipMsgAnalyzeUserInfo(rte.mUserInfo, &ui)) {
    TORQ_LOG(L_MIN, kSrc, "FAIL bcmSipMsgAnalyzeUserInfo(userinfo:%s)", rte.mUserInfo);
    return uFalse;
  }
  BcmPBindCTX_* b = nullptr;
  // Only existence of the binding is checked; its registered flag is not.
  if (!torqFindBindCtx(ui.mBcsmId, &b)) {
    TORQ_LOG(L_MIN, kSrc, "FAIL torqFindBindCtx(bindId:0x%lx)", static_cast<unsigned long>(ui.mBcsmId));
    return uFalse;
  }
  *pBindId = ui.mBcsmId;
  return uTrue;
}

Boolean torqUtilIsReqInDlg(SipMsgId msgId) {
  SipToValue to;
  if (msgId == 0 || sipMsgGetValue(msgId, sipMsgPDU_To, &to, sizeof(to), 0) != sipRtn_OK) return uFalse;
  // A To tag means the request belongs to an established dialog.
  return (to.bit_mask & SipFromTo_tag_present) != 0 ? uTrue : uFalse;
}

Boolean torqUtilIsPBX(BcmBcsmId bindId) {
  if (bindId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is zero", "bindId");
    return uFalse;
  }
  BcmPBindCTX_* b = nullptr;
  if (!torqFindBindCtx(bindId, &b)) return uFalse;
  return b->mFlags.mIsVDNRegi ? uTrue : uFalse;
}

Boolean torqUtilGetBindExpires(BcmBcsmId bindId, xui32* pExpires) {
  if (bindId == 0 || pExpires == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, bindId == 0 ? "%s is zero" : "%s is NULL", bindId == 0 ? "bindId" : "pExpires");
    return uFalse;
  }
  BcmPBindCTX_* b = nullptr;
  // A negative expiry is refused before the cast so it never turns into a large unsigned value.
  if (!torqFindBindCtx(bindId, &b) || b->mExpires < 0) return uFalse;
  *pExpires = static_cast<xui32>(b->mExpires);
  return uTrue;
}

Boolean torqUtilCheckPUIDBelong2Bind(BcmBcsmId bindId, const char* puid) {
  if (puid == nullptr || puid[0] == '\0') {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL or null value", "puid");
    return uFalse;
  }
  BcmPBindCTX_* b = nullptr;
  if (bindId == 0 || !torqFindBindCtx(bindId, &b)) return uFalse;
  char canon[TORQ_URI_BUFF_LEN];
  xui32 used = 0;
  // puid is canonicalised first, because stored P-Associated-URIs are compared in canonical form.
  SipRtn rtn = sipMsgEncodeSipUri2Canonical(puid, canon, sizeof(canon), &used, uFalse);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgEncodeSipUri2Canonical(%s) rtn(%s)", puid, STR_SipRtn(rtn));
    return uFalse;
  }
  const xui32 cnt = assocCount(b->mPAssocURICnt);
  for (xui32 i = 0; i < cnt; ++i) {
    // Exact comparison of at most TORQ_URI_BUFF_LEN bytes; the first matching entry decides.
    if (strncmp(canon, b->mPAssocURI[i], TORQ_URI_BUFF_LEN) == 0) {
      TORQ_LOG(L_DEB1, kSrc, "puid(%s) belong to bind(0x%lx)", canon, static_cast<unsigned long>(bindId));
      return uTrue;
    }
  }
  return uFalse;
}

Boolean torqUtilCheckOrigReqByUE(BcmBcsmId bindId, SipMsgId msgId) {
  TorqFnLog fl(kSrc, "torqUtilCheckOrigReqByUE");
  xui32 cnt = 0;
  SipRtn rtn = sipMsgGetHdrValueCount(msgId, "P-Preferred-Identity", &cnt);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "invaled header  P-Preferred-Identity(msgId:0x%lx) rtn(%s)",
             static_cast<unsigned long>(msgId), STR_SipRtn(rtn));
    return uFalse;
  }
  // A request with no P-Preferred-Identity is accepted; the binding is then not checked at all.
  if (cnt == 0) {
    TORQ_LOG(L_DEB0, kSrc, " the request(0x%lx) does not include any P-Preferred-Identity",
             static_cast<unsigned long>(msgId));
    return uTrue;
  }
  for (xui32 i = 0; i < cnt; ++i) {
    std::string v;
    if (!rawValue(msgId, "P-Preferred-Identity", i, &v, &rtn)) {
      TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetHdrValue(msgId:0x%lx idx:%x) rtn(%s)", static_cast<unsigned long>(msgId),
               i, STR_SipRtn(rtn));
      return uFalse;
    }
    // Each value must belong to the binding: one foreign identity rejects the whole request.
    if (!torqUtilCheckPUIDBelong2Bind(bindId, v.c_str())) {
      TORQ_LOG(L_MIN, kSrc, "FAIL torqUtilCheckPUIDBelong2Bind(puid:%s bindId:0x%lx)", v.c_str(),
               static_cast<unsigned long>(bindId));
      return uFalse;
    }
  }
  return uTrue;
}

Boolean torqUtilIsDiffContactNRmtAddr(SipMsgId msgId, SipTpInfo* pTpInfo) {
  TorqFnLog fl(kSrc, "torqUtilIsDiffContactNRmtAddr");
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (pTpInfo == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pTpInfo");
    return uFalse;
  }
  // The answer is always uFalse: the Contact is decoded only for the two
  // lines below, and every REGISTER comes here, so with neither level on
  // the decode is skipped.
  if (!ULOG_ON(L_MIN | L_DEB3, APP)) return uFalse;
  SipContactValue ct;
  SipRtn rtn = sipMsgGetValue(msgId, sipMsgPDU_Contact, &ct, sizeof(ct), 0);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetValue(sipMsgPDU_Contact) rtn(%s)", STR_SipRtn(rtn));
    return uFalse;
  }
  // A star Contact or an empty host on either side leaves nothing to log.
  if (ct.mSTAR || ct.mUri.mAddress.mHost.mValue[0] == '\0' || pTpInfo->mRemoteAddr.mHost.mValue[0] == '\0')
    return uFalse;
  // A Contact host that differs from the packet source is normal behind
  // NAT; refusing it would lock such UEs out, so no comparison is made.
  TORQ_LOG(L_DEB3, kSrc, "contact(%s) source(%s)", ct.mUri.mAddress.mHost.mValue,
           pTpInfo->mRemoteAddr.mHost.mValue);
  return uFalse;
}

// ---------------------------------------------------------------------------
// Route values.

void torqUtilMakePath(BcmBcsmId bindId, char* pathUri, SipHostType tmpType, Boolean mRoamingCallFlag) {
  TorqFnLog fl(kSrc, "torqUtilMakePath");
  // Path always uses the terminating direction and port (selector 1), since requests routed back
  // over it travel towards the UE.
  buildRoute("torqUtilMakePath", bindId, BCSM_DIR_terminate, pathUri, tmpType == sipHostType_IPv6, 1,
             mRoamingCallFlag ? ";iotl=homeB-visitedB" : "");
}

void torqUtilMakeRecordRoute(BcmBcsmId ctxId, B_bcsmDir dir, char* rrUri, Boolean port4NE) {
  TorqFnLog fl(kSrc, "torqUtilMakeRecordRoute");
  // port4NE chooses the terminating port (selector 1); otherwise the originating port is used.
  buildRoute("torqUtilMakeRecordRoute", ctxId, dir, rrUri, false, port4NE ? 1 : 0, "");
}

void torqUtilMakeRecordRoute_V6(BcmBcsmId ctxId, B_bcsmDir dir, char* rrUri, Boolean port4NE) {
  TorqFnLog fl(kSrc, "torqUtilMakeRecordRoute_V6");
  buildRoute("torqUtilMakeRecordRoute_V6", ctxId, dir, rrUri, true, port4NE ? 1 : 0, "");
}

Boolean torqUtilSearchMyIdxInRR(BcsmCtx_* pCTX, SipMsgId msgId, const char* key, xui32* pIdx) {
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (key == nullptr || key[0] == '\0') {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL or null value", "key");
    return uFalse;
  }
  if (pIdx == nullptr || pCTX == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", pIdx == nullptr ? "pIdx" : "pCTX");
    return uFalse;
  }
  // The context's token must be rebuilt into sToken before the search, since the match below needs
  // both key and token in one value.
  if (!makeToken(pCTX->mCtxId, pCTX->mBcsmDir)) return uFalse;
  xui32 cnt = 0;
  if (sipMsgGetHdrValueCount(msgId, "Record-Route", &cnt) != sipRtn_OK) return uFalse;
  for (xui32 i = 0; i < cnt; ++i) {
    std::string v;
    // A value that cannot be read is skipped rather than ending the search.
    if (!rawValue(msgId, "Record-Route", i, &v)) continue;
    // Plain substring tests: key (the node's IP when called from torqUtilChgRecordRoute) and the
    // token may appear anywhere in the value.
    if (v.find(key) != std::string::npos && v.find(sToken) != std::string::npos) {
      *pIdx = i;
      return uTrue;
    }
  }
  return uFalse;
}

Boolean torqUtilChgRecordRoute(BcsmCtx_* pCTX, SipMsgId msgId, const char* newRR) {
  TorqFnLog fl(kSrc, "torqUtilChgRecordRoute");
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (newRR == nullptr || newRR[0] == '\0') {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL or null value", "newRR");
    return uFalse;
  }
  BcmMain* m = frame();
  xui32 idx = 0;
  // Finding no own entry, or having no BcmMain, is not a failure: nothing needs changing, so
  // uTrue.
  if (m == nullptr || !torqUtilSearchMyIdxInRR(pCTX, msgId, m->mMyIP, &idx)) return uTrue;
  std::string copy(newRR);
  // The header value points into a local copy of newRR that lives until sipMsgChgHdrValue returns.
  SipMsgHdrValue v{&copy[0], static_cast<xui32>(copy.size())};
  SipRtn rtn = sipMsgChgHdrValue(msgId, "Record-Route", v, idx);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgChgHdrValue(\"Record-Route\":%s) rtn(%s)", newRR, STR_SipRtn(rtn));
    return uFalse;
  }
  TORQ_LOG(L_DEB3, kSrc, "OK sipMsgChgHdrValue(\"Record-Route\":%s) rtn(%s)", newRR, STR_SipRtn(rtn));
  return uTrue;
}

void torqMsgDelTopMostRte(SipMsgId msgId) {
  TorqFnLog fl(kSrc, "torqMsgDelTopMostRte");
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return;
  }
  BcmMain* m = frame();
  std::string v;
  // Nothing is deleted without a configured IP or a readable first Route value.
  if (m == nullptr || m->mMyIP[0] == '\0' || !rawValue(msgId, "Route", 0, &v)) return;
  // Only the first value is checked, by substring search for mMyIP; later Route values are never
  // touched.
  if (v.find(m->mMyIP) != std::string::npos) sipMsgDelHdrValue(msgId, "Route", 0);
}

Boolean torqUtilGetServiceRte(const char* puid, xui8 clustId, char* uri, SipAddress* pAddr) {
  TorqFnLog fl(kSrc, "torqUtilGetServiceRte");
  if (puid == nullptr || puid[0] == '\0') {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL or null value", "puid");
    return uFalse;
  }
  if (uri == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "uri");
    return uFalse;
  }
  BcmPPuid2Bind_* ent = nullptr;
  if (!torqGetPuid2Bind(puid, clustId, &ent) || ent == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "FAIL torqUtilGetServiceRte(puid:%s clustId:%u)", puid, static_cast<unsigned>(clustId));
    return uFalse;
  }
  if (ent->mBindCnt == 0) {
    TORQ_LOG(L_MIN, kSrc, "puid:%s has no binding", puid);
    return uFalse;
  }
  BcmPBindCTX_* b = nullptr;
  for (xui32 i = 0; i < BCM_P_PUID_BIND_MAX; ++i) {
    BcmPBindCTX_* c = nullptr;
    // The first slot whose binding exists and has a non-empty Service-Route is taken, whether or
    // not that binding is registered.
    if (ent->mBindIdList[i] != 0 && torqFindBindCtx(ent->mBindIdList[i], &c) && c->mServiceRte[0] != '\0') {
      b = c;
      break;
    }
  }
  if (b == nullptr) return uFalse;
  char rte[TORQ_URI_BUFF_LEN];
  // The field may come from a peer without terminator: bound the read.
  snprintf(rte, sizeof(rte), "%.*s", static_cast<int>(sizeof(b->mServiceRte)), b->mServiceRte);
  // uri is written before the decode below.
  copyText(uri, TORQ_URI_BUFF_LEN, rte);
  if (pAddr != nullptr) {
    SipUri su;
    // The address is decoded from the bounded copy rte, not from the stored field.
    if (sipMsgDecode2SipUri(rte, static_cast<xui32>(strlen(rte)), &su) != sipRtn_OK) {
      TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgDecode2SipUri(uri:%s)", rte);
      return uFalse;
    }
    *pAddr = su.mAddress;
  }
  TORQ_LOG(L_DEB3, kSrc, "puid(%s) clustId(%u) service-route(%s)", puid, static_cast<unsigned>(clustId), rte);
  return uTrue;
}
