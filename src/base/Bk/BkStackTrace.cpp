// Stack dumps of the live process through gdb or dbx, copied into the log.
#include "BkStackTrace.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Source tag passed to every ULOG call in this file.
constexpr const char* SRC = "BkWorld";

// Characters that a path may hold when it goes into a shell command line
// unquoted: anything else could split the command or be interpreted by it.
bool isShellSafe(const char* s) {
  for (; *s != '\0'; ++s) {
    unsigned char c = static_cast<unsigned char>(*s);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) continue;
    // c is never 0 here, since the loop stops at the terminator, so strchr cannot match the
    // terminator of the allowed set.
    if (strchr("/._-+,=@%:", c) != nullptr) continue;
    return false;
  }
  return true;
}

// Creates a fresh temporary file that is neither an existing file nor a
// link planted under the predictable name. -1 when it cannot be had.
int createTempFile(const char* path, mode_t mode) {
  // At most two opens: O_EXCL fails with EEXIST on any existing name, O_NOFOLLOW refuses a final
  // link, and O_CLOEXEC keeps the descriptor out of the shell started by system; a second EEXIST
  // ends the loop with -1.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
    // A leftover of an earlier dump of a process with the same id: remove the
    // name itself (never what a link points to) and try once more.
    if (unlink(path) != 0) return -1;
  }
  return -1;
}

// Writes until all bytes are out, retrying on EINTR and resuming after partial writes; any other
// error returns false with errno set, and a zero length returns true at once.
bool writeAll(int fd, const char* text, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, text, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

// Builds an absolute path to the executable: argv[0] is kept as is when it starts with '/',
// otherwise it is prefixed with the working directory, so cwd /opt/app and bin/srv give
// /opt/app/bin/srv; on any failure the name stays empty.
BkStackTrace::BkStackTrace(int argc, char** argv) {
  mExecutableFileName[0] = '\0';
  if (argc <= 0 || argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') return;
  const char* arg0 = argv[0];
  if (arg0[0] == '/') {
    size_t len = strlen(arg0);
    // An absolute name that does not fit the buffer leaves the name empty.
    if (len < sizeof(mExecutableFileName)) memcpy(mExecutableFileName, arg0, len + 1);
    return;
  }
  char cwd[256];
  // A working directory longer than the 256-byte buffer makes getcwd fail and leaves the name
  // empty.
  if (getcwd(cwd, sizeof(cwd)) == nullptr) return;
  // A path that does not fit is refused rather than cut to another file's name.
  if (strlen(cwd) + 1 + strlen(arg0) >= sizeof(mExecutableFileName)) return;
  size_t cwdLen = strlen(cwd);
  memcpy(mExecutableFileName, cwd, cwdLen);
  mExecutableFileName[cwdLen] = '/';
  memcpy(mExecutableFileName + cwdLen + 1, arg0, strlen(arg0) + 1);
}

// Deletes the object and returns null when no path could be built, so a returned object always has
// a non-empty executable name.
BkStackTrace* BkStackTrace::create(int argc, char** argv) {
  BkStackTrace* t = new BkStackTrace(argc, argv);
  if (t->mExecutableFileName[0] == '\0') {
    delete t;
    return nullptr;
  }
  ULOG(L_CRIT, APP, SRC, "BkStackTrace::create: initialize OK! exec[%s]", t->mExecutableFileName);
  return t;
}

// A failed chmod is only logged; callers ignore the result.
Boolean BkStackTrace::chmodFile(const char* file, mode_t mode) {
  if (chmod(file, mode) != 0) {
    int e = errno;
    ULOG(L_CRIT, APP, SRC, "chmodFile: chmod file(%s) fail. err=%d(%s)", file, e, strerror(e));
    return uFalse;
  }
  return uTrue;
}

Boolean BkStackTrace::deleteFile(const char* file) {
  if (file == nullptr) return uFalse;
  // A file that is already gone counts as success, so cleanup after a partial run does not log an
  // error.
  if (unlink(file) != 0 && errno != ENOENT) {
    int e = errno;
    ULOG(L_CRIT, APP, SRC, "deleteFile: rm: file(%s) fail. err=%d(%s)", file, e, strerror(e));
    return uFalse;
  }
  return uTrue;
}

// Copies each line of the debugger output into the log at critical level with its newline removed;
// lines longer than 1023 characters arrive as several log entries.
Boolean BkStackTrace::dumpLogFromLogFile(const char* logfile) {
  FILE* fp = fopen(logfile, "r");
  if (fp == nullptr) {
    int e = errno;
    ULOG(L_CRIT, APP, SRC, "dumpLogWtGDB: fopen: log file(%s) fail. err=%d(%s)", logfile, e,
         strerror(e));
    return uFalse;
  }
  ULOG(L_CRIT, APP, SRC, "dumpLogFromLogFile: start dump logfile=%s ====================================",
       logfile);
  char line[1024];
  while (fgets(line, sizeof(line), fp) != nullptr) {
    size_t len = strlen(line);
    if (len > 0 && line[len - 1] == '\n') line[len - 1] = '\0';
    ULOG(L_CRIT, APP, SRC, "%s", line);
  }
  fclose(fp);
  ULOG(L_CRIT, APP, SRC, "dumpLogFromLogFile: end dump logfile=%s ====================================",
       logfile);
  return uTrue;
}

// Writes the commands to /tmp/bkgdbcmd.<pid>, creates an empty /tmp/bkgdblog.<pid>, runs gdb
// attached to this pid with its output redirected into the log, copies the log into ULOG, and
// removes both files on every path after the batch file exists.
BkRtn BkStackTrace::executeGDB(const char* batchcommand) {
  ULOG(L_CRIT, APP, SRC, "executeGDB: start batchcomand[%s]", batchcommand);
  int pid = static_cast<int>(getpid());
  char logFile[64];
  char batchFile[256];
  snprintf(logFile, sizeof(logFile), "/tmp/bkgdblog.%d", pid);
  snprintf(batchFile, sizeof(batchFile), "/tmp/bkgdbcmd.%d", pid);
  // The batch file is read by a debugger attached to this process: only the
  // owner may write it, or another user could slip commands into it.
  int bfd = createTempFile(batchFile, 0600);
  if (bfd < 0) {
    int e = errno;
    ULOG(L_CRIT, APP, SRC, "executeGDB: fopen: batch file(%s) fail. err=%d(%s)", batchFile, e,
         strerror(e));
    return bkRtn_BADVAL;
  }
  bool written = writeAll(bfd, batchcommand, strlen(batchcommand));
  close(bfd);
  if (!written) {
    int e = errno;
    ULOG(L_CRIT, APP, SRC, "executeGDB: fopen: batch file(%s) fail. err=%d(%s)", batchFile, e,
         strerror(e));
    // The partly written batch file is removed before returning.
    deleteFile(batchFile);
    return bkRtn_BADVAL;
  }
  // The output file is made here, so that the shell's redirection writes
  // into a file of ours and never follows a planted link.
  int lfd = createTempFile(logFile, 0600);
  if (lfd < 0) {
    int e = errno;
    ULOG(L_CRIT, APP, SRC, "executeGDB: fopen: log file(%s) fail. err=%d(%s)", logFile, e,
         strerror(e));
    deleteFile(batchFile);
    return bkRtn_BADVAL;
  }
  // Only the name is needed; the descriptor is closed and the shell reopens the file for its
  // redirection.
  close(lfd);
  char cmd[256];
  // The executable name goes in unquoted, which is why the callers check it with isShellSafe
  // first; the other two names are built only from the pid.
  int n = snprintf(cmd, sizeof(cmd), "gdb -batch -x %s -q %s %d > %s 2>&1", batchFile,
                   mExecutableFileName, pid, logFile);
  BkRtn rtn = bkRtn_SUCCESS;
  // A truncated command is not run, and both files are still removed below.
  if (n < 0 || static_cast<size_t>(n) >= sizeof(cmd)) {
    ULOG(L_CRIT, APP, SRC, "executeGDB: command too long exefile=%s", mExecutableFileName);
    rtn = bkRtn_BADVAL;
  } else {
    ULOG(L_CRIT, APP, SRC, "executeGDB: %s", cmd);
    int status = system(cmd);
    // A non-zero status from gdb or the shell sets bkRtn_ESYSTEM, but whatever the log holds is
    // still copied.
    if (status != 0) {
      int e = errno;
      ULOG(L_CRIT, APP, SRC, "executeGDB: gdb: fail. err=%d(%s)", e, strerror(e));
      rtn = bkRtn_ESYSTEM;
    }
    chmodFile(logFile, 0777);
    dumpLogFromLogFile(logFile);
  }
  deleteFile(logFile);
  deleteFile(batchFile);
  return rtn;
}

BkRtn BkStackTrace::dumpLogWtGDB() {
  if (mExecutableFileName[0] == '\0') {
    ULOG(L_CRIT, APP, SRC, "dumpLogWtGDB: no exefile");
    return bkRtn_BADVAL;
  }
  if (!isShellSafe(mExecutableFileName)) {
    ULOG(L_CRIT, APP, SRC, "dumpLogWtGDB: unsafe exefile=%s", mExecutableFileName);
    return bkRtn_BADVAL;
  }
  ULOG(L_CRIT, APP, SRC, "dumpLogWtGDB: start exefile=%s", mExecutableFileName);
  // Probes for gdb by its exit status; when absent it returns bkRtn_NOAPP before any file is
  // created.
  if (system("gdb -help >> /dev/null 2>&1") != 0) {
    ULOG(L_CRIT, APP, SRC, "dumpLogWtGDB: gdb not found");
    return bkRtn_NOAPP;
  }
  char batch[1024];
  // Commands: where, info threads, three frames up, then info args and info locals for twelve
  // frames with one up between each, then detach and quit.
  int used = snprintf(batch, sizeof(batch), "where\ninfo threads\nup\nup\nup\n");
  // snprintf returns the untruncated length, so once used reaches the buffer size the loop stops
  // appending and the closing commands below are skipped.
  for (int g = 0; g < 12 && used > 0 && static_cast<size_t>(used) < sizeof(batch); ++g)
    used += snprintf(batch + used, sizeof(batch) - static_cast<size_t>(used), "%sinfo args\ninfo locals\n",
                     g == 0 ? "" : "up\n");
  if (used > 0 && static_cast<size_t>(used) < sizeof(batch))
    snprintf(batch + used, sizeof(batch) - static_cast<size_t>(used), "detach\nquit\n\x04");
  return executeGDB(batch);
}

// Same dump through dbx, but the commands are piped in by echo within the one shell command
// instead of a batch file, so only the log file is created.
BkRtn BkStackTrace::dumpLogWtDBX() {
  if (mExecutableFileName[0] == '\0') {
    ULOG(L_CRIT, APP, SRC, "dumpLogWtDBX: no exefile");
    return bkRtn_BADVAL;
  }
  if (!isShellSafe(mExecutableFileName)) {
    ULOG(L_CRIT, APP, SRC, "dumpLogWtDBX: unsafe exefile=%s", mExecutableFileName);
    return bkRtn_BADVAL;
  }
  ULOG(L_CRIT, APP, SRC, "dumpLogWtDBX: start exefile=%s", mExecutableFileName);
  if (system("dbx -c quit >> /dev/null 2>&1") != 0) {
    ULOG(L_CRIT, APP, SRC, "dumpLogWtDBX: dbx not found");
    return bkRtn_NOAPP;
  }
  int pid = static_cast<int>(getpid());
  char logFile[64];
  snprintf(logFile, sizeof(logFile), "/tmp/bkdbxlog.%d", pid);
  int lfd = createTempFile(logFile, 0600);
  if (lfd < 0) {
    int e = errno;
    ULOG(L_CRIT, APP, SRC, "dumpLogWtDBX: log file(%s) fail. err=%d(%s)", logFile, e, strerror(e));
    return bkRtn_BADVAL;
  }
  close(lfd);
  char cmd[1024];
  // The commands form one single-quoted echo argument; the newlines of the C string become literal
  // newlines inside the quotes, one dbx command per line.
  int used = snprintf(cmd, sizeof(cmd), "echo 'whereami\nwhere\nup\nup\nup\n");
  for (int g = 0; g < 12 && used > 0 && static_cast<size_t>(used) < sizeof(cmd); ++g)
    used += snprintf(cmd + used, sizeof(cmd) - static_cast<size_t>(used), "%sframe\ndump\n",
                     g == 0 ? "" : "up\n");
  if (used > 0 && static_cast<size_t>(used) < sizeof(cmd))
    used += snprintf(cmd + used, sizeof(cmd) - static_cast<size_t>(used),
                     "detach\nexit\n' |dbx -q %s %d > %s 2>&1", mExecutableFileName, pid, logFile);
  BkRtn rtn = bkRtn_SUCCESS;
  // A truncated command is not run, and the log file is still removed.
  if (used < 0 || static_cast<size_t>(used) >= sizeof(cmd)) {
    ULOG(L_CRIT, APP, SRC, "dumpLogWtDBX: command too long exefile=%s", mExecutableFileName);
    rtn = bkRtn_BADVAL;
  } else {
    ULOG(L_CRIT, APP, SRC, "dumpLogWtDBX: dbx");
    if (system(cmd) != 0) {
      int e = errno;
      ULOG(L_CRIT, APP, SRC, "dumpLogWtDBX: gdb: fail. err=%d(%s)", e, strerror(e));
      rtn = bkRtn_ESYSTEM;
    }
    chmodFile(logFile, 0777);
    dumpLogFromLogFile(logFile);
  }
  deleteFile(logFile);
  return rtn;
}

// Runs the gdb dump and then the dbx dump regardless of the first result; returns success when gdb
// succeeded, otherwise the dbx result, so gdb giving bkRtn_NOAPP and dbx succeeding gives success.
BkRtn BkStackTrace::dumpLogAll() {
  ULOG(L_CRIT, APP, SRC, "%s", "================================================================");
  ULOG(L_CRIT, APP, SRC, "=============== START STACK TRACE WITH GDB =====================");
  BkRtn first = dumpLogWtGDB();
  ULOG(L_CRIT, APP, SRC, "================ END STACK TRACE WITH GDB ======================");
  ULOG(L_CRIT, APP, SRC, "%s", "");
  ULOG(L_CRIT, APP, SRC, "=============== START STACK TRACE WITH DBX =====================");
  BkRtn second = dumpLogWtDBX();
  ULOG(L_CRIT, APP, SRC, "================ END STACK TRACE WITH DBX ======================");
  return first == bkRtn_SUCCESS ? bkRtn_SUCCESS : second;
}

// Has gdb write a core file of this live process under the given name, after removing any file of
// that name.
BkRtn BkStackTrace::dumpCoreFile(const char* corefile) {
  if (corefile == nullptr || corefile[0] == '\0') {
    ULOG(L_CRIT, APP, SRC, "dumpCoreFile: invalid core file name");
    return bkRtn_BADARG;
  }
  // The name goes into the debugger's command file as one line.
  if (strchr(corefile, '\n') != nullptr || strchr(corefile, '\r') != nullptr) {
    ULOG(L_CRIT, APP, SRC, "dumpCoreFile: invalid core file name");
    return bkRtn_BADARG;
  }
  char batch[256];
  int n = snprintf(batch, sizeof(batch), "generate-core-file %s\ndetach\nquit\n\x04", corefile);
  // Names that do not fit the 256-byte batch text are rejected rather than cut.
  if (n < 0 || static_cast<size_t>(n) >= sizeof(batch)) {
    ULOG(L_CRIT, APP, SRC, "dumpCoreFile: invalid core file name");
    return bkRtn_BADARG;
  }
  // Checked after the core name, so a bad core name is reported before a missing or refused
  // executable path.
  if (mExecutableFileName[0] == '\0' || !isShellSafe(mExecutableFileName)) {
    ULOG(L_CRIT, APP, SRC, "dumpCoreFile: unsafe exefile=%s", mExecutableFileName);
    return bkRtn_BADVAL;
  }
  if (system("gdb -help >> /dev/null 2>&1") != 0) {
    ULOG(L_CRIT, APP, SRC, "dumpLogWtGDB: gdb not found");
    // Unlike the dump functions, a missing gdb gives bkRtn_ESYSTEM here, not bkRtn_NOAPP.
    return bkRtn_ESYSTEM;
  }
  // The core name is not passed through isShellSafe, since it goes only into the batch file and
  // never onto the command line.
  deleteFile(corefile);
  BkRtn rtn = executeGDB(batch);
  chmodFile(corefile, 0777);
  return rtn;
}

// A failure of create gives bkRtn_BADVAL and leaves *newTrace unchanged; on success the caller
// holds the object, which no function in this file deletes.
BkRtn bkStackTraceInit(int argc, char** argv, BkStackTrace** newTrace) {
  BkStackTrace* t = BkStackTrace::create(argc, argv);
  if (t == nullptr) {
    ULOG(L_CRIT, APP, SRC, "bkStackTrace: argc & argv should be given at first time");
    return bkRtn_BADVAL;
  }
  *newTrace = t;
  ULOG(L_DEB0, LIBBK, SRC, "bkStackTrace: stkTrc&=0x%08x stkTrc=0x%08x",
       static_cast<unsigned>(reinterpret_cast<uintptr_t>(newTrace)),
       static_cast<unsigned>(reinterpret_cast<uintptr_t>(t)));
  return bkRtn_SUCCESS;
}

// Each wrapper rejects a null object with bkRtn_BADARG and otherwise returns the member function's
// result unchanged.
BkRtn bkStackTraceDumpCoreFile(BkStackTrace* trace, const char* corefile) {
  if (trace == nullptr || corefile == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkStackTraceDumpCoreFile : invalid input(%p,%p)",
         static_cast<void*>(trace), static_cast<const void*>(corefile));
    return bkRtn_BADARG;
  }
  return trace->dumpCoreFile(corefile);
}

BkRtn bkStackTraceDumpLogWtGDB(BkStackTrace* trace) {
  if (trace == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkStackTraceDumpLogWtGDB : invalid input(%p)", static_cast<void*>(trace));
    return bkRtn_BADARG;
  }
  return trace->dumpLogWtGDB();
}

BkRtn bkStackTraceDumpLogWtDBX(BkStackTrace* trace) {
  if (trace == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkStackTraceDumpLogWtDBX : invalid input(%p)", static_cast<void*>(trace));
    return bkRtn_BADARG;
  }
  return trace->dumpLogWtDBX();
}

BkRtn bkStackTraceDumpLogAll(BkStackTrace* trace) {
  if (trace == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkStackTraceDumpLogAll : invalid input(%p)", static_cast<void*>(trace));
    return bkRtn_BADARG;
  }
  return trace->dumpLogAll();
}
