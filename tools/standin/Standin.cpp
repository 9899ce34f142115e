// The stand-ins' command loop (see Standin.h).
#include "Standin.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CfgSHMMng.h"

namespace {

struct Loop {
  std::function<std::string(const std::string&)> mCommand;
  std::function<bool()> mQuit;
  std::string mPending;
  Boolean* mRunning = nullptr;
};
Loop g_loop;

// Called by the world when standard input is readable. One read can carry part of a line or
// several lines. A line is run only once its newline has arrived, so a partial line left at the
// end of the input is never run.
void onStdin(BkWorld* world, BkSensorRdFd* sensor) {
  (void)world;
  char buf[4096];
  ssize_t n = read(STDIN_FILENO, buf, sizeof(buf));
  if (n <= 0) {
    // No more commands; keep serving until a signal ends the process.
    bkSensorRdFdDisable(sensor);
    return;
  }
  // Pending bytes collect across reads: "pi" in one read and "ng\n" in the next make the single
  // line "ping".
  g_loop.mPending.append(buf, static_cast<size_t>(n));
  size_t nl;
  // Every complete line in the buffer is answered in order, one answer line each, flushed at once
  // so a test reading the pipe is not left waiting.
  while ((nl = g_loop.mPending.find('\n')) != std::string::npos) {
    std::string line = g_loop.mPending.substr(0, nl);
    g_loop.mPending.erase(0, nl + 1);
    printf("%s\n", g_loop.mCommand(line).c_str());
    fflush(stdout);
    // quit is checked after each line, so lines that came after "quit" in the same read are still
    // answered before the loop stops.
    if (g_loop.mQuit() && g_loop.mRunning != nullptr) *g_loop.mRunning = uFalse;
  }
}

// Set by standinWorld before any command loop exists, so SIGTERM and SIGINT can end the world even
// when commands are never read. The handler only writes through this pointer, and does nothing
// while it is still null.
Boolean* g_worldRunning = nullptr;

void onEndSignal(int) {
  if (g_worldRunning != nullptr) *g_worldRunning = uFalse;
}

}  // namespace

BkWorld* standinWorld(int argc, char** argv, long storeKey) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  signal(SIGPIPE, SIG_IGN);
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  // The flags are zeroed by the memset above, so SA_RESTART is not set for these handlers.
  sa.sa_handler = onEndSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  if (getppid() == 1) return nullptr;  // the parent went before the death signal was armed
  // Two store keys are set: storeKey and storeKey + 1. With 0 or less the store keeps its default
  // keys.
  if (storeKey > 0) CfgSHMMng::sSetShmKeys(static_cast<key_t>(storeKey), static_cast<key_t>(storeKey + 1));
  BkWorldOpt opt;
  bkWorldOptSetDefault(bkWorld_Select, &opt);
  // The library's own signal handling is turned off so that the SIGTERM and SIGINT handlers
  // installed above stay in place.
  opt.mIsUseSignalHandler = uFalse;
  BkWorld* world = nullptr;
  if (bkWorldInit(bkWorld_Select, argc, argv, opt, &world) != bkRtn_SUCCESS) return nullptr;
  if (bkWorldGetRunningFlag(world, &g_worldRunning) != bkRtn_SUCCESS) return nullptr;
  return world;
}

Boolean standinReadCommands(BkWorld* world, std::function<std::string(const std::string&)> command,
                            std::function<bool()> quit) {
  // The callbacks are kept in the global loop because onStdin gets only the world and the sensor.
  // A second call replaces the first loop's callbacks.
  g_loop.mCommand = std::move(command);
  g_loop.mQuit = std::move(quit);
  if (bkWorldGetRunningFlag(world, &g_loop.mRunning) != bkRtn_SUCCESS) return uFalse;
  BkSensorRdFdOpt in;
  bkSensorRdFdOptSetDefault(&in);
  in.mFd = STDIN_FILENO;
  in.mHandleRdFd = onStdin;
  BkSensorRdFd* sensor = nullptr;
  // The sensor pointer is not kept here, because onStdin receives it and disables it itself at the
  // end of input.
  return bkWorldRegister(world, &in, &sensor) == bkRtn_SUCCESS ? uTrue : uFalse;
}

namespace {
bool g_holdLines = false;
std::vector<std::string> g_heldLines;
}  // namespace

void standinSay(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list again;
  va_copy(again, ap);
  // The first vsnprintf only measures the text; the va_copy is needed because that call consumes
  // ap. For example "%s ready" with "x" gives n = 7, and the second call writes 7 characters plus
  // the NUL into the string's terminator slot.
  const int n = vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) vsnprintf(&line[0], line.size() + 1, fmt, again);
  va_end(again);
  if (g_holdLines) {
    g_heldLines.push_back(line);
    return;
  }
  printf("%s\n", line.c_str());
  fflush(stdout);
}

// Holding again keeps lines already held. Releasing prints the held lines in the order they were
// said, then empties the list.
void standinHoldLines(bool hold) {
  g_holdLines = hold;
  if (hold) return;
  for (const std::string& line : g_heldLines) printf("%s\n", line.c_str());
  g_heldLines.clear();
  fflush(stdout);
}

std::string standinHex(const uint8_t* p, size_t n) {
  static const char d[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

// Each pair of characters is parsed on its own, and the parse must use both of them: "0a" gives
// byte 10, while "1g" stops after one character and fails. An empty string succeeds and leaves
// *out empty.
bool standinUnhex(const std::string& h, std::string* out) {
  if (h.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < h.size(); i += 2) {
    char b[3] = {h[i], h[i + 1], 0};
    char* end = nullptr;
    long v = strtol(b, &end, 16);
    if (end != b + 2) return false;
    out->push_back(static_cast<char>(v));
  }
  return true;
}
