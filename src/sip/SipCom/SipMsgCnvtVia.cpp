// Via: tree to SipViaValue and back.
//
// Writing lays the record over the tree given: "SIP" and "2.0" are always
// written; a flat port of 0 keeps the tree's port (a fresh tree has none);
// known parameters keep their places (updated, or removed when the record
// dropped them or when an earlier one of the same kind was used), generic
// ones stay, and new ones follow in the order branch, ttl, maddr, received,
// rport. The received text must parse as an IPv6 (tried first) or an IPv4
// address.
#include <arpa/inet.h>

#include <cstring>

#include "SipMsgCnvtLog.h"

namespace {

const char* const kToFlat = "sipMsgFS_ViaValue2SipViaValue";
const char* const kToTree = "sipMsgSipViaValue2FS_ViaValue";

// Record bit of a known parameter choice (1..5), 0 for a generic one.
xui16 sBitOf(xui16 choice) {
  switch (choice) {
    case FS_ViaPrms_mViaTtl_chosen:
      return SipViaValue_ttl_present;
    case FS_ViaPrms_mViaMaddr_chosen:
      return SipViaValue_maddr_present;
    case FS_ViaPrms_mViaReceived_chosen:
      return SipViaValue_received_present;
    case FS_ViaPrms_mViaBranch_chosen:
      return SipViaValue_branch_present;
    case FS_ViaPrms_mViaRport_chosen:
      return SipViaValue_rport_present;
    case FS_ViaPrms_mViaExt_chosen:
      return 0;
    default:
      return 0xFFFF;
  }
}

const char* sBitName(xui16 bit) {
  switch (bit) {
    case SipViaValue_ttl_present:
      return "SipViaValue_ttl_present";
    case SipViaValue_maddr_present:
      return "SipViaValue_maddr_present";
    case SipViaValue_received_present:
      return "SipViaValue_received_present";
    case SipViaValue_branch_present:
      return "SipViaValue_branch_present";
    default:
      return "SipViaValue_rport_present";
  }
}

// len bytes of a plain text and its NUL into the arena: the block and the
// failure line of the general text copy, without measuring and scanning a
// text already known to be plain.
SipRtn sCopy(const char* text, xui32 len, char* slist, char** cell) {
  char* p = static_cast<char*>(genSlistNextPtr(slist, len + 1));
  if (p == nullptr) {
    SIP_CNVT_MIN("sipMsgStr2FS_Str : memory alloc fail. err(%s). for str(%s)", errorData.string, text);
    return sipRtn_NotAlloc;
  }
  memcpy(p, text, len + 1);
  *cell = p;
  return sipRtn_OK;
}

// The received text as choice 2 (IPv6) or 1 (IPv4) with an arena copy.
SipRtn sReceived(const SipViaValue* s, char* slist, FS_ViaReceived* r) {
  xui32 len = 0;
  SipRtn rc = sipMsgCnvtTextLen(kToTree, s->mReceived, sizeof(s->mReceived), &len);
  if (rc != sipRtn_OK) return rc;
  unsigned char addr[16];
  // Every IPv6 text holds a colon: an address without one is read as IPv4
  // only, which is what the IPv6 parse failing first would leave.
  const bool colon = memchr(s->mReceived, ':', len) != nullptr;
  if (colon && inet_pton(AF_INET6, s->mReceived, addr) == 1) {
    r->choice = FS_ViaReceived_mIpv6_chosen;
    SIP_CNVT_DEB0("sipMsgSipViaValue2FS_ViaValue : choice(IPv6)");
  } else if (inet_pton(AF_INET, s->mReceived, addr) == 1) {
    r->choice = FS_ViaReceived_mIpv4_chosen;
    SIP_CNVT_DEB0("sipMsgSipViaValue2FS_ViaValue : choice(IPv4)");
  } else {
    SIP_CNVT_MIN("sipMsgSipViaValue2FS_ViaValue : invalid received parameter");
    return sipRtn_InvalParam;
  }
  // An address the parse accepted is measured already and holds no line
  // break: copied as the general text copy would.
  rc = sCopy(s->mReceived, len, slist, &r->u.mIpv4);
  if (rc == sipRtn_OK) SIP_CNVT_DEB0("sipMsgSipViaValue2FS_ViaValue : ViaReceived(%s)", r->u.mIpv4);
  return rc;
}

// Writes the parameter of record bit `bit` into v (whose choice is set).
SipRtn sFill(const SipViaValue* s, char* slist, xui16 bit, FS_ViaPrms* v) {
  switch (bit) {
    case SipViaValue_branch_present:
      return sipMsgStr2FS_Str(s->mBranch, sizeof(s->mBranch), slist, &v->u.mViaBranch);
    case SipViaValue_ttl_present:
      v->u.mViaTtl = s->mTtl;
      return sipRtn_OK;
    case SipViaValue_maddr_present:
      return sipMsgStr2FS_Host(s->mMaddr, sizeof(s->mMaddr), slist, &v->u.mViaMaddr);
    case SipViaValue_received_present:
      return sReceived(s, slist, &v->u.mViaReceived);
    default:
      v->u.mViaRport.bit_mask = s->mRPort != 0 ? FS_ViaRport_mPort_present : 0;
      v->u.mViaRport.mPort = s->mRPort;
      return sipRtn_OK;
  }
}

xui16 sChoiceOf(xui16 bit) {
  switch (bit) {
    case SipViaValue_branch_present:
      return FS_ViaPrms_mViaBranch_chosen;
    case SipViaValue_ttl_present:
      return FS_ViaPrms_mViaTtl_chosen;
    case SipViaValue_maddr_present:
      return FS_ViaPrms_mViaMaddr_chosen;
    case SipViaValue_received_present:
      return FS_ViaPrms_mViaReceived_chosen;
    default:
      return FS_ViaPrms_mViaRport_chosen;
  }
}

}  // namespace

SipRtn sipMsgFS_ViaTrsp2SipProtocol(const FS_ViaTrsp* fsTrsp, SipProtocol* pProtocol) {
  if (fsTrsp->choice == FS_ViaTrsp_mOtherTrsp_chosen) {
    *pProtocol = sipProtocol_unspec;
    return sipRtn_OK;
  }
  if (fsTrsp->choice != FS_ViaTrsp_mViaBasicTrsp_chosen) {
    SIP_CNVT_MIN("sipMsgFS_ViaTrsp2SipProtocol : unknown choice(%u)",
                 static_cast<xui32>(fsTrsp->choice));
    return sipRtn_InternalErr;
  }
  static const SipProtocol kMap[] = {sipProtocol_udp, sipProtocol_tcp, sipProtocol_sctp,
                                     sipProtocol_tls};
  xui32 t = fsTrsp->u.mViaBasicTrsp;
  if (t > FS_ViaBasicTrsp_TLS) {
    SIP_CNVT_MIN("sipMsgFS_ViaTrsp2SipProtocol : unknown basic transport(%u)", t);
    return sipRtn_InternalErr;
  }
  *pProtocol = kMap[t];
  return sipRtn_OK;
}

SipRtn sipMsgSipProtocol2FS_ViaTrsp(SipProtocol protocol, FS_ViaTrsp* fsTrsp) {
  fsTrsp->choice = FS_ViaTrsp_mViaBasicTrsp_chosen;
  switch (protocol) {
    case sipProtocol_udp:
      fsTrsp->u.mViaBasicTrsp = FS_ViaBasicTrsp_UDP;
      return sipRtn_OK;
    case sipProtocol_tcp:
      fsTrsp->u.mViaBasicTrsp = FS_ViaBasicTrsp_TCP;
      return sipRtn_OK;
    case sipProtocol_tls:
      fsTrsp->u.mViaBasicTrsp = FS_ViaBasicTrsp_TLS;
      return sipRtn_OK;
    case sipProtocol_sctp:
      fsTrsp->u.mViaBasicTrsp = FS_ViaBasicTrsp_SCTP;
      return sipRtn_OK;
    default:
      SIP_CNVT_MIN("sipMsgSipProtocol2FS_ViaTrsp ; invalid protocol(%u)",
                   static_cast<xui32>(protocol));
      return sipRtn_UnknownType;
  }
}

SipRtn sipMsgFS_ViaValue2SipViaValue(const FS_ViaValue* fsValue, SipViaValue* pSipValue) {
  SipViaValue* s = pSipValue;
  s->bit_mask = 0;
  SipRtn rc = sipMsgFS_ViaTrsp2SipProtocol(&fsValue->mSentProtocol.mViaTrsp, &s->mSentProtocol);
  if (rc == sipRtn_OK) rc = sipMsgFS_Host2SipHost(&fsValue->mSentBy.mHost, &s->mSentBy.mHost);
  if (rc != sipRtn_OK) return rc;
  s->mSentBy.mPort = (fsValue->mSentBy.bit_mask & FS_SentBy_mPort_present)
                         ? static_cast<xui16>(fsValue->mSentBy.mPort & 0xFFFF)
                         : 0;
  if ((fsValue->bit_mask & FS_ViaValue_mViaPrmsList_present) == 0) return sipRtn_OK;
  for (const FS_ViaPrmsList_* n = fsValue->mViaPrmsList; n != nullptr; n = n->next) {
    const FS_ViaPrms& p = n->value;
    xui16 bit = sBitOf(p.choice);
    if (bit == 0xFFFF) {
      SIP_CNVT_MIN("sipMsgFS_ViaValue2SipViaValue : unknown parameter(%u)",
                   static_cast<xui32>(p.choice));
      return sipRtn_InternalErr;
    }
    if (bit == 0) {
      SIP_CNVT_DEB3("sipMsgFS_ViaValue2SipViaValue : extension parameter(%s) ingored",
                    p.u.mViaExt.mPrmName);
      continue;
    }
    if ((s->bit_mask & bit) != 0) {
      SIP_CNVT_MIN("%s : already %s exit", kToFlat, sBitName(bit));
      return sipRtn_Already;
    }
    s->bit_mask |= bit;
    switch (p.choice) {
      case FS_ViaPrms_mViaTtl_chosen:
        s->mTtl = p.u.mViaTtl;
        break;
      case FS_ViaPrms_mViaMaddr_chosen:
        rc = sipMsgFS_Host2Str(&p.u.mViaMaddr, s->mMaddr, sizeof(s->mMaddr));
        break;
      case FS_ViaPrms_mViaReceived_chosen: {
        const FS_ViaReceived& r = p.u.mViaReceived;
        if (r.choice != FS_ViaReceived_mIpv4_chosen && r.choice != FS_ViaReceived_mIpv6_chosen) {
          SIP_CNVT_MIN("sipMsgFS_ViaValue2SipViaValue : received parameter unknown type(%u)",
                       static_cast<xui32>(r.choice));
          return sipRtn_InternalErr;
        }
        if (r.u.mIpv4 == nullptr) return sipMsgCnvtNull(kToFlat, "mViaReceived");
        xui32 len = static_cast<xui32>(strlen(r.u.mIpv4));
        rc = sipMsgCnvtCopyOut(kToFlat, "", r.u.mIpv4, len, len + 1, s->mReceived,
                               sizeof(s->mReceived));
        break;
      }
      case FS_ViaPrms_mViaBranch_chosen:
        rc = sipMsgFS_Str2Str(p.u.mViaBranch, s->mBranch, sizeof(s->mBranch));
        break;
      default:
        s->mRPort = (p.u.mViaRport.bit_mask & FS_ViaRport_mPort_present)
                        ? static_cast<xui16>(p.u.mViaRport.mPort & 0xFFFF)
                        : 0;
        break;
    }
    if (rc != sipRtn_OK) return rc;
  }
  return sipRtn_OK;
}

SipRtn sipMsgSipViaValue2FS_ViaValue(const SipViaValue* sipValue, char* slist,
                                     FS_ViaValue* fsValue) {
  FS_SentProtocol& sp = fsValue->mSentProtocol;
  SipRtn rc = sCopy("SIP", 3, slist, &sp.mProtocolName);
  if (rc == sipRtn_OK) rc = sCopy("2.0", 3, slist, &sp.mProtocolVersion);
  if (rc == sipRtn_OK) rc = sipMsgSipProtocol2FS_ViaTrsp(sipValue->mSentProtocol, &sp.mViaTrsp);
  if (rc != sipRtn_OK) return rc;
  if (sipValue->mSentBy.mPort != 0) {
    fsValue->mSentBy.bit_mask = FS_SentBy_mPort_present;
    fsValue->mSentBy.mPort = sipValue->mSentBy.mPort;
  }
  rc = sipMsgSipHost2FS_Host(&sipValue->mSentBy.mHost, slist, &fsValue->mSentBy.mHost);
  if (rc != sipRtn_OK) return rc;
  static const xui16 kOrder[] = {SipViaValue_branch_present, SipViaValue_ttl_present,
                                 SipViaValue_maddr_present, SipViaValue_received_present,
                                 SipViaValue_rport_present};
  return sipMsgCnvtEditList(
      kToTree, "%s : unknwon parameter(%u)", "struct FS_ViaPrmsList_", slist,
      &fsValue->mViaPrmsList, &fsValue->bit_mask, FS_ViaValue_mViaPrmsList_present,
      static_cast<xui16>(sipValue->bit_mask & 0x1F), kOrder, 5,
      [](const FS_ViaPrms& v) { return sBitOf(v.choice); },
      [&](xui16 bit, FS_ViaPrms& v) { return sFill(sipValue, slist, bit, &v); },
      [](const FS_ViaPrms& v) {
        SIP_CNVT_DEB3("sipMsgSipViaValue2FS_ViaValue : extension (%s) skip", v.u.mViaExt.mPrmName);
      },
      [&](xui16 bit, FS_ViaPrms& v) {
        v.choice = sChoiceOf(bit);
        return sFill(sipValue, slist, bit, &v);
      });
}

namespace {

// The measured length of a text member (to its NUL), false without one.
bool sTextLen(const char* text, size_t cap, xui32* len) {
  const void* nul = memchr(text, '\0', cap);
  if (nul == nullptr) return false;
  *len = static_cast<xui32>(static_cast<const char*>(nul) - text);
  return true;
}

// Equal texts (each to its NUL within cap); *bytes grows by the arena block
// of the copy the laying makes of it.
bool sSameText(const char* a, const char* b, size_t cap, xui32* bytes) {
  xui32 la = 0, lb = 0;
  if (!sTextLen(a, cap, &la) || !sTextLen(b, cap, &lb) || la != lb || memcmp(a, b, la) != 0) return false;
  *bytes += (lb + 1 + 7) & ~7u;
  return true;
}

}  // namespace

bool sipMsgViaRportOnly(const SipViaValue* was, const SipViaValue* now, xui32* arenaBytes) {
  const xui16 bits = static_cast<xui16>(now->bit_mask & 0x1F);
  if (bits != (was->bit_mask & 0x1F) || (bits & SipViaValue_rport_present) == 0) return false;
  if (now->mSentProtocol != was->mSentProtocol || now->mSentBy.mHost.mType != was->mSentBy.mHost.mType ||
      now->mSentBy.mPort != was->mSentBy.mPort)
    return false;
  // "SIP" and "2.0", then the host.
  xui32 bytes = 16;
  if (!sSameText(was->mSentBy.mHost.mValue, now->mSentBy.mHost.mValue, sizeof(now->mSentBy.mHost.mValue), &bytes))
    return false;
  if ((bits & SipViaValue_ttl_present) && now->mTtl != was->mTtl) return false;
  if ((bits & SipViaValue_maddr_present) && !sSameText(was->mMaddr, now->mMaddr, sizeof(now->mMaddr), &bytes))
    return false;
  if ((bits & SipViaValue_received_present) &&
      !sSameText(was->mReceived, now->mReceived, sizeof(now->mReceived), &bytes))
    return false;
  if ((bits & SipViaValue_branch_present) && !sSameText(was->mBranch, now->mBranch, sizeof(now->mBranch), &bytes))
    return false;
  *arenaBytes = bytes;
  return true;
}

bool sipMsgViaSetRport(FS_ViaValue* fsValue, xui16 rport) {
  if ((fsValue->bit_mask & FS_ViaValue_mViaPrmsList_present) == 0) return false;
  FS_ViaPrms* found = nullptr;
  for (FS_ViaPrmsList_* n = fsValue->mViaPrmsList; n != nullptr; n = n->next) {
    if (n->value.choice != FS_ViaPrms_mViaRport_chosen) continue;
    if (found != nullptr) return false;
    found = &n->value;
  }
  if (found == nullptr) return false;
  found->u.mViaRport.bit_mask = rport != 0 ? FS_ViaRport_mPort_present : 0;
  found->u.mViaRport.mPort = rport;
  return true;
}
