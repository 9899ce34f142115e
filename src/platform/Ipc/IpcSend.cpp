// Sending: the entity's send entry (loop-back first, then routing or the
// given connection) and one message on a TCP connection with its byte-order
// conversion, back-pressure mark and counters; the connection's texts and
// statistics period.
#include <cstdio>
#include <cstring>

#include "BkCTCP.h"
#include "BkLoopConn.h"
#include "BkUtil.h"
#include "GenPool.h"
#include "IpcDest.h"
#include "IpcEntity.h"
#include "IpcUtil.h"

namespace {
constexpr const char* SRC = "IpcSend";
}  // namespace

namespace {

constexpr xui32 BOTTLENECK_PKTS = 100;

// Records the outgoing queue's current fill in mStatCur and raises the maxima. Bytes in use are
// mQueueSize minus mRemSpace, so a 4096-byte queue with 1024 bytes free gives 3072. It returns
// without touching the statistics when the connection is not TCP or the queue cannot be fetched.
void sampleQueue(IpcConn* conn) {
  if (conn->mPrimitive.mChoice != IpcConnChoice_TCP || conn->uc.mTCP == nullptr) return;
  GenPool* q = nullptr;
  if (bkCTCPConnGetOutgoingQ(conn->uc.mTCP, &q) != bkRtn_SUCCESS || q == nullptr) return;
  IpcConnStatistics& s = conn->mStatCur;
  s.mTxQCurByte = q->mQueueSize - q->mRemSpace;
  s.mTxQCurPkt = q->mCurPCount;
  if (s.mTxQCurByte > s.mTxQMaxByte) s.mTxQMaxByte = s.mTxQCurByte;
  if (s.mTxQCurPkt > s.mTxQMaxPkt) s.mTxQMaxPkt = s.mTxQCurPkt;
}

}  // namespace

// The two strict comparisons leave a dead band at exactly BOTTLENECK_PKTS. Out of bottleneck, 100
// packets stays out and 101 enters; in bottleneck, 100 stays in and 99 leaves. Only these
// transitions are logged, so a queue hovering near the threshold logs nothing.
void IpcConn::mUpdateBottleNeck(xui32 packets, xui32 remSpace, xui32 queueSize) {
  if (mBottleNeck == uTrue && packets < BOTTLENECK_PKTS) {
    mBottleNeck = uFalse;
    ULOG(L_CRIT, LIBIPCA, SRC, "<IpcConn::mSend> conn=%s pk_count=%d rem_space=%d q_size=%d exit from bottleneck",
         mPrintInfo(), packets, remSpace, queueSize);
  } else if (mBottleNeck != uTrue && packets > BOTTLENECK_PKTS) {
    mBottleNeck = uTrue;
    ULOG(L_CRIT, LIBIPCA, SRC, "<IpcConn::mSend> conn=%s pk_count=%d rem_space=%d q_size=%d enter in bottleneck",
         mPrintInfo(), packets, remSpace, queueSize);
  }
}

// Returns uFalse on any failure. Once ipcConnHtoN has run, each exit path calls ipcConnNtoH, so
// the caller's buffer is back in host byte order whether the send succeeded or not.
Boolean IpcConn::mSend(char* buff, xui32 len) {
  if (uc.mTCP == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::mSend> uc.mTCP is NULL");
    return uFalse;
  }
  // The conversion works in place on the header at the start of buff, so buff must begin with a
  // message head.
  ipcConnHtoN(buff);
  if (mPrimitive.mChoice != IpcConnChoice_TCP) {
    ULOG(L_MIN, LIBIPCA, SRC, "Invalid Conn Choice(%d)", static_cast<int>(mPrimitive.mChoice));
    ipcConnNtoH(buff);
    return uFalse;
  }
  if (bkCTCPConnSend(uc.mTCP, buff, len, uFalse) != bkRtn_SUCCESS) {
    ipcConnNtoH(buff);
    ULOG(L_MIN, LIBIPCA, SRC, "mTCP->mSend(%d) Fail. conn(%s)", len, mPrintInfo());
    return uFalse;
  }
  ipcConnNtoH(buff);
  // The send has already succeeded here, so failing to read the queue is only logged and the
  // bottleneck mark is left unchanged.
  GenPool* q = nullptr;
  if (bkCTCPConnGetOutgoingQ(uc.mTCP, &q) != bkRtn_SUCCESS || q == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "bkCTCPConnGetOutgoingQ  fail");
  } else {
    mUpdateBottleNeck(q->mCurPCount, q->mRemSpace, q->mQueueSize);
  }
  // Counters move only while statistics are enabled. mTxByte adds the full length, header
  // included.
  if (mNeedStatistics == uTrue) {
    ++mStatCur.mTxPkt;
    mStatCur.mTxByte += len;
    sampleQueue(this);
  }
  return uTrue;
}

xui32 IpcConn::mGetRdmInst() const {
  // Returns the peer's instance ID only for IPCRDM connections; any other connection yields all
  // ones.
  return mPrimitive.mWith == IpcConnWith_IPCRDM ? mPhID.mInstID : 0xFFFFFFFFu;
}

void IpcConn::mSwitchStat() {
  // The finished period is copied to mStatPrev before mStatCur is zeroed, so the report below
  // reads the completed counts.
  mStatPrev = mStatCur;
  memset(&mStatCur, 0, sizeof(mStatCur));
  if (mNeedStatistics == uTrue) return;
  IpcAddrText ph;
  const IpcConnStatistics& p = mStatPrev;
  ULOG(L_INFO, LIBIPCA, SRC, "report: %50s TxB:%6d Tx:%4d TxQCB:%4d TxQMB:%4d TxQCP:%4d TxQMP:%4d RxB:%6d RxP:%4d",
       ipcUtilPhAddID2Str(mPhID, &ph), p.mTxByte, p.mTxPkt, p.mTxQCurByte, p.mTxQMaxByte, p.mTxQCurPkt, p.mTxQMaxPkt,
       p.mRxByte, p.mRxPkt);
}

// Returns a pointer to one static buffer shared by every connection. The next call overwrites it,
// so callers that need the text for longer must copy it first.
const char* IpcConn::mPrintInfo() {
  static char text[512];
  IpcAddrText ph;
  if (mPrimitive.mChoice == IpcConnChoice_TCP) {
    char loc[BK_UTIL_SOCKADDR_STR_MAX] = "";
    char rem[BK_UTIL_SOCKADDR_STR_MAX] = "";
    int fd = -1;
    BkCTCPConnInfo info;
    // If the info cannot be read, the text still prints, with empty addresses and fd(-1). A
    // failure is logged only when a TCP handle exists.
    if (uc.mTCP != nullptr && bkCTCPConnGetInfo(uc.mTCP, &info) == bkRtn_SUCCESS) {
      bkUtilGetSockAddr(&info.mLocAddr.mBkAddr, uTrue, loc);
      bkUtilGetSockAddr(&info.mPeerAddr.mBkAddr, uTrue, rem);
      fd = info.mFd;
    } else if (uc.mTCP != nullptr) {
      ULOG(L_MIN, LIBIPCA, SRC, "mPrintInfo : bkCTCPConnGetInfo fail");
    }
    snprintf(text, sizeof(text), "TCP,%s,%s,with(%s) local(%s) remote(%s) fd(%d) phid[%s] aidx=%d",
             ipcUtilConnClass2Str(mPrimitive.mClass), ipcUtilConnState2Str(mPrimitive.mState),
             ipcUtilConnWith2Str(mPrimitive.mWith), loc, rem, fd, ipcUtilPhAddID2Str(mPhID, &ph), mArrayID);
  } else if (mPrimitive.mChoice == IpcConnChoice_Loop) {
    snprintf(text, sizeof(text), "Loop phid[%s] aidx=%d", ipcUtilPhAddID2Str(mPhID, &ph), mArrayID);
  } else {
    snprintf(text, sizeof(text), "Invalid Conn choice(%d)", static_cast<int>(mPrimitive.mChoice));
  }
  return text;
}

// r starts as bkRtn_BADVAL, so a missing loop connection or a body over IPC_MSG_BODY_MAX fails and
// is logged without any send. On success it returns the destination RDM ID, or 1 when none is
// specified.
int IpcEntity::mSendLoop(IpcMsg* msg) {
  xui32 len = IPC_MSG_HEAD_LEN + msg->mHead.mBodyLen;
  BkRtn r = bkRtn_BADVAL;
  if (mLoopConn != nullptr && mLoopConn->uc.mLoop != nullptr && msg->mHead.mBodyLen <= IPC_MSG_BODY_MAX)
    r = bkLoopConnSend(mLoopConn->uc.mLoop, reinterpret_cast<char*>(msg), len);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mSendLoop> mLoopConn->mSend(len=%d) Fail err(%u:%s)", len,
         static_cast<unsigned>(r), bkUtilRtn2Str(r));
    return -1;
  }
  xui32 rdm = msg->mHead.mDestID.mRdmID;
  return rdm == IPC_ADDR_RDM_NOT_SPEC ? 1 : static_cast<int>(rdm);
}

int IpcEntity::mSend(IpcMsg* msg, IpcConn* conn) {
  if (msg == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mSend> Invalid NULL Input");
    return -1;
  }
  // The loop-back test runs before the shared-memory check, so local delivery works even while
  // mShm is not yet attached.
  if (ipcUtilIsForLoopBack(this, conn, msg) == uTrue) return mSendLoop(msg);
  if (mShm == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mSend> shm is not ready yet");
    return -1;
  }
  // Only App entities may pass a null connection; for them the connection is chosen from the
  // message head.
  if (conn == nullptr) {
    if (mChoice != IpcEntityChoice_App) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mSend(> app set Invlaid NULL conn for (%s)", ipcUtilEntityChoice2Str(mChoice));
      return -1;
    }
    conn = IpcConn::sGetConnByMsgHead(this, &msg->mHead);
    if (conn == nullptr) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mSend> IpcConn::sGetConnByMsgHead() Fail. head(%s)",
           ipcUtilMsgHead2Str(&msg->mHead));
      return -1;
    }
  }
  bool relay = conn->mPrimitive.mWith == IpcConnWith_IPCRDM;
  // When relaying through an RDM peer, the low four bits of the peer's instance ID are stamped
  // into the source RDM ID before sending. For example, instance 0x13 gives 3.
  if (relay) msg->mHead.mSrcID.mRdmID = conn->mPhID.mInstID & 0xF;
  xui32 len = IPC_MSG_HEAD_LEN + msg->mHead.mBodyLen;
  // The TCP body limit is checked first, and the short-circuit means an oversized message never
  // reaches conn->mSend.
  if (msg->mHead.mBodyLen > IPC_MSG_TCP_BODY_MAX || conn->mSend(reinterpret_cast<char*>(msg), len) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mSend> conn->mSend(%d) Fail. conn(%s)", len, conn->mPrintInfo());
    return -1;
  }
  // Returns -1 on failure, the full peer instance ID for a relay, and 0 for a direct send.
  return relay ? static_cast<int>(conn->mPhID.mInstID) : 0;
}
