// cdh: the configuration-data process stand-in for the system-parameter,
// failure-code and overload segments (README.md).
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BkWorld.h"
#include "CcCfgApp.h"
#include "CdhDb.h"
#include "CdhLoad.h"
#include "CscfComENUM.h"
#include "CfgSHMMng.h"
#include "Ha.h"
#include "Ipc.h"
#include "Scfg.h"
#include "Standin.h"
#include "XdiConn.h"

namespace {

// The notification of changed system parameters to the CSCF processes;
// its body is one 32-bit B_sysParaType.
constexpr xui32 kNfShmInfo = 0x03950E3E;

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

void usage(const char* prog) {
  fprintf(stderr,
          "usage: %s [-k <store key>] [-f <rows file>] [-r] [-i <LCDH instance>] [--notice <B_sysParaType>] "
          "[--bare] [--provision | --db]\n",
          prog);
}

// Where the rows of the six provisioned tables come from.
bool g_fromDb = false;
// --bare: the file's rows only, for sites that must lack a built-in row.
bool g_bare = false;
// The B_sysParaType of the notice after a reload.
xui32 g_noticeType = sysParaType_all;

// A B_sysParaType by enumerator name or as a 32-bit number (decimal or 0x
// hex; values outside the enumeration are let through for tests of the
// receivers).
bool noticeType(const char* text, xui32* out) {
  int v = 0;
  if (cscfEnumFromStr("B_sysParaType", text, &v) == uTrue) {
    *out = static_cast<xui32>(v);
    return true;
  }
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = strtoull(text, &end, 0);
  if (*text == '\0' || *text == '-' || *end != '\0' || errno != 0 || n > 0xFFFFFFFFull) return false;
  *out = static_cast<xui32>(n);
  return true;
}

// Built-in rows, then the file's (when there is one). From the database:
// the six provisioned tables' rows are those of the database instead.
bool readRows(const std::string& path, std::vector<CdhRow>* rows, std::string* err) {
  std::vector<CdhRow> file;
  if (!path.empty() && !cdhParseFile(path, &file, err)) return false;
  std::vector<CdhRow> all = g_bare ? file : cdhMerge(cdhDefaultRows(), file);
  if (!g_fromDb) {
    *rows = all;
    return true;
  }
  // A connection lost since the last reading is tried once again.
  if (gXdiConn.mDbConn.mConnStatus == 0 && xdiVuvuzureReconnect(uFalse) != xdiRtn_SUCCESS) {
    *err = "database: cannot connect";
    return false;
  }
  std::vector<CdhRow> fromDb;
  if (!cdhDbRows(&fromDb, err)) return false;
  rows->clear();
  for (const CdhRow& r : all) {
    if (!cdhIsDbTable(r.mTbl)) rows->push_back(r);
  }
  rows->insert(rows->end(), fromDb.begin(), fromDb.end());
  return true;
}

// --provision: the six tables created and seeded with the rows (built-in
// and file), then the process ends.
int provision(const std::string& path) {
  std::vector<CdhRow> rows;
  std::string err;
  if (!readRows(path, &rows, &err)) {
    fprintf(stderr, "cdh: %s\n", err.c_str());
    return 2;
  }
  if (!cdhDbConnect(&err)) {
    fprintf(stderr, "cdh: %s\n", err.c_str());
    return 1;
  }
  int inserted = 0;
  const bool ok = cdhDbProvision(rows, &inserted, &err);
  cdhDbDisconnect();
  if (!ok) {
    fprintf(stderr, "cdh: %s (%d rows stored)\n", err.c_str(), inserted);
    return 1;
  }
  printf("PROVISIONED rows=%d\n", inserted);
  return 0;
}

// What the process serves.
struct Cdh {
  std::string mPath;
  T_SysParaShm* mShm = nullptr;
  T_FailCodeShm* mFail = nullptr;
  IpcEntity* mIpc = nullptr;  // with -i only
};
Cdh g_cdh;

// Reads the file again and makes both segments hold exactly its rows;
// prints the outcome. True when applied.
bool reload() {
  std::vector<CdhRow> again;
  std::string err;
  if (!readRows(g_cdh.mPath, &again, &err)) {
    printf("RELOAD FAIL %s\n", err.c_str());
    return false;
  }
  // Both segments are checked before either changes: a bad row of one
  // refuses the whole file.
  if (!cdhCheckRows(g_cdh.mShm, again, &err)) {
    printf("RELOAD FAIL %s\n", err.c_str());
    return false;
  }
  std::string failErr;
  const bool sysOk = cdhApply(g_cdh.mShm, again, &err);
  const bool failOk = cdhApplyFailCode(g_cdh.mFail, again, &failErr);
  if (sysOk && failOk) {
    printf("RELOADED rows=%zu\n", again.size());
    return true;
  }
  printf("RELOAD FAIL %s\n", (sysOk ? failErr : err).c_str());
  return false;
}

// Tells every TORQ instance of this host that the system parameters
// changed, with the type --notice chose (all of them by default: the file
// was applied whole).
void notifyTorq() {
  xBlockID torq = 0;
  xHostID me = 0;
  ScfgBlkInfo info;
  memset(&info, 0, sizeof(info));
  int sent = 0;
  if (scfgGetBlkID("TORQ", &torq) == scfgRtnSucc && scfgGetMyHostID(&me) == scfgRtnSucc &&
      scfgGetBlkInfo("TORQ", &info) == scfgRtnSucc) {
    static IpcMsg msg;
    const xui32 type = g_noticeType;
    for (xui32 inst = 0; inst < info.mMaxInst; ++inst) {
      memcpy(msg.mBody, &type, sizeof(type));
      int rdm = -1;
      if (ipcSend2Phy(kNfShmInfo, sizeof(type), ipcPhAddr(me, torq, inst), &rdm, &msg, 0, g_cdh.mIpc) ==
          ipcRtn_SUCCESS)
        ++sent;
    }
  }
  printf("NFSHMINFO sent=%d\n", sent);
}

void onHup(BkWorld*, BkSensorRdFd* sensor) {
  signalfd_siginfo info;
  int fd = -1;
  bkSensorRdFdGetFd(sensor, &fd);
  if (read(fd, &info, sizeof(info)) != static_cast<ssize_t>(sizeof(info))) return;
  if (reload()) notifyTorq();
}

// Serves on an event world as instance `inst` of block "LCDH": commands on
// standard input, SIGHUP reloads and notifies, SIGTERM or SIGINT end.
int serveWithIpc(BkWorld* world, long inst, int hupFd) {
  char blk[] = "LCDH";
  IpcMsgHandler noRows[] = {{nullptr, 0, nullptr, nullptr}};
  if (ipcInit(world, blk, static_cast<xInstID>(inst), noRows, nullptr, IpcEntityChoice_App, &g_cdh.mIpc) !=
      ipcRtn_SUCCESS) {
    fprintf(stderr, "cdh: cannot join IPC as LCDH/%ld\n", inst);
    return 1;
  }
  BkSensorRdFdOpt hup;
  bkSensorRdFdOptSetDefault(&hup);
  hup.mFd = hupFd;
  hup.mHandleRdFd = onHup;
  BkSensorRdFd* sensor = nullptr;
  if (bkWorldRegister(world, &hup, &sensor) != bkRtn_SUCCESS ||
      standinReadCommands(world, command, [] { return false; }) != uTrue) {
    fprintf(stderr, "cdh: cannot serve on the event world\n");
    return 1;
  }
  bkWorldRun(world);
  ipcTerm(g_cdh.mIpc);
  return 0;
}

// Serves without IPC: commands on standard input, SIGHUP reloads, SIGTERM
// or SIGINT end, all taken from one poll.
void serve(int sigFd) {
  bool stdinOpen = true;
  for (;;) {
    pollfd fds[2] = {{sigFd, POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) {
      std::string line;
      if (!readLine(&line))
        stdinOpen = false;  // the input ended: serve on, signals only
      else if (!line.empty())
        printf("%s\n", command(line).c_str());
    }
    if ((fds[0].revents & POLLIN) == 0) continue;
    signalfd_siginfo info;
    if (read(sigFd, &info, sizeof(info)) != static_cast<ssize_t>(sizeof(info))) continue;
    if (info.ssi_signo == SIGHUP) reload();
    if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  long storeKey = -1, ipcInst = -1;
  bool removeStale = false, provisionOnly = false;
  const option longOpts[] = {{"provision", no_argument, nullptr, 'P'}, {"db", no_argument, nullptr, 'D'},
                             {"bare", no_argument, nullptr, 'B'}, {"notice", required_argument, nullptr, 'N'},
                             {nullptr, 0, nullptr, 0}};
  int c;
  while ((c = getopt_long(argc, argv, "k:f:ri:", longOpts, nullptr)) != -1) {
    switch (c) {
      case 'P': provisionOnly = true; break;
      case 'D': g_fromDb = true; break;
      case 'B': g_bare = true; break;
      case 'N':
        if (!noticeType(optarg, &g_noticeType)) {
          fprintf(stderr, "cdh: not a B_sysParaType: %s\n", optarg);
          usage(argv[0]);
          return 2;
        }
        break;
      case 'k': storeKey = strtol(optarg, nullptr, 0); break;
      case 'f': g_cdh.mPath = optarg; break;
      case 'r': removeStale = true; break;
      case 'i': ipcInst = strtol(optarg, nullptr, 10); break;
      default: usage(argv[0]); return 2;
    }
  }
  if (ipcInst > 253 || (provisionOnly && g_fromDb)) {
    usage(argv[0]);
    return 2;
  }
  // Signals are taken from a signalfd: all three without IPC; with IPC only
  // SIGHUP (the event world ends on SIGTERM and SIGINT).
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGHUP);
  if (ipcInst < 0) {
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
  }
  sigprocmask(SIG_BLOCK, &set, nullptr);
  BkWorld* world = nullptr;
  if (ipcInst >= 0) {
    world = standinWorld(argc, argv, storeKey);  // also: ends with its parent
    if (world == nullptr) return 1;
  } else {
    // Goes when the process that started it goes (and removes the segments).
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1) return 1;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);

  if (storeKey > 0) CfgSHMMng::sSetShmKeys(static_cast<key_t>(storeKey), static_cast<key_t>(storeKey + 1));
  if (scfgOpen() != scfgRtnSucc) {
    fprintf(stderr, "cdh: cannot attach the configuration store\n");
    return 1;
  }
  if (g_cdh.mPath.empty()) {
    char value[64] = {0};
    ccGetValFromSysParam("CDH_ROWS_FILE", value, "");
    g_cdh.mPath = value;
  }
  if (provisionOnly) return provision(g_cdh.mPath);
  std::string err;
  if (g_fromDb && !cdhDbConnect(&err)) {
    fprintf(stderr, "cdh: %s\n", err.c_str());
    return 1;
  }
  std::vector<CdhRow> rows;
  if (!readRows(g_cdh.mPath, &rows, &err)) {
    fprintf(stderr, "cdh: %s\n", err.c_str());
    if (g_fromDb) cdhDbDisconnect();
    return 2;
  }
  if (haOpen() != haRtn_SUCCESS) {
    fprintf(stderr, "cdh: cannot open the HA segment\n");
    return 1;
  }
  int rc = 1;
  if (!cdhBuild(removeStale, rows, &g_cdh.mShm, &err)) {
    fprintf(stderr, "cdh: %s\n", err.c_str());
  } else if (!cdhBuildFailCode(removeStale, rows, &g_cdh.mFail, &err)) {
    fprintf(stderr, "cdh: failure codes: %s\n", err.c_str());
  } else if (!cdhBuildOvld(removeStale, &err)) {
    fprintf(stderr, "cdh: overload: %s\n", err.c_str());
  } else {
    printf("READY key=%d size=%lu clusters=%u failcode=%d/%lu ovld=%d/%lu\n", static_cast<int>(g_cdh.mShm->shmKey),
           static_cast<unsigned long>(g_cdh.mShm->sizeall), g_cdh.mShm->mClustCnt,
           static_cast<int>(g_cdh.mFail->shmKey), static_cast<unsigned long>(g_cdh.mFail->sizeall),
           static_cast<int>(g_ovldShm->shmKey), static_cast<unsigned long>(g_ovldShm->sizeall));
    const int sigFd = signalfd(-1, &set, SFD_CLOEXEC);
    if (ipcInst >= 0) {
      rc = serveWithIpc(world, ipcInst, sigFd);
    } else {
      serve(sigFd);
      rc = 0;
    }
  }
  cdhRemoveOvld();
  cdhRemoveFailCode(g_cdh.mFail);
  cdhRemove(g_cdh.mShm);
  haClose();
  if (g_fromDb) cdhDbDisconnect();
  return rc;
}
