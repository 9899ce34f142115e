/*
 * Carries outgoing messages from the agent's libraries to their managers. AlMgTrs builds one
 * AlMgTrsEntity per manager in the list and finds them by manager id. Each entity writes a pack
 * header at the start of the application's transmit buffer, puts messages after it, and hands the
 * pack over through the hand-over callback. Depending on the manager's bundle type, an entity
 * either sends each message at once or queues it in AlMgTrsMsg's per-priority pools. Queued
 * messages go out when the queued bytes reach a threshold or a one-shot timer fires. They are only
 * peeked while a pack is built and are removed after a successful hand-over. All entities share
 * the one transmit buffer.
 */
#include "AlMgTrs.h"

#include <cstring>
#include <new>

#include "AlUtil.h"
#include "OaTrace.h"
#include "OaUtil.h"

namespace {

constexpr const char* kSrc = "AlMgTrs";
constexpr xui32 kQueueSize = 0x8000;
constexpr xui32 kQueueGrow = 0x2800;

class Trace : public OaFnTrace {
 public:
  explicit Trace(const char* fn) : OaFnTrace(kSrc, fn) {}
};

// Guards the index into mMsgQueue: only levels the constructor built a pool for are accepted.
bool sValidPri(OalPriLvl p) { return p >= oalPriLvlHigh && p < oalPriLvlMax; }

}  // namespace

// ---------------------------------------------------------------------------
// The queues.

AlMgTrsMsg::AlMgTrsMsg(xui32 qSize, xui32 growSize, OaRtn* pRetCode) : mIsValid(uFalse), mMsgQueue{} {
  Trace t("AlMgTrsMsg");
  ULOG(L_INFO, LIBOAMA, kSrc, "- qSize:%d", static_cast<int>(qSize));
  ULOG(L_INFO, LIBOAMA, kSrc, "- growSize:%d", static_cast<int>(growSize));
  ULOG(L_INFO, LIBOAMA, kSrc, "- queue cnt:%d", static_cast<int>(oalPriLvlMax));
  OaRtn rtn = oaRtnSuccess;
  // One pool per level from oalPriLvlHigh to oalPriLvlMax. The loop stops at the first failed pool
  // and leaves the object invalid; the destructor frees the pools already made.
  for (int p = oalPriLvlHigh; p < oalPriLvlMax; ++p) {
    mMsgQueue[p] = new (std::nothrow) GenPool(qSize, 0, growSize, 0, 0, -1, nullptr, 0, sQueueGrowNotifyFn, 0);
    if (mMsgQueue[p] == nullptr || mMsgQueue[p]->mIsValid != uTrue) {
      ULOG(L_MIN, LIBOAMA, kSrc, "create genpool fail");
      rtn = oaRtnAllocErr;
      break;
    }
  }
  if (rtn == oaRtnSuccess) mIsValid = uTrue;
  if (pRetCode != nullptr) *pRetCode = rtn;
  t.end(0);
}

AlMgTrsMsg::~AlMgTrsMsg() {
  for (GenPool*& q : mMsgQueue) {
    delete q;
    q = nullptr;
  }
}

// Called by a pool when it grows. Only logs the old size it passes in beside its current
// mQueueSize.
void AlMgTrsMsg::sQueueGrowNotifyFn(void* gen, int oldMaxEleNum) {
  GenPool* q = static_cast<GenPool*>(gen);
  ULOG(L_WARN, LIBOAMA, kSrc, "queue grow(old:%d, new:%d)", oldMaxEleNum,
       q != nullptr ? static_cast<int>(q->mQueueSize) : -1);
}

// The stored record is the header plus mBodySize bytes. An invalid priority is refused before any
// pool is indexed.
OaRtn AlMgTrsMsg::mAddMsg(const OaMsgFmt* pMsg, OalPriLvl priLvl) {
  Trace t("mAddMsg");
  const xui32 len = OA_MSG_HEAD_LEN + pMsg->mHeader.mBodySize;
  if (!sValidPri(priLvl) || mMsgQueue[priLvl]->mSetPayload(pMsg, static_cast<xui16>(len), nullptr, nullptr, 0) != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "set payload fail");
    return oaRtnFail;
  }
  ULOG(L_DEB1, LIBOAMA, kSrc, "add msg(msgLen:%d, priLvl:%d) success", static_cast<int>(len),
       static_cast<int>(priLvl));
  return t.end(oaRtnSuccess);
}

// Single-message form for bundle type None. It peeks, without removing, the oldest message of the
// first non-empty queue in index order and copies it out. On entry *pRetLen is the room; on
// success it is the copied length. A message larger than the room gives oaRtnNotEnoughtMemory and
// copies nothing, and all queues empty gives oaRtnFail.
OaRtn AlMgTrsMsg::mGetMsg(uint8_t* pRetBuff, xui32* pRetLen) {
  Trace t("mGetMsg");
  for (GenPool* q : mMsgQueue) {
    if (q->mCurPCount == 0) continue;
    void* rec = nullptr;
    xui16 len = 0;
    if (q->mPeekPayload(&rec, &len, 0, nullptr, nullptr) != uTrue) {
      ULOG(L_MIN, LIBOAMA, kSrc, "get msg fail(mPeekPayload)");
      return oaRtnFail;
    }
    if (len > *pRetLen) {
      ULOG(L_MIN, LIBOAMA, kSrc, "not enought buffer(readLen:%d, retLen:%d)", static_cast<int>(len),
           static_cast<int>(*pRetLen));
      return oaRtnNotEnoughtMemory;
    }
    memcpy(pRetBuff, rec, len);
    *pRetLen = len;
    ULOG(L_DEB1, LIBOAMA, kSrc, "get msg success(len:%d)", static_cast<int>(len));
    return t.end(oaRtnSuccess);
  }
  return oaRtnFail;
}

// Bundling form: copies consecutive messages of the first non-empty queue, stopping at the first
// one that does not fit. For example, room 1,000 with lengths 400, 400 and 300 gives cnt 2 and len
// 800, and the third waits for the next pack. A first message larger than the room gives cnt 0 and
// oaRtnFail.
OaRtn AlMgTrsMsg::mGetMsg(uint8_t* pRetBuff, xui32* pRetLen, xui32* pRetCnt) {
  Trace t("mGetMsg");
  const xui32 room = *pRetLen;
  xui32 len = 0;
  xui32 cnt = 0;
  for (GenPool* q : mMsgQueue) {
    if (q->mCurPCount == 0) continue;
    // A pack never mixes queues: only the first queue that holds messages.
    if (q->mRewind() == uTrue) {
      void* rec = nullptr;
      xui16 n = 0;
      while (q->mNextPayload(&rec, &n, nullptr, nullptr, nullptr) == uTrue) {
        // len never exceeds room, so room - len is the space still free.
        if (n > room - len) break;
        memcpy(pRetBuff + len, rec, n);
        len += n;
        ++cnt;
      }
    }
    break;
  }
  if (cnt == 0) {
    ULOG(L_MIN, LIBOAMA, kSrc, "get msg fail(cnt:%d, len:%d)", static_cast<int>(cnt), static_cast<int>(len));
    return oaRtnFail;
  }
  *pRetLen = len;
  *pRetCnt = cnt;
  ULOG(L_DEB1, LIBOAMA, kSrc, "get msg success(cnt:%d, len:%d)", static_cast<int>(cnt), static_cast<int>(len));
  return t.end(oaRtnSuccess);
}

// Removes up to msgCnt messages from the queue heads in the same index order the getters read.
// After a pack this drops exactly the messages just copied, all from one queue. Returns the number
// removed, or 0 when msgCnt or the queued count is zero.
xui32 AlMgTrsMsg::mCleanMsg(xui32 msgCnt) {
  Trace t("mCleanMsg");
  const xui32 used = mGetUsedCount();
  if (msgCnt == 0 || used == 0) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(cnt:%d, usedcnt:%d)", static_cast<int>(msgCnt),
         static_cast<int>(used));
    return 0;
  }
  xui32 removed = 0;
  for (GenPool* q : mMsgQueue) {
    while (removed < msgCnt && q->mCurPCount > 0) {
      void* p = nullptr;
      xui16 n = 0;
      if (q->mGetPayload(&p, &n, nullptr, nullptr) != uTrue) break;
      ++removed;
    }
    if (removed == msgCnt) break;
  }
  ULOG(L_DEB1, LIBOAMA, kSrc, "clean msg count:%d", static_cast<int>(removed));
  return t.end(removed);
}

xui32 AlMgTrsMsg::mGetUsedCount() {
  xui32 n = 0;
  for (GenPool* q : mMsgQueue) n += q->mCurPCount;
  ULOG(L_DEB1, LIBOAMA, kSrc, "used cnt:%d", static_cast<int>(n));
  return n;
}

// Bytes in use across all pools, each pool's capacity minus its free space; this is compared with
// the Queue bundle threshold.
xui32 AlMgTrsMsg::mGetUsedSize() {
  xui32 n = 0;
  for (GenPool* q : mMsgQueue) n += q->mQueueSize - q->mRemSpace;
  ULOG(L_DEB1, LIBOAMA, kSrc, "used size:%d", static_cast<int>(n));
  return n;
}

// ---------------------------------------------------------------------------
// One manager.

AlMgTrsEntity::AlMgTrsEntity(AlMg* pMg, AlNtfyCbInfo handOver, const AlDmInfo* pDmInfo, const AlAppTxInfo* pAppTx,
                             OaRtn* pRetCode)
    : mIsValid(uFalse),
      mMg(nullptr),
      mHandOver{nullptr, nullptr},
      mDmId{},
      mMsgMnt(nullptr),
      mBdlInfo{},
      mMakeSeqId(0),
      mSndTimer{0, uFalse},
      mMsgPack{nullptr, 0, nullptr, 0} {
  Trace t("AlMgTrsEntity");
  OaRtn rtn = oaRtnInvalidParm;
  if (pMg == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pMg=null)");
  } else if (pDmInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pDmInfo=null)");
  } else if (handOver.mCb == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(handOver=null)");
  } else if (pAppTx == nullptr || pAppTx->mBuff == nullptr || pAppTx->mBuffLen <= OA_MSG_PACK_HEAD_LEN) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pAppTx)");
  } else {
    mMg = pMg;
    mHandOver = handOver;
    mDmId = pDmInfo->mDmId;
    mBdlInfo = pDmInfo->mBdlInfo;
    ULOG(L_INFO, LIBOAMA, kSrc, "- pMg:%p", static_cast<void*>(pMg));
    ULOG(L_INFO, LIBOAMA, kSrc, "- pDmInfo->mDmId:%d", static_cast<int>(mDmId.mValue));
    ULOG(L_INFO, LIBOAMA, kSrc, "- pDmInfo->mBdlType:%s", alUtilMsgBdlType2Str(mBdlInfo.mType));
    ULOG(L_INFO, LIBOAMA, kSrc, "- pDmInfo->mBdlType.mOpt:%d", static_cast<int>(mBdlInfo.uOpt.mQSize));
    // The pack header sits at the start of the transmit buffer and messages follow it. The body
    // room is the rest of the buffer, capped at AL_TRS_PACK_ROOM.
    mMsgPack.mHeader = reinterpret_cast<OaMsgPackHeader*>(pAppTx->mBuff);
    mMsgPack.mHeaderSize = OA_MSG_PACK_HEAD_LEN;
    mMsgPack.mBody = pAppTx->mBuff + OA_MSG_PACK_HEAD_LEN;
    const xui32 room = pAppTx->mBuffLen - OA_MSG_PACK_HEAD_LEN;
    mMsgPack.mBodySize = room < AL_TRS_PACK_ROOM ? room : AL_TRS_PACK_ROOM;
    OaRtn q = oaRtnAllocErr;
    mMsgMnt = new (std::nothrow) AlMgTrsMsg(kQueueSize, kQueueGrow, &q);
    if (mMsgMnt == nullptr || mMsgMnt->mIsValid != uTrue) {
      ULOG(L_MIN, LIBOAMA, kSrc, "create MsgMnt fail(%d)", static_cast<int>(q));
      rtn = oaRtnAllocErr;
    } else {
      mIsValid = uTrue;
      rtn = oaRtnSuccess;
    }
  }
  if (pRetCode != nullptr) *pRetCode = rtn;
  t.end(0);
}

AlMgTrsEntity::~AlMgTrsEntity() {
  ULOG(L_DEB2, LIBOAMA, kSrc, "dmId(%s): free", alUtilDmId2Str(&mDmId));
  // The send timer goes before the queues, since sSndTimerFn reaches them through this entity.
  if (mSndTimer.mEnabled == uTrue) mSetTimer(uFalse, 0);
  delete mMsgMnt;
  mMsgMnt = nullptr;
}

xui32 AlMgTrsEntity::mGetSeqId() {
  // Numbers run 1 to 0xFFFF and then wrap: after 65,535 comes 0, then 1.
  mMakeSeqId = mMakeSeqId + 1 > 0xFFFF ? 0 : mMakeSeqId + 1;
  return mMakeSeqId;
}

// Fills in the message count, the body length and the next sequence number. It then hands header
// plus body to the application as alNtfySndAppMsg, with oalLib_Max in place of a library.
OaRtn AlMgTrsEntity::mPrcMsgSendCb(xui32 msgCnt, xui32 msgLen) {
  Trace t("mPrcMsgSendCb");
  OaMsgPackHeader* h = mMsgPack.mHeader;
  h->mMsgNum = msgCnt;
  h->mMsgSize = msgLen;
  const xui32 kept = mMakeSeqId;
  h->mSeqId.mFsn = mGetSeqId();
  oaUtilPrintMsgPack(h);
  AlNtfyParm parm;
  memset(static_cast<void*>(&parm), 0, sizeof(parm));
  parm.mSndAppMsg.mDmId = mDmId;
  parm.mSndAppMsg.mBuffLen = msgLen + mMsgPack.mHeaderSize;
  parm.mSndAppMsg.mBuff = reinterpret_cast<uint8_t*>(h);
  const OaRtn rtn = mHandOver.mCb(oalLib_Max, alNtfySndAppMsg, &parm, mHandOver.mUserPtr);
  if (rtn == oaRtnSuccess) {
    ULOG(L_DEB1, LIBOAMA, kSrc, "dmId(%s): send msg success(cnt:%d, len:%d, seqid:%d)", alUtilDmId2Str(&mDmId),
         static_cast<int>(msgCnt), static_cast<int>(parm.mSndAppMsg.mBuffLen), static_cast<int>(h->mSeqId.mFsn));
  } else {
    ULOG(L_MIN, LIBOAMA, kSrc, "dmId(%s): send msg fail", alUtilDmId2Str(&mDmId));
    // A refused pack gives back its number, so the retry carries the same one. For example, at 41
    // a failed send of 42 leaves 41, and the next attempt again uses 42.
    mMakeSeqId = kept;
  }
  return t.end(rtn);
}

OaRtn AlMgTrsEntity::mPrcMsgSend(const OaMsgFmt* pMsg, OalPriLvl priLvl) {
  Trace t("mPrcMsgSend");
  (void)priLvl;
  // Unbundled path: the message is copied straight into the pack body and sent as a pack of one. A
  // message larger than the body room is refused.
  const xui32 len = OA_MSG_HEAD_LEN + pMsg->mHeader.mBodySize;
  if (len > mMsgPack.mBodySize) {
    ULOG(L_MIN, LIBOAMA, kSrc, "not enought buffer(readLen:%d, retLen:%d)", static_cast<int>(len),
         static_cast<int>(mMsgPack.mBodySize));
    return oaRtnNotEnoughtMemory;
  }
  memcpy(mMsgPack.mBody, pMsg, len);
  return t.end(mPrcMsgSendCb(1, len));
}

// One pack from the queues: a single message for bundle type None, otherwise as many consecutive
// messages of the first non-empty queue as fit the body room.
OaRtn AlMgTrsEntity::mPrcMsgSend() {
  Trace t("mPrcMsgSend");
  xui32 len = mMsgPack.mBodySize;
  xui32 cnt = 0;
  OaRtn got;
  if (mBdlInfo.mType == alMsgBdlTypeNone) {
    got = mMsgMnt->mGetMsg(mMsgPack.mBody, &len);
    cnt = got == oaRtnSuccess ? 1 : 0;
  } else {
    got = mMsgMnt->mGetMsg(mMsgPack.mBody, &len, &cnt);
  }
  if (got != oaRtnSuccess || cnt == 0 || len == 0) {
    ULOG(L_MIN, LIBOAMA, kSrc, "dmId(%s): getmsg fail", alUtilDmId2Str(&mDmId));
    return oaRtnFail;
  }
  const OaRtn rtn = mPrcMsgSendCb(cnt, len);
  // The messages were only looked at: a failed hand-over leaves them queued.
  if (rtn == oaRtnSuccess) mMsgMnt->mCleanMsg(cnt);
  return t.end(rtn);
}

// Sends packs until the queues are empty or one fails. oaRtnFail means messages remain queued for
// a later attempt.
OaRtn AlMgTrsEntity::mPrcMsgSendDo() {
  Trace t("mPrcMsgSendDo");
  ULOG(L_INFO, LIBOAMA, kSrc, "send count(%d)", static_cast<int>(mMsgMnt->mGetUsedCount()));
  while (mMsgMnt->mGetUsedCount() > 0)
    if (mPrcMsgSend() != oaRtnSuccess) break;
  if (mMsgMnt->mGetUsedCount() > 0) return oaRtnFail;
  ULOG(L_DEB1, LIBOAMA, kSrc, "dmId(%s) msg_queue empty", alUtilDmId2Str(&mDmId));
  return t.end(oaRtnSuccess);
}

// Enabling replaces any armed timer, so an entity has at most one pending send timer. Disabling
// cancels only a timer marked armed.
OaRtn AlMgTrsEntity::mSetTimer(Boolean enabled, xui32 msec) {
  Trace t("mSetTimer");
  if (enabled == uTrue) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "dmId(%s): mSndTimer.mEnabled(%d), enabled(%d)", alUtilDmId2Str(&mDmId),
         static_cast<int>(mSndTimer.mEnabled), static_cast<int>(enabled));
    if (mSndTimer.mEnabled == uTrue) mSetTimer(uFalse, 0);
    alUtilSetOneShot(msec, this, sSndTimerFn, &mSndTimer.mId);
    mSndTimer.mEnabled = uTrue;
  } else {
    if (mSndTimer.mEnabled == uTrue) bkTTmCancel(mSndTimer.mId);
    mSndTimer.mEnabled = uFalse;
    mSndTimer.mId = 0;
  }
  return t.end(oaRtnSuccess);
}

// Arms only when no timer is armed and messages wait. The period is the manager's own for type
// Time and AL_TRS_QUEUE_MSEC otherwise. An armed timer is left alone, so later messages do not
// push the deadline back; it runs from the first message queued after the last flush.
OaRtn AlMgTrsEntity::mPrcMsgTimer() {
  Trace t("mPrcMsgTimer");
  if (mSndTimer.mEnabled == uTrue) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "dmId(%s): already timer enabled", alUtilDmId2Str(&mDmId));
    return oaRtnFail;
  }
  if (mMsgMnt->mGetUsedCount() == 0) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "dmId(%s): bad condition(msg_count=0)", alUtilDmId2Str(&mDmId));
    return oaRtnFail;
  }
  mSetTimer(uTrue, mBdlInfo.mType == alMsgBdlTypeTime ? mBdlInfo.uOpt.mMsec : AL_TRS_QUEUE_MSEC);
  return t.end(oaRtnSuccess);
}

Boolean AlMgTrsEntity::sSndTimerFn(BkTTm* ttm) {
  AlMgTrsEntity* e = static_cast<AlMgTrsEntity*>(ttm->mUserPtr);
  // The wheel frees this one-shot timer itself: only the mark goes.
  e->mSndTimer.mEnabled = uFalse;
  e->mSndTimer.mId = 0;
  e->mPrcMsgSendDo();
  // After the flush, a timer is armed again only if some messages could not be handed over.
  e->mPrcMsgTimer();
  return uTrue;
}

OaRtn AlMgTrsEntity::mSendMsg(const OaMsgFmt* pMsg, OalPriLvl priLvl) {
  Trace t("mSendMsg");
  if (pMsg == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pMsg=null)");
    return oaRtnInvalidParm;
  }
  // Oversized bodies are refused before anything is copied or queued.
  if (pMsg->mHeader.mBodySize > OA_MSG_BODY_MAX) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(mBodySize:%d)", static_cast<int>(pMsg->mHeader.mBodySize));
    return oaRtnInvalidParm;
  }
  oaUtilPrintMsgFmt(pMsg, uTrue, OA_MSG_HEAD_LEN + pMsg->mHeader.mBodySize);
  // None sends at once, and unknown types give oaRtnFail. Queue and Time add the message at its
  // priority. Queue also flushes when used bytes reach uOpt.mQSize: with mQSize 4,096, a message
  // bringing the pools to 4,200 bytes sends all packs and, if all went out, cancels the timer.
  // Anything still queued then gets a timer.
  switch (mBdlInfo.mType) {
    case alMsgBdlTypeNone:
      return t.end(mPrcMsgSend(pMsg, priLvl));
    case alMsgBdlTypeQueue:
    case alMsgBdlTypeTime:
      if (mMsgMnt->mAddMsg(pMsg, priLvl) != oaRtnSuccess) {
        ULOG(L_MIN, LIBOAMA, kSrc, "dmId(%s): add msg fail(%d)", alUtilDmId2Str(&mDmId), static_cast<int>(oaRtnFail));
        return oaRtnFail;
      }
      if (mBdlInfo.mType == alMsgBdlTypeQueue && mMsgMnt->mGetUsedSize() >= mBdlInfo.uOpt.mQSize &&
          mPrcMsgSendDo() == oaRtnSuccess)
        mSetTimer(uFalse, 0);
      mPrcMsgTimer();
      return t.end(oaRtnSuccess);
    default:
      return oaRtnFail;
  }
}

// ---------------------------------------------------------------------------
// The managers.

AlMgTrs::AlMgTrs(AlMg* pMg, AlNtfyCbInfo handOver, const AlAppTxInfo* pAppTx, const AlDmList* pDmList,
                 OaRtn* pRetCode)
    : mIsValid(uFalse), mMg(nullptr), mTrsList(nullptr) {
  Trace t("AlMgTrs");
  // The registration machines build their requests in mComMsg; it starts zeroed.
  memset(static_cast<void*>(&mComMsg), 0, sizeof(mComMsg));
  OaRtn rtn = oaRtnSuccess;
  if (pMg == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pMg=null)");
    rtn = oaRtnInvalidParm;
  } else if (pAppTx == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pAppTx=null)");
    rtn = oaRtnInvalidParm;
  } else if (pDmList == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pDmList=null)");
    rtn = oaRtnInvalidParm;
  }
  if (rtn == oaRtnSuccess) {
    mMg = pMg;
    mTrsList = new (std::nothrow) AlTrsEntList();
    ULOG(L_INFO, LIBOAMA, kSrc, "- pMg:%p", static_cast<void*>(pMg));
    ULOG(L_INFO, LIBOAMA, kSrc, "- pAppTx->mBuff:%p", static_cast<void*>(pAppTx->mBuff));
    ULOG(L_INFO, LIBOAMA, kSrc, "- pAppTx->mBuffLen:%d", static_cast<int>(pAppTx->mBuffLen));
    ULOG(L_INFO, LIBOAMA, kSrc, "- pDmList->mDmInfoNum:%d", static_cast<int>(pDmList->mDmInfoNum));
    if (mTrsList == nullptr) {
      rtn = oaRtnAllocErr;
    } else if (pDmList->mDmInfoNum == 0 || pDmList->mDmInfo == nullptr) {
      ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pDmList->mDmInfoNum:0)");
      rtn = oaRtnInvalidParm;
    }
  }
  // The loop stops at the first entity that cannot be built or listed, and that entity is freed
  // here. Entities already pushed stay in the list and are freed with it, while mIsValid stays
  // false.
  for (xui32 i = 0; rtn == oaRtnSuccess && i < pDmList->mDmInfoNum; ++i) {
    const AlDmInfo* dm = &pDmList->mDmInfo[i];
    OaRtn made = oaRtnAllocErr;
    AlMgTrsEntity* e = new (std::nothrow) AlMgTrsEntity(pMg, handOver, dm, pAppTx, &made);
    if (e == nullptr || e->mIsValid != uTrue) {
      ULOG(L_MIN, LIBOAMA, kSrc, "create TrsEnt fail(dmId:%s, ret:%d)", alUtilDmId2Str(&dm->mDmId),
           static_cast<int>(made));
      delete e;
      rtn = oaRtnAllocErr;
    } else if (mTrsList->push(&e) != uTrue) {
      ULOG(L_MIN, LIBOAMA, kSrc, "TrsList push fail(dmId:%s)", alUtilDmId2Str(&dm->mDmId));
      delete e;
      rtn = oaRtnFail;
    }
  }
  if (rtn == oaRtnSuccess) mIsValid = uTrue;
  if (pRetCode != nullptr) *pRetCode = rtn;
  t.end(0);
}

AlMgTrs::~AlMgTrs() {
  // The list owns its entities.
  delete mTrsList;
  mTrsList = nullptr;
}

// Linear search by mDmId.mValue, in which the first of two equal values wins. Returns null for a
// null id, a missing list or no match.
AlMgTrsEntity* AlMgTrs::mGetTrsEntity(const AlDmId* pDmId) {
  if (pDmId == nullptr || mTrsList == nullptr) return nullptr;
  for (AlTrsEntCons* c = mTrsList->head; c != nullptr; c = c->cdr)
    if (c->car != nullptr && c->car->mDmId.mValue == pDmId->mValue) return c->car;
  return nullptr;
}
