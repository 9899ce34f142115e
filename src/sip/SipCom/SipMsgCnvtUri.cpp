// URI tree to flat SipUri: the URI unit (name-addr or addr-spec), the
// address of the address-led headers, the Request-URI, one URI parameter,
// host and port, and the maps of scheme and transport in both directions.
//
// The record is written in place in step order, so a failed conversion
// leaves what came before the failing step. Parameter members whose bit
// stays clear are not written: they keep the caller's old bytes. A presence
// bit is set before its value converts, so a failing value leaves its bit.
#include <cstring>

#include "SipMsgCnvtLog.h"

namespace {

// Fixed texts written into mUser for the two basic user-parameter values; sipMsgFS_UserPrm2Str
// then copies them through sText like any other parameter text.
const char* const STR_phone = "phone";
const char* const STR_ip = "ip";

// Display name (token words or quoted content) into mDisplayName.
SipRtn sDisplayName(const char* fn, const FS_NameAddr* na, SipUri* u) {
  // With no display name, the member is emptied rather than left holding the caller's old bytes. A
  // record reused across conversions therefore never shows an earlier name.
  if ((na->bit_mask & FS_NameAddr_mDisplayName_present) == 0) {
    u->mDisplayName[0] = '\0';
    return sipRtn_OK;
  }
  const FS_DisplayName& dn = na->mDisplayName;
  // Choice 1 holds the token form (mTStr) and choice 2 the quoted form (mQStr). Both are read
  // through one FS_TStr reference, so the same length check and copy serve each.
  if (dn.choice != 1 && dn.choice != 2) {
    SIP_CNVT_MIN("%s() unknown choice(%u)", fn, static_cast<xui32>(dn.choice));
    return sipRtn_InternalErr;
  }
  const FS_TStr& t = dn.choice == 1 ? dn.u.mTStr : dn.u.mQStr;
  // The count is checked against FS_TSTR_MAX before any byte is read, so the copy never reads past
  // the value array; a larger count is reported as an internal error.
  if (t.length > FS_TSTR_MAX) {
    SIP_CNVT_MIN("%s() invalid length(%u)", fn, static_cast<xui32>(t.length));
    return sipRtn_InternalErr;
  }
  // The shown value is length + 1, so the overflow line reports the bytes needed, NUL included.
  // For example, a 40-byte name into a 40-byte member gives "too long string(41) > max(40)".
  return sipMsgCnvtCopyOut(fn, "DisplayName ", t.value, t.length, t.length + 1u, u->mDisplayName,
                           sizeof(u->mDisplayName));
}

// User info (bit 0x80 of the SIP URI) into mUserInfo; the overflow line
// names the display name, as the operators' filters expect.
SipRtn sUserInfo(const char* fn, bool present, const char* text, SipUri* u) {
  // An absent user info empties the member, as the display name does, so no old text survives.
  if (!present) {
    u->mUserInfo[0] = '\0';
    return sipRtn_OK;
  }
  // A set presence bit with a null text is bad input: sipMsgCnvtNull logs it and gives
  // sipRtn_InvalParam.
  if (text == nullptr) return sipMsgCnvtNull(fn, "mUserInfo");
  // The tree text is NUL-terminated, so its length comes from strlen and the NUL is copied with
  // it.
  xui32 len = static_cast<xui32>(strlen(text));
  return sipMsgCnvtCopyOut(fn, "DisplayName ", text, len, len + 1, u->mUserInfo,
                           sizeof(u->mUserInfo));
}

// A NUL-terminated text of a parameter into buff.
SipRtn sText(const char* fn, const char* text, char* buff, xui32 buffLen) {
  // Shared copy for the parameter and host texts; a null text gives sipRtn_InvalParam through
  // sipMsgCnvtNull.
  if (text == nullptr) return sipMsgCnvtNull(fn, "text");
  xui32 len = static_cast<xui32>(strlen(text));
  // Here the shown value is len itself, so the overflow line reports the text length without the
  // NUL. For example, 40 characters into a 40-byte buffer fail (41 > 40) and log "too long
  // string(40) > max(40)".
  return sipMsgCnvtCopyOut(fn, "", text, len, len, buff, buffLen);
}

// "%s : already %s exit" for a second parameter of the same kind.
bool sAlready(xui16 mask, xui16 bit, const char* fn, const char* name) {
  // True when the bit is already set. The caller then refuses the repeat with sipRtn_Already, and
  // the first value stays in the record.
  if ((mask & bit) == 0) return false;
  SIP_CNVT_MIN("%s : already %s exit", fn, name);
  return true;
}

// The SIP-family URI common to both addr-spec forms (scheme, user info,
// host and port) around the parameters of the form with parameters.
template <typename Uri, typename Params>
SipRtn sSipUri(const char* fn, const Uri& su, bool userInfo, SipUri* u, Params&& params) {
  // The scheme is written first and unconditionally; a tree scheme outside the five listed becomes
  // sipUriScheme_unspec.
  u->mScheme = sipMsgFS_SipBaseScheme2SipScheme(su.mSipBaseScheme);
  SipRtn rc = sUserInfo(fn, userInfo, su.mUserInfo, u);
  if (rc != sipRtn_OK) return rc;
  // Parameter bits are cleared only after the user info succeeds and before any parameter
  // converts. The duplicate checks in sipMsgFS_UriPrm2SipUri therefore see only this URI's
  // parameters, while parameter members keep old bytes.
  u->bit_mask = 0;
  // Parameters convert before host and port, so a failing parameter leaves mAddress as it was.
  rc = params();
  if (rc != sipRtn_OK) return rc;
  // A default port of 0 means a URI without a port gives mPort 0.
  rc = sipMsgFS_HostPort2SipAddress(&su.mHostPort, &u->mAddress, 0);
  if (rc != sipRtn_OK) return rc;
  SIP_CNVT_DEB1("<%s> end", fn);
  return sipRtn_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// Maps.

SipUriScheme sipMsgFS_SipBaseScheme2SipScheme(FS_SipBaseScheme scheme) {
  // The switch has no default, so any other enumerator value falls through to sipUriScheme_unspec
  // below.
  switch (scheme) {
    case FS_SipBaseScheme_sip:
      return sipUriScheme_sip;
    case FS_SipBaseScheme_sips:
      return sipUriScheme_sips;
    case FS_SipBaseScheme_tel:
      return sipUriScheme_tel;
    case FS_SipBaseScheme_im:
      return sipUriScheme_im;
    case FS_SipBaseScheme_pres:
      return sipUriScheme_pres;
  }
  return sipUriScheme_unspec;
}

// sips, tel, im and pres map back one to one. sip, unspec and any other value all become
// FS_SipBaseScheme_sip, so an unspec scheme comes back as sip.
FS_SipBaseScheme sipMsgSipUriScheme2FS_SipBaseScheme(SipUriScheme scheme) {
  switch (scheme) {
    case sipUriScheme_sips:
      return FS_SipBaseScheme_sips;
    case sipUriScheme_tel:
      return FS_SipBaseScheme_tel;
    case sipUriScheme_im:
      return FS_SipBaseScheme_im;
    case sipUriScheme_pres:
      return FS_SipBaseScheme_pres;
    default:
      return FS_SipBaseScheme_sip;
  }
}

SipRtn sipMsgFS_Trsp2SipProtocol(const FS_Trsp* fsTrsp, SipProtocol* pProtocol) {
  // Choice 2 succeeds as sipProtocol_unspec; nothing of its value is kept in the record.
  if (fsTrsp->choice == 2) {
    *pProtocol = sipProtocol_unspec;
    return sipRtn_OK;
  }
  if (fsTrsp->choice != 1) {
    SIP_CNVT_MIN("sipMsgFS_Trsp2SipProtocol : unknown choice(%u)",
                 static_cast<xui32>(fsTrsp->choice));
    return sipRtn_InternalErr;
  }
  switch (fsTrsp->u.mBasicTrsp) {
    case FS_BasicTrsp_udp:
      *pProtocol = sipProtocol_udp;
      return sipRtn_OK;
    case FS_BasicTrsp_tcp:
      *pProtocol = sipProtocol_tcp;
      return sipRtn_OK;
    case FS_BasicTrsp_sctp:
      *pProtocol = sipProtocol_sctp;
      return sipRtn_OK;
    case FS_BasicTrsp_tls:
      *pProtocol = sipProtocol_tls;
      return sipRtn_OK;
  }
  SIP_CNVT_MIN("sipMsgFS_Trsp2SipProtocol : unknown basic transport(%u)",
               static_cast<xui32>(fsTrsp->u.mBasicTrsp));
  return sipRtn_InternalErr;
}

SipRtn sipMsgSipProtocol2FS_Trsp(SipProtocol protocol, FS_Trsp* fsTrsp) {
  // The choice is set before the switch. On sipRtn_UnknownType the tree therefore holds choice 1
  // with mBasicTrsp unchanged.
  fsTrsp->choice = 1;
  switch (protocol) {
    case sipProtocol_udp:
      fsTrsp->u.mBasicTrsp = FS_BasicTrsp_udp;
      return sipRtn_OK;
    case sipProtocol_tcp:
      fsTrsp->u.mBasicTrsp = FS_BasicTrsp_tcp;
      return sipRtn_OK;
    case sipProtocol_sctp:
      fsTrsp->u.mBasicTrsp = FS_BasicTrsp_sctp;
      return sipRtn_OK;
    case sipProtocol_tls:
      fsTrsp->u.mBasicTrsp = FS_BasicTrsp_tls;
      return sipRtn_OK;
    default:
      break;
  }
  SIP_CNVT_MIN("sipMsgSipProtocol2FS_Trsp ; invalid protocol(%u)", static_cast<xui32>(protocol));
  return sipRtn_UnknownType;
}

// ---------------------------------------------------------------------------
// Texts of parameters and hosts.

SipRtn sipMsgFS_UserPrm2Str(const FS_UserPrm* fsUserPrm, char* buff, xui32 buffLen) {
  const char* text = nullptr;
  // Choice 1 picks one of the two fixed texts; choice 2 copies the tree's own text through
  // u.mOtherUserPrm.
  if (fsUserPrm->choice == 1) {
    if (fsUserPrm->u.mBasicUserPrm == FS_BasicUserPrm_phone) {
      text = STR_phone;
    } else if (fsUserPrm->u.mBasicUserPrm == FS_BasicUserPrm_ip) {
      text = STR_ip;
    } else {
      SIP_CNVT_MIN("sipMsgFS_UserPrm2Str : unknown basic user(%u) parameter",
                   static_cast<xui32>(fsUserPrm->u.mBasicUserPrm));
      return sipRtn_InternalErr;
    }
  } else if (fsUserPrm->choice == 2) {
    text = fsUserPrm->u.mOtherUserPrm;
  } else {
    SIP_CNVT_MIN("sipMsgFS_UserPrm2Str : unknown type(%u)", static_cast<xui32>(fsUserPrm->choice));
    return sipRtn_InternalErr;
  }
  return sText("sipMsgFS_UserPrm2Str", text, buff, buffLen);
}

SipRtn sipMsgFS_Host2Str(const FS_Host* fsHost, char* buff, xui32 buffLen) {
  // For each of choices 1 to 3 the text is read through u.mHostName, so a single copy serves IPv4,
  // IPv6 and host names.
  if (fsHost->choice < 1 || fsHost->choice > 3) {
    SIP_CNVT_MIN("sipMsgFS_Host2Str : unknown type(%u)", static_cast<xui32>(fsHost->choice));
    return sipRtn_InternalErr;
  }
  return sText("sipMsgFS_Host2Str", fsHost->u.mHostName, buff, buffLen);
}

SipRtn sipMsgFS_PhonePrm2Str(const FS_PhonePrm* fsPhonePrm, char* buff, xui32 buffLen) {
  return sText("sipMsgFS_PhonePrm2Str", fsPhonePrm->mPhoneContext, buff, buffLen);
}

SipRtn sipMsgFS_IotlPrm2Str(const FS_IotlPrm* fsIotlPrm, char* buff, xui32 buffLen) {
  return sText("sipMsgFS_IotlPrm2Str", fsIotlPrm->mIotl, buff, buffLen);
}

// The host type is written before the text copies, so an overflowing text still leaves mType set.
SipRtn sipMsgFS_Host2SipHost(const FS_Host* fsHost, SipHost* pHost) {
  switch (fsHost->choice) {
    case FS_Host_mIpv4_chosen:
      pHost->mType = sipHostType_IPv4;
      break;
    case FS_Host_mIpv6literal_chosen:
      pHost->mType = sipHostType_IPv6;
      break;
    case FS_Host_mHostName_chosen:
      pHost->mType = sipHostType_Domain;
      break;
    default:
      SIP_CNVT_MIN("sipMsgFS_Host2SipHost : unknown choice(%u)",
                   static_cast<xui32>(fsHost->choice));
      return sipRtn_InternalErr;
  }
  return sText("sipMsgFS_Host2SipHost", fsHost->u.mHostName, pHost->mValue, sizeof(pHost->mValue));
}

SipRtn sipMsgFS_HostPort2SipAddress(const FS_HostPort* fsHostPort, SipAddress* pAddress,
                                    xui16 defaultPort) {
  // The port is masked to 16 bits; 70000, for example, would become 4464. An absent port takes
  // defaultPort, and the caller in this file passes 0.
  pAddress->mPort = (fsHostPort->bit_mask & FS_HostPort_mPort_present)
                        ? static_cast<xui16>(fsHostPort->mPort & 0xFFFF)
                        : defaultPort;
  // The port is written before the host converts, so a failing host still leaves the new port.
  return sipMsgFS_Host2SipHost(&fsHostPort->mHost, &pAddress->mHost);
}

// ---------------------------------------------------------------------------
// One URI parameter.

SipRtn sipMsgFS_UriPrm2SipUri(const FS_UriPrm* fsUriPrm, SipUri* pSipValue) {
  SipUri* u = pSipValue;
  const FS_UriPrm& p = *fsUriPrm;
  // Sets the parameter's bit; false (and the Already line) when it was set.
  auto mark = [u](xui16 bit, const char* name) {
    if (sAlready(u->bit_mask, bit, "sipMsgFS_UriPrm2SipUri", name)) return false;
    u->bit_mask |= bit;
    return true;
  };
  switch (p.choice) {
    case FS_UriPrm_mTrspPrm_chosen:
      if (!mark(SipUri_transport_present, "SipUri_transport_present")) return sipRtn_Already;
      return sipMsgFS_Trsp2SipProtocol(&p.u.mTrspPrm, &u->mTransport);
    case FS_UriPrm_mUserPrm_chosen:
      if (!mark(SipUri_user_present, "SipUri_user_present")) return sipRtn_Already;
      return sipMsgFS_UserPrm2Str(&p.u.mUserPrm, u->mUser, sizeof(u->mUser));
    case FS_UriPrm_mMethodPrm_chosen:  // refused without a line of its own
      if ((u->bit_mask & SipUri_method_present) != 0) return sipRtn_Already;
      u->bit_mask |= SipUri_method_present;
      return sipMsgFS_Method2SipMethod(&p.u.mMethodPrm, &u->mMethod);
    case FS_UriPrm_mTtlPrm_chosen:
      if (!mark(SipUri_ttl_present, "SipUri_ttl_present")) return sipRtn_Already;
      // The ttl value is copied as it stands, with no range check.
      u->mTtl = p.u.mTtlPrm;
      return sipRtn_OK;
    case FS_UriPrm_mMaddrPrm_chosen:
      if (!mark(SipUri_maddr_present, "SipUri_maddr_present")) return sipRtn_Already;
      return sipMsgFS_Host2Str(&p.u.mMaddrPrm, u->mMaddr, sizeof(u->mMaddr));
    // lr, orig and sigcomp are flags: only the bit records them, and no member is written.
    case FS_UriPrm_mLrPrm_chosen:
      return mark(SipUri_lr_present, "SipUri_lr_present") ? sipRtn_OK : sipRtn_Already;
    case FS_UriPrm_mOrigPrm_chosen:
      return mark(SipUri_orig_present, "SipUri_orig_present") ? sipRtn_OK : sipRtn_Already;
    case FS_UriPrm_mPhonePrm_chosen:
      if (!mark(SipUri_phone_present, "SipUri_phone_present")) return sipRtn_Already;
      return sipMsgFS_PhonePrm2Str(&p.u.mPhonePrm, u->mPhoneContext, sizeof(u->mPhoneContext));
    case FS_UriPrm_mSigcompPrm_chosen:
      return mark(SipUri_sigcomp_present, "SipUri_sigcomp_present") ? sipRtn_OK : sipRtn_Already;
    // sigcomp-id and extension parameters set no bit and return OK, so any number of them pass.
    // Nothing of them reaches the record.
    case FS_UriPrm_mSigcompIdPrm_chosen:
      SIP_CNVT_DEB0("sipMsgFS_UriPrm2SipUri : sipcomp-id parameter ignored");
      return sipRtn_OK;
    case FS_UriPrm_mIotlPrm_chosen:
      if (!mark(SipUri_iotl_present, "SipUri_iotl_present")) return sipRtn_Already;
      return sipMsgFS_IotlPrm2Str(&p.u.mIotlPrm, u->mIotl, sizeof(u->mIotl));
    case FS_UriPrm_mOtherPrm_chosen:
      SIP_CNVT_DEB0("sipMsgFS_UriPrm2SipUri : not defined parameter(%s) ignored",
                    p.u.mOtherPrm.mPname);
      return sipRtn_OK;
    default:
      SIP_CNVT_MIN("sipMsgFS_UriPrm2SipUri : unknown  parameter(%u)", static_cast<xui32>(p.choice));
      return sipRtn_InternalErr;
  }
}

// ---------------------------------------------------------------------------
// Addr-spec forms.

SipRtn sipMsgFS_AddrSpec2SipUri(const FS_AddrSpec* fsAddrSpec, SipUri* pSipUri) {
  static const char* const kFn = "sipMsgFS_AddrSpec2SipUri";
  SIP_CNVT_DEB1("<%s> begin", kFn);
  // Choice 2 is a scheme outside the SIP family; it is refused before the record is touched, and
  // the scheme text appears in the line.
  if (fsAddrSpec->choice == 2) {
    SIP_CNVT_MIN("sipMsgFS_AddrSpec2SipUri() : Not supported scheme(%s)",
                 fsAddrSpec->u.mUnknown.mScheme);
    return sipRtn_NotSupport;
  }
  if (fsAddrSpec->choice != 1) {
    SIP_CNVT_MIN("sipMsgFS_AddrSpec2SipUri : unknown choice(%u)",
                 static_cast<xui32>(fsAddrSpec->choice));
    return sipRtn_InternalErr;
  }
  const FS_SipUri& su = fsAddrSpec->u.mKnown;
  return sSipUri(kFn, su, (su.bit_mask & FS_SipUri_mUserInfo_present) != 0, pSipUri,
                 [&]() -> SipRtn {
                   // Parameters convert in list order. The first failure stops the walk with its
                   // own code after a line naming its choice, and the bits and values of earlier
                   // parameters stay in the record.
                   if ((su.bit_mask & FS_SipUri_mUriPrms_present) == 0) return sipRtn_OK;
                   for (const FS_UriPrms_* n = su.mUriPrms; n != nullptr; n = n->next) {
                     SipRtn rc = sipMsgFS_UriPrm2SipUri(&n->value, pSipUri);
                     if (rc != sipRtn_OK) {
                       SIP_CNVT_MIN("sipMsgFS_AddrSpec2SipUri : uri parameter(%u) convert fail",
                                    static_cast<xui32>(n->value.choice));
                       return rc;
                     }
                   }
                   return sipRtn_OK;
                 });
}

SipRtn sipMsgFS_AddrSpecNP2SipUri(const FS_AddrSpecNP* fsAddrSpec, SipUri* pSipUri) {
  static const char* const kFn = "sipMsgFS_AddrSpecNP2SipUri";
  SIP_CNVT_DEB1("<%s> begin", kFn);
  if (fsAddrSpec->choice == 2) {
    SIP_CNVT_MIN("sipMsgFS_AddrSpecNP2SipUri() : Not supported scheme(%s)",
                 fsAddrSpec->u.mUnknownNP.mScheme);
    return sipRtn_NotSupport;
  }
  if (fsAddrSpec->choice != 1) {
    SIP_CNVT_MIN("sipMsgFS_AddrSpecNP2SipUri : unknown choice(%u)",
                 static_cast<xui32>(fsAddrSpec->choice));
    return sipRtn_InternalErr;
  }
  const FS_SipUriNP& su = fsAddrSpec->u.mKnownNP;
  // The no-parameter form passes a lambda that converts nothing, so bit_mask ends at 0 once
  // sSipUri clears it.
  return sSipUri(kFn, su, (su.bit_mask & FS_SipUriNP_mUserInfo_present) != 0, pSipUri,
                 [] { return sipRtn_OK; });
}

// ---------------------------------------------------------------------------
// URI unit and header address.

namespace {

// Shared body of both URI units: choice 1 is the name-addr with its display name, and choice 2 is
// the form-specific addr-spec that `second` converts.
template <typename T, typename Np>
SipRtn sUnit(const char* fn, const T* pUri, SipUri* pSipUri, Np&& second) {
  SIP_CNVT_DEB1("<%s> begin", fn);
  if (pUri == nullptr) return sipMsgCnvtNull(fn, "pUri");
  if (pSipUri == nullptr) return sipMsgCnvtNull(fn, "pSipUri");
  SipRtn rc = sipRtn_OK;
  if (pUri->choice == 1) {
    // The display name converts first; if it fails, the addr-spec is not converted and the earlier
    // record members stay untouched.
    rc = sDisplayName(fn, &pUri->u.mNameAddr, pSipUri);
    if (rc == sipRtn_OK) rc = sipMsgFS_AddrSpec2SipUri(&pUri->u.mNameAddr.mAddrSpec, pSipUri);
  } else if (pUri->choice == 2) {
    // The bare addr-spec form has no display name, so the member is emptied before the addr-spec
    // converts.
    pSipUri->mDisplayName[0] = '\0';
    rc = second();
  } else {
    SIP_CNVT_MIN("%s : unknown choice(%u)", fn, static_cast<xui32>(pUri->choice));
    return sipRtn_InternalErr;
  }
  if (rc != sipRtn_OK) return rc;
  SIP_CNVT_DEB1("<%s> end", fn);
  return sipRtn_OK;
}

}  // namespace

// Here the bare form is the addr-spec with URI parameters, converted through
// sipMsgFS_AddrSpec2SipUri.
SipRtn sipMsgFS_Uri2SipUri(const FS_Uri* pUri, SipUri* pSipUri) {
  return sUnit("sipMsgFS_Uri2SipUri", pUri, pSipUri,
               [&] { return sipMsgFS_AddrSpec2SipUri(&pUri->u.mAddrSpec, pSipUri); });
}

// Here the bare form is the addr-spec without parameters. Converting it through
// sipMsgFS_AddrSpecNP2SipUri leaves no parameter bits set.
SipRtn sipMsgFS_UriAddr2SipUri(const FS_UriAddr* pUri, SipUri* pSipUri) {
  return sUnit("sipMsgFS_UriAddr2SipUri", pUri, pSipUri,
               [&] { return sipMsgFS_AddrSpecNP2SipUri(&pUri->u.mAddrSpecNP, pSipUri); });
}
