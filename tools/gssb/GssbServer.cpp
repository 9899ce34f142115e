// The replication server stand-in (see GssbServer.h).
#include "GssbServer.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <new>

#include "BkUtil.h"
#include "GenUtil.h"
#include "UShmHandler.h"
#include "PlsmTopo.h"
#include "Standin.h"


// mRx is made here and mTx only in mStartPair, so plain mode never builds outgoing messages. When
// bkCTCPInit fails, mEntity stays null, and mListen and mStartPair then refuse.
GssbServer::GssbServer(BkWorld* world, xui32 sockBuffLen)
    : mOut(nullptr),
      mPeer(nullptr),
      mPeerState(bkCTCPStateINIT),
      mQuit(uFalse),
      mWorld(world),
      mEntity(nullptr),
      mServer(nullptr),
      mRx(new GssMsg()),
      mPair(uFalse),
      mMateHost(),
      mMatePort(0),
      mMateMode(bkIPvModeV4),
      mHostId(0),
      mHbTicks(10),
      mTickCount(0),
      mSilentTicks(0),
      mTickTm(0),
      mMateServer(nullptr),
      mMateOut(nullptr),
      mMateUp(uFalse),
      mMateIn(nullptr),
      mTx(nullptr),
      mSent(0),
      mGot(0),
      mDrops(0),
      mUnsent(0),
      mUnsentMsg(0),
      mTagMateIn(0),
      mTagMateOut(0) {
  BkCTCPInitOpt opt;
  bkCTCPInitOptSetDefault(&opt);
  // The engine splits the stream by the head handler, so mOnRead gets one message per call.
  // mOnRead still checks the length itself.
  opt.mHandleHead = gssMsgHeadHandle;
  opt.mHeadLen = GSS_MSG_HEAD_LEN;
  // Whole copies queue many full messages on the mate link.
  opt.mQueueLen = 1048576;
  opt.mPoolGrowNum = 1048576;
  // 0 keeps the engine's own socket buffer size.
  if (sockBuffLen != 0) opt.mSockBuffLen = sockBuffLen;
  if (bkCTCPInit(world, bkCTCPEntityHead, standinOnRead<GssbServer>, standinOnEvent<GssbServer>, this, &opt,
                 &mEntity) != bkRtn_SUCCESS)
    mEntity = nullptr;
}

GssbServer::~GssbServer() {
  // The timer is cancelled before the entity goes, because its handler calls mTick on this object.
  // Deleting mTx is harmless when pair mode never started, since it is still null.
  if (mTickTm != 0) bkTTmCancel(mTickTm);
  if (mEntity != nullptr) bkCTCPDestroy(mEntity);
  delete mRx;
  delete mTx;
}

xHostID GssbServer::sReadHostID(const char* path) {
  PlsmTopo topo;
  std::string err;
  // A topology that fails to load gives 0, the same answer as a file without this host.
  if (plsmTopoLoad(path, &topo, &err) != uTrue) return 0;
  return plsmTopoLocalHost(topo);
}

Boolean GssbServer::sReadTopo(const char* path, xui16* port, BkIPvMode* mode, std::string* err) {
  PlsmTopo topo;
  if (plsmTopoLoad(path, &topo, err) != uTrue) return uFalse;
  bool havePort = false;
  for (const SysParam& p : topo.mParams) {
    // Every GSSB_PORT entry is parsed, so the last good one wins, and any bad one fails the whole
    // read.
    if (strcmp(p.mName, "GSSB_PORT") != 0) continue;
    char* end = nullptr;
    unsigned long v = strtoul(p.mValue, &end, 10);
    // For example, "80x" stops strtoul before the end and "0" is zero, so both are refused; "8080"
    // passes.
    if (end == p.mValue || *end != '\0' || v == 0 || v > 65535) {
      *err = std::string("GSSB_PORT is no port number: ") + p.mValue;
      return uFalse;
    }
    *port = static_cast<xui16>(v);
    havePort = true;
  }
  if (!havePort) {
    *err = "no GSSB_PORT parameter";
    return uFalse;
  }
  char self[64];
  // gethostname may leave a truncated name unterminated. Zeroing the buffer and passing one byte
  // less keeps a terminator.
  memset(self, 0, sizeof(self));
  gethostname(self, sizeof(self) - 1);
  // The first host named like this machine decides. Its first link set with type bit 0x4 gives the
  // mode.
  for (const HostInfo& h : topo.mHosts) {
    if (strcmp(h.mName, self) != 0) continue;
    for (const LinkSet& l : topo.mLinkSets) {
      if (l.mHostID != h.mID || (l.mType & 0x4) == 0) continue;
      *mode = l.mIPvMode;
      return uTrue;
    }
    *err = "this host has no IPC link set";
    return uFalse;
  }
  *err = std::string("this host (") + self + ") is not in the topology";
  return uFalse;
}

Boolean GssbServer::sReadOwnAddr(const char* path, std::string* addr) {
  PlsmTopo topo;
  std::string err;
  if (plsmTopoLoad(path, &topo, &err) != uTrue) return uFalse;
  // The file is loaded a second time inside sReadHostID.
  const xHostID self = sReadHostID(path);
  for (const LinkSet& l : topo.mLinkSets) {
    if (l.mHostID != self || (l.mType & 0x4) == 0) continue;
    *addr = l.mHostIP;
    return uTrue;
  }
  return uFalse;
}

Boolean GssbServer::mListen(xui16 port, BkIPvMode mode) {
  if (mEntity == nullptr) return uFalse;
  BkCTCPInitServerOpt opt;
  bkCTCPInitServerOptSetDefault(&opt);
  const char* host = mode == bkIPvModeV6 ? "::1" : "127.0.0.1";
  // The listener's user pointer is this object, not a mate tag, so mKindOf sorts its events as
  // client events.
  return bkCTCPInitializeServer(mEntity, mode, host, port, this, &opt, &mServer) == bkRtn_SUCCESS ? uTrue : uFalse;
}

void GssbServer::mPrint(const char* fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  // Longer lines are cut at 511 characters. Each line is flushed at once so a reading process sees
  // it without delay.
  vsnprintf(line, sizeof(line), fmt, ap);
  va_end(ap);
  mLines.push_back(line);
  if (mOut != nullptr) {
    fprintf(mOut, "%s\n", line);
    fflush(mOut);
  }
}

void GssbServer::mOnEvent(BkCTCPConn* conn, BkCTCPState state) {
  BkCTCPText st;
  const LinkKind kind = mKindOf(conn);
  if (kind != linkClient) {
    // Events of the pair listener itself are dropped. Only the links it accepts and the link to
    // the mate go on.
    if (conn != mMateServer) mOnMateEvent(conn, kind, state);
    return;
  }
  mPrint("LINK %s", bkCTCPState2Str(state, &st));
  // Listener events are printed but leave mPeer alone.
  if (conn == mServer) return;
  if (state == bkCTCPStateCONNECTED) {
    // One client at a time: a newer link replaces the older one.
    if (mPeer != nullptr && mPeer != conn) bkCTCPRequestDisConn(mEntity, mPeer);
    mPeer = conn;
    // A new client has changed nothing yet.
    mWritten.clear();
  } else if (conn == mPeer && state != bkCTCPStateOVERFLOW) {
    mPeer = nullptr;
  }
  // This runs for any client link, so a late CLOSE of a replaced link still overwrites the state
  // of the current one.
  mPeerState = state;
}

// Key, size and offset of an announced table, proven against the segment.
std::string GssbServer::mCheckTable(const GssMsgTblInfo& t) {
  // Size 0 and no flags only look up an existing segment and never create one.
  int id = shmget(t.mShmKey, 0, 0);
  if (id < 0) return std::string("bad(no segment: ") + strerror(errno) + ")";
  shmid_ds ds;
  if (shmctl(id, IPC_STAT, &ds) != 0) return std::string("bad(stat: ") + strerror(errno) + ")";
  // Owners announce either the whole segment or, for a segment that begins
  // with a creation head, its user area (the offset then counts from there).
  if (ds.shm_segsz != t.mShmSize && ds.shm_segsz != t.mShmSize + sizeof(UShmHead))
    return "bad(size " + std::to_string(ds.shm_segsz) + ")";
  // The offset must fall inside the announced size. Offset 4096 with size 4096 is refused.
  if (t.mTblOffset < 0 || static_cast<xui64>(t.mTblOffset) >= t.mShmSize) return "bad(offset)";
  // The read-only attach only proves access and is undone at once.
  void* p = shmat(id, nullptr, SHM_RDONLY);
  if (p == reinterpret_cast<void*>(-1)) return std::string("bad(attach: ") + strerror(errno) + ")";
  shmdt(p);
  return "ok";
}

void GssbServer::mOnRead(BkCTCPConn* conn, char* buff, unsigned int len) {
  // The length is bounded by GSS_MSG_MAX before it is copied into mRx.
  if (buff == nullptr || len < GSS_MSG_HEAD_LEN || len > GSS_MSG_MAX) {
    mPrint("BAD length %u", len);
    return;
  }
  memcpy(mRx->u.value, buff, len);
  // A mate message whose head size differs from what arrived is dropped whole. A client message is
  // only marked BAD and still decoded.
  if (mKindOf(conn) == linkMateIn) {
    // Nothing is read past what arrived, whatever the head says.
    if (mRx->u.mHead.mSize != len) {
      ++mDrops;
      mPrint("DROP message %s: size %u of %u bytes", gssMsgID2Str(mRx->u.mHead.mMsgId), mRx->u.mHead.mSize, len);
      return;
    }
    mOnMateRead(mRx->u.mHead);
    return;
  }
  Msg m;
  m.mHead = mRx->u.mHead;
  m.mBytes.assign(buff, buff + len);
  const GssMsgHead& h = m.mHead;
  mPrint("MSG %s seq=%u cnt=%u size=%u", gssMsgID2Str(h.mMsgId), h.mSeq, h.mInfoCnt, h.mSize);
  if (h.mSize != len) mPrint("BAD size %u of %u bytes", h.mSize, len);
  void* rec = nullptr;
  xui32 n = 0;
  // n counts the records the walk hands out, to be compared with the head's count.
  while (mRx->mGetNextInfo(&rec)) {
    ++n;
    if (h.mMsgId == TBL_INFO) {
      GssMsgTblInfo t;
      memcpy(&t, rec, sizeof(t));
      m.mTbls.push_back(t);
      const std::string verdict = mCheckTable(t);
      mPrint("TBL key=0x%08x size=%lu offset=%ld %s", static_cast<unsigned>(t.mShmKey),
             static_cast<unsigned long>(t.mShmSize), static_cast<long>(t.mTblOffset), verdict.c_str());
      if (mPair == uTrue) mTables.mAnnounce(t);
    } else if (h.mMsgId == CHG_INFO) {
      GenShmChgInfo c;
      memcpy(&c, rec, sizeof(c));
      m.mChgs.push_back(c);
      if (mPair == uTrue)
        mOnChange(c);
      else
        mPrint("CHG tbl=%u clust=%u op=%s index=%u", c.mTblId, c.mClustId, genShmOp2Str(c.mOp), c.mIndex);
    } else {
      mPrint("REC %s", gssMsgInfo2Str(h.mMsgId, rec));
    }
  }
  if (n != h.mInfoCnt) mPrint("BAD count %u of %u records", n, h.mInfoCnt);
  if (mPair == uTrue) {
    // The COPY pieces that mOnChange put into mTx go to the mate as one send per client message.
    // Pieces that did not fit were sent earlier by mAddPiece.
    if (h.mMsgId == CHG_INFO) {
      if (mMateUp == uTrue) {
        mSendTx();
      } else if (mUnsentMsg != 0) {
        mPrint("CHG unsent %zu (no mate link)", mUnsentMsg);
      }
      // Reset for each client message, so the unsent line counts only this message's changes.
      mUnsentMsg = 0;
      // Element bytes are not kept: the pair carries them on.
      m.mBytes.clear();
    } else if (h.mMsgId == TBL_INFO) {
      // Newly announced tables may have parts that can now be asked of the mate.
      mAskCopies();
    }
  }
  mMsgs.push_back(std::move(m));
}

std::string GssbServer::mCommand(const std::string& line) {
  // The command is the text up to the first space; the rest of the line is ignored.
  const std::string cmd = line.substr(0, line.find(' '));
  if (cmd == "ping") return "ok";
  if (cmd == "quit") {
    mQuit = uTrue;
    return "ok";
  }
  if (cmd == "count") {
    size_t tbl = 0, chg = 0;
    for (const Msg& m : mMsgs) {
      tbl += m.mTbls.size();
      chg += m.mChgs.size();
    }
    std::string a = "ok msgs=" + std::to_string(mMsgs.size()) + " tbl=" + std::to_string(tbl) + " chg=" + std::to_string(chg);
    if (mPair == uTrue)
      a += " sent=" + std::to_string(mSent) + " got=" + std::to_string(mGot) + " drop=" + std::to_string(mDrops) +
           " unsent=" + std::to_string(mUnsent);
    return a;
  }
  if (cmd == "mate") {
    if (mPair != uTrue) return "err not in pair mode";
    return mMateUp == uTrue ? "ok up" : "ok down";
  }
  // Every command below needs a client link.
  if (mPeer == nullptr) return "err no link";
  if (cmd == "drop") {
    bkCTCPRequestDisConn(mEntity, mPeer);
    mPeer = nullptr;
    // The state is set here without waiting for the engine's close event.
    mPeerState = bkCTCPStateCLOSE;
    return "ok";
  }
  // Only the read sensor is switched. The link stays open and unread data waits in the socket.
  if (cmd == "stop") return bkSensorRdFdDisable(mPeer->mSensorRdFd) == bkRtn_SUCCESS ? "ok" : "err sensor";
  if (cmd == "read") return bkSensorRdFdEnable(mPeer->mSensorRdFd) == bkRtn_SUCCESS ? "ok" : "err sensor";
  if (cmd == "send") {
    // A head without records: the client must log it and drop it.
    GssMsgHead h = {HEARTBEAT, GSS_MSG_HEAD_LEN, 0, 0, 0};
    return bkCTCPConnSend(mPeer, reinterpret_cast<char*>(&h), sizeof(h), uFalse) == bkRtn_SUCCESS ? "ok"
                                                                                              : "err send";
  }
  return "err unknown command " + cmd;
}
