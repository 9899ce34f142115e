// Helpers of the configuration-store tests: a private pair of segment keys
// that is removed again whatever happens, a capture of the process log, a
// temporary directory for topology files, and the plsm stand-in run as a
// real child process with its command pipe.
#ifndef SCFGTESTUTIL_H
#define SCFGTESTUTIL_H

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../base/Util/TestChild.h"
#include "CfgSHMMng.h"
#include "ULog.h"
#include "UType.h"

namespace scfgtest {

constexpr xui32 ALL_LEVELS = L_INFO | L_WARN | L_MIN | L_MAJ | L_CRIT | L_DEB0 | L_DEB1 | L_DEB2 | L_DEB3;

inline void removeSeg(key_t key) {
  int id = shmget(key, 0, 0);
  if (id >= 0) shmctl(id, IPC_RMID, nullptr);
  id = semget(key, 0, 0);
  if (id >= 0) semctl(id, 0, IPC_RMID);
}

// Keys 0x5CPPPPC0 and +1 (P from the process id, C a counter), never in use
// when handed out. The library is pointed at them; both are removed by the
// destructor in the process that made the object.
class Keys {
 public:
  Keys() : mOwner(getpid()) {
    static unsigned counter = 0;
    for (int tries = 0; tries < 64; ++tries) {
      mKey = static_cast<key_t>(0x5C000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8) |
                                ((counter++ & 0x7Fu) << 1));
      if (shmget(mKey, 0, 0) < 0 && shmget(mKey + 1, 0, 0) < 0) break;
    }
    CfgSHMMng::sSetShmKeys(mKey, mKey + 1);
  }
  ~Keys() {
    if (getpid() != mOwner) return;
    removeSeg(mKey);
    removeSeg(mKey + 1);
  }
  Keys(const Keys&) = delete;
  Keys& operator=(const Keys&) = delete;
  key_t plsm() const { return mKey; }
  key_t tool() const { return mKey + 1; }

 private:
  pid_t mOwner;
  key_t mKey = 0;
};

inline int sRemoveOne(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Removes a directory tree; quiet when it does not exist.
inline void removeTree(const std::string& dir) {
  if (!dir.empty()) nftw(dir.c_str(), sRemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

// Private temporary directory, removed with everything in it: the files
// named through it and those the tools under test make there themselves
// (a peer's own logs, a record file moved aside under its cap).
class TempDir {
 public:
  TempDir() {
    snprintf(mDir, sizeof(mDir), "/tmp/scfgtestXXXXXX");
    if (mkdtemp(mDir) == nullptr) mDir[0] = '\0';
    mOwner = getpid();
  }
  ~TempDir() {
    if (getpid() != mOwner) return;
    if (mDir[0] != '\0') removeTree(mDir);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string write(const std::string& name, const std::string& text) {
    std::string path = std::string(mDir) + "/" + name;
    std::ofstream out(path);
    out << text;
    return path;
  }
  std::string file(const std::string& name) {
    return std::string(mDir) + "/" + name;
  }
  const char* dir() const { return mDir; }

 private:
  char mDir[64];
  pid_t mOwner;
};

// The process log into a private file for the life of the object.
class LogCapture {
 public:
  explicit LogCapture(xui32 levels = ALL_LEVELS, xui32 mask = 0xFFFFFFFF) {
    mPath = mDir.file("test.log");
    mDir.file("test.log.old");
    snprintf(g_destFile, sizeof(g_destFile), "%s", mPath.c_str());
    mSavedLev = g_logLev;
    mSavedMask = g_procMask;
    g_logLev = L_FILE | levels;
    g_procMask = mask;
  }
  ~LogCapture() {
    g_logLev = mSavedLev;
    g_procMask = mSavedMask;
    g_destFile[0] = '\0';
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::string text() const {
    std::ifstream in(mPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool has(const std::string& needle) const { return text().find(needle) != std::string::npos; }
  int count(const std::string& needle) const {
    std::string t = text();
    int n = 0;
    for (size_t p = t.find(needle); p != std::string::npos; p = t.find(needle, p + 1)) ++n;
    return n;
  }
  void clear() const { truncate(mPath.c_str(), 0); }

 private:
  TempDir mDir;
  std::string mPath;
  xui32 mSavedLev;
  xui32 mSavedMask;
};

// Milliseconds of the monotonic clock.
inline long long nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1000000LL;
}

// A stand-in (plsm, gssb, hamgr, ...) as a child process: started with its
// arguments and waited for until its first line says it is ready; commands
// go to its standard input and its lines come from its standard output.
// Answers are the lines that start with "ok" or "err"; cmd() returns them,
// every other line is kept in mLines. Stopped with SIGTERM (SIGKILL when
// that does not end it) and reaped by the destructor.
class ToolProc {
 public:
  ToolProc() = default;
  ~ToolProc() { stop(); }
  ToolProc(const ToolProc&) = delete;
  ToolProc& operator=(const ToolProc&) = delete;

  // Starts path with args (and environment additions); true when its first
  // line starts with `ready` within 20 s. That line is mReady.
  bool start(const std::string& path, const std::vector<std::string>& args, const std::string& ready,
             const std::vector<std::pair<std::string, std::string>>& env = {}) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
    fflush(nullptr);
    mPid = fork();
    if (mPid < 0) return false;
    if (mPid == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      for (const auto& kv : env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
      std::vector<const char*> argv = {path.c_str()};
      for (const std::string& a : args) argv.push_back(a.c_str());
      argv.push_back(nullptr);
      execv(path.c_str(), const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    mIn = in[1];
    mOut = out[0];
    if (!readLine(&mReady, 20000)) return false;
    return mReady.rfind(ready, 0) == 0;
  }

  // Sends one command line without waiting for anything.
  bool send(const std::string& c) {
    std::string line = c + "\n";
    return mIn >= 0 && write(mIn, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }

  // Sends one command; its answer line ("" on time-out).
  std::string cmd(const std::string& c) {
    if (!send(c)) return "";
    for (;;) {
      std::string l;
      if (!readLine(&l, 10000)) return "";
      if (l.rfind("ok", 0) == 0 || l.rfind("err", 0) == 0) return l;
      mLines.push_back(l);
    }
  }

  // Takes every whole line printed so far into mLines, without waiting.
  void collect() {
    std::string l;
    while (readLine(&l, 0)) mLines.push_back(l);
  }

  // Waits up to timeoutMs for more than `skip` lines starting with prefix.
  bool waitLine(const std::string& prefix, size_t skip = 0, int timeoutMs = 10000) {
    const long long end = nowMs() + timeoutMs;
    for (;;) {
      if (count(prefix) > skip) return true;
      const long long left = end - nowMs();
      std::string l;
      if (left <= 0 || !readLine(&l, static_cast<int>(left))) return false;
      mLines.push_back(l);
    }
  }

  size_t count(const std::string& prefix) {
    collect();
    size_t n = 0;
    for (const std::string& l : mLines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  // Lines starting with prefix, in order.
  std::vector<std::string> with(const std::string& prefix) {
    collect();
    std::vector<std::string> out;
    for (const std::string& l : mLines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  // SIGTERM; SIGKILL when it has not ended within 30 s.
  void stop() {
    if (mPid > 0) {
      mExitStatus = testchild::end(mPid, SIGTERM, 30000);
      mPid = -1;
    }
    if (mIn >= 0) close(mIn);
    if (mOut >= 0) close(mOut);
    mIn = mOut = -1;
  }

  // Wait status of a child that ended on its own within `ms`, else -1.
  int waitExit(int ms) {
    const long long end = nowMs() + ms;
    while (mPid > 0) {
      int st = 0;
      if (waitpid(mPid, &st, WNOHANG) == mPid) {
        mPid = -1;
        return st;
      }
      if (nowMs() >= end) break;
      collect();  // keeps its pipe from filling up
      pollfd p = {mOut, POLLIN, 0};
      poll(&p, 1, 10);
    }
    return -1;
  }

  pid_t pid() const { return mPid; }
  int exitStatus() const { return mExitStatus; }
  std::string mReady;
  std::vector<std::string> mLines;

 private:
  bool readLine(std::string* line, int timeoutMs) {
    line->clear();
    const long long end = nowMs() + timeoutMs;
    for (;;) {
      size_t nl = mBuf.find('\n');
      if (nl != std::string::npos) {
        *line = mBuf.substr(0, nl);
        mBuf.erase(0, nl + 1);
        return true;
      }
      if (mOut < 0) return false;
      const long long left = end - nowMs();
      pollfd p = {mOut, POLLIN, 0};
      const int ready = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
      if (ready < 0 && errno == EINTR) continue;  // a signal of the test's own world
      if (ready <= 0 || (p.revents & (POLLIN | POLLHUP)) == 0) return false;
      char b[4096];
      ssize_t n = read(mOut, b, sizeof(b));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      mBuf.append(b, static_cast<size_t>(n));
    }
  }

  pid_t mPid = -1;
  int mIn = -1;
  int mOut = -1;
  int mExitStatus = 0;
  std::string mBuf;
};

// The plsm stand-in as a child process: started with a topology file and
// the key, waited for until it reports ready, driven through its command
// pipe, and stopped with SIGTERM (which deletes the segment).
class Plsm {
 public:
  // uTrue when the stand-in reported ready within 20 s.
  bool start(const std::string& topo, key_t key, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"-f", topo, "-k", std::to_string(static_cast<int>(key)), "-r"};
    args.insert(args.end(), extra.begin(), extra.end());
    return mProc.start(PLSM_PATH, args, "plsm ready");
  }
  // Sends one command and returns its answer line ("" on time-out).
  std::string cmd(const std::string& c) { return mProc.cmd(c); }
  void stop() { mProc.stop(); }
  // Wait status of a child that ended on its own within `ms`, else -1.
  int waitExit(int ms) { return mProc.waitExit(ms); }
  pid_t pid() const { return mProc.pid(); }
  const std::string& readyLine() const { return mProc.mReady; }
  int exitStatus() const { return mProc.exitStatus(); }

 private:
  ToolProc mProc;
};

// This machine's host name.
inline std::string hostName() {
  char buf[64];
  memset(buf, 0, sizeof(buf));
  gethostname(buf, sizeof(buf) - 1);
  return buf;
}

}  // namespace scfgtest

#endif  // SCFGTESTUTIL_H
