// plsm: stand-in for the platform system manager. It creates the
// configuration segment in the platform manager's mode, fills it from a
// topology file, marks loading complete, and then supervises nothing but
// answers line commands on its standard input (the operator side of the
// status records) until SIGTERM or SIGINT, when it deletes the segment.
// See README.md for the options, the commands and the topology format.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "CfgSHMMng.h"
#include "PlsmTopo.h"

namespace {

// Written only by onStop and read by the main loop; volatile sig_atomic_t lets the handler set it
// while the loop reads it again after each ppoll wakeup.
volatile sig_atomic_t g_stop = 0;

void onStop(int) { g_stop = 1; }

void usage(const char* prog) {
  fprintf(stderr,
          "usage: %s -f <topology> [-k <key>] [-r] [-s] [-S <signature>]\n"
          "  -f  topology file\n"
          "  -k  segment key (default 20481)\n"
          "  -r  remove a stale segment with that key first\n"
          "  -s  advance the liveness stamp of every instance once a second\n"
          "  -S  signature to publish (default: the file's, else the start time)\n",
          prog);
}

void reply(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Each reply is one line on standard output, flushed at once so a driver reading through a pipe
// sees the answer before it sends its next command; the format attribute lets the compiler check
// the arguments against the format.
void reply(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vfprintf(stdout, fmt, ap);
  va_end(ap);
  fputc('\n', stdout);
  fflush(stdout);
}

// The status record of `id` changed in place under the list's lock, as an
// operator or the manager itself would change it.
struct FieldSet {
  // mKnown starts false and applyField sets it, then clears it again only when the name matches
  // none of its fields, so the caller can tell an unknown name from a done update.
  std::string mField;
  unsigned long long mValue;
  bool mKnown;
};

void applyField(BlkSts* s, void* arg) {
  FieldSet* f = static_cast<FieldSet*>(arg);
  const std::string& n = f->mField;
  unsigned long long v = f->mValue;
  f->mKnown = true;
  if (n == "stamp") s->mStamp = static_cast<xui32>(v);
  else if (n == "comp") s->mComp = v ? uTrue : uFalse;
  else if (n == "loglevel") s->mLogLevel = static_cast<xui32>(v);
  else if (n == "logmask") s->mLogMask = static_cast<xui32>(v);
  else if (n == "sts") s->mBlkSts = static_cast<SCFG_BLK_STS>(v);
  else if (n == "pid") s->mPid = static_cast<pid_t>(v);
  else if (n == "port") s->mPort = static_cast<xui16>(v);
  else if (n == "drsn") s->mDRsn = static_cast<SCFG_BLK_DRSN>(v);
  else if (n == "rwho") s->mRWho = static_cast<SCFG_BLK_RWHO>(v);
  else if (n == "maxstamp") s->mMaxStamp = static_cast<xui32>(v);
  else f->mKnown = false;
}

// Read side of applyField that also knows version and time, which applyField lacks, so "set" on
// those names answers unknown field; %.63s caps the text fields so the output fits buf.
bool readField(const BlkSts& s, const std::string& n, std::string* out) {
  char buf[128];
  if (n == "stamp") snprintf(buf, sizeof(buf), "%u", s.mStamp);
  else if (n == "comp") snprintf(buf, sizeof(buf), "%d", static_cast<int>(s.mComp));
  else if (n == "loglevel") snprintf(buf, sizeof(buf), "0x%08x", s.mLogLevel);
  else if (n == "logmask") snprintf(buf, sizeof(buf), "0x%08x", s.mLogMask);
  else if (n == "sts") snprintf(buf, sizeof(buf), "%d", static_cast<int>(s.mBlkSts));
  else if (n == "pid") snprintf(buf, sizeof(buf), "%d", static_cast<int>(s.mPid));
  else if (n == "port") snprintf(buf, sizeof(buf), "%u", static_cast<unsigned>(s.mPort));
  else if (n == "drsn") snprintf(buf, sizeof(buf), "%d", static_cast<int>(s.mDRsn));
  else if (n == "rwho") snprintf(buf, sizeof(buf), "%d", static_cast<int>(s.mRWho));
  else if (n == "maxstamp") snprintf(buf, sizeof(buf), "%u", s.mMaxStamp);
  else if (n == "version") snprintf(buf, sizeof(buf), "%.63s", s.mVersion);
  else if (n == "time") snprintf(buf, sizeof(buf), "%.63s", s.mCompileTime);
  else return false;
  *out = buf;
  return true;
}

// Slot of the status record of `id`, or -1.
int stsSlot(IpcID id) {
  // Linear scan without the list lock over the first min(mMaxEleId, mMaxEleNum) slots; the first
  // slot whose identity matches wins.
  BlkStsList* list = gShmMng.mBSList;
  xui32 end = list->mMaxEleId < list->mMaxEleNum ? list->mMaxEleId : list->mMaxEleNum;
  for (xui32 i = 0; i < end; ++i) {
    BlkSts* p = nullptr;
    if (list->mFind(i, &p, nullptr) == uTrue && p->mIpcID.ipcid_i == id.ipcid_i) return static_cast<int>(i);
  }
  return -1;
}

// One liveness tick: every instance's stamp goes up by one.
void advanceStamps() {
  BlkStsList* list = gShmMng.mBSList;
  // If the lock cannot be taken this tick is skipped, not retried; otherwise the whole pass runs
  // under one lock.
  if (list->mLock() != uTrue) return;
  xui32 end = list->mMaxEleId < list->mMaxEleNum ? list->mMaxEleId : list->mMaxEleNum;
  for (xui32 i = 0; i < end; ++i) {
    BlkSts* p = nullptr;
    if (list->mFind(i, &p, nullptr) == uTrue) p->mStamp++;
  }
  list->mUnlock();
}

// Empty lines get no reply; every verb but "ping" needs an identity as plsmParseIpcID reads it
// (e.g. "3.7.1"), and words after those a verb expects are ignored.
void command(const std::string& line, const std::map<xIpcID, BlkSts>& orig) {
  std::istringstream is(line);
  std::string verb, idText, field, valText;
  is >> verb;
  if (verb.empty()) return;
  if (verb == "ping") {
    reply("ok");
    return;
  }
  is >> idText;
  IpcID id;
  if (plsmParseIpcID(idText, &id) != uTrue) {
    reply("err bad identity '%s'", idText.c_str());
    return;
  }
  if (verb == "set") {
    is >> field >> valText;
    FieldSet f{field, 0, false};
    char* end = nullptr;
    errno = 0;
    // Base 0 takes decimal, 0x hex or leading-0 octal; the check below rejects empty text, ERANGE
    // overflow and trailing characters such as "12x".
    f.mValue = strtoull(valText.c_str(), &end, 0);
    if (valText.empty() || errno != 0 || *end != '\0') {
      reply("err bad value '%s'", valText.c_str());
      return;
    }
    Boolean missing = uFalse;
    // missing separates an absent instance from any other failure, whose text is in
    // errorData.string; an unknown field name is only found out inside the callback, so it is
    // checked after the call returns.
    if (gShmMng.mUpdateBlkSts(id, applyField, &f, &missing) != uTrue) {
      reply("err %s", missing == uTrue ? "no such instance" : errorData.string);
      return;
    }
    if (!f.mKnown) {
      reply("err unknown field '%s'", field.c_str());
      return;
    }
    reply("ok");
  } else if (verb == "get") {
    is >> field;
    // stsSlot returns only an index, so mFind is called again to get the record pointer.
    int slot = stsSlot(id);
    BlkSts* p = nullptr;
    std::string out;
    if (slot < 0 || gShmMng.mBSList->mFind(static_cast<xui32>(slot), &p, nullptr) != uTrue) {
      reply("err no such instance");
    } else if (!readField(*p, field, &out)) {
      reply("err unknown field '%s'", field.c_str());
    } else {
      reply("ok %s", out.c_str());
    }
  } else if (verb == "del") {
    int slot = stsSlot(id);
    // Resetting the slot removes the status record; "add" can put it back from the topology copy.
    if (slot < 0 || gShmMng.mBSList->mReset(static_cast<xui32>(slot)) != uTrue) {
      reply("err no such instance");
      return;
    }
    reply("ok");
  } else if (verb == "add") {
    // orig holds each record as loaded from the topology, so "add" restores the loaded values, not
    // the last ones set.
    auto it = orig.find(id.ipcid_i);
    if (it == orig.end()) {
      reply("err instance not in the topology");
      return;
    }
    if (gShmMng.mSetBlkSts(it->second, uTrue) != uTrue) {
      reply("err %s", errorData.string);
      return;
    }
    reply("ok");
  } else {
    reply("err unknown command '%s'", verb.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* topoPath = nullptr;
  key_t key = CFGSHM_PLSM_KEY;
  bool removeStale = false;
  bool advance = false;
  bool haveSig = false;
  unsigned long long sig = 0;
  int c;
  while ((c = getopt(argc, argv, "f:k:rsS:")) != -1) {
    switch (c) {
      case 'f': topoPath = optarg; break;
      // No error check: text that is not a number gives key 0.
      case 'k': key = static_cast<key_t>(strtoul(optarg, nullptr, 0)); break;
      case 'r': removeStale = true; break;
      case 's': advance = true; break;
      case 'S':
        sig = strtoull(optarg, nullptr, 0);
        haveSig = true;
        break;
      default: usage(argv[0]); return 2;
    }
  }
  if (topoPath == nullptr) {
    usage(argv[0]);
    return 2;
  }
  // The stand-in goes when the process that started it goes, so a test that
  // dies never leaves it (and its segment) behind.
  prctl(PR_SET_PDEATHSIG, SIGTERM);

  PlsmTopo topo;
  std::string err;
  if (plsmTopoLoad(topoPath, &topo, &err) != uTrue) {
    fprintf(stderr, "plsm: %s\n", err.c_str());
    return 2;
  }

  // SIGTERM and SIGINT stay blocked except inside ppoll, which waits with an empty mask, so a stop
  // signal is delivered only while waiting and cannot slip in between the g_stop check and the
  // wait.
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGINT);
  sigprocmask(SIG_BLOCK, &block, nullptr);
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = onStop;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // Ignored so a reader that closes standard output makes writes fail rather than end the process
  // before it reaches mCloseSHM.
  signal(SIGPIPE, SIG_IGN);
  if (getppid() == 1) g_stop = 1;  // parent already gone before the death signal was armed

  if (removeStale) {
    // Size 0 and no flags only look up an existing segment; IPC_RMID then marks it for removal.
    int old = shmget(key, 0, 0);
    if (old >= 0) shmctl(old, IPC_RMID, nullptr);
  }
  // The second key is one above the first: the default 20481 gives 20482.
  CfgSHMMng::sSetShmKeys(key, key + 1);
  if (gShmMng.mOpenSHM(CFGDA_PLSM_MODE) != uTrue) {
    fprintf(stderr, "plsm: cannot create the configuration segment with key %d (%s)\n", static_cast<int>(key),
            errorData.string);
    return 1;
  }
  if (plsmTopoStore(topo, &gShmMng, &err) != uTrue) {
    fprintf(stderr, "plsm: %s\n", err.c_str());
    gShmMng.mCloseSHM();
    return 1;
  }
  // Signature order: -S first, then the topology's own, else the current time in seconds.
  if (!haveSig) sig = topo.mHasSignature == uTrue ? topo.mSignature : static_cast<unsigned long long>(time(nullptr));
  gShmMng.mSetSignature(sig);
  // Loading is marked complete only after all records and the signature are in place.
  gShmMng.mSetLoadingStatus(uTrue);

  std::map<xIpcID, BlkSts> orig;
  // Keyed by the numeric identity; if two inst lines share one, the later record wins.
  for (const BlkSts& s : topo.mInsts) orig[s.mIpcID.ipcid_i] = s;

  // First line on standard output, so a driver can wait for it before sending commands.
  reply("plsm ready key=%d shmid=%d", static_cast<int>(key), gShmMng.sShmID);

  sigset_t none;
  sigemptyset(&none);
  std::string pending;
  bool inputOpen = true;
  timespec next;
  // next is an absolute monotonic deadline moved by whole seconds, so ticks do not drift with
  // command handling; ticks missed while behind run back to back.
  clock_gettime(CLOCK_MONOTONIC, &next);
  next.tv_sec += 1;
  while (!g_stop) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Example: next 10.2 s, now 9.7 s gives 1000 + (200000000 - 700000000) / 1000000 = 500 ms.
    long long waitMs = (next.tv_sec - now.tv_sec) * 1000LL + (next.tv_nsec - now.tv_nsec) / 1000000LL;
    if (waitMs <= 0) {
      if (advance) advanceStamps();
      next.tv_sec += 1;
      continue;
    }
    pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    timespec to = {static_cast<time_t>(waitMs / 1000), static_cast<long>((waitMs % 1000) * 1000000L)};
    // With input closed nfds is 0, so ppoll is a timed sleep that still lets the stop signals in.
    int n = ppoll(&pfd, inputOpen ? 1 : 0, &to, &none);
    if (n < 0) continue;  // a signal: the loop condition decides
    if (n == 0 || !inputOpen) continue;
    char buf[4096];
    // A read may bring part of a line or several lines; pending collects the text across reads.
    ssize_t r = read(STDIN_FILENO, buf, sizeof(buf));
    if (r <= 0) {
      inputOpen = false;  // no more commands; keep serving until a stop signal
      continue;
    }
    pending.append(buf, static_cast<size_t>(r));
    size_t nl;
    // Complete lines run in order; text after the last newline waits in pending for more input.
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      command(line, orig);
    }
  }
  // Reached only once g_stop is set; the error returns above leave before the loop.
  gShmMng.mCloseSHM();
  return 0;
}
