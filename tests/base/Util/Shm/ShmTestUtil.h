// Helpers of the shared-memory tests: unique System V keys that are removed
// again whatever happens, forked children that are killed and reaped, a pipe
// handshake, and a capture of the process log into a temp file.
#ifndef SHMTESTUTIL_H
#define SHMTESTUTIL_H

#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ULog.h"
#include "UType.h"

namespace shmtest {

// Keys 0x53PPPPCC: P from the process id, C a counter. A key that is in use
// (segment or semaphore set) is skipped. Every key handed out is removed by
// the guard's destructor: segment and semaphore set alike.
class KeyGuard {
 public:
  KeyGuard() = default;
  KeyGuard(const KeyGuard&) = delete;
  KeyGuard& operator=(const KeyGuard&) = delete;
  ~KeyGuard() { mRemoveAll(); }

  key_t mNew() {
    static unsigned counter = 0;
    for (int tries = 0; tries < 256; ++tries) {
      key_t key = static_cast<key_t>(0x53000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8) |
                                     (counter++ & 0xFFu));
      if (shmget(key, 0, 0) >= 0 || semget(key, 0, 0) >= 0) continue;
      mKeys.push_back(key);
      return key;
    }
    abort();
  }

  void mRemoveAll() {
    // Only the process that made the guard cleans up (not forked children).
    if (getpid() != mOwner) return;
    for (key_t key : mKeys) {
      int id = shmget(key, 0, 0);
      if (id >= 0) shmctl(id, IPC_RMID, nullptr);
      id = semget(key, 0, 0);
      if (id >= 0) semctl(id, 0, IPC_RMID);
    }
    mKeys.clear();
  }

 private:
  std::vector<key_t> mKeys;
  pid_t mOwner = getpid();
};

// A private segment, removed at once so that it goes away with its last
// mapping even when the test dies. Detached by the destructor.
class PrivSeg {
 public:
  explicit PrivSeg(size_t size) : mSize(size) {
    mId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (mId < 0) return;
    void* p = shmat(mId, nullptr, 0);
    if (p != reinterpret_cast<void*>(-1)) mAddr = static_cast<char*>(p);
    shmctl(mId, IPC_RMID, nullptr);
  }
  ~PrivSeg() {
    for (char* a : mExtra) shmdt(a);
    if (mAddr != nullptr) shmdt(mAddr);
  }
  PrivSeg(const PrivSeg&) = delete;
  PrivSeg& operator=(const PrivSeg&) = delete;
  // One more mapping of the same segment, at another address.
  char* mMapAgain() {
    void* p = shmat(mId, nullptr, 0);
    if (p == reinterpret_cast<void*>(-1)) return nullptr;
    mExtra.push_back(static_cast<char*>(p));
    return static_cast<char*>(p);
  }
  char* mAddr = nullptr;
  int mId = -1;
  size_t mSize;

 private:
  std::vector<char*> mExtra;
};

// Children forked by a test: killed and reaped by the destructor.
class Children {
 public:
  ~Children() {
    for (pid_t pid : mPids) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  // Forks; the child runs fn and ends with _exit(its result).
  template <class Fn>
  pid_t mFork(Fn fn) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      int rc = fn();
      _exit(rc);
    }
    if (pid > 0) mPids.push_back(pid);
    return pid;
  }
  // Exit status of a child (-1 when it did not exit normally).
  int mWait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    for (size_t i = 0; i < mPids.size(); ++i) {
      if (mPids[i] == pid) {
        mPids.erase(mPids.begin() + static_cast<long>(i));
        break;
      }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::vector<pid_t> mPids;
};

// A pipe for one-byte handshakes between a parent and a child.
class Pipe {
 public:
  Pipe() {
    if (pipe(mFd) != 0) mFd[0] = mFd[1] = -1;
  }
  ~Pipe() {
    if (mFd[0] >= 0) close(mFd[0]);
    if (mFd[1] >= 0) close(mFd[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool mSend(const void* data, size_t len) { return write(mFd[1], data, len) == static_cast<ssize_t>(len); }
  bool mSendByte(char c) { return mSend(&c, 1); }
  // Blocks until len bytes came, or the writers are gone.
  bool mRecv(void* data, size_t len) {
    char* p = static_cast<char*>(data);
    size_t got = 0;
    while (got < len) {
      ssize_t n = read(mFd[0], p + got, len - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }
  char mRecvByte() {
    char c = 0;
    return mRecv(&c, 1) ? c : '\0';
  }
  int mFd[2];
};

// Sends the process log (every level of the shared-memory code, library APP)
// to a temp file for the life of the object.
class LogCapture {
 public:
  LogCapture() : mLogLev(g_logLev), mProcMask(g_procMask) {
    memcpy(mDestFile, g_destFile, sizeof(mDestFile));
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/shmlog.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd >= 0) close(fd);
    mPath = buf.data();
    snprintf(g_destFile, sizeof(g_destFile), "%s", mPath.c_str());
    g_logLev = L_FILE | L_MIN | L_MAJ | L_CRIT | L_DEB0;
    g_procMask = APP;
  }
  ~LogCapture() {
    g_logLev = mLogLev;
    g_procMask = mProcMask;
    memcpy(g_destFile, mDestFile, sizeof(mDestFile));
    unlink(mPath.c_str());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string mText() const {
    std::string out;
    FILE* fp = fopen(mPath.c_str(), "rb");
    if (fp == nullptr) return out;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), fp)) > 0) out.append(chunk, n);
    fclose(fp);
    return out;
  }
  bool mHas(const std::string& s) const { return mText().find(s) != std::string::npos; }
  int mCount(const std::string& s) const {
    std::string t = mText();
    int n = 0;
    for (size_t at = t.find(s); at != std::string::npos; at = t.find(s, at + 1)) ++n;
    return n;
  }
  void mClear() const {
    FILE* fp = fopen(mPath.c_str(), "wb");
    if (fp != nullptr) fclose(fp);
  }

 private:
  xui32 mLogLev, mProcMask;
  char mDestFile[sizeof(g_destFile)];
  std::string mPath;
};

inline int semVal(int id, int num) { return semctl(id, num, GETVAL); }

}  // namespace shmtest

#endif  // SHMTESTUTIL_H
