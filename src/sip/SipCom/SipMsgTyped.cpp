// Typed header access: stored raw values decoded on demand into flat value
// records, records encoded into raw values, extension parameters read and
// appended, and values that no message stores decoded.
//
// Every operation that decodes or builds a tree empties a scratch arena
// first: a decode the one whose kept tree was used least lately, an add an
// arena of its own, so that building a new value never pushes out a kept
// tree. A text handed out from an arena (extension-parameter values) is
// valid until the next such operation.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "ApGlb.h"
#include "GenErr.h"
#include "GenSList.h"
#include "SipMsgApi.h"
#include "SipMsgCnvt.h"
#include "SipMsgCnvtValue.h"
#include "SipMsgLog.h"
#include "SipMsgParser.h"
#include "SipMsgPrint.h"

namespace {

constexpr xui32 kMaxGrammarLen = 0xFFFF;

bool sHasGrammar(SipMsgPDU pdu) {
  return pdu != sipMsgPDU_CallId && pdu != sipMsgPDU_Expires && pdu != sipMsgPDU_ContLength;
}

// The cache bit of the kinds kept in the message, 0 for the others.
xui32 sCacheBit(SipMsgPDU pdu) {
  switch (pdu) {
    case sipMsgPDU_StartLine:
      return SIP_MSG_CACHE_START;
    case sipMsgPDU_To:
      return SIP_MSG_CACHE_TO;
    case sipMsgPDU_From:
      return SIP_MSG_CACHE_FROM;
    default:
      return 0;
  }
}

void* sCacheRec(SipMsg* msg, SipMsgPDU pdu) {
  switch (pdu) {
    case sipMsgPDU_StartLine:
      return &msg->mStartLine;
    case sipMsgPDU_To:
      return &msg->mTo;
    case sipMsgPDU_From:
      return &msg->mFrom;
    default:
      return nullptr;
  }
}

void sCacheStore(SipMsg* msg, SipMsgPDU pdu, const void* value, xui32 valLen) {
  void* rec = sCacheRec(msg, pdu);
  if (rec == nullptr) return;
  memcpy(rec, value, valLen);
  msg->mGetTypeCache |= sCacheBit(pdu);
}

// A base method written as CSeq reads back as itself: kept for the type of
// a response. An extension method's text may read back as a base method.
void sCacheCSeqMethod(SipMsg* msg, const SipCSeqValue* cseq) {
  if (cseq->bit_mask == 1 || cseq->mMethod < sipMethod_REGISTER || cseq->mMethod > sipMethod_PING) return;
  msg->mCSeqMethod = cseq->mMethod;
  msg->mGetTypeCache |= SIP_MSG_CACHE_CSEQ;
}

// A text of the kept record and its NUL, as the conversion copies it: the
// bytes after the NUL stay the caller's.
void sViaText(char* to, const char* from, size_t cap) { memcpy(to, from, strnlen(from, cap - 1) + 1); }

// The top Via's kept record stands for a read only where the read would
// write no line, as a kept tree does; it leaves the codec as the clean
// decode it was made from. Only what a conversion of the tree writes is
// written (the fields the record's bits name, each text up to its NUL), so
// the caller's other bytes stay as they were. Out of line: the typed read
// stays small.
__attribute__((noinline)) bool sKeptVia(const SipMsg* msg, ApGlb* ap, void* value) {
  if ((g_logLev & L_DEB3) != 0) return false;
  const SipViaValue& k = msg->mVia;
  SipViaValue* v = static_cast<SipViaValue*>(value);
  v->mSentProtocol = k.mSentProtocol;
  v->mSentBy.mHost.mType = k.mSentBy.mHost.mType;
  sViaText(v->mSentBy.mHost.mValue, k.mSentBy.mHost.mValue, sizeof(k.mSentBy.mHost.mValue));
  v->mSentBy.mPort = k.mSentBy.mPort;
  v->bit_mask = k.bit_mask;
  if (k.bit_mask & SipViaValue_ttl_present) v->mTtl = k.mTtl;
  if (k.bit_mask & SipViaValue_maddr_present) sViaText(v->mMaddr, k.mMaddr, sizeof(k.mMaddr));
  if (k.bit_mask & SipViaValue_received_present) sViaText(v->mReceived, k.mReceived, sizeof(k.mReceived));
  if (k.bit_mask & SipViaValue_branch_present) sViaText(v->mBranch, k.mBranch, sizeof(k.mBranch));
  if (k.bit_mask & SipViaValue_rport_present) v->mRPort = k.mRPort;
  if (ap != nullptr) {
    ap->mErrNo = apErrNo_NoMatch;
    ap->mErrPtr = ap->mErrMsg;
  }
  return true;
}

// Keeps the record of a read of the top Via whose decode was clean: one
// that met a refused member logged on its way, and so must every read.
__attribute__((noinline)) void sKeepVia(SipMsg* msg, xui16 errNo, const void* value, xui32 valLen) {
  if ((g_logLev & L_DEB3) != 0 || errNo != apErrNo_NoMatch) return;
  memcpy(&msg->mVia, value, valLen);
  msg->mGetTypeCache |= SIP_MSG_CACHE_VIA;
}

// The arena's next block and its count of pointer records.
void sArenaMark(const char* arena, xui32* curOffset, xui32* usedPtr) {
  memcpy(curOffset, arena + offsetof(GenSlistPrim, mCurOffset), sizeof(*curOffset));
  memcpy(usedPtr, arena + offsetof(GenSlistPrim, mNumOfUsedPtr), sizeof(*usedPtr));
}

// True while a kept tree's message still stores the value it was decoded
// from (same message in the record, its header unchanged) and the arena
// holds that tree alone; a tree found stale is forgotten.
bool sTreeLive(SipMsgTreeMemo* m) {
  const SipMsg* msg = m->mMsg;
  const SipMsgHeader* hdr = msg->mStamp == m->mStamp ? msg->mStoredHeader(m->mPdu) : nullptr;
  xui32 cur = 0, used = 0;
  if (hdr != nullptr && hdr->mStamp == m->mHdrStamp) {
    sArenaMark(m->mArena, &cur, &used);
    if (cur == m->mCurOffset && used == m->mUsedPtr) return true;
  }
  m->mValid = false;
  return false;
}

// The kept tree of msg's idx-th value of pdu (raw), when its arena still
// holds that tree alone.
SipMsgTreeMemo* sFindTree(SipMsgFactory* f, const SipMsg* msg, SipMsgPDU pdu, xui32 idx, const SipMsgHdrValue& raw) {
  static_assert(sipMsgPDU_Max <= 32, "a kind's bit in SipMsg::mTreeKinds");
  if ((msg->mTreeKinds & (1u << pdu)) == 0) return nullptr;
  for (xui32 i = 0; i < f->mTreeMemoNum; ++i) {
    SipMsgTreeMemo* m = &f->mTreeMemo[i];
    if (!m->mValid || m->mMsg != msg || m->mStamp != msg->mStamp || m->mPdu != pdu || m->mIdx != idx ||
        m->mRaw != raw.mValue || m->mRawLen != raw.mLength)
      continue;
    if (sTreeLive(m)) return m;
  }
  return nullptr;
}

// A kept tree decoded from the same bytes as raw, a text outside the
// store: the grammar's answer depends on the bytes alone. The transaction
// layer decodes the top Via of a request, keeps a copy of it and decodes
// the copy again for the response's destination. (Reads of stored values
// do not look: a second message with the same text is rare, and the
// search would cost every first read.)
SipMsgTreeMemo* sFindSameText(SipMsgFactory* f, SipMsgPDU pdu, const SipMsgHdrValue& raw) {
  if (raw.mValue == nullptr) return nullptr;
  for (xui32 i = 0; i < f->mTreeMemoNum; ++i) {
    SipMsgTreeMemo* m = &f->mTreeMemo[i];
    if (!m->mValid || m->mPdu != pdu || m->mRawLen != raw.mLength) continue;
    if (sTreeLive(m) && memcmp(m->mRaw, raw.mValue, raw.mLength) == 0) return m;
  }
  return nullptr;
}

// Keeps a tree in mSList for later reads of msg's idx-th value of pdu (raw,
// its stored text), as though a decode of raw had left errNo in the codec.
// Its keep id, 0 when it was not kept.
xui64 sKeepTree(SipMsgFactory* f, const SipMsg* msg, SipMsgPDU pdu, xui32 idx, const SipMsgHdrValue& raw, void* tree,
                xui16 errNo) {
  const SipMsgHeader* hdr = msg->mStoredHeader(pdu);
  if (hdr == nullptr) return 0;
  for (xui32 i = 0; i < f->mTreeMemoNum; ++i) {
    SipMsgTreeMemo* m = &f->mTreeMemo[i];
    if (m->mArena != f->mSList) continue;
    m->mValid = true;
    m->mMsg = msg;
    m->mStamp = msg->mStamp;
    m->mHdrStamp = hdr->mStamp;
    m->mPdu = pdu;
    m->mIdx = idx;
    m->mRaw = raw.mValue;
    m->mRawLen = raw.mLength;
    m->mTree = tree;
    m->mErrNo = errNo;
    m->mKeepId = ++f->mTreeKeepSerial;
    sArenaMark(m->mArena, &m->mCurOffset, &m->mUsedPtr);
    msg->mTreeKinds |= 1u << pdu;
    return m->mKeepId;
  }
  return 0;
}

// The end of a ";rport" parameter starting at p (before end): past its
// "=digits" when it has them; null when the text there is not a whole
// rport parameter (followed by the end or the next ';').
const char* sRportEnd(const char* p, const char* end) {
  static const char kName[] = ";rport";
  const size_t n = sizeof(kName) - 1;
  if (static_cast<size_t>(end - p) < n || memcmp(p, kName, n) != 0) return nullptr;
  const char* q = p + n;
  if (q < end && *q == '=') {
    const char* d = ++q;
    while (q < end && *q >= '0' && *q <= '9') ++q;
    if (q == d) return nullptr;
  }
  return (q == end || *q == ';') ? q : nullptr;
}

// The text of a Via after its one rport parameter changed to rport (0:
// without value), from old, the encoding of the tree before the change,
// into buf (cap bytes, NUL-terminated as an encoding is). The encoder
// writes every parameter as ';' and its text and ends the value after the
// last one, so the tree's rport parameter is one whole ";rport[=digits]"
// in old; only where exactly one such run is found (a text written from a
// record, a branch or host, may hold another) is it the parameter.
// False (buf untouched) otherwise, or when the text would not leave the
// encoder its room.
bool sSpliceRport(const SipMsgHdrValue& old, xui16 rport, char* buf, size_t cap, SipMsgHdrValue* text) {
  const char* begin = old.mValue;
  const char* end = begin + old.mLength;
  const char* at = nullptr;
  const char* atEnd = nullptr;
  for (const char* p = begin; p < end;) {
    const char* semi = static_cast<const char*>(memchr(p, ';', static_cast<size_t>(end - p)));
    if (semi == nullptr) break;
    const char* e = sRportEnd(semi, end);
    if (e != nullptr) {
      if (at != nullptr) return false;
      at = semi;
      atEnd = e;
    }
    p = semi + 1;
  }
  if (at == nullptr) return false;
  char digits[8];
  size_t nd = 0;
  if (rport != 0) {
    char rev[8];
    size_t k = 0;
    for (xui32 v = rport; v != 0; v /= 10) rev[k++] = static_cast<char>('0' + v % 10);
    digits[nd++] = '=';
    while (k != 0) digits[nd++] = rev[--k];
  }
  const size_t head = static_cast<size_t>(at - begin) + 6;
  const size_t tail = static_cast<size_t>(end - atEnd);
  const size_t len = head + nd + tail;
  // The encoder asks ten bytes of room for a number and one for its NUL.
  if (len + 16 > cap) return false;
  memcpy(buf, begin, head);
  memcpy(buf + head, digits, nd);
  memcpy(buf + head + nd, atEnd, tail);
  buf[len] = '\0';
  text->mValue = buf;
  text->mLength = static_cast<xui32>(len);
  return true;
}

// Remembers the record of an own-Via write whose tree was kept (keepId),
// forgets it otherwise.
void sOwnVia(SipMsg* msg, const SipViaValue* via, xui64 keepId) {
  if (keepId == 0) {
    msg->mGetTypeCache &= ~SIP_MSG_CACHE_OWNVIA;
    return;
  }
  memcpy(&msg->mOwnVia, via, sizeof(*via));
  msg->mOwnViaKeep = keepId;
  msg->mGetTypeCache |= SIP_MSG_CACHE_OWNVIA;
}

// An own write of the top Via (via) onto tree, the kept tree keepId of its
// stored value: when that tree is the one the last own write laid its
// record onto and via differs from that record in rport alone, the rport
// parameter is set in the tree and the arena gives up the bytes laying the
// record would take, so the tree, the arena and the text encoded from them
// are what laying the record would leave. False (nothing touched) where
// laying the record is needed: another difference, another tree, too few
// bytes left (laying then writes its refusal), or a line laying would log.
bool sRportOnly(SipMsgFactory* f, SipMsgId id, xui32 idx, xui64 keepId, const SipViaValue* via, void* tree) {
  if (idx != 0 || keepId == 0 || (g_logLev & (L_DEB0 | L_DEB3)) != 0) return false;
  SipMsg* msg = nullptr;
  if (f->mFindMsg(id, &msg) != sipRtn_OK || (msg->mGetTypeCache & SIP_MSG_CACHE_OWNVIA) == 0 ||
      msg->mOwnViaKeep != keepId)
    return false;
  xui32 bytes = 0;
  if (!sipMsgViaRportOnly(&msg->mOwnVia, via, &bytes)) return false;
  xui32 freeBytes = 0;
  memcpy(&freeBytes, f->mSList + offsetof(GenSlistPrim, mFreeSlistSize), sizeof(freeBytes));
  if (bytes > freeBytes) return false;
  // The rport written here is the one laying the record writes, so a tree
  // left set when the arena still refuses is laid over alike.
  if (!sipMsgViaSetRport(static_cast<FS_ViaValue*>(tree), via->mRPort)) return false;
  return genSlistNextPtr(f->mSList, bytes) != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared steps.

SipRtn SipMsgFactory::mDecodeText(const char* fn, SipMsgPDU pdu, const SipMsgHdrValue& raw, SipMsgHdrValue* rawCopy,
                                  void** tree, const SipMsg* msg, xui32 idx, bool forChange, xui64* keepId) {
  if (keepId != nullptr) *keepId = 0;
  // A kept tree stands for a decode only where that decode would write no
  // line: with DEB3 on, the grammar and the dump write theirs.
  const bool quiet = sHasGrammar(pdu) && (g_logLev & L_DEB3) == 0;
  const bool keep = quiet && msg != nullptr;
  if (quiet) {
    SipMsgTreeMemo* hit = keep ? sFindTree(this, msg, pdu, idx, raw) : sFindSameText(this, pdu, raw);
    if (hit != nullptr) {
      mSList = hit->mArena;
      hit->mLastUse = ++mTreeMemoClock;
      if (forChange) hit->mValid = false;
      // What the decode would have left in the codec.
      mApGlb->mErrNo = hit->mErrNo;
      mApGlb->mErrPtr = mApGlb->mErrMsg;
      *tree = hit->mTree;
      if (keepId != nullptr) *keepId = hit->mKeepId;
      return sipRtn_OK;
    }
  }
  // A kind without grammar is its raw text: no arena, so no kept tree is
  // given up for it.
  if (!sHasGrammar(pdu)) {
    *rawCopy = raw;
    *tree = rawCopy;
    SIP_MSG_DEB3("%s : ##Trace. length(%u)\n%.*s", fn, raw.mLength, static_cast<int>(raw.mLength),
                 raw.mValue != nullptr ? raw.mValue : "");
    return sipRtn_OK;
  }
  mCleanScratch();
  xui16 fs = 0;
  SipRtn rtn = sipMsgUtilSipPDU2FS_PDU(pdu, &fs);
  if (rtn != sipRtn_OK) return sipRtn_InternalErr;
  // The grammar counts in 16 bits: a longer text would be judged by a
  // prefix, so it is refused whole.
  if (raw.mValue == nullptr || raw.mLength == 0 || raw.mLength > kMaxGrammarLen || mApGlb == nullptr ||
      apGlbDecode(mApGlb, fs, raw.mValue, static_cast<xui16>(raw.mLength), mSList, tree) != uTrue) {
    SIP_MSG_MIN("%s() : SipMsgParser error(%u:%s)", fn, mApGlb != nullptr ? mApGlb->mErrNo : 0u,
                mApGlb != nullptr ? mApGlb->mErrMsg : "");
    SIP_MSG_MIN("%s() : INPUT[%.*s]", fn, static_cast<int>(raw.mLength > 256 ? 256 : raw.mLength),
                raw.mValue != nullptr ? raw.mValue : "");
    return sipRtn_DecodeErr;
  }
  sipMsgTraceTree(mApGlb, fs, *tree, fn);
  // A decode that met a refused set member or number logged on its way;
  // its tree is not kept, so a later read logs the same again.
  if (keep && !forChange && mApGlb->mErrNo == apErrNo_NoMatch)
    sKeepTree(this, msg, pdu, idx, raw, *tree, mApGlb->mErrNo);
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mRecordText(const char* fn, SipMsgPDU pdu, const void* value, xui32 valLen, void* tree,
                                  SipMsgHdrValue* text, void** built) {
  if (pdu == sipMsgPDU_CallId) {
    // The record is a fixed field: measure within it, never past it.
    const char* s = static_cast<const char*>(value);
    const void* nul = memchr(s, '\0', valLen);
    if (nul == nullptr) {
      SIP_MSG_MIN("%s : Call-ID text without NUL within %u bytes", fn, valLen);
      return sipRtn_InvalParam;
    }
    text->mValue = const_cast<char*>(s);
    text->mLength = static_cast<xui32>(static_cast<const char*>(nul) - s);
    return sipRtn_OK;
  }
  if (pdu == sipMsgPDU_Expires || pdu == sipMsgPDU_ContLength) {
    int n = snprintf(mEncBuff, sizeof(mEncBuff), "%u", *static_cast<const xui32*>(value));
    text->mValue = mEncBuff;
    text->mLength = static_cast<xui32>(n);
    return sipRtn_OK;
  }
  if (!sHasGrammar(pdu) || pdu < sipMsgPDU_StartLine || pdu >= sipMsgPDU_Max) {
    SIP_MSG_MIN("mMakeHdrValue : invalid %s", STR_SipMsgPDU(pdu));
    return sipRtn_InternalErr;
  }
  void* decMsg = tree;
  SipRtn rtn = sipMsgSipValue2FS_Value(pdu, value, valLen, mSList, &decMsg);
  if (rtn != sipRtn_OK) return rtn;
  rtn = mTreeText(fn, pdu, decMsg, text);
  if (rtn == sipRtn_OK && built != nullptr) *built = decMsg;
  return rtn;
}

SipRtn SipMsgFactory::mTreeText(const char* fn, SipMsgPDU pdu, void* tree, SipMsgHdrValue* text) {
  xui16 fs = 0;
  sipMsgUtilSipPDU2FS_PDU(pdu, &fs);
  char* enc = mEncBuff;
  xui16 used = 0;
  if (apGlbEncode(mApGlb, fs, tree, &enc, &used, static_cast<xui16>(sizeof(mEncBuff))) != uTrue) {
    SIP_MSG_MIN("%s() : SipMsgParser error(%u:%s)", fn, mApGlb->mErrNo, mApGlb->mErrMsg);
    SIP_MSG_MIN("%s() : %s", fn, STR_SipMsgPDU(pdu));
    return sipRtn_InternalErr;
  }
  text->mValue = mEncBuff;
  text->mLength = used;
  SIP_MSG_DEB3("%s : Encoded %s(%u) %.*s", fn, STR_SipMsgPDU(pdu), static_cast<xui32>(used), static_cast<int>(used),
               mEncBuff);
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Typed operations.

SipRtn SipMsgFactory::mGetValue(SipMsgId id, SipMsgPDU pdu, void* value, xui32 valLen, xui32 idx) {
  SipRtn rtn = sipMsgUtilCheckValue(pdu, value, valLen);
  if (rtn != sipRtn_OK) return rtn;
  SipMsg* msg = nullptr;
  if (mFindMsg(id, &msg) != sipRtn_OK) {
    SIP_MSG_MIN("<%s> : FindMsg(%u) fail", "mGetValue", static_cast<xui32>(id));
    return sipRtn_BadArg;
  }
  xui32 bit = sCacheBit(pdu);
  if (bit != 0 && (msg->mGetTypeCache & bit) != 0) {
    memcpy(value, sCacheRec(msg, pdu), valLen);
    return sipRtn_OK;
  }
  const bool topVia = pdu == sipMsgPDU_Via && idx == 0;
  if (topVia && (msg->mGetTypeCache & SIP_MSG_CACHE_VIA) != 0 && sKeptVia(msg, mApGlb, value))
    return sipRtn_OK;
  SipMsgHdrValue raw = {};
  rtn = mGetHdrValue(id, g_PDU2Header[pdu].mFull, &raw, idx, pdu);
  if (rtn != sipRtn_OK) {
    if (rtn == sipRtn_NotExist)
      SIP_MSG_DEB3("mGetValue : get hdr(%s) value fail", g_PDU2Header[pdu].mFull);
    else
      SIP_MSG_MIN("mGetValue : get hdr(%s) value fail", g_PDU2Header[pdu].mFull);
    return rtn;
  }
  SipMsgHdrValue rawCopy = {};
  void* tree = nullptr;
  rtn = mDecodeText("mGetValue", pdu, raw, &rawCopy, &tree, msg, idx);
  if (rtn != sipRtn_OK) return rtn;
  const xui16 errNo = topVia ? mApGlb->mErrNo : 0;  // the decode's, before the conversion
  rtn = sipMsgFS_Value2SipValueChecked(pdu, tree, value, valLen);
  if (rtn != sipRtn_OK) return rtn;
  sCacheStore(msg, pdu, value, valLen);
  if (topVia) sKeepVia(msg, errNo, value, valLen);
  if ((g_logLev & L_DEB3) && (g_procMask & SIP_MSG_TRC_MASK))
    SIP_MSG_DEB3("mGetValue: msgID(%u) PDU(%s) idx(%u)\n%s", static_cast<xui32>(id), STR_SipMsgPDU(pdu), idx,
                 STR_SipMsgPDUValue(pdu, value, valLen, nullptr, 0));
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mChgValue(SipMsgId id, SipMsgPDU pdu, const void* value, xui32 valLen, xui32 idx,
                                 bool keepTree) {
  SipRtn rtn = sipMsgUtilCheckValue(pdu, value, valLen);
  if (rtn != sipRtn_OK) return rtn;
  const char* name = g_PDU2Header[pdu].mFull;
  SipMsgHdrValue raw = {};
  rtn = mGetHdrValue(id, name, &raw, idx, pdu);
  if (rtn != sipRtn_OK) return rtn;
  if ((g_logLev & L_DEB3) && (g_procMask & SIP_MSG_TRC_MASK))
    SIP_MSG_DEB3("mChgValue : msgID(%u) %s value(%p) length(%u) idx(%u)\n%s", static_cast<xui32>(id), name, value,
                 valLen, idx, STR_SipMsgPDUValue(pdu, value, valLen, nullptr, 0));
  SipMsgHdrValue rawCopy = {};
  void* tree = nullptr;
  // The tree the new text is encoded from stands for its decode only for
  // the stack's own Via writes, when the old value decoded cleanly (a
  // decode that met a refused member logged on its way, and a read of the
  // new text must log that again) and no DEB3 line would be written.
  bool keep = keepTree && pdu == sipMsgPDU_Via && (g_logLev & L_DEB3) == 0;
  xui64 keepId = 0;
  if (sHasGrammar(pdu)) {
    SipMsg* msg = nullptr;
    if (mFindMsg(id, &msg) != sipRtn_OK) msg = nullptr;
    rtn = mDecodeText("mChgValue", pdu, raw, &rawCopy, &tree, msg, idx, true, &keepId);
    if (rtn != sipRtn_OK) return rtn;
    keep = keep && msg != nullptr && mApGlb->mErrNo == apErrNo_NoMatch;
  } else {
    mCleanScratch();
  }
  SipMsgHdrValue text = {};
  void* built = nullptr;
  if (keep && sRportOnly(this, id, idx, keepId, static_cast<const SipViaValue*>(value), tree)) {
    built = tree;
    // The tree is the stored text's with its rport alone changed: the text
    // is the stored one with that parameter rewritten, as its encoding
    // would write it; the codec is left as that encoding leaves it.
    if (sSpliceRport(raw, static_cast<const SipViaValue*>(value)->mRPort, mEncBuff, sizeof(mEncBuff), &text)) {
      mApGlb->mErrNo = apErrNo_NoMatch;
      mApGlb->mErrPtr = mApGlb->mErrMsg;
      mApGlb->mErrMsg[0] = '\0';
      rtn = sipRtn_OK;
    } else {
      rtn = mTreeText("mChgValue", pdu, tree, &text);
    }
  } else {
    rtn = mRecordText("mChgValue", pdu, value, valLen, tree, &text, &built);
  }
  if (rtn != sipRtn_OK) return rtn;
  SipMsgHdrValue stored = {};
  rtn = mChgHdrValue(id, name, text, idx, pdu, &stored);
  if (rtn != sipRtn_OK) return rtn;
  SipMsg* msg = nullptr;
  if (mFindMsg(id, &msg) == sipRtn_OK) {
    sCacheStore(msg, pdu, value, valLen);
    if (pdu == sipMsgPDU_CSeq) sCacheCSeqMethod(msg, static_cast<const SipCSeqValue*>(value));
    if (keep) sOwnVia(msg, static_cast<const SipViaValue*>(value),
                      sKeepTree(this, msg, pdu, idx, stored, built, apErrNo_NoMatch));
  }
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mAddValue(SipMsgId id, SipMsgPDU pdu, const void* value, xui32 valLen, Boolean toLast) {
  SipRtn rtn = sipMsgUtilCheckValue(pdu, value, valLen);
  if (rtn != sipRtn_OK) return rtn;
  const char* name = g_PDU2Header[pdu].mFull;
  if ((g_logLev & L_DEB3) && (g_procMask & SIP_MSG_TRC_MASK))
    SIP_MSG_DEB3("mAddValue : msgID(%u) %s value(%p) length(%u) toLast(%u)\n%s", static_cast<xui32>(id), name, value,
                 valLen, static_cast<xui32>(toLast), STR_SipMsgPDUValue(pdu, value, valLen, nullptr, 0));
  char* before = mBeginBuild();
  SipMsgHdrValue text = {};
  rtn = mRecordText("mAddValue", pdu, value, valLen, nullptr, &text);
  mEndBuild(before);
  if (rtn != sipRtn_OK) return rtn;
  rtn = mAddHdrValue(id, name, text, toLast, pdu);
  if (rtn != sipRtn_OK) return rtn;
  SipMsg* msg = nullptr;
  if (mFindMsg(id, &msg) == sipRtn_OK) {
    sCacheStore(msg, pdu, value, valLen);
    if (pdu == sipMsgPDU_CSeq) sCacheCSeqMethod(msg, static_cast<const SipCSeqValue*>(value));
  }
  return sipRtn_OK;
}

SipRtn SipMsgFactory::mDelValue(SipMsgId id, SipMsgPDU pdu, xui32 idx) {
  // Kinds outside the table have no name, which the raw delete refuses.
  const char* name = (pdu < sipMsgPDU_Max) ? g_PDU2Header[pdu].mFull : nullptr;
  return mDelHdrValue(id, name, idx, pdu);  // drops the cached record itself
}

SipRtn SipMsgFactory::mGetValueCount(SipMsgId id, SipMsgPDU pdu, xui32* count) {
  static const char* const kFn = "mGetValueCount";
  if (id == 0) return sipMsgNull(kFn, "id");
  if (count == nullptr) return sipMsgNull(kFn, "count");
  if (pdu == 0) return sipMsgNull(kFn, "pdu");
  if (pdu >= sipMsgPDU_Max) {
    SIP_MSG_MIN("mGetValueCount : invalid pdu(%u)", static_cast<xui32>(pdu));
    return sipRtn_BadArg;
  }
  SipMsg* msg = nullptr;
  if (mFindMsg(id, &msg) != sipRtn_OK) {
    SIP_MSG_MIN("mGetValueCount : Not found message(%u) err(%s)", static_cast<xui32>(id), errorData.string);
    return sipRtn_BadArg;
  }
  SipMsgHeader* hdr = nullptr;
  if ((hdr = msg->mStoredHeader(pdu)) == nullptr) {
    SIP_MSG_DEB0("mGetValueCount : message(%u) have no header(%s) index(%u)", static_cast<xui32>(id),
                 g_PDU2Header[pdu].mFull, static_cast<xui32>(pdu));
    *count = 0;
    return sipRtn_OK;
  }
  *count = hdr->mCount;
  return sipRtn_OK;
}

namespace {

// The support check and the idx-th stored value of the extension-parameter
// operations.
SipRtn sExtParmRaw(SipMsgFactory* f, const char* fn, SipMsgId id, SipMsgPDU pdu, xui32 idx, SipMsgHdrValue* raw) {
  SipRtn rtn = sipMsgUtilCheckExtParm(pdu);
  if (rtn != sipRtn_OK) {
    SIP_MSG_MIN("%s : %s not support extension parameter", fn, STR_SipMsgPDU(pdu));
    return rtn;
  }
  rtn = f->mGetHdrValue(id, g_PDU2Header[pdu].mFull, raw, idx, pdu);
  if (rtn != sipRtn_OK)
    SIP_MSG_MIN("%s : get headr(%s) value fail.err(%u)", fn, g_PDU2Header[pdu].mFull, static_cast<xui32>(rtn));
  return rtn;
}

}  // namespace

SipRtn SipMsgFactory::mGetExtParm(SipMsgId id, SipMsgPDU pdu, const char* pname, const char** pvalue,
                                  xui32* pvalLen, xui32 idx) {
  static const char* const kFn = "mGetExtParm";
  if (id == 0) return sipMsgNull(kFn, "id");
  if (pname == nullptr) return sipMsgNull(kFn, "pname");
  if (pvalue == nullptr) return sipMsgNull(kFn, "pvalue");
  if (pvalLen == nullptr) return sipMsgNull(kFn, "pvalLen");
  SipMsgHdrValue raw = {};
  SipRtn rtn = sExtParmRaw(this, kFn, id, pdu, idx, &raw);
  if (rtn != sipRtn_OK) return rtn;
  SipMsgHdrValue rawCopy = {};
  void* tree = nullptr;
  SipMsg* msg = nullptr;
  if (mFindMsg(id, &msg) != sipRtn_OK) msg = nullptr;
  rtn = mDecodeText("mGetExtParm", pdu, raw, &rawCopy, &tree, msg, idx);
  if (rtn != sipRtn_OK) return rtn;
  xui16 fs = 0;
  sipMsgUtilSipPDU2FS_PDU(pdu, &fs);
  return sipMsgGetFS_ExtParm(fs, tree, pname, pvalue, pvalLen);
}

SipRtn SipMsgFactory::mSetExtParm(SipMsgId id, SipMsgPDU pdu, const char* pname, const char* pvalue, xui32 pvalLen,
                                  xui32 idx, Boolean quoted) {
  static const char* const kFn = "mSetExtParm";
  if (id == 0) return sipMsgNull(kFn, "id");
  if (pname == nullptr) return sipMsgNull(kFn, "pname");
  SipMsgHdrValue raw = {};
  SipRtn rtn = sExtParmRaw(this, kFn, id, pdu, idx, &raw);
  if (rtn != sipRtn_OK) return rtn;
  xui64 nameLen = strlen(pname);
  bool withValue = pvalue != nullptr && pvalLen != 0;
  xui64 need = static_cast<xui64>(raw.mLength) + nameLen + (withValue ? pvalLen : 0) + 4;
  if (need >= sizeof(mEncBuff)) {
    SIP_MSG_MIN("mSetExtParm : need more enc buffer. length(%u) > buff(%u)", static_cast<xui32>(need),
                static_cast<xui32>(sizeof(mEncBuff)));
    return sipRtn_BuffOverflow;
  }
  if (sipMsgCheckLineBreaks(kFn, pname, static_cast<xui32>(nameLen)) != sipRtn_OK ||
      (withValue && sipMsgCheckLineBreaks(kFn, pvalue, pvalLen) != sipRtn_OK))
    return sipRtn_InvalParam;
  char* p = mEncBuff;
  memcpy(p, raw.mValue, raw.mLength);
  p += raw.mLength;
  *p++ = ';';
  memcpy(p, pname, nameLen);
  p += nameLen;
  if (withValue) {
    *p++ = '=';
    if (quoted == uTrue) *p++ = '"';
    memcpy(p, pvalue, pvalLen);
    p += pvalLen;
    if (quoted == uTrue) *p++ = '"';
  }
  SipMsgHdrValue text = {mEncBuff, static_cast<xui32>(p - mEncBuff)};
  rtn = mChgHdrValue(id, g_PDU2Header[pdu].mFull, text, idx, pdu);
  if (rtn != sipRtn_OK) SIP_MSG_MIN("mSetExtParm : updata header(%s) value fail", g_PDU2Header[pdu].mFull);
  return rtn;
}

SipRtn SipMsgFactory::mDecodePDU(SipMsgHdrValue str, SipMsgPDU pdu, void* value, xui32 valLen) {
  SipRtn rtn = sipMsgUtilCheckValue(pdu, value, valLen);
  if (rtn != sipRtn_OK) return rtn;
  SipMsgHdrValue rawCopy = {};
  void* tree = nullptr;
  rtn = mDecodeText("mDecodePDU", pdu, str, &rawCopy, &tree);
  if (rtn != sipRtn_OK) return rtn;
  return sipMsgFS_Value2SipValue(pdu, tree, value, valLen);
}

SipRtn SipMsgFactory::mDecode2SipUri(const char* uri, xui32 uriLen, SipUri* decodedUri) {
  static const char* const kFn = "mDecode2SipUri";
  if (uri == nullptr) return sipMsgNull(kFn, "uri");
  if (decodedUri == nullptr) return sipMsgNull(kFn, "decodedUri");
  if (mApGlb == nullptr) return sipMsgNull(kFn, "mApGlb");
  mCleanScratch();
  void* tree = nullptr;
  if (uriLen == 0 || uriLen > kMaxGrammarLen ||
      apGlbDecode(mApGlb, FS_Uri_PDU, const_cast<char*>(uri), static_cast<xui16>(uriLen), mSList, &tree) != uTrue) {
    SIP_MSG_MIN("mDecode2SipUri : SipMsgParser error(%u:%s)", mApGlb->mErrNo, mApGlb->mErrMsg);
    SIP_MSG_MIN("mDecode2SipUri : INPUT[%.*s]", static_cast<int>(uriLen > 256 ? 256 : uriLen), uri);
    return sipRtn_DecodeErr;
  }
  return sipMsgFS_Uri2SipUri(static_cast<FS_Uri*>(tree), decodedUri);
}

// ---------------------------------------------------------------------------
// Plain functions.


SipRtn sipMsgGetValueCount(SipMsgId id, SipMsgPDU pdu, xui32* count) {
  return sipMsgApiCall("sipMsgGetValueCount", [&](SipMsgFactory* f) { return f->mGetValueCount(id, pdu, count); });
}

SipRtn sipMsgGetValue(SipMsgId id, SipMsgPDU pdu, void* value, xui32 valLen, xui32 idx) {
  return sipMsgApiCall("sipMsgGetValue", [&](SipMsgFactory* f) { return f->mGetValue(id, pdu, value, valLen, idx); });
}

SipRtn sipMsgChgValue(SipMsgId id, SipMsgPDU pdu, const void* value, xui32 valLen, xui32 idx) {
  return sipMsgApiCall("sipMsgChgValue", [&](SipMsgFactory* f) { return f->mChgValue(id, pdu, value, valLen, idx); });
}

SipRtn sipMsgChgOwnVia(SipMsgId id, const SipViaValue* via) {
  return sipMsgApiCall("sipMsgChgValue",
                       [&](SipMsgFactory* f) { return f->mChgValue(id, sipMsgPDU_Via, via, sizeof(*via), 0, true); });
}

SipRtn sipMsgAddValue(SipMsgId id, SipMsgPDU pdu, const void* value, xui32 valLen, Boolean toLast) {
  return sipMsgApiCall("sipMsgAddValue", [&](SipMsgFactory* f) { return f->mAddValue(id, pdu, value, valLen, toLast); });
}

SipRtn sipMsgDelValue(SipMsgId id, SipMsgPDU pdu, xui32 idx) {
  return sipMsgApiCall("sipMsgDelValue", [&](SipMsgFactory* f) { return f->mDelValue(id, pdu, idx); });
}

SipRtn sipMsgGetExtParm(SipMsgId id, SipMsgPDU pdu, const char* pname, const char** pvalue, xui32* pvalLen,
                        xui32 idx) {
  return sipMsgApiCall("sipMsgGetExtParm",
              [&](SipMsgFactory* f) { return f->mGetExtParm(id, pdu, pname, pvalue, pvalLen, idx); });
}

SipRtn sipMsgSetExtParm(SipMsgId id, SipMsgPDU pdu, const char* pname, const char* pvalue, xui32 pvalLen, xui32 idx,
                        Boolean quoted) {
  return sipMsgApiCall("sipMsgSetExtParm",
              [&](SipMsgFactory* f) { return f->mSetExtParm(id, pdu, pname, pvalue, pvalLen, idx, quoted); });
}

SipRtn sipMsgDecodePDU(SipMsgHdrValue str, SipMsgPDU pdu, void* value, xui32 valLen) {
  return sipMsgApiCall("sipMsgDecodePDU", [&](SipMsgFactory* f) { return f->mDecodePDU(str, pdu, value, valLen); });
}

SipRtn sipMsgDecode2SipUri(const char* uri, xui32 uriLen, SipUri* decodedUri) {
  return sipMsgApiCall("sipMsgDecode2SipUri", [&](SipMsgFactory* f) { return f->mDecode2SipUri(uri, uriLen, decodedUri); });
}
