// Text forms of the value records for logs, and the debug dump of one
// message. Printers append piece by piece and never write past the output
// length: the text is cut at length - 1 characters. Record texts are read
// only within their fields (a field without NUL prints cut, never past it).
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "GenErr.h"
#include "GenSList.h"
#include "SipMsgCnvtValue.h"
#include "SipMsgLog.h"
#include "SipMsgPrint.h"
#include "SipMsgText.h"

namespace {

// Size of each default buffer, and the length Out uses with it when the caller gives no buffer.
constexpr xui32 kBuffLen = 2048;
// One default buffer per printer: STR_SipAddress writes its host part into sHostBuf and STR_SipUri
// its address part into sAddrBuf, so a nested call overwrites an earlier default result of the
// inner printer.
char sHostBuf[kBuffLen];
char sAddrBuf[kBuffLen];
char sUriBuf[kBuffLen];
char sValueBuf[kBuffLen];

// Appending writer over (buf, len); a null buf or len 0 selects dflt.
struct Out {
  // The buffer written: the caller's, or the printer's default.
  char* mBuf;
  xui32 mLen;
  // Characters written so far, not counting the NUL; put keeps it at most mLen - 1, where the NUL
  // sits.
  xui32 mUsed = 0;
  // Buffer and length fall back together, so a caller buffer is never paired with kBuffLen, and a
  // default buffer is never paired with the caller's len.
  Out(char* buf, xui32 len, char* dflt) : mBuf(buf != nullptr && len != 0 ? buf : dflt),
                                          mLen(buf != nullptr && len != 0 ? len : kBuffLen) {
    // Starting empty makes a printer that skips every put, as on a null record, return an empty
    // text.
    mBuf[0] = '\0';
  }
  void put(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    // Full once mUsed reaches mLen - 1: with mLen 8 and mUsed 7 only the NUL fits, so later pieces
    // are dropped.
    if (mUsed + 1 >= mLen) return;
    va_list ap;
    va_start(ap, fmt);
    // vsnprintf writes at most the room left, NUL included, but returns the length the whole piece
    // needed.
    int n = vsnprintf(mBuf + mUsed, mLen - mUsed, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    // A cut piece leaves mUsed at mLen - 1. Example: mLen 10, mUsed 4 and n 8 write five
    // characters and the NUL at 9, and 4 + 8 >= 10 sets mUsed to 9. The sum is taken in 64 bits so
    // a large n cannot wrap it.
    mUsed = (static_cast<xui64>(mUsed) + n >= mLen) ? mLen - 1 : mUsed + static_cast<xui32>(n);
  }
};

// A fixed text field printed within its size.
#define FLD(f) static_cast<int>(strnlen((f), sizeof(f))), (f)

}  // namespace

char* STR_SipHost(const SipHost* host, char* buff, xui32 len) {
  Out o(buff, len, sHostBuf);
  // FLD expands to a length and a pointer for %.*s; its sizeof bound only holds for array fields,
  // not for pointers.
  if (host != nullptr) o.put("%s[%.*s]", STR_SipHostType(host->mType), FLD(host->mValue));
  return o.mBuf;
}

char* STR_SipAddress(const SipAddress* addr, char* buff, xui32 len) {
  Out o(buff, len, sAddrBuf);
  // The host text is built in sHostBuf by the inner default call and copied into this output
  // before any other printer runs.
  if (addr != nullptr) o.put("%s port(%u)", STR_SipHost(&addr->mHost, nullptr, 0), addr->mPort);
  return o.mBuf;
}

char* STR_SipUri(const SipUri* uri, char* buff, xui32 len) {
  Out o(buff, len, sUriBuf);
  if (uri == nullptr) return o.mBuf;
  // The address text is built in sAddrBuf, with its host in sHostBuf, before this put copies it.
  o.put("%s Display[%.*s] UserInfo[%.*s] %s", STR_SipUriScheme(uri->mScheme), FLD(uri->mDisplayName),
        FLD(uri->mUserInfo), STR_SipAddress(&uri->mAddress, nullptr, 0));
  // With no parameter flag set, the text ends after the address and has no parameter line.
  if (uri->bit_mask == 0) return o.mBuf;
  o.put("\nUri parameter :");
  // Each set flag appends one piece, in this fixed order; a bit outside these eight still prints
  // the parameter line, with nothing after it.
  if (uri->bit_mask & SipUri_transport_present) o.put(" Transport(%s)", STR_SipProtocol(uri->mTransport));
  if (uri->bit_mask & SipUri_user_present) o.put(" User(%.*s)", FLD(uri->mUser));
  if (uri->bit_mask & SipUri_ttl_present) o.put(" TTL(%u)", uri->mTtl);
  if (uri->bit_mask & SipUri_method_present) o.put(" %s", STR_SipMethod(uri->mMethod, uFalse));
  if (uri->bit_mask & SipUri_maddr_present) o.put(" Maddr(%.*s)", FLD(uri->mMaddr));
  if (uri->bit_mask & SipUri_lr_present) o.put(" lr");
  if (uri->bit_mask & SipUri_orig_present) o.put(" orig");
  if (uri->bit_mask & SipUri_sigcomp_present) o.put(" comp=sigcomp");
  return o.mBuf;
}

// The record check runs before the output is touched, so on failure the caller's buff is left as
// it was and a literal empty text comes back.
const char* STR_SipMsgPDUValue(SipMsgPDU pdu, const void* value, xui32 valLen, char* buff, xui32 len) {
  if (sipMsgUtilCheckValue(pdu, value, valLen) != sipRtn_OK) {
    SIP_MSG_MIN("STR_SipMsgPDUValue : %s  invalid valLen(%u)", STR_SipMsgPDU(pdu), valLen);
    return "";
  }
  // A RAck record is refused here even when it passes the check.
  if (pdu == sipMsgPDU_RAck) {
    SIP_MSG_MIN("STR_SipMsgPDUValue : unknown PDU(%u)", static_cast<xui32>(pdu));
    return "";
  }
  Out o(buff, len, sValueBuf);
  // Kinds without a case leave the output empty and return the buffer.
  switch (pdu) {
    case sipMsgPDU_StartLine: {
      const SipStartLineValue* v = static_cast<const SipStartLineValue*>(value);
      // The choice selects which union member is read; any other choice prints its number instead.
      if (v->choice == SipStartLineValue_mRequest_chosen)
        o.put("Request[%s] %s", STR_SipMethod(v->u.mRequest.mMethod, uFalse), STR_SipUri(&v->u.mRequest.mUri, nullptr, 0));
      else if (v->choice == SipStartLineValue_mResponse_chosen)
        o.put("Response[%u] %.*s", v->u.mResponse.mStatusCode, FLD(v->u.mResponse.mReason));
      else
        o.put("unknown StartLine choice[%u]", static_cast<xui32>(v->choice));
      break;
    }
    case sipMsgPDU_To:
    case sipMsgPDU_From: {
      const SipFromTo* v = static_cast<const SipFromTo*>(value);
      o.put("%s", STR_SipUri(&v->mUri, nullptr, 0));
      if (v->bit_mask != 0) {
        // The header name comes from the kind, so To and From share this text.
        o.put("\n%s parameter :", sipMsgPDU2HeaderName(pdu));
        if (v->bit_mask & SipFromTo_tag_present) o.put(" tag(%.*s)", FLD(v->mTag));
      }
      break;
    }
    case sipMsgPDU_Via: {
      const SipViaValue* v = static_cast<const SipViaValue*>(value);
      o.put("%s %s", STR_SipProtocol(v->mSentProtocol), STR_SipAddress(&v->mSentBy, nullptr, 0));
      if (v->bit_mask != 0) {
        o.put("\nVia parameter :");
        if (v->bit_mask & SipViaValue_branch_present) o.put(" branch(%.*s)", FLD(v->mBranch));
        if (v->bit_mask & SipViaValue_ttl_present) o.put(" ttl(%u)", v->mTtl);
        if (v->bit_mask & SipViaValue_maddr_present) o.put(" maddr(%.*s)", FLD(v->mMaddr));
        if (v->bit_mask & SipViaValue_received_present) o.put(" received(%.*s)", FLD(v->mReceived));
        if (v->bit_mask & SipViaValue_rport_present) o.put(" rport(%u)", v->mRPort);
      }
      break;
    }
    case sipMsgPDU_CSeq: {
      const SipCSeqValue* v = static_cast<const SipCSeqValue*>(value);
      o.put("%u %s", v->mCount, STR_SipMethod(v->mMethod, uFalse));
      break;
    }
    case sipMsgPDU_CallId: {
      const char* v = static_cast<const char*>(value);
      // The Call-ID is raw text bounded by valLen, so it needs no NUL.
      o.put("%.*s", static_cast<int>(strnlen(v, valLen)), v);
      break;
    }
    case sipMsgPDU_Contact: {
      const SipContactValue* v = static_cast<const SipContactValue*>(value);
      // A star contact prints only the star; its URI and parameters are not read.
      if (v->mSTAR == uTrue) {
        o.put("STAR[*]");
        break;
      }
      o.put("%s", STR_SipUri(&v->mUri, nullptr, 0));
      if (v->bit_mask != 0) {
        o.put("\n parameter :");
        if (v->bit_mask & SipContactValue_q_present) o.put(" q(%lf)", static_cast<double>(v->mQ));
        if (v->bit_mask & SipContactValue_expires_present) o.put(" expires(%u)", v->mExpires);
      }
      break;
    }
    case sipMsgPDU_Route:
    case sipMsgPDU_RecRoute:
      o.put("%s", STR_SipUri(static_cast<const SipUri*>(value), nullptr, 0));
      break;
    case sipMsgPDU_WwwAuthenticate:
    case sipMsgPDU_ProxyAuthenticate: {
      const SipDigestChallenge* v = static_cast<const SipDigestChallenge*>(value);
      o.put("realm[%.*s] nonce[%.*s]", FLD(v->mRealm), FLD(v->mNonce));
      if (v->bit_mask & SipDigestChallenge_stale_present) o.put(" stale[%s]", v->mIsStale == uTrue ? "true" : "false");
      if (v->bit_mask & SipDigestChallenge_domain_present) o.put(" domain[%.*s]", FLD(v->mDomain));
      if (v->bit_mask & SipDigestChallenge_opaque_present) o.put(" opaque[%.*s]", FLD(v->mOpaque));
      if (v->bit_mask & SipDigestChallenge_algorithm_present) o.put(" %s", STR_DigestAlg(v->mAlgorithm));
      if (v->bit_mask & SipDigestChallenge_qops_present)
        for (xui16 i = 0; i < v->mQops.mNum && i < 2; ++i) o.put(" %s", STR_DigestQop(v->mQops.mQop[i]));
      if (v->bit_mask & SipDigestChallenge_ik_present) o.put(" ik[%.*s]", FLD(v->mIK));
      if (v->bit_mask & SipDigestChallenge_ck_present) o.put(" ck[%.*s]", FLD(v->mCK));
      break;
    }
    case sipMsgPDU_Authorization:
    case sipMsgPDU_ProxyAuthorization: {
      const SipDigestCredential* v = static_cast<const SipDigestCredential*>(value);
      o.put("user[%.*s] realm[%.*s] nonce[%.*s] uri[%.*s] response[%.*s]", FLD(v->mUserName), FLD(v->mRealm),
            FLD(v->mNonce), FLD(v->mDigestUri), FLD(v->mResponse));
      if (v->bit_mask & SipDigestCredential_algorithm_present) o.put(" %s", STR_DigestAlg(v->mAlgorithm));
      if (v->bit_mask & SipDigestCredential_cnonce_present) o.put(" cnonce[%.*s]", FLD(v->mCnonce));
      if (v->bit_mask & SipDigestCredential_opaque_present) o.put(" opaque[%.*s]", FLD(v->mOpaque));
      if (v->bit_mask & SipDigestCredential_qop_present) o.put(" %s", STR_DigestQop(v->mQoP));
      if (v->bit_mask & SipDigestCredential_noncecount_present) o.put(" noncecount[%.*s]", FLD(v->mNonceCount));
      if (v->bit_mask & SipDigestCredential_integrity_protected_present)
        o.put(" integrity_prected[%s]", v->mIntegrityProtected == uTrue ? "true" : "false");
      break;
    }
    case sipMsgPDU_Expires:
    case sipMsgPDU_ContLength:
      // Both kinds hold one bare xui32.
      o.put("%u", *static_cast<const xui32*>(value));
      break;
    case sipMsgPDU_ContType: {
      const SipContTypeValue* v = static_cast<const SipContTypeValue*>(value);
      o.put("type(%.*s) subtype(%.*s)", FLD(v->mType), FLD(v->mSubType));
      break;
    }
    case sipMsgPDU_Event:
    case sipMsgPDU_event: {
      const SipEventValue* v = static_cast<const SipEventValue*>(value);
      // Without the id flag the precision is 0, so mID is not read and prints empty.
      o.put("EventType(%.*s) EventID(%.*s)", FLD(v->mType), (v->bit_mask & SipEventValue_id_present) ? static_cast<int>(strnlen(v->mID, sizeof(v->mID))) : 0,
            v->mID);
      break;
    }
    case sipMsgPDU_SubState: {
      const SipSubStateValue* v = static_cast<const SipSubStateValue*>(value);
      o.put("%s ", STR_SipSubStateVal(v->mSubStateVal));
      if (v->bit_mask & SipSubStateValue_reason_present) o.put("%s ", STR_SipEventReasonValue(v->mReason));
      // Expires and RetryAfter print as signed int.
      if (v->bit_mask & SipSubStateValue_expires_present) o.put("Expires(%d) ", static_cast<int>(v->mExpires));
      if (v->bit_mask & SipSubStateValue_retryAfter_present) o.put("RetryAfter(%d) ", static_cast<int>(v->mRetryAfter));
      break;
    }
    case sipMsgPDU_Date: {
      const SipDateValue* v = static_cast<const SipDateValue*>(value);
      o.put("%s, %d", STR_SipWkdayValue(v->mWkday), static_cast<int>(v->mDay));
      // Time parts print unpadded: 9 h 5 min 3 s gives "9:5:3".
      o.put(" %s %d %d:%d:%d", STR_SipMonthValue(v->mMonth), static_cast<int>(v->mYear),
            static_cast<int>(v->mTime.mOclock), static_cast<int>(v->mTime.mMinute), static_cast<int>(v->mTime.mSecond));
      break;
    }
    case sipMsgPDU_Reason: {
      const SipReasonValue* v = static_cast<const SipReasonValue*>(value);
      if (v->mReasonProtocol.choice == SipReasonProtocol_mBasicProtocol_chosen) {
        // Basic protocol values other than SIP and Q850 print nothing.
        if (v->mReasonProtocol.u.mBasicProtocol == sipReasonBasicProt_SIP) o.put("BasicProtocol[%s]", "SIP");
        if (v->mReasonProtocol.u.mBasicProtocol == sipReasonBasicProt_Q850) o.put("BasicProtocol[%s]", "Q850");
      } else if (v->mReasonProtocol.choice == SipReasonProtocol_mOtherProtocol_chosen) {
        o.put("OtherProtocol[%.*s]", FLD(v->mReasonProtocol.u.mOtherProtocol));
      }
      // Pieces here have no separators: SIP with cause 3 gives
      // "BasicProtocol[SIP]ProtocolCause[3]".
      if (v->bit_mask & SipReasonValue_cause_present) o.put("ProtocolCause[%d]", static_cast<int>(v->mProtocolCause));
      if (v->bit_mask & SipReasonValue_text_present) o.put("ReasonText[%.*s]", FLD(v->mReasonText));
      break;
    }
    default:
      break;
  }
  return o.mBuf;
}

// Returns at once unless DEB3 logging is on and the message trace mask is set, so the walk costs
// nothing otherwise.
void SipMsg::mDebug() {
  if ((g_logLev & L_DEB3) == 0 || (g_procMask & SIP_MSG_TRC_MASK) == 0) return;
  SIP_MSG_DEB3("[MSG DEBUG] ID(%u)", static_cast<xui32>(mId));
  genSlistDebug(mSList, "");
  SIP_MSG_DEB3("[MSG DEBUG] Slist : %s", errorData.string);
  // The header walk is rewound first so mNext starts from the first stored header.
  mHeaderUId->mRewind();
  SipMsgHeader* hdr = nullptr;
  xi32 key = 0;
  while (mHeaderUId->mNext(&hdr, &key, nullptr) == uTrue) {
    SIP_MSG_DEB3("[MSG DEBUG] Header(%s) Count(%u) key(%u)", hdr->mHeader, hdr->mCount, static_cast<xui32>(key));
    // Values print by their stored length, so they need no NUL.
    for (SipMsgHdrValueCons* c = hdr->mHead; c != nullptr; c = c->mNext)
      SIP_MSG_DEB3("[MSG DEBUG] %s : %.*s", hdr->mHeader, static_cast<int>(c->mValue.mLength), c->mValue.mValue);
  }
  for (FS_ExtHdrList_* e = mExtHdrList; e != nullptr; e = e->next) {
    // An extension header without a value prints its name and colon only.
    if (e->value.bit_mask & FS_ExtHdr_mHdrValue_present)
      SIP_MSG_DEB3("[MSG_DEBUG] %s : %.*s", e->value.mHdrName, static_cast<int>(e->value.mHdrValue.length),
                   reinterpret_cast<const char*>(e->value.mHdrValue.value));
    else
      SIP_MSG_DEB3("[MSG_DEBUG] %s :", e->value.mHdrName);
  }
  // A null body prints as an empty text whatever mLength says, since %.*s stops at the NUL of "".
  SIP_MSG_DEB3("[MSG_DEBUG] Body : %u\n%.*s", mBody.mLength, static_cast<int>(mBody.mLength),
               mBody.mValue != nullptr ? mBody.mValue : "");
}
