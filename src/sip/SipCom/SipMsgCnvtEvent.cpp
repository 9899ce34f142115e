// Event, Subscription-State, Reason and Date: trees of the grammar to their
// flat records and back. Enumerations map by equal numbers.
//
// Event and Subscription-State merge a record into the tree they are given:
// templates, generic parameters and other-reason tokens stay; the typed
// parameters of the record update their first node, nodes the record no
// longer has are unlinked, and the rest is appended. Reason rebuilds its
// parameter list; Date overwrites every member.
#include <cstring>

#include "SipMsgCnvtNode.h"
#include "SipMsgCnvtValue.h"

// ---------------------------------------------------------------------------
// Tree to record.

SipRtn sipMsgFS_EventValue2SipEventValue(const FS_EventValue* fsValue, SipEventValue* p) {
  static const char* const fn = "sipMsgFS_EventValue2SipEventValue";
  // A failure here returns before bit_mask is touched, so the record keeps its old id bit.
  SipRtn rc = sipMsgCnvtStrOut(fn, "eventtype", fsValue->mEventType.mEventPackage, p->mType,
                      sizeof(p->mType));
  if (rc != sipRtn_OK) return rc;
  p->bit_mask = 0;
  if (!(fsValue->bit_mask & FS_EventValue_mEventParamList_present)) return sipRtn_OK;
  // Only id nodes are read, and with no repeat check the last id node wins.
  for (const FS_EventParamList_* n = fsValue->mEventParamList; n != nullptr; n = n->next) {
    if (n->value.choice != FS_EventParam_mId_chosen) continue;
    // Assigned rather than or-ed; the id bit is the only one this reader sets.
    p->bit_mask = SipEventValue_id_present;
    rc = sipMsgCnvtStrOut(fn, "ID", n->value.u.mId, p->mID, sizeof(p->mID));
    if (rc != sipRtn_OK) return rc;
  }
  return sipRtn_OK;
}

SipRtn sipMsgFS_SubStateValue2SipSubStateValue(const FS_SubStateValue* fsValue,
                                               SipSubStateValue* p) {
  const FS_SubStateVal& s = fsValue->mSubStateVal;
  // A non-basic state reads as nospec; a choice that is neither leaves mSubStateVal as it was.
  if (s.choice == FS_SubStateVal_mBasicSubStateVal_chosen) {
    p->mSubStateVal = static_cast<SipSubStateVal>(s.u.mBasicSubStateVal);
  } else if (s.choice == FS_SubStateVal_mOtherSubStateVal_chosen) {
    p->mSubStateVal = sipSubStateVal_nospec;
  }
  // Bits gather here and are stored at the end, or before the error return, so no bit from an
  // earlier use of the record survives.
  xui32 mask = 0;
  if (fsValue->bit_mask & FS_SubStateValue_mSubStatePrmList_present) {
    for (const FS_SubStatePrmList_* n = fsValue->mSubStatePrmList; n != nullptr; n = n->next) {
      const FS_SubStatePrm& v = n->value;
      switch (v.choice) {
        case FS_SubStatePrm_mSubStateReason_chosen:
          // An other-reason token leaves the reason bit clear.
          if (v.u.mSubStateReason.choice == FS_SubStateReason_mBasicSubStateReason_chosen) {
            p->mReason =
                static_cast<SipEventReasonValue>(v.u.mSubStateReason.u.mBasicSubStateReason);
            mask |= SipSubStateValue_reason_present;
          }
          break;
        case FS_SubStatePrm_mSubStateExpires_chosen:
          // Repeated expires or retry-after nodes overwrite each other: the last one wins.
          p->mExpires = v.u.mSubStateExpires;
          mask |= SipSubStateValue_expires_present;
          break;
        case FS_SubStatePrm_mSubStateRetryAfter_chosen:
          p->mRetryAfter = v.u.mSubStateRetryAfter;
          mask |= SipSubStateValue_retryAfter_present;
          break;
        case FS_SubStatePrm_mGenPrm_chosen:
          break;
        default:
          p->bit_mask = mask;
          SIP_CNVT_MIN("sipMsgFS_SubStateValue2SipSubStateValue] Unknown Parameter(%d)",
                       static_cast<int>(v.choice));
          return sipRtn_InternalErr;
      }
    }
  }
  p->bit_mask = mask;
  return sipRtn_OK;
}

SipRtn sipMsgFS_ReasonValue2SipReasonValue(const FS_ReasonValue* fsValue, SipReasonValue* p) {
  const FS_ReasonProtocol& prot = fsValue->mReasonProtocol;
  if (prot.choice == FS_ReasonProtocol_mBasicRsnProt_chosen) {
    p->mReasonProtocol.choice = SipReasonProtocol_mBasicProtocol_chosen;
    p->mReasonProtocol.u.mBasicProtocol = static_cast<SipReasonBasicProt>(prot.u.mBasicRsnProt);
  } else if (prot.choice == FS_ReasonProtocol_mOtherRsnProt_chosen) {
    p->mReasonProtocol.choice = SipReasonProtocol_mOtherProtocol_chosen;
    // A null token is read as empty.
    const char* t = prot.u.mOtherRsnProt != nullptr ? prot.u.mOtherRsnProt : "";
    size_t len = strlen(t);
    // >= keeps room for the terminator: a 16-byte buffer, say, takes at most 15 characters.
    if (len >= sizeof(p->mReasonProtocol.u.mOtherProtocol)) {
      SIP_CNVT_MIN("sipMsgFS_ReasonValue2SipReasonValue] OtherRsnProt Len(%d) >= Buffer(%d)",
                   static_cast<int>(len), static_cast<int>(sizeof(p->mReasonProtocol.u.mOtherProtocol)));
      return sipRtn_DecodeErr;
    }
    memcpy(p->mReasonProtocol.u.mOtherProtocol, t, len + 1);
  } else {
    SIP_CNVT_MIN("sipMsgFS_ReasonValue2SipReasonValue : Invalid Choice(%d)",
                 static_cast<int>(prot.choice));
    return sipRtn_InternalErr;
  }
  // Cleared only after the protocol is converted; a protocol failure returns with the old mask.
  p->bit_mask = 0;
  if (!(fsValue->bit_mask & FS_ReasonValue_mReasonPrmList_present)) return sipRtn_OK;
  for (const FS_ReasonPrmList_* n = fsValue->mReasonPrmList; n != nullptr; n = n->next) {
    const FS_ReasonPrm& v = n->value;
    switch (v.choice) {
      case FS_ReasonPrm_mProtocolCause_chosen:
        p->mProtocolCause = v.u.mProtocolCause;
        p->bit_mask |= SipReasonValue_cause_present;
        break;
      case FS_ReasonPrm_mReasonText_chosen:
        p->bit_mask |= SipReasonValue_text_present;
        // The quoted text comes with a length and no terminator, so the copy adds one; the same >=
        // rule applies.
        if (v.u.mReasonText.length >= sizeof(p->mReasonText)) {
          SIP_CNVT_MIN("sipMsgFS_ReasonValue2SipReasonValue] ReasonText Len(%d) >= Buffer(%d)",
                       static_cast<int>(v.u.mReasonText.length),
                       static_cast<int>(sizeof(p->mReasonText)));
          return sipRtn_DecodeErr;
        }
        memcpy(p->mReasonText, v.u.mReasonText.value, v.u.mReasonText.length);
        p->mReasonText[v.u.mReasonText.length] = '\0';
        break;
      case FS_ReasonPrm_mGenPrm_chosen:
        break;
      default:
        SIP_CNVT_MIN("sipMsgFS_ReasonValue2SipReasonValue] Unknown Parameter(%d)",
                     static_cast<int>(v.choice));
        return sipRtn_InternalErr;
    }
  }
  return sipRtn_OK;
}

SipRtn sipMsgFS_DateValue2SipDateValue(const FS_DateValue* fsValue, SipDateValue* p) {
  // Copied member by member with no range check.
  p->mDay = fsValue->mDate.mDay;
  p->mWkday = static_cast<SipWkdayValue>(fsValue->mWkDay);
  p->mMonth = static_cast<SipMonthValue>(fsValue->mDate.mMonth);
  p->mYear = fsValue->mDate.mYear;
  p->mTime.mOclock = fsValue->mTime.mOClock;
  p->mTime.mMinute = fsValue->mTime.mMinute;
  p->mTime.mSecond = fsValue->mTime.mSecond;
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Record to tree.

SipRtn sipMsgSipEventValue2FS_EventValue(const SipEventValue* s, char* slist,
                                         FS_EventValue* fsValue) {
  static const char* const fn = "sipMsgSipEventValue2FS_EventValue";
  SipRtn rc =
      sipMsgStr2FS_Str(s->mType, sizeof(s->mType), slist, &fsValue->mEventType.mEventPackage);
  if (rc != sipRtn_OK) return rc;
  // Starts as the whole record mask; only the id bit is ever cleared or written.
  xui32 pending = s->bit_mask;
  bool stayed = false;
  FS_EventParamList_** link = &fsValue->mEventParamList;
  // Without the present bit the old list pointer is set to null rather than followed, so the list
  // starts empty.
  if (!(fsValue->bit_mask & FS_EventValue_mEventParamList_present)) *link = nullptr;
  while (*link != nullptr) {
    FS_EventParamList_* n = *link;
    if (n->value.choice == FS_EventParam_mGenPrm_chosen) {
      SIP_CNVT_DEB3("%s : general parameter(%s)", fn, n->value.u.mGenPrm.mPrmName);
      // A generic node stays; stayed keeps the present bit from being dropped below.
      stayed = true;
    } else if (n->value.choice != FS_EventParam_mId_chosen) {
      SIP_CNVT_MIN("%s] unknown choide(%u)", fn, n->value.choice);
      return sipRtn_InternalErr;
    } else if (pending & SipEventValue_id_present) {
      rc = sipMsgStr2FS_Str(s->mID, sizeof(s->mID), slist, &n->value.u.mId);
      if (rc != sipRtn_OK) return rc;
      pending &= ~SipEventValue_id_present;
    } else {
      *link = n->next;
      continue;
    }
    link = &n->next;
  }
  // Example: a record with no id over a list holding one id node unlinks that node, leaves the
  // list empty and clears the present bit.
  if (s->bit_mask == 0 && !stayed) {
    fsValue->bit_mask &= static_cast<uint8_t>(~FS_EventValue_mEventParamList_present);
  }
  if (pending == 0) return sipRtn_OK;
  // Set before the allocation, so it is on even if NotAlloc follows.
  fsValue->bit_mask |= FS_EventValue_mEventParamList_present;
  if (pending & SipEventValue_id_present) {
    // Linked at link, which after the walk addresses the last kept node's next or the list head.
    FS_EventParamList_* n = sipMsgCnvtLinkNode(slist, link, fn, "struct FS_EventParamList_");
    if (n == nullptr) return sipRtn_NotAlloc;
    n->value.choice = FS_EventParam_mId_chosen;
    return sipMsgStr2FS_Str(s->mID, sizeof(s->mID), slist, &n->value.u.mId);
  }
  return sipRtn_OK;
}

SipRtn sipMsgSipSubStateValue2FS_SubStateValue(const SipSubStateValue* s, char* slist,
                                               FS_SubStateValue* fsValue) {
  static const char* const fn = "sipMsgSipSubStateValue2FS_SubStateValue";
  // Every state is written as a basic one: nospec (3) cannot be encoded.
  fsValue->mSubStateVal.choice = FS_SubStateVal_mBasicSubStateVal_chosen;
  fsValue->mSubStateVal.u.mBasicSubStateVal = static_cast<FS_BasicSubStateVal>(s->mSubStateVal);
  // Each bit is cleared once a node has taken its value.
  xui32 pending = s->bit_mask;
  bool stayed = false;
  FS_SubStatePrmList_** link = &fsValue->mSubStatePrmList;
  if (!(fsValue->bit_mask & FS_SubStateValue_mSubStatePrmList_present)) *link = nullptr;
  while (*link != nullptr) {
    FS_SubStatePrmList_* n = *link;
    FS_SubStatePrm& v = n->value;
    // bit stays 0 for nodes that are always kept: generic ones and other-reason tokens.
    xui32 bit = 0;
    switch (v.choice) {
      case FS_SubStatePrm_mGenPrm_chosen:
        SIP_CNVT_DEB3("%s : general parameter(%s)", fn, v.u.mGenPrm.mPrmName);
        stayed = true;
        break;
      case FS_SubStatePrm_mSubStateReason_chosen:
        bit = SipSubStateValue_reason_present;
        // A reason node the record no longer has is unlinked by the check after the switch.
        if (!(pending & bit)) break;
        if (v.u.mSubStateReason.choice == FS_SubStateReason_mOtherSubStateReason_chosen) {
          // The record cannot say this token: it stays, and the record's
          // reason is still appended.
          SIP_CNVT_DEB3("%s : general parameter(%s)", fn,
                        v.u.mSubStateReason.u.mOtherSubStateReason);
          stayed = true;
          bit = 0;
          break;
        }
        // A basic reason node is overwritten in place with the record's reason.
        v.u.mSubStateReason.choice = FS_SubStateReason_mBasicSubStateReason_chosen;
        v.u.mSubStateReason.u.mBasicSubStateReason = static_cast<FS_BasicSubStateReason>(s->mReason);
        break;
      case FS_SubStatePrm_mSubStateExpires_chosen:
        bit = SipSubStateValue_expires_present;
        // Written only when pending; otherwise the check after the switch unlinks the node.
        if (pending & bit) v.u.mSubStateExpires = s->mExpires;
        break;
      case FS_SubStatePrm_mSubStateRetryAfter_chosen:
        bit = SipSubStateValue_retryAfter_present;
        if (pending & bit) v.u.mSubStateRetryAfter = s->mRetryAfter;
        break;
      default:
        SIP_CNVT_MIN("%s] unknown choide(%u)", fn, v.choice);
        return sipRtn_InternalErr;
    }
    // Example: a record with expires over a list holding two expires nodes writes the first,
    // clears the bit, and unlinks the second.
    if (bit != 0 && !(pending & bit)) {
      *link = n->next;  // not in the record (or already written): unlinked
      continue;
    }
    pending &= ~bit;
    link = &n->next;
  }
  if (s->bit_mask == 0 && !stayed) {
    fsValue->bit_mask &= static_cast<uint8_t>(~FS_SubStateValue_mSubStatePrmList_present);
  }
  if (pending == 0) return sipRtn_OK;
  fsValue->bit_mask |= FS_SubStateValue_mSubStatePrmList_present;
  // Order in which missing parameters are appended after the last kept node.
  static const xui32 kOrder[] = {SipSubStateValue_reason_present, SipSubStateValue_expires_present,
                                 SipSubStateValue_retryAfter_present};
  for (xui32 bit : kOrder) {
    if (!(pending & bit)) continue;
    FS_SubStatePrmList_* n = sipMsgCnvtLinkNode(slist, link, fn, "struct FS_SubStatePrmList_");
    if (n == nullptr) return sipRtn_NotAlloc;
    FS_SubStatePrm& v = n->value;
    if (bit == SipSubStateValue_reason_present) {
      v.choice = FS_SubStatePrm_mSubStateReason_chosen;
      v.u.mSubStateReason.choice = FS_SubStateReason_mBasicSubStateReason_chosen;
      v.u.mSubStateReason.u.mBasicSubStateReason = static_cast<FS_BasicSubStateReason>(s->mReason);
    } else if (bit == SipSubStateValue_expires_present) {
      v.choice = FS_SubStatePrm_mSubStateExpires_chosen;
      v.u.mSubStateExpires = s->mExpires;
    } else {
      v.choice = FS_SubStatePrm_mSubStateRetryAfter_chosen;
      v.u.mSubStateRetryAfter = s->mRetryAfter;
    }
    link = &n->next;
  }
  return sipRtn_OK;
}

SipRtn sipMsgSipReasonValue2FS_ReasonValue(const SipReasonValue* s, char* slist,
                                           FS_ReasonValue* fsValue) {
  static const char* const fn = "sipMsgSipReasonValue2FS_ReasonValue";
  FS_ReasonProtocol& prot = fsValue->mReasonProtocol;
  if (s->mReasonProtocol.choice == SipReasonProtocol_mBasicProtocol_chosen) {
    prot.choice = FS_ReasonProtocol_mBasicRsnProt_chosen;
    prot.u.mBasicRsnProt = static_cast<FS_BasicRsnProt>(s->mReasonProtocol.u.mBasicProtocol);
  } else if (s->mReasonProtocol.choice == SipReasonProtocol_mOtherProtocol_chosen) {
    prot.choice = FS_ReasonProtocol_mOtherRsnProt_chosen;
    SipRtn rc = sipMsgStr2FS_Str(s->mReasonProtocol.u.mOtherProtocol,
                                 sizeof(s->mReasonProtocol.u.mOtherProtocol), slist,
                                 &prot.u.mOtherRsnProt);
    if (rc != sipRtn_OK) return rc;
  } else {
    SIP_CNVT_MIN("%s] mReasonProtocol.choice(%u) is Invalid", fn, s->mReasonProtocol.choice);
    return sipRtn_BadArg;
  }
  // Every old parameter goes, generic ones included.
  fsValue->bit_mask = 0;
  fsValue->mReasonPrmList = nullptr;
  // link starts at the head, so a cause node, when present, always comes before the text node.
  FS_ReasonPrmList_** link = &fsValue->mReasonPrmList;
  if (s->bit_mask & SipReasonValue_cause_present) {
    FS_ReasonPrmList_* n = sipMsgCnvtLinkNode(slist, link, fn, "struct FS_ReasonPrmList_");
    if (n == nullptr) return sipRtn_NotAlloc;
    // The present bit is set only once a node is linked, so a record with neither parameter leaves
    // it clear.
    fsValue->bit_mask |= FS_ReasonValue_mReasonPrmList_present;
    n->value.choice = FS_ReasonPrm_mProtocolCause_chosen;
    n->value.u.mProtocolCause = s->mProtocolCause;
    link = &n->next;
  }
  if (s->bit_mask & SipReasonValue_text_present) {
    FS_ReasonPrmList_* n = sipMsgCnvtLinkNode(slist, link, fn, "struct FS_ReasonPrmList_");
    if (n == nullptr) return sipRtn_NotAlloc;
    fsValue->bit_mask |= FS_ReasonValue_mReasonPrmList_present;
    n->value.choice = FS_ReasonPrm_mReasonText_chosen;
    // The text node is last, so its result is the function's result.
    return sipMsgStr2FS_QStr(s->mReasonText, sizeof(s->mReasonText), &n->value.u.mReasonText);
  }
  return sipRtn_OK;
}

SipRtn sipMsgSipDateValue2FS_DateValue(const SipDateValue* s, char* /*slist*/,
                                       FS_DateValue* fsValue) {
  // Copied back member by member with no range check.
  fsValue->mWkDay = static_cast<FS_wkday>(s->mWkday);
  fsValue->mDate.mDay = s->mDay;
  fsValue->mDate.mMonth = static_cast<FS_month>(s->mMonth);
  fsValue->mDate.mYear = s->mYear;
  fsValue->mTime.mOClock = s->mTime.mOclock;
  fsValue->mTime.mMinute = s->mTime.mMinute;
  fsValue->mTime.mSecond = s->mTime.mSecond;
  return sipRtn_OK;
}
