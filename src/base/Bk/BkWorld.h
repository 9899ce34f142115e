// The event world: the single-threaded loop that owns every timer,
// descriptor and signal source of the process, waits for them with select
// and dispatches them in a fixed order, and applies the process's signal
// policy with crash dumps.
//
// Sensors are registered from option records (bkSensor*OptSetDefault fills
// the defaults) with bkWorldRegister and removed with bkWorldUnregister. The
// handle a registration returns is the address of the world's own copy of the
// sensor inside its slot array; it stays valid while the arrays grow and dies
// at unregistration (a timer with a repeat count also after its last expiry).
#ifndef BKWORLD_H
#define BKWORLD_H

#include <poll.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/time.h>

#include <cstdint>

#include "BkStackTrace.h"
#include "BkType.h"
#include "GenArray.h"
#include "UText.h"

class BkWorld;
class BkSensorSig;
class BkSensorTimer;
class BkSensorRdFd;
class BkSensorWrFd;
class BkSensorStFd;
struct BkSensorRW;
class BkSensorPoll;     // poll back end
class BkSensorDevPoll;  // epoll back end
class BkMTmEntity;      // the world's timing-wheel timer set (BkTTm.h)

enum BkWorldType { bkWorld_Select = 1, bkWorld_Poll = 2, bkWorld_DevPoll = 3 };

// Handlers: the world the sensor belongs to and the sensor's handle.
typedef void (*BkSensorHandleSig)(BkWorld*, BkSensorSig*);
typedef void (*BkSensorHandleTimer)(BkWorld*, BkSensorTimer*);
typedef void (*BkSensorHandleRdFd)(BkWorld*, BkSensorRdFd*);
typedef void (*BkSensorHandleCleanRdFd)(BkWorld*, BkSensorRdFd*);
typedef void (*BkSensorHandleWrFd)(BkWorld*, BkSensorWrFd*);
typedef void (*BkSensorHandleCleanWrFd)(BkWorld*, BkSensorWrFd*);
typedef void (*BkSensorHandleStFd)(BkWorld*, BkSensorStFd*);
// Told of every change of a descriptor's watched events (poll worlds).
typedef void (*BkWorldPollFdEvtFn)(pollfd*, BkSensorRW*);

constexpr xui32 BK_SENSOR_NO_ID = 0xFFFFFFFFu;
// Descriptors a select world can watch: 0 .. BK_WORLD_SELECT_FD_MAX - 1.
constexpr int BK_WORLD_SELECT_FD_MAX = FD_SETSIZE;
// Entries of each descriptor-to-slot map of a select or poll world.
constexpr xui32 BK_WORLD_FD2RD_MAX = 2048;

// ---------------------------------------------------------------------------
// Sensors

class BkSensorSig {
 public:
  xui32 mId;
  BkSensorHandleSig mHandleSig;
  uint8_t mSignal;
  void* mUserPtr;

  BkSensorSig();
  BkSensorSig(BkSensorHandleSig handler, uint8_t signal, void* userPtr);
};

class BkSensorTimer {
 public:
  BkWorld* mWorld;
  xui32 mId;
  BkSensorHandleTimer mHandleTimer;
  xui32 mInitial;         // ms from registration to the first expiry
  xui32 mReload;          // ms between expiries
  xui32 mRepeatNum;       // expiries before the world removes it; 0 = for ever
  xui32 mRemainNum;       // expiries still to go (counted only with mRepeatNum)
  void* mUserPtr;
  timeval mReloadTimeVal;
  timeval mNextTo;        // next expiry on the scale of the world's eventTime
  uint8_t mIsAdjust;      // re-based after a clock step back
  uint8_t mEnabled;
  xui32 mMinGuardTime;    // ms of lateness that re-bases the next expiry
  timeval mGuardTimeVal;  // furthest mNextTo may lie ahead of the event time
  xui32 mGuardNum;

  BkSensorTimer();
  BkSensorTimer(BkWorld* world, BkSensorHandleTimer handler, xui32 initial, xui32 reload,
                void* userPtr, xui32 repeatNum, xui32 minGuardTime, xui32 guardNum);
  void mEnable();
  void mDisable();
  void mChangeReload(xui32 reload);
};

class BkSensorRdFd {
 public:
  BkWorld* mWorld;
  xui32 mId;
  BkSensorHandleRdFd mHandleRdFd;
  BkSensorHandleCleanRdFd mHandleCleanRdFd;
  xi32 mFd;
  uint8_t mPri;
  uint8_t mEnabled;
  void* mUserPtr;
  BkSensorRW* mSensorRW;

  BkSensorRdFd();
  BkSensorRdFd(BkWorld* world, BkSensorHandleRdFd handler, xi32 fd, uint8_t pri, void* userPtr,
               BkSensorHandleCleanRdFd cleanHandler);
  void mEnable();
  void mDisable();
};

class BkSensorWrFd {
 public:
  BkWorld* mWorld;
  xui32 mId;
  BkSensorHandleWrFd mHandleWrFd;
  BkSensorHandleCleanWrFd mHandleCleanWrFd;
  xi32 mFd;
  xi32 mEnableIdx;  // slot in the write-enable array of its priority, -1 when none
  uint8_t mPri;
  uint8_t mEnabled;
  void* mUserPtr;
  BkSensorRW* mSensorRW;

  BkSensorWrFd();
  BkSensorWrFd(BkWorld* world, BkSensorHandleWrFd handler, xi32 fd, uint8_t pri, void* userPtr,
               BkSensorHandleCleanWrFd cleanHandler);
  void mEnable();
  void mDisable();
};

// Status sensor: a readable descriptor kept in an enabled or a disabled set.
class BkSensorStFd {
 public:
  BkWorld* mWorld;
  xui32 mId;
  BkSensorHandleStFd mHandleStFd;
  xi32 mFd;
  uint8_t mPri;
  uint8_t mEnabled;
  Boolean mIsEnable;  // which set holds it
  void* mUserPtr;

  BkSensorStFd();
  BkSensorStFd(BkWorld* world, BkSensorHandleStFd handler, xi32 fd, uint8_t pri, void* userPtr);
  // Watched (1) or not (0) while in the enabled set; the next pass rebuilds
  // the watched status descriptors.
  void mEnable();
  void mDisable();
};

// The read and the write sensor of one descriptor (poll and epoll back ends).
struct BkSensorRW {
  BkSensorRdFd* mSensorRd;
  BkSensorWrFd* mSensorWr;
  BkSensorRW() : mSensorRd(nullptr), mSensorWr(nullptr) {}
};

typedef GenArray<BkSensorSig> BkSensorSigArray;
typedef GenArray<BkSensorTimer> BkSensorTimerArray;
typedef GenArray<BkSensorRdFd> BkSensorRdFdArray;
typedef GenArray<BkSensorWrFd> BkSensorWrFdArray;
typedef GenArray<BkSensorStFd> BkSensorStFdArray;
// Value: the slot number of a write sensor in the write array of the same priority.
typedef GenArray<GenUInt> BkSensorEnableArray;
typedef GenArray<BkSensorRW> BkSensorRWArray;

// ---------------------------------------------------------------------------
// Option records

struct BkSensorSigOpt {
  BkSensorHandleSig mHandleSig;
  uint8_t mSig;
  void* mUserPtr;
};

struct BkSensorTimerOpt {
  BkSensorHandleTimer mHandleTimer;
  xui32 mInitial;
  xui32 mReload;
  void* mUserPtr;
  xui32 mRepeatNum;
  xui32 mMinGuardTime;
  xui32 mGuardNum;
};

struct BkSensorRdFdOpt {
  BkSensorHandleRdFd mHandleRdFd;
  xi32 mFd;
  uint8_t mPri;
  void* mUserPtr;
  BkSensorHandleCleanRdFd mHandleCleanRdFd;
};

struct BkSensorWrFdOpt {
  BkSensorHandleWrFd mHandleWrFd;
  xi32 mFd;
  uint8_t mPri;
  void* mUserPtr;
  BkSensorHandleCleanWrFd mHandleCleanWrFd;
};

struct BkSensorStFdOpt {
  BkSensorHandleStFd mHandleStFd;
  xi32 mFd;
  uint8_t mPri;
  void* mUserPtr;
};

struct BkWorldOpt {
  Boolean mIsUseSignalHandler;
  xui32 mMaxEleNum0;
  xui32 mGrowNum0;
  xui32 mMaxEleNum1;
  xui32 mGrowNum1;
  xui32 mDispatchNum;
  Boolean mIsUseStFdHandler;
  Boolean mIsDisplaySelTime;
  xi32 mMaxPollFdVal;
  BkWorldPollFdEvtFn mPollFdEvtFn;
};

// ---------------------------------------------------------------------------
// The world

class BkWorld {
 public:
  BkWorldType mType;
  timeval eventTime;  // wall-clock time of the current pass
  Boolean running;
  char* progName;
  BkWorld* world;
  Boolean mIsValid;
  BkSensorPoll* sSensorPoll;
  BkWorldPollFdEvtFn sPollFdEvtFn;
  xui32 sInvNum;
  Boolean sIsDisplaySelTime;
  xui32 sDispatchNum;
  BkSensorTimerArray* sTimerArray;
  BkSensorRdFdArray* sRdFdArray[2];
  int sRdFdMaxFd;
  fd_set sRdFdBits;
  Boolean sRdFdRedoFds;
  BkSensorWrFdArray* sWrFdArray[2];
  BkSensorEnableArray* sWrFdEnableArray[2];
  int sWrFdMaxFd;
  fd_set sWrFdBits;
  Boolean sWrFdRedoFds;
  BkSensorSigArray* sSigArray;
  xui32 sSignals;
  Boolean sHoldingSignals;
  Boolean sIsInvokedSig;
  xi32 sInvokedSigId;
  sigset_t sSigMask;
  BkSensorStFdArray* sStEnFdArray[2];
  int sStEnFdMaxFd;
  fd_set sStEnFdBits;
  Boolean sStEnFdRedoFds;
  BkSensorStFdArray* sStDiFdArray[2];
  Boolean sIsUseStFd;
  xi32* sFd2RdArrayIdxArray[2];
  xui32 sFd2RdArrayIdxArrayMaxNum;
  xui32 sFd2RdArrayIdxArrayHoldNum[2];
  BkSensorDevPoll* sSensorDevPoll;
  BkStackTrace* mStackTrace;
  BkMTmEntity* mMTmEntity;

  BkWorld(int argc, char** argv);
  ~BkWorld();
  BkWorld(const BkWorld&) = delete;
  BkWorld& operator=(const BkWorld&) = delete;

  Boolean init(Boolean isUseSignalHandler, unsigned maxEleNum0, unsigned growNum0,
               unsigned maxEleNum1, unsigned growNum1, unsigned dispatchNum,
               Boolean isUseStFdHandler, Boolean isDisplaySelTime, int maxPollFdVal);

  // The run loop: passes repeat while `running` is uTrue.
  void run();

  // Steps of one pass, for a caller that drives passes itself. The caller
  // starts with empty sets and the no-timer timeout.
  void sMakeSelectRequest(fd_set* rd, fd_set* wr, fd_set* ex, timeval* tout,
                          Boolean isFdSetNoBits);
  void makeSelectRequest(fd_set* rd, fd_set* wr, fd_set* ex, timeval* tout,
                         Boolean isFdSetNoBits);
  void sMakeSelectRequestSigNTime(timeval* tout);
  void sMakeSelectRequestSensorTimers(timeval* tout);
  void sMakeSelectRequestRdFds(fd_set* rd, Boolean isFdSetNoBits);
  void sMakeSelectRequestWrFds(fd_set* wr, Boolean isFdSetNoBits);
  void sMakeSelectRequestStFds(fd_set* rd);
  int sSelect(int nfds, fd_set* rd, fd_set* wr, fd_set* ex, timeval* tout);
  unsigned sDispatchSensors(fd_set* rd, fd_set* wr, fd_set* ex, timeval* tout, int rcvNum);
  unsigned dispatchSensors(fd_set* rd, fd_set* wr, fd_set* ex, timeval* tout, int rcvNum);
  void sDispatchSensorTimers();
  unsigned sDispatchSensorWrFds(uint8_t pri, fd_set* wr, int rcvNum);
  unsigned sDispatchSensorRdFdsFromArrayFirst(uint8_t pri, fd_set* rd, int rcvNum);
  unsigned sDispatchSensorRdFdsFromFdFirst(uint8_t pri, fd_set* rd, int rcvNum);
  unsigned sDispatchSensorStFds(uint8_t pri, fd_set* rd, int rcvNum);
  void selectError(fd_set* rd, fd_set* wr, fd_set* ex);
  void sSelectError(fd_set* rd, fd_set* wr, fd_set* ex);
  // Descriptor count for select: one more than the largest cached maximum.
  int sSelectNfds();

  // Registration of a built sensor: the handle, or null when refused.
  BkSensorSig* sRegister(BkSensorSig* sensor);
  BkSensorTimer* sRegister(BkSensorTimer* sensor);
  BkSensorRdFd* sRegister(BkSensorRdFd* sensor);
  BkSensorWrFd* sRegister(BkSensorWrFd* sensor);
  void sUnregister(BkSensorSig* sensor);
  void sUnregister(BkSensorTimer* sensor);
  void sUnregister(BkSensorRdFd* sensor);
  void sUnregister(BkSensorWrFd* sensor);
  // Status sensors: registered into the disabled set; an exchange moves one
  // to the other set of its priority under the same slot number and returns
  // the new handle (null when refused).
  BkSensorStFd* sRegister(BkSensorStFd* sensor);
  void sUnregister(BkSensorStFd* sensor);
  BkSensorStFd* sExchange(BkSensorStFd* sensor);

  // Poll and epoll back ends.
  Boolean sInitPoll(Boolean isUseSignalHandler, unsigned maxEleNum0, unsigned growNum0,
                    unsigned maxEleNum1, unsigned growNum1, unsigned dispatchNum,
                    Boolean isUseStFdHandler, Boolean isDisplaySelTime, int maxPollFdVal,
                    BkWorldPollFdEvtFn pollFdEvtFn);
  // The run loop of a poll world.
  void sRunPoll();
  // Appends the world's entries to a caller's poll request after its own
  // *nfdsPtr entries; *pollTout receives the timeout in milliseconds.
  void sMakePollRequest(pollfd* pollFds, unsigned* nfdsPtr, int* pollTout);
  // Timers, then the world's part of a poll result; the callbacks made.
  unsigned sDispatchPoll(pollfd* pollFds, int rcvNum);
  // Timers, then an epoll result given by the caller; the callbacks made.
  unsigned sDispatchDevPoll(void* events, int rcvNum);
  // Recovery after a failed wait.
  void sPollError();
  void sDevPollError();

  // Signal policy.
  static void sUseDefaultSignalHandler(int sig);
  static void sDoCleanUp(int sig);
  static void sMakeCore(int sig);
  static void sDoIgnore(int sig);
  static void sHandleSignal(int sig);
  Boolean sHoldSignals();
  Boolean sReleaseSignals();
  void cleanUp();
  void cleanUp(int exitCode);

 private:
  void sInstallSignalPolicy();
  void sDispatchRd(BkSensorRdFd* s);
  void sDispatchWr(BkSensorWrFd* s);
  void sDispatchSt(BkSensorStFd* s);
  void sRebuildRdBits();
  void sRebuildWrBits();
  void sRebuildStBits();
  int sMakePollTimeout();
};

// The process-wide world: the first one made by bkWorldInit; the only world
// that installs and handles signals.
extern BkWorld* g_World;

// Stack tool run by the crash handler and file it appends its records to.
// Fixed paths in the product; tests point them at a stand-in and a temporary
// file.
extern const char* g_BkStackToolPath;  // "/usr/bin/pstack"
extern const char* g_BkCritLogPath;    // "/tmp/XCRITLOG"
constexpr xi32 BK_CRITLOG_MAX_SIZE = 10000000;

// ---------------------------------------------------------------------------
// Entry functions

BkRtn bkWorldOptSetDefault(BkWorldType type, BkWorldOpt* opt);
BkRtn bkWorldInit(BkWorldType type, int argc, char** argv, BkWorldOpt opt, BkWorld** newWorld);
BkRtn bkWorldRun(BkWorld* world);
BkRtn bkWorldGetEventTime(BkWorld* world, timeval* eventTime);
BkRtn bkWorldGetRunningFlag(BkWorld* world, Boolean** running);
BkRtn bkWorldGetMTmEntity(BkWorld* world, BkMTmEntity** ppEntity);
BkRtn bkWorldHoldSignals(BkWorld* world);
BkRtn bkWorldReleaseSignals(BkWorld* world);
BkRtn bkWorldCleanUp(BkWorld* world);

BkRtn bkSensorSigOptSetDefault(BkSensorSigOpt* opt);
BkRtn bkSensorTimerOptSetDefault(BkSensorTimerOpt* opt);
BkRtn bkSensorRdFdOptSetDefault(BkSensorRdFdOpt* opt);
BkRtn bkSensorWrFdOptSetDefault(BkSensorWrFdOpt* opt);

BkRtn bkWorldRegister(BkWorld* world, BkSensorSigOpt* opt, BkSensorSig** newSensor);
BkRtn bkWorldRegister(BkWorld* world, BkSensorTimerOpt* opt, BkSensorTimer** newSensor);
BkRtn bkWorldRegister(BkWorld* world, BkSensorRdFdOpt* opt, BkSensorRdFd** newSensor);
BkRtn bkWorldRegister(BkWorld* world, BkSensorWrFdOpt* opt, BkSensorWrFd** newSensor);
BkRtn bkWorldRegister(BkWorld* world, BkSensorStFdOpt* opt, BkSensorStFd** newSensor);
BkRtn bkWorldUnregister(BkWorld* world, BkSensorSig* sensor);
BkRtn bkWorldUnregister(BkWorld* world, BkSensorTimer* sensor);
BkRtn bkWorldUnregister(BkWorld* world, BkSensorRdFd* sensor);
BkRtn bkWorldUnregister(BkWorld* world, BkSensorWrFd* sensor);
BkRtn bkWorldUnregister(BkWorld* world, BkSensorStFd* sensor);
// Moves a status sensor to its other set; *newSensor is its new handle.
BkRtn bkWorldExchange(BkWorld* world, BkSensorStFd* sensor, BkSensorStFd** newSensor);

BkRtn bkSensorSigGetUserPtr(BkSensorSig* sensor, void** userPtr);
BkRtn bkSensorSigGetSigNum(BkSensorSig* sensor, uint8_t* sigNum);
BkRtn bkSensorTimerChangeReload(BkSensorTimer* sensor, xui32 reload);
BkRtn bkSensorTimerEnable(BkSensorTimer* sensor);
BkRtn bkSensorTimerDisable(BkSensorTimer* sensor);
BkRtn bkSensorTimerGetUserPtr(BkSensorTimer* sensor, void** userPtr);
BkRtn bkSensorTimerGetReload(BkSensorTimer* sensor, xui32* reload);
BkRtn bkSensorRdFdEnable(BkSensorRdFd* sensor);
BkRtn bkSensorRdFdDisable(BkSensorRdFd* sensor);
BkRtn bkSensorRdFdGetUserPtr(BkSensorRdFd* sensor, void** userPtr);
BkRtn bkSensorRdFdGetFd(BkSensorRdFd* sensor, xi32* fd);
BkRtn bkSensorWrFdEnable(BkSensorWrFd* sensor);
BkRtn bkSensorWrFdDisable(BkSensorWrFd* sensor);
BkRtn bkSensorWrFdGetUserPtr(BkSensorWrFd* sensor, void** userPtr);
BkRtn bkSensorWrFdGetFd(BkSensorWrFd* sensor, xi32* fd);
BkRtn bkSensorStFdOptSetDefault(BkSensorStFdOpt* opt);
BkRtn bkSensorStFdEnable(BkSensorStFd* sensor);
BkRtn bkSensorStFdDisable(BkSensorStFd* sensor);
BkRtn bkSensorStFdGetUserPtr(BkSensorStFd* sensor, void** userPtr);
BkRtn bkSensorStFdGetFd(BkSensorStFd* sensor, xi32* fd);

// ---------------------------------------------------------------------------
// Externally driven passes: a caller with a loop of its own asks for a wait
// request, waits through the world and has the world dispatch the result,
// keeping one BkFdsInfo (the record of the world's back end) for the pass.

struct BkFdsSelect {
  fd_set mRdFds;     // read request; after the wait the readable descriptors
  fd_set mWrFds;     // write request; after the wait the writable descriptors
  fd_set mExFds;     // always requested empty
  timeval mTimeout;
  xui32 mMaxFdId;    // highest descriptor of the requested sets
  xi32 mEventNum;    // the wait's result
};

struct BkFdsDevPoll {
  void* mFds;        // caller's buffer of 12-byte epoll events
  xui32 mMaxFdsLen;  // its size in bytes
  xui32 mFdNum;      // events the wait may return
  xi32 mTimeout;     // milliseconds
  xi32 mEventNum;
};

struct BkFdsPoll {
  pollfd* mFds;      // caller's poll entries
  xui32 mMaxFdsNum;  // entries of that array
  xui32 mFdNum;      // entries filled for the wait
  xi32 mTimeout;     // milliseconds
  xi32 mEventNum;
};

union BkFdsInfo {
  BkFdsSelect mSelect;
  BkFdsDevPoll mDevPoll;
  BkFdsPoll mPoll;
};

BkRtn bkWorldMakeRequest(BkWorld* world, BkFdsInfo* info);
BkRtn bkWorldWaitForEvents(BkWorld* world, BkFdsInfo* info);
BkRtn bkWorldDispatchSensor(BkWorld* world, BkFdsInfo* info);
// Lowers *seltout to the time left until the earliest enabled timer.
BkRtn bkWorldMakeRequestTime(BkWorld* world, timeval* seltout);
BkRtn bkWorldDispatchSensorTimers(BkWorld* world);
// Seconds x 1000 plus microseconds / 1000 when positive, as signed 32 bits.
xi32 bkWorldTimeval2msec(timeval tout);

// Walks the set descriptors of an fd_set in ascending order.
class BkFdSetCheck {
 public:
  fd_mask* mFdMask;  // the 16 64-bit words of the set
  xi32 mFmIdx;       // current word; -1 before the first step, -2 at the end
  xui32 mFcIdx;      // current byte within the word
  xui32 mFbIdx;      // current bit within the byte

  BkFdSetCheck() : mFdMask(nullptr), mFmIdx(-2), mFcIdx(0), mFbIdx(0) {}
  void mInit(fd_set* fdSet);
  // The next set descriptor, or -2 when none is left.
  xi32 mNext();
};

// par[i] |= src[i] for the first sz bytes.
void makeFdsetBitwiseOR(uint8_t* par, uint8_t* src, int sz);

// Short signal name without "SIG" into buf, or into a static buffer when
// buf is NULL; "UNKNOWN" for numbers it does not know. Safe in a signal
// handler.
using BkSigText = UText<12>;
char* bkSig2Str(int sig, BkSigText* buf);

#endif  // BKWORLD_H
