// Externally driven passes (request, wait, dispatch through a BkFdsInfo the
// caller keeps), the timer-only entries, and descriptor-set utilities.
#include <errno.h>
#include <sys/epoll.h>

#include <climits>
#include <cstring>

#include "BkPoll.h"
#include "BkWorldPriv.h"

using namespace bkworld;

namespace {

// Picks which layout of BkFdsInfo a pass fills: mSelect, mPoll or mDevPoll. Unknown is a world
// type outside the three, and for it every request, wait and dispatch entry returns bkRtn_BADVAL.
enum class Backend { Select, Poll, DevPoll, Unknown };

// The back end a request is made for: a world whose poll or epoll object
// could not be built waits with select.
Backend backendOf(BkWorld* w) {
  // The objects the world holds decide, not mType alone. The epoll object is tested first and wins
  // over a poll object, and a world that holds neither is served as Select.
  if (w->mType != bkWorld_Select && w->mType != bkWorld_Poll && w->mType != bkWorld_DevPoll)
    return Backend::Unknown;
  if (w->sSensorDevPoll != nullptr) return Backend::DevPoll;
  if (w->sSensorPoll != nullptr) return Backend::Poll;
  return Backend::Select;
}

// The timeout of a poll or epoll request: from the no-timer value, lowered
// over the enabled timers, no floor; the event time is read first.
timeval timerTimeout(BkWorld* w) {
  // The event time is taken before the timers are scanned, so each timer's remaining time is
  // measured from this moment.
  gettimeofday(&w->eventTime, nullptr);
  timeval tout = noTimerTimeout();
  w->sMakeSelectRequestSensorTimers(&tout);
  return tout;
}

}  // namespace

// Whole milliseconds: microseconds are divided down, and a non-positive tv_usec adds nothing. For
// {2 s, 345678 us} the result is 2000 + 345 = 2345. Only the low 32 bits of the product are kept.
xi32 bkWorldTimeval2msec(timeval tout) {
  xi64 ms = static_cast<xi64>(tout.tv_sec) * 1000;
  if (tout.tv_usec > 0) ms += tout.tv_usec / 1000;
  return static_cast<xi32>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

// First step of an external pass. The caller then hands the same info to bkWorldWaitForEvents and
// then to bkWorldDispatchSensor. Each branch zeroes mEventNum and fills only the member that
// belongs to the world's back end.
BkRtn bkWorldMakeRequest(BkWorld* world, BkFdsInfo* info) {
  if (world == nullptr || info == nullptr) {
    ULOG(L_CRIT, APP, SRC, "bkWorldMakeRequest : invalid input (%p, %p)", static_cast<void*>(world),
         static_cast<void*>(info));
    return bkRtn_BADARG;
  }
  switch (backendOf(world)) {
    case Backend::Select: {
      BkFdsSelect* r = &info->mSelect;
      // select rewrites the sets and the timeout, so both are reset on every request before the
      // world adds its descriptors.
      FD_ZERO(&r->mRdFds);
      FD_ZERO(&r->mWrFds);
      FD_ZERO(&r->mExFds);
      r->mTimeout = noTimerTimeout();
      r->mEventNum = 0;
      world->sMakeSelectRequest(&r->mRdFds, &r->mWrFds, &r->mExFds, &r->mTimeout, uTrue);
      // The highest descriptor over the read, write and StEn sets. A -1 here is stored as
      // 0xFFFFFFFF and turns back into -1 in the wait, giving a descriptor count of 0.
      int m = world->sWrFdMaxFd;
      if (world->sRdFdMaxFd > m) m = world->sRdFdMaxFd;
      if (world->sStEnFdMaxFd > m) m = world->sStEnFdMaxFd;
      r->mMaxFdId = static_cast<xui32>(m);
      return bkRtn_SUCCESS;
    }
    case Backend::DevPoll: {
      BkFdsDevPoll* r = &info->mDevPoll;
      r->mEventNum = 0;
      BkSensorRWArray* arr = world->sSensorDevPoll->mRWArray;
      // A byte count: one epoll_event per element the world's array can hold. This check runs
      // before the timers, so a refused request leaves eventTime as it was.
      xui64 need = static_cast<xui64>(arr != nullptr ? arr->mMaxEleNum : 0) * sizeof(epoll_event);
      if (r->mFds == nullptr || r->mMaxFdsLen < need) {
        ULOG(L_CRIT, APP, SRC, "bkWorldMakeRequest : it need more buffer(%u) > max(%u)",
             static_cast<unsigned>(need), r->mFds == nullptr ? 0u : r->mMaxFdsLen);
        return bkRtn_RLIMIT;
      }
      timeval tout = timerTimeout(world);
      r->mFdNum = arr != nullptr ? arr->mHoldNum : 0;
      r->mTimeout = bkWorldTimeval2msec(tout);
      return bkRtn_SUCCESS;
    }
    case Backend::Poll: {
      BkFdsPoll* r = &info->mPoll;
      BkSensorPoll* be = world->sSensorPoll;
      r->mEventNum = 0;
      // Unlike the epoll branch, the timeout and event time are computed before the buffer check,
      // so they change even when bkRtn_RLIMIT is returned.
      timeval tout = timerTimeout(world);
      r->mTimeout = bkWorldTimeval2msec(tout);
      // Counted in pollfd entries, whereas the epoll buffer is counted in bytes.
      xui32 need = be->mRWArray != nullptr ? be->mRWArray->mMaxEleNum : 0;
      if (r->mFds == nullptr || r->mMaxFdsNum < need) {
        ULOG(L_CRIT, APP, SRC, "bkWorldMakeRequest : it need more buffer(%u) > max(%u)", need,
             r->mFds == nullptr ? 0u : r->mMaxFdsNum);
        return bkRtn_RLIMIT;
      }
      xui32 n = be->mPollIdx;
      // Only the first mPollIdx entries of the world's array are in use. They are copied into the
      // caller's buffer, which poll then fills in place.
      if (n > 0) memcpy(r->mFds, be->mPollFds, n * sizeof(pollfd));
      r->mFdNum = n;
      // The dispatch walks the world's part of the request.
      be->mBPos = 0;
      be->mNFds = n;
      return bkRtn_SUCCESS;
    }
    default:
      return bkRtn_BADVAL;
  }
}

// Second step: blocks in select, epoll_wait or poll and stores the call's result in mEventNum,
// including -1. It returns bkRtn_SUCCESS even when the call fails, leaving errno set and the
// negative count for the dispatch to refuse.
BkRtn bkWorldWaitForEvents(BkWorld* world, BkFdsInfo* info) {
  if (world == nullptr || info == nullptr) {
    ULOG(L_CRIT, APP, SRC, "bkWorldWaitForEvents : invalid input (%p,%p)", static_cast<void*>(world),
         static_cast<void*>(info));
    return bkRtn_BADARG;
  }
  switch (backendOf(world)) {
    case Backend::Select: {
      BkFdsSelect* r = &info->mSelect;
      // The sets hold descriptors 0..1023: the count never goes past them.
      xi64 nfds = static_cast<xi64>(static_cast<xi32>(r->mMaxFdId)) + 1;
      if (nfds < 0) nfds = 0;
      if (nfds > BK_WORLD_SELECT_FD_MAX) nfds = BK_WORLD_SELECT_FD_MAX;
      // select may rewrite the sets and mTimeout in place. Afterwards the sets hold the ready
      // descriptors that the dispatch walks.
      r->mEventNum = select(static_cast<int>(nfds), &r->mRdFds, &r->mWrFds, &r->mExFds, &r->mTimeout);
      return bkRtn_SUCCESS;
    }
    case Backend::DevPoll: {
      BkFdsDevPoll* r = &info->mDevPoll;
      // Never more events than the buffer holds; at least one, which the
      // kernel requires, so that the timeout is still honoured.
      xui32 room = r->mFds == nullptr ? 0 : r->mMaxFdsLen / static_cast<xui32>(sizeof(epoll_event));
      // With zero descriptors held, it still asks for one event, so the call still waits mTimeout
      // for the timers.
      xui32 n = r->mFdNum < 1 ? 1 : r->mFdNum;
      if (n > room) n = room;
      // With no room at all, a failed epoll_wait is reproduced (EINVAL, count -1) without calling
      // it, so the dispatch refuses the pass.
      if (n == 0 || n > static_cast<xui32>(INT_MAX)) {
        errno = EINVAL;
        r->mEventNum = -1;
        return bkRtn_SUCCESS;
      }
      r->mEventNum = epoll_wait(world->sSensorDevPoll->mFd, static_cast<epoll_event*>(r->mFds),
                                static_cast<int>(n), r->mTimeout);
      return bkRtn_SUCCESS;
    }
    case Backend::Poll: {
      BkFdsPoll* r = &info->mPoll;
      xui32 n = r->mFdNum;
      // A null buffer makes the call a plain sleep of mTimeout.
      if (r->mFds == nullptr) n = 0;
      if (n > r->mMaxFdsNum) n = r->mMaxFdsNum;
      r->mEventNum = poll(r->mFds, n, r->mTimeout);
      return bkRtn_SUCCESS;
    }
    default:
      return bkRtn_BADVAL;
  }
}

// Third step: hands the wait's results to the sensors. A negative count is refused with
// bkRtn_BADVAL and nothing is dispatched; zero is passed on.
BkRtn bkWorldDispatchSensor(BkWorld* world, BkFdsInfo* info) {
  if (world == nullptr || info == nullptr) {
    ULOG(L_CRIT, APP, SRC, "bkWorldDispatchSensor : invalid input(%p,%p)", static_cast<void*>(world),
         static_cast<void*>(info));
    return bkRtn_BADARG;
  }
  switch (backendOf(world)) {
    case Backend::Select: {
      BkFdsSelect* r = &info->mSelect;
      // After a failed wait the sets hold requests, not results.
      if (r->mEventNum < 0) {
        ULOG(L_MIN, LIBBK, SRC, "<BkWorld::dispatchSensors> Invalid Negative rcvNum(%d)", r->mEventNum);
        return bkRtn_BADVAL;
      }
      world->dispatchSensors(&r->mRdFds, &r->mWrFds, &r->mExFds, &r->mTimeout, r->mEventNum);
      return bkRtn_SUCCESS;
    }
    case Backend::DevPoll: {
      BkFdsDevPoll* r = &info->mDevPoll;
      if (r->mEventNum < 0) {
        ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mDispatchSensors> Invalid Negative rcvNum(%d)", r->mEventNum);
        return bkRtn_BADVAL;
      }
      // The same room as in the wait, so the dispatch reads no further than the buffer that
      // epoll_wait filled.
      xui32 room = r->mFds == nullptr ? 0 : r->mMaxFdsLen / static_cast<xui32>(sizeof(epoll_event));
      world->sSensorDevPoll->mDispatchEvents(static_cast<epoll_event*>(r->mFds), r->mEventNum, room);
      return bkRtn_SUCCESS;
    }
    case Backend::Poll: {
      BkFdsPoll* r = &info->mPoll;
      if (r->mEventNum < 0) {
        ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sDispatchPoll> Invalid Negative rcvNum(%d)", r->mEventNum);
        return bkRtn_BADVAL;
      }
      world->sDispatchPoll(r->mFds, r->mEventNum);
      return bkRtn_SUCCESS;
    }
    default:
      return bkRtn_BADVAL;
  }
}

// Timer-only variant: *seltout is the starting value that the enabled timers may lower, so the
// caller sets it first.
BkRtn bkWorldMakeRequestTime(BkWorld* world, timeval* seltout) {
  if (world == nullptr || seltout == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldMakeRequestTime : invalid input (%p,%p)", static_cast<void*>(world),
         static_cast<void*>(seltout));
    return bkRtn_BADARG;
  }
  gettimeofday(&world->eventTime, nullptr);
  world->sMakeSelectRequestSensorTimers(seltout);
  return bkRtn_SUCCESS;
}

BkRtn bkWorldDispatchSensorTimers(BkWorld* world) {
  if (world == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldDispatchSensorTimers : invalid input (%p)", static_cast<void*>(world));
    return bkRtn_BADARG;
  }
  world->sDispatchSensorTimers();
  return bkRtn_SUCCESS;
}

// ---------------------------------------------------------------------------
// Descriptor-set utilities

void BkFdSetCheck::mInit(fd_set* fdSet) {
  mFdMask = reinterpret_cast<fd_mask*>(fdSet);
  mFmIdx = -1;
  mFcIdx = 0;
  mFbIdx = 0;
}

// Returns the set's descriptors in ascending order, then -2 on this and every later call until
// mInit. Each call resumes at the bit after the last hit. Byte c holds bits 8c..8c+7 of word w's
// value, so a hit is w*64 + c*8 + b. With bits 3 and 70 set, calls return 3, then 70 (word 1, byte
// 0, bit 6), then -2.
xi32 BkFdSetCheck::mNext() {
  constexpr int kWords = BK_WORLD_SELECT_FD_MAX / 64;
  static_assert(sizeof(fd_mask) == 8, "fd_set words are 64 bits");
  if (mFmIdx == -2 || mFdMask == nullptr) {
    mFmIdx = -2;
    return -2;
  }
  int w, c, b;
  if (mFmIdx == -1) {
    w = 0;
    c = 0;
    b = 0;
  } else {
    w = mFmIdx;
    c = static_cast<int>(mFcIdx);
    b = static_cast<int>(mFbIdx) + 1;
  }
  // Moving to the next word restarts the byte and bit at 0.
  for (; w < kWords; ++w, c = 0, b = 0) {
    uint64_t word = static_cast<uint64_t>(mFdMask[w]);
    if (word == 0) continue;
    for (; c < 8; ++c, b = 0) {
      unsigned byte = static_cast<unsigned>((word >> (c * 8)) & 0xFFu);
      if (byte == 0) continue;
      for (; b < 8; ++b) {
        if (byte & (1u << b)) {
          mFmIdx = w;
          mFcIdx = static_cast<xui32>(c);
          mFbIdx = static_cast<xui32>(b);
          return w * 64 + c * 8 + b;
        }
      }
    }
  }
  mFmIdx = -2;
  return -2;
}

// ORs sz bytes of src into par in place, four at a time through memcpy (no alignment needed), then
// the rest singly. For sz 10, bytes 0..7 go in two steps and bytes 8..9 one at a time. Null
// pointers or sz <= 0 change nothing.
void makeFdsetBitwiseOR(uint8_t* par, uint8_t* src, int sz) {
  if (par == nullptr || src == nullptr || sz <= 0) return;
  int i = 0;
  for (; i + 4 <= sz; i += 4) {
    uint32_t a, s;
    memcpy(&a, par + i, 4);
    memcpy(&s, src + i, 4);
    a |= s;
    memcpy(par + i, &a, 4);
  }
  for (; i < sz; ++i) par[i] = static_cast<uint8_t>(par[i] | src[i]);
}
