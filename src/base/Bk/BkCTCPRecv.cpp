// TCP connection engine: the receive path. The read handler cuts a
// connection's byte stream into frames (TPKT, raw reads, or a custom head
// whose body length a callback gives) and hands each whole frame to the
// entity's read callback. The receive state lives in the slot's message
// buffers and survives between readiness events, so a frame may arrive in
// any number of pieces.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "BkCTCPPriv.h"
#include "GenUtil.h"

using namespace bkctcp;

namespace {
constexpr const char* SRC = "BkCTCPRecv";

// Tells the handler's loop what to do next: after stepDelivered it counts the frame and checks the
// connection is still open; stepStop ends this readiness event; stepDelivered and stepContinue
// both go on to the next step, up to mOnePollRcvNum steps.
enum StepResult {
  stepDelivered,  // a frame went to the read callback
  stepStop,       // partial data, would-block or the connection ended
  stepContinue    // raw framing collecting for a more-packet request
};

// Replaces the read buffer by one of `size` bytes (plus the spare byte),
// zero-filled, keeping the first `keep` bytes. uFalse when it cannot be had.
bool growReadBuff(BkCTCPMsg* msg, xui32 size, xui32 keep) {
  // The extra byte past `size` is the spare byte. Zero-filling means bytes not yet read are never
  // stale.
  char* nb = new (std::nothrow) char[static_cast<size_t>(size) + 1];
  if (nb == nullptr) return false;
  memset(nb, 0, static_cast<size_t>(size) + 1);
  if (keep > 0) memcpy(nb, msg->mReadBuff, keep);
  delete[] msg->mReadBuff;
  msg->mReadBuff = nb;
  msg->mReadBuffLen = size;
  // The TPKT head view aliases the buffer's start, so it must follow the new buffer or it would
  // point into freed memory.
  msg->mReadHeadTPKT = reinterpret_cast<BkCTCPHeadTPKT*>(nb);
  return true;
}

// Hands the assembled frame to the read callback. During a soft close the
// user has already let go of the connection: the data is read to see the
// peer's end, but not delivered.
StepResult deliver(BkCTCPEntity* entity, BkCTCPConn* conn, int fd, bool headPath) {
  BkCTCPMsg* msg = conn->mMsg;
  // Cleared before the callback so the next step starts a fresh frame. If the callback calls
  // mGetMorePkt, that sets it back to 1 with a pending count, and the kept bytes survive.
  msg->mDoingRead = 0;
  if (entity->mHandleRead == nullptr) {
    if (headPath)
      ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleRdFdFn> ERROR: [read body] fd(%d) mHandleRead is null",
           fd);
    else
      ULOG(L_CRIT, APP, SRC, "ERROR: fd(%d) mHandleRead is null", fd);
    bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
    return stepStop;
  }
  // Returns stepDelivered rather than stepStop so the handler's loop still re-checks stillOpen and
  // goes on reading toward the peer's end.
  if (conn->mSoftTmID != 0) {
    ULOG(L_DEB0, LIBBK, SRC, "<bkCTCPHandleRdFdFn> fd(%d) soft closing: %u bytes dropped", fd,
         msg->mReadPktLen);
    return stepDelivered;
  }
  entity->mHandleRead(entity, conn, msg->mReadBuff, msg->mReadPktLen);
  return stepDelivered;
}

// Raw framing: each successful read is one frame. With nothing pending, the read starts at offset
// 0 and may fill the whole buffer. With a count armed by mGetMorePkt, it asks for that many bytes
// appended after the kept ones.
StepResult noHeadStep(BkCTCPEntity* entity, BkCTCPConn* conn, int fd) {
  BkCTCPMsg* msg = conn->mMsg;
  bool pending = msg->mReadRestLen != 0;
  xui32 want;
  if (pending) {
    want = msg->mReadRestLen;
  } else {
    msg->mReadPktLen = 0;
    want = msg->mReadBuffLen;
  }
  // A request never asks for more than the buffer holds (mGetMorePkt grows it).
  if (msg->mReadPktLen > msg->mReadBuffLen || want > msg->mReadBuffLen - msg->mReadPktLen)
    want = msg->mReadBuffLen - msg->mReadPktLen;
  // Cleared so the end-of-stream line below does not print an errno left over from an earlier
  // call.
  errno = 0;
  ssize_t n = read(fd, msg->mReadBuff + msg->mReadPktLen, want);
  if (n < 0) {
    int e = errno;
    ULOG(L_CRIT, APP, SRC,
         "<bkCTCPHandleRdFdFn> ERROR : fd(%d) socket readLen(%d) errno(%d)(%s) mReadRestLen(%d) "
         "mReadBuffLen(%d)",
         fd, static_cast<int>(n), e, strerror(e), static_cast<int>(msg->mReadRestLen),
         static_cast<int>(msg->mReadBuffLen));
    // Would-block is not an error: the sensor is re-armed and the partial state stays in the
    // message for the next event.
    if (e == EAGAIN || e == EWOULDBLOCK) {
      bkSensorRdFdEnable(conn->mSensorRdFd);
      return stepStop;
    }
    bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
    return stepStop;
  }
  // A zero-byte read means the peer closed its side, so the connection ends as CLOSE rather than
  // ABORT.
  if (n == 0) {
    int e = errno;
    ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleRdFdFn> ERROR : fd(%d) socket readLen(%d) errno(%d)(%s)",
         fd, 0, e, strerror(e));
    bkCTCPMakeAbort(entity, conn, bkCTCPStateCLOSE);
    return stepStop;
  }
  ULOG(L_DEB0, LIBBK, SRC, "readNoHead:fd(%d) %s", fd,
       bkUtilGetHexDump(msg->mReadBuff + msg->mReadPktLen, static_cast<xui32>(n), uFalse));
  msg->mReadPktLen += static_cast<xui32>(n);
  // A request from mGetMorePkt is delivered only once all of its bytes have arrived. Until then
  // the loop tries another read in the same event.
  if (pending) {
    msg->mReadRestLen -= static_cast<xui32>(n);
    if (msg->mReadRestLen != 0) return stepContinue;
  }
  return deliver(entity, conn, fd, false);
}

// Reads a frame in two phases, head then body. Each phase tracks only its remaining count, and the
// write offset is derived from it, so a read cut short resumes at the right byte in a later event.
StepResult headStep(BkCTCPEntity* entity, BkCTCPConn* conn, int fd) {
  BkCTCPMsg* msg = conn->mMsg;
  xui32 headLen = msg->mHeadLen;
  ULOG(L_DEB0, LIBBK, SRC, "bkCTCPHandleRdFdFn %x", static_cast<unsigned>(msg->mReadRestHeadLen));
  if (msg->mReadRestHeadLen != 0) {
    errno = 0;
    // Example: head length 4 with 3 bytes still owed gives off = mReadPktLen + 1.
    xui32 off = msg->mReadPktLen + headLen - msg->mReadRestHeadLen;
    ssize_t n = read(fd, msg->mReadBuff + off, msg->mReadRestHeadLen);
    if (n < 0) {
      int e = errno;
      if (e == EAGAIN || e == EWOULDBLOCK) {
        bkSensorRdFdEnable(conn->mSensorRdFd);
        return stepStop;
      }
      ULOG(L_CRIT, APP, SRC,
           "<bkCTCPHandleRdFdFn> ERROR: [read head] fd(%d) mHostName(%s) mLocalHostName(%s).socket "
           "readLen = -1.err(%d:%s)",
           fd, conn->mHostName, conn->mLocalHostName, e, strerror(e));
      bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
      return stepStop;
    }
    if (n == 0) {
      int e = errno;
      ULOG(L_CRIT, APP, SRC,
           "<bkCTCPHandleRdFdFn> ERROR : [read head] fd(%d) socket readLen(%d) errno(%d)(%s)", fd,
           0, e, strerror(e));
      bkCTCPMakeAbort(entity, conn, bkCTCPStateCLOSE);
      return stepStop;
    }
    ULOG(L_DEB0, LIBBK, SRC, "<bkCTCPHandleRdFdFn> readHead:fd(%d) %s read(%d)", fd,
         bkUtilGetHexDump(msg->mReadBuff + off, static_cast<xui32>(n), uFalse),
         static_cast<int>(n));
    // Stored back into the 16-bit count; n never exceeds the amount requested.
    msg->mReadRestHeadLen = static_cast<xui16>(msg->mReadRestHeadLen - n);
    if (msg->mReadRestHeadLen != 0) {
      bkSensorRdFdEnable(conn->mSensorRdFd);
      return stepStop;
    }

    // The head is complete: find the body length.
    char* head = msg->mReadBuff + msg->mReadPktLen;
    if (entity->mEntType == bkCTCPEntityTPKT) {
      const unsigned char* b = reinterpret_cast<const unsigned char*>(head);
      // TPKT bytes 2–3 hold the big-endian length of the whole frame, head included. Example: 0x00
      // 0x10 gives 16, so the body is 12 bytes. A length below 4 makes the body negative, and the
      // check below rejects it.
      xui16 total = static_cast<xui16>((b[2] << 8) | b[3]);
      // Handed to the user in host order (the HA link reads it so).
      memcpy(head + 2, &total, sizeof(total));
      msg->mReadBodyLen = static_cast<xi32>(total) - 4;
    } else if (entity->mEntType == bkCTCPEntityHead && entity->mHandleHead != nullptr) {
      // Custom head: the entity's callback reads the head bytes and returns the body length.
      msg->mReadBodyLen = static_cast<xi32>(entity->mHandleHead(head));
    } else {
      ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleRdFdFn> ERROR: unknown entity type");
      bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
      return stepStop;
    }
    // The sum is widened to 64 bits so a large body length cannot wrap. Only body plus mReadPktLen
    // is compared with the entity's read limit.
    if (msg->mReadBodyLen < 0 ||
        static_cast<xi64>(msg->mReadBodyLen) + msg->mReadPktLen > entity->mMaxReadHandleBufSize) {
      ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleRdFdFn> ERROR: [read head] fd(%d) socket mReadBodyLen(%d)",
           fd, msg->mReadBodyLen);
      ULOG(L_CRIT, APP, SRC,
           "<bkCTCPHandleRdFdFn> pktLen(%u) headLen(%u) restHeadLen(%u) readLen(%u)",
           msg->mReadPktLen, headLen, static_cast<unsigned>(msg->mReadRestHeadLen),
           static_cast<unsigned>(n));
      ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleRdFdFn> header %s",
           genUtilGetHexDump(msg->mReadBuff + msg->mReadPktLen, headLen, uFalse));
      bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
      return stepStop;
    }
    // The head bytes already read are kept across the growth. The body is then read in place right
    // after them.
    xui64 total = static_cast<xui64>(msg->mReadPktLen) + headLen +
                  static_cast<xui32>(msg->mReadBodyLen);
    if (total > msg->mReadBuffLen) {
      if (!growReadBuff(msg, static_cast<xui32>(total), headLen + msg->mReadPktLen)) {
        ULOG(L_CRIT, APP, SRC, "msg->mReadBuff = new xc8[%d] Fail", static_cast<int>(total + 1));
        bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
        return stepStop;
      }
    }
    // With a body length of 0, the body phase below is skipped and the head alone is delivered at
    // once.
    msg->mReadRestLen = static_cast<xui32>(msg->mReadBodyLen);
  }

  // Also reached in a later event when the head finished earlier and part of the body is still
  // owed.
  if (msg->mReadRestLen != 0) {
    errno = 0;
    // Example: head 4, body 12, 5 bytes still owed gives off = mReadPktLen + 11.
    xui32 off = msg->mReadPktLen + headLen + static_cast<xui32>(msg->mReadBodyLen) -
                msg->mReadRestLen;
    ssize_t n = read(fd, msg->mReadBuff + off, msg->mReadRestLen);
    if (n < 0) {
      int e = errno;
      if (e == EAGAIN || e == EWOULDBLOCK) {
        bkSensorRdFdEnable(conn->mSensorRdFd);
        return stepStop;
      }
      ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleRdFdFn> ERROR: [read body] fd(%d) socket readLen = -1. err(%s)",
           fd, strerror(e));
      bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
      return stepStop;
    }
    if (n == 0) {
      int e = errno;
      ULOG(L_CRIT, APP, SRC,
           "<bkCTCPHandleRdFdFn> ERROR : [read body] fd(%d) socket readLen(%d) errno(%d)(%s)", fd,
           0, e, strerror(e));
      bkCTCPMakeAbort(entity, conn, bkCTCPStateCLOSE);
      return stepStop;
    }
    ULOG(L_DEB0, LIBBK, SRC, "readBody:fd(%d) %s", fd,
         bkUtilGetHexDump(msg->mReadBuff + off, static_cast<xui32>(n), uFalse));
    msg->mReadRestLen -= static_cast<xui32>(n);
    if (msg->mReadRestLen != 0) {
      bkSensorRdFdEnable(conn->mSensorRdFd);
      ULOG(L_DEB0, LIBBK, SRC, "fd(%d) msg->mReadRestLen(%d) --> need to read more later", fd,
           static_cast<int>(msg->mReadRestLen));
      return stepStop;
    }
  }
  // Becomes the length handed to the read callback, for example 4 + 12 = 16 bytes.
  msg->mReadPktLen = msg->mReadPktLen + headLen + static_cast<xui32>(msg->mReadBodyLen);
  return deliver(entity, conn, fd, true);
}

}  // namespace

// Readiness handler for a connection's read sensor. It checks the connection's state, then runs up
// to mOnePollRcvNum framing steps, so several frames can be delivered in one event.
void bkCTCPHandleRdFdFn(BkWorld* pWorld, BkSensorRdFd* sensor) {
  void* user = nullptr;
  xi32 fd = -1;
  bkSensorRdFdGetUserPtr(sensor, &user);
  bkSensorRdFdGetFd(sensor, &fd);
  BkCTCPConn* conn = static_cast<BkCTCPConn*>(user);
  // With no connection behind the sensor, the descriptor is closed and the sensor unregistered so
  // it is not reported again.
  if (conn == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleRdFdFn> ERROR: fd(%d) conn is null", fd);
    if (fd >= 0) bkCTCPMakeClose(fd);
    if (sensor != nullptr) bkWorldUnregister(pWorld, sensor);
    return;
  }
  BkCTCPEntity* entity = conn->mEntity;
  if (entity == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleRdFdFn> ERROR: fd(%d) entity is null", fd);
    conn->mClean();
    return;
  }
  if (conn->mMsg == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleRdFdFn> ERROR: fd(%d) msg is null", fd);
    bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
    return;
  }
  // A count of 0 would leave a readable socket unread while the world keeps
  // reporting it.
  xui32 steps = conn->mOnePollRcvNum == 0 ? 1 : conn->mOnePollRcvNum;
  // Saved before any callback runs. stillOpen compares against it to detect that a callback closed
  // the connection and the slot was reused.
  BkCTCPMagicKey key = conn->mMagicKey;
  int rcount = 0;
  for (xui32 i = 0; i < steps; ++i) {
    BkCTCPMsg* msg = conn->mMsg;
    // mDoingRead 0 means no frame is in progress, so the counters restart from the head. At 1 they
    // hold a partial frame or an mGetMorePkt request and must be kept.
    if (msg->mDoingRead == 0) {
      msg->mReadRestHeadLen = static_cast<xui16>(msg->mHeadLen);
      msg->mReadPktLen = 0;
      msg->mReadRestLen = 0;
    }
    msg->mDoingRead = 1;
    StepResult r =
        entity->mHeadLen == 0 ? noHeadStep(entity, conn, fd) : headStep(entity, conn, fd);
    if (r == stepDelivered) {
      ++rcount;
      // Once closed, the connection and its message may belong to another request, so nothing more
      // of it is touched.
      if (!stillOpen(conn, key)) return;
    }
    if (r == stepStop) break;
  }
  // Logged only when one event delivered more than one frame.
  if (rcount > 1 && stillOpen(conn, key))
    ULOG(L_DEB0, LIBBK, SRC, "<bkCTCPHandleRdFd> rcount(%d) conn: %s", rcount, conn->mPrintInfo());
}

// For no-head entities, normally called from the read callback. It drops the first `offset` bytes
// of the frame, moves the rest to the front and arms a read of moreLen more bytes; moreLen 0 means
// "fill what the buffer has left". Example: 100 bytes held, offset 40, moreLen 50 keeps 60 bytes
// and asks for 50, so the buffer needs 110.
Boolean BkCTCPConn::mGetMorePkt(unsigned int offset, unsigned int moreLen) {
  ULOG(L_DEB0, LIBBK, SRC, "<mGetMorePkt> offset(%d) moreLen(%d)", static_cast<int>(offset),
       static_cast<int>(moreLen));
  if (mEntity == nullptr || mMsg == nullptr) {
    ULOG(L_MIN, APP, SRC, "mGetMorePkt : connection is not open");
    return uFalse;
  }
  if (mEntity->mHeadLen != 0) {
    ULOG(L_MIN, APP, SRC, "mGetMorePkt : use only bkCTCPEntityNoHead");
    return uFalse;
  }
  BkCTCPMsg* msg = mMsg;
  xui32 maxLen = mEntity->mMaxReadHandleBufSize;
  if (offset > msg->mReadPktLen) {
    ULOG(L_MIN, APP, SRC, "mGetMorePkt : too much offset(%u) > pktLen(%u)", offset,
         msg->mReadPktLen);
    return uFalse;
  }
  // Widened to 64 bits; the kept bytes plus the request must fit the entity's read limit.
  if (static_cast<xui64>(moreLen) + msg->mReadPktLen - offset > maxLen) {
    ULOG(L_MIN, APP, SRC, "mGetMorePkt : too much readLen(%u) - offset(%u) + moreLen(%u) > pktLen(%u)",
         msg->mReadPktLen, offset, moreLen, maxLen);
    return uFalse;
  }
  if (offset != 0) {
    memmove(msg->mReadBuff, msg->mReadBuff + offset, msg->mReadPktLen - offset);
    msg->mReadPktLen -= offset;
  }
  xui32 rest = moreLen != 0 ? moreLen : msg->mReadBuffLen - msg->mReadPktLen;
  if (rest == 0) {
    // The kept bytes fill the buffer: make room for as much again, within
    // the frame bound, instead of reading past its end.
    xui32 room = maxLen > msg->mReadPktLen ? maxLen - msg->mReadPktLen : 0;
    // Example: buffer 4096 holding 4096 kept bytes, limit 65536: room is 61440, rest is 4096, so
    // the buffer grows to 8192.
    rest = msg->mReadBuffLen < room ? msg->mReadBuffLen : room;
    if (rest == 0) {
      ULOG(L_MIN, APP, SRC,
           "mGetMorePkt : too much readLen(%u) - offset(%u) + moreLen(%u) > pktLen(%u)",
           msg->mReadPktLen, offset, moreLen, maxLen);
      return uFalse;
    }
  }
  xui64 need = static_cast<xui64>(msg->mReadPktLen) + rest;
  if (need > msg->mReadBuffLen) {
    // The kept bytes are copied into the larger buffer before the old one is freed.
    if (!growReadBuff(msg, static_cast<xui32>(need), msg->mReadPktLen)) {
      ULOG(L_CRIT, APP, SRC, "msg->mReadBuff = new xc8[%d] Fail", static_cast<int>(need + 1));
      return uFalse;
    }
    ULOG(L_CRIT, APP, SRC, "<mGetMorePkt> mReadBuff new alloc(size:%d)", static_cast<int>(need));
  }
  msg->mReadRestLen = rest;
  // Keeps the handler from resetting the counters, so the next read appends after the kept bytes.
  msg->mDoingRead = 1;
  ULOG(L_DEB0, LIBBK, SRC, "<mGetMorePkt> mReadPktLen(%d)", static_cast<int>(msg->mReadPktLen));
  return uTrue;
}

// Maps a null connection to BADARG and any refusal by mGetMorePkt to BADVAL.
BkRtn bkCTCPConnGetMorePkt(BkCTCPConn* pConn, unsigned offset, unsigned moreLen) {
  BKCTCP_START(SRC, "bkCTCPConnGetMorePkt");
  if (pConn == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnGetMorePkt : null input(%p)", static_cast<void*>(pConn));
    return bkRtn_BADARG;
  }
  if (pConn->mGetMorePkt(offset, moreLen) != uTrue) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnGetMorePkt : get more-pkt fail");
    return bkRtn_BADVAL;
  }
  BKCTCP_END(SRC, "bkCTCPConnGetMorePkt");
  return bkRtn_SUCCESS;
}
