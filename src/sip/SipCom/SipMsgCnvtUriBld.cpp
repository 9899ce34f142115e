// Flat SipUri to URI tree: the URI unit, the Request-URI, the header
// address, both addr-spec forms and host and port.
//
// A builder works on a fresh (zeroed) tree or on the tree decoded from the
// value being changed. On an existing tree it lays the record over what is
// there: known URI parameters still in the record are updated in place,
// those the record dropped are unlinked (the link stays where it is, so two
// neighbours both go), extension and sigcomp-id parameters and the URI
// headers stay as they were, and the parameters the tree lacks are appended
// in the fixed order transport, user, ttl, method, maddr, lr, orig,
// phone-context, iotl, comp=sigcomp.
#include <cstring>

#include "SipMsgCnvtLog.h"

namespace {

const char* const kAddrSpec = "sipMsgSipUri2FS_AddrSpec";

// Record bit and tree choice of each known URI parameter, in append order.
struct PrmRow {
  xui16 mBit;
  xui16 mChoice;
};
const PrmRow kPrmRows[] = {
    {SipUri_transport_present, FS_UriPrm_mTrspPrm_chosen},
    {SipUri_user_present, FS_UriPrm_mUserPrm_chosen},
    {SipUri_ttl_present, FS_UriPrm_mTtlPrm_chosen},
    {SipUri_method_present, FS_UriPrm_mMethodPrm_chosen},
    {SipUri_maddr_present, FS_UriPrm_mMaddrPrm_chosen},
    {SipUri_lr_present, FS_UriPrm_mLrPrm_chosen},
    {SipUri_orig_present, FS_UriPrm_mOrigPrm_chosen},
    {SipUri_phone_present, FS_UriPrm_mPhonePrm_chosen},
    {SipUri_iotl_present, FS_UriPrm_mIotlPrm_chosen},
    {SipUri_sigcomp_present, FS_UriPrm_mSigcompPrm_chosen},
};

// Record bit of a known parameter choice; 0 for sigcomp-id and extensions.
xui16 sBitOf(xui16 choice) {
  for (const PrmRow& r : kPrmRows) {
    if (r.mChoice == choice) return r.mBit;
  }
  return 0;
}

// Writes the value of the parameter `choice` from the record into v (a node
// that exists keeps what the record has no value for: lr, orig, sigcomp).
SipRtn sFillPrm(const SipUri* s, char* slist, xui16 choice, FS_UriPrm* v) {
  switch (choice) {
    case FS_UriPrm_mTrspPrm_chosen:
      return sipMsgSipProtocol2FS_Trsp(s->mTransport, &v->u.mTrspPrm);
    case FS_UriPrm_mUserPrm_chosen:
      v->u.mUserPrm.choice = 2;
      return sipMsgCnvtCopyPlain(kAddrSpec, s->mUser, sizeof(s->mUser), slist,
                                 &v->u.mUserPrm.u.mOtherUserPrm, "fsUserPrm->u.mOtherUserPrm");
    case FS_UriPrm_mTtlPrm_chosen:
      v->u.mTtlPrm = s->mTtl;
      return sipRtn_OK;
    case FS_UriPrm_mMethodPrm_chosen:
      return sipMsgSipMethod2FS_Method(s->mMethod, &v->u.mMethodPrm);
    case FS_UriPrm_mMaddrPrm_chosen:
      return sipMsgStr2FS_Host(s->mMaddr, sizeof(s->mMaddr), slist, &v->u.mMaddrPrm);
    case FS_UriPrm_mPhonePrm_chosen:
      return sipMsgCnvtCopyPlain(kAddrSpec, s->mPhoneContext, sizeof(s->mPhoneContext), slist,
                                 &v->u.mPhonePrm.mPhoneContext, "fsPhonePrm->mPhoneContext");
    case FS_UriPrm_mIotlPrm_chosen:
      return sipMsgCnvtCopyPlain(kAddrSpec, s->mIotl, sizeof(s->mIotl), slist, &v->u.mIotlPrm.mIotl,
                                 "fsIotlPrm->mIotl");
    default:
      return sipRtn_OK;  // flags: the choice says it all
  }
}

// Scheme and user info of either SIP-family form (user-info bit 0x80).
template <typename Uri>
SipRtn sSchemeUser(const char* fn, const SipUri* s, char* slist, Uri* u) {
  u->mSipBaseScheme = sipMsgSipUriScheme2FS_SipBaseScheme(s->mScheme);
  xui32 len = 0;
  SipRtn rc = sipMsgCnvtTextLen(fn, s->mUserInfo, sizeof(s->mUserInfo), &len);
  if (rc != sipRtn_OK) return rc;
  if (len == 0) {
    u->bit_mask &= static_cast<uint8_t>(~0x80);
    return sipRtn_OK;
  }
  rc = sipMsgCnvtCopyPlain(fn, s->mUserInfo, sizeof(s->mUserInfo), slist, &u->mUserInfo,
                           "fsSipUri->mUserInfo");
  if (rc != sipRtn_OK) return rc;
  u->bit_mask |= 0x80;
  SIP_CNVT_DEB3("userInfo(%s)", u->mUserInfo);
  return sipRtn_OK;
}

// The display-name part of a name-addr: quoted when the record has one.
SipRtn sNameAddrHead(const SipUri* s, FS_NameAddr* na, bool withName) {
  if (!withName) {
    na->bit_mask = 0;
    return sipRtn_OK;
  }
  na->bit_mask = FS_NameAddr_mDisplayName_present;
  return sipMsgStr2FS_DisplayName(s->mDisplayName, sizeof(s->mDisplayName), &na->mDisplayName);
}

// Puts the tree's choice to `choice`; a new form's addr-spec is cleared, as
// the decoder never filled it.
template <typename T, typename Spec>
void sForm(T* tree, xui16 choice, Spec* newSpec) {
  if (tree->choice != choice) {
    memset(newSpec, 0, sizeof(*newSpec));
    tree->choice = choice;
  }
}

// A display name, URI parameters or header parameters need "<...>".
bool sWantsNameAddr(const SipUri* s, Boolean haveHdrParam) {
  return s->mDisplayName[0] != '\0' || s->bit_mask != 0 || haveHdrParam == uTrue;
}

// The name-addr form (choice 1) of an FS_Uri or FS_UriAddr.
template <typename T>
SipRtn sNameAddr(const SipUri* s, char* slist, T* tree) {
  sForm(tree, 1, &tree->u.mNameAddr.mAddrSpec);
  SipRtn rc = sNameAddrHead(s, &tree->u.mNameAddr, s->mDisplayName[0] != '\0');
  if (rc != sipRtn_OK) return rc;
  return sipMsgSipUri2FS_AddrSpec(s, slist, &tree->u.mNameAddr.mAddrSpec);
}

template <typename T>
SipRtn sNullChecks(const char* fn, const SipUri* s, const T* tree) {
  if (tree == nullptr) return sipMsgCnvtNull(fn, "fsUri");
  if (s == nullptr) return sipMsgCnvtNull(fn, "pSipUri");
  return sipRtn_OK;
}

}  // namespace

SipRtn sipMsgSipAddress2FS_HostPort(const SipAddress* pAddress, char* slist,
                                    FS_HostPort* fsHostPort) {
  static const char* const kFn = "sipMsgSipAddress2FS_HostPort";
  if (pAddress->mPort != 0) {
    fsHostPort->bit_mask = FS_HostPort_mPort_present;
    fsHostPort->mPort = pAddress->mPort;
  } else {
    fsHostPort->bit_mask = 0;
  }
  FS_Host& h = fsHostPort->mHost;
  const SipHost& sh = pAddress->mHost;
  const char* member = nullptr;
  switch (sh.mType) {
    case sipHostType_IPv4:
      h.choice = FS_Host_mIpv4_chosen;
      member = "fsHost->u.mIpv4";
      break;
    case sipHostType_IPv6:
      h.choice = FS_Host_mIpv6literal_chosen;
      member = "fsHost->u.mIpv6literal";
      break;
    case sipHostType_Domain:
      h.choice = FS_Host_mHostName_chosen;
      member = "fsHost->u.mHostName";
      break;
    case sipHostType_unspec:
      SIP_CNVT_MIN("sipMsgSipAddress2FS_HostPort : not specified");
      return sipRtn_InvalParam;
    default:
      SIP_CNVT_MIN("sipMsgSipAddress2FS_HostPort : unknown type[%u]", static_cast<xui32>(sh.mType));
      return sipRtn_UnknownType;
  }
  return sipMsgCnvtCopyPlain(kFn, sh.mValue, sizeof(sh.mValue), slist, &h.u.mHostName, member);
}

SipRtn sipMsgSipUri2FS_AddrSpec(const SipUri* pSipUri, char* slist, FS_AddrSpec* fsAddrSpec) {
  if (fsAddrSpec->choice != 1) {
    fsAddrSpec->choice = 1;
    fsAddrSpec->u.mKnown.bit_mask = 0;
  }
  FS_SipUri& su = fsAddrSpec->u.mKnown;
  SipRtn rc = sSchemeUser(kAddrSpec, pSipUri, slist, &su);
  if (rc == sipRtn_OK) rc = sipMsgSipAddress2FS_HostPort(&pSipUri->mAddress, slist, &su.mHostPort);
  if (rc != sipRtn_OK) return rc;

  xui16 pending = pSipUri->bit_mask;
  FS_UriPrms_** link = &su.mUriPrms;
  if ((su.bit_mask & FS_SipUri_mUriPrms_present) == 0) su.mUriPrms = nullptr;
  while (*link != nullptr) {
    FS_UriPrms_* n = *link;
    xui16 c = n->value.choice;
    SIP_CNVT_DEB3("TEST] prms->choice(%d)", static_cast<int>(c));
    if (c == FS_UriPrm_mOtherPrm_chosen) {
      SIP_CNVT_DEB3("sipMsgSipUri2FS_AddrSpec : extension parameter(%s) ignored",
                    n->value.u.mOtherPrm.mPname);
      link = &n->next;
      continue;
    }
    if (c == FS_UriPrm_mSigcompIdPrm_chosen) {  // the record cannot say it: kept
      link = &n->next;
      continue;
    }
    xui16 bit = sBitOf(c);
    if (bit == 0) {
      SIP_CNVT_MIN("sipMsgSipUri2FS_AddrSpec : unknown parameter(%u)", static_cast<xui32>(c));
      return sipRtn_UnknownType;
    }
    if (c == FS_UriPrm_mTrspPrm_chosen) SIP_CNVT_DEB3("TEST] FS_UriPrm_mTrspPrm_chosen");
    if ((pending & bit) == 0) {
      *link = n->next;  // dropped by the record, or a second copy
      continue;
    }
    if (c == FS_UriPrm_mSigcompPrm_chosen) SIP_CNVT_DEB3("sipMsgSipUri2FS_AddrSpec] comp=sigcomp");
    rc = sFillPrm(pSipUri, slist, c, &n->value);
    if (rc != sipRtn_OK) return rc;
    pending = static_cast<xui16>(pending & ~bit);
    link = &n->next;
  }
  for (const PrmRow& r : kPrmRows) {
    if ((pending & r.mBit) == 0) continue;
    FS_UriPrms_* n = static_cast<FS_UriPrms_*>(
        sipMsgCnvtAlloc(slist, sizeof(FS_UriPrms_), kAddrSpec, "struct FS_UriPrms_"));
    if (n == nullptr) return sipRtn_NotAlloc;
    n->next = nullptr;
    n->value.choice = r.mChoice;
    rc = sFillPrm(pSipUri, slist, r.mChoice, &n->value);
    if (rc != sipRtn_OK) return rc;
    *link = n;
    link = &n->next;
  }
  if (su.mUriPrms != nullptr) {
    su.bit_mask |= FS_SipUri_mUriPrms_present;
  } else {
    su.bit_mask &= static_cast<uint8_t>(~FS_SipUri_mUriPrms_present);
  }
  return sipRtn_OK;
}

SipRtn sipMsgSipUri2FS_AddrSpecNP(const SipUri* pSipUri, char* slist, FS_AddrSpecNP* fsAddrSpec) {
  if (fsAddrSpec->choice != 1) {
    fsAddrSpec->choice = 1;
    fsAddrSpec->u.mKnownNP.bit_mask = 0;
  }
  FS_SipUriNP& su = fsAddrSpec->u.mKnownNP;
  SipRtn rc = sSchemeUser("sipMsgSipUri2FS_AddrSpecNP", pSipUri, slist, &su);
  if (rc != sipRtn_OK) return rc;
  return sipMsgSipAddress2FS_HostPort(&pSipUri->mAddress, slist, &su.mHostPort);
}

SipRtn sipMsgSipUri2FS_Uri(const SipUri* pSipUri, char* slist, FS_Uri* fsUri,
                           Boolean haveHdrParam) {
  SipRtn rc = sNullChecks("sipMsgSipUri2FS_Uri", pSipUri, fsUri);
  if (rc != sipRtn_OK) return rc;
  if (sWantsNameAddr(pSipUri, haveHdrParam)) return sNameAddr(pSipUri, slist, fsUri);
  sForm(fsUri, 2, &fsUri->u.mAddrSpec);
  return sipMsgSipUri2FS_AddrSpec(pSipUri, slist, &fsUri->u.mAddrSpec);
}

SipRtn sipMsgReqUri2FS_Uri(const SipUri* pSipUri, char* slist, FS_Uri* fsUri,
                           Boolean /*haveHdrParam*/) {
  SipRtn rc = sNullChecks("sipMsgReqUri2FS_Uri", pSipUri, fsUri);
  if (rc != sipRtn_OK) return rc;
  sForm(fsUri, 2, &fsUri->u.mAddrSpec);
  return sipMsgSipUri2FS_AddrSpec(pSipUri, slist, &fsUri->u.mAddrSpec);
}

SipRtn sipMsgSipUri2FS_UriAddr(const SipUri* pSipUri, char* slist, FS_UriAddr* fsUri,
                               Boolean haveHdrParam) {
  SipRtn rc = sNullChecks("sipMsgSipUri2FS_UriAddr", pSipUri, fsUri);
  if (rc != sipRtn_OK) return rc;
  // An address already in angle brackets keeps them.
  if (sWantsNameAddr(pSipUri, haveHdrParam) || fsUri->choice == 1) {
    return sNameAddr(pSipUri, slist, fsUri);
  }
  sForm(fsUri, 2, &fsUri->u.mAddrSpecNP);
  return sipMsgSipUri2FS_AddrSpecNP(pSipUri, slist, &fsUri->u.mAddrSpecNP);
}
