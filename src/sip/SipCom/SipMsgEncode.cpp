// Message encoding straight from the stored raw values, and the three URI
// encoders (header value, Request-URI, canonical).
#include <cstdio>
#include <cstring>

#include "ApGlb.h"
#include "GenErr.h"
#include "GenSList.h"
#include "SipMsgApi.h"
#include "SipMsgCnvt.h"
#include "SipMsgLog.h"
#include "SipMsgParser.h"

namespace {

// Writer into the caller's buffer that keeps what it wrote NUL-terminated
// strictly below the end. Pieces are copied, not formatted (a message is
// written for every send): a stored text goes up to its length or its
// first NUL, whichever comes first. The NUL is written when the writer
// stops (full, or finish()), not after every piece: every piece is checked
// to leave room for it.
struct EncOut {
  char* mBuf;
  xui32 mLen;
  xui32 mUsed = 0;
  bool mFull = false;
  bool mWrote = false;  // a piece went in (a NUL is owed at mUsed)

  void add(const char* p, size_t n) {
    if (mFull) return;
    if (static_cast<xui64>(mUsed) + n >= mLen) {
      stop();
      return;
    }
    memcpy(mBuf + mUsed, p, n);
    mUsed += static_cast<xui32>(n);
    mWrote = true;
  }
  // A null text reads as printf would print it.
  void name(const char* s) {
    if (s == nullptr) s = "(null)";
    add(s, strlen(s));
  }
  void text(const void* s, xui32 len) {
    if (s == nullptr) {
      if (len >= 6) lit("(null)");
      return;
    }
    add(static_cast<const char*>(s), strnlen(static_cast<const char*>(s), len));
  }
  // A literal of known size: inlined, the copy has a constant length and
  // needs no library call.
  template <size_t N>
  void lit(const char (&s)[N]) {
    add(s, N - 1);
  }
  void stop() {
    mFull = true;
    finish();
  }
  void finish() {
    if (mWrote) mBuf[mUsed] = '\0';
  }
};

// Names that keep one line per value even when the header is a comma list:
// Via, v, Contact, m, Route, Record-Route (exact bytes; len is the name's).
bool sOneLinePerValue(const char* name, size_t len) {
  switch (len) {
    case 1: return name[0] == 'v' || name[0] == 'm';
    case 3: return memcmp(name, "Via", 3) == 0;
    case 5: return memcmp(name, "Route", 5) == 0;
    case 7: return memcmp(name, "Contact", 7) == 0;
    case 12: return memcmp(name, "Record-Route", 12) == 0;
    default: return false;
  }
}

xui16 sClamp16(xui32 len) { return len > 0xFFFF ? 0xFFFF : static_cast<xui16>(len); }

}  // namespace

SipRtn SipMsg::mEncode(ApGlb* /*ap*/, char* encBuff, xui32 encBuffLen, xui32* encMsgLen) {
  static const char* const kFn = "mEncode";
  SipMsgFactory* f = SipMsgFactory::sFactory;
  if (f == nullptr) {
    SIP_MSG_MIN("mEncode] pFactory is NULL");
    return sipRtn_InternalErr;
  }
  GenTrie* table = f->mGetHeaderTable();
  if (table == nullptr) {
    SIP_MSG_MIN("mEncode] pHeaderTable is NULL");
    return sipRtn_InternalErr;
  }
  SipMsgHeader* start = nullptr;
  if (mHeaderUId->mFind(sipMsgPDU_StartLine, &start, nullptr) != uTrue || start->mCount == 0) {
    SIP_MSG_MIN("<%s> : This message(%u) have no startline", kFn, static_cast<xui32>(mId));
    return sipRtn_InvalidMsg;
  }
  EncOut out{encBuff, encBuffLen};
  out.text(start->mHead->mValue.mValue, start->mHead->mValue.mLength);
  out.lit("\r\n");
  for (xui32 i = 0; i < mUsedHeaderNum && !out.mFull; ++i) {
    if (mUsedHeader[i] == sipMsgPDU_StartLine) continue;
    SipMsgHeader* hdr = nullptr;
    if (mHeaderUId->mFind(static_cast<xi32>(mUsedHeader[i]), &hdr, nullptr) != uTrue) {
      SIP_MSG_DEB0("<%s> : Find Header(%u) fail.Maybe deleted err(%s)", kFn, mUsedHeader[i], errorData.string);
      continue;
    }
    SIP_MSG_DEB3("[MSG DEBUG] Header(%s) Count(%u) index(%u)", hdr->mHeader, hdr->mCount, mUsedHeader[i]);
    if (hdr->mCount == 0) continue;
    // A null name prints as printf would print it.
    const char* name = hdr->mHeader != nullptr ? hdr->mHeader : "(null)";
    const size_t nameLen = strlen(name);
    // One value is written alike joined or not: only a header with more
    // values asks its key whether they share a line. (Keys are never
    // removed from the registry, so a stored header always has one.)
    bool joined = false;
    if (hdr->mCount > 1) {
      void* val = nullptr;
      xui32 valLen = 0;
      if (table->mFind(hdr->mTrieID, &val, &valLen) != uTrue || valLen != sizeof(SipMsgHeaderKey)) {
        SIP_MSG_DEB3("mEncode] Not Registered Header:%s", hdr->mHeader);
        return sipRtn_InternalErr;
      }
      joined = static_cast<SipMsgHeaderKey*>(val)->mIsMValue == uTrue && !sOneLinePerValue(name, nameLen);
    }
    bool first = true;
    for (SipMsgHdrValueCons* c = hdr->mHead; c != nullptr; c = c->mNext) {
      if (!joined || first) {
        out.add(name, nameLen);
        out.lit(": ");
      } else {
        out.lit(", ");
      }
      out.text(c->mValue.mValue, c->mValue.mLength);
      if (!joined) out.lit("\r\n");
      first = false;
    }
    if (joined) out.lit("\r\n");
  }
  for (FS_ExtHdrList_* e = mExtHdrList; e != nullptr && !out.mFull; e = e->next) {
    out.name(e->value.mHdrName);
    if (e->value.bit_mask & FS_ExtHdr_mHdrValue_present) {
      out.lit(": ");
      out.text(e->value.mHdrValue.value, e->value.mHdrValue.length);
      out.lit("\r\n");
    } else {
      out.lit(":\r\n");
    }
  }
  out.lit("\r\n");
  if (!out.mFull) out.finish();
  if (out.mFull) {
    SIP_MSG_MIN("%s :  encoded message over encBuffLen(%u)", kFn, encBuffLen);
    return sipRtn_BuffOverflow;
  }
  xui32 total = out.mUsed;
  if (mBody.mValue != nullptr && mBody.mLength != 0) {
    if (mBody.mLength > encBuffLen - out.mUsed) {
      SIP_MSG_MIN("<%s> : not enough buffer encBuffLen(%u). hdrLen(%u) bodyLen(%u)", kFn, encBuffLen, out.mUsed,
                  mBody.mLength);
      return sipRtn_BuffOverflow;
    }
    memcpy(encBuff + out.mUsed, mBody.mValue, mBody.mLength);
    total += mBody.mLength;
  }
  *encMsgLen = total;
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mEncode(SipMsgId id, char* encBuff, xui32 encBuffLen, xui32* encMsgLen) {
  static const char* const kFn = "mEncode";
  if (id == 0) return sipMsgNull(kFn, "id");
  if (encBuff == nullptr) return sipMsgNull(kFn, "encBuff");
  if (encBuffLen == 0) return sipMsgNull(kFn, "encBuffLen");
  if (encMsgLen == nullptr) return sipMsgNull(kFn, "encMsgLen");
  SipMsg* msg = nullptr;
  if (mFindMsg(id, &msg) != sipRtn_OK) {
    SIP_MSG_MIN("mEncode : Not found message(%u) err(%s)", static_cast<xui32>(id), errorData.string);
    return sipRtn_BadArg;
  }
  return msg->mEncode(mApGlb, encBuff, encBuffLen, encMsgLen);
}

// ---------------------------------------------------------------------------
// URIs.

SipRtn SipMsgFactory::mEncodeUri(const char* fn, const SipUri* pUri, bool reqUri, char* encBuff, xui32 encBuffLen,
                                 xui32* encMsgLen) {
  if (pUri == nullptr) return sipMsgNull(fn, "pUri");
  if (encBuff == nullptr) return sipMsgNull(fn, "encBuff");
  if (encBuffLen == 0) return sipMsgNull(fn, "encBuffLen");
  if (encMsgLen == nullptr) return sipMsgNull(fn, "encMsgLen");
  if (mApGlb == nullptr) return sipMsgNull(fn, "mApGlb", sipRtn_InternalErr);
  mCleanScratch();
  FS_Uri* fsUri = static_cast<FS_Uri*>(genSlistNextPtr(mSList, sizeof(FS_Uri)));
  if (fsUri == nullptr) {
    SIP_MSG_MIN("%s : memory allocate fail. err(%s)", fn, errorData.string);
    return sipRtn_InternalErr;
  }
  memset(static_cast<void*>(fsUri), 0, sizeof(FS_Uri));
  SipRtn rtn = reqUri ? sipMsgReqUri2FS_Uri(pUri, mSList, fsUri, uFalse)
                      : sipMsgSipUri2FS_Uri(pUri, mSList, fsUri, uFalse);
  if (rtn != sipRtn_OK) {
    SIP_MSG_MIN("%s : %s() fail. err(%u)", fn, reqUri ? "sipMsgReqUri2FS_Uri" : "sipMsgSipUri2FS_Uri",
                static_cast<xui32>(rtn));
    return rtn;
  }
  char* enc = encBuff;
  xui16 used = 0;
  // A longer buffer is used up to what a 16-bit count reaches, never cut.
  if (apGlbEncode(mApGlb, FS_Uri_PDU, fsUri, &enc, &used, sClamp16(encBuffLen)) != uTrue) {
    SIP_MSG_MIN("%s : SipMsgParser error(%u:%s)", fn, mApGlb->mErrNo, mApGlb->mErrMsg);
    return sipRtn_BuffOverflow;
  }
  sipMsgTraceTree(mApGlb, FS_Uri_PDU, fsUri, fn);
  *encMsgLen = used;
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mEncodeSipUri2Canonical(const SipUri* pUri, char* encBuff, xui32 encBuffLen,
                                               xui32* encMsgLen, Boolean isPort) {
  if (pUri == nullptr) return sipMsgNull("mEncodeSipUri2Canonical", "pUri");
  SipUri copy = *pUri;
  copy.mDisplayName[0] = '\0';
  copy.bit_mask = 0;
  if (isPort != uTrue) copy.mAddress.mPort = 0;
  return mEncodeUri("mEncodeSipUri", &copy, false, encBuff, encBuffLen, encMsgLen);
}

SipRtn sipMsgEncode(SipMsgId id, char* encBuff, xui32 encBuffLen, xui32* encMsgLen) {
  return sipMsgApiCall("sipMsgEncode", [&](SipMsgFactory* f) { return f->mEncode(id, encBuff, encBuffLen, encMsgLen); });
}

SipRtn sipMsgEncodeSipUri(const SipUri* pUri, char* encBuff, xui32 encBuffLen, xui32* encMsgLen) {
  return sipMsgApiCall("sipMsgEncodeSipUri", [&](SipMsgFactory* f) {
    return f->mEncodeUri("mEncodeSipUri", pUri, false, encBuff, encBuffLen, encMsgLen);
  });
}

SipRtn sipMsgEncodeSipUri2ReqUri(const SipUri* pUri, char* encBuff, xui32 encBuffLen, xui32* encMsgLen) {
  return sipMsgApiCall("sipMsgEncodeSipUri2ReqUri", [&](SipMsgFactory* f) {
    return f->mEncodeUri("mEncodeSipUri2ReqUri", pUri, true, encBuff, encBuffLen, encMsgLen);
  });
}

SipRtn sipMsgEncodeSipUri2Canonical(const SipUri* pUri, char* encBuff, xui32 encBuffLen, xui32* encMsgLen,
                                    Boolean isPort) {
  return sipMsgApiCall("sipMsgEncodeSipUri2Canonical", [&](SipMsgFactory* f) {
    return f->mEncodeSipUri2Canonical(pUri, encBuff, encBuffLen, encMsgLen, isPort);
  });
}

SipRtn sipMsgEncodeSipUri2Canonical(const char* pUri, char* encBuff, xui32 encBuffLen, xui32* encMsgLen,
                                    Boolean isPort) {
  if (pUri == nullptr) {
    SIP_MSG_MIN("<%s> : invalid input. pUri is null", "sipMsgEncodeSipUri2Canonical");
    return sipRtn_BadArg;
  }
  return sipMsgApiCall("sipMsgEncodeSipUri2Canonical", [&](SipMsgFactory* f) {
    SipUri uri;
    SipRtn rtn = f->mDecode2SipUri(pUri, static_cast<xui32>(strlen(pUri)), &uri);
    if (rtn != sipRtn_OK) return rtn;
    return f->mEncodeSipUri2Canonical(&uri, encBuff, encBuffLen, encMsgLen, isPort);
  });
}
