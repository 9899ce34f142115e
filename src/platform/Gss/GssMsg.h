// Replication messages between the process and the replication server GSSB
// on the same host: a 24-byte head and records of one kind, each starting on
// a multiple of 8 bytes, in one buffer of at most 64512 bytes. Every integer
// is in the host's byte order (the peer reads the same layout on the same
// host). The process builds and sends TBL_INFO (the replicated tables) and
// CHG_INFO (changed elements); the other five kinds belong to the server's
// side, and GssMsg builds, walks and prints them all.
//
// Every log line here is written under the replication library's bit LIBGS
// of g_procMask. For the world's one thread only: the text functions and the
// walk's record-size cache are process-wide static state.
#ifndef GSSMSG_H
#define GSSMSG_H

#include <sys/types.h>

#include <cstddef>

#include "GenShm.h"
#include "ScfgId.h"
#include "UType.h"

// Message ids.
enum GssMsgId : xui32 {
  TBL_INFO = 0x01000001,   // GssMsgTblInfo records
  CHG_INFO = 0x01000002,   // GenShmChgInfo records
  REQ_COPY = 0x02000003,   // GssMsgReqCopy records
  END_COPY = 0x02000004,   // GssMsgEndCopy records
  COPY = 0x02000005,       // GssMsgPieceInfo records with data
  SYNC = 0x02000006,       // GssMsgPieceInfo records with data
  HEARTBEAT = 0x02000007,  // GssMsgHeartbeat records (8 bytes each)
};

constexpr xui32 GSS_MSG_HEAD_LEN = 24;
constexpr xui32 GSS_MSG_MAX = 64512;  // the buffer; the longest message

// Message head.
struct GssMsgHead {
  xui32 mMsgId;     // one of GssMsgId
  xui32 mSize;      // whole message, head included: 24 to 64512
  xui32 mInfoCnt;   // records
  xui32 mSeq;       // process-wide sequence number
  xui64 mReserved;  // 0
};
static_assert(sizeof(GssMsgHead) == 24 && offsetof(GssMsgHead, mSize) == 4 && offsetof(GssMsgHead, mInfoCnt) == 8 &&
                  offsetof(GssMsgHead, mSeq) == 12 && offsetof(GssMsgHead, mReserved) == 16,
              "head layout");

// One replicated table: the System V key, size and table offset of its
// segment. The bytes 4-7 carry no meaning and travel as stored.
struct GssMsgTblInfo {
  key_t mShmKey;
  xui32 mPad;
  xui64 mShmSize;
  xi64 mTblOffset;
};
static_assert(sizeof(GssMsgTblInfo) == 24 && offsetof(GssMsgTblInfo, mShmSize) == 8 &&
                  offsetof(GssMsgTblInfo, mTblOffset) == 16,
              "TBL_INFO record layout");

// A changed element, as the table families report it (16 bytes).
typedef GenShmChgInfo GssMsgChgInfo;

// REQ_COPY and END_COPY: the cluster id comes first here.
struct GssMsgReqCopy {
  xui32 mClustId;
  xui32 mTblId;
};
struct GssMsgEndCopy {
  xui32 mClustId;
  xui32 mTblId;
};
static_assert(sizeof(GssMsgReqCopy) == 8 && sizeof(GssMsgEndCopy) == 8, "REQ_COPY and END_COPY record layout");

// COPY and SYNC: one piece of table memory; mSize data bytes follow the
// 32-byte record, padded to a multiple of 8.
struct GssMsgPieceInfo {
  xui32 mTblId;
  xui32 mClustId;
  GenShmOp mOp;
  xui32 mEleId;
  xi64 mOffset;     // from the start of the segment
  xui32 mSize;      // data bytes that follow
  xui32 mReserved;
};
static_assert(sizeof(GssMsgPieceInfo) == 32 && offsetof(GssMsgPieceInfo, mOffset) == 16 &&
                  offsetof(GssMsgPieceInfo, mSize) == 24,
              "piece record layout");

// HEARTBEAT: the host id in the first byte of an 8-byte record.
struct GssMsgHeartbeat {
  xHostID mHostID;
};
static_assert(sizeof(GssMsgHeartbeat) == 1, "heartbeat record is one byte");

// The message buffer. Its owner allocates it once, zeroed, and reuses it;
// it is never zeroed again, so a message overwrites only what it writes.
class GssMsg {
 public:
  union {
    char value[GSS_MSG_MAX];
    GssMsgHead mHead;
  } u;

  // Starts a message of msgId (not checked: an unknown id makes every later
  // fit test fail): size 24, no records, mSeq the next process-wide sequence
  // number (1 for the first head of the process; every call takes one, sent
  // or not), mReserved 0.
  void mSetHead(xui32 msgId);
  // After a send: id, size, count and mReserved 0, mSeq kept. Every mAddInfo
  // fails until the next mSetHead.
  void mClean();
  // uTrue when one more record of the head's kind fits in 64512 bytes, with
  // a data part of `size` bytes for COPY and SYNC (ignored for the others).
  Boolean mCanAddInfo(xui32 size);
  // Appends one record when the head is of its kind and the record fits;
  // otherwise uFalse and nothing changes. TBL_INFO copies the 24 stored
  // bytes with their padding; HEARTBEAT writes its one byte and takes 8;
  // a piece writes its 32 bytes and, when `data` is given and mSize is not
  // 0, its data padded to 8 (a piece that announces data without giving
  // them is refused: the walk could not step over it).
  Boolean mAddInfo(const GssMsgTblInfo& info);
  Boolean mAddInfo(const GenShmChgInfo& info);
  Boolean mAddInfo(const GssMsgReqCopy& info);
  Boolean mAddInfo(const GssMsgEndCopy& info);
  Boolean mAddInfo(const GssMsgHeartbeat& info);
  Boolean mAddInfo(const GssMsgPieceInfo& info, const void* data);
  Boolean mIsHaveInfo() const { return u.mHead.mInfoCnt != 0 ? uTrue : uFalse; }
  // `size` rounded up to a multiple of 8.
  static xui32 mChkAlign(xui32 size) { return (size + 7u) & ~7u; }
  // Record iterator: *pInfo null gives the first record (offset 24), else
  // the record after *pInfo. uFalse at the end and for a position outside
  // the message (both logged at MIN). Bounded by mSize alone (and by the
  // buffer), never by mInfoCnt; a record must lie wholly inside mSize.
  Boolean mGetNextInfo(void** pInfo);
  // "Head : <head>\n" then, unless headerOnly, one line per record
  // ("%uth-Info(%lu) : %s\n", and for COPY and SYNC the hex dump of the
  // first 32 data bytes); stops at the first line that does not fit. Into
  // buff, or a static 4096-byte buffer when buff is null or buffLen 0.
  char* mPrintInfo(Boolean headerOnly, char* buff, xui32 buffLen);
};
static_assert(sizeof(GssMsg) == GSS_MSG_MAX, "one 64512-byte buffer");

// The fixed record size of a message id and whether data follow (COPY and
// SYNC); uFalse for an unknown id (logged at MIN), outputs unchanged.
Boolean gssMsgGetSize(xui32 msgId, xui32* pInfoSize, Boolean* pNeedOpt);
// Framing of the replication link (custom head of 24 bytes): the bytes that
// follow a head, mSize - 24. A head whose mSize is below 24 or above 64512
// gives 0xFFFFFFFF, which the engine reads as negative and ends the link.
unsigned int gssMsgHeadHandle(char* buff);
// "TBL_INFO", "CHG_INFO", "REQ_COPY", "END_COPY", "COPY", "SYNC",
// "HEARTBEAT"; else "uknown(%u)" in a static 32-byte buffer.
const char* gssMsgID2Str(xui32 msgId);
// "MsgId(0x%08x:%s) Size(%u) InfoCnt(%u) Seq(%u)" in a static 1024-byte
// buffer ("NULL" for a null head).
const char* gssMsgHead2Str(const GssMsgHead* head);
// One record of a message of msgId, in a static 1024-byte buffer.
const char* gssMsgInfo2Str(xui32 msgId, const void* info);

#endif  // GSSMSG_H
