// IPC mode of the stand-in: the server side of the shared-memory channels.
//
// Semaphores of a channel's set, as the server keeps them:
//   0  held at 0 with an undo of +1 from the start: the server's death raises it
//   1  set to 1 at "IPC_HELLO"; the client takes it (undo), so 1 again means
//      the client shut down, closed or died
//   2  set to N at "IPC_HELLO"; the client takes N (undo) and posts 1 per block;
//      the server takes 1 per block
//   3  the server posts 1 per block it writes (and once after "IPC_READY");
//      set to N and taken by the server with undo, so its death wakes a
//      client waiting there
//   4  the server posts 1 after taking a non-final block; held like 3
//   5  set to N at "IPC_HELLO"; the client takes N (undo) and posts 1 after
//      reading a non-final block, which the server waits for before writing
//      the next
// SETVAL clears the undo of that semaphore in every process, so a granted
// channel starts without leftovers of an earlier client.
#include "DbsrvIpc.h"

#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "DbsrvServe.h"
#include "DbsrvSession.h"
#include "DbsrvWire.h"

namespace dbsrv {

namespace {

constexpr size_t kRecordSize = 16;
constexpr size_t kBufferSize = 32768;
constexpr size_t kChannelSize = kRecordSize + 2 * kBufferSize;
constexpr size_t kGreetingSize = 9;
constexpr long kLookEveryNanos = 100L * 1000 * 1000;  // a waiting channel looks at its client this often

union SemArg {
  int mValue;
  semid_ds* mStat;
  unsigned short* mArray;
};

struct Channel {
  int mIndex = 0;
  int mSemId = -1;
  uint8_t* mRecord = nullptr;
  uint8_t* mServerBuffer = nullptr;  // blocks from the client
  uint8_t* mClientBuffer = nullptr;  // blocks to the client
  bool mAwaitAck = false;            // serving thread: a non-final block waits for the client's post on 5
  // Under gMutex:
  bool mBusy = false;
  bool mRemoved = false;   // the rmid fault removed the set
  int mOwedTokens = 0;     // withhold: tokens held back
  int mResumeCredit = 0;   // withhold: "resume" came before the token was held back
};

std::mutex gMutex;
int gShmId = -1;
uint8_t* gShm = nullptr;
std::vector<std::unique_ptr<Channel>> gChannels;
std::vector<std::thread> gThreads;
std::set<int> gHandshaking;  // sockets of handshakes in progress
std::atomic<bool> gStopping{false};

int valueOf(Channel* c, int aNum) { return semctl(c->mSemId, aNum, GETVAL); }

bool setValue(Channel* c, int aNum, int aValue) {
  SemArg a;
  a.mValue = aValue;
  return semctl(c->mSemId, aNum, SETVAL, a) == 0;
}

bool post(Channel* c, int aNum) {
  sembuf op = {static_cast<unsigned short>(aNum), 1, 0};
  while (semop(c->mSemId, &op, 1) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Semaphore 1 back (or the set gone) means the client is not there any more.
bool clientGone(Channel* c) { return valueOf(c, 1) != 0; }

enum class Wait { Taken, ClientGone, Ended };

// Takes 1 from semaphore aNum. While it waits it looks at the client now
// and then: a client that closed while the server waits for its post on 5
// may never post again.
Wait take(Channel* c, int aNum) {
  sembuf op = {static_cast<unsigned short>(aNum), -1, 0};
  const timespec sLook = {0, kLookEveryNanos};
  for (;;) {
    if (semtimedop(c->mSemId, &op, 1, &sLook) == 0) return Wait::Taken;
    if (errno == EINTR) continue;
    if (errno != EAGAIN || gStopping) return Wait::Ended;  // the set was removed, or the server ends
    if (clientGone(c)) return Wait::ClientGone;
  }
}

uint32_t* ticketOf(Channel* c) { return reinterpret_cast<uint32_t*>(c->mRecord + 4); }
void changeTicket(Channel* c) { __atomic_add_fetch(ticketOf(c), 1, __ATOMIC_RELEASE); }

Channel* grant() {
  std::lock_guard<std::mutex> sLock(gMutex);
  if (gOptions.mFault == "nochannel") return nullptr;
  for (auto& c : gChannels) {
    if (!c->mBusy && !c->mRemoved) {
      c->mBusy = true;
      c->mOwedTokens = 0;
      c->mResumeCredit = 0;
      return c.get();
    }
  }
  return nullptr;
}

// The channel may go to the next client; the ticket tells an old link that
// it is no longer its own.
void release(Channel* c) {
  changeTicket(c);
  std::lock_guard<std::mutex> sLock(gMutex);
  c->mBusy = false;
  printf("dbsrv ipc channel=%d released\n", c->mIndex);
  fflush(stdout);
}

// Semaphores for a new client: 1 to take, N on 2 and 5 to take, and the
// server's own hold on 3 and 4.
bool prepare(Channel* c) {
  const int n = gOptions.mUndo;
  c->mAwaitAck = false;
  if (!setValue(c, 1, 1) || !setValue(c, 2, n) || !setValue(c, 5, n) || !setValue(c, 3, n) || !setValue(c, 4, n)) {
    return false;
  }
  sembuf sHold[2] = {{3, static_cast<short>(-n), SEM_UNDO}, {4, static_cast<short>(-n), SEM_UNDO}};
  return semop(c->mSemId, sHold, 2) == 0;
}

bool readExact(int aFd, char* aOut, size_t aCount) {
  while (aCount > 0) {
    const ssize_t n = recv(aFd, aOut, aCount, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    aOut += n;
    aCount -= static_cast<size_t>(n);
  }
  return true;
}

// [n, N, segment key, set key, 0, channel] in host byte order, bent by
// the hostile faults.
void fillReply(Channel* c, int32_t* aReply) {
  aReply[0] = gOptions.mChannels;
  aReply[1] = gOptions.mUndo;
  aReply[2] = gOptions.mShmKey;
  aReply[3] = c != nullptr ? gOptions.mSemKey + c->mIndex : -1;
  aReply[4] = 0;
  aReply[5] = c != nullptr ? c->mIndex : -1;
  const std::string& f = gOptions.mFault;
  if (f == "hostile=channel") aReply[5] = gOptions.mChannels;
  if (f == "hostile=count") aReply[0] = 0;
  if (f == "hostile=small") aReply[0] = gOptions.mChannels + 1;
  if (f == "hostile=undo0") aReply[1] = 0;
  if (f == "hostile=undobig") aReply[1] = 32768;
}

// Until the client waits on semaphore aNum (false: it went, or the server
// ends). The kernel tells no one, so the count is looked at now and then.
bool waitForWaiter(Channel* c, int aNum) {
  const timespec sPause = {0, 1000 * 1000};
  for (;;) {
    const int sWaiting = semctl(c->mSemId, aNum, GETNCNT);
    if (sWaiting > 0) return true;
    if (sWaiting < 0 || gStopping || clientGone(c)) return false;
    nanosleep(&sPause, nullptr);
  }
}

// rmid: once the client waits for the token of its non-final block, the
// set goes away under it.
void removeWhileWaited(Channel* c) {
  if (!waitForWaiter(c, 4)) return;
  std::lock_guard<std::mutex> sLock(gMutex);
  semctl(c->mSemId, 0, IPC_RMID);
  c->mRemoved = true;
}

// The token for a non-final block from the client, unless withheld.
bool giveToken(Channel* c) {
  if (gOptions.mFault != "withhold") return post(c, 4);
  std::lock_guard<std::mutex> sLock(gMutex);
  if (c->mResumeCredit > 0) {
    c->mResumeCredit--;
    return post(c, 4);
  }
  c->mOwedTokens++;
  return true;
}

// Writer of a channel's connection: block by block into the client buffer.
bool writeChannel(Connection* aConn, const uint8_t* aData, size_t aLength) {
  Channel* c = static_cast<Channel*>(aConn->mTransport);
  size_t sAt = 0;
  while (sAt + kHeaderSize <= aLength) {
    const Header h = getHeader(aData + sAt);
    const size_t sSize = kHeaderSize + h.mLength;
    if (sAt + sSize > aLength || sSize > kBufferSize) return false;
    if (c->mAwaitAck) {
      if (take(c, 5) != Wait::Taken || clientGone(c)) return false;
      c->mAwaitAck = false;
    }
    memcpy(c->mClientBuffer, aData + sAt, sSize);
    if (!post(c, 3)) return false;
    c->mAwaitAck = (h.mSequence & kLastBlock) == 0;
    sAt += sSize;
  }
  return true;
}

void serveChannel(Channel* c, int aId) {
  Connection sConn;
  sConn.mId = aId;
  sConn.mWriter = writeChannel;
  sConn.mTransport = c;
  for (;;) {
    if (take(c, 2) != Wait::Taken) return;
    // Shutdown and death give semaphore 1 back; close posts more on 2 than
    // a block would, before it gives 1 back.
    if (clientGone(c) || valueOf(c, 2) > 0) return;
    const Header h = getHeader(c->mServerBuffer);
    if (h.mLength > kMaxPayload) {
      fprintf(stderr, "dbsrv conn=%d error=header\n", aId);
      return;
    }
    sConn.mIn.insert(sConn.mIn.end(), c->mServerBuffer, c->mServerBuffer + kHeaderSize + h.mLength);
    if ((h.mSequence & kLastBlock) == 0) {
      if (gOptions.mFault == "rmid") {
        removeWhileWaited(c);
        return;
      }
      if (!giveToken(c)) return;
    }
    if (!consume(&sConn)) return;
  }
}

void endHandshake(int aFd) {
  std::lock_guard<std::mutex> sLock(gMutex);
  gHandshaking.erase(aFd);
  close(aFd);
}

// One connection on the IPC socket file: the channel handshake, then the
// channel's blocks until the client goes.
void serve(int aFd, int aId) {
  char sGreeting[kGreetingSize];
  Channel* c = nullptr;
  bool sOk = readExact(aFd, sGreeting, kGreetingSize) && memcmp(sGreeting, "IPC_HELLO", kGreetingSize) == 0;
  if (sOk) {
    c = grant();
    if (c != nullptr && !prepare(c)) {
      release(c);
      c = nullptr;
    }
    int32_t sReply[6];
    fillReply(c, sReply);
    sOk = send(aFd, sReply, sizeof(sReply), MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof(sReply));
  }
  if (sOk && c != nullptr) {
    sOk = readExact(aFd, sGreeting, kGreetingSize) && memcmp(sGreeting, "IPC_READY", kGreetingSize) == 0;
    // ticket: the channel is taken back once the client has noted the
    // ticket and waits for the first post.
    if (sOk && gOptions.mFault == "ticket" && waitForWaiter(c, 3)) changeTicket(c);
    if (sOk) sOk = post(c, 3);
  }
  endHandshake(aFd);
  if (c == nullptr) return;
  if (sOk) {
    fprintf(stderr, "dbsrv conn=%d ipc channel=%d granted\n", aId, c->mIndex);
    serveChannel(c, aId);
    sessionEnd(aId);
  }
  release(c);
}

}  // namespace

bool ipcStart() {
  const size_t sCount = static_cast<size_t>(gOptions.mChannels);
  gShmId = shmget(gOptions.mShmKey, kChannelSize * sCount, IPC_CREAT | IPC_EXCL | 0600);
  if (gShmId < 0) return false;
  void* sAddr = shmat(gShmId, nullptr, 0);
  if (sAddr == reinterpret_cast<void*>(-1)) return false;
  gShm = static_cast<uint8_t*>(sAddr);
  memset(gShm, 0, kChannelSize * sCount);
  for (size_t i = 0; i < sCount; i++) {
    auto c = std::make_unique<Channel>();
    c->mIndex = static_cast<int>(i);
    c->mRecord = gShm + kRecordSize * i;
    c->mServerBuffer = gShm + kRecordSize * sCount + 2 * kBufferSize * i;
    c->mClientBuffer = c->mServerBuffer + kBufferSize;
    *ticketOf(c.get()) = 1;
    c->mSemId = semget(gOptions.mSemKey + static_cast<key_t>(i), 6, IPC_CREAT | IPC_EXCL | 0666);
    if (c->mSemId < 0) return false;
    Channel* sChannel = c.get();
    gChannels.push_back(std::move(c));
    unsigned short sStart[6] = {1, 0, 0, 0, 0, 0};
    SemArg a;
    a.mArray = sStart;
    sembuf sHold = {0, -1, SEM_UNDO};
    if (semctl(sChannel->mSemId, 0, SETALL, a) != 0 || semop(sChannel->mSemId, &sHold, 1) != 0) return false;
  }
  return true;
}

void ipcAccept(int aFd, int aId) {
  // Signals stay with the main thread, whose poll they end.
  sigset_t sBlocked, sOld;
  sigemptyset(&sBlocked);
  sigaddset(&sBlocked, SIGTERM);
  sigaddset(&sBlocked, SIGINT);
  pthread_sigmask(SIG_BLOCK, &sBlocked, &sOld);
  {
    std::lock_guard<std::mutex> sLock(gMutex);
    gHandshaking.insert(aFd);
    gThreads.emplace_back(serve, aFd, aId);
  }
  pthread_sigmask(SIG_SETMASK, &sOld, nullptr);
}

void ipcResume() {
  std::lock_guard<std::mutex> sLock(gMutex);
  for (auto& c : gChannels) {
    if (!c->mBusy) continue;
    if (c->mOwedTokens > 0) {
      c->mOwedTokens--;
      post(c.get(), 4);
    } else {
      c->mResumeCredit++;
    }
  }
}

void ipcStop() {
  gStopping = true;
  std::vector<std::thread> sThreads;
  {
    std::lock_guard<std::mutex> sLock(gMutex);
    for (auto& c : gChannels) {
      if (c->mSemId >= 0 && !c->mRemoved) semctl(c->mSemId, 0, IPC_RMID);
    }
    for (int fd : gHandshaking) shutdown(fd, SHUT_RDWR);
    sThreads.swap(gThreads);
  }
  for (auto& t : sThreads) t.join();
  gChannels.clear();
  if (gShm != nullptr) shmdt(gShm);
  if (gShmId >= 0) shmctl(gShmId, IPC_RMID, nullptr);
  gShm = nullptr;
  gShmId = -1;
}

}  // namespace dbsrv
