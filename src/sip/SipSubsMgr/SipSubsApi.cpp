// The sipSubs interface besides the commands: manager life cycle, creation
// and removal, message building for the caller, credentials, timers, dialog
// data and accessors.
#include "SipSubsApi.h"

#include <cstring>

#include "SipDlgApi.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipSubsBsmHdlr.h"
#include "SipSubsCtxMgr.h"
#include "SipSubsEntity.h"
#include "SipSubsLog.h"
#include "SipSubsMsg.h"
#include "SipSubsTimer.h"
#include "SipUtil.h"

namespace {

// Source tag passed as the first argument of every log line in this file.
const char* const kSrc = "SipSubsApi";

// The row of an accessor: sipRtn_BadArg for id 0, sipRtn_NotExist (logged)
// when unknown or when no manager runs.
SipRtn sFind(SipSubsId subsId, SipSubsCtx** ppSubsCtx) {
  // Id 0 is refused before any lookup, so it gives sipRtn_BadArg rather than sipRtn_NotExist.
  if (subsId == 0) {
    SIP_SUBS_MIN(kSrc, "SipSubsId is invalid");
    return sipRtn_BadArg;
  }
  if (sipSubsFindCtx(subsId, ppSubsCtx) != uTrue) {
    SIP_SUBS_MIN(kSrc, "FAIL sipSubsFindCtx(subsId:0x%lx)", subsId);
    return sipRtn_NotExist;
  }
  return sipRtn_OK;
}

SipRtn sNull(const char* what) {
  // Logs the argument name at DEB2 and gives sipRtn_BadArg, the common answer of this file to a
  // null pointer argument.
  SIP_SUBS_DEB2(kSrc, "%s is NULL", what);
  return sipRtn_BadArg;
}

// One address of a next hop: IPv4 or IPv6 with a host text.
SipRtn sCheckHost(const SipAddress& addr, const char* side) {
  // Host types other than IPv4 and IPv6 are refused, and so is an IPv4 or IPv6 address with an
  // empty host text.
  if (addr.mHost.mType != sipHostType_IPv4 && addr.mHost.mType != sipHostType_IPv6) {
    SIP_SUBS_MIN(kSrc, "unsupported %s host type(%s-%d)", side, STR_SipHostType(addr.mHost.mType),
                 static_cast<int>(addr.mHost.mType));
    return sipRtn_InvalParam;
  }
  if (addr.mHost.mValue[0] == '\0') {
    SIP_SUBS_MIN(kSrc, "invalid %s host address", side);
    return sipRtn_InvalParam;
  }
  return sipRtn_OK;
}

// A next hop: UDP, TCP or TLS, IPv4 or IPv6 hosts. With defaults, a port 0
// becomes 5060 (5061 for TLS); without, a port 0 is refused. subsId (not 0)
// names the subscription in the protocol line.
SipRtn sCheckTp(SipTpInfo* tp, bool defaults, SipSubsId subsId) {
  // The protocol is checked before ports and hosts, so an unsupported protocol is reported even
  // when the ports are also 0.
  const SipProtocol p = tp->mProtocol;
  if (p != sipProtocol_udp && p != sipProtocol_tcp && p != sipProtocol_tls) {
    if (subsId != 0)
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) unsupported protocol(%s-%d)", subsId, STR_SipProtocol(p),
                   static_cast<int>(p));
    else
      SIP_SUBS_MIN(kSrc, "unsupported protocol(%s-%d)", STR_SipProtocol(p), static_cast<int>(p));
    return sipRtn_InvalParam;
  }
  if (defaults) {
    // Every caller passes the address of its own by-value copy, so the filled ports go on to the
    // dialog layer through it. Example: TLS with local port 0 and remote port 5070 becomes 5061
    // and 5070.
    const xui16 port = p == sipProtocol_tls ? 5061 : 5060;
    if (tp->mLocalAddr.mPort == 0) tp->mLocalAddr.mPort = port;
    if (tp->mRemoteAddr.mPort == 0) tp->mRemoteAddr.mPort = port;
  } else if (tp->mLocalAddr.mPort == 0 || tp->mRemoteAddr.mPort == 0) {
    SIP_SUBS_MIN(kSrc, "invalid port number(loc:%d rmt:%d)", static_cast<int>(tp->mLocalAddr.mPort),
                 static_cast<int>(tp->mRemoteAddr.mPort));
    return sipRtn_InvalParam;
  }
  SipRtn rtn = sCheckHost(tp->mLocalAddr, "local");
  // The remote host is checked only when the local one passed, so one call reports at most one
  // host fault.
  if (rtn == sipRtn_OK) rtn = sCheckHost(tp->mRemoteAddr, "remote");
  return rtn;
}

bool sEmpty(const char* field, const char* name) {
  // field must point at a text. Only an empty text is refused, with a MIN line naming it.
  if (field[0] != '\0') return false;
  SIP_SUBS_MIN(kSrc, "%s is NULL or null value", name);
  return true;
}

bool sSettable(const SipSubsCtx* row) {
  // Only rows in the Null or Subscribing state may be changed; any other state logs its name and
  // gives false.
  if (row->subsState == sipSubsState_Null || row->subsState == sipSubsState_Subscribing) return true;
  SIP_SUBS_MIN(kSrc, "not supported command in the subscription state(%s)", STR_SipSubsState(row->subsState));
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Manager.

SipRtn sipSubsMgrInit(SipEntity* pEntity, SipSubsEvtRecvFn subsEvtHandler, const char* evtPkgList,
                      SipSubsParm scParm) {
  // Every argument is checked before the running manager is touched, so a bad call leaves that
  // manager in place.
  if (pEntity == nullptr) return sNull("pEntity");
  if (subsEvtHandler == nullptr) return sNull("subsEvtHandler");
  if (evtPkgList == nullptr || evtPkgList[0] == '\0') {
    SIP_SUBS_DEB2(kSrc, "%s is NULL or null value", "evtPkgList");
    return sipRtn_BadArg;
  }
  // A running manager is replaced: its usage is given up first, or the
  // new one could not register it.
  if (SipSubsEntity::sInstance != nullptr) {
    (void)sipDlgMgrTerm(sipDlgUsage_Subscription);
    delete SipSubsEntity::sInstance;
  }
  // Plain new: a failed allocation throws rather than yielding null. A failed mInitialize gives
  // sipRtn_InternalErr.
  SipSubsEntity* e = new SipSubsEntity();
  if (e->mInitialize(pEntity, subsEvtHandler, evtPkgList, scParm) != uTrue) {
    SIP_SUBS_MAJ(kSrc, "FAIL SUBS_ENTITY->mInitialize");
    return sipRtn_InternalErr;
  }
  return sipRtn_OK;
}

SipRtn sipSubsMgrTerm() {
  SipSubsEntity* e = SipSubsEntity::sInstance;
  // With no manager, or one whose mSipEntity is null, the call gives sipRtn_NotExist and nothing
  // is torn down.
  if (e == nullptr || e->mSipEntity == nullptr) return sipRtn_NotExist;
  const SipRtn rtn = sipDlgMgrTerm(sipDlgUsage_Subscription);
  // A failed dialog shutdown returns before anything else is released, so the manager stays whole
  // and the call can be tried again.
  if (rtn != sipRtn_OK) {
    SIP_SUBS_MAJ(kSrc, "FAIL sipDlgMgrTerm(rtn:%s)", STR_SipRtn(rtn));
    return sipRtn_InternalErr;
  }
  // The timers this process runs for its rows go with the manager; an
  // expiry after it would find nothing to run on.
  SipSubsCtxMgr* mgr = e->mSubsDataMgr != nullptr ? e->mSubsDataMgr->mSubsCtxMgr : nullptr;
  // Rows are unloaded for each cluster of this instance, but only when the shared subscription
  // table exists.
  if (mgr != nullptr && mgr->mSubsShmUId != nullptr) {
    for (xui32 i = 0; i < e->mClustCnt; ++i) e->mSubsDataMgr->mUnloadSubsCtx(e->mClustInfo[i], e->mInstId);
  }
  if (e->mSubsDataMgr != nullptr) e->mSubsDataMgr->mTerminate();
  // The data manager is deleted and its pointer cleared before e->mTerminate runs, so that call
  // never reaches the freed object.
  delete e->mSubsDataMgr;
  e->mSubsDataMgr = nullptr;
  e->mTerminate();
  delete e;
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Creation and removal.

SipRtn sipSubsCreate(SipSubsId* pSubsId, SipTpInfo tpInfo, const SipSubsCreateInfo* pInfo) {
  if (pSubsId == nullptr) return sNull("pSubsId");
  if (pInfo == nullptr) return sNull("pInfo");
  // Checked with defaults, so ports of 0 become 5060 or 5061 in this copy before it reaches
  // sipDlgCreate.
  SipRtn rtn = sCheckTp(&tpInfo, true, 0);
  if (rtn != sipRtn_OK) return rtn;
  const struct {
    const char* field;
    const char* name;
  } required[] = {{pInfo->mCallId, "pInfo->mCallId"},         {pInfo->mFromTag, "pInfo->mFromTag"},
                  {pInfo->mFromUri, "pInfo->mFromUri"},       {pInfo->mToUri, "pInfo->mToUri"},
                  {pInfo->mContactUri, "pInfo->mContactUri"}, {pInfo->mReqUri, "pInfo->mReqUri"},
                  {pInfo->mEvtPkg, "pInfo->mEvtPkg"}};
  for (const auto& r : required) {
    // Fields are checked in table order. The first empty one ends the call with sipRtn_InvalParam
    // and has its name logged.
    if (sEmpty(r.field, r.name)) return sipRtn_InvalParam;
  }
  SipSubsEntity* e = SipSubsEntity::sInstance;
  if (e == nullptr || sipSubsGetCtxMgr() == nullptr) return sipRtn_NotExist;
  SipSubsCtx* row = nullptr;
  // A free row is taken in the cluster named by the transport, for this instance. Failure is
  // reported as a resource limit.
  if (sipSubsGetCtx(tpInfo.mClusterId, e->mInstId, &row) != uTrue) {
    SIP_SUBS_MIN(kSrc, "FAIL sipSubsGetCtx");
    return sipRtn_ResourceLimit;
  }
  SipDlgCreateInfo info;
  memset(&info, 0, sizeof(info));
  sipCopyTo(info.mCallID, pInfo->mCallId, sizeof(pInfo->mCallId));
  sipCopyTo(info.mLocalTag, pInfo->mFromTag, sizeof(pInfo->mFromTag));
  sipCopyTo(info.mLocalURI, pInfo->mFromUri, sizeof(pInfo->mFromUri));
  sipCopyTo(info.mRemoteURI, pInfo->mToUri, sizeof(pInfo->mToUri));
  sipCopyTo(info.mLocalTargetURI, pInfo->mContactUri, sizeof(pInfo->mContactUri));
  sipCopyTo(info.mReqURI, pInfo->mReqUri, sizeof(pInfo->mReqUri));
  // A CSeq of 0 starts the dialog at 1.
  info.mLocalCSeq = pInfo->mCSeq != 0 ? pInfo->mCSeq : 1;
  const SipSubsId subsId = row->subsId;
  SipDlgId dlgId = 0;
  // The row's id travels to the dialog as its user pointer value, cast through uintptr_t, so the
  // dialog can name the subscription in later callbacks.
  rtn = sipDlgCreate(&dlgId, sipDlgUsage_Subscription, reinterpret_cast<void*>(static_cast<uintptr_t>(subsId)),
                     tpInfo, &info);
  if (rtn != sipRtn_OK) {
    SIP_SUBS_MIN(kSrc, "FAIL sipDlgCreate(rtn:%s)", STR_SipRtn(rtn));
    (void)sipSubsRemoveCtxNoDlgUnbind(row, uFalse);
    return rtn;
  }
  if (sipSubsInitCtx(row, sipSubsType_Subscriber, dlgId, sipSubsState_Null, nullptr) != uTrue) {
    SIP_SUBS_MIN(kSrc, "FAIL sipSubsInitCtx(subsId:0x%lx)", subsId);
    (void)sipDlgTerm(dlgId);
    (void)sipSubsRemoveCtxNoDlgUnbind(row, uFalse);
    return sipRtn_InternalErr;
  }
  sipCopyTo(row->event, pInfo->mEvtPkg, sizeof(pInfo->mEvtPkg));
  // Optional fields left empty or 0 keep whatever sipSubsInitCtx put in the row.
  if (pInfo->mAccept[0] != '\0') sipCopyTo(row->acceptCont, pInfo->mAccept, sizeof(pInfo->mAccept));
  if (pInfo->mInitialExpires != 0) row->expires = pInfo->mInitialExpires;
  *pSubsId = subsId;
  return sipRtn_OK;
}

SipRtn sipSubsTerm(SipSubsId subsId) {
  if (subsId == 0) return sipRtn_BadArg;
  SipSubsCtx* row = nullptr;
  if (sipSubsFindCtx(subsId, &row) != uTrue) {
    SIP_SUBS_MIN(kSrc, "FAIL sipSubsFindCtx(subsId:0x%lx)", subsId);
    return sipRtn_NotExist;
  }
  (void)sipSubsRemoveCtx(row, uTrue);
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Messages for the caller.

SipRtn sipSubsMakeReq(SipSubsId subsId, SipMethod method, SipMsgId* pMsgId) {
  if (subsId == 0) return sipRtn_BadArg;
  if (pMsgId == nullptr) return sNull("pMsgId");
  SipSubsCtx* row = nullptr;
  SipRtn rtn = sFind(subsId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // A notifier may build only NOTIFY; a subscriber only SUBSCRIBE or REFER. Any other method is
  // logged and refused.
  const bool allowed = row->subsType == sipSubsType_Notifier
                           ? method == sipMethod_NOTIFY
                           : method == sipMethod_SUBSCRIBE || method == sipMethod_REFER;
  if (!allowed) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid SIP method(%s)", subsId, STR_SipMethod(method, uFalse));
    return sipRtn_BadArg;
  }
  return sipSubsMsgMakeRequest(row, method, pMsgId) == uTrue ? sipRtn_OK : sipRtn_InternalErr;
}

SipRtn sipSubsMakeRsp(SipSubsId subsId, SipMethod method, xui16 rspCode, SipMsgId* pMsgId) {
  if (subsId == 0) return sipRtn_BadArg;
  if (pMsgId == nullptr) return sNull("pMsgId");
  if (rspCode == 0) {
    SIP_SUBS_DEB2(kSrc, "%s is zero", "rspCode");
    return sipRtn_BadArg;
  }
  SipSubsCtx* row = nullptr;
  SipRtn rtn = sFind(subsId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // The mirror of sipSubsMakeReq: each side answers the other side's requests. A notifier responds
  // to SUBSCRIBE or REFER and a subscriber to NOTIFY; a mismatch gives sipRtn_BadArg without a log
  // line.
  const bool allowed = row->subsType == sipSubsType_Notifier
                           ? method == sipMethod_SUBSCRIBE || method == sipMethod_REFER
                           : method == sipMethod_NOTIFY;
  if (!allowed) return sipRtn_BadArg;
  return sipSubsMsgMakeResponse(row, method, rspCode, pMsgId) == uTrue ? sipRtn_OK : sipRtn_InternalErr;
}

SipRtn sipSubsAddSubsStateHdr(SipSubsId subsId, SipMsgId msgId, SipSubsStateVal state, SipSubsEventRsnVal rsn,
                              xui32 retryAfter) {
  if (subsId == 0 || msgId == 0) return sipRtn_BadArg;
  SipMethod method = static_cast<SipMethod>(0);
  xui16 code = 0;
  // Only a NOTIFY with response code 0, meaning a request, is accepted. An unreadable type,
  // another method or a response gives sipRtn_InvalidMsg.
  if (sipMsgGetType(msgId, &method, nullptr, &code) != sipRtn_OK || method != sipMethod_NOTIFY || code != 0)
    return sipRtn_InvalidMsg;
  xui32 cnt = 0;
  // A Subscription-State header already in the message gives sipRtn_Already before the row is
  // looked up. A failing count call counts as no header.
  if (sipMsgGetHdrValueCount(msgId, "Subscription-State", &cnt) == sipRtn_OK && cnt != 0) return sipRtn_Already;
  SipSubsCtx* row = nullptr;
  const SipRtn rtn = sFind(subsId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // A failure to add the header is reported as sipRtn_BadArg.
  return sipSubsMsgAddSubsStateHdr(row, msgId, state, rsn, retryAfter) == uTrue ? sipRtn_OK : sipRtn_BadArg;
}

// ---------------------------------------------------------------------------
// Credentials and timers.

SipRtn sipSubsSetAuth(SipSubsId subsId, const SipAuthInfo* pAuthInfo) {
  if (subsId == 0) return sipRtn_BadArg;
  if (pAuthInfo == nullptr) return sNull("pAuthInfo");
  // Identity and realm are checked before the row lookup, so an empty one is refused even for an
  // unknown id.
  if (sEmpty(pAuthInfo->mPrid, "pAuthInfo->mPrid") || sEmpty(pAuthInfo->mRealm, "pAuthInfo->mRealm"))
    return sipRtn_InvalParam;
  SipSubsCtx* row = nullptr;
  SipRtn rtn = sFind(subsId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // Credentials go only to a notifier row, and only while it is Subscribing or Challenging; other
  // states give sipRtn_BadState.
  if (row->subsType != sipSubsType_Notifier) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid subscription type(%s)", subsId, STR_SipSubsType(row->subsType));
    return sipRtn_ProtocolErr;
  }
  if (row->subsState != sipSubsState_Subscribing && row->subsState != sipSubsState_Challenging)
    return sipRtn_BadState;
  // Each algorithm family must bring its own inputs: a password for the MD5 forms, non-zero
  // lengths for the AKA forms, a nonce length and a response for MD5_KT.
  switch (pAuthInfo->mAlg) {
    case sipDigestAlg_MD5:
    case sipDigestAlg_MD5_sess:
      if (sEmpty(pAuthInfo->u.digestMD5.u.mPasswd, "pAuthInfo->u.digestMD5.u.mPasswd")) return sipRtn_InvalParam;
      break;
    case sipDigestAlg_AKAv1_MD5:
    case sipDigestAlg_AKAv1_MD5_sess:
      if (pAuthInfo->u.digestAKA.mAuthInfoLen == 0) {
        SIP_SUBS_MIN(kSrc, "%s is zero", "pAuthInfo->u.digestAKA.mAuthInfoLen");
        return sipRtn_InvalParam;
      }
      if (pAuthInfo->u.digestAKA.mXresLen == 0) {
        SIP_SUBS_MIN(kSrc, "%s is zero", "pAuthInfo->u.digestAKA.mXresLen");
        return sipRtn_InvalParam;
      }
      break;
    case sipDigestAlg_MD5_KT:
      if (pAuthInfo->u.digestMD5KT.mNonceLen == 0) {
        SIP_SUBS_MIN(kSrc, "%s is zero", "pAuthInfo->u.digestMD5KT.mNonceLen");
        return sipRtn_InvalParam;
      }
      if (sEmpty(pAuthInfo->u.digestMD5KT.mResponse, "pAuthInfo->u.digestMD5KT.mResponse")) return sipRtn_InvalParam;
      break;
    default:
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid algorithm(%s-%d)", subsId, STR_SipDigestAlg(pAuthInfo->mAlg),
                   static_cast<int>(pAuthInfo->mAlg));
      return sipRtn_InvalParam;
  }
  // The credentials go to the dialog by value, and the dialog layer's return code is passed
  // straight back.
  return sipDlgSetAuthInfo(row->dlgId, *pAuthInfo);
}

SipRtn sipSubsTimer(SipSubsId subsId, SipSubsTimerId id) {
  SipSubsCtx* row = nullptr;
  // sFind already refuses id 0, so there is no separate check.
  const SipRtn rtn = sFind(subsId, &row);
  if (rtn != sipRtn_OK) return rtn;
  SIP_SUBS_MIN(kSrc, "sipSubsTimer(subsId:0x%lx), (id = %d)", subsId, static_cast<int>(id));
  (void)sipSubsSetTimer_MSec(row, id, 10);
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Dialog data.

SipRtn sipSubsSetNxHop(SipSubsId subsId, SipTpInfo tpInfo) {
  if (subsId == 0) return sipRtn_BadArg;
  // Unlike sipSubsSetTpInfo, this fills ports of 0 with the defaults and names the id in a
  // protocol error line.
  SipRtn rtn = sCheckTp(&tpInfo, true, subsId);
  if (rtn != sipRtn_OK) return rtn;
  SipSubsCtx* row = nullptr;
  rtn = sFind(subsId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // A row without a dialog has no next hop to change, which is reported as an internal error.
  if (row->dlgId == 0) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid dlgId", subsId);
    return sipRtn_InternalErr;
  }
  rtn = sipDlgChgNextHop(row->dlgId, tpInfo);
  if (rtn != sipRtn_OK)
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipDlgChgNextHop(rtn:%s dlgId:0x%lx)", subsId, STR_SipRtn(rtn),
                 row->dlgId);
  return sipRtn_OK;
}

SipRtn sipSubsSetTpInfo(SipSubsId subsId, SipTpInfo tpInfo) {
  if (subsId == 0) return sipRtn_BadArg;
  // No defaults here: a port of 0 on either side is refused.
  SipRtn rtn = sCheckTp(&tpInfo, false, 0);
  if (rtn != sipRtn_OK) return rtn;
  SipSubsCtx* row = nullptr;
  rtn = sFind(subsId, &row);
  if (rtn != sipRtn_OK) return rtn;
  rtn = sipDlgSetTpInfo(row->dlgId, tpInfo);
  if (rtn != sipRtn_OK) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipDlgSetTpInfo(rtn:%s dlgId:0x%lx)", subsId, STR_SipRtn(rtn), row->dlgId);
    return sipRtn_InternalErr;
  }
  return sipRtn_OK;
}

SipRtn sipSubsSetLocalInfo(SipSubsId subsId, const SipSubsLocalInfo* pLocalInfo) {
  if (subsId == 0) return sipRtn_BadArg;
  if (pLocalInfo == nullptr) return sNull("pLocalInfo");
  SipSubsCtx* row = nullptr;
  SipRtn rtn = sFind(subsId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // Only notifier rows take local dialog data. A subscriber row gives sipRtn_Unexpected, and that
  // is checked before the state.
  if (row->subsType == sipSubsType_Subscriber) return sipRtn_Unexpected;
  if (!sSettable(row)) return sipRtn_BadState;
  if (row->dlgId == 0) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid dlgId", subsId);
    return sipRtn_InternalErr;
  }
  // Only fields whose bit is set are touched, in the order target, tag, sequence. The first
  // failure returns, and whatever was applied before it stays in the dialog.
  if (pLocalInfo->bit_mask & SipSubsLocalInfo_localTarget_present) {
    if (sEmpty(pLocalInfo->mLocalTarget, "pLocalInfo->mLocalTarget")) return sipRtn_InvalParam;
    // The field is copied into a local array of its own size, and that copy is what goes to the
    // dialog layer.
    char text[sizeof(pLocalInfo->mLocalTarget)];
    sipCopyTo(text, pLocalInfo->mLocalTarget, sizeof(pLocalInfo->mLocalTarget));
    if ((rtn = sipDlgSetLocalTargetURI(row->dlgId, text)) != sipRtn_OK) return rtn;
  }
  if (pLocalInfo->bit_mask & SipSubsLocalInfo_localTag_present) {
    if (sEmpty(pLocalInfo->mLocalTag, "pLocalInfo->mLocalTag")) return sipRtn_InvalParam;
    char text[sizeof(pLocalInfo->mLocalTag)];
    sipCopyTo(text, pLocalInfo->mLocalTag, sizeof(pLocalInfo->mLocalTag));
    if ((rtn = sipDlgSetLocalTag(row->dlgId, text)) != sipRtn_OK) return rtn;
  }
  if (pLocalInfo->bit_mask & SipSubsLocalInfo_localSeq_present) {
    if ((rtn = sipDlgSetLocalSeq(row->dlgId, pLocalInfo->mLocalSeq)) != sipRtn_OK) return rtn;
  }
  return sipRtn_OK;
}

// No argument is checked, so callers must pass a non-null row, dialog data and output.
void sipSubsFillInfo(SipSubsId subsId, const SipSubsCtx* row, const SipDlgInfo* pDlg, SipSubsInfo* pSubsInfo) {
  const SipDlgInfo& dlg = *pDlg;
  SipSubsInfo& i = *pSubsInfo;
  // Zeroing first makes every absent field read empty and starts bit_mask with no bits set.
  memset(&i, 0, sizeof(i));
  i.mSubsId = subsId;
  i.mType = row->subsType;
  i.mState = row->subsState;
  sipCopyTo(i.mEvtPkg, row->event, sizeof(row->event));
  i.mInitSubsTime = row->timeInfo.initSubsTime;
  i.mLastSubsTime = row->timeInfo.lastSubsTime;
  i.mExpireTime = row->timeInfo.expireTime;
  i.mExpires = row->expires;
  struct Text {
    char* dst;
    xui32 dstLen;
    const char* src;
    xui32 srcLen;
    xui32 bit;
  } texts[] = {
      {i.mLocalUri, sizeof(i.mLocalUri), dlg.mLocalURI, sizeof(dlg.mLocalURI), SipSubsInfo_localUri_present},
      {i.mLocalTag, sizeof(i.mLocalTag), dlg.mLocalTag, sizeof(dlg.mLocalTag), SipSubsInfo_localTag_present},
      {i.mRemoteUri, sizeof(i.mRemoteUri), dlg.mRemoteURI, sizeof(dlg.mRemoteURI), SipSubsInfo_remoteUri_present},
      {i.mRemoteTag, sizeof(i.mRemoteTag), dlg.mRemoteTag, sizeof(dlg.mRemoteTag), SipSubsInfo_remoteTag_present},
      {i.mSipCallId, sizeof(i.mSipCallId), dlg.mCallID, sizeof(dlg.mCallID), SipSubsInfo_sipCallId_present},
      {i.mLocalTarget, sizeof(i.mLocalTarget), dlg.mLocalTargetURI, sizeof(dlg.mLocalTargetURI),
       SipSubsInfo_localTarget_present},
      {i.mRemoteTarget, sizeof(i.mRemoteTarget), dlg.mRemoteTargetURI, sizeof(dlg.mRemoteTargetURI),
       SipSubsInfo_remoteTarget_present},
      {i.mOrigReqUri, sizeof(i.mOrigReqUri), row->origReqUri, sizeof(row->origReqUri),
       SipSubsInfo_origReqUri_present},
  };
  for (const Text& t : texts) {
    // A text is copied, and its bit set, only when its source is non-empty, so the bits tell the
    // caller which texts exist.
    if (t.src[0] == '\0') continue;
    sipCopyText(t.dst, t.dstLen, t.src, t.srcLen);
    i.bit_mask |= t.bit;
  }
  // A sequence number of 0 counts as absent. The next hop counts as present only when its protocol
  // is above sipProtocol_unspec.
  if (dlg.mLocalCSeq != 0) {
    i.mLocalSeq = dlg.mLocalCSeq;
    i.bit_mask |= SipSubsInfo_localSeq_present;
  }
  if (dlg.mRemoteCSeq != 0) {
    i.mRemoteSeq = dlg.mRemoteCSeq;
    i.bit_mask |= SipSubsInfo_remoteSeq_present;
  }
  if (dlg.mNextHop.mProtocol > sipProtocol_unspec) {
    i.mNextHop = dlg.mNextHop;
    i.bit_mask |= SipSubsInfo_nextHop_present;
  }
  if (dlg.mRouteSetNum != 0) {
    // A count above SIP_DLG_MAX_ROUTE is cut down to it, so only that many routes are copied and
    // reported; each copied route is also logged at INFO.
    const xui32 n = dlg.mRouteSetNum < SIP_DLG_MAX_ROUTE ? dlg.mRouteSetNum : SIP_DLG_MAX_ROUTE;
    for (xui32 k = 0; k < n; ++k) {
      sipCopyTo(i.mRouteSet[k], dlg.mRouteSet[k], sizeof(dlg.mRouteSet[k]));
      SIP_SUBS_INFO(kSrc, "%d) route[%s]", static_cast<int>(k), i.mRouteSet[k]);
    }
    i.mRouteSetNum = static_cast<uint8_t>(n);
    i.bit_mask |= SipSubsInfo_routeSet_present;
  }
}

SipRtn sipSubsGetInfo(SipSubsId subsId, SipSubsInfo* pSubsInfo) {
  if (subsId == 0) return sipRtn_BadArg;
  if (pSubsInfo == nullptr) return sNull("pSubsInfo");
  SipSubsCtx* row = nullptr;
  SipRtn rtn = sFind(subsId, &row);
  if (rtn != sipRtn_OK) return rtn;
  if (row->dlgId == 0) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) invalid dlgId", subsId);
    return sipRtn_InternalErr;
  }
  SipDlgInfo dlg;
  // Zeroed so that any field sipDlgGetInfo leaves unset reads as empty in sipSubsFillInfo.
  memset(&dlg, 0, sizeof(dlg));
  rtn = sipDlgGetInfo(row->dlgId, &dlg);
  if (rtn != sipRtn_OK) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipDlgGetInfo(rtn:%s dlgId:0x%lx)", subsId, STR_SipRtn(rtn), row->dlgId);
    return sipRtn_InternalErr;
  }
  sipSubsFillInfo(subsId, row, &dlg, pSubsInfo);
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Accessors.

SipRtn sipSubsGetState(SipSubsId subsId, SipSubsState* pSubsState) {
  if (pSubsState == nullptr) return sNull("pSubsState");
  SipSubsCtx* row = nullptr;
  const SipRtn rtn = sFind(subsId, &row);
  // The output is written only on success; on an error it keeps its old value.
  if (rtn == sipRtn_OK) *pSubsState = row->subsState;
  return rtn;
}

SipRtn sipSubsSetUserPtr(SipSubsId subsId, void* pUserPtr) {
  SipSubsCtx* row = nullptr;
  const SipRtn rtn = sFind(subsId, &row);
  // Any pointer, null included, is stored as given.
  if (rtn == sipRtn_OK) row->userPtr = pUserPtr;
  return rtn;
}

SipRtn sipSubsGetUserPtr(SipSubsId subsId, void** ppUserPtr) {
  if (ppUserPtr == nullptr) return sNull("ppUserPtr");
  SipSubsCtx* row = nullptr;
  const SipRtn rtn = sFind(subsId, &row);
  if (rtn == sipRtn_OK) *ppUserPtr = row->userPtr;
  return rtn;
}

SipRtn sipSubsGetDefaultParm(SipSubsParm* pScParm) {
  if (pScParm == nullptr) return sNull("pScParm");
  // Fields not set below stay zero. The defaults give a minimum of 90 and a maximum of 7200 around
  // the default expiry of 3600, and allow 3 authentication attempts.
  memset(pScParm, 0, sizeof(*pScParm));
  pScParm->mDefaultSubsExpires = 3600;
  pScParm->mMinSubsExpires = 90;
  pScParm->mMaxSubsExpires = 7200;
  pScParm->mApplyExpiresOfMsg = uFalse;
  pScParm->mSendTrying2SUBSCRIBE = uFalse;
  pScParm->mMaxAuthCnt = 3;
  return sipRtn_OK;
}

SipRtn sipSubsGetSubsParm(SipSubsParm* pScParm) {
  if (pScParm == nullptr) return sNull("pScParm");
  const SipSubsEntity* e = SipSubsEntity::sInstance;
  if (e == nullptr) return sipRtn_NotExist;
  *pScParm = e->mScParm;
  return sipRtn_OK;
}

SipRtn sipSubsSetSubsParm(const SipSubsParm* pScParm) {
  if (pScParm == nullptr) return sNull("pScParm");
  SipSubsEntity* e = SipSubsEntity::sInstance;
  if (e == nullptr) return sipRtn_NotExist;
  // The values are logged and then copied without range checks, so a minimum above the maximum is
  // stored as given.
  SIP_SUBS_INFO(kSrc,
                "mDefaultSubsExpires(%u) mMinSubsExpires(%u) mMaxSubsExpires(%u) mApplyExpiresOfMsg(%s) "
                "mSendTrying2SUBSCRIBE(%s) mMaxAuthCnt(%u)",
                pScParm->mDefaultSubsExpires, pScParm->mMinSubsExpires, pScParm->mMaxSubsExpires,
                pScParm->mApplyExpiresOfMsg == uTrue ? "true" : "false",
                pScParm->mSendTrying2SUBSCRIBE == uTrue ? "true" : "false", static_cast<unsigned>(pScParm->mMaxAuthCnt));
  e->mScParm = *pScParm;
  return sipRtn_OK;
}

SipRtn sipSubsSetSubsParm(SipSubsId subsId, const SipSubsParm* pScParm) {
  if (pScParm == nullptr) return sNull("pScParm");
  SipSubsCtx* row = nullptr;
  const SipRtn rtn = sFind(subsId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // Per-row parameters may change only in Null or Subscribing. The row gets a whole copy,
  // replacing every field.
  if (!sSettable(row)) return sipRtn_BadState;
  row->scParm = *pScParm;
  return sipRtn_OK;
}

SipRtn sipSubsSetTraceFn(SipSubsTraceFn subsTraceFn) {
  // A null handler is refused, so a handler once set cannot be cleared through this call.
  if (subsTraceFn == nullptr) return sNull("subsTraceFn");
  SipSubsEntity* e = SipSubsEntity::sInstance;
  if (e == nullptr) return sipRtn_NotExist;
  e->mSubsTrcHandler = subsTraceFn;
  return sipRtn_OK;
}

// The value is read from the id itself with no row lookup, so the call also answers for an id that
// no row has.
uint8_t sipSubsGetClustId(SipSubsId subsId) { return static_cast<uint8_t>(sipSubsIdClust(subsId)); }
