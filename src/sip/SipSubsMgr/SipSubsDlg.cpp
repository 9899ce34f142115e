// The Subscription usage's dialog-layer callbacks: every received message is
// placed on its subscription (making a notifier row, or a group, on the way
// when a new subscription arrives) and fed to the state machine; dialog
// events make, end or confirm rows; transaction events and traces are
// routed to the row they belong to. Also the send helpers.
#include "SipSubsDlg.h"

#include <cstring>
#include <initializer_list>

#include "SipApi.h"
#include "SipDlgApi.h"
#include "SipEvt.h"
#include "SipMsgApi.h"
#include "SipMsgPrint.h"
#include "SipMsgText.h"
#include "SipSubsBsm.h"
#include "SipSubsCtxMgr.h"
#include "SipSubsEntity.h"
#include "SipSubsLog.h"
#include "SipUtil.h"

namespace {

// The source tag passed to every log macro in this file.
const char* const kSrc = "SipSubsDlg";

// The instance id of the installed subscription entity, or 0 when none is installed; every new row
// is taken from the pool with it.
xui32 sInstId() {
  const SipSubsEntity* e = SipSubsEntity::sInstance;
  return e != nullptr ? e->mInstId : 0u;
}

// Hands a record no subscription takes to the stack's unusual trace, when
// one is installed.
void sUnusual(SipEntity* pEntity, const SipTraceInfo& info) {
  const SipSubsEntity* e = SipSubsEntity::sInstance;
  // The installed entity's stack comes first, and the entity given to the callback serves only
  // when the installed one has none. When neither stack has an unusual-trace function, the record
  // is dropped without a log.
  SipEntity* stack = e != nullptr && e->mSipEntity != nullptr ? e->mSipEntity : pEntity;
  SipUnusualTraceFn fn = nullptr;
  if (stack == nullptr || sipGetUnusualTraceFn(stack, &fn) != sipRtn_OK || fn == nullptr) return;
  fn(stack, info);
}

// The trace record of a received message (neither sent nor resent, no user
// pointer yet).
SipTraceInfo sReceived(const SipTpInfo& tpInfo, char* encMsg, xui32 encMsgLen) {
  SipTraceInfo info;
  // Zeroing first clears every field not named below, so the record carries no stale bytes into
  // the user's handler.
  memset(&info, 0, sizeof(info));
  info.mEncMsg = encMsg;
  info.mEncMsgLen = encMsgLen;
  info.mTpInfo = tpInfo;
  info.mIsSend = uFalse;
  info.mIsRetrans = uFalse;
  info.mUserPtr = nullptr;
  return info;
}

// Used when a received message can't be typed or placed on any subscription.
void sUnusualMsg(SipEntity* pEntity, const SipTpInfo& tpInfo, char* encMsg, xui32 encMsgLen) {
  sUnusual(pEntity, sReceived(tpInfo, encMsg, encMsgLen));
}

// Hands a record to the user's subscription trace handler under the row's id, with the row's user
// pointer filled in. Nothing is reported when no entity or handler is installed. info is a copy,
// so filling mUserPtr leaves the caller's record unchanged.
void sTrace(const SipSubsCtx* pSubsCtx, SipTraceInfo info) {
  const SipSubsEntity* e = SipSubsEntity::sInstance;
  if (e == nullptr || e->mSubsTrcHandler == nullptr) return;
  info.mUserPtr = pSubsCtx->userPtr;
  e->mSubsTrcHandler(pSubsCtx->subsId, info);
}

// The id parameter of the message's Event header, or "null".
void sEventId(SipMsgId msgId, char (&evtId)[SIP_SUBS_EVTID_LEN]) {
  SipEventValue ev;
  memset(&ev, 0, sizeof(ev));
  // The id is copied only when the header is read, carries the id flag and is non-empty. A missing
  // Event header, an absent id and an empty id all give SIP_SUBS_NULL_EVTID alike.
  if (sipMsgGetValue(msgId, sipMsgPDU_Event, &ev, sizeof(ev), 0) == sipRtn_OK &&
      (ev.bit_mask & SipEventValue_id_present) != 0 && ev.mID[0] != '\0')
    sipCopyTo(evtId, ev.mID, sizeof(ev.mID));
  else
    sipCopyTo(evtId, SIP_SUBS_NULL_EVTID);
}

// A second subscription with another event id on a notifier's dialog: the
// dialog's value becomes a new group of the old and the new row. Undone
// whole on a failure.
Boolean sMakeGroup(SipSubsCtx* old, SipDlgId dlgId, xui32 clustId, const char* evtId, xui32 cseq,
                   SipSubsCtx** ppSubsCtx) {
  // The old row's id names the work in the logs and becomes one of the group's two members.
  const SipSubsId id = old->subsId;
  SipMultiSubsCtx* group = nullptr;
  // The group comes from the cluster's pool. Nothing else has changed yet, so this failure just
  // returns.
  if (sipSubsGetMultiSubsCtx(clustId, &group) != uTrue) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsGetMultiSubsCtx", id);
    return uFalse;
  }
  const SipSubsId groupId = group->multiSubsId;
  SIP_SUBS_DEB0(kSrc, "subsId:0x%lx) a new multi-subscription context created(multiSubsId:0x%lx)", id, groupId);
  SipSubsCtx* added = nullptr;
  // Only the group just taken needs undoing here; the old row and the dialog are untouched.
  if (sipSubsGetCtx(clustId, sInstId(), &added) != uTrue) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsGetCtx", id);
    (void)sipSubsRemoveMultiSubsCtx(group);
    return uFalse;
  }
  // From here each failure only clears ok, so one cleanup block at the end undoes the group and
  // the new row together.
  bool ok = true;
  if (sipSubsInitCtx(added, sipSubsType_Notifier, dlgId, sipSubsState_Null, evtId) != uTrue) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsInitCtx", id);
    ok = false;
  } else {
    SIP_SUBS_DEB0(kSrc, "subsId:0x%lx) a new subscription context created(subsId:0x%lx dlgId:0x%lx)", id,
                  added->subsId, dlgId);
    // The old row joins first, then the new one. Once a join fails, the later one is skipped.
    for (SipSubsId member : {id, added->subsId}) {
      if (ok && sipSubsUpdateMultiSubsCtxAddSubs(group, member) != uTrue) {
        SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsUpdateMultiSubsCtxAddSubs(multiSubsId:0x%lx subsId:0x%lx)",
                     id, groupId, member);
        ok = false;
      }
    }
    if (ok) {
      // The dialog's bound value switches from the old row's id to the group id. Later messages,
      // transaction events and traces on this dialog then take the group branches that match
      // members by event id or by method and CSeq.
      const SipRtn rtn = sipDlgRebindUsage(dlgId, sipDlgUsage_Subscription,
                                           reinterpret_cast<void*>(static_cast<uintptr_t>(groupId)));
      if (rtn != sipRtn_OK) {
        SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipDlgBindUsage(dlgId:0x%lx rtn:%s)", id, dlgId, STR_SipRtn(rtn));
        ok = false;
      }
    }
  }
  // Neither row's multiSubsId has been set yet, so on failure the old row is exactly as it was
  // before the call.
  if (!ok) {
    (void)sipSubsRemoveMultiSubsCtx(group);
    // The dialog still carries the old row alone: the new one leaves it be.
    (void)sipSubsRemoveCtxNoDlgUnbind(added, uFalse);
    return uFalse;
  }
  // Both rows learn their group only after the group, both joins and the rebind have all
  // succeeded.
  old->multiSubsId = groupId;
  SIP_SUBS_DEB3(kSrc, "subsId:0x%lx) set multi-subscrition info(multiSubsId:0x%lx)", id, groupId);
  added->multiSubsId = groupId;
  SIP_SUBS_DEB3(kSrc, "subsId:0x%lx) set multi-subscrition info(multiSubsId:0x%lx)", added->subsId, groupId);
  // The new row's CSeq is the one its later transaction events and traces are matched by within
  // the group.
  added->subsCSeq = cseq;
  *ppSubsCtx = added;
  return uTrue;
}

// A SUBSCRIBE on a dialog whose value is a group.
Boolean sGroupSubscribe(SipSubsId groupId, SipDlgId dlgId, xui32 clustId, const char* evtId, xui32 cseq,
                        SipSubsCtx** ppSubsCtx) {
  SipSubsCtx* member = nullptr;
  if (sipSubsFindCtx(groupId, evtId, &member) == uTrue) {
    // A refresh of a member: its transaction events and traces are matched
    // by this CSeq from now on.
    member->subsCSeq = cseq;
    *ppSubsCtx = member;
    return uTrue;
  }
  // An event id that no member holds makes a new notifier row in Null state that joins the
  // existing group.
  SipMultiSubsCtx* group = nullptr;
  if (sipSubsFindMultiSubsCtx(groupId, &group) != uTrue) {
    SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) FAIL sipSubsFindMultiSubsCtx", groupId);
    return uFalse;
  }
  SipSubsCtx* added = nullptr;
  if (sipSubsGetCtx(clustId, sInstId(), &added) != uTrue) {
    SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) FAIL sipSubsGetCtx", groupId);
    return uFalse;
  }
  if (sipSubsInitCtx(added, sipSubsType_Notifier, dlgId, sipSubsState_Null, evtId) != uTrue) {
    SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) FAIL sipSubsInitCtx(subsId:0x%lx)", groupId, added->subsId);
    (void)sipSubsRemoveCtxNoDlgUnbind(added, uTrue);
    return uFalse;
  }
  // CSeq and group are stamped before the join, so a member of the group always carries both.
  added->subsCSeq = cseq;
  added->multiSubsId = groupId;
  SIP_SUBS_DEB3(kSrc, "subsId:0x%lx) set multi-subscrition info(multiSubsId:0x%lx)", added->subsId, groupId);
  if (sipSubsUpdateMultiSubsCtxAddSubs(group, added->subsId) != uTrue) {
    SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) FAIL sipSubsUpdateMultiSubsCtxAddSubs(subsId:0x%lx)", groupId,
                 added->subsId);
    // Not a member: its removal must leave the group and the dialog alone.
    added->multiSubsId = 0;
    (void)sipSubsRemoveCtxNoDlgUnbind(added, uTrue);
    return uFalse;
  }
  SIP_SUBS_DEB0(kSrc, "a new subscription context created(subsId:0x%lx dlgId:0x%lx evtId:%s)", added->subsId, dlgId,
                evtId);
  *ppSubsCtx = added;
  return uTrue;
}

// Drops the Subscription usage from the dialog. A failure is only logged under the given id.
void sUnbind(SipSubsId id, SipDlgId dlgId) {
  const SipRtn rtn = sipDlgUnbindUsage(dlgId, sipDlgUsage_Subscription);
  if (rtn != sipRtn_OK)
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipDlgUnbindUsage(dlgId:0x%lx rtn:%s)", id, dlgId, STR_SipRtn(rtn));
}

// Answers the dialog's NeedSync event for its bound value: what still exists is marked in step
// with the dialog, and bindings whose rows are gone are dropped.
void sNeedSync(SipSubsId id, SipDlgId dlgId) {
  if (!sipSubsIsMultiId(id)) {
    SipSubsCtx* row = nullptr;
    // No row for the bound id means the binding points at nothing, so only the dialog is unbound.
    if (sipSubsFindCtx(id, &row) != uTrue) {
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsFindCtx", id);
      sUnbind(id, dlgId);
      return;
    }
    // A row still on this dialog stays bound and is marked as synchronised.
    if (row->dlgId == dlgId) {
      row->flags.needSyncWithDlg = 0;
      return;
    }
    (void)sipSubsRemoveCtxNoDlgUnbind(row, uTrue);
    sUnbind(id, dlgId);
    return;
  }
  SipMultiSubsCtx* group = nullptr;
  if (sipSubsFindMultiSubsCtx(id, &group) != uTrue) {
    SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) FAIL sipSubsFindMultiSubsCtx", id);
    sUnbind(id, dlgId);
    return;
  }
  bool emptied = false;
  // Slots holding 0 are empty. Live members are marked synchronised, and members whose rows are
  // gone are deleted from the group.
  for (SipSubsId member : group->subsId) {
    if (member == 0) continue;
    SipSubsCtx* row = nullptr;
    if (sipSubsFindCtx(member, &row) == uTrue) {
      row->flags.needSyncWithDlg = 0;
      continue;
    }
    Boolean removed = uFalse;
    (void)sipSubsUpdateMultiSubsCtxDelSubs(group, member, &removed);
    // Any deletion that sets removed marks the group for removal. The group and the binding are
    // dropped after the loop has walked every slot.
    if (removed == uTrue) emptied = true;
  }
  if (!emptied) return;
  (void)sipSubsRemoveMultiSubsCtx(group);
  sUnbind(id, dlgId);
}

// The first "CSeq:" of a text and its three items as "%s %d %s" reads them,
// within len bytes and with bounded items.
enum CSeqParse { kNoCSeq, kBadCSeq, kCSeqOk };
// Example: in "CSeq: 12 NOTIFY\r\n", item 1 runs from the match to the blank, the number reads 12,
// and the method stops at '\r' as "NOTIFY", giving kCSeqOk. In "CSeq:12 NOTIFY", item 1 swallows
// "CSeq:12" and "NOTIFY" has no digits, giving kBadCSeq, as "%s %d %s" would.
CSeqParse sParseCSeq(const char* text, xui32 len, xui32* pNum, char (&method)[32]) {
  static const char kHdr[] = "CSeq:";
  const xui32 hdrLen = sizeof(kHdr) - 1;
  xui32 at = 0;
  bool found = false;
  // The search is byte by byte and bounded by len, so the text need not be NUL-terminated. It is
  // case-sensitive: a header spelled in another case gives kNoCSeq.
  for (; at + hdrLen <= len; ++at) {
    if (memcmp(text + at, kHdr, hdrLen) == 0) {
      found = true;
      break;
    }
  }
  if (!found) return kNoCSeq;
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  xui32 i = at;
  auto skip = [&]() {
    while (i < len && isSpace(text[i])) ++i;
  };
  // Item 1: the header name up to the next blank.
  while (i < len && !isSpace(text[i])) ++i;
  skip();
  // Item 2: a number.
  bool neg = false;
  // One optional sign is taken, as %d takes one; a '-' is applied only at the end.
  if (i < len && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  xui64 n = 0;
  xui32 digits = 0;
  for (; i < len && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    // The value stops growing once it reaches 0xFFFFFFFF, so it can't overflow the 64-bit value.
    // For example, after the ten digits of 9999999999 a further digit is still consumed but no
    // longer added.
    if (n < 0xFFFFFFFFull) n = n * 10 + static_cast<xui64>(text[i] - '0');
  }
  if (digits == 0) return kBadCSeq;
  skip();
  // Item 3: the method word.
  xui32 m = 0;
  for (; i < len && !isSpace(text[i]); ++i) {
    // A method longer than 31 characters is consumed whole but kept to 31, so the terminator at
    // method[m] always fits.
    if (m + 1 < sizeof(method)) method[m++] = text[i];
  }
  method[m] = '\0';
  if (m == 0) return kBadCSeq;
  *pNum = neg ? static_cast<xui32>(-static_cast<xi64>(n)) : static_cast<xui32>(n);
  return kCSeqOk;
}

}  // namespace

// ---------------------------------------------------------------------------
// Callbacks.

void sipSubsHandleDlgMsg(SipEntity* pEntity, SipDlgId dlgId, SipMsgId msgId, SipTpInfo tpInfo, void* usageInfo,
                         char* encMsg, xui32 encMsgLen) {
  // Each invalid argument drops the message with only a log. A null usageInfo means no
  // subscription id is bound to the dialog.
  if (dlgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipDlgId is invalid");
    return;
  }
  if (msgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipMsgId is invalid");
    return;
  }
  if (usageInfo == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "usageInfo");
    return;
  }
  // The bound value is the subscription or group id itself carried in the pointer, not an address
  // to dereference.
  const SipSubsId subsId = static_cast<SipSubsId>(reinterpret_cast<uintptr_t>(usageInfo));
  SipMethod method = static_cast<SipMethod>(0);
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  // A message whose type can't be read is not given to any subscription; it goes to the unusual
  // trace only.
  if (sipMsgGetType(msgId, &method, &cls, &code) != sipRtn_OK) {
    SIP_SUBS_MIN(kSrc, "FAIL sipMsgGetType(msgId:0x%lx)", msgId);
    sUnusualMsg(pEntity, tpInfo, encMsg, encMsgLen);
    return;
  }
  // The addresses are formatted only when this log level is on.
  if (SIP_SUBS_ON(L_DEB0)) {
    char rmt[128];
    char loc[128];
    SIP_SUBS_DEB0(kSrc, ">>> SIP message(%s/%s/%d) received (%s --> %s)", STR_SipMethod(method, uFalse),
                  STR_SipRspCls(cls), static_cast<int>(code), STR_SipAddress(&tpInfo.mRemoteAddr, rmt, sizeof(rmt)),
                  STR_SipAddress(&tpInfo.mLocalAddr, loc, sizeof(loc)));
  }
  if (encMsg != nullptr && encMsgLen != 0)
    SIP_SUBS_INFO(kSrc, "<<< SIP MESSAGE RECEIVED >>> \n%.*s", static_cast<int>(encMsgLen), encMsg);
  SIP_SUBS_DEB1(kSrc, "object info :: dlgId(0x%lx) msgId(0x%lx) subsId(0x%lx,%s) ", dlgId, msgId, subsId,
                sipSubsIsMultiId(subsId) ? "multi" : "single");
  SipSubsCtx* row = nullptr;
  // Placing the message may create a row: a new notifier row, or a group. On failure the message
  // goes to the unusual trace, and a request (code 0) is also answered with 500; no response is
  // sent to a response.
  if (sipSubsDetermineSubsCtx(subsId, dlgId, msgId, method, code, tpInfo.mClusterId, &row) != uTrue) {
    SIP_SUBS_MIN(kSrc, "FAIL sipSubsDetermineSubsId(subsId:0x%lx dlgId:0x%lx)", subsId, dlgId);
    sUnusualMsg(pEntity, tpInfo, encMsg, encMsgLen);
    if (code == 0 && sipSubsSendRsp(dlgId, method, 500) != uTrue)
      SIP_SUBS_MIN(kSrc, "FAIL sipSubsSendRsp(dlgId:0x%lx method:%s rspCode:%d)", dlgId, STR_SipMethod(method, uFalse),
                   500);
    return;
  }
  // The user's trace sees the received message before the automatic 100 is sent and before the
  // machine acts on it.
  sTrace(row, sReceived(tpInfo, encMsg, encMsgLen));
  // The automatic 100 Trying goes only to SUBSCRIBE requests whose row parameters ask for it. A
  // failed send is logged and the machine still runs.
  if (method == sipMethod_SUBSCRIBE && code == 0 && row->scParm.mSendTrying2SUBSCRIBE == uTrue &&
      sipSubsSendRsp(dlgId, sipMethod_SUBSCRIBE, 100) != uTrue)
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsSendRsp(dlgId:0x%lx method:%s rspCode:%d)", row->subsId, dlgId,
                 STR_SipMethod(sipMethod_SUBSCRIBE, uFalse), 100);
  SipSubsBsmEvt evt;
  memset(&evt, 0, sizeof(evt));
  // Requests are mapped by method and responses by status code. For example, a 200 to a NOTIFY
  // becomes the event of code 200.
  evt.evtId = code == 0 ? sipEvtOfMethod(method) : sipEvtOfRspCode(code);
  evt.msgId = msgId;
  evt.dlgId = dlgId;
  // The event points at this call's tpInfo copy, which lives only until sipSubsBSM returns.
  evt.pTpInfo = &tpInfo;
  evt.method = method;
  evt.rspCls = cls;
  evt.rspCode = code;
  evt.pEncMsg = encMsg;
  evt.encMsgLen = encMsgLen;
  sipSubsBSM(&evt, row);
}

Boolean sipSubsDetermineSubsCtx(SipSubsId subsId, SipDlgId dlgId, SipMsgId msgId, SipMethod method, xui16 rspCode,
                                xui32 clustId, SipSubsCtx** ppSubsCtx) {
  if (subsId == 0) {
    SIP_SUBS_MIN(kSrc, "SipSubsId is invalid");
    return uFalse;
  }
  if (dlgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipDlgId is invalid");
    return uFalse;
  }
  if (msgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (ppSubsCtx == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "ppSubsCtx");
    return uFalse;
  }
  SipCSeqValue cseqVal;
  memset(&cseqVal, 0, sizeof(cseqVal));
  // Every branch needs the CSeq number: it matches a response to a group member and stamps the row
  // of a SUBSCRIBE.
  if (sipMsgGetValue(msgId, sipMsgPDU_CSeq, &cseqVal, sizeof(cseqVal), 0) != sipRtn_OK) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipMsgGetValue(msgId:0x%lx, sipMsgPDU_CSeq)", subsId, msgId);
    return uFalse;
  }
  const xui32 cseq = cseqVal.mCount;
  char evtId[SIP_SUBS_EVTID_LEN];
  sEventId(msgId, evtId);

  // On a group's dialog, responses are expected only to NOTIFY and are matched by CSeq, while
  // requests must be SUBSCRIBE.
  if (sipSubsIsMultiId(subsId)) {
    if (rspCode != 0) {
      if (method != sipMethod_NOTIFY) {
        SIP_SUBS_MIN(kSrc, "subsId:0x%lx) unexpected SIP method(%s)", subsId, STR_SipMethod(method, uFalse));
        return uFalse;
      }
      // For example, a response whose CSeq is 7 NOTIFY goes to the member matched by NOTIFY and 7.
      if (sipSubsFindCtx(subsId, sipMethod_NOTIFY, cseq, ppSubsCtx) != uTrue) {
        SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) FAIL sipSubsFindCtx(cseq:%d of NOTIFY)", subsId,
                     static_cast<int>(cseq));
        return uFalse;
      }
      return uTrue;
    }
    if (method != sipMethod_SUBSCRIBE) {
      SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) unexpected SIP method(%s)", subsId, STR_SipMethod(method, uFalse));
      return uFalse;
    }
    return sGroupSubscribe(subsId, dlgId, clustId, evtId, cseq, ppSubsCtx);
  }

  SipSubsCtx* row = nullptr;
  if (sipSubsFindCtx(subsId, &row) != uTrue) {
    SIP_SUBS_MIN(kSrc, "FAIL sipSubsFindCtx(subsId:0x%lx)", subsId);
    return uFalse;
  }
  // A subscriber row takes everything its dialog receives, without looking at method or event id.
  if (row->subsType == sipSubsType_Subscriber) {
    *ppSubsCtx = row;
    return uTrue;
  }
  if (row->subsState == sipSubsState_Null) {
    // The first SUBSCRIBE of a dialog just made: the row learns its event.
    // Without a readable Event it still goes to the machine, which refuses
    // it with 489 and removes the row (a 500 here would leave the row and
    // the dialog behind).
    SipEventValue ev;
    memset(&ev, 0, sizeof(ev));
    if (sipMsgGetValue(msgId, sipMsgPDU_Event, &ev, sizeof(ev), 0) == sipRtn_OK) {
      sipCopyTo(row->event, ev.mType, sizeof(ev.mType));
      if ((ev.bit_mask & SipEventValue_id_present) != 0 && ev.mID[0] != '\0')
        sipCopyTo(row->evtId, ev.mID, sizeof(ev.mID));
    }
    row->subsCSeq = cseq;
    SIP_SUBS_DEB3(kSrc, "subsId:0x%lx) subsCSeq:%d", subsId, static_cast<int>(cseq));
    *ppSubsCtx = row;
    return uTrue;
  }
  // A response on a notifier dialog with a single row belongs to that row.
  if (rspCode != 0) {
    *ppSubsCtx = row;
    return uTrue;
  }
  // Apart from responses, a notifier row that is past Null accepts only SUBSCRIBE.
  if (method != sipMethod_SUBSCRIBE) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) unexpected SIP method(%s)", subsId, STR_SipMethod(method, uFalse));
    return uFalse;
  }
  // The same event id means a refresh: the row takes the new CSeq.
  if (SIP_SUBS_FIELD_EQ(row->evtId, evtId)) {
    row->subsCSeq = cseq;
    *ppSubsCtx = row;
    return uTrue;
  }
  // Another event id on the same dialog turns the dialog's value into a group holding both rows.
  return sMakeGroup(row, dlgId, clustId, evtId, cseq, ppSubsCtx);
}

void sipSubsHandleDlgEvt(SipEntity* pEntity, SipDlgId dlgId, SipDlgEvent event, SipTpInfo tpInfo, void* usageInfo,
                         char* toTag, char* fromTag) {
  (void)pEntity;
  (void)toTag;
  (void)fromTag;
  if (dlgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipDlgId is invalid");
    return;
  }
  // The id is 0 when nothing is bound yet, as is expected for Created.
  const SipSubsId id = static_cast<SipSubsId>(reinterpret_cast<uintptr_t>(usageInfo));
  switch (event) {
    case sipDlgEvent_Created: {
      // A dialog that already carries a value is not given a second row; the event is only logged.
      if (id != 0) {
        SIP_SUBS_MIN(kSrc, "subsId:0x%lx) unexpected dialog event(sipDlgEvent_Created)", id);
        return;
      }
      SipSubsCtx* row = nullptr;
      if (sipSubsGetCtx(tpInfo.mClusterId, sInstId(), &row) != uTrue) {
        SIP_SUBS_MIN(kSrc, "FAIL sipSubsGetCtx");
        return;
      }
      // The new row is a notifier in Null state with no event. The first SUBSCRIBE on the dialog
      // fills in its event in sipSubsDetermineSubsCtx.
      if (sipSubsInitCtx(row, sipSubsType_Notifier, dlgId, sipSubsState_Null, nullptr) != uTrue) {
        SIP_SUBS_MIN(kSrc, "FAIL sipSubsInitCtx(subsId:0x%lx)", row->subsId);
        (void)sipSubsRemoveCtxNoDlgUnbind(row, uTrue);
        return;
      }
      SIP_SUBS_DEB0(kSrc, "a new subscription context created(subsId:0x%lx dlgId:0x%lx)", row->subsId, dlgId);
      // The bound id comes back as usageInfo in every later callback on this dialog.
      const SipRtn rtn =
          sipDlgBindUsage(dlgId, sipDlgUsage_Subscription, reinterpret_cast<void*>(static_cast<uintptr_t>(row->subsId)));
      if (rtn != sipRtn_OK) {
        SIP_SUBS_MIN(kSrc, "FAIL sipDlgBindUsage(dlgId:0x%lx rtn:%s)", dlgId, STR_SipRtn(rtn));
        // Not bound: the dialog is not this row's to unbind.
        (void)sipSubsRemoveCtxNoDlgUnbind(row, uTrue);
      }
      return;
    }
    case sipDlgEvent_Terminated: {
      if (id == 0) {
        SIP_SUBS_DEB2(kSrc, "%s is NULL", "usageInfo");
        return;
      }
      if (sipSubsIsMultiId(id)) {
        SipMultiSubsCtx* group = nullptr;
        if (sipSubsFindMultiSubsCtx(id, &group) != uTrue) return;
        // The members leave the group while they end: their ids first.
        SipSubsId members[SIP_MULTI_SUBS_MAX];
        memcpy(members, group->subsId, sizeof(members));
        for (SipSubsId m : members) {
          if (m != 0) (void)sipSubsTerminateSingleCtx(m, dlgId);
        }
        // The group is looked up again, since ending its members may already have removed it. It
        // is removed only if the slot still holds this id.
        if (sipSubsFindMultiSubsCtx(id, &group) == uTrue && group->multiSubsId == id)
          (void)sipSubsRemoveMultiSubsCtx(group);
      } else {
        (void)sipSubsTerminateSingleCtx(id, dlgId);
      }
      // Reached once the rows are ended, so the binding is dropped last.
      sUnbind(id, dlgId);
      return;
    }
    case sipDlgEvent_NeedSync:
      if (id == 0) {
        SIP_SUBS_DEB2(kSrc, "%s is NULL", "usageInfo");
        return;
      }
      sNeedSync(id, dlgId);
      return;
    default:
      SIP_SUBS_MIN(kSrc, "invalid dialog event(%d)", static_cast<int>(event));
      return;
  }
}

Boolean sipSubsTerminateSingleCtx(SipSubsId subsId, SipDlgId dlgId) {
  if (subsId == 0) {
    SIP_SUBS_MIN(kSrc, "SipSubsId is invalid");
    return uFalse;
  }
  if (dlgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipDlgId is invalid");
    return uFalse;
  }
  SipSubsCtx* row = nullptr;
  if (sipSubsFindCtx(subsId, &row) != uTrue) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsFindCtx", subsId);
    return uFalse;
  }
  // A row now on another dialog is not this dialog's to end.
  if (row->dlgId != dlgId) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) dlgId mismatched(0x%lx vs 0x%lx)", subsId, row->dlgId, dlgId);
    return uFalse;
  }
  // A reason set earlier is kept; only an unknown reason becomes DialogDestroyed.
  if (row->unsubsRsn == sipSubsUnsubsRsn_Unknown) sipSubsSetUnsubsRsn(row, sipSubsUnsubsRsn_DialogDestroyed);
  // The state is Terminated before the user hears of it, so a call back into the row from the
  // handler finds it ended.
  sipSubsSetState(row, sipSubsState_Terminated);
  SipSubsEvt evt;
  memset(&evt, 0, sizeof(evt));
  evt.evtId = sipSubsEvtId_Terminated;
  evt.evtInfo.subsTerminated.rsn = row->unsubsRsn;
  // The mark is taken before the callback, so the check after it can tell this subscription from a
  // new one that took the row.
  const SipSubsMark mark = sipSubsMarkOf(row);
  sipSubsRaiseEvt(subsId, evt, 0, nullptr, nullptr, 0);
  // The user may have ended it, and a new subscription taken its row: only
  // this subscription is removed.
  if (sipSubsHolds(row, mark)) (void)sipSubsRemoveCtx(row, uTrue);
  return uTrue;
}

void sipSubsHandleTrsEvt(SipEntity* pEntity, SipDlgId dlgId, SipDlgTrsEvent trsEvent, void* usageInfo) {
  (void)pEntity;
  if (dlgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipDlgId is invalid");
    return;
  }
  if (usageInfo == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "usageInfo");
    return;
  }
  const SipSubsId id = static_cast<SipSubsId>(reinterpret_cast<uintptr_t>(usageInfo));
  SIP_SUBS_DEB0(kSrc, ">>> SIP transaction event(%s-%s) received", STR_SipTrsEvent(trsEvent.mEvent),
                STR_SipMethod(trsEvent.mMethod, uFalse));
  SipSubsCtx* row = nullptr;
  // In a group, the member is found by the transaction's method and CSeq; a single id names its
  // row directly.
  if (sipSubsIsMultiId(id)) {
    if (sipSubsFindCtx(id, trsEvent.mMethod, trsEvent.mCSeq, &row) != uTrue) {
      SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) FAIL sipSubsFindCtx(method:%s cseq:%d)", id,
                   STR_SipMethod(trsEvent.mMethod, uFalse), static_cast<int>(trsEvent.mCSeq));
      return;
    }
    SIP_SUBS_DEB1(kSrc, "multiSubsId:0x%lx) OK sipSubsFindCtx(method:%s cseq:%d))", id,
                  STR_SipMethod(trsEvent.mMethod, uFalse), static_cast<int>(trsEvent.mCSeq));
  } else {
    if (sipSubsFindCtx(id, &row) != uTrue) {
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsFindCtx", id);
      return;
    }
    SIP_SUBS_DEB1(kSrc, "subsId:0x%lx) OK sipSubsFindCtx", id);
  }
  SIP_SUBS_DEB1(kSrc, "subsId:0x%lx) object info : dlgId(0x%lx)", row->subsId, row->dlgId);
  // An event from a dialog the row no longer uses is dropped.
  if (row->dlgId != dlgId) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) dlgId mismatched(0x%lx vs 0x%lx)", row->subsId, row->dlgId, dlgId);
    return;
  }
  const SipEvt code = sipEvtOfTrsEvent(trsEvent.mEvent);
  // Only the two timeouts drive the machine; any other transaction event is logged and ignored.
  if (code != sipEvt_TrsTimeOut && code != sipEvt_TrsServerTimeOut) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) unexptected sipEvt(%s-%d)", row->subsId, STR_SipEvt(code),
                 static_cast<int>(code));
    return;
  }
  // No message goes with a timeout, so msgId, tpInfo and the encoded text stay zero in the event.
  SipSubsBsmEvt evt;
  memset(&evt, 0, sizeof(evt));
  evt.evtId = code;
  evt.dlgId = dlgId;
  evt.method = trsEvent.mMethod;
  sipSubsBSM(&evt, row);
}

void sipSubsHandleTrc(SipEntity* pEntity, SipDlgId dlgId, SipTraceInfo trcInfo, void* usageInfo, SipMsgId msgId) {
  (void)msgId;
  if (dlgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipDlgId is invalid");
    return;
  }
  if (usageInfo == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "usageInfo");
    return;
  }
  // Received messages are traced by sipSubsHandleDlgMsg.
  if (trcInfo.mEncMsg == nullptr || trcInfo.mEncMsgLen == 0) return;
  if (trcInfo.mIsSend != uTrue && trcInfo.mIsRetrans != uTrue) return;
  const SipSubsId id = static_cast<SipSubsId>(reinterpret_cast<uintptr_t>(usageInfo));
  SIP_SUBS_DEB3(kSrc, "subsId:0x%lx) object info : dlgId(0x%lx)", id, dlgId);
  SipSubsCtx* row = nullptr;
  // A single id needs no parsing: its row takes every sent or resent record of the dialog, and a
  // missing row sends the record to the unusual trace.
  if (!sipSubsIsMultiId(id)) {
    if (sipSubsFindCtx(id, &row) != uTrue) {
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsFindCtx", id);
      sUnusual(pEntity, trcInfo);
      return;
    }
    sTrace(row, trcInfo);
    return;
  }
  // In a group, the record's own text picks the member by its CSeq number and method.
  xui32 cseq = 0;
  char method[32];
  const CSeqParse parsed = sParseCSeq(trcInfo.mEncMsg, trcInfo.mEncMsgLen, &cseq, method);
  // Text with no CSeq header is dropped with a log only, while a malformed header also goes to the
  // unusual trace.
  if (parsed == kNoCSeq) {
    SIP_SUBS_MIN(kSrc, "no CSeq header");
    return;
  }
  if (parsed == kBadCSeq) {
    SIP_SUBS_MIN(kSrc, "invalid CSeq header format");
    sUnusual(pEntity, trcInfo);
    return;
  }
  // Only NOTIFY and SUBSCRIBE are matched. Any other method leaves row null, so the record goes to
  // the unusual trace.
  if (strcmp(method, "NOTIFY") == 0) {
    if (sipSubsFindCtx(id, sipMethod_NOTIFY, cseq, &row) != uTrue) {
      SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) FAIL sipSubsFindCtx(methodL:sipMethod_NOTIFY cseq:%d)", id,
                   static_cast<int>(cseq));
      row = nullptr;
    }
  } else if (strcmp(method, "SUBSCRIBE") == 0) {
    if (sipSubsFindCtx(id, sipMethod_SUBSCRIBE, cseq, &row) != uTrue) {
      SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) FAIL sipSubsFindCtx(method:sipMethod_SUBSCRIBE cseq:%d)", id,
                   static_cast<int>(cseq));
      row = nullptr;
    }
  }
  if (row == nullptr) {
    sUnusual(pEntity, trcInfo);
    return;
  }
  SIP_SUBS_DEB3(kSrc, "multiSubsId:0x%lx) OK sipSubsFindCtx() --> subsId(0x%lx)", id, row->subsId);
  sTrace(row, trcInfo);
}

// ---------------------------------------------------------------------------
// Send helpers.

Boolean sipSubsSendMsg(SipDlgId dlgId, SipMsgId msgId) {
  if (dlgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipDlgId is invalid");
    return uFalse;
  }
  if (msgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  // The message is deleted here when sending fails, so a caller must not use or delete msgId after
  // a uFalse return.
  const SipRtn rtn = sipDlgSend(dlgId, msgId);
  if (rtn != sipRtn_OK) {
    SIP_SUBS_MIN(kSrc, "FAIL sipDlgSend(rtn:%s dlgId:0x%lx msgId:0x%lx)", STR_SipRtn(rtn), dlgId, msgId);
    sipMsgDelete(msgId);
    return uFalse;
  }
  SIP_SUBS_DEB2(kSrc, "OK sipSubsSendMsg(dlgId:0x%lx msgId:0x%lx)", dlgId, msgId);
  return uTrue;
}

Boolean sipSubsSendReq(SipDlgId dlgId, SipMethod method) {
  if (dlgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipDlgId is invalid");
    return uFalse;
  }
  SipMsgId msgId = 0;
  // The request is built from the dialog's state. A build failure leaves no message behind.
  const SipRtn rtn = sipDlgMakeReq(dlgId, method, &msgId);
  if (rtn != sipRtn_OK) {
    SIP_SUBS_MIN(kSrc, "FAIL sipDlgMakeReq(rtn:%s dlgId:0x%lx method:%s)", STR_SipRtn(rtn), dlgId,
                 STR_SipMethod(method, uFalse));
    return uFalse;
  }
  // When sending fails, sipSubsSendMsg has already deleted the message.
  if (sipSubsSendMsg(dlgId, msgId) != uTrue) {
    SIP_SUBS_MIN(kSrc, "FAIL sipSubsSendMsg(dlgId:0x%lx msgId:0x%lx)", dlgId, msgId);
    return uFalse;
  }
  SIP_SUBS_DEB2(kSrc, "OK sipSubsSendReq(dlgId:0x%lx msgId:0x%lx)", dlgId, msgId);
  return uTrue;
}

Boolean sipSubsSendRsp(SipDlgId dlgId, SipMethod method, xui16 rspCode) {
  if (dlgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipDlgId is invalid");
    return uFalse;
  }
  // Code 0 marks a request throughout this file, so a response can't be made with it.
  if (rspCode == 0) {
    SIP_SUBS_DEB2(kSrc, "%s is zero", "rspCode");
    return uFalse;
  }
  SipMsgId msgId = 0;
  const SipRtn rtn = sipDlgMakeResp(dlgId, method, rspCode, &msgId, 0, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_SUBS_MIN(kSrc, "FAIL sipDlgMakeResp(rtn:%s dlgId:0x%lx method:%s rspCode:%d)", STR_SipRtn(rtn), dlgId,
                 STR_SipMethod(method, uFalse), static_cast<int>(rspCode));
    return uFalse;
  }
  if (sipSubsSendMsg(dlgId, msgId) != uTrue) {
    SIP_SUBS_MIN(kSrc, "FAIL sipSubsSendMsg(dlgId:0x%lx msgId:0x%lx)", dlgId, msgId);
    return uFalse;
  }
  SIP_SUBS_DEB2(kSrc, "OK sipSubsSendRsp(dlgId:0x%lx msgId:0x%lx)", dlgId, msgId);
  return uTrue;
}
