// Start line, CSeq, RAck and Content-Type: trees of the grammar to their
// flat records and back.
//
// The version of a start line must be exactly "SIP/2.0" to be read (the
// grammar keeps "sip/2.0" as written); the way back always writes
// "SIP/2.0". An extension method's text travels in mExt of the request line
// and the CSeq (bit_mask 1); RAck has no room for it. Content-Type
// parameters are never read, and a changed value keeps them.
#include <cstring>

#include "SipMsgCnvtNode.h"
#include "SipMsgCnvtValue.h"

namespace {

const char kSipVersion[] = "SIP/2.0";

SipRtn sVersion(const char* fn, const char* version) {
  if (version == nullptr || strcmp(version, kSipVersion) != 0) {
    SIP_CNVT_MIN("%s : not support version(%s)", fn, version != nullptr ? version : "");
    return sipRtn_NotSupport;
  }
  return sipRtn_OK;
}

// Method of a request line or CSeq: the SipMethod, and the text of an
// extension method into ext (bit_mask 1), at most 32 characters.
SipRtn sMethodOut(const char* fn, const FS_Method& m, SipMethod* method, xui16* bitMask,
                  char (&ext)[33]) {
  SipRtn rc = sipMsgFS_Method2SipMethod(&m, method);
  if (rc != sipRtn_OK) return rc;
  *bitMask = 0;
  if (m.choice != FS_Method_mExtMethod_chosen) return sipRtn_OK;
  size_t len = strlen(m.u.mExtMethod);
  if (len >= sizeof(ext)) {
    SIP_CNVT_MIN("%s : Not Suported Method Length(%d)", fn, static_cast<int>(len));
    return sipRtn_BuffOverflow;
  }
  memcpy(ext, m.u.mExtMethod, len + 1);
  *bitMask = 1;
  return sipRtn_OK;
}

// The way back: with bit_mask 1 the text of ext (an arena copy), whatever
// `method` says; otherwise the base method.
SipRtn sMethodIn(const char* fn, const char* member, SipMethod method, xui16 bitMask,
                 const char (&ext)[33], char* slist, FS_Method* m) {
  if (bitMask != 1) return sipMsgSipMethod2FS_Method(method, m);
  xui32 len = 0;
  SipRtn rc = sipMsgCnvtPlainLen(fn, ext, sizeof(ext), &len);
  if (rc != sipRtn_OK) return rc;
  char* t = static_cast<char*>(sipMsgCnvtAlloc(slist, len + 1, fn, member));
  if (t == nullptr) return sipRtn_NotAlloc;
  memcpy(t, ext, len + 1);
  m->u.mExtMethod = t;
  m->choice = FS_Method_mExtMethod_chosen;
  return sipRtn_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// Start line.

SipRtn sipMsgFS_StartLineValue2SipStartLineValue(const FS_StartLineValue* fsValue,
                                                 SipStartLineValue* p) {
  static const char* const fn = "sipMsgFS_StartLineValue2SipStartLineValue";
  if (fsValue->choice == FS_StartLineValue_mStatusLine_chosen) {
    const FS_StatusLine& s = fsValue->u.mStatusLine;
    p->choice = SipStartLineValue_mResponse_chosen;
    SipRtn rc = sVersion(fn, s.mSipVersion);
    if (rc != sipRtn_OK) return rc;
    SipResponseLine& r = p->u.mResponse;
    r.mStatusCode = s.mStatusCode;
    if (s.bit_mask & FS_StatusLine_mReasonPhrase_present) {
      return sipMsgFS_Str2Str(s.mReasonPhrase, r.mReason, sizeof(r.mReason));
    }
    r.mReason[0] = '\0';
    return sipRtn_OK;
  }
  if (fsValue->choice == FS_StartLineValue_mReqLine_chosen) {
    const FS_ReqLine& q = fsValue->u.mReqLine;
    p->choice = SipStartLineValue_mRequest_chosen;
    SipRtn rc = sVersion(fn, q.mSipVersion);
    if (rc != sipRtn_OK) return rc;
    SipRequestLine& r = p->u.mRequest;
    rc = sMethodOut(fn, q.mMethod, &r.mMethod, &r.bit_mask, r.mExt);
    if (rc == sipRtn_OK) rc = sipMsgFS_AddrSpec2SipUri(&q.mAddrSpec, &r.mUri);
    if (rc != sipRtn_OK) return rc;
    r.mUri.mDisplayName[0] = '\0';
    return sipRtn_OK;
  }
  SIP_CNVT_MIN("%s : unknown choice(%u)", fn, fsValue->choice);
  return sipRtn_InternalErr;
}

SipRtn sipMsgSipStartLineValue2FS_StartLineValue(const SipStartLineValue* sipValue, char* slist,
                                                 FS_StartLineValue* fsValue) {
  static const char* const fn = "sipMsgSipStartLineValue2FS_StartLineValue";
  if (sipValue->choice == SipStartLineValue_mRequest_chosen) {
    const SipRequestLine& r = sipValue->u.mRequest;
    // A tree that held a status line has nothing of a request line to
    // merge into: start from an empty one.
    if (fsValue->choice != FS_StartLineValue_mReqLine_chosen) {
      memset(&fsValue->u.mReqLine, 0, sizeof(fsValue->u.mReqLine));
    }
    fsValue->choice = FS_StartLineValue_mReqLine_chosen;
    FS_ReqLine& q = fsValue->u.mReqLine;
    SipRtn rc = sMethodIn(fn, "fsRL->mMethod.u.mExtMethod", r.mMethod, r.bit_mask, r.mExt, slist,
                          &q.mMethod);
    if (rc == sipRtn_OK) rc = sipMsgSipUri2FS_AddrSpec(&r.mUri, slist, &q.mAddrSpec);
    if (rc == sipRtn_OK) {
      rc = sipMsgStr2FS_Str(kSipVersion, sizeof(kSipVersion), slist, &q.mSipVersion);
    }
    return rc;
  }
  if (sipValue->choice == SipStartLineValue_mResponse_chosen) {
    const SipResponseLine& r = sipValue->u.mResponse;
    if (fsValue->choice != FS_StartLineValue_mStatusLine_chosen) {
      memset(&fsValue->u.mStatusLine, 0, sizeof(fsValue->u.mStatusLine));
    }
    fsValue->choice = FS_StartLineValue_mStatusLine_chosen;
    FS_StatusLine& s = fsValue->u.mStatusLine;
    SipRtn rc = sipMsgStr2FS_Str(kSipVersion, sizeof(kSipVersion), slist, &s.mSipVersion);
    if (rc != sipRtn_OK) return rc;
    s.mStatusCode = r.mStatusCode;
    if (r.mReason[0] == '\0') {
      s.bit_mask &= static_cast<uint8_t>(~FS_StatusLine_mReasonPhrase_present);
      return sipRtn_OK;
    }
    s.bit_mask |= FS_StatusLine_mReasonPhrase_present;
    return sipMsgStr2FS_Str(r.mReason, sizeof(r.mReason), slist, &s.mReasonPhrase);
  }
  SIP_CNVT_MIN("%s : unknown choice(%u)", fn, sipValue->choice);
  return sipRtn_UnknownType;
}

// ---------------------------------------------------------------------------
// CSeq and RAck.

SipRtn sipMsgFS_CSeqValue2SipCSeqValue(const FS_CSeqValue* fsValue, SipCSeqValue* p) {
  p->mCount = fsValue->mNumber;
  return sMethodOut("sipMsgFS_CSeqValue2SipCSeqValue", fsValue->mMethod, &p->mMethod,
                    &p->bit_mask, p->mExt);
}

SipRtn sipMsgSipCSeqValue2FS_CSeqValue(const SipCSeqValue* sipValue, char* slist,
                                       FS_CSeqValue* fsValue) {
  fsValue->mNumber = sipValue->mCount;
  return sMethodIn("sipMsgSipCSeqValue2FS_CSeqValue", "fsValue->mMethod.u.mExtMethod",
                   sipValue->mMethod, sipValue->bit_mask, sipValue->mExt, slist,
                   &fsValue->mMethod);
}

SipRtn sipMsgFS_RAckValue2SipRAckValue(const FS_RAckValue* fsValue, SipRAckValue* p) {
  p->mRSeq = fsValue->mRSeq;
  p->mCSeq = fsValue->mCSeq;
  return sipMsgFS_Method2SipMethod(&fsValue->mMethod, &p->mMethod);
}

SipRtn sipMsgSipRAckValue2FS_RAckValue(const SipRAckValue* sipValue, char* /*slist*/,
                                       FS_RAckValue* fsValue) {
  fsValue->mRSeq = sipValue->mRSeq;
  fsValue->mCSeq = sipValue->mCSeq;
  return sipMsgSipMethod2FS_Method(sipValue->mMethod, &fsValue->mMethod);
}

// ---------------------------------------------------------------------------
// Content-Type.

SipRtn sipMsgFS_ContTypeValue2SipContTypeValue(const FS_ContTypeValue* fsValue,
                                               SipContTypeValue* p) {
  static const char* const fn = "sipMsgFS_ContTypeValue2SipContTypeValue";
  SipRtn rc = sipMsgCnvtStrOut(fn, "type", fsValue->mType, p->mType, sizeof(p->mType));
  if (rc != sipRtn_OK) return rc;
  return sipMsgCnvtStrOut(fn, "subtype", fsValue->mSubType, p->mSubType, sizeof(p->mSubType));
}

SipRtn sipMsgSipContTypeValue2FS_ContTypeValue(const SipContTypeValue* sipValue, char* slist,
                                               FS_ContTypeValue* fsValue) {
  SipRtn rc = sipMsgStr2FS_Str(sipValue->mType, sizeof(sipValue->mType), slist, &fsValue->mType);
  if (rc != sipRtn_OK) return rc;
  return sipMsgStr2FS_Str(sipValue->mSubType, sizeof(sipValue->mSubType), slist,
                          &fsValue->mSubType);
}
