// Replication messages: building, walking and printing the seven kinds, the
// record sizes, the framing callback and the texts.
#include "GssMsg.h"

#include <cstdio>
#include <cstring>

#include "GenUtil.h"

namespace {

constexpr const char* SRC = "GssMsg";

// Process-wide sequence number: 1 for the first head.
xui32 sSeq = 1;

// The walk's record size, kept for the id it was looked up for.
struct SizeCache {
  // mValid stays false until the first lookup. After that, the cache is refreshed only when a walk
  // meets a different message id, so mInfoSize and mNeedOpt always belong to mMsgId.
  bool mValid = false;
  xui32 mMsgId = 0;
  xui32 mInfoSize = 0;
  Boolean mNeedOpt = uFalse;
};
SizeCache sCache;

// Only COPY and SYNC records are followed by data bytes, so only they need an extra length when
// sizing, stepping or printing.
Boolean isPiece(xui32 id) { return id == COPY || id == SYNC ? uTrue : uFalse; }

// The bytes of the message that records may occupy: mSize, bounded by the
// buffer; a head below 24 bytes holds none.
xui32 usedSize(const GssMsgHead& h) {
  // Example: an mSize of 70000 reads as 64512. The 0 that mClean leaves reads as 24, which the
  // walk treats as a message with no records.
  if (h.mSize > GSS_MSG_MAX) return GSS_MSG_MAX;
  return h.mSize < GSS_MSG_HEAD_LEN ? GSS_MSG_HEAD_LEN : h.mSize;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sizes, framing, texts.

Boolean gssMsgGetSize(xui32 msgId, xui32* pInfoSize, Boolean* pNeedOpt) {
  xui32 size = 0;
  // Fixed record sizes are TBL_INFO 24, CHG_INFO 16, REQ_COPY and END_COPY 8, COPY and SYNC 32,
  // and HEARTBEAT 1. Callers round them up to 8, so a heartbeat occupies 8 bytes.
  switch (msgId) {
    case TBL_INFO: size = sizeof(GssMsgTblInfo); break;
    case CHG_INFO: size = sizeof(GssMsgChgInfo); break;
    case REQ_COPY: size = sizeof(GssMsgReqCopy); break;
    case END_COPY: size = sizeof(GssMsgEndCopy); break;
    case COPY:
    case SYNC: size = sizeof(GssMsgPieceInfo); break;
    case HEARTBEAT: size = sizeof(GssMsgHeartbeat); break;
    default:
      ULOG(L_MIN, LIBGS, SRC, "<%s> : unknown message ID(0x%08x)", "gssMsgGetSize", msgId);
      return uFalse;
  }
  // Either pointer may be null when the caller needs only the other value.
  if (pInfoSize != nullptr) *pInfoSize = size;
  if (pNeedOpt != nullptr) *pNeedOpt = isPiece(msgId);
  return uTrue;
}

unsigned int gssMsgHeadHandle(char* buff) {
  // mChkAlign(24) is 24, computed once. The head is copied out with memcpy because the engine's
  // buffer need not be aligned for 32-bit reads.
  static const xui32 kHead = GssMsg::mChkAlign(GSS_MSG_HEAD_LEN);
  GssMsgHead h;
  memcpy(&h, buff, sizeof(h));
  // Out of range: a value the engine reads as negative, so the link ends
  // instead of waiting for bytes that never make a message.
  if (h.mSize < kHead || h.mSize > GSS_MSG_MAX) return 0xFFFFFFFFu;
  // Example: a head with mSize 64 asks the engine for 40 more bytes, and mSize 24 asks for none,
  // which is a message without records.
  return h.mSize - kHead;
}

const char* gssMsgID2Str(xui32 msgId) {
  // Each unknown id overwrites this buffer, so a returned text stays valid only until the next
  // unknown id is printed.
  static char unknown[32];
  switch (msgId) {
    case TBL_INFO: return "TBL_INFO";
    case CHG_INFO: return "CHG_INFO";
    case REQ_COPY: return "REQ_COPY";
    case END_COPY: return "END_COPY";
    case COPY: return "COPY";
    case SYNC: return "SYNC";
    case HEARTBEAT: return "HEARTBEAT";
    default: break;
  }
  snprintf(unknown, sizeof(unknown), "uknown(%u)", msgId);
  return unknown;
}

const char* gssMsgHead2Str(const GssMsgHead* head) {
  static char text[1024];
  if (head == nullptr) return "NULL";
  // The id's name comes from a static buffer of its own.
  char name[32];
  snprintf(name, sizeof(name), "%s", gssMsgID2Str(head->mMsgId));
  snprintf(text, sizeof(text), "MsgId(0x%08x:%s) Size(%u) InfoCnt(%u) Seq(%u)", head->mMsgId, name, head->mSize,
           head->mInfoCnt, head->mSeq);
  return text;
}

const char* gssMsgInfo2Str(xui32 msgId, const void* info) {
  static char text[1024];
  if (info == nullptr) return "NULL";
  switch (msgId) {
    case TBL_INFO: {
      GssMsgTblInfo t;
      // Each record is copied into a local before it is read, so info need not be aligned for the
      // record's type.
      memcpy(&t, info, sizeof(t));
      snprintf(text, sizeof(text), "shmKey(0x%08x) size(%lu) tblOffset(%lu)", static_cast<unsigned>(t.mShmKey),
               static_cast<unsigned long>(t.mShmSize), static_cast<unsigned long>(t.mTblOffset));
      break;
    }
    case CHG_INFO: snprintf(text, sizeof(text), "%s", genShmChgInfo2Str(info)); break;
    case REQ_COPY:
    // END_COPY is read through the REQ_COPY layout; both are two 32-bit fields with the cluster id
    // first.
    case END_COPY: {
      GssMsgReqCopy r;
      memcpy(&r, info, sizeof(r));
      snprintf(text, sizeof(text), "clustId(%u) tblId(%u)", r.mClustId, r.mTblId);
      break;
    }
    case COPY:
    case SYNC: {
      GssMsgPieceInfo p;
      memcpy(&p, info, sizeof(p));
      snprintf(text, sizeof(text), "tlbId(%u) clustId(%u) %s eleId(%u) offset(%lu) size(%u)", p.mTblId, p.mClustId,
               genShmOp2Str(p.mOp), p.mEleId, static_cast<unsigned long>(p.mOffset), p.mSize);
      break;
    }
    case HEARTBEAT:
      // Only the first byte of the heartbeat record is read.
      snprintf(text, sizeof(text), "hostID(%u)", static_cast<unsigned>(*static_cast<const xHostID*>(info)));
      break;
    default: snprintf(text, sizeof(text), "unknown msgId(0x%08x)", msgId); break;
  }
  return text;
}

// ---------------------------------------------------------------------------
// Building.

void GssMsg::mSetHead(xui32 msgId) {
  u.mHead.mMsgId = msgId;
  u.mHead.mSize = GSS_MSG_HEAD_LEN;
  u.mHead.mInfoCnt = 0;
  // Every head takes the next number whether or not its message is sent, so the sent messages can
  // show gaps in mSeq.
  u.mHead.mSeq = sSeq++;
  u.mHead.mReserved = 0;
  ULOG(L_DEB3, LIBGS, SRC, "<%s> : %s", "mSetHead", gssMsgHead2Str(&u.mHead));
}

void GssMsg::mClean() {
  u.mHead.mMsgId = 0;
  // mSize 0 is below the 24-byte minimum, so appendRecord refuses until mSetHead runs again. Id 0
  // is unknown, so mCanAddInfo and the walk fail as well.
  u.mHead.mSize = 0;
  u.mHead.mInfoCnt = 0;
  u.mHead.mReserved = 0;
}

Boolean GssMsg::mCanAddInfo(xui32 size) {
  xui32 infoSize = 0;
  Boolean needOpt = uFalse;
  if (!gssMsgGetSize(u.mHead.mMsgId, &infoSize, &needOpt)) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : Cannot get size infor", "mCanAddInfo");
    return uFalse;
  }
  // Example: CHG_INFO needs 16 bytes, so from 24 a message holds (64512 - 24) / 16 = 4030 records.
  // TBL_INFO needs 24 and holds 2687, and a piece with 100 data bytes needs 32 + 104 = 136.
  xui64 recLen = mChkAlign(infoSize);
  if (needOpt == uTrue) recLen += (static_cast<xui64>(size) + 7) & ~7ull;
  // The sum is taken in 64 bits and mSize is bounded first, so a damaged head cannot wrap the test
  // into a false fit.
  if (u.mHead.mSize <= GSS_MSG_MAX && static_cast<xui64>(u.mHead.mSize) + recLen <= GSS_MSG_MAX) return uTrue;
  ULOG(L_DEB0, LIBGS, SRC, "<%s> : MsgSize(%u)+InfoSize(%u) > max(%u)", "mCanAddInfo", u.mHead.mSize,
       static_cast<xui32>(recLen), GSS_MSG_MAX);
  return uFalse;
}

namespace {

// Appends `len` bytes of rec (and dataLen bytes of data behind the padded
// record) as one record taking `advance` bytes, when the head is of `kind`
// (COPY also takes SYNC) and the record fits. The capacity is checked here:
// a caller that skipped the fit test never writes past the buffer.
Boolean appendRecord(GssMsg* m, xui32 kind, const void* rec, xui32 len, xui32 advance, const void* data,
                     xui32 dataLen) {
  GssMsgHead& h = m->u.mHead;
  // The COPY kind stands for both piece ids, so one append serves COPY and SYNC heads alike.
  const bool kindOk = kind == COPY ? isPiece(h.mMsgId) == uTrue : h.mMsgId == kind;
  if (!kindOk) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : First Set Head Information. msgID(0x%08x:%s)", "mAddInfo", h.mMsgId,
         gssMsgID2Str(h.mMsgId));
    return uFalse;
  }
  // The subtraction runs only once mSize is known to be at most 64512, so it cannot wrap. A head
  // below 24 bytes, as mClean leaves it, takes nothing.
  if (h.mSize < GSS_MSG_HEAD_LEN || h.mSize > GSS_MSG_MAX || advance > GSS_MSG_MAX - h.mSize) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : MsgSize(%u)+InfoSize(%u) > max(%u)", "mAddInfo", h.mSize, advance, GSS_MSG_MAX);
    return uFalse;
  }
  char* at = m->u.value + h.mSize;
  memcpy(at, rec, len);
  // Data start right after the record rounded up to 8, which is 32 for a piece. The padding
  // between dataLen and advance is not written and keeps the buffer's earlier bytes.
  if (data != nullptr && dataLen > 0) memcpy(at + GssMsg::mChkAlign(len), data, dataLen);
  // mInfoCnt counts appends while the walk steps by advance, and only this function moves the two
  // together.
  h.mSize += advance;
  ++h.mInfoCnt;
  return uTrue;
}

}  // namespace

Boolean GssMsg::mAddInfo(const GssMsgTblInfo& info) {
  return appendRecord(this, TBL_INFO, &info, sizeof(info), sizeof(info), nullptr, 0);
}

Boolean GssMsg::mAddInfo(const GenShmChgInfo& info) {
  return appendRecord(this, CHG_INFO, &info, sizeof(info), sizeof(info), nullptr, 0);
}

Boolean GssMsg::mAddInfo(const GssMsgReqCopy& info) {
  return appendRecord(this, REQ_COPY, &info, sizeof(info), sizeof(info), nullptr, 0);
}

Boolean GssMsg::mAddInfo(const GssMsgEndCopy& info) {
  return appendRecord(this, END_COPY, &info, sizeof(info), sizeof(info), nullptr, 0);
}

Boolean GssMsg::mAddInfo(const GssMsgHeartbeat& info) {
  // Advancing by 8 matches the walk, which steps over a heartbeat by mChkAlign(1).
  return appendRecord(this, HEARTBEAT, &info, sizeof(info), mChkAlign(sizeof(info)), nullptr, 0);
}

Boolean GssMsg::mAddInfo(const GssMsgPieceInfo& info, const void* data) {
  if (data == nullptr && info.mSize != 0) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : piece size(%u) without data", "mAddInfo", info.mSize);
    return uFalse;
  }
  // After the check above, a null data pointer implies mSize 0, so such a piece takes only its 32
  // bytes.
  const xui64 dataLen = data != nullptr ? info.mSize : 0;
  // This is computed in 64 bits so that a huge mSize cannot wrap. Example: mSize 100 gives 32 +
  // 104 = 136, and any total above 64512 is refused before the narrowing casts.
  const xui64 advance = sizeof(info) + ((dataLen + 7) & ~7ull);
  if (advance > GSS_MSG_MAX) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : MsgSize(%u)+InfoSize(%lu) > max(%u)", "mAddInfo", u.mHead.mSize,
         static_cast<unsigned long>(advance), GSS_MSG_MAX);
    return uFalse;
  }
  if (!appendRecord(this, COPY, &info, sizeof(info), static_cast<xui32>(advance), data,
                    static_cast<xui32>(dataLen)))
    return uFalse;
  ULOG(L_DEB3, LIBGS, SRC, "<%s> : %s", "mAddInfo", gssMsgHead2Str(&u.mHead));
  ULOG(L_DEB3, LIBGS, SRC, "<%s> : %s", "mAddInfo", gssMsgInfo2Str(u.mHead.mMsgId, &info));
  return uTrue;
}

// ---------------------------------------------------------------------------
// Walking and printing.

Boolean GssMsg::mGetNextInfo(void** pInfo) {
  if (pInfo == nullptr) return uFalse;
  const xui32 id = u.mHead.mMsgId;
  // A message of another id replaces the cached size, so walks over different kinds may alternate.
  if (!sCache.mValid || sCache.mMsgId != id) {
    xui32 infoSize = 0;
    Boolean needOpt = uFalse;
    if (!gssMsgGetSize(id, &infoSize, &needOpt)) {
      ULOG(L_MIN, LIBGS, SRC, "<%s> : getMsgSize(0x%08x) fail", "mGetNextInfo", id);
      return uFalse;
    }
    sCache.mValid = true;
    sCache.mMsgId = id;
    sCache.mInfoSize = infoSize;
    sCache.mNeedOpt = needOpt;
  }
  const xui64 size = usedSize(u.mHead);
  const char* base = u.value;
  const char* prev = static_cast<const char*>(*pInfo);
  // A null position starts at offset 24, the first record after the head.
  xui64 next = GSS_MSG_HEAD_LEN;
  if (prev != nullptr) {
    // Only a record this walk handed out: inside the message, whole.
    if (prev < base + GSS_MSG_HEAD_LEN || prev >= base + size ||
        static_cast<xui64>(prev - base) + sCache.mInfoSize > size) {
      ULOG(L_MIN, LIBGS, SRC, "<%s> : invalid prevInfo(%p). u.value(%p) max(%p)", "mGetNextInfo",
           static_cast<const void*>(prev), static_cast<const void*>(base), static_cast<const void*>(base + size));
      return uFalse;
    }
    // Example: a CHG_INFO record at 24 gives 40, and a piece at 24 with mSize 100 gives 24 + 32 +
    // 104 = 160.
    next = static_cast<xui64>(prev - base) + mChkAlign(sCache.mInfoSize);
    if (sCache.mNeedOpt == uTrue) {
      GssMsgPieceInfo piece;
      memcpy(&piece, prev, sizeof(piece));
      next += (static_cast<xui64>(piece.mSize) + 7) & ~7ull;
    }
  }
  if (next > size) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : invalid prevInfo(%p). u.value(%p) max(%p)", "mGetNextInfo",
         static_cast<const void*>(prev), static_cast<const void*>(base), static_cast<const void*>(base + size));
    return uFalse;
  }
  // Reaching mSize exactly is the normal end of a walk, yet it is logged at MIN like the errors.
  if (next == size) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : no more Info. prevInfo(%p) nextPtr(%p). size(%u), nextSize(%lu)",
         "mGetNextInfo", static_cast<const void*>(prev), static_cast<const void*>(base + next), u.mHead.mSize,
         static_cast<unsigned long>(next));
    return uFalse;
  }
  // A record cut by the end of the message (or its data) is not handed out.
  xui64 need = sCache.mInfoSize;
  // The piece's length is read only when its 32 bytes lie inside mSize. need then covers the
  // record plus its unpadded data, so a last piece may lack its trailing padding.
  if (sCache.mNeedOpt == uTrue && next + sizeof(GssMsgPieceInfo) <= size) {
    GssMsgPieceInfo piece;
    memcpy(&piece, base + next, sizeof(piece));
    need += piece.mSize;
  }
  if (next + need > size) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : truncated Info at %lu. size(%u)", "mGetNextInfo", static_cast<unsigned long>(next),
         u.mHead.mSize);
    return uFalse;
  }
  *pInfo = u.value + next;
  ULOG(L_DEB3, LIBGS, SRC, "<%s> : %s", "mGetNextInfo", gssMsgInfo2Str(id, *pInfo));
  return uTrue;
}

char* GssMsg::mPrintInfo(Boolean headerOnly, char* buff, xui32 buffLen) {
  // Every call that passes no buffer shares this one, so its text holds only until the next such
  // call.
  static char own[4096];
  if (buff == nullptr || buffLen == 0) {
    buff = own;
    buffLen = sizeof(own);
  }
  buff[0] = '\0';
  xui32 used = 0;
  char line[2400];
  // Appends a whole line or nothing; false once one does not fit.
  auto put = [&](const char* text) {
    const size_t n = strlen(text);
    // One byte stays reserved for the terminator, so used never passes buffLen - 1, and a refused
    // line leaves the text as it was.
    if (n + 1 > buffLen - used) return false;
    memcpy(buff + used, text, n + 1);
    used += static_cast<xui32>(n);
    return true;
  };
  snprintf(line, sizeof(line), "Head : %s\n", gssMsgHead2Str(&u.mHead));
  // When even the head line does not fit, the result is the empty string set above.
  if (!put(line) || headerOnly == uTrue || mIsHaveInfo() != uTrue) return buff;
  const xui32 id = u.mHead.mMsgId;
  void* rec = nullptr;
  // The loop is bounded by both mInfoCnt and the walk, so a count that disagrees with mSize stops
  // at whichever ends first.
  for (xui32 i = 0; i < u.mHead.mInfoCnt; ++i) {
    if (!mGetNextInfo(&rec)) {
      ULOG(L_MIN, LIBGS, SRC, "<%s> : getNextInfo(%p) fail", "mPrintInfo", rec);
      break;
    }
    const char* at = static_cast<const char*>(rec);
    // The number in parentheses is the record's byte offset from the start of the message.
    snprintf(line, sizeof(line), "%uth-Info(%lu) : %s\n", i, static_cast<unsigned long>(at - u.value),
             gssMsgInfo2Str(id, rec));
    if (!put(line)) break;
    if (isPiece(id) == uTrue) {
      GssMsgPieceInfo piece;
      memcpy(&piece, at, sizeof(piece));
      // At most 32 data bytes are dumped. The walk already checked that all mSize data bytes lie
      // inside the message, so the dump stays within it.
      const xui32 n = piece.mSize < 32 ? piece.mSize : 32;
      snprintf(line, sizeof(line), "%s\n", genUtilGetHexDump(at + sizeof(piece), n, uTrue));
      if (!put(line)) break;
    }
  }
  return buff;
}
