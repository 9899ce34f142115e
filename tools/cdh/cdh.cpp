// cdh: the configuration-data process stand-in for the system-parameter
// segment (README.md).
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CcCfgApp.h"
#include "CdhLoad.h"
#include "CfgSHMMng.h"
#include "Ha.h"
#include "Scfg.h"

namespace {

// One line of standard input (without its newline); false at its end.
bool readLine(std::string* line) {
  line->clear();
  char c;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n <= 0) return !line->empty();
    if (c == '\n') return true;
    *line += c;
  }
}

// A command line: "ovld" shows the overload record, "ovld FIELD=value ..."
// writes limits, grade and gaps.
std::string command(const std::string& line) {
  if (line == "ovld") return "ok " + cdhShowOvld();
  if (line.rfind("ovld ", 0) == 0) {
    std::string err;
    return cdhSetOvld(line.substr(5), &err) ? "ok" : "err " + err;
  }
  return "err unknown command";
}

void usage(const char* prog) { fprintf(stderr, "usage: %s [-k <store key>] [-f <rows file>] [-r]\n", prog); }

// Built-in rows, then the file's (when there is one).
bool readRows(const std::string& path, std::vector<CdhRow>* rows, std::string* err) {
  std::vector<CdhRow> file;
  if (!path.empty() && !cdhParseFile(path, &file, err)) return false;
  *rows = cdhMerge(cdhDefaultRows(), file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long storeKey = -1;
  std::string path;
  bool removeStale = false;
  int c;
  while ((c = getopt(argc, argv, "k:f:r")) != -1) {
    switch (c) {
      case 'k': storeKey = strtol(optarg, nullptr, 0); break;
      case 'f': path = optarg; break;
      case 'r': removeStale = true; break;
      default: usage(argv[0]); return 2;
    }
  }
  // SIGHUP, SIGTERM and SIGINT are taken one at a time from a signalfd.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  // Goes when the process that started it goes (and removes the segment).
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() == 1) return 1;
  setvbuf(stdout, nullptr, _IOLBF, 0);

  if (storeKey > 0) CfgSHMMng::sSetShmKeys(static_cast<key_t>(storeKey), static_cast<key_t>(storeKey + 1));
  if (scfgOpen() != scfgRtnSucc) {
    fprintf(stderr, "cdh: cannot attach the configuration store\n");
    return 1;
  }
  if (path.empty()) {
    char value[64] = {0};
    ccGetValFromSysParam("CDH_ROWS_FILE", value, "");
    path = value;
  }
  std::vector<CdhRow> rows;
  std::string err;
  if (!readRows(path, &rows, &err)) {
    fprintf(stderr, "cdh: %s\n", err.c_str());
    return 2;
  }
  if (haOpen() != haRtn_SUCCESS) {
    fprintf(stderr, "cdh: cannot open the HA segment\n");
    return 1;
  }
  T_SysParaShm* shm = nullptr;
  if (!cdhBuild(removeStale, rows, &shm, &err)) {
    fprintf(stderr, "cdh: %s\n", err.c_str());
    haClose();
    return 1;
  }
  T_FailCodeShm* fail = nullptr;
  if (!cdhBuildFailCode(removeStale, rows, &fail, &err)) {
    fprintf(stderr, "cdh: failure codes: %s\n", err.c_str());
    cdhRemove(shm);
    haClose();
    return 1;
  }
  if (!cdhBuildOvld(removeStale, &err)) {
    fprintf(stderr, "cdh: overload: %s\n", err.c_str());
    cdhRemoveFailCode(fail);
    cdhRemove(shm);
    haClose();
    return 1;
  }
  printf("READY key=%d size=%lu clusters=%u failcode=%d/%lu ovld=%d/%lu\n", static_cast<int>(shm->shmKey),
         static_cast<unsigned long>(shm->sizeall), shm->mClustCnt, static_cast<int>(fail->shmKey),
         static_cast<unsigned long>(fail->sizeall), static_cast<int>(g_ovldShm->shmKey),
         static_cast<unsigned long>(g_ovldShm->sizeall));
  const int sigFd = signalfd(-1, &set, SFD_CLOEXEC);
  bool stdinOpen = true;

  for (;;) {
    pollfd fds[2] = {{sigFd, POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) {
      std::string line;
      if (!readLine(&line)) {
        stdinOpen = false;  // the input ended: serve on, signals only
      } else if (!line.empty()) {
        printf("%s\n", command(line).c_str());
      }
    }
    if ((fds[0].revents & POLLIN) == 0) continue;
    signalfd_siginfo info;
    if (read(sigFd, &info, sizeof(info)) != static_cast<ssize_t>(sizeof(info))) continue;
    if (info.ssi_signo == SIGHUP) {
      std::vector<CdhRow> again;
      if (!readRows(path, &again, &err)) {
        printf("RELOAD FAIL %s\n", err.c_str());
        continue;
      }
      // Both segments are checked before either changes: a bad row of one
      // refuses the whole file.
      if (!cdhCheckRows(shm, again, &err)) {
        printf("RELOAD FAIL %s\n", err.c_str());
        continue;
      }
      std::string failErr;
      const bool sysOk = cdhApply(shm, again, &err);
      const bool failOk = cdhApplyFailCode(fail, again, &failErr);
      if (sysOk && failOk)
        printf("RELOADED rows=%zu\n", again.size());
      else
        printf("RELOAD FAIL %s\n", (sysOk ? failErr : err).c_str());
      continue;
    }
    if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) break;
  }
  cdhRemoveOvld();
  cdhRemoveFailCode(fail);
  cdhRemove(shm);
  haClose();
  return 0;
}
