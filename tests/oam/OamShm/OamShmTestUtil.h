// Fixtures of the OAM table tests.
//
// - PrivateSeg: a real System V segment no other process can find
//   (IPC_PRIVATE), marked for removal as soon as it is attached, so it goes
//   with the last process that maps it, whatever happens to the test.
// - SegSem: a private semaphore set shaped like the segment semaphore
//   (lock 1, count 1000, creation lock 0), installed as semId for the life of
//   the object and removed with it.
// - TableSeg: both, a private QZ_HOME and the five tables built on the
//   private segment by the real loaders, the way initShmData builds them.
// - OamStore: the configuration store of the plsm stand-in with the two
//   named keys of the OAM segment, opened in this process; the OAM segment and
//   semaphore set of those keys are removed with the object.
#ifndef OAMSHMTESTUTIL_H
#define OAMSHMTESTUTIL_H

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "OamShm.h"
#include "OamShmUtil.h"
#include "OamTestUtil.h"
#include "Scfg.h"
#include "ScfgTestUtil.h"

namespace oamtest {

// Separators of the data files as initShm would set them.
inline void setSeparators(char field, char line) {
  fieldSeparator[0] = field;
  fieldSeparator[1] = '\0';
  lineSeparator = line;
}

class PrivateSeg {
 public:
  explicit PrivateSeg(size_t size) {
    int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return;
    void* p = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr);
    if (p != reinterpret_cast<void*>(-1)) mPtr = static_cast<char*>(p);
  }
  ~PrivateSeg() {
    if (mPtr != nullptr) shmdt(mPtr);
  }
  PrivateSeg(const PrivateSeg&) = delete;
  PrivateSeg& operator=(const PrivateSeg&) = delete;
  char* ptr() const { return mPtr; }

 private:
  char* mPtr = nullptr;
};

class SegSem {
 public:
  SegSem() : mOwner(getpid()), mSaved(semId) {
    mId = semget(IPC_PRIVATE, 3, IPC_CREAT | 0600);
    if (mId >= 0) {
      semctl(mId, 0, SETVAL, 1);
      semctl(mId, 1, SETVAL, 1000);
      semctl(mId, 2, SETVAL, 0);
    }
    semId = mId;
  }
  ~SegSem() {
    if (getpid() != mOwner) return;
    semId = mSaved;
    if (mId >= 0) semctl(mId, 0, IPC_RMID);
  }
  SegSem(const SegSem&) = delete;
  SegSem& operator=(const SegSem&) = delete;
  int id() const { return mId; }
  // Value of the lock semaphore: 1 when nobody holds it.
  int value() const { return semctl(mId, 0, GETVAL); }

 private:
  pid_t mOwner;
  int mSaved;
  int mId = -1;
};

// The five tables on a private segment, built by the real set-up steps.
class TableSeg {
 public:
  TableSeg() : mSeg(OAM_USED_SHM_SIZE) {
    setSeparators('#', ';');
    memset(&mInfo, 0, sizeof(mInfo));
    mInfo.pShm = mSeg.ptr();
  }
  // Writes the two profile files (empty when not given) and runs initBase
  // and the four loaders; true when every step succeeded.
  bool build(const std::string& pfFile = "", const std::string& evtFile = "") {
    mHome.writeData("FLT_THRESHOLD_PROFILE.data", pfFile);
    mHome.writeData("FLT_EVENT_PROFILE.data", evtFile);
    return initBase(&mInfo) == shmRtn_Success && initThresholdPf(&mInfo) == shmRtn_Success &&
           initEventPf(&mInfo) == shmRtn_Success && initOamaAlarm(&mInfo) == shmRtn_Success &&
           initRegInfo(&mInfo) == shmRtn_Success;
  }
  ProfileShmUID* pf() const { return mInfo.pPfshmUID; }
  EventPfShmUID* evt() const { return mInfo.pEvtPfShmUID; }
  OamaAlarmShmUID* alarm() const { return mInfo.pAlarmShmUID; }
  RegInfoShmUID* reg() const { return mInfo.pRegInfoShmUID; }
  shmBaseInfo& info() { return mInfo; }
  char* shm() const { return mSeg.ptr(); }
  const QzHome& home() const { return mHome; }
  const SegSem& sem() const { return mSem; }

 private:
  QzHome mHome;
  PrivateSeg mSeg;
  SegSem mSem;
  shmBaseInfo mInfo;
};

// Removes a System V segment and semaphore set of a key, when they exist.
inline void removeKey(key_t key) {
  int id = shmget(key, 0, 0);
  if (id >= 0) shmctl(id, IPC_RMID, nullptr);
  id = semget(key, 0, 0);
  if (id >= 0) semctl(id, 0, IPC_RMID);
}

// Number of processes currently waiting for the lock semaphore of a set.
inline int semWaiters(int semid) { return semctl(semid, 0, GETNCNT); }

class OamStore {
 public:
  // keys: with `withShmKey` false the store lacks "OAM_COMMON_SHMKEY".
  explicit OamStore(bool withShmKey = true) : mOwner(getpid()) {
    for (unsigned n = 0; n < 64; ++n) {
      mShmKey = static_cast<key_t>(0x5E000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8) |
                                   ((sCounter++ & 0x7Fu) << 1));
      if (shmget(mShmKey, 0, 0) < 0 && semget(mShmKey + 1, 0, 0) < 0) break;
    }
    mSemKey = mShmKey + 1;
    std::string topo = "host 1 @local\n";
    if (withShmKey) topo += "shmkey OAM_COMMON_SHMKEY " + std::to_string(mShmKey) + "\n";
    topo += "semkey OAMA_COMMON_SEMKEY " + std::to_string(mSemKey) + "\n";
    mReady = mPlsm.start(mDir.write("oam.topo", topo), mKeys.plsm()) && scfgOpen() == scfgRtnSucc;
  }
  ~OamStore() {
    if (getpid() != mOwner) return;
    if (scfgIsOpen()) scfgClose();
    mPlsm.stop();
    removeKey(mShmKey);
    removeKey(mSemKey);
  }
  OamStore(const OamStore&) = delete;
  OamStore& operator=(const OamStore&) = delete;
  bool ready() const { return mReady; }
  key_t shmKey() const { return mShmKey; }
  key_t semKey() const { return mSemKey; }
  bool segmentExists() const { return shmget(mShmKey, 0, 0) >= 0; }
  int semSet() const { return semget(mSemKey, 0, 0); }

 private:
  static inline unsigned sCounter = 0;
  pid_t mOwner;
  scfgtest::Keys mKeys;
  scfgtest::TempDir mDir;
  scfgtest::Plsm mPlsm;
  key_t mShmKey = 0;
  key_t mSemKey = 0;
  bool mReady = false;
};

// A forked child running `body` (which returns the exit status); the child
// ends with _exit so that no destructor of the parent's objects runs twice.
template <class Body>
pid_t forkChild(Body body) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

// Exit status of a child (-1 when it did not exit normally).
inline int waitChild(pid_t pid) {
  int st = 0;
  if (waitpid(pid, &st, 0) != pid) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A pipe for ordering two processes: one side writes a byte, the other
// blocks until it arrives.
class Signal {
 public:
  Signal() {
    if (pipe(mFd) != 0) mFd[0] = mFd[1] = -1;
  }
  ~Signal() {
    if (mFd[0] >= 0) close(mFd[0]);
    if (mFd[1] >= 0) close(mFd[1]);
  }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  void post(const void* data = "x", size_t len = 1) { (void)!write(mFd[1], data, len); }
  bool wait(void* data = nullptr, size_t len = 1) {
    char c;
    if (data == nullptr) data = &c;
    size_t got = 0;
    while (got < len) {
      ssize_t n = read(mFd[0], static_cast<char*>(data) + got, len - got);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int mFd[2];
};

// Runs `hold` (which takes a lock) in a forked child and kills the child with
// SIGKILL while it still holds it; returns once the child is gone.
template <class Hold>
void killWhileHolding(Hold hold) {
  Signal held;
  pid_t pid = forkChild([&] {
    if (!hold()) return 1;
    held.post();
    for (;;) pause();
    return 0;
  });
  if (held.wait()) kill(pid, SIGKILL);
  waitChild(pid);
}

}  // namespace oamtest

#endif  // OAMSHMTESTUTIL_H
