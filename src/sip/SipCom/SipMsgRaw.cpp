// Raw header access by name or key index, and the body.
#include <cstring>

#include "GenErr.h"
#include "GenSList.h"
#include "SipMsgApi.h"
#include "SipMsgLog.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Logs a zero-valued argument, an id or a length, and reports sipRtn_InvalParam.
SipRtn sZero(const char* fn, const char* what) {
  SIP_MSG_MIN("%s : Invalid input. %s is null.", fn, what);
  return sipRtn_InvalParam;
}

// Only space and tab count as the whitespace that makes CR LF a fold.
bool sIsWsp(char c) { return c == ' ' || c == '\t'; }

// The first CR or LF of the len bytes at text from `from` on, or len.
// Every value written passes here and nearly none holds a line break:
// sixteen bytes are tested at a time, all within the value (the last
// sixteen overlap the ones before); a value shorter than sixteen bytes is
// tested byte by byte.
xui32 sNextBreak(const char* text, xui32 from, xui32 len) {
#if defined(__SSE2__)
  // Needs from <= len; from == len falls through to the byte loop, which returns len at once.
  if (len - from >= 16) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    xui32 i = from;
    for (;;) {
      // Each unaligned load covers bytes i to i + 15, and i never exceeds len - 16, so no read
      // leaves the value.
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      // Bit k of mask is set when byte i + k is CR or LF.
      const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, lf)));
      // The lowest set bit is the first break in the block; bytes overlapped from the block before
      // were already clear, so it is also the first break at or after from.
      if (mask != 0) return i + static_cast<xui32>(__builtin_ctz(static_cast<unsigned>(mask)));
      if (i == len - 16) return len;
      // Advance a full block while one more fits, else step back to len - 16. Example: from 0 and
      // len 40 test bytes 0-15, then 16-31, then 24-39, and return 40.
      i = len - i >= 32 ? i + 16 : len - 16;
    }
  }
#endif
  // Short spans, and builds without SSE2, scan byte by byte.
  xui32 i = from;
  while (i < len && text[i] != '\r' && text[i] != '\n') ++i;
  return i;
}

// The message of id, or sipRtn_BadArg after the caller's line.
SipRtn sFind(SipMsgFactory* f, SipMsgId id, SipMsg** msg) { return f->mFindMsg(id, msg); }

// Key index of a name (hdrIdx 0) or hdrIdx itself.
SipRtn sKeyIndex(SipMsgFactory* f, const char* header, xui32 hdrIdx, xui32* index) {
  // A nonzero hdrIdx is used as the key index as it stands; the name is not looked up.
  if (hdrIdx != 0) {
    *index = hdrIdx;
    return sipRtn_OK;
  }
  SipMsgHeaderKey* key = nullptr;
  SipRtn rtn = sipMsgUtilHeaderToKey(f->mHeaderTable, header, &key);
  // On failure *index is left unchanged.
  if (rtn == sipRtn_OK) *index = key->mIndex;
  return rtn;
}

// The idx-th cell of a header, or null when idx is not below the count.
SipMsgHdrValueCons* sCell(SipMsgHeader* hdr, xui32 idx) {
  // idx counts from 0; the walk also stops early if the list ends before the count says.
  if (idx >= hdr->mCount) return nullptr;
  SipMsgHdrValueCons* c = hdr->mHead;
  for (xui32 i = 0; i < idx && c != nullptr; ++i) c = c->mNext;
  return c;
}

}  // namespace

// Accepts a CR only as CR LF followed by space or tab; a lone LF, or a CR without LF, fails.
// Example: a, CR, LF, space, b (len 5) passes, the fold at 1 being skipped to 4; a, CR, LF (len 3)
// fails at offset 1, as 1 + 2 is not below 3. Length 0 passes.
SipRtn sipMsgCheckLineBreaks(const char* fn, const char* text, xui32 len) {
  xui32 i = 0;
  while (i < len) {
    i = sNextBreak(text, i, len);
    if (i >= len) break;
    if (text[i] == '\r' && i + 2 < len && text[i + 1] == '\n' && sIsWsp(text[i + 2])) {
      i += 3;
      continue;
    }
    SIP_MSG_MIN("%s : CR or LF outside a fold at offset(%u)", fn, i);
    return sipRtn_InvalParam;
  }
  return sipRtn_OK;
}

// Restamps the stored header, if any, with sipMsgNextStamp, then clears the cache bits of the
// kinds whose values this message caches; other keys only get the new stamp.
void SipMsg::mDropCache(xui32 keyIdx) {
  SipMsgHeader* hdr = mStoredHeader(keyIdx);
  if (hdr != nullptr) hdr->mStamp = sipMsgNextStamp();
  switch (keyIdx) {
    case sipMsgPDU_StartLine:
      mGetTypeCache &= ~(SIP_MSG_CACHE_START | SIP_MSG_CACHE_MSGTYPE | SIP_MSG_CACHE_METHOD);
      break;
    case sipMsgPDU_To:
      mGetTypeCache &= ~SIP_MSG_CACHE_TO;
      break;
    case sipMsgPDU_From:
      mGetTypeCache &= ~SIP_MSG_CACHE_FROM;
      break;
    case sipMsgPDU_CSeq:
      // CSeq also clears the method bit, as the start line does.
      mGetTypeCache &= ~(SIP_MSG_CACHE_METHOD | SIP_MSG_CACHE_CSEQ);
      break;
    case sipMsgPDU_Via:
      mGetTypeCache &= ~SIP_MSG_CACHE_VIA;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Factory methods.

SipRtn SipMsgFactory::mGetHdrValue(SipMsgId id, const char* header, SipMsgHdrValue* pValue, xui32 idx,
                                   xui32 hdrIdx) {
  static const char* const kFn = "mGetHdrValue";
  // Arguments are checked before the message lookup, so bad input fails the same way for any id.
  if (id == 0) return sZero(kFn, "id");
  if (header == nullptr) return sipMsgNull(kFn, "header");
  if (pValue == nullptr) return sipMsgNull(kFn, "pValue");
  SIP_MSG_DEB3("mGetHdrValue : msgID(%u) header(%s) idx(%u)", static_cast<xui32>(id), header, idx);
  SipMsg* msg = nullptr;
  // An unknown id gives sipRtn_BadArg; sipRtn_NotExist is kept for a header the message lacks.
  if (sFind(this, id, &msg) != sipRtn_OK) {
    SIP_MSG_MIN("mGetHdrValue : not found messageID(%u)", static_cast<xui32>(id));
    return sipRtn_BadArg;
  }
  xui32 index = 0;
  SipRtn rtn = sKeyIndex(this, header, hdrIdx, &index);
  if (rtn != sipRtn_OK) {
    SIP_MSG_MIN("mGetHdrValue : Header(%s) to key fail", header);
    return rtn;
  }
  SipMsgHeader* hdr = nullptr;
  if ((hdr = msg->mStoredHeader(index)) == nullptr) {
    SIP_MSG_DEB0("mGetHdrValue : message(%u) have no header(%s) key(%u)", static_cast<xui32>(id), header, index);
    return sipRtn_NotExist;
  }
  // An idx at or past the count gives sipRtn_BadArg. On success only the descriptor is copied:
  // pValue points into the message's own text.
  SipMsgHdrValueCons* c = sCell(hdr, idx);
  if (c == nullptr) {
    SIP_MSG_INFO("mGetHdrValue : request header(%s) index(%u) is over counter(%u)", header, idx, hdr->mCount);
    return sipRtn_BadArg;
  }
  *pValue = c->mValue;
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mChgHdrValue(SipMsgId id, const char* header, SipMsgHdrValue value, xui32 idx,
                                   xui32 hdrIdx,
                                   SipMsgHdrValue* stored) {
  static const char* const kFn = "mChgHdrValue";
  if (id == 0) return sZero(kFn, "id");
  if (header == nullptr) return sipMsgNull(kFn, "header");
  if (value.mValue == nullptr) return sipMsgNull(kFn, "value.mValue");
  if (value.mLength == 0) return sZero(kFn, "value.mLength");
  // A bare CR or LF, or CR LF without a following space or tab, is refused before the message is
  // looked up.
  if (sipMsgCheckLineBreaks(kFn, value.mValue, value.mLength) != sipRtn_OK) return sipRtn_InvalParam;
  SIP_MSG_DEB3("mChgHdrValue : msgID(%u) header(%s) idx(%u)", static_cast<xui32>(id), header, idx);
  SipMsg* msg = nullptr;
  if (sFind(this, id, &msg) != sipRtn_OK) {
    SIP_MSG_MIN("mChgHdrValue : Not found message(%u) err(%s)", static_cast<xui32>(id), errorData.string);
    return sipRtn_BadArg;
  }
  xui32 index = 0;
  SipRtn rtn = sKeyIndex(this, header, hdrIdx, &index);
  if (rtn != sipRtn_OK) {
    SIP_MSG_MIN("mChgHdrValue : header(%s) to key fail", header);
    return rtn;
  }
  SipMsgHeader* hdr = nullptr;
  if ((hdr = msg->mStoredHeader(index)) == nullptr) {
    SIP_MSG_DEB0("mChgHdrValue : message(%u) have no header(%s) key(%u)", static_cast<xui32>(id), header, index);
    return sipRtn_NotExist;
  }
  SipMsgHdrValueCons* c = sCell(hdr, idx);
  if (c == nullptr) {
    SIP_MSG_MIN("mChgHdrValue : request index(%u) is over counter(%u)", idx, hdr->mCount);
    return sipRtn_BadArg;
  }
  // Room for the text plus a NUL comes from the message's list; a length of 0xFFFFFFFF would wrap
  // the + 1 to 0, so that case counts as an allocation failure.
  char* text = (value.mLength + 1 != 0) ? static_cast<char*>(genSlistNextPtr(msg->mSList, value.mLength + 1))
                                        : nullptr;
  if (text == nullptr) {
    SIP_MSG_MIN("mChgHdrValue : value memory(%u) allocate fail. err(%s)", value.mLength + 1, errorData.string);
    return sipRtn_NotAlloc;
  }
  // The old text is not released here; the cell just points at the new copy, which is
  // NUL-terminated though the length excludes the NUL.
  memcpy(text, value.mValue, value.mLength);
  text[value.mLength] = '\0';
  c->mValue.mValue = text;
  c->mValue.mLength = value.mLength;
  // Runs after the cell changes so the restamp and the cleared cache bits cover the new value.
  msg->mDropCache(index);
  // stored gets the new descriptor, pointing at the copy rather than at the caller's text.
  if (stored != nullptr) *stored = c->mValue;
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mAddHdrValue(SipMsgId id, const char* header, SipMsgHdrValue value, Boolean toLast,
                                   xui32 hdrIdx) {
  static const char* const kFn = "mAddHdrValue";
  if (id == 0) return sZero(kFn, "id");
  if (header == nullptr) return sipMsgNull(kFn, "header");
  if (value.mValue == nullptr) return sipMsgNull(kFn, "value.mValue");
  if (value.mLength == 0) return sZero(kFn, "value.mLength");
  if (sipMsgCheckLineBreaks(kFn, value.mValue, value.mLength) != sipRtn_OK) return sipRtn_InvalParam;
  SipMsg* msg = nullptr;
  if (sFind(this, id, &msg) != sipRtn_OK) {
    SIP_MSG_MIN("mAddHdrValue : Not found message(%u) err(%s)", static_cast<xui32>(id), errorData.string);
    return sipRtn_BadArg;
  }
  // The insertion finds the key once (a typed kind's without a lookup) and
  // names its index for the cache.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(value.mValue);
  // index keeps hdrIdx for a kind insert; for a named insert mInsertValue writes the index it
  // found.
  xui32 index = hdrIdx;
  // A nonzero hdrIdx inserts by kind, leaving header used only in the log line.
  SipRtn rtn = hdrIdx != 0
                   ? msg->mInsertKind(mGetHeaderTable(), static_cast<SipMsgPDU>(hdrIdx), bytes, value.mLength, toLast)
                   : msg->mInsertValue(header, bytes, value.mLength, toLast, &index);
  // Any insert failure is reported as sipRtn_NotAlloc, whatever its cause.
  if (rtn != sipRtn_OK) {
    SIP_MSG_MIN("mAddHdrValue : header(%s) insert value fail. ", header);
    return sipRtn_NotAlloc;
  }
  msg->mDropCache(index);
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mDelHdrValue(SipMsgId id, const char* header, xui32 idx, xui32 hdrIdx) {
  static const char* const kFn = "mDelHdrValue";
  if (id == 0) return sZero(kFn, "id");
  if (header == nullptr) return sipMsgNull(kFn, "header");
  SipMsg* msg = nullptr;
  if (sFind(this, id, &msg) != sipRtn_OK) {
    SIP_MSG_MIN("mDelHdrValue : Not found message(%u) err(%s)", static_cast<xui32>(id), errorData.string);
    return sipRtn_BadArg;
  }
  xui32 index = 0;
  SipRtn rtn = sKeyIndex(this, header, hdrIdx, &index);
  if (rtn != sipRtn_OK) {
    SIP_MSG_MIN("mDelHdrValue : header(%s) to key fail", header);
    return rtn;
  }
  SipMsgHeader* hdr = nullptr;
  if ((hdr = msg->mStoredHeader(index)) == nullptr) {
    SIP_MSG_DEB0("mDelHdrValue : message(%u) have no header(%s) key(%u)", static_cast<xui32>(id), header, index);
    return sipRtn_NotExist;
  }
  SipMsgHdrValueCons* c = sCell(hdr, idx);
  if (c == nullptr) {
    SIP_MSG_MIN("mDelHdrValue : request index(%u) is over counter(%u)", idx, hdr->mCount);
    return sipRtn_BadArg;
  }
  // Unlinks the cell, moving the head or tail when it sits at an end. Example: deleting idx 0 of
  // three makes the second cell the head, and the count drops to 2.
  if (c->mPrev != nullptr) c->mPrev->mNext = c->mNext; else hdr->mHead = c->mNext;
  if (c->mNext != nullptr) c->mNext->mPrev = c->mPrev; else hdr->mTail = c->mPrev;
  // The cell's memory is not released, and a header left with count 0 stays stored.
  --hdr->mCount;
  msg->mDropCache(index);
  SIP_MSG_DEB3("mDelHdrValue : %s idx(%u) count(%u)", header, idx, hdr->mCount);
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mGetHdrValueCount(SipMsgId id, const char* header, xui32* count, xui32 hdrIdx) {
  static const char* const kFn = "mGetHdrValueCount";
  if (id == 0) return sZero(kFn, "id");
  if (header == nullptr) return sipMsgNull(kFn, "header");
  if (count == nullptr) return sipMsgNull(kFn, "count");
  SipMsg* msg = nullptr;
  if (sFind(this, id, &msg) != sipRtn_OK) {
    SIP_MSG_MIN("mGetHdrValueCount : Not found message(%u) err(%s)", static_cast<xui32>(id), errorData.string);
    return sipRtn_BadArg;
  }
  xui32 index = 0;
  SipRtn rtn = sKeyIndex(this, header, hdrIdx, &index);
  if (rtn != sipRtn_OK) {
    SIP_MSG_MIN("mGetHdrValueCount : header(%s) to key fail.", header);
    return rtn;
  }
  SipMsgHeader* hdr = nullptr;
  if ((hdr = msg->mStoredHeader(index)) == nullptr) {
    // A missing header counts as 0 with sipRtn_OK, unlike the get, change and delete calls, which
    // give sipRtn_NotExist.
    SIP_MSG_DEB0("mGetHdrValueCount : message(%u) have no header(%s) key(%u)", static_cast<xui32>(id), header,
                 index);
    *count = 0;
    return sipRtn_OK;
  }
  *count = hdr->mCount;
  SIP_MSG_DEB3("mGetValueHdrCount : %s count(%u)", header, hdr->mCount);
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mGetBody(SipMsgId id, SipMsgBody* body) {
  if (id == 0) return sZero("mGetBody", "id");
  if (body == nullptr) return sipMsgNull("mGetBody", "body");
  SipMsg* msg = nullptr;
  if (sFind(this, id, &msg) != sipRtn_OK) {
    SIP_MSG_MIN("mGetBody : not found messageID(%u)", static_cast<xui32>(id));
    return sipRtn_BadArg;
  }
  *body = msg->mBody;
  // body receives a copy of the descriptor; its pointer is the message's copy, and may be null
  // with length 0.
  SIP_MSG_DEB3("mGetBody : msgID(%u) bodyLen(%u)\n%.*s", static_cast<xui32>(id), body->mLength,
               static_cast<int>(body->mLength), body->mValue != nullptr ? body->mValue : "");
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mSetBody(SipMsgId id, SipMsgBody body) {
  if (id == 0) return sZero("mSetBody", "id");
  SipMsg* msg = nullptr;
  if (sFind(this, id, &msg) != sipRtn_OK) {
    SIP_MSG_MIN("mSetBody : not found messageID(%u)", static_cast<xui32>(id));
    return sipRtn_BadArg;
  }
  // A nonzero length with a null pointer is refused; length 0 is accepted with any pointer.
  if (body.mLength != 0 && body.mValue == nullptr) {
    SIP_MSG_MIN("mSetBody : invalid body infor. length(%u) value(%p)", body.mLength, static_cast<void*>(body.mValue));
    return sipRtn_BadArg;
  }
  char* copy = nullptr;
  // Length 0 stores a null value. Other bodies are copied into the message's list without a NUL,
  // so readers must go by mLength; the previous body is not released.
  if (body.mLength != 0) {
    copy = static_cast<char*>(genSlistNextPtr(msg->mSList, body.mLength));
    if (copy == nullptr) {
      SIP_MSG_MIN("mSetBody : body memory(%u) allocate fail. err(%s)", body.mLength, errorData.string);
      return sipRtn_NotAlloc;
    }
    memcpy(copy, body.mValue, body.mLength);
  }
  msg->mBody.mValue = copy;
  msg->mBody.mLength = body.mLength;
  SIP_MSG_DEB3("mSet : msgID(%u) bodyLen(%u)\n%.*s", static_cast<xui32>(id), body.mLength,
               static_cast<int>(body.mLength), copy != nullptr ? copy : "");
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Plain functions.


SipRtn sipMsgGetHdrValue(SipMsgId id, const char* header, SipMsgHdrValue* pValue, xui32 idx) {
  // Each plain function runs its factory method through sipMsgApiCall under its own name,
  // addressing the header by name only.
  return sipMsgApiCall("sipMsgGetHdrValue", [&](SipMsgFactory* f) { return f->mGetHdrValue(id, header, pValue, idx); });
}

SipRtn sipMsgChgHdrValue(SipMsgId id, const char* header, SipMsgHdrValue value, xui32 idx) {
  return sipMsgApiCall("sipMsgChgHdrValue", [&](SipMsgFactory* f) { return f->mChgHdrValue(id, header, value, idx); });
}

SipRtn sipMsgAddHdrValue(SipMsgId id, const char* header, SipMsgHdrValue value, Boolean toLast) {
  return sipMsgApiCall("sipMsgAddHdrValue", [&](SipMsgFactory* f) { return f->mAddHdrValue(id, header, value, toLast); });
}

SipRtn sipMsgDelHdrValue(SipMsgId id, const char* header, xui32 idx) {
  return sipMsgApiCall("sipMsgDelHdrValue", [&](SipMsgFactory* f) { return f->mDelHdrValue(id, header, idx); });
}

SipRtn sipMsgGetHdrValueCount(SipMsgId id, const char* header, xui32* count) {
  return sipMsgApiCall("sipMsgGetHdrValueCount", [&](SipMsgFactory* f) { return f->mGetHdrValueCount(id, header, count); });
}

namespace {

// The full name of a kind, or null after the line of a value outside them.
const char* sKindName(const char* fn, SipMsgPDU pdu) {
  // Kinds from sipMsgPDU_StartLine up to but not including sipMsgPDU_Max index g_PDU2Header.
  if (pdu >= sipMsgPDU_StartLine && pdu < sipMsgPDU_Max) return g_PDU2Header[pdu].mFull;
  SIP_MSG_MIN("%s : invalid pdu(%u)", fn, static_cast<xui32>(pdu));
  return nullptr;
}

}  // namespace

SipRtn sipMsgGetHdrValue(SipMsgId id, SipMsgPDU pdu, SipMsgHdrValue* pValue, xui32 idx) {
  return sipMsgApiCall("sipMsgGetHdrValue", [&](SipMsgFactory* f) {
    const char* name = sKindName("mGetHdrValue", pdu);
    // pdu goes in as hdrIdx, so the key index comes from the kind and the name serves the log
    // lines; a kind valued 0 would be looked up by name instead.
    return name != nullptr ? f->mGetHdrValue(id, name, pValue, idx, pdu) : sipRtn_BadArg;
  });
}

SipRtn sipMsgGetHdrValueCount(SipMsgId id, SipMsgPDU pdu, xui32* count) {
  return sipMsgApiCall("sipMsgGetHdrValueCount", [&](SipMsgFactory* f) {
    const char* name = sKindName("mGetHdrValueCount", pdu);
    // Same path as the kind-based get; an invalid kind gives sipRtn_BadArg after the MIN line.
    return name != nullptr ? f->mGetHdrValueCount(id, name, count, pdu) : sipRtn_BadArg;
  });
}

// Body access has no kind or name; it goes straight to the factory.
SipRtn sipMsgGetBody(SipMsgId id, SipMsgBody* body) {
  return sipMsgApiCall("sipMsgGetBody", [&](SipMsgFactory* f) { return f->mGetBody(id, body); });
}

SipRtn sipMsgSetBody(SipMsgId id, SipMsgBody body) {
  return sipMsgApiCall("sipMsgSetBody", [&](SipMsgFactory* f) { return f->mSetBody(id, body); });
}
