// Pair mode of the replication server stand-in (see GssbServer.h): the link
// to the mate and back, whole copies, change pieces and their checks.
//
// The link to the mate:
//
//   (none) --mConnectMate--> requested --CONNECTED--> up: ask copies, pump
//      ^                        |                      |
//      |                        +--(engine retries)    +--CLOSE/ABORT/..--> (none)
//      +----- next tick ---------------------------------+   mLoseMate: closed by us
//
// The tick (100 ms) requests a missing link, sends the heartbeat, loses a
// mate that has been silent for three heartbeat periods, asks for parts
// whose tables were not complete yet, and goes on with whole copies that
// wait for the link's queue to drain.
#include <cstring>

#include "GssbServer.h"

namespace {

// Full messages a whole copy leaves queued on the link before it waits for
// the next tick.
constexpr unsigned int kPumpQueued = 16;

Boolean tickHandle(BkTTm* tm) {
  static_cast<GssbServer*>(tm->mUserPtr)->mTick();
  return uTrue;
}

}  // namespace

GssbServer::LinkKind GssbServer::mKindOf(BkCTCPConn* conn) {
  void* p = nullptr;
  if (conn == nullptr || bkCTCPConnGetUserPtr(conn, &p) != bkRtn_SUCCESS) return linkClient;
  if (p == &mTagMateIn) return linkMateIn;
  if (p == &mTagMateOut) return linkMateOut;
  return linkClient;
}

Boolean GssbServer::mStartPair(const char* ownHost, xui16 ownPort, const char* mateHost, xui16 matePort, xui32 hbMs,
                               xHostID hostId, std::string* err) {
  if (mEntity == nullptr) {
    *err = "no TCP entity";
    return uFalse;
  }
  if (strlen(mateHost) >= sizeof(mMateHost)) {
    *err = "mate address too long";
    return uFalse;
  }
  snprintf(mMateHost, sizeof(mMateHost), "%s", mateHost);
  mMatePort = matePort;
  mMateMode = strchr(mateHost, ':') != nullptr ? bkIPvModeV6 : bkIPvModeV4;
  mHostId = hostId;
  mHbTicks = hbMs < 100 ? 1 : (hbMs + 99) / 100;
  mTx = new GssMsg();
  mPair = uTrue;
  BkCTCPInitServerOpt opt;
  bkCTCPInitServerOptSetDefault(&opt);
  const BkIPvMode ownMode = strchr(ownHost, ':') != nullptr ? bkIPvModeV6 : bkIPvModeV4;
  if (bkCTCPInitializeServer(mEntity, ownMode, ownHost, ownPort, &mTagMateIn, &opt, &mMateServer) != bkRtn_SUCCESS) {
    *err = std::string("cannot listen for the mate on ") + ownHost + ":" + std::to_string(ownPort);
    return uFalse;
  }
  // The wheel may exist already (a test's world): then it is reused.
  bkTTmInit(mWorld, TTM_100Msec);
  if (bkTTmSet(100, 0, tickHandle, this, &mTickTm, nullptr, 0, TTM_100Msec, 0) != bkRtn_SUCCESS) {
    *err = "no 100 ms timer";
    return uFalse;
  }
  mConnectMate();
  return uTrue;
}

void GssbServer::mConnectMate() {
  if (mMateOut != nullptr) return;
  BkCTCPReqConnOpt opt;
  bkCTCPReqConnOptSetDefault(&opt);
  opt.mRetryNum = 0;    // until the mate answers
  opt.mRetryTout = 10;  // every 100 ms
  opt.mInprogressRetryTout = 2;
  if (bkCTCPRequestConnection(mEntity, mMateMode, mMateHost, mMatePort, nullptr, 0, &mTagMateOut, &opt,
                              &mMateOut) != bkRtn_SUCCESS)
    mMateOut = nullptr;  // the next tick asks again
}

void GssbServer::mLoseMate(const char* why) {
  mPrint("MATE %s", why);
  if (mMateOut != nullptr) bkCTCPRequestDisConn(mEntity, mMateOut);
  if (mMateIn != nullptr) bkCTCPRequestDisConn(mEntity, mMateIn);
  mMateOut = nullptr;
  mMateIn = nullptr;
  mMateUp = uFalse;
  mAsked.clear();
  mJobs.clear();
  mSilentTicks = 0;
}

void GssbServer::mOnMateEvent(BkCTCPConn* conn, LinkKind kind, BkCTCPState state) {
  BkCTCPText st;
  if (kind == linkMateIn) {
    if (state == bkCTCPStateCONNECTED) {
      mPrint("MATE in %s", bkCTCPState2Str(state, &st));
      if (mMateIn != nullptr && mMateIn != conn) bkCTCPRequestDisConn(mEntity, mMateIn);
      mMateIn = conn;
      mSilentTicks = 0;
    } else if (conn == mMateIn && state != bkCTCPStateOVERFLOW) {
      mPrint("MATE in %s", bkCTCPState2Str(state, &st));
      mMateIn = nullptr;
    }
    return;
  }
  if (conn != mMateOut) return;
  if (state == bkCTCPStateCONNECTED) {
    mMateUp = uTrue;
    mSilentTicks = 0;
    mPrint("MATE up");
    mAskCopies();
    mPump();
  } else if (state != bkCTCPStateOVERFLOW && state != bkCTCPStateLISTEN && state != bkCTCPStateINIT) {
    mPrint("MATE down %s", bkCTCPState2Str(state, &st));
    mMateOut = nullptr;
    mMateUp = uFalse;
    mAsked.clear();
    mJobs.clear();
  }
}

void GssbServer::mTick() {
  ++mTickCount;
  if (mMateOut == nullptr) mConnectMate();
  if (mMateUp == uTrue && mTickCount % mHbTicks == 0 && mStartTx(HEARTBEAT)) {
    GssMsgHeartbeat hb = {mHostId};
    mTx->mAddInfo(hb);
    mSendTx();
  }
  // A mate that sends nothing on its link, heartbeats included, is gone even
  // when the links look open.
  if (mMateIn != nullptr) {
    if (++mSilentTicks > 3 * mHbTicks) mLoseMate("lost");
  }
  mAskCopies();
  mPump();
}

Boolean GssbServer::mStartTx(xui32 msgId) {
  mTx->mSetHead(msgId);
  return uTrue;
}

Boolean GssbServer::mSendTx() {
  const Boolean some = mTx->mIsHaveInfo();
  Boolean ok = uTrue;
  if (some == uTrue) {
    ok = mMateUp == uTrue &&
                 bkCTCPConnSend(mMateOut, mTx->u.value, mTx->u.mHead.mSize, uFalse) == bkRtn_SUCCESS
             ? uTrue
             : uFalse;
    if (ok != uTrue) mPrint("DROP message %s: the link to the mate does not take it", gssMsgID2Str(mTx->u.mHead.mMsgId));
  }
  mTx->mClean();
  return ok;
}

// One element as a COPY piece in mTx (a full message goes first), its bytes
// read now. uFalse (with a DROP line) when the element has no place here.
Boolean GssbServer::mAddPiece(xui32 tblId, xui32 clustId, GenShmOp op, xui32 index) {
  GssbTables::Place at;
  const std::string why = mTables.mFind(tblId, clustId, index, &at);
  if (!why.empty()) {
    ++mDrops;
    mPrint("DROP change tbl=%u clust=%u index=%u: %s", tblId, clustId, index, why.c_str());
    return uFalse;
  }
  if (mTx->u.mHead.mMsgId != COPY) mStartTx(COPY);
  if (mTx->mCanAddInfo(at.mSize) != uTrue) {
    mSendTx();
    mStartTx(COPY);
    if (mTx->mCanAddInfo(at.mSize) != uTrue) {
      ++mDrops;
      mPrint("DROP change tbl=%u clust=%u index=%u: element of %u bytes does not fit a message", tblId, clustId,
             index, at.mSize);
      return uFalse;
    }
  }
  GssMsgPieceInfo p;
  memset(&p, 0, sizeof(p));
  p.mTblId = tblId;
  p.mClustId = clustId;
  p.mOp = op;
  p.mEleId = index;
  p.mOffset = at.mOffset;
  p.mSize = at.mSize;
  mTx->mAddInfo(p, at.mAddr);
  ++mSent;
  return uTrue;
}

void GssbServer::mOnChange(const GenShmChgInfo& c) {
  mWritten.insert(c.mTblId);
  if (c.mOp == genShmOp_Clean && c.mIndex == 0xFFFFFFFFu) {
    // A whole part was cleared: the mate gets the whole part.
    if (mMateUp == uTrue) {
      mJobs.push_back({c.mClustId, c.mTblId, 0, 0});
    } else {
      ++mUnsent;
      ++mUnsentMsg;
    }
    return;
  }
  if (mMateUp != uTrue) {
    // Still checked, so that a bad record is reported whether or not a mate
    // is linked.
    GssbTables::Place at;
    const std::string why = mTables.mFind(c.mTblId, c.mClustId, c.mIndex, &at);
    if (!why.empty()) {
      ++mDrops;
      mPrint("DROP change tbl=%u clust=%u index=%u: %s", c.mTblId, c.mClustId, c.mIndex, why.c_str());
      return;
    }
    ++mUnsent;
    ++mUnsentMsg;
    return;
  }
  mAddPiece(c.mTblId, c.mClustId, c.mOp, c.mIndex);
}

void GssbServer::mAskCopies() {
  if (mPair != uTrue || mMateUp != uTrue) return;
  bool started = false;
  for (const auto& part : mTables.mParts()) {
    if (mWritten.count(part.second) != 0 || mAsked.count(part) != 0) continue;
    if (!started) {
      mSendTx();
      mStartTx(REQ_COPY);
      started = true;
    }
    if (mTx->mCanAddInfo(0) != uTrue) {
      mSendTx();
      mStartTx(REQ_COPY);
    }
    GssMsgReqCopy r = {part.first, part.second};
    mTx->mAddInfo(r);
    mAsked.insert(part);
    mPrint("COPY ask clust=%u tbl=%u", part.first, part.second);
  }
  if (started) mSendTx();
}

void GssbServer::mPump() {
  while (mMateUp == uTrue && !mJobs.empty()) {
    unsigned int queued = 0;
    bkCTCPConnGetMsgCount(mMateOut, &queued);
    if (queued > kPumpQueued) return;  // the next tick goes on
    CopyJob& j = mJobs.front();
    xui32 count = 0;
    const std::string why = mTables.mCount(j.mTblId, j.mClustId, &count);
    if (!why.empty()) {
      mPrint("COPY none clust=%u tbl=%u %s", j.mClustId, j.mTblId, why.c_str());
      count = j.mNext;  // nothing (more) to send
    }
    mSendTx();
    mStartTx(COPY);
    // One message's worth per turn, so that the queue is looked at again.
    while (j.mNext < count) {
      GssbTables::Place at;
      if (mTables.mFind(j.mTblId, j.mClustId, j.mNext, &at).empty() && mTx->mCanAddInfo(at.mSize) != uTrue &&
          mTx->mIsHaveInfo() == uTrue)
        break;
      if (mAddPiece(j.mTblId, j.mClustId, genShmOp_Update, j.mNext) == uTrue) ++j.mSent;
      ++j.mNext;
    }
    mSendTx();
    if (j.mNext < count) continue;
    mStartTx(END_COPY);
    GssMsgEndCopy e = {j.mClustId, j.mTblId};
    mTx->mAddInfo(e);
    mSendTx();
    if (why.empty()) mPrint("COPY sent clust=%u tbl=%u pieces=%u", j.mClustId, j.mTblId, j.mSent);
    mJobs.pop_front();
  }
}

void GssbServer::mOnMateRead(const GssMsgHead& h) {
  mSilentTicks = 0;
  const char* start = mRx->u.value;
  void* rec = nullptr;
  xui32 n = 0;
  while (mRx->mGetNextInfo(&rec)) {
    ++n;
    const char* r = static_cast<const char*>(rec);
    if (h.mMsgId == HEARTBEAT) continue;
    if (h.mMsgId == REQ_COPY) {
      GssMsgReqCopy q;
      memcpy(&q, r, sizeof(q));
      mPrint("COPY asked clust=%u tbl=%u", q.mClustId, q.mTblId);
      mJobs.push_back({q.mClustId, q.mTblId, 0, 0});
    } else if (h.mMsgId == END_COPY) {
      GssMsgEndCopy e;
      memcpy(&e, r, sizeof(e));
      mPrint("COPY done clust=%u tbl=%u", e.mClustId, e.mTblId);
    } else if (h.mMsgId == COPY || h.mMsgId == SYNC) {
      GssMsgPieceInfo p;
      memcpy(&p, r, sizeof(p));
      // The data must lie inside the message: the walk only bounds where
      // the next record starts.
      const xui64 at = static_cast<xui64>(r - start) + sizeof(p);
      if (at > h.mSize || p.mSize > h.mSize - at) {
        ++mDrops;
        mPrint("DROP piece tbl=%u clust=%u ele=%u: %u data bytes past the message", p.mTblId, p.mClustId, p.mEleId,
               p.mSize);
        n = h.mInfoCnt;
        break;
      }
      const std::string why = mTables.mWrite(p, r + sizeof(p));
      if (why.empty()) {
        ++mGot;
      } else {
        ++mDrops;
        mPrint("DROP piece tbl=%u clust=%u ele=%u: %s", p.mTblId, p.mClustId, p.mEleId, why.c_str());
      }
    } else {
      ++mDrops;
      mPrint("DROP message %s from the mate", gssMsgID2Str(h.mMsgId));
      n = h.mInfoCnt;
      break;
    }
  }
  // The walk hands out no record cut by the end of the message.
  if (n < h.mInfoCnt) {
    ++mDrops;
    mPrint("DROP message %s: %u of %u records readable", gssMsgID2Str(h.mMsgId), n, h.mInfoCnt);
  }
  mPump();
}
