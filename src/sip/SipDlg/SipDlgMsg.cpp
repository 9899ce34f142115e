// Header readers of the dialog layer.
#include "SipDlgMsg.h"

#include <cstdio>
#include <cstring>

#include "SipDlgCtx.h"
#include "SipDlgUtil.h"
#include "SipMsgApi.h"
#include "SipMsgPrint.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipDlgMsg";

// Room for a URI the encoder writes from a flat record (every text field of
// SipUri together stays well below it).
constexpr xui32 kUriTextLen = 1024;

// Logs the failed read with the calling function's name and returns the same result unchanged, so
// each reader can write "return sReadFailed(...)" as its error path.
SipRtn sReadFailed(const char* fn, SipMsgPDU pdu, SipMsgId msgId, SipRtn rtn) {
  SIP_DLG_MIN(kSrc, "<%s> get %s from msg(%u) fail. err(%u:%s)", fn, STR_SipMsgPDU(pdu),
              static_cast<unsigned>(msgId), rtn, STR_SipRtn(rtn));
  return rtn;
}

// A typed value of the first header of its kind.
template <class T>
SipRtn sGetValue(const char* fn, SipMsgId msgId, SipMsgPDU pdu, T* value, xui32 idx = 0) {
  // Zeroing the whole record first means any field the read leaves unset, such as presence bits in
  // bit_mask, reads as zero rather than stack garbage.
  memset(static_cast<void*>(value), 0, sizeof(T));
  SipRtn rtn = sipMsgGetValue(msgId, pdu, value, sizeof(T), idx);
  if (rtn != sipRtn_OK) return sReadFailed(fn, pdu, msgId, rtn);
  return sipRtn_OK;
}

// Shared by the From and To readers. The URI and tag outputs are each optional: a null pointer or
// a zero length skips that output. Nothing is written when the header read fails.
SipRtn sGetFromTo(const char* fn, SipMsgId msgId, SipMsgPDU pdu, char* uri, xui32 uriLen, char* tag,
                  xui32 tagLen) {
  SipFromTo v;
  SipRtn rtn = sGetValue(fn, msgId, pdu, &v);
  if (rtn != sipRtn_OK) return rtn;
  // The URI goes out as header-value text built by sipDlgUtilMakeStr. This is not the Request-URI
  // form that the Contact and Request-URI readers produce.
  if (uri != nullptr && uriLen != 0) sipCopyText(uri, uriLen, sipDlgUtilMakeStr(&v.mUri));
  if (tag != nullptr && tagLen != 0) {
    // The tag is copied only when its presence bit is set. A header without a tag gives an empty
    // text, so the caller's buffer never keeps an old value.
    if ((v.bit_mask & SipFromTo_tag_present) != 0)
      sipCopyText(tag, tagLen, v.mTag, sizeof(v.mTag));
    else
      tag[0] = '\0';
  }
  return sipRtn_OK;
}

// The URI in Request-URI form into uri.
SipRtn sReqUriForm(const char* fn, const SipUri* src, char* uri, xui32 uriLen) {
  // Local buffer for the encoder's output. It is terminated here before being copied, cut to
  // uriLen, into the caller's buffer.
  char text[kUriTextLen];
  xui32 len = 0;
  SipRtn rtn = sipMsgEncodeSipUri2ReqUri(src, text, sizeof(text), &len);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : make request-uri form. fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
    return rtn;
  }
  // Clamps the reported length so the terminator stays inside text. For example, a reported length
  // of 1024 becomes 1023 and the last byte is overwritten with the terminator.
  if (len >= sizeof(text)) len = sizeof(text) - 1;
  text[len] = '\0';
  sipCopyText(uri, uriLen, text);
  return sipRtn_OK;
}

SipRtn sGetUriList(const char* fn, SipMsgId msgId, SipMsgPDU pdu, SipDlgURI* uris, xui32* uriNum, xui32 maxUri) {
  const bool isRecRoute = pdu == sipMsgPDU_RecRoute;
  // Both outputs are needed, because entries and count are written together.
  if (uris == nullptr || uriNum == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, uris == nullptr ? "uris" : "uriNum");
    return sipRtn_BadArg;
  }
  xui32 count = 0;
  SipRtn rtn = sipMsgGetValueCount(msgId, pdu, &count);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> get %s's count from msg(%u) fail. err(%u:%s)", fn, STR_SipMsgPDU(pdu),
                static_cast<unsigned>(msgId), rtn, STR_SipRtn(rtn));
    return rtn;
  }
  // The count is checked before any entry is read. On overflow neither the list nor *uriNum is
  // touched; for example, count 5 with maxUri 4 gives sipRtn_ResourceLimit and leaves the caller's
  // data as it was.
  if (count > maxUri) {
    if (isRecRoute)
      SIP_DLG_MIN(kSrc, "<%s>  Record-Route number(%u) is over max number(%u)", fn, count, maxUri);
    else
      SIP_DLG_MIN(kSrc, "<%s> too many %s's number(%u) maxUri(%u)", fn, STR_SipMsgPDU(pdu), count, maxUri);
    return sipRtn_ResourceLimit;
  }
  *uriNum = 0;
  if (isRecRoute)
    SIP_DLG_DEB3(kSrc, "<%s> : Record-Route number(%u)", fn, count);
  else
    SIP_DLG_DEB3(kSrc, "<%s> : Route number(%u)", fn, count);
  // *uriNum grows only after each successful copy. If value i fails, the caller keeps entries
  // 0..i-1 with *uriNum equal to i. A message without the header gives count 0 and an empty list.
  for (xui32 i = 0; i < count; ++i) {
    SipUri v;
    memset(static_cast<void*>(&v), 0, sizeof(v));
    rtn = sipMsgGetValue(msgId, pdu, &v, sizeof(v), i);
    if (rtn != sipRtn_OK) {
      SIP_DLG_MIN(kSrc, "<%s> get %s's %uth from msgId(%u) fail. err(%u:%s)", fn, STR_SipMsgPDU(pdu), i,
                  static_cast<unsigned>(msgId), rtn, STR_SipRtn(rtn));
      return rtn;
    }
    // Each URI becomes header-value text copied into the next entry, which is taken to be
    // SIP_DLG_URI_LEN wide.
    sipCopyText(uris[*uriNum], SIP_DLG_URI_LEN, sipDlgUtilMakeStr(&v));
    ++*uriNum;
  }
  return sipRtn_OK;
}

}  // namespace

SipRtn sipDlgMsgGetFrom(SipMsgId msgId, char* uri, xui32 uriLen, char* tag, xui32 tagLen) {
  return sGetFromTo("sipDlgMsgGetFrom", msgId, sipMsgPDU_From, uri, uriLen, tag, tagLen);
}

SipRtn sipDlgMsgGetTo(SipMsgId msgId, char* uri, xui32 uriLen, char* tag, xui32 tagLen) {
  return sGetFromTo("sipDlgMsgGetTo", msgId, sipMsgPDU_To, uri, uriLen, tag, tagLen);
}

// The typed Call-ID read refuses values above 128 characters; the raw value
// is read instead and cut to the caller's field, so that a long Call-ID
// still names its dialog.
SipRtn sipDlgMsgGetCallID(SipMsgId msgId, char* callID, xui32 callIDLen) {
  // Starts empty so that a successful read returning no value still gives an empty Call-ID.
  SipMsgHdrValue v = {nullptr, 0};
  SipRtn rtn = sipMsgGetHdrValue(msgId, sipMsgPDU2HeaderName(sipMsgPDU_CallId), &v, 0);
  if (rtn != sipRtn_OK) return sReadFailed("sipDlgMsgGetCallID", sipMsgPDU_CallId, msgId, rtn);
  if (callID != nullptr && callIDLen != 0) {
    xui32 n = v.mValue == nullptr ? 0 : v.mLength;
    // callIDLen is known to be non-zero here, so callIDLen - 1 cannot wrap. For example, a
    // 200-character value with callIDLen 129 copies 128 bytes plus the terminator.
    if (n > callIDLen - 1) n = callIDLen - 1;
    if (n > 0) memcpy(callID, v.mValue, n);
    callID[n] = '\0';
  }
  return sipRtn_OK;
}

SipRtn sipDlgMsgGetContact(SipMsgId msgId, char* uri, xui32 uriLen) {
  static const char* const fn = "sipDlgMsgGetContact";
  if (uri == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, "uri");
    return sipRtn_BadArg;
  }
  SipContactValue v;
  SipRtn rtn = sGetValue(fn, msgId, sipMsgPDU_Contact, &v);
  if (rtn != sipRtn_OK) return rtn;
  return sReqUriForm(fn, &v.mUri, uri, uriLen);
}

SipRtn sipDlgMsgGetCSeq(SipMsgId msgId, xui32* pCSeq) {
  SipCSeqValue v;
  SipRtn rtn = sGetValue("sipDlgMsgGetCSeq", msgId, sipMsgPDU_CSeq, &v);
  if (rtn != sipRtn_OK) return rtn;
  if (pCSeq != nullptr) *pCSeq = v.mCount;
  return sipRtn_OK;
}

SipRtn sipDlgMsgGetReqURI(SipMsgId msgId, char* uri, xui32 uriLen) {
  static const char* const fn = "sipDlgMsgGetReqURI";
  SipStartLineValue v;
  SipRtn rtn = sGetValue(fn, msgId, sipMsgPDU_StartLine, &v);
  if (rtn != sipRtn_OK) return rtn;
  // Only a request start line carries a Request-URI. A response is logged with its printed start
  // line and refused.
  if (v.choice != SipStartLineValue_mRequest_chosen) {
    SIP_DLG_MIN(kSrc, "<%s> msgId(%u) is not request. %s", fn, static_cast<unsigned>(msgId),
                STR_SipMsgPDUValue(sipMsgPDU_StartLine, &v, sizeof(v), nullptr, 0));
    return sipRtn_BadArg;
  }
  // With no output buffer the call still succeeds, which lets a caller use it just to test whether
  // the message is a request.
  if (uri == nullptr || uriLen == 0) return sipRtn_OK;
  return sReqUriForm(fn, &v.u.mRequest.mUri, uri, uriLen);
}

SipRtn sipDlgMsgGetRecRouteURI(SipMsgId msgId, SipDlgURI* uris, xui32* uriNum, xui32 maxUri) {
  return sGetUriList("sipDlgMsgGetRecRouteURI", msgId, sipMsgPDU_RecRoute, uris, uriNum, maxUri);
}

SipRtn sipDlgMsgGetRoute(SipMsgId msgId, SipDlgURI* uris, xui32* uriNum, xui32 maxUri) {
  return sGetUriList("sipDlgMsgGetRoute", msgId, sipMsgPDU_Route, uris, uriNum, maxUri);
}

// Maps a failure status code to how much of the dialog it ends. Codes in neither list, including
// successes and provisional codes, affect only the transaction.
SipDlgTrsImpact sipDlgMsgGetImpact(xui16 respCode) {
  switch (respCode) {
    case 404: case 410: case 416: case 482: case 483: case 484: case 485: case 502: case 604:
      return sipDlgTrsImpact_Dialog;
    case 405: case 480: case 481: case 489: case 501:
      return sipDlgTrsImpact_Usage;
    default:
      return sipDlgTrsImpact_Transaction;
  }
}

SipRtn sipDlgMsgIsRequire(SipMsgId msgId, const char* extTag) {
  static const char* const fn = "sipDlgMsgIsRequire";
  static const char* const kRequire = "Require";
  if (extTag == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : extTag is null.", fn);
    return sipRtn_BadArg;
  }
  xui32 count = 0;
  SipRtn rtn = sipMsgGetHdrValueCount(msgId, kRequire, &count);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : get header(%s) count fail. err(%u:%s)", fn, kRequire, rtn, STR_SipRtn(rtn));
    return rtn;
  }
  const size_t tagLen = strlen(extTag);
  for (xui32 i = 0; i < count; ++i) {
    SipMsgHdrValue v = {nullptr, 0};
    rtn = sipMsgGetHdrValue(msgId, kRequire, &v, i);
    if (rtn != sipRtn_OK) {
      SIP_DLG_MIN(kSrc, "<%s> : get header(%s) value idx(%u) fail.err(%u:%s)", fn, kRequire, i, rtn,
                  STR_SipRtn(rtn));
      // An unreadable value is logged and skipped, and the search goes on. Such a value alone
      // cannot make the result sipRtn_NotExist early.
      continue;
    }
    // Comparing lengths first keeps memcmp within the stored value. For example, extTag "100rel"
    // matches only a value exactly six bytes long, and never "100rel " or "100REL".
    if (v.mValue != nullptr && v.mLength == tagLen && memcmp(v.mValue, extTag, tagLen) == 0) {
      SIP_DLG_DEB3(kSrc, "<%s> : msgID(%u) require(%s) OK", fn, static_cast<unsigned>(msgId), extTag);
      return sipRtn_OK;
    }
  }
  SIP_DLG_DEB3(kSrc, "<%s> : msgID(%u) require(%s) not exist", fn, static_cast<unsigned>(msgId), extTag);
  return sipRtn_NotExist;
}

void sipDlgMsgTrace(SipMsgId msgId, char* buff, xui32 buffLen) {
  static const char* const fn = "sipDlgMsgTrace";
  if (buff == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, "buff");
    return;
  }
  // A zero-length buffer has no room even for a terminator, so it is left unwritten.
  if (buffLen == 0) return;
  buff[0] = '\0';
  xui32 len = 0;
  SipRtn rtn = sipMsgEncode(msgId, buff, buffLen, &len);
  if (rtn != sipRtn_OK) {
    // Cleared again after a failed encode, because the encoder may have written part of the
    // message.
    buff[0] = '\0';
    SIP_DLG_MIN(kSrc, "<%s> : encode msg(%lu) fail. err(%u:%s)", fn, static_cast<unsigned long>(msgId), rtn,
                STR_SipRtn(rtn));
    return;
  }
  // A body may fill the buffer to its last byte without terminator.
  buff[len < buffLen ? len : buffLen - 1] = '\0';
}

const char* STR_SipDlgTrsImpact(SipDlgTrsImpact impact) {
  switch (impact) {
    case sipDlgTrsImpact_Transaction: return "sipDlgTrsImpact_Transaction";
    case sipDlgTrsImpact_Usage: return "sipDlgTrsImpact_Usage";
    case sipDlgTrsImpact_Dialog: return "sipDlgTrsImpact_Dialog";
  }
  // The buffer is shared by every call, so a later unknown value overwrites the text an earlier
  // call returned.
  static char sBuf[32];
  snprintf(sBuf, sizeof(sBuf), "unknown(%u)", static_cast<unsigned>(impact));
  return sBuf;
}

void sipDlgMsgDropKept(SipMsgId msgId) {
  SipMsgType type = sipMsgType_Request;
  // The type read serves only as an existence check. msgId 0, or an id whose type can no longer be
  // read, is left alone; otherwise the stored message is deleted.
  if (msgId != 0 && sipMsgGetMsgType(msgId, &type) == sipRtn_OK) {
    SIP_DLG_DEB0(kSrc, "<%s> : msg(%lu) was not sent. deleted", "sipDlgMsgDropKept", static_cast<unsigned long>(msgId));
    sipMsgDelete(msgId);
  }
}
