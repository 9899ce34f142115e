// From/To, Contact, Route and Record-Route: tree to record and back.
//
// The records carry only the tag, q and expires parameters. Reading ignores
// the others; writing edits the tree it is given (the old value's when a
// value changes, a zeroed one when it is added), so they survive. The list
// edit is the same for From/To and Contact: a known node still pending in
// the record is updated and stops being pending, any other known node is
// unlinked (the link stays put for the next node), generic nodes stay, and
// what is still pending is appended after the last node kept.
#include <cstring>

#include "SipMsgCnvtLog.h"

namespace {

// Blank URI of the "*" contact.
void sBlankUri(SipUri* u) {
  // Every field a reader of the URI might look at is cleared, bit_mask included, so no address or
  // optional part from an earlier use of the record remains beside mSTAR.
  u->mScheme = sipUriScheme_unspec;
  u->mDisplayName[0] = '\0';
  u->mUserInfo[0] = '\0';
  u->mAddress.mHost.mType = sipHostType_unspec;
  u->mAddress.mHost.mValue[0] = '\0';
  u->mAddress.mPort = 0;
  u->bit_mask = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tree to record.

SipRtn sipMsgFS_FromTo2SipFromTo(const FS_FromTo* fsFromToValue, SipFromTo* pFromTo) {
  // Both masks start empty, so a tag or URI part from an earlier use of the record is never
  // reported present.
  pFromTo->bit_mask = 0;
  pFromTo->mUri.bit_mask = 0;
  SipRtn rc = sipMsgFS_UriAddr2SipUri(&fsFromToValue->mUriAddr, &pFromTo->mUri);
  if (rc != sipRtn_OK) return rc;
  // The list pointer is read only when its present bit is set.
  if ((fsFromToValue->bit_mask & FS_FromTo_mFromToPrmList_present) == 0) return sipRtn_OK;
  for (const FS_FromToPrmList_* n = fsFromToValue->mFromToPrmList; n != nullptr; n = n->next) {
    const FS_FromToPrm& p = n->value;
    // Tags are not checked for repeats: with two tag nodes the later one overwrites mTag and the
    // bit is simply set again.
    if (p.choice == FS_FromToPrm_mTag_chosen) {
      if (p.u.mTag == nullptr) return sipMsgCnvtNull("sipMsgFS_FromTo2SipFromTo", "mTag");
      xui32 len = static_cast<xui32>(strlen(p.u.mTag));
      // len + 1 counts the terminator: if mTag held 16 bytes, a 15-character tag would fit exactly
      // and a 16-character one would give BuffOverflow with mTag untouched.
      if (len + 1 > sizeof(pFromTo->mTag)) {
        SIP_CNVT_MIN("sipMsgFS_FromTo2SipFromTo : too long tag(%u) > max(%u)", len + 1,
                     static_cast<xui32>(sizeof(pFromTo->mTag)));
        return sipRtn_BuffOverflow;
      }
      memcpy(pFromTo->mTag, p.u.mTag, len + 1);
      pFromTo->bit_mask |= SipFromTo_tag_present;
    } else if (p.choice == FS_FromToPrm_mExt_chosen) {
      SIP_CNVT_DEB3("sipMsgFS_FromTo2SipFromTo : extension parameter(%s) ignored",
                    p.u.mExt.mPrmName);
    } else {
      // Any other choice is one this code does not know; the URI and any earlier tag stay in the
      // record, but the call fails.
      SIP_CNVT_MIN("sipMsgFS_FromTo2SipFromTo : unknwon parameter choice(%u)",
                   static_cast<xui32>(p.choice));
      return sipRtn_InternalErr;
    }
  }
  return sipRtn_OK;
}

SipRtn sipMsgFS_ContactValue2SipContactValue(const FS_ContactValue* fsValue,
                                             SipContactValue* pSipValue) {
  static const char* const kFn = "sipMsgFS_ContactValue2SipContactValue";
  pSipValue->bit_mask = 0;
  // A "*" contact carries no address and no parameters, so the URI is blanked and bit_mask stays
  // 0.
  if (fsValue->choice == FS_ContactValue_mSTAR_chosen) {
    pSipValue->mSTAR = uTrue;
    sBlankUri(&pSipValue->mUri);
    return sipRtn_OK;
  }
  if (fsValue->choice != FS_ContactValue_mContactAddr_chosen) {
    SIP_CNVT_MIN("sipMsgFS_ContactValue2SipContactValue : unknown choice(%u)",
                 static_cast<xui32>(fsValue->choice));
    return sipRtn_InternalErr;
  }
  pSipValue->mSTAR = uFalse;
  const FS_ContactAddr& a = fsValue->u.mContactAddr;
  SipRtn rc = sipMsgFS_UriAddr2SipUri(&a.mUriAddr, &pSipValue->mUri);
  if (rc != sipRtn_OK) return rc;
  if ((a.bit_mask & FS_ContactAddr_mPrmsList_present) == 0) return sipRtn_OK;
  for (const FS_ContactPrmsList_* n = a.mPrmsList; n != nullptr; n = n->next) {
    const FS_ContactPrms& p = n->value;
    if (p.choice == FS_ContactPrms_mCpQ_chosen) {
      // Unlike tags in From/To, a second q or expires node is refused with Already instead of
      // overwriting the first.
      if ((pSipValue->bit_mask & SipContactValue_q_present) != 0) {
        SIP_CNVT_MIN("%s : already %s exit", kFn, "SipContactValue_q_present");
        return sipRtn_Already;
      }
      pSipValue->bit_mask |= SipContactValue_q_present;
      // q is copied unchanged; its range is not checked here.
      pSipValue->mQ = p.u.mCpQ;
    } else if (p.choice == FS_ContactPrms_mCpExpires_chosen) {
      if ((pSipValue->bit_mask & SipContactValue_expires_present) != 0) {
        SIP_CNVT_MIN("%s : already %s exit", kFn, "SipContactValue_expires_present");
        return sipRtn_Already;
      }
      pSipValue->bit_mask |= SipContactValue_expires_present;
      pSipValue->mExpires = p.u.mCpExpires;
    } else if (p.choice == FS_ContactPrms_mGenPrm_chosen) {
      SIP_CNVT_DEB3("sipMsgFS_ContactValue2SipContactValue : extension parameter(%s) ignored",
                    p.u.mGenPrm.mPrmName);
    } else {
      SIP_CNVT_MIN("sipMsgFS_ContactValue2SipContactValue: unknown prameter choice(%u)",
                   static_cast<xui32>(p.choice));
      return sipRtn_InternalErr;
    }
  }
  return sipRtn_OK;
}

// A Route or Record-Route value is just its address, so the record is a bare SipUri filled by the
// URI converter.
SipRtn sipMsgFS_RouteValue2SipRouteValue(const FS_RouteValue* fsValue, SipUri* pSipValue) {
  return sipMsgFS_UriAddr2SipUri(&fsValue->mUriAddr, pSipValue);
}

SipRtn sipMsgFS_RecRouteValue2SipRecRouteValue(const FS_RecRouteValue* fsValue, SipUri* pSipValue) {
  return sipMsgFS_UriAddr2SipUri(&fsValue->mUriAddr, pSipValue);
}

// ---------------------------------------------------------------------------
// Record to tree.

SipRtn sipMsgSipFromTo2FS_FromTo(const SipFromTo* sipValue, char* slist, FS_FromTo* fsValue) {
  static const char* const kFn = "sipMsgSipFromTo2FS_FromTo";
  // uTrue when any bit of the record mask is set; the tag bit is the only one this function reads
  // from it.
  Boolean hdrPrm = sipValue->bit_mask != 0 ? uTrue : uFalse;
  SipRtn rc = sipMsgSipUri2FS_UriAddr(&sipValue->mUri, slist, &fsValue->mUriAddr, hdrPrm);
  if (rc != sipRtn_OK) return rc;
  // Append order for what is still pending; the tag is the only kind a record can add.
  const xui16 order[] = {SipFromTo_tag_present};
  auto copyTag = [&](FS_FromToPrm& v) {
    return sipMsgStr2FS_Str(sipValue->mTag, sizeof(sipValue->mTag), slist, &v.u.mTag);
  };
  // Only the tag bit is passed as the record's set, so other mask bits never produce nodes. The
  // first lambda sorts nodes: a tag maps to its bit, an extension to 0 and any other choice to
  // 0xFFFF; the next three update a kept tag node, log an extension node and fill a node added at
  // the end.
  return sipMsgCnvtEditList(
      kFn, "%s : unknown choice(%u)", "struct FS_FromToPrmList_", slist, &fsValue->mFromToPrmList,
      &fsValue->bit_mask, FS_FromTo_mFromToPrmList_present,
      static_cast<xui16>(sipValue->bit_mask & SipFromTo_tag_present), order, 1,
      [](const FS_FromToPrm& v) -> xui16 {
        if (v.choice == FS_FromToPrm_mTag_chosen) return SipFromTo_tag_present;
        return v.choice == FS_FromToPrm_mExt_chosen ? 0 : 0xFFFF;
      },
      [&](xui16, FS_FromToPrm& v) { return copyTag(v); },
      [](const FS_FromToPrm& v) {
        SIP_CNVT_DEB3("sipMsgSipFromTo2FS_FromTo : extension parameter(%s)", v.u.mExt.mPrmName);
      },
      [&](xui16, FS_FromToPrm& v) {
        // A new node's choice must be set here; an updated node is already a tag node.
        v.choice = FS_FromToPrm_mTag_chosen;
        return copyTag(v);
      });
}

SipRtn sipMsgSipContactValue2FS_ContactValue(const SipContactValue* sipValue, char* slist,
                                             FS_ContactValue* fsValue) {
  static const char* const kFn = "sipMsgSipContactValue2FS_ContactValue";
  // For "*" only the choice and the star character are written; the address parameters the tree
  // held are not edited.
  if (sipValue->mSTAR == uTrue) {
    fsValue->choice = FS_ContactValue_mSTAR_chosen;
    fsValue->u.mSTAR = '*';
    return sipRtn_OK;
  }
  // A tree that held "*" or another choice has no usable address in the union, so it is zeroed
  // first; the list edit then sees an empty parameter list with its present bit clear.
  if (fsValue->choice != FS_ContactValue_mContactAddr_chosen) {
    memset(&fsValue->u.mContactAddr, 0, sizeof(fsValue->u.mContactAddr));
    fsValue->choice = FS_ContactValue_mContactAddr_chosen;
  }
  FS_ContactAddr& a = fsValue->u.mContactAddr;
  // Only q and expires can become nodes; any other bit in the mask is dropped here.
  xui16 bits = static_cast<xui16>(sipValue->bit_mask &
                                  (SipContactValue_q_present | SipContactValue_expires_present));
  // The URI writer's flag uses the whole mask, not just these two bits.
  SipRtn rc = sipMsgSipUri2FS_UriAddr(&sipValue->mUri, slist, &a.mUriAddr,
                                      sipValue->bit_mask != 0 ? uTrue : uFalse);
  if (rc != sipRtn_OK) return rc;
  const xui16 order[] = {SipContactValue_q_present, SipContactValue_expires_present};
  auto fill = [&](xui16 bit, FS_ContactPrms& v) {
    // Only the q and expires bits reach fill, so any bit other than q writes expires.
    if (bit == SipContactValue_q_present) {
      v.u.mCpQ = sipValue->mQ;
    } else {
      v.u.mCpExpires = sipValue->mExpires;
    }
    return sipRtn_OK;
  };
  return sipMsgCnvtEditList(
      kFn, "%s : unknown choice(%u)", "struct FS_ContactPrmsList_", slist, &a.mPrmsList,
      &a.bit_mask, FS_ContactAddr_mPrmsList_present, bits, order, 2,
      [](const FS_ContactPrms& v) -> xui16 {
        if (v.choice == FS_ContactPrms_mCpQ_chosen) return SipContactValue_q_present;
        if (v.choice == FS_ContactPrms_mCpExpires_chosen) return SipContactValue_expires_present;
        return v.choice == FS_ContactPrms_mGenPrm_chosen ? 0 : 0xFFFF;
      },
      fill,
      [](const FS_ContactPrms& v) {
        SIP_CNVT_DEB3("sipMsgSipContactValue2FS_ContactValue : extension parameter(%s)",
                      v.u.mGenPrm.mPrmName);
      },
      [&](xui16 bit, FS_ContactPrms& v) {
        // An appended node gets its choice from the bit before fill writes the value.
        v.choice = bit == SipContactValue_q_present ? FS_ContactPrms_mCpQ_chosen
                                                    : FS_ContactPrms_mCpExpires_chosen;
        return fill(bit, v);
      });
}

SipRtn sipMsgSipRouteValue2FS_RouteValue(const SipUri* sipValue, char* slist,
                                         FS_RouteValue* fsValue) {
  // Route and Record-Route always pass uTrue, where From/To and Contact pass whether the record
  // has any bit set.
  return sipMsgSipUri2FS_UriAddr(sipValue, slist, &fsValue->mUriAddr, uTrue);
}

SipRtn sipMsgSipRecRouteValue2FS_RecRouteValue(const SipUri* sipValue, char* slist,
                                               FS_RecRouteValue* fsValue) {
  return sipMsgSipUri2FS_UriAddr(sipValue, slist, &fsValue->mUriAddr, uTrue);
}
