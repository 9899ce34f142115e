// Poll and epoll back ends of the event world: descriptor tables, kernel
// interest, dispatch of ready descriptors, the poll run loop and the
// recovery after a failed wait.
#include "BkPoll.h"

#include <errno.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "BkWorldPriv.h"

using namespace bkworld;

namespace {

// True only when the level bit is set in g_logLev and the mask bit in g_procMask. The dispatch
// traces it guards are also the only places that advance sInvNum, so that counter moves only while
// those traces are on.
inline bool traceOn(xui32 lev, xui32 mask) { return (g_logLev & lev) && (g_procMask & mask); }

// Interest of a pair from the sensors it holds: a read sensor gives BK_POLL_IN and a write sensor
// gives BK_POLL_OUT. Both give both, and neither gives 0, which mDel takes as the signal to drop
// the descriptor altogether.
inline unsigned interestOf(const BkSensorRW* rw) {
  unsigned ev = 0;
  if (rw->mSensorRd != nullptr) ev |= BK_POLL_IN;
  if (rw->mSensorWr != nullptr) ev |= BK_POLL_OUT;
  return ev;
}

// Timeout in milliseconds: seconds x 1000 plus microseconds / 1000 when the
// microseconds are positive; -1 (no limit) for a null timeout.
int toMsec(const timeval* tout) {
  if (tout == nullptr) return -1;
  xi64 ms = static_cast<xi64>(tout->tv_sec) * 1000;
  // Sub-millisecond parts are truncated: {2 s, 1500 us} gives 2001 ms, and {0 s, 999 us} gives 0
  // ms, an immediate return.
  if (tout->tv_usec > 0) ms += tout->tv_usec / 1000;
  // Seconds too large for an int of milliseconds saturate at INT_MAX instead of wrapping.
  if (ms > INT_MAX) ms = INT_MAX;
  // A negative time gives 0, an immediate return, and never -1, which would mean no limit.
  if (ms < 0) ms = 0;
  return static_cast<int>(ms);
}

// One ready descriptor: the read bit, then the write bit, each read from the
// pair as it is now. `rw` is the descriptor's pair as the caller just found
// it, with no callback run since: the read bit takes it as it is, and the
// write bit, which may follow a read callback, looks the pair up again. A
// sensor present without a handler is removed by force with the whole
// descriptor. A bit whose sensor left the pair earlier in this pass
// (unregistered or disabled by a callback) belongs to a result that predates
// the change: it is passed over, so that the descriptor's other sensor keeps
// its watching. Returns false once the dispatch limit is passed.
template <class Backend>
bool dispatchReady(BkWorld* w, Backend* be, BkSensorRW* rw, int fd, unsigned revents, const char* where,
                   int* count) {
  if (revents & BK_POLL_IN) {
    BkSensorRdFd* rd = rw->mSensorRd;
    if (rd != nullptr && rd->mHandleRdFd != nullptr) {
      if (traceOn(L_INFO, LIBBK)) {
        // sInvNum is printed, then advanced only inside this trace branch.
        ULOG(L_INFO, LIBBK, SRC, "%s RdF[0x%x] fd(%d) Inv[%d]", where, hx(rd), fd, static_cast<int>(w->sInvNum));
        ++w->sInvNum;
      }
      // The callback may add, delete or disable sensors on this descriptor or others, which is why
      // the write bit below looks the pair up again.
      rd->mHandleRdFd(w, rd);
      // `count` is shared by every call in one pass. With sDispatchNum 2, the first two callbacks
      // leave count at 1 and 2, and the third makes it 3, which is greater than 2, so the pass
      // stops after three callbacks have run.
      if (++*count > static_cast<int>(w->sDispatchNum)) return false;
    } else if (rd != nullptr) {
      if (traceOn(L_CRIT, APP)) {
        ULOG(L_CRIT, APP, SRC, "%s ERROR:RdF[%x] fd(%d) Inv[%d]", where, hx(rd), fd, static_cast<int>(w->sInvNum));
        ++w->sInvNum;
      }
      // After a successful forced delete the pair is gone, so the write bit is not looked at. On
      // failure the code falls through to the write bit, which looks the pair up afresh.
      if (be->mForcedDel(fd) == uTrue) return true;
      ULOG(L_MIN, LIBBK, SRC, "%s mForcedDel(%d) Fail", where, fd);
    } else {
      ULOG(L_DEB3, LIBBK, SRC, "%s fd(%d) readable but its read sensor left this pass", where, fd);
    }
  }
  if (revents & BK_POLL_OUT) {
    // The read callback may have removed the descriptor, reset its slot or swapped its sensors, so
    // the earlier `rw` is not trusted here.
    rw = be->mFindPair(fd);
    if (rw == nullptr) return true;  // removed by the read callback
    BkSensorWrFd* wr = rw->mSensorWr;
    if (wr != nullptr && wr->mHandleWrFd != nullptr) {
      if (traceOn(L_INFO, LIBBK)) {
        ULOG(L_INFO, LIBBK, SRC, "%s WrF[0x%x] fd(%d) Inv[%d]", where, hx(wr), fd, static_cast<int>(w->sInvNum));
        ++w->sInvNum;
      }
      wr->mHandleWrFd(w, wr);
      if (++*count > static_cast<int>(w->sDispatchNum)) return false;
    } else if (wr != nullptr) {
      if (traceOn(L_CRIT, APP)) {
        ULOG(L_CRIT, APP, SRC, "%s ERROR:WrF[%x] fd(%d) Inv[%d]", where, hx(wr), fd, static_cast<int>(w->sInvNum));
        ++w->sInvNum;
      }
      // This is the last bit looked at, so a failed forced delete is only logged.
      if (be->mForcedDel(fd) != uTrue) ULOG(L_MIN, LIBBK, SRC, "%s mForcedDel(%d) Fail", where, fd);
    } else {
      ULOG(L_DEB3, LIBBK, SRC, "%s fd(%d) writable but its write sensor left this pass", where, fd);
    }
  }
  return true;
}

// Recovery after a failed wait, common to both back ends: one recorded
// descriptor looked at. `what` names the back end in the log lines.
template <class Backend, class DelFn>
void recoverOne(BkWorld* w, Backend* be, int fd, DelFn del, const char* what) {
  // A negative number cannot name a recorded descriptor and is passed over.
  if (fd < 0) return;
  BkSensorRW* rw = be->mFindPair(fd);
  bool keep = false;
  // Kept only when at least one sensor is present and each present sensor has a handler. For
  // example, a pair with a handled read sensor and a write sensor that has no handler is not kept.
  if (rw != nullptr && (rw->mSensorRd != nullptr || rw->mSensorWr != nullptr)) {
    BkSensorRdFd* rd = rw->mSensorRd;
    BkSensorWrFd* wr = rw->mSensorWr;
    bool rdOk = rd != nullptr && rd->mHandleRdFd != nullptr;
    bool wrOk = wr != nullptr && wr->mHandleWrFd != nullptr;
    if ((rdOk && wr == nullptr) || (wrOk && (rd == nullptr || rdOk))) {
      keep = true;
    } else {
      // Both present sensors go back through the world's unregister path before the descriptor
      // itself is deleted.
      if (rd != nullptr) w->sUnregister(rd);
      if (wr != nullptr) w->sUnregister(wr);
    }
  }
  if (keep) return;
  BkSensorRdFd* rd = nullptr;
  BkSensorWrFd* wr = nullptr;
  // Looked up again because the unregister calls above may already have removed the pair or
  // cleared its sensors.
  if (BkSensorRW* now = be->mFindPair(fd)) {
    rd = now->mSensorRd;
    wr = now->mSensorWr;
  }
  // The sensors now in the pair are passed, so mDel, which clears only sensors equal to its
  // arguments, empties the pair and drops the descriptor. When the pair is already gone, mDel
  // finds nothing and the failure line is logged.
  if (del(fd, rd, wr) == uTrue)
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::pollError> BkWorld::%s->mDel(%d) OK", what, fd);
  else
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::pollError> BkWorld::%s->mDel(%d) Fail", what, fd);
}

// Optional hook: it does nothing without a world or a registered function. The hook receives a
// pollfd carrying the new interest, with revents 0. mForcedDel sends events 0 and a null pair.
void tellPollFdEvt(BkWorld* w, int fd, unsigned events, BkSensorRW* rw) {
  if (w == nullptr || w->sPollFdEvtFn == nullptr) return;
  pollfd p;
  p.fd = fd;
  p.events = static_cast<short>(events);
  p.revents = 0;
  w->sPollFdEvtFn(&p, rw);
}

}  // namespace

// ---------------------------------------------------------------------------
// Growth of the descriptor tables: the event buffer follows the table.

void bkSensorDevPollRWArrayGrowNotifyFn(void* container, int oldSize) {
  // Called by a descriptor table after it grows. The back end is read back from the table's
  // mUserArg, and the event buffer is resized to one epoll_event per table slot.
  BkSensorRWArray* arr = static_cast<BkSensorRWArray*>(container);
  BkSensorDevPoll* be = arr != nullptr ? static_cast<BkSensorDevPoll*>(arr->mUserArg) : nullptr;
  if (be == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "<bkSensorDevPollRWArrayGrowNotifyFn> Invalid NULL Input");
    return;
  }
  ULOG(L_CRIT, APP, SRC, "BkSensorDevPoll::mRWArray Grow (%d) --> (%d). hold(%d)", oldSize,
       static_cast<int>(arr->mMaxEleNum), static_cast<int>(arr->mHoldNum));
  size_t bytes = static_cast<size_t>(arr->mMaxEleNum) * sizeof(epoll_event);
  // When realloc fails the old buffer stays valid and mPollFdsNum keeps the old size.
  // mWaitForEvents caps its request at mPollFdsNum, so the wait never writes past the smaller
  // buffer.
  void* p = realloc(be->mPollFds, bytes);
  if (p == nullptr) {
    int e = errno;
    ULOG(L_MAJ, APP, SRC,
         "<bkSensorDevPollRWArrayGrowNotifyFn> pfds = (struct pollfd *) realloc(mPollFds,%d) Fail. err(%d,%s)",
         static_cast<int>(bytes), e, strerror(e));
    return;
  }
  be->mPollFds = static_cast<epoll_event*>(p);
  // The new tail is zeroed for the same reason as the constructor's calloc: the recovery after a
  // failed wait reads descriptor numbers from these entries.
  if (arr->mMaxEleNum > be->mPollFdsNum)
    memset(static_cast<void*>(be->mPollFds + be->mPollFdsNum), 0,
           static_cast<size_t>(arr->mMaxEleNum - be->mPollFdsNum) * sizeof(epoll_event));
  be->mPollFdsNum = arr->mMaxEleNum;
}

void bkSensorPollRWArrayGrowNotifyFn(void* container, int oldSize) {
  // Same as the epoll notifier, but for pollfd entries.
  BkSensorRWArray* arr = static_cast<BkSensorRWArray*>(container);
  BkSensorPoll* be = arr != nullptr ? static_cast<BkSensorPoll*>(arr->mUserArg) : nullptr;
  if (be == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "<bkSensorPollRWArrayGrowNotifyFn> Invalid NULL Input");
    return;
  }
  ULOG(L_CRIT, APP, SRC, "BkSensorPoll::mRWArray Grow (%d) --> (%d). hold(%d)", oldSize,
       static_cast<int>(arr->mMaxEleNum), static_cast<int>(arr->mHoldNum));
  size_t bytes = static_cast<size_t>(arr->mMaxEleNum) * sizeof(pollfd);
  void* p = realloc(be->mPollFds, bytes);
  if (p == nullptr) {
    int e = errno;
    ULOG(L_MAJ, APP, SRC,
         "<bkSensorPollRWArrayGrowNotifyFn> pfds = (struct pollfd *) realloc(mPollFds,%d) Fail. err(%d,%s)",
         static_cast<int>(bytes), e, strerror(e));
    return;
  }
  be->mPollFds = static_cast<pollfd*>(p);
  // No zeroing is needed here. Entries at or past mPollIdx are never read, because mFindEntry,
  // sPollError and the run loop all stop at mPollIdx.
  be->mPollFdsNum = arr->mMaxEleNum;
}

// ---------------------------------------------------------------------------
// Epoll back end

BkSensorDevPoll::BkSensorDevPoll(BkWorld* world, int maxFd)
    : mWorld(world), mFd(-1), mPollFds(nullptr), mRWArray(nullptr), mIsValid(uFalse), mPollFdsNum(0) {
  // Rejecting INT_MAX keeps maxFd + 1 from overflowing. n is then at least 1, as epoll_create
  // requires a positive size.
  if (maxFd < 0 || maxFd >= INT_MAX) {
    ULOG(L_CRIT, APP, SRC, "<BkSensorDevPoll::BkSensorDevPoll> mFd = epoll_create(%d) Fail. err(%d,%s", maxFd,
         EINVAL, strerror(EINVAL));
    return;
  }
  int n = maxFd + 1;
  mFd = epoll_create(n);
  if (mFd < 0) {
    int e = errno;
    ULOG(L_CRIT, APP, SRC, "<BkSensorDevPoll::BkSensorDevPoll> mFd = epoll_create(%d) Fail. err(%d,%s", maxFd, e,
         strerror(e));
    return;
  }
  // One slot per descriptor value 0..maxFd; for example, maxFd 1023 gives 1024. Growth calls
  // bkSensorDevPollRWArrayGrowNotifyFn so that mPollFds follows the table.
  mRWArray = new (std::nothrow) BkSensorRWArray(static_cast<xui32>(n), static_cast<xui32>(n), nullptr, this,
                                                bkSensorDevPollRWArrayGrowNotifyFn, uTrue);
  if (mRWArray == nullptr || mRWArray->mIsValid != uTrue) {
    ULOG(L_CRIT, APP, SRC, "<BkSensorDevPoll::BkSensorDevPoll> mRWArray = new BkSensorRWArray(%d,%d) Fail", n, n);
    return;
  }
  // Zeroed: the recovery after a failed wait reads descriptor numbers from it.
  mPollFds = static_cast<epoll_event*>(calloc(static_cast<size_t>(n), sizeof(epoll_event)));
  if (mPollFds == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<BkSensorDevPoll::BkSensorDevPoll> mPollFds = malloc(%d) Fail",
         static_cast<int>(static_cast<size_t>(n) * sizeof(epoll_event)));
    return;
  }
  mPollFdsNum = static_cast<xui32>(n);
  // mIsValid becomes uTrue only after the epoll descriptor, the table and the buffer all exist.
  // Any earlier return leaves a partly built object, which the destructor can still release
  // because it tolerates fd -1 and null pointers.
  mIsValid = uTrue;
}

BkSensorDevPoll::~BkSensorDevPoll() {
  // Closing the epoll descriptor also ends the kernel's watching of every descriptor in its set.
  if (mFd >= 0) close(mFd);
  mFd = -1;
  free(mPollFds);
  mPollFds = nullptr;
  mPollFdsNum = 0;
  delete mRWArray;
  mRWArray = nullptr;
}

BkSensorRW* BkSensorDevPoll::mFindPair(int fd) {
  // Returns null for a negative descriptor, a missing table or a descriptor not recorded in the
  // table.
  if (fd < 0 || mRWArray == nullptr) return nullptr;
  BkSensorRW* rw = nullptr;
  if (mRWArray->mFind(static_cast<xui32>(fd), &rw, nullptr) != uTrue) return nullptr;
  return rw;
}

// Registers the descriptor with EPOLL_CTL_ADD, which fails if this epoll set already watches it.
// Later changes must therefore go through mModifyEvents.
Boolean BkSensorDevPoll::mSetEvents(int fd, unsigned events) {
  if (fd < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mSetEvents> Invalid fd(%d)", fd);
    return uFalse;
  }
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mSetEvents> fd(%d) ev(0x%x) begin", fd, events);
  epoll_event ev;
  memset(&ev, 0, sizeof(ev));
  ev.events = events;
  // The descriptor travels in the low 32 bits of the user data. mDispatchEvents and sDevPollError
  // take it back from there.
  ev.data.u64 = static_cast<uint64_t>(static_cast<uint32_t>(fd));
  if (epoll_ctl(mFd, EPOLL_CTL_ADD, fd, &ev) != 0) {
    int e = errno;
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll:mSetEvents> epoll_ctl(mFd,EPOL_CTL_ADD) Fail. fd(%d) emabk(0x%x) err(%d,%s)",
         fd, events, e, strerror(e));
    return uFalse;
  }
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mSetEvents> fd(%d) ev(0x%x) end", fd, events);
  return uTrue;
}

Boolean BkSensorDevPoll::mSetEvents(int, short) { return uTrue; }

// EPOLL_CTL_MOD replaces the whole interest of a descriptor already in the set, so callers pass
// the combined interest of both sensors.
Boolean BkSensorDevPoll::mModifyEvents(int fd, unsigned events) {
  if (fd < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mModifyEvents> Invalid fd(%d)", fd);
    return uFalse;
  }
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mModifyEvents> fd(%d) ev(0x%x) begin", fd, events);
  epoll_event ev;
  memset(&ev, 0, sizeof(ev));
  ev.events = events;
  ev.data.u64 = static_cast<uint64_t>(static_cast<uint32_t>(fd));
  if (epoll_ctl(mFd, EPOLL_CTL_MOD, fd, &ev) != 0) {
    int e = errno;
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll:mSetEvents> epoll_ctl(mFd,EPOL_CTL_MOD) Fail. fd(%d) emabk(0x%x) err(%d,%s)",
         fd, events, e, strerror(e));
    return uFalse;
  }
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mModifyEvents> fd(%d) ev(0x%x) end", fd, events);
  return uTrue;
}

Boolean BkSensorDevPoll::mModifyEvents(int, short) { return uTrue; }

// Always returns uTrue. A failed EPOLL_CTL_DEL is only logged at debug level, so callers can
// remove a descriptor that was already closed.
Boolean BkSensorDevPoll::mResetEvents(int fd) {
  if (fd < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mResetEvents> Invalid fd(%d)", fd);
    return uFalse;
  }
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mResetEvents> fd(%d) begin", fd);
  epoll_event ev;
  // EPOLL_CTL_DEL ignores the event, but a non-null pointer is still passed, as old kernels
  // require.
  memset(&ev, 0, sizeof(ev));
  if (epoll_ctl(mFd, EPOLL_CTL_DEL, fd, &ev) != 0) {
    int e = errno;
    ULOG(L_DEB3, LIBBK, SRC,
         "<BkSensorDevPoll::mResetEvents> epoll_ctl(mFd,EPOL_CTL_DEL) Fail. fd(%d) err(%d,%s). The close of an fd "
         "will cause it to be removed from all epoll sets automatically. So this error event is ignored",
         fd, e, strerror(e));
  }
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mResetEvents> fd(%d) end", fd);
  return uTrue;
}

// Returns epoll_wait's result: the number of ready entries written to the start of mPollFds, 0 on
// timeout, or -1 with errno set.
int BkSensorDevPoll::mWaitForEvents(timeval* tout) {
  int ms = toMsec(tout);
  if (tout != nullptr)
    ULOG(L_INFO, LIBBK, SRC, "<mWaitForEvents> tv_sec(%u) msec(%u)", static_cast<unsigned>(tout->tv_sec),
         static_cast<unsigned>(ms));
  else
    ULOG(L_INFO, LIBBK, SRC, "<mWaitForEvents> tv_sec(%u) msec(%u)", 0u, static_cast<unsigned>(ms));
  // At least one event, so that a wait with nothing recorded still honours
  // the timeout; never more than the buffer holds.
  int maxEv = mRWArray != nullptr ? static_cast<int>(mRWArray->mHoldNum) : 0;
  if (maxEv < 1) maxEv = 1;
  if (static_cast<xui32>(maxEv) > mPollFdsNum) maxEv = static_cast<int>(mPollFdsNum);
  // Reached only when the buffer is missing or sized 0. errno is set so the caller sees it like
  // any other failed wait.
  if (maxEv < 1 || mPollFds == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return epoll_wait(mFd, mPollFds, maxEv, ms);
}

BkSensorRW* BkSensorDevPoll::mAdd(int fd, BkSensorRdFd* rd, BkSensorWrFd* wr) {
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mAdd> fd(%d) rw(0x%p,0x%p) begin", fd, static_cast<void*>(rd),
       static_cast<void*>(wr));
  if (fd < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mAdd> Invalid Negative fd(%d)", fd);
    return nullptr;
  }
  // For a descriptor already recorded, null arguments keep the sensors it has, so adding a write
  // sensor leaves the read sensor in place.
  BkSensorRW* rw = mFindPair(fd);
  if (rw != nullptr) {
    if (rd != nullptr) rw->mSensorRd = rd;
    if (wr != nullptr) rw->mSensorWr = wr;
    // The interest of the whole pair: a write sensor added beside a read
    // sensor must not stop the reads.
    unsigned ev = interestOf(rw);
    if (mModifyEvents(fd, ev) != uTrue) {
      ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mAdd> mModifyEvents(%d,0x%x) Fail", fd, ev);
      return nullptr;
    }
  } else {
    // May grow the table, which runs the grow notifier and can move mPollFds.
    rw = mRWArray->mPreISet(static_cast<xui32>(fd), nullptr, uFalse);
    if (rw == nullptr) {
      ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mAdd> rw=mRWArray->mPreISet(%d) Fail. err(%s)", fd,
           errorData.string);
      return nullptr;
    }
    ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mAdd> mRWArray->mPreISet(%d) OK. (%d)/(%d)", fd,
         static_cast<int>(mRWArray->mHoldNum), static_cast<int>(mRWArray->mMaxEleNum));
    rw->mSensorRd = rd;
    rw->mSensorWr = wr;
    unsigned ev = interestOf(rw);
    // A new descriptor is registered with its plain interest. Only mEnableSensor adds BK_POLL_ET.
    if (mSetEvents(fd, ev) != uTrue) {
      ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mAdd> mSetEvents(%d,0x%x) Fail", fd, ev);
      // The kernel does not watch it: the descriptor is not recorded either.
      rw->mSensorRd = nullptr;
      rw->mSensorWr = nullptr;
      // Frees the slot reserved above, so a failed add leaves no trace in the table.
      mRWArray->mReset(static_cast<xui32>(fd));
      return nullptr;
    }
  }
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mAdd> fd(%d) rw(0x%p,0x%p) end", fd,
       static_cast<void*>(rw->mSensorRd), static_cast<void*>(rw->mSensorWr));
  return rw;
}

// Clears only the sensors equal to the pointers given. With the pair (R, W), mDel(fd, R, nullptr)
// leaves W and modifies the interest to BK_POLL_OUT, while mDel(fd, R, W) empties the pair,
// removes it from the kernel set and frees its slot.
Boolean BkSensorDevPoll::mDel(int fd, BkSensorRdFd* rd, BkSensorWrFd* wr) {
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mDel> fd(%d) rw(0x%p,0x%p) begin", fd, static_cast<void*>(rd),
       static_cast<void*>(wr));
  if (fd < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mDel> Invalid Negative fd(%d)", fd);
    return uFalse;
  }
  BkSensorRW* rw = mFindPair(fd);
  if (rw == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mDel> mRWArray->mFind(%d) Fail. err(%s)", fd, errorData.string);
    return uFalse;
  }
  if (rw->mSensorRd == rd) rw->mSensorRd = nullptr;
  if (rw->mSensorWr == wr) rw->mSensorWr = nullptr;
  unsigned ev = interestOf(rw);
  if (ev != 0) {
    if (mModifyEvents(fd, ev) != uTrue) {
      ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mDel> mModifyEvents(%d,0x%x) Fail", fd, ev);
      return uFalse;
    }
  } else {
    // The result is not checked, since mResetEvents always reports success.
    mResetEvents(fd);
    if (mRWArray->mReset(static_cast<xui32>(fd)) != uTrue) {
      ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mDel> mRWArray->mReset(%d) Fail err(%s)", fd, errorData.string);
      return uFalse;
    }
    ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mDel> mRWArray->mReset(%d) OK. (%d)/(%d)", fd,
         static_cast<int>(mRWArray->mHoldNum), static_cast<int>(mRWArray->mMaxEleNum));
  }
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mDel> fd(%d) rw(0x%p,0x%p) end", fd,
       static_cast<void*>(rw->mSensorRd), static_cast<void*>(rw->mSensorWr));
  return uTrue;
}

// Removes the descriptor whatever sensors it holds: both sides are cleared, the kernel interest is
// dropped and the slot is freed. dispatchReady uses it for a sensor found without a handler.
Boolean BkSensorDevPoll::mForcedDel(int fd) {
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mForcedDel> fd(%d) begin", fd);
  if (fd < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mForcedDel> Invalid Negative fd(%d)", fd);
    return uFalse;
  }
  BkSensorRW* rw = mFindPair(fd);
  if (rw == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mForcedDel> mRWArray->mFind(%d) Fail. err(%s)", fd,
         errorData.string);
    return uFalse;
  }
  rw->mSensorRd = nullptr;
  rw->mSensorWr = nullptr;
  mResetEvents(fd);
  if (mRWArray->mReset(static_cast<xui32>(fd)) != uTrue) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mForcedDel> mRWArray->mReset(%d) Fail err(%s)", fd,
         errorData.string);
    return uFalse;
  }
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mForcedDel> mRWArray->mReset%d) OK. (%d)/(%d)", fd,
       static_cast<int>(mRWArray->mHoldNum), static_cast<int>(mRWArray->mMaxEleNum));
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mForcedDel> fd(%d) end", fd);
  return uTrue;
}

// The descriptor must already be recorded. Null arguments keep the current sensor of that side,
// and the re-armed interest always carries BK_POLL_ET.
BkSensorRW* BkSensorDevPoll::mEnableSensor(int fd, BkSensorRdFd* rd, BkSensorWrFd* wr) {
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mEnableSensor> fd(%d) rw(0x%p,0x%p) begin", fd,
       static_cast<void*>(rd), static_cast<void*>(wr));
  if (fd < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mEnableSensor> Invalid Negative fd(%d)", fd);
    return nullptr;
  }
  BkSensorRW* rw = mFindPair(fd);
  if (rw == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mEnableSensor> mRWArray->mFind(%d) Fail. err(%s)", fd,
         errorData.string);
    return nullptr;
  }
  if (rd != nullptr) rw->mSensorRd = rd;
  if (wr != nullptr) rw->mSensorWr = wr;
  unsigned ev = interestOf(rw) | BK_POLL_ET;
  if (mModifyEvents(fd, ev) != uTrue) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mEnableSensor> mModifyEvents(%d,0x%x) Fail", fd, ev);
    return nullptr;
  }
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mEnableSensor> fd(%d) rw(0x%p,0x%p) end", fd,
       static_cast<void*>(rw->mSensorRd), static_cast<void*>(rw->mSensorWr));
  return rw;
}

// Unlike mDel, the slot and the kernel registration stay even when both sides are cleared; the
// interest then becomes 0. That lets mEnableSensor re-arm the descriptor with EPOLL_CTL_MOD.
Boolean BkSensorDevPoll::mDisableSensor(int fd, BkSensorRdFd* rd, BkSensorWrFd* wr) {
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mDisableSensor> fd(%d) rw(0x%p,0x%p) begin", fd,
       static_cast<void*>(rd), static_cast<void*>(wr));
  if (fd < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mDisableSensor> Invalid Negative fd(%d)", fd);
    return uFalse;
  }
  BkSensorRW* rw = mFindPair(fd);
  if (rw == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mDisableSensor> mRWArray->mFind(%d)Fail. err(%s)", fd,
         errorData.string);
    return uFalse;
  }
  if (rw->mSensorRd == rd) rw->mSensorRd = nullptr;
  if (rw->mSensorWr == wr) rw->mSensorWr = nullptr;
  unsigned ev = interestOf(rw);
  if (mModifyEvents(fd, ev) != uTrue) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mEnableSensor> mModifyEvents(%d,0x%x) Fail", fd, ev);
    return uFalse;
  }
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorDevPoll::mDisableSensor> fd(%d) rw(0x%p,0x%p) end", fd,
       static_cast<void*>(rw->mSensorRd), static_cast<void*>(rw->mSensorWr));
  return uTrue;
}

// Dispatches the results of mWaitForEvents from the back end's own buffer, bounded by that
// buffer's size.
int BkSensorDevPoll::mDispatchSensors(int rcvNum) { return mDispatchEvents(nullptr, rcvNum, mPollFdsNum); }

// With a null `events` the back end's own buffer is dispatched; it is read
// afresh at every entry, because a callback that records a descriptor beyond
// the table moves it.
int BkSensorDevPoll::mDispatchEvents(epoll_event* events, int rcvNum, xui32 capacity) {
  if (rcvNum < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mDispatchSensors> Invalid Negative rcvNum(%d)", rcvNum);
    return 0;
  }
  // Timers due are dispatched before any descriptor in this pass.
  if (mWorld != nullptr) mWorld->sDispatchSensorTimers();
  // A wait never returns more entries than it was given room for; anything
  // beyond is cut to what the buffer holds, never below it, so no ready
  // entry is dropped (an edge-triggered one would not be reported again).
  if (static_cast<xui32>(rcvNum) > capacity) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorDevPoll::mDispatchSensors> too big rcvNum (%d)/(%d)", rcvNum,
         static_cast<int>(capacity));
    rcvNum = static_cast<int>(capacity);
  }
  int count = 0;
  // Entries are walked from the last one returned to the first.
  for (int i = rcvNum - 1; i >= 0; --i) {
    const epoll_event* base = events != nullptr ? events : mPollFds;
    if (base == nullptr) break;
    epoll_event ev;
    // The entry is copied out before any callback runs, so nothing in this step points into a
    // buffer that a callback may move.
    memcpy(&ev, &base[i], sizeof(ev));
    int fd = static_cast<int>(static_cast<uint32_t>(ev.data.u64 & 0xFFFFFFFFu));
    // Skips entries with no returned events, such as the zeroed ones.
    if (ev.events == 0 || fd < 0) continue;
    BkSensorRW* rw = mFindPair(fd);
    // Skips a descriptor removed by an earlier callback in this pass.
    if (rw == nullptr) continue;
    ULOG(L_INFO, LIBBK, SRC, "<BkSensorDevPoll::mDispatchSensors> fd(%d) revt(0x%x)", fd, ev.events);
    if (!dispatchReady(mWorld, this, rw, fd, ev.events, "<BkSensorDevPoll::mDispatchSensors>", &count)) break;
  }
  return count;
}

// ---------------------------------------------------------------------------
// Poll back end

BkSensorPoll::BkSensorPoll(BkWorld* world, int maxFd)
    : mWorld(world),
      mBPos(0),
      mNFds(0),
      mPollFds(nullptr),
      mPollIdx(0),
      mRWArray(nullptr),
      mIsValid(uFalse),
      mPollFdsNum(0) {
  // Same bound as the epoll back end. Here the only resources are the table and the entry array.
  if (maxFd < 0 || maxFd >= INT_MAX) {
    ULOG(L_CRIT, APP, SRC, "<BkSensorPoll::BkSensorPoll> mRWArray = new BkSensorRWArray(%d,%d) Fail", maxFd,
         maxFd);
    return;
  }
  int n = maxFd + 1;
  // Growth calls bkSensorPollRWArrayGrowNotifyFn, which resizes mPollFds to one pollfd per table
  // slot.
  mRWArray = new (std::nothrow) BkSensorRWArray(static_cast<xui32>(n), static_cast<xui32>(n), nullptr, this,
                                                bkSensorPollRWArrayGrowNotifyFn, uTrue);
  if (mRWArray == nullptr || mRWArray->mIsValid != uTrue) {
    ULOG(L_CRIT, APP, SRC, "<BkSensorPoll::BkSensorPoll> mRWArray = new BkSensorRWArray(%d,%d) Fail", n, n);
    return;
  }
  mPollFds = static_cast<pollfd*>(calloc(static_cast<size_t>(n), sizeof(pollfd)));
  if (mPollFds == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<BkSensorPoll::BkSensorPoll> mPollFds = malloc(%d) Fail",
         static_cast<int>(static_cast<size_t>(n) * sizeof(pollfd)));
    return;
  }
  // mPollIdx starts at 0: active entries are kept packed at the front of mPollFds, and mPollIdx
  // counts them.
  mPollFdsNum = static_cast<xui32>(n);
  mIsValid = uTrue;
}

BkSensorPoll::~BkSensorPoll() {
  // There is no kernel object to close. Poll interest lives only in mPollFds.
  free(mPollFds);
  mPollFds = nullptr;
  mPollFdsNum = 0;
  mPollIdx = 0;
  delete mRWArray;
  mRWArray = nullptr;
}

BkSensorRW* BkSensorPoll::mFindPair(int fd) {
  if (fd < 0 || mRWArray == nullptr) return nullptr;
  BkSensorRW* rw = nullptr;
  if (mRWArray->mFind(static_cast<xui32>(fd), &rw, nullptr) != uTrue) return nullptr;
  return rw;
}

// Linear scan of the active entries only. Returns the entry's index, or -1 when the descriptor has
// none.
int BkSensorPoll::mFindEntry(int fd) {
  for (xui32 i = 0; i < mPollIdx && i < mPollFdsNum; ++i)
    if (mPollFds[i].fd == fd) return static_cast<int>(i);
  return -1;
}

BkSensorRW* BkSensorPoll::mAdd(int fd, BkSensorRdFd* rd, BkSensorWrFd* wr) {
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorPoll::mAdd> fd(%d) rw(0x%p,0x%p) begin", fd, static_cast<void*>(rd),
       static_cast<void*>(wr));
  if (fd < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mAdd> Invalid Negative fd(%d)", fd);
    return nullptr;
  }
  BkSensorRW* rw = mFindPair(fd);
  // A known descriptor keeps its entry: only its events change, and a stale revents is cleared. If
  // no entry is found, only the pair is updated.
  if (rw != nullptr) {
    if (rd != nullptr) rw->mSensorRd = rd;
    if (wr != nullptr) rw->mSensorWr = wr;
    // Changes take effect at the next pass, because sRunPoll and sMakePollRequest copy mPollFds
    // into the request buffer each time.
    int pos = mFindEntry(fd);
    if (pos >= 0) {
      mPollFds[pos].events = static_cast<short>(interestOf(rw));
      mPollFds[pos].revents = 0;
      ULOG(L_DEB3, LIBBK, SRC, "<BkSensorPoll::mAdd>Find fd(%d) mPollIdx(%d)", fd, static_cast<int>(mPollIdx));
    }
  } else {
    rw = mRWArray->mPreISet(static_cast<xui32>(fd), nullptr, uFalse);
    if (rw == nullptr) {
      ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mAdd> rw=mRWArray->mPreISet(%d) Fail. err(%s)", fd,
           errorData.string);
      return nullptr;
    }
    if (mPollIdx >= mPollFdsNum) {
      // The table grew but its entry buffer could not follow.
      ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mAdd> no room for fd(%d): mPollIdx(%d)/(%d)", fd,
           static_cast<int>(mPollIdx), static_cast<int>(mPollFdsNum));
      mRWArray->mReset(static_cast<xui32>(fd));
      return nullptr;
    }
    ULOG(L_DEB3, LIBBK, SRC, "<BkSensorPoll::mAdd> mRWArray->mPreISet(%d) OK. (%d)/(%d) mPollIdx(%d)", fd,
         static_cast<int>(mRWArray->mHoldNum), static_cast<int>(mRWArray->mMaxEleNum), static_cast<int>(mPollIdx));
    rw->mSensorRd = rd;
    rw->mSensorWr = wr;
    // The new entry is appended at the end of the packed run.
    mPollFds[mPollIdx].fd = fd;
    mPollFds[mPollIdx].events = static_cast<short>(interestOf(rw));
    mPollFds[mPollIdx].revents = 0;
    ++mPollIdx;
  }
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorPoll::mAdd> fd(%d) rw(0x%p,0x%p) end", fd, static_cast<void*>(rw->mSensorRd),
       static_cast<void*>(rw->mSensorWr));
  return rw;
}

// `oevt` is optional and receives the interest left after the change, or 0 when the descriptor was
// dropped.
Boolean BkSensorPoll::mDel(int fd, BkSensorRdFd* rd, BkSensorWrFd* wr, short* oevt) {
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorPoll::mDel> fd(%d) rw(0x%p,0x%p) begin", fd, static_cast<void*>(rd),
       static_cast<void*>(wr));
  if (fd < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mDel> Invalid Negative fd(%d)", fd);
    return uFalse;
  }
  BkSensorRW* rw = mFindPair(fd);
  if (rw == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mDel> mRWArray->mFind(%d) Fail. err(%s)", fd, errorData.string);
    return uFalse;
  }
  if (rw->mSensorRd == rd) rw->mSensorRd = nullptr;
  if (rw->mSensorWr == wr) rw->mSensorWr = nullptr;
  unsigned ev = interestOf(rw);
  int pos = mFindEntry(fd);
  if (ev != 0) {
    if (pos < 0) {
      ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mDel> Modify isModify(%d,0x%x) Fail", fd, ev);
      return uFalse;
    }
    mPollFds[pos].events = static_cast<short>(ev);
    if (oevt != nullptr) *oevt = static_cast<short>(ev);
  } else {
    if (pos < 0) {
      ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mDel> Reset(%d) isModify(%d) Fail", static_cast<int>(mPollIdx), fd);
      return uFalse;
    }
    // Closes the gap so entries stay packed, keeping their order. With mPollIdx 5 and pos 1, the
    // three entries at 2..4 move down to 1..3.
    memmove(&mPollFds[pos], &mPollFds[pos + 1], static_cast<size_t>(mPollIdx - 1 - static_cast<xui32>(pos)) * sizeof(pollfd));
    --mPollIdx;
    if (oevt != nullptr) *oevt = 0;
    if (mRWArray->mReset(static_cast<xui32>(fd)) != uTrue) {
      ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mDel> mRWArray->mReset(%d) Fail err(%s)", fd, errorData.string);
      return uFalse;
    }
    ULOG(L_DEB3, LIBBK, SRC, "<BkSensorPoll::mDel> mRWArray->mReset(%d) OK. (%d)/(%d)", fd,
         static_cast<int>(mRWArray->mHoldNum), static_cast<int>(mRWArray->mMaxEleNum));
  }
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorPoll::mDel> fd(%d) rw(0x%p,0x%p) end", fd, static_cast<void*>(rw->mSensorRd),
       static_cast<void*>(rw->mSensorWr));
  return uTrue;
}

// Requires both a recorded pair and an entry. The hook is then told with events 0 and a null pair
// that the descriptor is gone.
Boolean BkSensorPoll::mForcedDel(int fd) {
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorPoll::mForcedDel> fd(%d) begin", fd);
  if (fd < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mForcedDel> Invalid Negative fd(%d)", fd);
    return uFalse;
  }
  BkSensorRW* rw = mFindPair(fd);
  if (rw == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mForcedDel> mRWArray->mFind(%d) Fail. err(%s)", fd, errorData.string);
    return uFalse;
  }
  int pos = mFindEntry(fd);
  if (pos < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mForcedDel>Reset(%d)isModify(%d) Fail", static_cast<int>(mPollIdx), fd);
    return uFalse;
  }
  rw->mSensorRd = nullptr;
  rw->mSensorWr = nullptr;
  if (mRWArray->mReset(static_cast<xui32>(fd)) != uTrue) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mForcedDel> mRWArray->mReset(%d) Fail err(%s)", fd, errorData.string);
    return uFalse;
  }
  memmove(&mPollFds[pos], &mPollFds[pos + 1], static_cast<size_t>(mPollIdx - 1 - static_cast<xui32>(pos)) * sizeof(pollfd));
  --mPollIdx;
  tellPollFdEvt(mWorld, fd, 0, nullptr);
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorPoll::mForcedDel> mRWArray->mReset%d) OK. (%d)/(%d)", fd,
       static_cast<int>(mRWArray->mHoldNum), static_cast<int>(mRWArray->mMaxEleNum));
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorPoll::mForcedDel> fd(%d) end", fd);
  return uTrue;
}

// The descriptor must be recorded and have an entry. There is no edge flag here: the interest is
// written to the entry and reported to the hook.
BkSensorRW* BkSensorPoll::mEnableSensor(int fd, BkSensorRdFd* rd, BkSensorWrFd* wr) {
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorPoll::mEnableSensor> fd(%d) rw(0x%p,0x%p) begin", fd, static_cast<void*>(rd),
       static_cast<void*>(wr));
  if (fd < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mEnableSensor> Invalid Negative fd(%d)", fd);
    return nullptr;
  }
  BkSensorRW* rw = mFindPair(fd);
  if (rw == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mEnableSensor> mRWArray->mFind(%d) Fail. err(%s)", fd,
         errorData.string);
    return nullptr;
  }
  if (rd != nullptr) rw->mSensorRd = rd;
  if (wr != nullptr) rw->mSensorWr = wr;
  unsigned ev = interestOf(rw);
  int pos = mFindEntry(fd);
  if (pos < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mEnableSensor> Modify (%d) Fail", fd);
    return nullptr;
  }
  mPollFds[pos].events = static_cast<short>(ev);
  tellPollFdEvt(mWorld, fd, ev, rw);
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorPoll::mEnableSensor> fd(%d) rw(0x%p,0x%p) end", fd,
       static_cast<void*>(rw->mSensorRd), static_cast<void*>(rw->mSensorWr));
  return rw;
}

// Unlike mDel, the entry stays, even with events 0. poll can still report error or hang-up bits
// for such an entry; dispatchReady passes over them, since it tests only the in and out bits.
Boolean BkSensorPoll::mDisableSensor(int fd, BkSensorRdFd* rd, BkSensorWrFd* wr) {
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorPoll::mDisableSensor> fd(%d) rw(0x%p,0x%p) begin", fd,
       static_cast<void*>(rd), static_cast<void*>(wr));
  if (fd < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mDisableSensor> Invalid Negative fd(%d)", fd);
    return uFalse;
  }
  BkSensorRW* rw = mFindPair(fd);
  if (rw == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mDisableSensor> mRWArray->mFind(%d)Fail. err(%s)", fd,
         errorData.string);
    return uFalse;
  }
  if (rw->mSensorRd == rd) rw->mSensorRd = nullptr;
  if (rw->mSensorWr == wr) rw->mSensorWr = nullptr;
  unsigned ev = interestOf(rw);
  int pos = mFindEntry(fd);
  if (pos >= 0) mPollFds[pos].events = static_cast<short>(ev);
  // The hook is told of the new interest even when no entry was found, before that failure is
  // reported.
  tellPollFdEvt(mWorld, fd, ev, rw);
  if (pos < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkSensorPoll::mDisableSensor> Modify (%d,0x%x) Fail", fd, ev);
    return uFalse;
  }
  ULOG(L_DEB3, LIBBK, SRC, "<BkSensorPoll::mDisableSensor> fd(%d) rw(0x%p,0x%p) end", fd,
       static_cast<void*>(rw->mSensorRd), static_cast<void*>(rw->mSensorWr));
  return uTrue;
}

// ---------------------------------------------------------------------------
// The world's side of the back ends

Boolean BkWorld::sInitPoll(Boolean isUseSignalHandler, unsigned maxEleNum0, unsigned growNum0, unsigned maxEleNum1,
                           unsigned growNum1, unsigned dispatchNum, Boolean isUseStFdHandler,
                           Boolean isDisplaySelTime, int maxPollFdVal, BkWorldPollFdEvtFn pollFdEvtFn) {
  // The general world set-up runs first; when it fails, no poll back end is made.
  if (init(isUseSignalHandler, maxEleNum0, growNum0, maxEleNum1, growNum1, dispatchNum, isUseStFdHandler,
           isDisplaySelTime, 0) != uTrue)
    return uFalse;
  // Stored before the back end exists, so the hook is in place for every later enable, disable or
  // forced removal.
  sPollFdEvtFn = pollFdEvtFn;
  BkSensorPoll* be = new (std::nothrow) BkSensorPoll(this, maxPollFdVal);
  if (be == nullptr) {
    ULOG(L_CRIT, APP, SRC, "sSensorDevPoll = new BkSensorPoll(%d) Fail", maxPollFdVal);
    return uFalse;
  }
  if (be->mIsValid != uTrue) {
    // The world waits with the select machinery instead.
    ULOG(L_CRIT, APP, SRC, "sSensorPoll->mIsValid is uFalse. maxFd(%d)", maxPollFdVal);
    delete be;
    sSensorPoll = nullptr;
    return uTrue;
  }
  // From here on, sRunPoll and sMakePollRequest use this back end.
  sSensorPoll = be;
  return uTrue;
}

// Steps a to c of a poll pass: re-arm, event time, timeout from the timers
// starting at 360000 s, with the 1 ms floor. The timeout in milliseconds.
int BkWorld::sMakePollTimeout() {
  timeval tout;
  tout.tv_sec = 360000;
  tout.tv_usec = 0;
  // The timer machinery adjusts `tout`, starting from 360000 s. Unchanged, toMsec turns it into
  // 360000000 ms, well under INT_MAX.
  sMakeSelectRequestSigNTime(&tout);
  return toMsec(&tout);
}

// One pass per loop turn: make the timeout, copy the active entries into a private request buffer,
// wait, then dispatch.
void BkWorld::sRunPoll() {
  if (sSensorPoll == nullptr) {
    // Without its table the poll world waits with select.
    run();
    return;
  }
  // Sized to the table as it grows, never less than 1024 entries.
  xui32 cap = BK_POLL_RUN_BUF_ENTRIES;
  pollfd* buf = static_cast<pollfd*>(malloc(cap * sizeof(pollfd)));
  if (buf == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<BkWorld::sRunPoll> request buffer malloc(%d) Fail",
         static_cast<int>(cap * sizeof(pollfd)));
    return;
  }
  running = uTrue;
  // Stops when `running` is cleared or the back end is removed, which a callback can do.
  while (running == uTrue && sSensorPoll != nullptr) {
    int ms = sMakePollTimeout();
    // Re-read every pass, since a callback may have replaced the back end.
    BkSensorPoll* be = sSensorPoll;
    xui32 n = be->mPollIdx;
    if (n > cap) {
      pollfd* bigger = static_cast<pollfd*>(realloc(buf, n * sizeof(pollfd)));
      if (bigger != nullptr) {
        buf = bigger;
        cap = n;
      } else {
        ULOG(L_MAJ, APP, SRC, "<BkWorld::sRunPoll> request buffer realloc(%d) Fail, %d descriptors wait",
             static_cast<int>(n * sizeof(pollfd)), static_cast<int>(cap));
        // Only the first `cap` active entries are watched in this pass.
        n = cap;
      }
    }
    // This buffer holds only this back end's entries, so they start at 0. sDispatchPoll reads the
    // range from mBPos to mBPos + mNFds.
    be->mBPos = 0;
    be->mNFds = n;
    // The copy keeps the request steady while callbacks change mPollFds, for example by mDel
    // shifting entries down.
    if (n > 0) memcpy(buf, be->mPollFds, n * sizeof(pollfd));
    int rcvNum = poll(buf, n, ms);
    if (rcvNum < 0) {
      int e = errno;
      ULOG(L_DEB3, LIBBK, SRC, "poll rcvNum -1 (%d,%s)", e, strerror(e));
      // An interrupted wait simply retries; any other failure runs the recovery. Both paths skip
      // dispatch, including the timers, for that pass.
      if (e != EINTR) sPollError();
      continue;
    }
    sDispatchPoll(buf, rcvNum);
  }
  free(buf);
}

// Serves a poll loop owned by the caller: this back end's entries are appended to the caller's
// array at *nfdsPtr, and the caller must leave room for mPollIdx more. For example, with 3 entries
// already there and mPollIdx 5, entries 3..7 are filled, *nfdsPtr becomes 8, mBPos is 3 and mNFds
// is 5.
void BkWorld::sMakePollRequest(pollfd* pollFds, unsigned* nfdsPtr, int* pollTout) {
  if (pollFds == nullptr || nfdsPtr == nullptr || pollTout == nullptr || sSensorPoll == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sMakePollRequest> invalid input(%p,%p,%p) poll(%p)",
         static_cast<void*>(pollFds), static_cast<void*>(nfdsPtr), static_cast<void*>(pollTout),
         static_cast<void*>(sSensorPoll));
    return;
  }
  *pollTout = sMakePollTimeout();
  BkSensorPoll* be = sSensorPoll;
  be->mBPos = *nfdsPtr;
  be->mNFds = be->mPollIdx;
  if (be->mNFds > 0) memcpy(pollFds + be->mBPos, be->mPollFds, be->mNFds * sizeof(pollfd));
  *nfdsPtr += be->mNFds;
}

// rcvNum is poll's count of ready entries in the whole array. Scanning stops once that many ready
// entries of this back end have been handled, or at the end of its range.
unsigned BkWorld::sDispatchPoll(pollfd* pollFds, int rcvNum) {
  if (rcvNum < 0) {
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sDispatchPoll> Invalid Negative rcvNum(%d)", rcvNum);
    return 0;
  }
  // Timers are dispatched first, even when no descriptor is ready.
  sDispatchSensorTimers();
  BkSensorPoll* be = sSensorPoll;
  if (be == nullptr || pollFds == nullptr) return 0;
  int counted = 0;
  int count = 0;
  const xui32 begin = be->mBPos;
  const xui32 end = be->mBPos + be->mNFds;
  for (xui32 i = begin; i < end && counted < rcvNum; ++i) {
    // Each entry is copied and tested for returned events. Descriptors removed earlier in the pass
    // have no pair and are skipped without being counted.
    const pollfd e = pollFds[i];
    if (e.revents <= 0) continue;
    BkSensorRW* rw = be->mFindPair(e.fd);
    if (rw == nullptr) continue;
    ULOG(L_INFO, LIBBK, SRC, "<BkWorld::sDispatchPoll> fd(%d) revt(0x%x)", e.fd,
         static_cast<unsigned>(static_cast<unsigned short>(e.revents)));
    ++counted;
    if (!dispatchReady(this, be, rw, e.fd, static_cast<unsigned>(static_cast<unsigned short>(e.revents)),
                       "<BkWorld::sDispatchPoll>", &count))
      break;
    if (sSensorPoll != be) break;  // torn down by a callback
  }
  return static_cast<unsigned>(count);
}

// Dispatches events gathered by a wait run elsewhere, from the caller's buffer. Without an epoll
// back end it returns 0.
unsigned BkWorld::sDispatchDevPoll(void* events, int rcvNum) {
  if (sSensorDevPoll == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sDispatchDevPoll> no epoll back end");
    return 0;
  }
  BkSensorDevPoll* be = sSensorDevPoll;
  // A wait on this set returns at most one entry per recorded descriptor.
  xui32 cap = be->mRWArray != nullptr ? be->mRWArray->mMaxEleNum : 0;
  return static_cast<unsigned>(be->mDispatchEvents(static_cast<epoll_event*>(events), rcvNum, cap));
}

// Recovery for the epoll back end after a failed wait. It walks the first mHoldNum entries of the
// event buffer, bounded by the buffer size, and passes each entry's descriptor to recoverOne,
// which keeps a descriptor or unregisters and deletes it.
void BkWorld::sDevPollError() {
  BkSensorDevPoll* be = sSensorDevPoll;
  if (be == nullptr || be->mRWArray == nullptr) return;
  auto del = [be](int fd, BkSensorRdFd* rd, BkSensorWrFd* wr) { return be->mDel(fd, rd, wr); };
  // The loop ends early if a callback reached through the unregister path replaced the back end.
  for (xui32 i = 0; sSensorDevPoll == be && i < be->mRWArray->mHoldNum && i < be->mPollFdsNum; ++i) {
    epoll_event ev;
    memcpy(&ev, &be->mPollFds[i], sizeof(ev));
    int fd = static_cast<int>(static_cast<uint32_t>(ev.data.u64 & 0xFFFFFFFFu));
    recoverOne(this, be, fd, del, "sSensorDevPoll");
  }
}

// Recovery for the poll back end. It walks the active entries and passes each one's descriptor to
// recoverOne, deleting through mDel without asking for the interest left.
void BkWorld::sPollError() {
  BkSensorPoll* be = sSensorPoll;
  if (be == nullptr || be->mRWArray == nullptr) return;
  auto del = [be](int fd, BkSensorRdFd* rd, BkSensorWrFd* wr) { return be->mDel(fd, rd, wr, nullptr); };
  // mPollIdx is re-read each turn, because a deletion shrinks the packed run. The loop stops if
  // the back end was replaced.
  for (xui32 i = 0; sSensorPoll == be && i < be->mPollIdx && i < be->mPollFdsNum; ++i)
    recoverOne(this, be, be->mPollFds[i].fd, del, "sSensorPoll");
}
