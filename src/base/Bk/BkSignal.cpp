// Signal policy of the process world: clean exit on hang-up and interrupt,
// stack dump and core on crash signals, broken pipe logged once, signal
// sensors run from the handler; holding of the eight held signals; teardown.
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "BkPoll.h"
#include "BkWorldPriv.h"
#include "ULog.h"

using namespace bkworld;

// Path of the external tool that collectStacks runs with this process id as its only argument; a
// null value is replaced by an empty path before the access check.
const char* g_BkStackToolPath = "/usr/bin/pstack";
// File that sMakeCore appends the timestamped stack text to, opened through uLogFileOpen with the
// BK_CRITLOG_MAX_SIZE limit.
const char* g_BkCritLogPath = "/tmp/XCRITLOG";

namespace {

// Blocked and unblocked in this order.
const int s_heldSignals[8] = {SIGHUP, SIGINT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGCHLD, SIGIO};

// Maps a raw signal number to its short name for log lines; numbers the switch does not list, such
// as 16, 20, 25 or anything above 31, give UNKNOWN.
const char* sigName(int sig) {
  switch (sig) {
    case 1: return "HUP";
    case 2: return "INT";
    case 3: return "QUIT";
    case 4: return "ILL";
    case 5: return "TRAP";
    case 6: return "ABRT";
    case 7: return "BUS";
    case 8: return "FPE";
    case 9: return "KILL";
    case 10: return "USR1";
    case 11: return "SEGV";
    case 12: return "USR2";
    case 13: return "PIPE";
    case 14: return "ALRM";
    case 15: return "TERM";
    case 17: return "CHLD";
    case 18: return "CONT";
    case 19: return "STOP";
    case 21: return "TTIN";
    case 22: return "TTOU";
    case 23: return "URG";
    case 24: return "XCPU";
    case 26: return "VTALRM";
    case 27: return "PROF";
    case 28: return "WINCH";
    case 29: return "IO";
    case 30: return "PWR";
    case 31: return "SYS";
    default: return "UNKNOWN";
  }
}

// Size of the static buffer in sMakeCore that holds the collected stack text, including its
// terminator.
constexpr size_t DUMP_TEXT_SIZE = 2048;

// Runs the stack tool for this process and collects its output, bounded to
// the text buffer. false (logged) when the tool cannot be run.
bool collectStacks(char* text, size_t textSize, char* cmd, size_t cmdSize) {
  const char* path = g_BkStackToolPath != nullptr ? g_BkStackToolPath : "";
  // The tool must be readable before popen is tried; ENOENT is logged as a missing file, any other
  // errno with its number, and in both cases no command is run.
  if (access(path, R_OK) != 0) {
    int e = errno;
    if (e == ENOENT)
      ULOG(L_CRIT, APP, SRC, "BkWorld::sMakeCore [%s] file not find", path);
    else
      ULOG(L_CRIT, APP, SRC, "BkWorld::sMakeCore [%s] file access error %d", path, e);
    return false;
  }
  // The command is the path, a space and the pid, bounded by cmdSize; sMakeCore logs this same
  // text after a successful run.
  snprintf(cmd, cmdSize, "%s %d", path, static_cast<int>(getpid()));
  FILE* fp = popen(cmd, "r");
  if (fp == nullptr) {
    ULOG(L_CRIT, APP, SRC, "BkWorld::sMakeCore not available [%s]", cmd);
    return false;
  }
  // Starts as an empty string so that a tool with no output still yields a valid, terminated text.
  text[0] = '\0';
  size_t used = 0;
  char line[256];
  // Each output line is indented by nine spaces; fgets splits lines longer than 255 characters
  // into several pieces, and each piece is indented on its own.
  while (fgets(line, sizeof(line), fp) != nullptr) {
    if (used + 1 >= textSize) continue;  // keep reading so the tool is not blocked
    // snprintf returns the untruncated length, so n can exceed the space that is left.
    int n = snprintf(text + used, textSize - used, "         %s", line);
    if (n < 0) continue;
    used += static_cast<size_t>(n);
    // Clamp after truncation: with textSize 2048 and used 2040, a 20-character line gives n 29 and
    // used 2069, which is set to 2047, the index of the terminator snprintf wrote; the next line
    // then only hits the skip above.
    if (used >= textSize) used = textSize - 1;
  }
  // pclose waits for the tool to exit, but its status is not checked, so true means the tool was
  // started, not that it succeeded.
  pclose(fp);
  return true;
}

}  // namespace

// Writes the name into the caller's buffer, or into one shared static buffer when buf is null, so
// null callers overwrite each other's result; each handler in this file passes its own stack
// buffer.
char* bkSig2Str(int sig, BkSigText* buf) {
  static BkSigText s_buf;
  char* out = (buf != nullptr ? buf : &s_buf)->mText;
  snprintf(out, BkSigText::SIZE, "%s", sigName(sig));
  return out;
}

// Installs this file's policy for one signal number; numbers not listed, such as those above 31
// that sInstallSignalPolicy passes, only get a debug log and keep their current disposition.
void BkWorld::sUseDefaultSignalHandler(int sig) {
  switch (sig) {
    case SIGHUP:
    case SIGINT:
    case SIGKILL:  // refused by the system; the refusal is ignored
      // Hang-up and interrupt run sDoCleanUp, which calls the read and write sensors' clean hooks
      // and then exits with status 0.
      signal(sig, BkWorld::sDoCleanUp);
      break;
    case SIGQUIT:
    case SIGILL:
    case SIGABRT:
    case SIGBUS:
    case SIGFPE:
    case SIGSEGV:
    case SIGSYS:
      // Crash signals run sMakeCore, which dumps stacks and then re-delivers the signal with its
      // default action, which for these signals ends the process with a core dump.
      signal(sig, BkWorld::sMakeCore);
      break;
    case SIGPIPE:
      // Broken pipe runs sDoIgnore, which logs it once and switches the signal to SIG_IGN, so
      // later broken pipes are dropped silently.
      signal(sig, BkWorld::sDoIgnore);
      break;
    case SIGTRAP:
    case SIGALRM:
    case SIGTERM:
    case SIGCHLD:
    case SIGCONT:
    case SIGSTOP:  // refused by the system; the refusal is ignored
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGURG:
    case SIGXCPU:
    case SIGXFSZ:
    case SIGVTALRM:
    case SIGWINCH:
    case SIGIO:
    case SIGPWR:
      signal(sig, SIG_DFL);
      break;
    default:
      ULOG(L_DEB0, LIBBK, SRC, "BkWorld::useDefaultSignalHandler Unregister signal(%d)", sig);
      break;
  }
}

void BkWorld::sInstallSignalPolicy() {
  // Diagnostic only, when the minimum level and LIBBK are both enabled: logs the first word of a
  // full signal set and the current SIGSEGV action before any disposition is changed.
  if ((g_logLev & L_MIN) && (g_procMask & LIBBK)) {
    sigset_t full;
    sigfillset(&full);
    unsigned long firstWord = 0;
    memcpy(&firstWord, &full, sizeof(firstWord));
    ULOG(L_MIN, LIBBK, SRC, "SYSTEM DEF sa.sa_mask=0x%x", static_cast<unsigned>(firstWord));
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sigaction(SIGSEGV, nullptr, &sa);
    unsigned long maskWord = 0;
    memcpy(&maskWord, &sa.sa_mask, sizeof(maskWord));
    ULOG(L_MIN, LIBBK, SRC,
         "sa.sa_handler()=0x%x sa.sa_sigaction()=0x%x sa.sa_mask=0x%x sa.sa_flags=0x%x",
         hx(reinterpret_cast<void*>(sa.sa_handler)), hx(reinterpret_cast<void*>(sa.sa_sigaction)),
         static_cast<unsigned>(maskWord), static_cast<unsigned>(sa.sa_flags));
  }
  // Passes every number from 1 to 64 through sUseDefaultSignalHandler; only the listed ones are
  // changed.
  for (int sig = 1; sig <= 64; ++sig) sUseDefaultSignalHandler(sig);
  // Holding and then releasing restores the mask that sHoldSignals saved, so the mask ends as it
  // was on entry; if signals were already held, sHoldSignals returns uFalse and sReleaseSignals
  // ends that earlier hold.
  sHoldSignals();
  sReleaseSignals();
}

void BkWorld::sDoCleanUp(int sig) {
  BkSigText nameText;
  const char* name = bkSig2Str(sig, &nameText);
  ULOG(L_CRIT, APP, SRC, "BkWorld::sDoCleanUp Caught Signal %s=%d", name, sig);
  // Without a world object the handler just returns, so the process keeps running after the
  // hang-up or interrupt.
  BkWorld* w = g_World;
  if (w == nullptr) {
    ULOG(L_CRIT, APP, SRC, "BkWorld::sDoCleanUp Caught Signal %s=%d. no world object", name, sig);
    return;
  }
  // Priorities 0 and 1 in turn, with all read sensors before any write sensor; a null array is
  // skipped, as are empty slots and sensors without a clean hook.
  for (int p = 0; p < 2; ++p) {
    for (xui32 i = 0; w->sRdFdArray[p] != nullptr && i < w->sRdFdArray[p]->mMaxEleId; ++i) {
      BkSensorRdFd* s = slotObj(w->sRdFdArray[p], i);
      if (s != nullptr && s->mHandleCleanRdFd != nullptr) s->mHandleCleanRdFd(w, s);
    }
  }
  for (int p = 0; p < 2; ++p) {
    for (xui32 i = 0; w->sWrFdArray[p] != nullptr && i < w->sWrFdArray[p]->mMaxEleId; ++i) {
      BkSensorWrFd* s = slotObj(w->sWrFdArray[p], i);
      if (s != nullptr && s->mHandleCleanWrFd != nullptr) s->mHandleCleanWrFd(w, s);
    }
  }
  // exit runs atexit handlers and flushes stdio; the status is 0 even though a signal ended the
  // run.
  exit(0);
}

void BkWorld::sMakeCore(int sig) {
  BkSigText nameText;
  const char* name = bkSig2Str(sig, &nameText);
  ULOG(L_CRIT, APP, SRC, "BkWorld::sMakeCore Caught Signal %s=%d", name, sig);
  // Without a world no stacks are collected, but the signal is still re-sent below.
  if (g_World == nullptr) {
    ULOG(L_CRIT, APP, SRC, "BkWorld::sMakeCore Caught Signal %s=%d. no world object", name, sig);
  } else {
    // Static, so the 2048-byte buffer does not occupy the handler's stack.
    static char text[DUMP_TEXT_SIZE];
    char cmd[300];
    if (collectStacks(text, sizeof(text), cmd, sizeof(cmd))) {
      ULOG(L_CRIT, APP, SRC, "BkWorld::sMakeCore available [%s]", cmd);
      ULOG(L_CRIT, APP, SRC, "\n%s", text);
      timeval now;
      // Builds the crit log header as month and day, underscore, hh:mm:ss, then microseconds
      // padded to six digits (tv_usec 123 gives 000123), followed by the stack text on the next
      // line.
      gettimeofday(&now, nullptr);
      time_t sec = now.tv_sec;
      struct tm lt;
      memset(&lt, 0, sizeof(lt));
      localtime_r(&sec, &lt);
      char usec[16];
      snprintf(usec, sizeof(usec), "%06ld", static_cast<long>(now.tv_usec));
      const char* path = g_BkCritLogPath != nullptr ? g_BkCritLogPath : "";
      FILE* fp = uLogFileOpen(path, BK_CRITLOG_MAX_SIZE);
      // A failed open is only logged; the null pointer is still passed to uLogFileClose below.
      if (fp == nullptr) {
        ULOG(L_CRIT, APP, SRC, "BkWorld::sMakeCore file access error [%s]", path);
      } else {
        fprintf(fp, "%02d%02d_%02d:%02d:%02d.%s\n%s\n", lt.tm_mon + 1, lt.tm_mday, lt.tm_hour,
                lt.tm_min, lt.tm_sec, usec, text);
      }
      uLogFileClose(fp);
    }
  }
  ULOG(L_CRIT, APP, SRC, "BkWorld::sMakeCore set SIG_DFL for Signal %s=%d", name, sig);
  // The default action is restored first, so the re-sent signal is not caught by this handler
  // again.
  signal(sig, SIG_DFL);
  char killCmd[64];
  snprintf(killCmd, sizeof(killCmd), "kill -%d %d", sig, static_cast<int>(getpid()));
  // The shell's kill sends the signal to this pid; a non-zero status covers both a shell that
  // could not start and a kill that failed.
  int rc = system(killCmd);
  // Without a shell the signal must still end the process with its default
  // action: send it directly. It stays pending until this handler returns.
  if (rc != 0) raise(sig);
}

void BkWorld::sDoIgnore(int sig) {
  BkSigText nameText;
  const char* name = bkSig2Str(sig, &nameText);
  ULOG(L_CRIT, APP, SRC, "BkWorld::sDoIgnore Caught Signal %s=%d", name, sig);
  signal(sig, SIG_IGN);
}

// Runs every registered signal sensor whose mSignal matches, in slot order, so several sensors on
// one number all run; afterwards it sets sIsInvokedSig and sInvokedSigId even when no sensor
// matched, and a later signal overwrites the id.
void BkWorld::sHandleSignal(int sig) {
  BkWorld* w = g_World;
  if (w == nullptr) {
    BkSigText nameText;
    const char* name = bkSig2Str(sig, &nameText);
    ULOG(L_CRIT, APP, SRC, "BkWorld::sHandleSignal Caught Signal %s=%d. no world object", name, sig);
    return;
  }
  for (xui32 i = 0; w->sSigArray != nullptr && i < w->sSigArray->mMaxEleId; ++i) {
    BkSensorSig* s = slotObj(w->sSigArray, i);
    if (s == nullptr || s->mSignal != sig) continue;
    if ((g_logLev & L_INFO) && (g_procMask & LIBBK)) {
      ULOG(L_INFO, LIBBK, SRC, "SIG[%x] Inv[%d]", hx(s), static_cast<int>(w->sInvNum));
      // sInvNum only advances while info logging for LIBBK is on, so it is not a full count of
      // invocations.
      ++w->sInvNum;
    }
    if (s->mHandleSig != nullptr) s->mHandleSig(w, s);
  }
  w->sIsInvokedSig = uTrue;
  w->sInvokedSigId = sig;
}

// Blocks the eight held signals and saves the previous mask in sSigMask; a call while already
// holding returns uFalse without touching the saved mask, so nested holds are not counted.
Boolean BkWorld::sHoldSignals() {
  if (sHoldingSignals == uTrue) return uFalse;
  sigset_t set;
  sigemptyset(&set);
  for (int sig : s_heldSignals) sigaddset(&set, sig);
  // A failed sigprocmask is only logged; the holding flag is still set.
  if (sigprocmask(SIG_BLOCK, &set, &sSigMask) != 0) ULOG(L_CRIT, APP, SRC, "sigblock fail");
  sHoldingSignals = uTrue;
  return uTrue;
}

Boolean BkWorld::sReleaseSignals() {
  if (sHoldingSignals != uTrue) return uFalse;
  sigset_t set;
  sigemptyset(&set);
  for (int sig : s_heldSignals) sigaddset(&set, sig);
  if (sigprocmask(SIG_UNBLOCK, &set, nullptr) != 0) ULOG(L_CRIT, APP, SRC, "sigunblock fail");
  // Restoring the saved mask after the unblock keeps blocked any of the eight that were already
  // blocked before sHoldSignals; pending ones are delivered once they are unblocked.
  if (sigprocmask(SIG_SETMASK, &sSigMask, nullptr) != 0)
    ULOG(L_CRIT, APP, SRC, "sigsetmask old-sigmaks fail");
  sHoldingSignals = uFalse;
  return uTrue;
}

// Deletes each container in turn (timers, read sets, write sets, write-enable sets, signal set,
// then both poll objects) and nulls its pointer, so a second call deletes only null pointers,
// which does nothing.
void BkWorld::cleanUp() {
  delete sTimerArray;
  sTimerArray = nullptr;
  for (int p = 0; p < 2; ++p) {
    delete sRdFdArray[p];
    sRdFdArray[p] = nullptr;
  }
  for (int p = 0; p < 2; ++p) {
    delete sWrFdArray[p];
    sWrFdArray[p] = nullptr;
  }
  for (int p = 0; p < 2; ++p) {
    delete sWrFdEnableArray[p];
    sWrFdEnableArray[p] = nullptr;
  }
  delete sSigArray;
  sSigArray = nullptr;
  delete sSensorDevPoll;
  sSensorDevPoll = nullptr;
  delete sSensorPoll;
  sSensorPoll = nullptr;
}

// Releases the containers as above and then exits with the caller's code.
void BkWorld::cleanUp(int exitCode) {
  cleanUp();
  exit(exitCode);
}
