// icsm: the IPC system manager stand-in as a process (README.md).
#include <getopt.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BkWorld.h"
#include "CfgSHMMng.h"
#include "IcsmNet.h"
#include "IcsmShm.h"
#include "Standin.h"
#include "Scfg.h"

namespace {

// Both command loops poll g_stop. g_running stays null until the event world is about to run;
// after that the handler also clears the world's running flag.
volatile sig_atomic_t g_stop = 0;
Boolean* g_running = nullptr;

void onSignal(int) {
  g_stop = 1;
  if (g_running != nullptr) *g_running = uFalse;
}

void usage(const char* prog) {
  fprintf(stderr, "usage: %s -f <topology> [-k <store key>] [--shm-only]\n", prog);
}

// The own host: the store's, else the topology's host named as this machine.
bool ownHost(const PlsmTopo& topo, xHostID* host) {
  // The configuration store's host id wins. Only when the store cannot be opened or has no id is
  // the machine name matched against the topology, compared up to the name field's width.
  if (scfgOpen() == scfgRtnSucc && scfgGetMyHostID(host) == scfgRtnSucc) return true;
  char name[256] = {0};
  gethostname(name, sizeof(name) - 1);
  for (const HostInfo& h : topo.mHosts)
    if (strncmp(h.mName, name, sizeof(h.mName)) == 0) {
      *host = h.mID;
      return true;
    }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const char* topoPath = nullptr;
  long storeKey = -1;
  int shmOnly = 0;
  // The long option sets shmOnly directly through the table. getopt_long then returns 0, which
  // case 0 ignores.
  static const option longOpts[] = {{"shm-only", no_argument, &shmOnly, 1}, {nullptr, 0, nullptr, 0}};
  int c;
  while ((c = getopt_long(argc, argv, "f:k:", longOpts, nullptr)) != -1) {
    switch (c) {
      case 0: break;
      case 'f': topoPath = optarg; break;
      // Base 0 accepts 0x hex. A value of 0 or below leaves the default store keys, because the
      // keys are set only when storeKey > 0.
      case 'k': storeKey = strtol(optarg, nullptr, 0); break;
      default: usage(argv[0]); return 2;
    }
  }
  if (topoPath == nullptr) {
    usage(argv[0]);
    return 2;
  }
  // Goes when the process that started it goes (and removes the segment).
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = onSignal;  // no SA_RESTART: a signal ends a waiting read
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // A parent that has already exited leaves the process under pid 1, so the death signal would
  // never come. The process stops at once instead.
  if (getppid() == 1) return 1;

  PlsmTopo topo;
  std::string err;
  if (plsmTopoLoad(topoPath, &topo, &err) != uTrue) {
    fprintf(stderr, "icsm: %s\n", err.c_str());
    return 2;
  }
  // This must come before ownHost, whose scfgOpen then reads the store at these keys (key and
  // key+1).
  if (storeKey > 0) CfgSHMMng::sSetShmKeys(static_cast<key_t>(storeKey), static_cast<key_t>(storeKey + 1));
  xHostID host = 0;
  if (!ownHost(topo, &host)) {
    fprintf(stderr, "icsm: this host is not in the topology\n");
    return 2;
  }
  // The network role: the library's manager entity attaches (and formats)
  // the segment first; the writer below formats it again and fills it.
  BkWorld* world = nullptr;
  IcsmNet* net = nullptr;
  if (shmOnly == 0) {
    signal(SIGPIPE, SIG_IGN);
    BkWorldOpt wopt;
    bkWorldOptSetDefault(bkWorld_Select, &wopt);
    wopt.mIsUseSignalHandler = uFalse;
    if (bkWorldInit(bkWorld_Select, argc, argv, wopt, &world) != bkRtn_SUCCESS) {
      fprintf(stderr, "icsm: no event world\n");
      return 1;
    }
    // No writer exists yet, so the shm pointer starts null. It is attached below before any
    // command is read.
    net = new IcsmNet(world, nullptr);
    if (!net->mIsValid()) {
      fprintf(stderr, "icsm: cannot start the manager entity (topology, segment or port)\n");
      return 1;
    }
  }
  IcsmShm shm(host);
  if (net != nullptr) net->mShm = &shm;
  if (!shm.mIsValid()) {
    fprintf(stderr, "icsm: cannot format the IPC segment (key 0x%x)\n", shm.mView()->mKey);
    return 1;
  }
  if (!shm.mFill(topo, &err)) {
    fprintf(stderr, "icsm: %s\n", err.c_str());
    return 1;
  }
  printf("icsm ready key=%u shmid=%d host=%u pid=%d\n", shm.mView()->mKey, shm.mView()->mShmID, host,
         static_cast<int>(getpid()));
  fflush(stdout);
  if (net != nullptr) {
    bool quit = false;
    // Each line goes to net's commands first, and an empty answer passes it on to the segment
    // writer. "quit" or a signal makes the stop predicate end reading.
    if (standinReadCommands(world,
                            [&](const std::string& cmd) {
                              if (cmd == "quit") {
                                quit = true;
                                return std::string("ok");
                              }
                              std::string a = net->mCommand(cmd);
                              return a.empty() ? shm.mCommand(cmd) : a;
                            },
                            [&] { return quit || g_stop != 0; }) != uTrue) {
      fprintf(stderr, "icsm: cannot read commands\n");
      return 1;
    }
    // A signal ends the loop through the stop flag at the next pass.
    Boolean* running = nullptr;
    // g_running is set only here, so a signal that arrives earlier is seen through g_stop in the
    // stop predicate.
    bkWorldGetRunningFlag(world, &running);
    g_running = running;
    bkWorldRun(world);
    delete net;
    return 0;
  }

  // Without the network role, fgets is interrupted by a signal (EINTR) because SA_RESTART is off.
  // EINTR or end of input ends the loop, and other errors retry. A line longer than 1023 bytes is
  // read as more than one command.
  char line[1024];
  while (g_stop == 0) {
    if (fgets(line, sizeof(line), stdin) == nullptr) {
      if (errno == EINTR || feof(stdin)) break;
      continue;
    }
    std::string cmd(line);
    while (!cmd.empty() && (cmd.back() == '\n' || cmd.back() == '\r')) cmd.pop_back();
    if (cmd == "quit") {
      printf("ok\n");
      fflush(stdout);
      // Returning runs shm's destructor, which removes the segment while mRemoveOnExit is set.
      return 0;
    }
    printf("%s\n", shm.mCommand(cmd).c_str());
    fflush(stdout);
  }
  // Input closed: keep the segment until a signal.
  while (g_stop == 0) pause();
  return 0;
}
