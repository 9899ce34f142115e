// The sipDlg functions: argument checks, the find by id, and the hand-over
// to the dialog row, the store or the entity.
#include "SipDlgApi.h"

#include <cstring>

#include "SipDlgDataMgr.h"
#include "SipDlgEntity.h"
#include "SipDlgUtil.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipDlgApi";

// Logs the null argument and returns sipRtn_BadArg, so a caller can return its result directly.
SipRtn sIsNull(const char* fn, const char* what) {
  SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, what);
  return sipRtn_BadArg;
}

// Only the call and subscription usages pass; any other is logged with its text.
bool sUsageOk(const char* fn, SipDlgUsage usage) {
  if (usage == sipDlgUsage_Call || usage == sipDlgUsage_Subscription) return true;
  SIP_DLG_MIN(kSrc, "<%s> check usage %s", fn, STR_SipDlgUsage(usage));
  return false;
}

// The store, or sipRtn_NotInit before the first registration.
SipRtn sStore(SipDlgDataMgr** ppMgr) {
  *ppMgr = SipDlgDataMgr::sInstance;
  return *ppMgr != nullptr ? sipRtn_OK : sipRtn_NotInit;
}

// The row of dlgId; a failure is logged with the common text.
SipRtn sFind(const char* fn, SipDlgId dlgId, SipDlgCTX** ppCTX) {
  SipDlgDataMgr* mgr = nullptr;
  SipRtn rtn = sStore(&mgr);
  // The lookup runs only when the store exists, so a missing store and an unknown id both reach
  // the single log below, and callers return without logging again.
  if (rtn == sipRtn_OK) rtn = mgr->mFindDlg(dlgId, ppCTX);
  if (rtn != sipRtn_OK)
    SIP_DLG_MIN(kSrc, "<%s> : found dialog(%lu) fail. err(%u,%s)", fn, static_cast<unsigned long>(dlgId), rtn,
                STR_SipRtn(rtn));
  return rtn;
}

}  // namespace

// Checks the pointers in order, then the usage, and hands a usage record holding the callbacks to
// the entity obtained through sGetInstance; the other functions read SipDlgEntity::sInstance
// directly instead. trcHandler alone may be null.
SipRtn sipDlgMgrInit(SipEntity* entity, SipDlgUsage usage, SipDlgMsgRecvFn msgRecvHandler,
                     SipDlgEventFn dlgEventHandler, SipDlgTrsEventFn trsEventHandler, SipDlgTraceFn trcHandler) {
  static const char* const fn = "sipDlgMgrInit";
  if (entity == nullptr) return sIsNull(fn, "entity");
  if (msgRecvHandler == nullptr) return sIsNull(fn, "msgRecvHandler");
  if (dlgEventHandler == nullptr) return sIsNull(fn, "dlgEventHandler");
  if (trsEventHandler == nullptr) return sIsNull(fn, "trsEventHandler");
  if (!sUsageOk(fn, usage)) return sipRtn_BadArg;
  SipDlgUsageInfo info;
  // Zeroing first leaves any field not set below at zero.
  memset(&info, 0, sizeof(info));
  info.mUsage = usage;
  info.mMsgRecvFn = msgRecvHandler;
  info.mTrsEventFn = trsEventHandler;
  info.mEventFn = dlgEventHandler;
  info.mTraceFn = trcHandler;
  info.mUserInfo = nullptr;
  info.mIsUsed = uFalse;
  SipDlgEntity* e = SipDlgEntity::sGetInstance();
  // The entity's result is logged and returned unchanged.
  SipRtn rtn = e->mInit(entity, info);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : %s fail. err(%u:%s)", fn, STR_SipDlgUsage(usage), rtn, STR_SipRtn(rtn));
    return rtn;
  }
  SIP_DLG_INFO(kSrc, "<%s> : %s OK. sip(%p) fn(%p,%p,%p) csm(%p)", fn, STR_SipDlgUsage(usage),
               static_cast<void*>(entity), reinterpret_cast<void*>(msgRecvHandler),
               reinterpret_cast<void*>(dlgEventHandler), reinterpret_cast<void*>(trsEventHandler),
               reinterpret_cast<void*>(trcHandler));
  return sipRtn_OK;
}

SipRtn sipDlgMgrTerm(SipDlgUsage usage) {
  static const char* const fn = "sipDlgMgrTerm";
  if (!sUsageOk(fn, usage)) return sipRtn_BadArg;
  // When no entity instance exists, the call reports sipRtn_NotInit.
  SipDlgEntity* e = SipDlgEntity::sInstance;
  if (e == nullptr) return sipRtn_NotInit;
  // The result of mTerm is not read; once past the two checks the call returns sipRtn_OK.
  e->mTerm(usage);
  SIP_DLG_INFO(kSrc, "<%s> : %s OK", fn, STR_SipDlgUsage(usage));
  return sipRtn_OK;
}

// tpInfo arrives by value and its address is handed to the store; *dlgId is written only when the
// dialog is created.
SipRtn sipDlgCreate(SipDlgId* dlgId, SipDlgUsage usage, void* usageInfo, SipTpInfo tpInfo,
                    const SipDlgCreateInfo* info) {
  static const char* const fn = "sipDlgCreate";
  if (dlgId == nullptr) return sIsNull(fn, "dlgId");
  if (!sUsageOk(fn, usage)) return sipRtn_BadArg;
  SipDlgDataMgr* mgr = nullptr;
  SipDlgCTX* row = nullptr;
  SipRtn rtn = sStore(&mgr);
  // The store check and the creation share rtn, so a missing store and a failed creation reach the
  // same log.
  if (rtn == sipRtn_OK) rtn = mgr->mCreateDlg(usage, usageInfo, &tpInfo, info, &row);
  if (rtn != sipRtn_OK) {
    // The failure text is built only when MIN logging of the error mask is on, sparing the
    // 1024-byte create-info text and the transport text otherwise.
    if (SIP_DLG_ON(L_MIN, SIP_DLG_ERR_MASK)) {
      char infoText[1024];
      SIP_DLG_MIN(kSrc, "<%s> create dialog %s (%p) %s %s fail. err(%u:%s)", fn, STR_SipDlgUsage(usage), usageInfo,
                  STR_SipTpInfo(&tpInfo), info != nullptr ? STR_SipDlgCreateInfo(info, infoText, sizeof(infoText)) : "",
                  rtn, STR_SipRtn(rtn));
    }
    return rtn;
  }
  *dlgId = row->mDlgId;
  SIP_DLG_DEB0(kSrc, "<%s> create dialog(%lu) OK", fn, static_cast<unsigned long>(*dlgId));
  return sipRtn_OK;
}

// Finds the source row itself rather than through sFind, so its failure text reads "find dialog".
// localTag goes to mCopyDlg unchecked here, and *copyId is written only on success.
SipRtn sipDlgCopy(SipDlgId dlgId, SipDlgId* copyId, const char* localTag) {
  static const char* const fn = "sipDlgCopy";
  if (copyId == nullptr) return sIsNull(fn, "copyId");
  SipDlgDataMgr* mgr = nullptr;
  SipDlgCTX* row = nullptr;
  SipRtn rtn = sStore(&mgr);
  if (rtn == sipRtn_OK) rtn = mgr->mFindDlg(dlgId, &row);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> find dialog(%lu) fail. err(%u:%s)", fn, static_cast<unsigned long>(dlgId), rtn,
                STR_SipRtn(rtn));
    return rtn;
  }
  SipDlgCTX* copy = nullptr;
  // The copy is made from the found row with uTrue as the last argument; the copy's id comes from
  // the new row.
  rtn = mgr->mCopyDlg(row, &copy, localTag, uTrue);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> copy dialog with (%lu). err(%u:%s)", fn, static_cast<unsigned long>(dlgId), rtn,
                STR_SipRtn(rtn));
    return rtn;
  }
  *copyId = copy->mDlgId;
  SIP_DLG_DEB0(kSrc, "<%s> copy dialog(%lu) OK", fn, static_cast<unsigned long>(*copyId));
  return sipRtn_OK;
}

// Needs no pointer checks: the store removes the dialog by id, and its result is logged on failure
// and returned.
SipRtn sipDlgTerm(SipDlgId dlgId) {
  static const char* const fn = "sipDlgTerm";
  SipDlgDataMgr* mgr = nullptr;
  SipRtn rtn = sStore(&mgr);
  if (rtn == sipRtn_OK) rtn = mgr->mDeleteDlg(dlgId);
  if (rtn != sipRtn_OK)
    SIP_DLG_MIN(kSrc, "<%s> delete dialog(%lu) fail. err(%u:%s)", fn, static_cast<unsigned long>(dlgId), rtn,
                STR_SipRtn(rtn));
  return rtn;
}

namespace {

// Shared by bind and rebind, which differ only in the check flag passed to mBindUsage (uTrue for
// bind, uFalse for rebind); what names the action in the log text.
SipRtn sBind(const char* fn, const char* what, SipDlgId dlgId, SipDlgUsage usage, void* usageInfo, Boolean check) {
  if (!sUsageOk(fn, usage)) return sipRtn_BadArg;
  SipDlgCTX* row = nullptr;
  SipRtn rtn = sFind(fn, dlgId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // With check uTrue an existing binding is a failure; with uFalse the pointer is replaced whether
  // bound or not.
  rtn = row->mBindUsage(usage, usageInfo, check);
  if (rtn != sipRtn_OK)
    SIP_DLG_MIN(kSrc, "<%s> dialog(%lu) %s usage(%s) fail. err(%u:%s)", fn, static_cast<unsigned long>(dlgId), what,
                STR_SipDlgUsage(usage), rtn, STR_SipRtn(rtn));
  return rtn;
}

}  // namespace

SipRtn sipDlgBindUsage(SipDlgId dlgId, SipDlgUsage usage, void* usageInfo) {
  return sBind("sipDlgBindUsage", "bind", dlgId, usage, usageInfo, uTrue);
}

SipRtn sipDlgRebindUsage(SipDlgId dlgId, SipDlgUsage usage, void* usageInfo) {
  return sBind("sipDlgRebindUsage", "rebind", dlgId, usage, usageInfo, uFalse);
}

SipRtn sipDlgUnbindUsage(SipDlgId dlgId, SipDlgUsage usage) {
  static const char* const fn = "sipDlgUnbindUsage";
  // The usage is checked before the lookup, so a bad usage is reported even for an unknown id.
  if (!sUsageOk(fn, usage)) return sipRtn_BadArg;
  SipDlgCTX* row = nullptr;
  SipRtn rtn = sFind(fn, dlgId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // Whether the dialog is deleted after its last unbind is decided inside mUnbindUsage.
  rtn = row->mUnbindUsage(usage);
  if (rtn != sipRtn_OK)
    SIP_DLG_MIN(kSrc, "<%s> dialog(%lu) unbind usage(%s) fail. err(%u:%s)", fn, static_cast<unsigned long>(dlgId),
                STR_SipDlgUsage(usage), rtn, STR_SipRtn(rtn));
  return rtn;
}

SipRtn sipDlgSend(SipDlgId dlgId, SipMsgId msgId) {
  static const char* const fn = "sipDlgSend";
  SipDlgEntity* e = SipDlgEntity::sInstance;
  // Sending goes through the entity, not the row, and needs both the entity and the store; a
  // missing one is sipRtn_NotInit. The lookup of dlgId is left to mProcSendMsg.
  SipRtn rtn = e != nullptr && SipDlgDataMgr::sInstance != nullptr ? e->mProcSendMsg(dlgId, msgId) : sipRtn_NotInit;
  if (rtn != sipRtn_OK)
    SIP_DLG_MIN(kSrc, "<%s> : dialog(%lu) send msgId(%lu) fail. err(%u:%s)", fn, static_cast<unsigned long>(dlgId),
                static_cast<unsigned long>(msgId), rtn, STR_SipRtn(rtn));
  return rtn;
}

SipRtn sipDlgMakeReq(SipDlgId dlgId, SipMethod method, SipMsgId* pMsgId) {
  static const char* const fn = "sipDlgMakeReq";
  // method is passed on as given; only the out pointer is checked here.
  if (pMsgId == nullptr) return sIsNull(fn, "pMsgId");
  SipDlgCTX* row = nullptr;
  SipRtn rtn = sFind(fn, dlgId, &row);
  if (rtn != sipRtn_OK) return rtn;
  rtn = row->mMakeReq(method, pMsgId);
  if (rtn != sipRtn_OK)
    SIP_DLG_MIN(kSrc, "<%s> : make request %s message fail. err(%u:%s)", fn, STR_SipMethod(method, uFalse), rtn,
                STR_SipRtn(rtn));
  return rtn;
}

SipRtn sipDlgMakeResp(SipDlgId dlgId, SipMethod method, xui16 respCode, SipMsgId* pMsgId, xui32 cseq,
                      const char* reason) {
  static const char* const fn = "sipDlgMakeResp";
  if (pMsgId == nullptr) return sIsNull(fn, "pMsgId");
  SipDlgCTX* row = nullptr;
  SipRtn rtn = sFind(fn, dlgId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // cseq and reason pass unchanged to the row's mMakeResp.
  rtn = row->mMakeResp(method, respCode, pMsgId, cseq, reason);
  if (rtn != sipRtn_OK)
    SIP_DLG_MIN(kSrc, "<%s>: make response %s cseq(%u) message fail. err(%u:%s)", fn, STR_SipMethod(method, uFalse),
                cseq, rtn, STR_SipRtn(rtn));
  return rtn;
}

SipRtn sipDlgGetInfo(SipDlgId dlgId, SipDlgInfo* info) {
  static const char* const fn = "sipDlgGetInfo";
  if (info == nullptr) return sIsNull(fn, "info");
  SipDlgCTX* row = nullptr;
  SipRtn rtn = sFind(fn, dlgId, &row);
  if (rtn != sipRtn_OK) return rtn;
  rtn = row->mGetInfo(info);
  if (rtn != sipRtn_OK)
    SIP_DLG_MIN(kSrc, "<%s> : get dialog(%lu) information fail. err(%u:%s)", fn, static_cast<unsigned long>(dlgId), rtn,
                STR_SipRtn(rtn));
  return rtn;
}

namespace {

// Shared by sipDlgChgNextHop (chgFlag uFalse) and sipDlgSetTpInfo (chgFlag uTrue); tpInfo is a
// copy and is handed to the row by value.
SipRtn sNextHop(const char* fn, SipDlgId dlgId, SipTpInfo tpInfo, Boolean chgFlag) {
  SipDlgCTX* row = nullptr;
  SipRtn rtn = sFind(fn, dlgId, &row);
  if (rtn != sipRtn_OK) return rtn;
  rtn = row->mChgNextHop(tpInfo, chgFlag);
  if (rtn != sipRtn_OK)
    SIP_DLG_MIN(kSrc, "<%s> : change TP(%s) in dialog(%lu). err(%u:%s)", fn, STR_SipTpInfo(&tpInfo),
                static_cast<unsigned long>(dlgId), rtn, STR_SipRtn(rtn));
  return rtn;
}

}  // namespace

SipRtn sipDlgChgNextHop(SipDlgId dlgId, SipTpInfo tpInfo) {
  return sNextHop("sipDlgChgNextHop", dlgId, tpInfo, uFalse);
}

// Same as sipDlgChgNextHop except that chgFlag is uTrue.
SipRtn sipDlgSetTpInfo(SipDlgId dlgId, SipTpInfo tpInfo) { return sNextHop("sipDlgSetTpInfo", dlgId, tpInfo, uTrue); }

SipRtn sipDlgSetLocalTargetURI(SipDlgId dlgId, const char* targetURI) {
  static const char* const fn = "sipDlgSetLocalTargetURI";
  // The text pointer is checked before the lookup, so a null target is sipRtn_BadArg even for an
  // unknown id.
  if (targetURI == nullptr) return sIsNull(fn, "targetURI");
  SipDlgCTX* row = nullptr;
  SipRtn rtn = sFind(fn, dlgId, &row);
  if (rtn != sipRtn_OK) return rtn;
  rtn = row->mSetLocalTargetURI(targetURI);
  if (rtn != sipRtn_OK)
    SIP_DLG_MIN(kSrc, "<%s> : set localtarget(%s) in dialog(%lu). err(%u:%s)", fn, targetURI,
                static_cast<unsigned long>(dlgId), rtn, STR_SipRtn(rtn));
  return rtn;
}

SipRtn sipDlgSetLocalTag(SipDlgId dlgId, const char* tag) {
  static const char* const fn = "sipDlgSetLocalTag";
  // Checked before the lookup, like the target URI.
  if (tag == nullptr) return sIsNull(fn, "tag");
  SipDlgCTX* row = nullptr;
  SipRtn rtn = sFind(fn, dlgId, &row);
  if (rtn != sipRtn_OK) return rtn;
  rtn = row->mSetLocalTag(tag);
  if (rtn != sipRtn_OK)
    SIP_DLG_MIN(kSrc, "<%s> : set localtag(%s) in dialog(%lu). err(%u:%s)", fn, tag, static_cast<unsigned long>(dlgId),
                rtn, STR_SipRtn(rtn));
  return rtn;
}

SipRtn sipDlgSetLocalSeq(SipDlgId dlgId, xui32 cseq) {
  static const char* const fn = "sipDlgSetLocalSeq";
  SipDlgCTX* row = nullptr;
  SipRtn rtn = sFind(fn, dlgId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // Any cseq value, 0 included, is passed to mSetLocalSeq unchecked here.
  rtn = row->mSetLocalSeq(cseq);
  if (rtn != sipRtn_OK)
    SIP_DLG_MIN(kSrc, "<%s> : set localseq(%u) in dialog(%lu). err(%u:%s)", fn, cseq, static_cast<unsigned long>(dlgId),
                rtn, STR_SipRtn(rtn));
  return rtn;
}

// authInfo arrives by value, and the row receives the address of that copy.
SipRtn sipDlgSetAuthInfo(SipDlgId dlgId, SipAuthInfo authInfo) {
  static const char* const fn = "sipDlgSetAuthInfo";
  SipDlgCTX* row = nullptr;
  SipRtn rtn = sFind(fn, dlgId, &row);
  if (rtn != sipRtn_OK) return rtn;
  rtn = row->mSetAuthInfo(&authInfo);
  // The failure text is built only when MIN logging of the error mask is on, since it formats the
  // credentials into a 1024-byte buffer.
  if (rtn != sipRtn_OK && SIP_DLG_ON(L_MIN, SIP_DLG_ERR_MASK)) {
    char text[1024];
    SIP_DLG_MIN(kSrc, "<%s> : set authInfo(%s) in dialog(%lu). err(%u:%s)", fn,
                STR_SipAuthInfo(&authInfo, text, sizeof(text)), static_cast<unsigned long>(dlgId), rtn,
                STR_SipRtn(rtn));
  }
  return rtn;
}

SipRtn sipDlgCheckAuth(SipDlgId dlgId, SipMsgId msgId) {
  static const char* const fn = "sipDlgCheckAuth";
  SipDlgCTX* row = nullptr;
  SipRtn rtn = sFind(fn, dlgId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // The message id is passed on unchecked; the message id, not the dialog's, appears in the
  // failure log.
  rtn = row->mCheckAuth(msgId);
  if (rtn != sipRtn_OK)
    SIP_DLG_MIN(kSrc, "<%s> : check authentication with msgId(%lu) fail.err(%u:%s)", fn,
                static_cast<unsigned long>(msgId), rtn, STR_SipRtn(rtn));
  return rtn;
}
