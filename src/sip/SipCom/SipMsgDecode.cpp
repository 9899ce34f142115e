// Message decoding: one grammar run over the whole text, then every header
// stored raw under its registered name (comma lists split by a second run),
// unregistered headers listed, the body taken from what follows the header
// section. Also the store's insertion step and the comma-list splitter.
//
// Beyond the grammar a decode refuses (sipRtn_DecodeErr, message deleted):
// - a NUL in the start line or the header section other than the escaped
//   byte of a quoted-pair: stored values are terminated texts, and every
//   C-string comparison would stop at the NUL ("abc\0x" and "abc\0y" would
//   be one Call-ID to the transaction and dialog layers);
// - a Content-Length that is not 1*DIGIT within 32 bits ("-999" must never
//   become 4294966297);
// - in a datagram, a Content-Length beyond the octets after the header
//   section: the message was cut on its way (a stream would wait for the
//   rest; a datagram has no rest). Octets after Content-Length in a
//   datagram are no part of the body;
// - a To, From, CSeq, Call-ID, Via, Contact, Route or Record-Route value
//   that cannot be stored: a proxy must not route a request without the
//   Route its sender gave. Other values that cannot be stored are left out.
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "ApGlb.h"
#include "GenErr.h"
#include "GenSList.h"
#include "SipMsgApi.h"
#include "SipMsgCnvt.h"
#include "SipMsgLog.h"
#include "SipMsgParser.h"

namespace {

constexpr xui32 kMaxGrammarLen = 0xFFFF;
constexpr xui16 kTraceLen = 32768;
char sTraceBuf[kTraceLen];


// A NUL-terminated copy of len bytes at p.
char* sFillText(char* p, const void* text, xui32 len) {
  if (len > 0) memcpy(p, text, len);
  p[len] = '\0';
  return p;
}

// A NUL-terminated copy of len bytes in the arena, or null.
char* sCopyText(char* slist, const void* text, xui32 len) {
  char* p = static_cast<char*>(genSlistNextPtr(slist, len + 1));
  if (p == nullptr) return nullptr;
  return sFillText(p, text, len);
}

// The arena's size of a block of n bytes (every block is rounded up to 8).
constexpr xui64 sBlock(xui64 n) { return (n + 7) & ~static_cast<xui64>(7); }

// Bytes the arena has not handed out yet.
xui32 sArenaFree(const char* slist) {
  xui32 v;
  memcpy(&v, slist + offsetof(GenSlistPrim, mFreeSlistSize), sizeof(v));
  return v;
}

// Consecutive blocks taken from the arena in one step and handed out in
// order: the arena's bump allocation puts blocks taken one at a time at
// exactly these places, so the arena ends up byte for byte the same.
struct ArenaRun {
  char* mAt = nullptr;
  // Takes the blocks of the given sizes when all fit; otherwise takes
  // nothing and stays empty, leaving the caller to take them one by one
  // (with each refusal's own line).
  void take(char* slist, xui64 need) {
    if (need <= sArenaFree(slist)) mAt = static_cast<char*>(genSlistNextPtr(slist, static_cast<xui32>(need)));
  }
  char* next(xui32 n) {
    char* p = mAt;
    mAt += sBlock(n);
    return p;
  }
};

// ---------------------------------------------------------------------------
// NUL bytes in the head of a message.

bool sIsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Header names (lower case) whose values have neither quoted strings nor
// comments: a quote or a parenthesis there is an ordinary byte (Call-ID
// words may hold both), so no NUL in them is escaped.
bool sPlainHeader(const char* name, size_t len) {
  static const char* const kPlain[] = {"call-id", "i", "cseq", "content-length", "l", "max-forwards", "expires"};
  for (const char* p : kPlain) {
    size_t n = strlen(p);
    if (n != len) continue;
    size_t k = 0;
    while (k < n && (name[k] | 0x20) == p[k]) ++k;
    if (k == n) return true;
  }
  return false;
}

// True when a NUL of the len bytes at s (start line and header section)
// stands anywhere but as the escaped byte of a quoted-pair inside a quoted
// string or a comment. Messages without NUL cost one memchr.
bool sStrayNul(const char* s, xui32 len) {
  if (memchr(s, '\0', len) == nullptr) return false;
  const char* const end = s + len;
  bool plain = true;  // the start line has no quoted syntax
  bool quoted = false;
  xui32 depth = 0;  // comment nesting
  for (const char* p = s; p < end; ++p) {
    char c = *p;
    if (sIsLineEnd(c)) {
      // CR LF, LF or a lone CR ends the line; a blank or tab after it folds.
      if (c == '\r' && p + 1 < end && p[1] == '\n') ++p;
      if (p + 1 < end && (p[1] == ' ' || p[1] == '\t')) continue;
      const char* name = p + 1;
      const char* q = name;
      while (q < end && *q != ':' && *q != ' ' && *q != '\t' && !sIsLineEnd(*q) && *q != '\0') ++q;
      plain = sPlainHeader(name, static_cast<size_t>(q - name));
      quoted = false;
      depth = 0;
      continue;
    }
    if (c == '\0') return true;
    if (plain) continue;
    if (quoted || depth > 0) {
      if (c == '\\') {
        if (p + 1 < end && !sIsLineEnd(p[1])) ++p;  // the quoted-pair's byte, NUL included
        continue;
      }
      if (quoted) {
        if (c == '"') quoted = false;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      }
      continue;
    }
    if (c == '"') quoted = true;
    else if (c == '(') depth = 1;
  }
  return false;
}

// The registry key of a name about to be stored, with the insertion's
// log lines on failure.
SipRtn sInsertKey(GenTrie* table, const char* header, SipMsgHeaderKey** key) {
  if (table == nullptr) {
    SIP_MSG_MIN("mInsertValue] pHeaderTable is NULL");
    return sipRtn_InternalErr;
  }
  SipRtn rtn = sipMsgUtilHeaderToKey(table, header, key);
  if (rtn != sipRtn_OK) SIP_MSG_MIN("mInsertValue] sipMsgUtilHeaderToKey() Fail()");
  return rtn;
}

}  // namespace

void sipMsgTraceTree(ApGlb* ap, xui16 pdu, void* tree, const char* fn) {
  if ((g_logLev & L_DEB3) == 0 || (g_procMask & SIP_MSG_TRC_MASK) == 0) return;
  if (apGlbTrace(ap, pdu, tree, sTraceBuf, kTraceLen, uFalse) == uTrue)
    SIP_MSG_DEB3("%s : ###Trace\n%s", fn, sTraceBuf);
  else
    SIP_MSG_MIN("%s : SipMsgParser trace fail. err(%u:%s)", fn, ap->mErrNo, ap->mErrMsg);
}

// ---------------------------------------------------------------------------
// Storing values.

SipRtn SipMsg::mInsertValue(const char* header, const uint8_t* value, xui32 length, Boolean toLast, xui32* keyIdx) {
  if (mHeaderUId == nullptr) return sipMsgNull("mInsertValue", "mHeaderUId");
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  GenTrie* table = (f != nullptr) ? f->mGetHeaderTable() : nullptr;
  SipMsgHeaderKey* key = nullptr;
  SipRtn rtn = sInsertKey(table, header, &key);
  if (rtn != sipRtn_OK) return rtn;
  if (keyIdx != nullptr) *keyIdx = key->mIndex;
  return mInsertKeyed(key, header, static_cast<xui32>(strlen(header)), value, length, toLast);
}

SipRtn SipMsg::mInsertKeyed(const SipMsgHeaderKey* key, const char* header, xui32 nameLen, const uint8_t* value,
                            xui32 length, Boolean toLast) {
  xi32 idx = static_cast<xi32>(key->mIndex);
  SipMsgHeader* hdr = mStoredHeader(key->mIndex);
  // The blocks of one insertion (a new header's name, the cell, the text)
  // are taken in one step where all fit and no step between them can fail:
  // a decode inserts every header this way.
  constexpr xui64 kCell = sBlock(sizeof(SipMsgHdrValueCons));
  const bool runnable = length < 0xFFFF0000u;
  ArenaRun run;
  if (hdr == nullptr) {
    if (mHeaderUId->mPreISet(idx, &hdr, nullptr, nullptr, uFalse) != uTrue) {
      SIP_MSG_MIN("mInsertValue : assign header(%u) fail. err(%s)", key->mIndex, errorData.string);
      return sipRtn_NotInit;
    }
    if (runnable && mUsedHeaderNum < mMaxUsedHeaderNum)
      run.take(mSList, sBlock(static_cast<xui64>(nameLen) + 1) + kCell + sBlock(static_cast<xui64>(length) + 1));
    char* name = run.mAt != nullptr ? sFillText(run.next(nameLen + 1), header, nameLen)
                                    : sCopyText(mSList, header, nameLen);
    if (name == nullptr) {
      SIP_MSG_MIN("mInsertValue : assign memory(%u) fail. err(%s)", nameLen + 1, errorData.string);
      mHeaderUId->mReset(idx);
      return sipRtn_NotAlloc;
    }
    if (mUsedHeaderNum >= mMaxUsedHeaderNum) {
      xui32 cap = mMaxUsedHeaderNum + SIP_MSG_USED_HDR_STEP;
      xui32* grown = static_cast<xui32*>(malloc(sizeof(xui32) * cap));
      if (grown == nullptr) {
        SIP_MSG_CRIT("<%s>: malloc fail. err(%u:%s)", "mInsertValue", errno, strerror(errno));
        mHeaderUId->mReset(idx);
        return sipRtn_NotAlloc;
      }
      memcpy(grown, mUsedHeader, sizeof(xui32) * mUsedHeaderNum);
      free(mUsedHeader);
      mUsedHeader = grown;
      mMaxUsedHeaderNum = cap;
      SIP_MSG_MIN("<%s>: MsgID(%u) mUsedHeader Grow(%u)", "mInsertValue", static_cast<xui32>(mId), cap);
    }
    hdr->mHeader = name;
    hdr->mCount = 0;
    hdr->mHead = hdr->mTail = nullptr;
    hdr->mTrieID = key->mTrieID;
    mUsedHeader[mUsedHeaderNum++] = key->mIndex;
  }
  hdr->mStamp = sipMsgNextStamp();
  if (key->mIsOnlyOne == uTrue && hdr->mCount > 0) {
    SIP_MSG_MIN("mInsertValue] Already Exist Header(%s)", header);
    return sipRtn_Exist;
  }
  if (run.mAt == nullptr && runnable) run.take(mSList, kCell + sBlock(static_cast<xui64>(length) + 1));
  SipMsgHdrValueCons* cell =
      static_cast<SipMsgHdrValueCons*>(run.mAt != nullptr ? run.next(sizeof(SipMsgHdrValueCons))
                                                          : genSlistNextPtr(mSList, sizeof(SipMsgHdrValueCons)));
  if (cell == nullptr) {
    SIP_MSG_MIN("mInsertValue : assig memory(%u) fail. err(%s)", static_cast<xui32>(sizeof(SipMsgHdrValueCons)),
                errorData.string);
    return sipRtn_NotAlloc;
  }
  char* text = run.mAt != nullptr ? sFillText(run.next(length + 1), value, length)
               : (length + 1 != 0) ? sCopyText(mSList, value, length)
                                   : nullptr;
  if (text == nullptr) {
    SIP_MSG_MIN("mInsertValue : assign memory(%d) fail. err(%s)", static_cast<int>(length + 1), errorData.string);
    return sipRtn_NotAlloc;
  }
  cell->mValue.mValue = text;
  cell->mValue.mLength = length;
  if (toLast == uTrue) {
    cell->mPrev = hdr->mTail;
    cell->mNext = nullptr;
    if (hdr->mTail != nullptr) hdr->mTail->mNext = cell; else hdr->mHead = cell;
    hdr->mTail = cell;
  } else {
    cell->mPrev = nullptr;
    cell->mNext = hdr->mHead;
    if (hdr->mHead != nullptr) hdr->mHead->mPrev = cell; else hdr->mTail = cell;
    hdr->mHead = cell;
  }
  ++hdr->mCount;
  SIP_MSG_DEB3("mInsertValue: %s valLen(%u) count(%u)\n.%.*s", header, length, hdr->mCount, static_cast<int>(length),
               text);
  return sipRtn_OK;
}

SipRtn SipMsg::mInsertExtHdr(const FS_ExtHdrList_* ext) {
  FS_ExtHdrList_* node = static_cast<FS_ExtHdrList_*>(genSlistNextPtr(mSList, sizeof(FS_ExtHdrList_)));
  if (node == nullptr) {
    SIP_MSG_MIN("mInsertExtHdr: assign memory(%u) fail. err(%s)", static_cast<xui32>(sizeof(FS_ExtHdrList_)),
                errorData.string);
    return sipRtn_NotAlloc;
  }
  const char* srcName = ext->value.mHdrName != nullptr ? ext->value.mHdrName : "";
  xui32 nameLen = static_cast<xui32>(strlen(srcName));
  char* name = sCopyText(mSList, srcName, nameLen);
  if (name == nullptr) {
    SIP_MSG_MIN("mInsertExtHdr: assign memory(%u) fail. err(%s)", nameLen + 1, errorData.string);
    return sipRtn_NotAlloc;
  }
  bool has = (ext->value.bit_mask & FS_ExtHdr_mHdrValue_present) != 0 && ext->value.mHdrValue.value != nullptr;
  xui16 len = has ? ext->value.mHdrValue.length : 0;
  char* text = sCopyText(mSList, has ? ext->value.mHdrValue.value : nullptr, len);
  if (text == nullptr) {
    SIP_MSG_MIN("mInsertExtHdr : assign memory(%u) fail. err(%s)", static_cast<xui32>(len) + 1, errorData.string);
    return sipRtn_NotAlloc;
  }
  node->next = nullptr;
  node->value.bit_mask = ext->value.bit_mask;
  node->value.mHdrName = name;
  node->value.mHdrValue.length = len;
  node->value.mHdrValue.value = reinterpret_cast<uint8_t*>(text);
  FS_ExtHdrList_** link = &mExtHdrList;
  while (*link != nullptr) link = &(*link)->next;
  *link = node;
  if (has)
    SIP_MSG_DEB3("mInsertExtHdr : %s valLen(%u)\n%.*s", name, static_cast<xui32>(len), static_cast<int>(len), text);
  else
    SIP_MSG_DEB3("mInsertExtHdr : %s no value", name);
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Comma lists.

FS_MValue_* sipMsgSplitMValue(ApGlb* ap, const char* msg, xui32 msgLen, char* slist) {
  if (ap == nullptr || msg == nullptr || msgLen == 0 || msgLen > kMaxGrammarLen) {
    SIP_MSG_DEB0("mDecodeMValue : SipMsgParser error(%u:%s)", 0u, "empty or over-long text");
    return nullptr;
  }
  void* out = nullptr;
  if (apGlbDecode(ap, FS_MValue_PDU, const_cast<char*>(msg), static_cast<xui16>(msgLen), slist, &out) != uTrue) {
    SIP_MSG_DEB0("mDecodeMValue : SipMsgParser error(%u:%s)", ap->mErrNo, ap->mErrMsg);
    return nullptr;
  }
  // A list PDU hands back the address of its head pointer.
  sipMsgTraceTree(ap, FS_MValue_PDU, out, "mDecodeMValue");
  return (out != nullptr) ? *static_cast<FS_MValue*>(out) : nullptr;
}

FS_MValue_* SipMsg::mDecodeMValue(ApGlb* ap, const char* msg, xui32 msgLen) {
  return sipMsgSplitMValue(ap, msg, msgLen, mSList);
}

SipRtn SipMsgFactory::mDecodeMValue(const char* msg, xui32 msgLen, void** pValue) {
  FS_MValue_* head = sipMsgSplitMValue(mApGlb, msg, msgLen, mSList4Dec);
  if (head == nullptr) return sipRtn_InternalErr;
  if (pValue != nullptr) *pValue = head;
  return sipRtn_OK;
}

SipRtn sipMsgUtilFSMValue2SipMValue(void* value, SipMsgMValue* pMValue, xui32* pCnt, xui32 cap) {
  if (value == nullptr || pMValue == nullptr) {
    SIP_MSG_MIN("sipMsgUtilFSMValue2SipMValue] value(%p) or pMValue(%p) is NULL", value,
                static_cast<void*>(pMValue));
    return sipRtn_BadArg;
  }
  xui32 n = 0;
  for (FS_MValue_* e = static_cast<FS_MValue_*>(value); e != nullptr && n < cap; e = e->next, ++n) {
    pMValue[n].mLength = e->value.length;
    pMValue[n].mValue = reinterpret_cast<char*>(e->value.value);
  }
  if (pCnt != nullptr) *pCnt = n;
  SIP_MSG_DEB3("sipMsgUtilFSMValue2SipMValue] Count = %d", static_cast<int>(n));
  return sipRtn_OK;
}

SipRtn sipMsgUtilFSMValue2SipMValue(void* value, SipMsgMValue* pMValue, xui32* pCnt) {
  return sipMsgUtilFSMValue2SipMValue(value, pMValue, pCnt, SIP_MSG_MVALUE_DEFAULT_CAP);
}

SipRtn sipMsgDecodeMValue(const char* msg, xui32 msgLen, SipMsgMValue* pMValue, xui32* pCnt, xui32 cap) {
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  if (f == nullptr) return sipRtn_NotInit;
  void* head = nullptr;
  SipRtn rtn = f->mDecodeMValue(msg, msgLen, &head);
  if (rtn != sipRtn_OK) return rtn;
  return sipMsgUtilFSMValue2SipMValue(head, pMValue, pCnt, cap);
}

SipRtn sipMsgDecodeMValue(const char* msg, xui32 msgLen, SipMsgMValue* pMValue, xui32* pCnt) {
  return sipMsgDecodeMValue(msg, msgLen, pMValue, pCnt, SIP_MSG_MVALUE_DEFAULT_CAP);
}

// ---------------------------------------------------------------------------
// Whole messages.

namespace {

// Registry keys of the typed kinds' full names, looked up once per table:
// names are never removed from the registry and a registered key never
// moves, so a message's decode needs no lookup for them.
struct KindKey {
  SipMsgHeaderKey* mKey;
  xui32 mNameLen;
};
GenTrie* sKindTable = nullptr;
KindKey sKindKeys[sipMsgPDU_Max];

// The key of a kind, or null after the insertion's failure lines.
const KindKey* sKindKey(GenTrie* table, SipMsgPDU pdu, SipRtn* rtn) {
  if (table != sKindTable) {
    memset(sKindKeys, 0, sizeof(sKindKeys));
    sKindTable = table;
  }
  KindKey& k = sKindKeys[pdu];
  *rtn = sipRtn_OK;
  if (k.mKey == nullptr) {
    SipMsgHeaderKey* key = nullptr;
    if ((*rtn = sInsertKey(table, g_PDU2Header[pdu].mFull, &key)) != sipRtn_OK) return nullptr;
    k.mKey = key;
    k.mNameLen = static_cast<xui32>(strlen(g_PDU2Header[pdu].mFull));
  }
  return &k;
}

// Inserts every element of a grammar list under one key; the result of
// the first insertion that fails (the later ones are still tried).
template <typename Node>
SipRtn sStoreKeyed(SipMsg* msg, const SipMsgHeaderKey* key, const char* name, xui32 nameLen, Node* head) {
  SipRtn first = sipRtn_OK;
  for (Node* n = head; n != nullptr; n = n->next) {
    SipRtn rtn = msg->mInsertKeyed(key, name, nameLen, n->value.value, n->value.length, uTrue);
    if (rtn != sipRtn_OK && first == sipRtn_OK) first = rtn;
  }
  return first;
}

// A list under a kind's full name.
template <typename Node>
SipRtn sStoreList(SipMsg* msg, GenTrie* table, SipMsgPDU pdu, Node* head) {
  if (head == nullptr) return sipRtn_OK;
  SipRtn first = sipRtn_OK;
  const KindKey* k = sKindKey(table, pdu, &first);
  if (k == nullptr) {
    // Every element is refused alike, each with its own lines.
    SipMsgHeaderKey* key = nullptr;
    for (Node* n = head->next; n != nullptr; n = n->next) sInsertKey(table, g_PDU2Header[pdu].mFull, &key);
    return first;
  }
  return sStoreKeyed(msg, k->mKey, g_PDU2Header[pdu].mFull, k->mNameLen, head);
}

// One value under a kind's full name.
SipRtn sStoreOne(SipMsg* msg, GenTrie* table, SipMsgPDU pdu, const uint8_t* value, xui32 length) {
  SipRtn rtn = sipRtn_OK;
  const KindKey* k = sKindKey(table, pdu, &rtn);
  if (k == nullptr) return rtn;
  return msg->mInsertKeyed(k->mKey, g_PDU2Header[pdu].mFull, k->mNameLen, value, length, uTrue);
}

}  // namespace

SipRtn SipMsg::mInsertKind(GenTrie* table, SipMsgPDU pdu, const uint8_t* value, xui32 length, Boolean toLast) {
  if (mHeaderUId == nullptr) return sipMsgNull("mInsertValue", "mHeaderUId");
  SipRtn rtn = sipRtn_OK;
  const KindKey* k = sKindKey(table, pdu, &rtn);
  if (k == nullptr) return rtn;
  return mInsertKeyed(k->mKey, g_PDU2Header[pdu].mFull, k->mNameLen, value, length, toLast);
}

namespace {

// A header the layers above rely on (dialog and transaction identity,
// routing) that could not be stored fails the decode.
SipRtn sRequired(const char* name, SipRtn rtn) {
  if (rtn == sipRtn_OK) return sipRtn_OK;
  SIP_MSG_MIN("mUpdateHeaderUId : %s not stored(%d)", name, static_cast<int>(rtn));
  return sipRtn_DecodeErr;
}

}  // namespace

SipRtn SipMsg::mUpdateHeaderUId(GenTrie* table, ApGlb* ap) {
  if (mSipMessage == nullptr) return sipMsgNull("mUpdateHeaderUId", "mSipMessage");
  if (mHeaderUId == nullptr) return sipMsgNull("mUpdateHeaderUId", "mHeaderUId");
  FS_SipMessage* m = mSipMessage;
  FS_MsgHdrList& h = m->mMsgHdrList;
  auto one = [&](SipMsgPDU pdu, const auto& v) { return sStoreOne(this, table, pdu, v.value, v.length); };
  one(sipMsgPDU_StartLine, m->mStartLine);
  SipRtn rtn;
  if ((rtn = sRequired("To", one(sipMsgPDU_To, h.mTo))) != sipRtn_OK) return rtn;
  if ((rtn = sRequired("From", one(sipMsgPDU_From, h.mFrom))) != sipRtn_OK) return rtn;
  if ((rtn = sRequired("CSeq", one(sipMsgPDU_CSeq, h.mCSeq))) != sipRtn_OK) return rtn;
  if ((rtn = sRequired("Call-ID", one(sipMsgPDU_CallId, h.mCallId))) != sipRtn_OK) return rtn;
  if ((h.bit_mask & FS_MsgHdrList_mViaList_present) &&
      (rtn = sRequired("Via", sStoreList(this, table, sipMsgPDU_Via, h.mViaList))) != sipRtn_OK)
    return rtn;
  if ((h.bit_mask & FS_MsgHdrList_mContactList_present) &&
      (rtn = sRequired("Contact", sStoreList(this, table, sipMsgPDU_Contact, h.mContactList))) != sipRtn_OK)
    return rtn;
  if ((h.bit_mask & FS_MsgHdrList_mRouteList_present) &&
      (rtn = sRequired("Route", sStoreList(this, table, sipMsgPDU_Route, h.mRouteList))) != sipRtn_OK)
    return rtn;
  if ((h.bit_mask & FS_MsgHdrList_mRecRouteList_present) &&
      (rtn = sRequired("Record-Route", sStoreList(this, table, sipMsgPDU_RecRoute, h.mRecRouteList))) != sipRtn_OK)
    return rtn;
  if (h.bit_mask & FS_MsgHdrList_mWwwAuthenticateList_present)
    sStoreList(this, table, sipMsgPDU_WwwAuthenticate, h.mWwwAuthenticateList);
  if (h.bit_mask & FS_MsgHdrList_mProxyAuthenticateList_present)
    sStoreList(this, table, sipMsgPDU_ProxyAuthenticate, h.mProxyAuthenticateList);
  if (h.bit_mask & FS_MsgHdrList_mAuthorizationList_present)
    sStoreList(this, table, sipMsgPDU_Authorization, h.mAuthorizationList);
  if (h.bit_mask & FS_MsgHdrList_mProxyAuthorizationList_present)
    sStoreList(this, table, sipMsgPDU_ProxyAuthorization, h.mProxyAuthorizationList);
  if (h.bit_mask & FS_MsgHdrList_mReasonList_present) sStoreList(this, table, sipMsgPDU_Reason, h.mReasonList);
  if (h.bit_mask & FS_MsgHdrList_mExpires_present) one(sipMsgPDU_Expires, h.mExpires);
  if (h.bit_mask & FS_MsgHdrList_mContType_present) one(sipMsgPDU_ContType, h.mContType);
  if (h.bit_mask & FS_MsgHdrList_mContLength_present) one(sipMsgPDU_ContLength, h.mContLength);
  if ((h.bit_mask & FS_MsgHdrList_mExtHdrList_present) == 0) return sipRtn_OK;
  for (FS_ExtHdrList_* e = h.mExtHdrList; e != nullptr; e = e->next) {
    const char* name = e->value.mHdrName != nullptr ? e->value.mHdrName : "";
    bool has = (e->value.bit_mask & FS_ExtHdr_mHdrValue_present) != 0;
    const uint8_t* val = has ? e->value.mHdrValue.value : reinterpret_cast<const uint8_t*>("");
    xui32 len = has ? e->value.mHdrValue.length : 0;
    SipMsgHeaderKey* key = nullptr;
    if (sipMsgUtilHeaderToKey(table, name, &key) != sipRtn_OK) {
      mInsertExtHdr(e);
    } else if (key->mIsMValue == uTrue) {
      sStoreKeyed(this, key, name, static_cast<xui32>(strlen(name)),
                  mDecodeMValue(ap, reinterpret_cast<const char*>(val), len));
    } else {
      SIP_MSG_DEB3("mUpdateHeaderUId] value=%.*s,len=%d", static_cast<int>(len), val, static_cast<int>(len));
      mInsertKeyed(key, name, static_cast<xui32>(strlen(name)), val, len, uTrue);
    }
  }
  return sipRtn_OK;
}

SipRtn SipMsg::mDecode(ApGlb* ap, char* msg, xui32 msgLen, GenTrie* table, Boolean isDatagram) {
  // The grammar counts in 16 bits: it sees at most 65535 bytes and must find
  // the whole header section (with its empty line) within them; the body is
  // then taken from the full text, so longer messages decode whole.
  xui32 seen = msgLen > kMaxGrammarLen ? kMaxGrammarLen : msgLen;
  void* out = nullptr;
  if (msg == nullptr || msgLen == 0 ||
      apGlbDecode(ap, FS_SipMessage_PDU, msg, static_cast<xui16>(seen), mSList, &out) != uTrue) {
    SIP_MSG_DEB0("mDecode : SipMsgParser error(%u:%s)", ap->mErrNo, ap->mErrMsg);
    return sipRtn_DecodeErr;
  }
  mSipMessage = static_cast<FS_SipMessage*>(out);
  sipMsgTraceTree(ap, FS_SipMessage_PDU, mSipMessage, "mDecode");
  xui32 used = ap->mInStrUsedLen;
  if (sStrayNul(msg, used)) {
    SIP_MSG_DEB0("mDecode : NUL outside a quoted-pair in the message head");
    return sipRtn_DecodeErr;
  }
  const FS_MsgHdrList& h = mSipMessage->mMsgHdrList;
  xui32 contLength = 0;
  if ((h.bit_mask & FS_MsgHdrList_mContLength_present) &&
      sipMsgUtilDigits2UInt(reinterpret_cast<const char*>(h.mContLength.value), h.mContLength.length, &contLength) !=
          uTrue) {
    SIP_MSG_DEB0("mDecode : invalid Content-Length(%.*s)", static_cast<int>(h.mContLength.length),
                 reinterpret_cast<const char*>(h.mContLength.value));
    return sipRtn_DecodeErr;
  }
  xui32 bodyLen = msgLen - used;
  if (isDatagram == uTrue && (h.bit_mask & FS_MsgHdrList_mContLength_present)) {
    if (contLength > bodyLen) {
      SIP_MSG_DEB0("mDecode : Content-Length(%u) beyond the datagram's body(%u)", contLength, bodyLen);
      return sipRtn_DecodeErr;
    }
    bodyLen = contLength;
  }
  mBody.mValue = bodyLen > 0 ? msg + used : nullptr;
  mBody.mLength = bodyLen;
  return mUpdateHeaderUId(table, ap);
}

SipRtn SipMsgFactory::mDecode(char* msg, xui32 msgLen, SipMsgId* id, xui32* /*usedLen*/, Boolean isDatagram) {
  SipMsg* m = nullptr;
  SipRtn rtn = mCreate(id, &m);
  if (rtn != sipRtn_OK) return rtn;
  if (mApGlb == nullptr || mHeaderTable == nullptr) {
    mDelete(*id);
    return sipMsgNull("mDecode", mApGlb == nullptr ? "mApGlb" : "mHeaderTable", sipRtn_NotInit);
  }
  rtn = m->mDecode(mApGlb, msg, msgLen, mHeaderTable, isDatagram);
  if (rtn != sipRtn_OK) mDelete(*id);
  return rtn;
}

SipRtn sipMsgDecode(SipMsgId* id, char* msg, xui32 msgLen) {
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  if (f == nullptr) return sipRtn_NotInit;
  return f->mDecode(msg, msgLen, id, nullptr);
}

SipRtn sipMsgDecodeDatagram(SipMsgId* id, char* msg, xui32 msgLen) {
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  if (f == nullptr) return sipRtn_NotInit;
  return f->mDecode(msg, msgLen, id, nullptr, uTrue);
}
