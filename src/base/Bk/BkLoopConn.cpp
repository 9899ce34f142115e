// Loop-back connection: request, establishment, send, delivery, term and
// destroy. A callback may call back into its own connection (send, destroy,
// even term): a release asked for inside a callback waits until the
// callback has returned.
#include "BkLoopConn.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "GenErr.h"

namespace {
constexpr const char* SRC = "BkLoopConn";

#define BKLOOP_BEGIN(name) ULOG(L_DEB3, LIBBK, SRC, "< %s > begin", name)
#define BKLOOP_END(name) ULOG(L_DEB3, LIBBK, SRC, "< %s > end", name)

// Grow notification of every loop-back queue.
void growNotifyFn(void* gen, int oldMaxEleNum) {
  // Registered as the queue's grow notice in mInit; gen is the pool. It logs the size before and
  // after the grow.
  GenPool* pool = static_cast<GenPool*>(gen);
  if (pool == nullptr) return;
  ULOG(L_INFO, LIBBK, SRC, "bkLoopConn[%s] Grow (%d) => (%d)", pool->mLable, oldMaxEleNum,
       static_cast<int>(pool->mQueueSize));
}
}  // namespace

// ---------------------------------------------------------------------------
// Record

BkLoopConn::BkLoopConn(BkLoopConnHandleRead handleRead, BkLoopConnHandleEvent handleEvent,
                       const char* name, unsigned int queueLen, unsigned int grow)
    : mSensorTimer(nullptr),
      mGenPool(nullptr),
      mState(bkLoopConnState_INIT),
      mHandleRead(nullptr),
      mHandleEvent(nullptr),
      mIsValid(uFalse),
      mUserPtr(nullptr),
      mWorld(nullptr),
      mReadBuff(nullptr),
      mReadBuffLen(0),
      mInCallback(0),
      mIsFreePending(uFalse) {
  // Every field starts empty, so the destructor can run even when mInit fails. That failure shows
  // only as mIsValid staying uFalse.
  BKLOOP_BEGIN("BkLoopConn()");
  mName[0] = '\0';
  (void)mInit(handleRead, handleEvent, name, queueLen, grow);
  BKLOOP_END("BkLoopConn()");
}

// mDestroy runs first, so a record deleted while still live reports ABORT from inside the
// destructor. A record already in ABORT reports nothing.
BkLoopConn::~BkLoopConn() {
  BKLOOP_BEGIN("~BkLoopConn()");
  mDestroy();
  delete[] mReadBuff;
  mReadBuff = nullptr;
  mReadBuffLen = 0;
  BKLOOP_END("~BkLoopConn()");
}

Boolean BkLoopConn::mInit(BkLoopConnHandleRead handleRead, BkLoopConnHandleEvent handleEvent,
                          const char* name, unsigned int queueLen, unsigned int grow) {
  BKLOOP_BEGIN("mInit");
  // Cleared first, so every early return leaves the record invalid.
  mIsValid = uFalse;
  memset(mName, 0, sizeof(mName));
  const char* n = name != nullptr ? name : "bkLoopConn";
  size_t len = strlen(n);
  // A longer name keeps its first 32 characters. mName has one more byte, which the memset leaves
  // as the terminator.
  if (len > BK_LOOP_NAME_MAX) {
    ULOG(L_DEB3, LIBBK, SRC, "name is too long(%d). so cut[%s]", static_cast<int>(len), n);
    len = BK_LOOP_NAME_MAX;
  }
  memcpy(mName, n, len);
  mSensorTimer = nullptr;
  mState = bkLoopConnState_INIT;
  mHandleRead = handleRead;
  mHandleEvent = handleEvent;
  mGenPool = new (std::nothrow) GenPool(queueLen, 0, grow, 0, 0, 0, mName, 0, growNotifyFn, 0);
  // On failure the pool is deleted and mInit returns uFalse; sRequestConnection then deletes the
  // record.
  if (mGenPool == nullptr || mGenPool->mIsValid != uTrue) {
    ULOG(L_MIN, LIBBK, SRC, "mGenPool = new GenPool(queueLen(%d),grow(%d))",
         static_cast<int>(queueLen), static_cast<int>(grow));
    delete mGenPool;
    mGenPool = nullptr;
    return uFalse;
  }
  mUserPtr = nullptr;
  mWorld = nullptr;
  mIsValid = uTrue;
  BKLOOP_END("mInit");
  return uTrue;
}

void BkLoopConn::mReportEvent(BkLoopConnState state) {
  // Does nothing when there is no event callback.
  if (mHandleEvent == nullptr) return;
  mEnterCallback();
  mHandleEvent(this, state);
  // The caller decides about a release asked for inside the callback.
  if (mInCallback > 0) --mInCallback;
}

// Writes into one static buffer shared by every connection, so each call overwrites the previous
// text.
char* BkLoopConn::mPrintf() {
  static char s_text[512];
  int n = snprintf(s_text, sizeof(s_text),
                   "LoopConn[%s] State[%s] mSensorTimer[0x%p] mHandleRead[0x%p] mHandleEvent[0x%p] "
                   "mUserPtr[0x%p]",
                   mName, bkLoopConnPrintf(mState), static_cast<void*>(mSensorTimer),
                   reinterpret_cast<void*>(mHandleRead), reinterpret_cast<void*>(mHandleEvent),
                   mUserPtr);
  // snprintf returns the untruncated length, so the queue figures are appended only if the first
  // part fit.
  if (mGenPool != nullptr && n > 0 && static_cast<size_t>(n) < sizeof(s_text)) {
    snprintf(s_text + n, sizeof(s_text) - static_cast<size_t>(n),
             "\nQS(%d) RS(%d) RRS(%d) LRS(%d) RBNU(%d) PC(%d) CPS(%d)",
             static_cast<int>(mGenPool->mQueueSize), static_cast<int>(mGenPool->mRemSpace),
             static_cast<int>(mGenPool->mRemRightSpace), static_cast<int>(mGenPool->mRemLeftSpace),
             static_cast<int>(mGenPool->mRemButNotUsed), static_cast<int>(mGenPool->mCurPCount),
             static_cast<int>(mGenPool->mMyPayload.mPayloadHead.mPayloadLength));
  }
  ULOG(L_DEB3, LIBBK, SRC, "%s", s_text);
  return s_text;
}

// ---------------------------------------------------------------------------
// Request and establishment

BkRtn BkLoopConn::sRequestConnection(BkWorld* pWorld, BkLoopConnHandleRead handleRead,
                                     BkLoopConnHandleEvent handleEvent, BkLoopConn** ppConn,
                                     BkLoopOpt* opt) {
  // opt must be non-null; bkLoopConnRequestConnection checks that. On success the record is in
  // INIT with its establishment timer registered, and CONNECTED arrives later from that timer.
  BKLOOP_BEGIN("sRequestConnection");
  BkLoopConn* conn = new (std::nothrow)
      BkLoopConn(handleRead, handleEvent, opt->mName, opt->mQueueLen, opt->mGrow);
  if (conn == nullptr || conn->mIsValid != uTrue) {
    // A record that could not be built is given back at once.
    ULOG(L_MIN, LIBBK, SRC, "new BkLoopConn fail");
    if (conn != nullptr) {
      // Set to ABORT before the delete, so the destructor's mDestroy reports no event for a record
      // never handed out.
      conn->mState = bkLoopConnState_ABORT;
      delete conn;
    }
    *ppConn = nullptr;
    return bkRtn_BADARG;
  }
  *ppConn = conn;
  conn->mUserPtr = opt->userPtr;
  conn->mWorld = pWorld;
  if (conn->mEstablish() != bkRtn_SUCCESS) {
    // mDestroy reports ABORT to the event callback here, because the state is still INIT. The
    // record is then deleted, and the destructor's second mDestroy reports nothing more.
    conn->mDestroy();
    delete conn;
    ULOG(L_MIN, LIBBK, SRC, "conn->mEstablish fail");
    *ppConn = nullptr;
    return bkRtn_NOTALLOC;
  }
  BKLOOP_END("sRequestConnection");
  return bkRtn_SUCCESS;
}

BkRtn BkLoopConn::mEstablish() {
  BKLOOP_BEGIN("mEstablish");
  BkSensorTimerOpt to;
  bkSensorTimerOptSetDefault(&to);
  // Per the header, the first firing comes about 10 ms after the request; mMakeConnected replaces
  // this timer on that firing.
  to.mHandleTimer = bkLoopConnEstablish;
  to.mInitial = 10;
  to.mReload = 500;
  to.mUserPtr = this;
  to.mRepeatNum = 0;
  to.mMinGuardTime = 3000;
  to.mGuardNum = 3;
  // Needs mWorld, which sRequestConnection sets before calling.
  BkRtn r = bkWorldRegister(mWorld, &to, &mSensorTimer);
  if (r != bkRtn_SUCCESS) {
    mSensorTimer = nullptr;
    ULOG(L_MIN, LIBBK, SRC, "ERROR : mSensorTimer register fail(%d)", static_cast<int>(r));
    return r;
  }
  ULOG(L_DEB1, LIBBK, SRC, "INFO : BkLoopConn(%u) establishLoop",
       static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
  BKLOOP_END("mEstablish");
  return bkRtn_SUCCESS;
}

Boolean BkLoopConn::mMakeConnected() {
  BKLOOP_BEGIN("mMakeConnected");
  // The establishment timer goes first, so a record never holds two timers.
  if (mSensorTimer != nullptr) {
    bkWorldUnregister(mWorld, mSensorTimer);
    mSensorTimer = nullptr;
  }
  BkSensorTimerOpt to;
  bkSensorTimerOptSetDefault(&to);
  // Zero initial and reload: while enabled, the delivery timer fires on every pass of the world.
  to.mHandleTimer = bkLoopConnHandleRdFn;
  to.mInitial = 0;
  to.mReload = 0;
  to.mUserPtr = this;
  to.mRepeatNum = 0;
  to.mMinGuardTime = 0;
  to.mGuardNum = 3;
  BkRtn r = bkWorldRegister(mWorld, &to, &mSensorTimer);
  if (r != bkRtn_SUCCESS) {
    mSensorTimer = nullptr;
    ULOG(L_MIN, LIBBK, SRC, "ERROR : mSensorTimer register fail(%d)", static_cast<int>(r));
    // The record frees itself. The owner learns of this only through the ABORT event that mDestroy
    // reports.
    mDestroy();
    delete this;
    return uFalse;
  }
  // Messages sent while connecting are delivered from the first pass on.
  if (mGenPool == nullptr || mGenPool->mCurPCount == 0) bkSensorTimerDisable(mSensorTimer);
  // Set before the callback, so a send from inside the CONNECTED callback enables the delivery
  // timer.
  mState = bkLoopConnState_CONNECTED;
  if (mHandleEvent != nullptr) {
    mEnterCallback();
    mHandleEvent(this, bkLoopConnState_CONNECTED);
    // A term called inside the callback is carried out here.
    if (mLeaveCallback()) {
      delete this;
      return uFalse;
    }
  }
  BKLOOP_END("mMakeConnected");
  return uTrue;
}

void bkLoopConnEstablish(BkWorld* pWorld, BkSensorTimer* sensor) {
  void* user = nullptr;
  bkSensorTimerGetUserPtr(sensor, &user);
  BkLoopConn* conn = static_cast<BkLoopConn*>(user);
  // A timer with no connection is unregistered so it stops firing.
  if (conn == nullptr) {
    if (sensor != nullptr) bkWorldUnregister(pWorld, sensor);
    return;
  }
  (void)conn->mMakeConnected();
}

// ---------------------------------------------------------------------------
// Send and delivery

BkRtn BkLoopConn::mSend(char* ptr, unsigned int length) {
  BKLOOP_BEGIN("mSend");
  // After mDestroy or mTerm the queue is gone, so a send gets bkRtn_BADSTATE. This includes a send
  // from inside the ABORT callback.
  if (mIsValid != uTrue || mGenPool == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "request send for invalid connection");
    return bkRtn_BADSTATE;
  }
  // Lengths are 16 bits in the queue: a longer message is refused whole,
  // never cut.
  if (length > BK_LOOP_MSG_MAX || (ptr == nullptr && length > 0)) {
    ULOG(L_MIN, LIBBK, SRC, "mSend : invalid message(%p) length(%u) max(%u)",
         static_cast<void*>(ptr), length, BK_LOOP_MSG_MAX);
    return bkRtn_BADARG;
  }
  // The cast is exact because length is at most 65535. A refused message is reported as OVERFLOW.
  // If the callback calls term, the record is freed here and the caller must not touch it.
  if (mGenPool->mSetPayload(ptr, static_cast<xui16>(length), nullptr, nullptr, 0) != uTrue) {
    ULOG(L_MIN, LIBBK, SRC, "mSend : mGenPool->mSetPayload(%u) fail[%s]", length, errorData.string);
    if (mHandleEvent != nullptr) {
      mEnterCallback();
      mHandleEvent(this, bkLoopConnState_OVERFLOW);
      if (mLeaveCallback()) delete this;
    }
    return bkRtn_NOTALLOC;
  }
  // While connecting, the message waits for the connection; establishment
  // is not moved by sends.
  if (mState == bkLoopConnState_CONNECTED && mSensorTimer != nullptr)
    bkSensorTimerEnable(mSensorTimer);
  BKLOOP_END("mSend");
  return bkRtn_SUCCESS;
}

// Delivers at most one message per call. readFail: no payload or no memory. readGone: the record
// was freed after its callback. readStopped: destroyed but still allocated. readOk: otherwise.
BkLoopConn::ReadResult BkLoopConn::mReadMsg() {
  BKLOOP_BEGIN("mReadMsg");
  void* payload = nullptr;
  xui16 len = 0;
  void* arg = nullptr;
  xui16 argLen = 0;
  if (mGenPool == nullptr || mGenPool->mGetPayload(&payload, &len, &arg, &argLen) != uTrue) {
    ULOG(L_MIN, LIBBK, SRC, "mGenPool->mGetPayload fail");
    return readFail;
  }
  // The buffer only grows. A 100-byte message with a 50-byte buffer allocates 101 bytes, and a
  // later 20-byte message reuses them.
  if (len + 1u > mReadBuffLen) {
    xui32 size = len + 1u;
    char* nb = new (std::nothrow) char[size];
    if (nb == nullptr) {
      ULOG(L_MIN, LIBBK, SRC, "mReadMsg : read buffer(%u) fail", size);
      return readFail;
    }
    delete[] mReadBuff;
    mReadBuff = nb;
    mReadBuffLen = size;
  }
  if (len > 0) memcpy(mReadBuff, payload, len);
  // The terminator lets the callback read the bytes as a C string. The length passed to it
  // excludes the terminator.
  mReadBuff[len] = '\0';
  if (mHandleRead != nullptr) {
    mEnterCallback();
    mHandleRead(this, mReadBuff, len);
    if (mLeaveCallback()) {
      delete this;
      return readGone;
    }
  }
  // Destroyed from inside the callback: the record stays with its owner.
  if (mIsValid != uTrue || mGenPool == nullptr || mSensorTimer == nullptr) return readStopped;
  // With messages left the timer stays enabled, so the next pass delivers the next one.
  if (mGenPool->mCurPCount > 0) {
    ULOG(L_DEB3, LIBBK, SRC, "this conn have more msg. so sensorTimer is enable");
  } else {
    ULOG(L_DEB3, LIBBK, SRC, "this conn have no more msg. so sensorTimer is disable");
    bkSensorTimerDisable(mSensorTimer);
  }
  BKLOOP_END("mReadMsg");
  return readOk;
}

void bkLoopConnHandleRdFn(BkWorld* pWorld, BkSensorTimer* sensor) {
  void* user = nullptr;
  bkSensorTimerGetUserPtr(sensor, &user);
  BkLoopConn* conn = static_cast<BkLoopConn*>(user);
  if (conn == nullptr) {
    if (sensor != nullptr) bkWorldUnregister(pWorld, sensor);
    return;
  }
  // Only readFail is handled here. In the other cases the record is already freed, or stays with
  // its owner.
  if (conn->mReadMsg() != BkLoopConn::readFail) return;
  ULOG(L_MIN, LIBBK, SRC, "bkLoopConnHandleRdFn : mReadMsg fail");
  conn->mPrintf();
  // Logs the state, reports ABORT through mDestroy, then frees the record.
  conn->mDestroy();
  delete conn;
}

// ---------------------------------------------------------------------------
// End

BkRtn BkLoopConn::mDestroy() {
  BKLOOP_BEGIN("mDestroy");
  // Repeating the call is harmless: timer and queue are already null and the state is already
  // ABORT, so no second event is reported. The record itself is never freed here.
  if (mSensorTimer != nullptr) {
    bkWorldUnregister(mWorld, mSensorTimer);
    mSensorTimer = nullptr;
  }
  if (mGenPool != nullptr) {
    delete mGenPool;
    mGenPool = nullptr;
  }
  if (mState != bkLoopConnState_ABORT) {
    mState = bkLoopConnState_ABORT;
    // Reported while mUserPtr is still set, so the ABORT callback can read it. mIsValid is still
    // uTrue during the callback.
    mReportEvent(bkLoopConnState_ABORT);
  }
  mUserPtr = nullptr;
  mIsValid = uFalse;
  BKLOOP_END("mDestroy");
  return bkRtn_SUCCESS;
}

BkRtn BkLoopConn::mTerm() {
  BKLOOP_BEGIN("mTerm");
  if (mIsValid != uTrue) {
    ULOG(L_MIN, LIBBK, SRC, "request termination for invalid connection");
    return bkRtn_BADSTATE;
  }
  // ABORT is set before mDestroy, so a term reports no ABORT event to the callback.
  mState = bkLoopConnState_ABORT;
  mDestroy();
  BKLOOP_END("mTerm");
  // Inside a callback, the bracket's mLeaveCallback then returns true and its caller deletes the
  // record.
  if (mInCallback > 0) {
    // Freed by the code that called the running callback, once it returns.
    mIsFreePending = uTrue;
    return bkRtn_SUCCESS;
  }
  delete this;
  return bkRtn_SUCCESS;
}

// ---------------------------------------------------------------------------
// Entry functions

BkRtn bkLoopSetDefault(BkLoopOpt* opt) {
  if (opt == nullptr) return bkRtn_BADARG;
  // The defaults are no user pointer, the default name, and a 1-byte queue that grows 1 byte at a
  // time.
  opt->userPtr = nullptr;
  opt->mName = nullptr;
  opt->mQueueLen = 1;
  opt->mGrow = 1;
  return bkRtn_SUCCESS;
}

BkRtn bkLoopConnRequestConnection(BkWorld* pWorld, BkLoopConnHandleRead handleRead,
                                  BkLoopConnHandleEvent handleEvent, BkLoopConn** ppConn,
                                  BkLoopOpt* opt) {
  BkRtn r;
  if (pWorld == nullptr || ppConn == nullptr || opt == nullptr) {
    r = bkRtn_BADARG;
    // The out pointer is cleared on bad input, so the caller never reads a stale record.
    if (ppConn != nullptr) *ppConn = nullptr;
  } else {
    r = BkLoopConn::sRequestConnection(pWorld, handleRead, handleEvent, ppConn, opt);
  }
  if (r != bkRtn_SUCCESS)
    ULOG(L_MIN, LIBBK, SRC, "Request BkLoop Connection Fail(%d)", static_cast<int>(r));
  return r;
}

BkRtn bkLoopConnSend(BkLoopConn* conn, char* ptr, unsigned int length) {
  BkRtn r = conn != nullptr ? conn->mSend(ptr, length) : bkRtn_BADARG;
  if (r != bkRtn_SUCCESS) ULOG(L_MIN, LIBBK, SRC, "Msg Send Fail(%d)", static_cast<int>(r));
  return r;
}

BkRtn bkLoopConnTerm(BkLoopConn* conn) {
  // On success outside a callback the record is freed at once, and conn must not be used again.
  BkRtn r = conn != nullptr ? conn->mTerm() : bkRtn_BADARG;
  if (r != bkRtn_SUCCESS)
    ULOG(L_MIN, LIBBK, SRC, "BkLoop Connection Terminate Fail(%d)", static_cast<int>(r));
  return r;
}

BkRtn bkLoopConnDestroy(BkLoopConn* conn) {
  if (conn == nullptr) return bkRtn_BADARG;
  // mDestroy's ABORT callback may call term. mTerm finds mIsValid still uTrue, has nothing left to
  // release, and marks the record pending because mInCallback is 1. mReportEvent then drops the
  // count to 0 without freeing, and the line below deletes the record.
  conn->mDestroy();
  // A term asked for inside the ABORT callback of this destroy.
  if (conn->mInCallback == 0 && conn->mIsFreePending == uTrue) delete conn;
  return bkRtn_SUCCESS;
}

BkRtn bkLoopConnGetUserPtr(BkLoopConn* conn, void** userPtr) {
  if (conn == nullptr || userPtr == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkLoopConnGetUserPtr : invalid arguments(%p,%p", static_cast<void*>(conn),
         static_cast<void*>(userPtr));
    return bkRtn_BADARG;
  }
  *userPtr = conn->mUserPtr;
  return bkRtn_SUCCESS;
}

BkRtn bkLoopConnGetOutgoingQ(BkLoopConn* pConn, GenPool** ppOutgoingQ) {
  if (pConn == nullptr || ppOutgoingQ == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkLoopConnGetOutgoingQ : null input[%p,%p]", static_cast<void*>(pConn),
         static_cast<void*>(ppOutgoingQ));
    return bkRtn_BADARG;
  }
  *ppOutgoingQ = pConn->mGenPool;
  return bkRtn_SUCCESS;
}

BkRtn bkLoopConnSetOutgoingQ(BkLoopConn* pConn, GenPool* pOutgoingQ) {
  if (pConn == nullptr || pOutgoingQ == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkLoopConnSetOutgoingQ : null input[%p,%p]", static_cast<void*>(pConn),
         static_cast<void*>(pOutgoingQ));
    return bkRtn_BADARG;
  }
  // The previous queue now belongs to the caller.
  pConn->mGenPool = pOutgoingQ;
  return bkRtn_SUCCESS;
}

char* bkLoopGetConnName(BkLoopConn* conn) {
  if (conn == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkLoopGetConnName] Invalid Arguments");
    return nullptr;
  }
  // The buffer belongs to the record and lives as long as it does.
  return conn->mName;
}

char* bkLoopConnPrintf(BkLoopConnState state) {
  // Shared by every call for an unknown state, and overwritten each time. The known names are
  // string literals and must not be written.
  static char s_unknown[32];
  switch (state) {
    case bkLoopConnState_INIT:
      return const_cast<char*>("INIT");
    case bkLoopConnState_CONNECTED:
      return const_cast<char*>("CONNECTED");
    case bkLoopConnState_ABORT:
      return const_cast<char*>("ABORT");
    case bkLoopConnState_OVERFLOW:
      return const_cast<char*>("OVERFLOW");
    default:
      snprintf(s_unknown, sizeof(s_unknown), "UNKNOWN[%u]", static_cast<unsigned>(state));
      return s_unknown;
  }
}
