// Message garbage collection: a periodic 100-ms world timer examines a
// slice of the id table per tick and deletes messages older than the time
// to live.
//
//   state  | event                          | action                      | next
//   -------+--------------------------------+-----------------------------+-----
//   Off    | sipMsgSetGarbageCollection(on) | cancel a recorded timer,    | On
//          |                                | set the periodic timer      |
//   On     | tick (sipMsgGarbageHandle)     | scan [mRestCnt, end], move  | On
//   On     | tick, clock fails              | handler returns uFalse: the | Stopped
//          |                                | timer ends, mDoGC stays on  |
//   On     | switch on again                | the old timer is cancelled  | On
//          |                                | first (one timer only)      |
//   On/    | switch off                     | cancel the recorded timer   | Off
//   Stopped|                                |                             |
//
// Ages are read from the factory's clock (monotonic unless a test injects
// another), so a step of the wall clock ages nothing.
#include "BkTTm.h"
#include "BkWorld.h"
#include "SipMsgApi.h"
#include "SipMsgLog.h"

SipRtn SipMsgFactory::mSetGarbageCollect(BkWorld* world, Boolean on, xui32 ttlMsec, xui32 checkMsec) {
  if (world == nullptr) return sipMsgNull("mSetGarbageCollect", "pWorld");
  mDoGC = on;
  if (on == uTrue) {
    // A second switch-on would otherwise leave the first timer running
    // unrecorded, ticking twice as often and never cancellable.
    if (mGCTmrId != 0 && mGCWorld != nullptr) bkMTmCancel(mGCWorld, mGCTmrId);
    mGCTmrId = 0;
    xui32 id = 0;
    if (bkMTmSet(world, checkMsec / 100, 0, sipMsgGarbageHandle, this, &id, nullptr, 0, TTM_100Msec, 0) !=
        bkRtn_SUCCESS) {
      SIP_MSG_MIN("mSetGarbageCollect] bkMTmSet() Fail()");
      return sipRtn_InternalErr;
    }
    mGCTmrId = id;
    mGCWorld = world;
    mTTL4GC = ttlMsec;
    mCheckTmr = checkMsec;
    xui32 cap = (mMsgUId != nullptr) ? mMsgUId->mMaxBucketNum : 0;
    mSearchCnt = cap / (checkMsec / 100);
    if (mSearchCnt == 0) mSearchCnt = 1;
    mRestCnt = 1;
    SIP_MSG_DEB3("mSetGarbageCollect] mTTL4GC(%d), mCheckTmr(%d), mSearchCnt(%d), mRestCnt(%d)",
                 static_cast<int>(mTTL4GC), static_cast<int>(mCheckTmr), static_cast<int>(mSearchCnt),
                 static_cast<int>(mRestCnt));
    return sipRtn_OK;
  }
  if (mGCTmrId != 0) {
    if (bkMTmCancel(mGCWorld != nullptr ? mGCWorld : world, mGCTmrId) != bkRtn_SUCCESS) {
      SIP_MSG_MIN("mSetGarbageCollect] bkTTmCancel(%d) Fail()", static_cast<int>(mGCTmrId));
      return sipRtn_InternalErr;
    }
    mGCTmrId = 0;
  }
  return sipRtn_OK;
}

Boolean SipMsgFactory::mDoGarbageCollect() {
  SIP_MSG_DEB3("mDoGarbageCollect] mDoGC(%s)", mDoGC == uTrue ? "YES" : "NO");
  if (mDoGC != uTrue || mMsgUId == nullptr) return uTrue;
  xui32 max = static_cast<xui32>(mMsgUId->mMaxBucketIndex);
  xui64 sum = static_cast<xui64>(mRestCnt) + mSearchCnt;
  xui32 end = (sum < max) ? static_cast<xui32>(sum) : max;
  timeval now;
  if (mClock(&now) != 0) {
    SIP_MSG_MIN("mDoGarbageCollect] gettimeofday() Fail");
    return uFalse;
  }
  SIP_MSG_DEB3("mDoGarbageCollect] mRestCnt:%d, maxCnt:%d, mSearchCnt:%d", static_cast<int>(mRestCnt),
               static_cast<int>(end), static_cast<int>(mSearchCnt));
  xi64 ttlSec = mTTL4GC / 1000;
  for (xui64 k = mRestCnt; k <= end; ++k) {
    SipMsg* msg = nullptr;
    if (mFindMsg(k, &msg) != sipRtn_OK) continue;
    xi64 diff = static_cast<xi64>(now.tv_sec) - static_cast<xi64>(msg->mStartTime.tv_sec);
    SIP_MSG_DEB3("mDoGarbageCollect] Diff:%d, TTLSecond:%d", static_cast<int>(diff), static_cast<int>(ttlSec));
    if (diff < ttlSec) continue;
    SIP_MSG_DEB3("mDoGarbageCollect] currTime:%d, startime:%d", static_cast<int>(now.tv_sec),
                 static_cast<int>(msg->mStartTime.tv_sec));
    mDelete(k);
    SIP_MSG_CRIT("mDoGarbageCollect] Msg[%d] is deleted", static_cast<int>(k));
  }
  mRestCnt = (end == max) ? 1 : mRestCnt + mSearchCnt;
  return uTrue;
}

Boolean sipMsgGarbageHandle(BkTTm* ttm) {
  if (ttm == nullptr) {
    SIP_MSG_MIN("sipMsgGarbageHandle] bkTTm is NULL");
    return uFalse;
  }
  SIP_MSG_DEB1("<sipMsgGarbageHandle]> begin ");
  SipMsgFactory* f = static_cast<SipMsgFactory*>(ttm->mUserPtr);
  Boolean keep = (f != nullptr) ? f->mDoGarbageCollect() : uFalse;
  if (keep != uTrue) {
    SIP_MSG_MIN("sipMsgGarbageHandle] mDoGarbageCollect() Fail()");
    // The timer ends with this tick: forget its id so that a later
    // switch-on does not cancel an id the timer service may hand out again.
    if (f != nullptr && f->mGCTmrId == ttm->mTmID) f->mGCTmrId = 0;
  }
  SIP_MSG_DEB1("<sipMsgGarbageHandle]> end ");
  return keep;
}

SipRtn sipMsgSetGarbageCollection(BkWorld* world, Boolean on, xui32 ttlMsec, xui32 checkMsec) {
  if (world == nullptr) {
    SIP_MSG_MIN("sipMsgSetGarbageCollection] pWorld is NULL");
    return sipRtn_BadArg;
  }
  return sipMsgApiCall("sipMsgSetGarbageCollection",
                       [&](SipMsgFactory* f) { return f->mSetGarbageCollect(world, on, ttlMsec, checkMsec); });
}
