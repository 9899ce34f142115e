// The table-driven back ends of the event world: poll (BkSensorPoll) and
// epoll (BkSensorDevPoll).
//
// Both keep one BkSensorRW pair (the read and the write sensor) per
// descriptor in a BkSensorRWArray indexed by the descriptor number, and an
// event buffer with one entry per table slot: the poll back end a compact
// pollfd table in the order descriptors were recorded, the epoll back end the
// buffer its waits fill. A descriptor's interest is 1 (readable) when a read
// sensor is considered plus 4 (writable) when a write sensor is; the epoll
// back end adds edge triggering only when a sensor is enabled.
#ifndef BKPOLL_H
#define BKPOLL_H

#include <poll.h>
#include <sys/epoll.h>

#include "BkWorld.h"

// The platform's epoll event is packed: 4 bytes of events, 8 of data.
static_assert(sizeof(epoll_event) == 12, "epoll_event is the packed 12-byte record");

constexpr unsigned BK_POLL_IN = 1;               // POLLIN, EPOLLIN
constexpr unsigned BK_POLL_OUT = 4;              // POLLOUT, EPOLLOUT
constexpr unsigned BK_POLL_ET = 0x80000000u;     // EPOLLET
constexpr int BK_POLL_RUN_BUF_ENTRIES = 1024;    // first size of the poll loop's request

// Growth notifications of the descriptor tables (GenUserGrowNotifyFn).
void bkSensorDevPollRWArrayGrowNotifyFn(void* container, int oldSize);
void bkSensorPollRWArrayGrowNotifyFn(void* container, int oldSize);

class BkSensorDevPoll {
 public:
  BkWorld* mWorld;
  int mFd;                   // epoll descriptor; negative when not made
  epoll_event* mPollFds;     // event buffer, one entry per table slot
  BkSensorRWArray* mRWArray; // descriptor table
  Boolean mIsValid;
  xui32 mPollFdsNum;         // entries the event buffer really holds

  BkSensorDevPoll(BkWorld* world, int maxFd);
  ~BkSensorDevPoll();
  BkSensorDevPoll(const BkSensorDevPoll&) = delete;
  BkSensorDevPoll& operator=(const BkSensorDevPoll&) = delete;

  BkSensorRW* mAdd(int fd, BkSensorRdFd* rd, BkSensorWrFd* wr);
  Boolean mDel(int fd, BkSensorRdFd* rd, BkSensorWrFd* wr);
  Boolean mForcedDel(int fd);
  BkSensorRW* mEnableSensor(int fd, BkSensorRdFd* rd, BkSensorWrFd* wr);
  Boolean mDisableSensor(int fd, BkSensorRdFd* rd, BkSensorWrFd* wr);
  // Timers, then the entries of the last wait from the last to the first.
  int mDispatchSensors(int rcvNum);
  // The same over an event array of `capacity` entries.
  int mDispatchEvents(epoll_event* events, int rcvNum, xui32 capacity);
  Boolean mSetEvents(int fd, unsigned events);
  Boolean mSetEvents(int fd, short events);
  Boolean mModifyEvents(int fd, unsigned events);
  Boolean mModifyEvents(int fd, short events);
  Boolean mResetEvents(int fd);
  // The number of ready entries in mPollFds, or -1 with errno.
  int mWaitForEvents(timeval* tout);

  // The pair of a recorded descriptor, or null (with the table's reason in
  // errorData).
  BkSensorRW* mFindPair(int fd);
};

class BkSensorPoll {
 public:
  BkWorld* mWorld;
  xui32 mBPos;               // where the world's entries begin in the last request
  xui32 mNFds;               // world entries in the last request
  pollfd* mPollFds;          // compact table of watched descriptors
  xui32 mPollIdx;            // entries in mPollFds
  BkSensorRWArray* mRWArray; // descriptor table
  Boolean mIsValid;
  xui32 mPollFdsNum;         // entries mPollFds really holds

  BkSensorPoll(BkWorld* world, int maxFd);
  ~BkSensorPoll();
  BkSensorPoll(const BkSensorPoll&) = delete;
  BkSensorPoll& operator=(const BkSensorPoll&) = delete;

  BkSensorRW* mAdd(int fd, BkSensorRdFd* rd, BkSensorWrFd* wr);
  Boolean mDel(int fd, BkSensorRdFd* rd, BkSensorWrFd* wr, short* oevt);
  Boolean mForcedDel(int fd);
  BkSensorRW* mEnableSensor(int fd, BkSensorRdFd* rd, BkSensorWrFd* wr);
  Boolean mDisableSensor(int fd, BkSensorRdFd* rd, BkSensorWrFd* wr);

  BkSensorRW* mFindPair(int fd);
  // Position of fd among the first mPollIdx entries, or -1.
  int mFindEntry(int fd);
};

#endif  // BKPOLL_H
