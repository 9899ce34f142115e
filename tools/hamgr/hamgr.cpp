// hamgr: the HA manager stand-in as a process (README.md).
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BkWorld.h"
#include "CfgSHMMng.h"
#include "HamgrServer.h"
#include "Standin.h"

namespace {

Boolean* g_running = nullptr;
int g_stopPipe[2] = {-1, -1};

void usage(const char* prog) {
  fprintf(stderr, "usage: %s [-k <store key>] [-p <port>] [-m [<mate address>:]<port>]\n", prog);
}

// SIGTERM and SIGINT end the world's loop through a pipe, so that the
// segment is removed on the way out.
void onSignal(int) {
  char c = 's';
  ssize_t n = write(g_stopPipe[1], &c, 1);
  (void)n;
}

void onStop(BkWorld* world, BkSensorRdFd* sensor) {
  (void)world;
  (void)sensor;
  if (g_running != nullptr) *g_running = uFalse;
}

bool watch(BkWorld* world, int fd, BkSensorHandleRdFd fn) {
  BkSensorRdFdOpt opt;
  bkSensorRdFdOptSetDefault(&opt);
  opt.mFd = fd;
  opt.mHandleRdFd = fn;
  BkSensorRdFd* sensor = nullptr;
  return bkWorldRegister(world, &opt, &sensor) == bkRtn_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  long storeKey = -1;
  long portArg = 0;
  std::string mateHost;
  long matePort = 0;
  int c;
  while ((c = getopt(argc, argv, "k:p:m:")) != -1) {
    switch (c) {
      case 'k': storeKey = strtol(optarg, nullptr, 0); break;
      case 'p': portArg = strtol(optarg, nullptr, 10); break;
      case 'm': {
        // "address:port", or a port alone: the mate on this one's loopback name.
        const char* colon = strrchr(optarg, ':');
        if (colon == optarg) {
          usage(argv[0]);
          return 2;
        }
        if (colon != nullptr) mateHost.assign(optarg, static_cast<size_t>(colon - optarg));
        matePort = strtol(colon != nullptr ? colon + 1 : optarg, nullptr, 10);
        if (matePort <= 0 || matePort > 65535) {
          usage(argv[0]);
          return 2;
        }
        break;
      }
      default: usage(argv[0]); return 2;
    }
  }
  if (portArg < 0 || portArg > 65535) {
    usage(argv[0]);
    return 2;
  }
  // Goes when the process that started it goes (and removes the segment).
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  signal(SIGPIPE, SIG_IGN);
  if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = onSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  if (getppid() == 1) return 1;  // the parent went before the death signal was armed

  if (storeKey > 0) CfgSHMMng::sSetShmKeys(static_cast<key_t>(storeKey), static_cast<key_t>(storeKey + 1));

  BkWorldOpt opt;
  bkWorldOptSetDefault(bkWorld_Select, &opt);
  opt.mIsUseSignalHandler = uFalse;
  BkWorld* world = nullptr;
  if (bkWorldInit(bkWorld_Select, argc, argv, opt, &world) != bkRtn_SUCCESS) {
    fprintf(stderr, "hamgr: no event world\n");
    return 1;
  }

  {
    HamgrServer server(world);
    std::string err;
    if (server.mLoad(&err) != uTrue) {
      fprintf(stderr, "hamgr: %s\n", err.c_str());
      return 2;
    }
    if (server.mListen(static_cast<xui16>(portArg), &err) != uTrue) {
      fprintf(stderr, "hamgr: %s\n", err.c_str());
      return 1;
    }
    if (matePort != 0 && server.mStartPair(mateHost.c_str(), static_cast<xui16>(matePort), &err) != uTrue) {
      fprintf(stderr, "hamgr: %s\n", err.c_str());
      return 1;
    }
    if (standinReadCommands(world, [&](const std::string& line) { return server.mCommand(line); },
                            [&] { return server.mQuit == uTrue; }) != uTrue ||
        !watch(world, g_stopPipe[0], onStop)) {
      fprintf(stderr, "hamgr: cannot read commands\n");
      return 1;
    }
    bkWorldGetRunningFlag(world, &g_running);
    // The ready line comes first; every line after it goes out as it comes.
    printf("hamgr ready key=%d port=%u ipv=%s\n", static_cast<int>(server.mKey), server.mPort,
           server.mMode == bkIPvModeV6 ? "6" : "4");
    fflush(stdout);
    server.mOut = stdout;
    bkWorldRun(world);
  }
  return 0;
}
