// The stand-ins' command loop (see Standin.h).
#include "Standin.h"

#include <unistd.h>

#include <cstdio>

namespace {

struct Loop {
  std::function<std::string(const std::string&)> mCommand;
  std::function<bool()> mQuit;
  std::string mPending;
  Boolean* mRunning = nullptr;
};
Loop g_loop;

void onStdin(BkWorld* world, BkSensorRdFd* sensor) {
  (void)world;
  char buf[4096];
  ssize_t n = read(STDIN_FILENO, buf, sizeof(buf));
  if (n <= 0) {
    // No more commands; keep serving until a signal ends the process.
    bkSensorRdFdDisable(sensor);
    return;
  }
  g_loop.mPending.append(buf, static_cast<size_t>(n));
  size_t nl;
  while ((nl = g_loop.mPending.find('\n')) != std::string::npos) {
    std::string line = g_loop.mPending.substr(0, nl);
    g_loop.mPending.erase(0, nl + 1);
    printf("%s\n", g_loop.mCommand(line).c_str());
    fflush(stdout);
    if (g_loop.mQuit() && g_loop.mRunning != nullptr) *g_loop.mRunning = uFalse;
  }
}

}  // namespace

Boolean standinReadCommands(BkWorld* world, std::function<std::string(const std::string&)> command,
                            std::function<bool()> quit) {
  g_loop.mCommand = std::move(command);
  g_loop.mQuit = std::move(quit);
  if (bkWorldGetRunningFlag(world, &g_loop.mRunning) != bkRtn_SUCCESS) return uFalse;
  BkSensorRdFdOpt in;
  bkSensorRdFdOptSetDefault(&in);
  in.mFd = STDIN_FILENO;
  in.mHandleRdFd = onStdin;
  BkSensorRdFd* sensor = nullptr;
  return bkWorldRegister(world, &in, &sensor) == bkRtn_SUCCESS ? uTrue : uFalse;
}
