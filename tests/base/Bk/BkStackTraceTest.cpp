// Stack dumps with the real gdb attached to this test process.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "BkStackTrace.h"
#include "BkTestLog.h"

namespace {
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string tmpName(const char* fmt) {
  char b[64];
  snprintf(b, sizeof(b), fmt, static_cast<int>(getpid()));
  return b;
}

bool noTempFiles() {
  return !exists(tmpName("/tmp/bkgdbcmd.%d")) && !exists(tmpName("/tmp/bkgdblog.%d")) &&
         !exists(tmpName("/tmp/bkdbxlog.%d"));
}

// The dump walks up fifteen frames; a stack shallower than that makes the
// debugger stop with an error (a failed run). Dump from deep enough.
__attribute__((noinline)) BkRtn dumpFromDepth(BkStackTrace* t, int depth,
                                               BkRtn (*dump)(BkStackTrace*) = bkStackTraceDumpLogWtGDB) {
  if (depth == 0) return dump(t);
  volatile int keep = depth;
  BkRtn r = dumpFromDepth(t, depth - 1, dump);
  return keep >= 0 ? r : bkRtn_BADVAL;
}

// Runs with PATH pointing nowhere, so that no debugger is found.
class NoDebuggerPath {
 public:
  NoDebuggerPath() : mOld(getenv("PATH") ? getenv("PATH") : "") { setenv("PATH", "/nonexistent", 1); }
  ~NoDebuggerPath() { setenv("PATH", mOld.c_str(), 1); }

 private:
  std::string mOld;
};
}  // namespace

TEST(BkStackTrace, ExecutablePathFromArgv) {
  char abs[] = "/opt/x/bin/prog";
  char* a1[] = {abs, nullptr};
  BkStackTrace t1(1, a1);
  EXPECT_STREQ(t1.mExecutableFileName, "/opt/x/bin/prog");
  char rel[] = "./prog";
  char* a2[] = {rel, nullptr};
  BkStackTrace t2(1, a2);
  char cwd[256];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  EXPECT_EQ(std::string(t2.mExecutableFileName), std::string(cwd) + "/./prog");
  // Too long for the 255-character field: no path rather than a cut one.
  std::string longName = "/" + std::string(300, 'a');
  char* a3[] = {&longName[0], nullptr};
  BkStackTrace t3(1, a3);
  EXPECT_STREQ(t3.mExecutableFileName, "");
  std::string longRel(250, 'b');
  char* a4[] = {&longRel[0], nullptr};
  BkStackTrace t4(1, a4);
  EXPECT_STREQ(t4.mExecutableFileName, "");

  BkTestLog log;
  BkStackTrace* made = nullptr;
  EXPECT_EQ(bkStackTraceInit(0, a1, &made), bkRtn_BADVAL);
  EXPECT_EQ(made, nullptr);
  EXPECT_TRUE(log.has("bkStackTrace: argc & argv should be given at first time"));
  char empty[] = "";
  char* a5[] = {empty, nullptr};
  EXPECT_EQ(BkStackTrace::create(1, a5), nullptr);
  ASSERT_EQ(bkStackTraceInit(1, a1, &made), bkRtn_SUCCESS);
  EXPECT_TRUE(log.has("BkStackTrace::create: initialize OK! exec[/opt/x/bin/prog]"));
  delete made;
  EXPECT_EQ(bkStackTraceDumpLogWtGDB(nullptr), bkRtn_BADARG);
  EXPECT_EQ(bkStackTraceDumpLogWtDBX(nullptr), bkRtn_BADARG);
  EXPECT_EQ(bkStackTraceDumpLogAll(nullptr), bkRtn_BADARG);
  EXPECT_TRUE(log.has("bkStackTraceDumpLogAll : invalid input((nil))"));
}

TEST(BkStackTrace, GdbDumpReachesTheLogAndLeavesNoFiles) {
  std::string self(256, '\0');
  ssize_t n = readlink("/proc/self/exe", &self[0], self.size() - 1);
  ASSERT_GT(n, 0);
  self.resize(static_cast<size_t>(n));
  char* argv[] = {&self[0], nullptr};
  BkStackTrace trace(1, argv);
  BkTestLog log(L_CRIT | L_MIN);
  ASSERT_EQ(dumpFromDepth(&trace, 20), bkRtn_SUCCESS) << log.text();
  EXPECT_TRUE(log.has("dumpLogWtGDB: start exefile=" + self));
  EXPECT_TRUE(log.has("executeGDB: gdb -batch -x " + tmpName("/tmp/bkgdbcmd.%d") + " -q " + self));
  EXPECT_TRUE(log.has("dumpLogFromLogFile: start dump logfile=" + tmpName("/tmp/bkgdblog.%d")));
  EXPECT_TRUE(log.has("dumpLogFromLogFile: end dump logfile="));
  // gdb's own output: the frames of this very test.
  EXPECT_TRUE(log.has("#0 ")) << log.text();
  EXPECT_TRUE(log.has("dumpFromDepth")) << log.text();
  EXPECT_TRUE(noTempFiles());

  // dbx does not exist here.
  log.clear();
  EXPECT_EQ(trace.dumpLogWtDBX(), bkRtn_NOAPP);
  EXPECT_TRUE(log.has("dumpLogWtDBX: dbx not found"));
  log.clear();
  // The gdb dump succeeds, so the missing dbx does not count.
  EXPECT_EQ(dumpFromDepth(&trace, 20, bkStackTraceDumpLogAll), bkRtn_SUCCESS);
  EXPECT_TRUE(log.has("=============== START STACK TRACE WITH GDB ====================="));
  EXPECT_TRUE(log.has("================ END STACK TRACE WITH DBX ======================"));
  EXPECT_TRUE(noTempFiles());
}

TEST(BkStackTrace, MissingDebuggerAndBadNames) {
  char exe[] = "/bin/true";
  char* argv[] = {exe, nullptr};
  BkStackTrace trace(1, argv);
  BkTestLog log;
  {
    NoDebuggerPath noPath;
    EXPECT_EQ(trace.dumpLogWtGDB(), bkRtn_NOAPP);
    EXPECT_EQ(trace.dumpCoreFile("/tmp/never.core"), bkRtn_ESYSTEM);
    EXPECT_EQ(trace.dumpLogAll(), bkRtn_NOAPP);
  }
  EXPECT_TRUE(log.has("dumpLogWtGDB: gdb not found"));
  EXPECT_TRUE(noTempFiles());
  EXPECT_EQ(trace.dumpCoreFile(""), bkRtn_BADARG);
  EXPECT_TRUE(log.has("dumpCoreFile: invalid core file name"));
  EXPECT_EQ(bkStackTraceDumpCoreFile(&trace, nullptr), bkRtn_BADARG);
  EXPECT_TRUE(log.has("bkStackTraceDumpCoreFile : invalid input("));
  // A name that would add lines to the debugger's command file.
  EXPECT_EQ(trace.dumpCoreFile("/tmp/x.core\nshell touch /tmp/owned"), bkRtn_BADARG);
  EXPECT_EQ(trace.dumpCoreFile(std::string(300, 'c').c_str()), bkRtn_BADARG);
  // A path that the shell would split or interpret.
  char odd[] = "/tmp/a b;touch x";
  char* argv2[] = {odd, nullptr};
  BkStackTrace unsafe(1, argv2);
  EXPECT_EQ(unsafe.dumpLogWtGDB(), bkRtn_BADVAL);
  BkStackTrace none(0, argv);
  EXPECT_EQ(none.dumpLogWtGDB(), bkRtn_BADVAL);
  EXPECT_EQ(none.dumpLogWtDBX(), bkRtn_BADVAL);
  EXPECT_TRUE(log.has("dumpLogWtGDB: no exefile"));
  EXPECT_TRUE(noTempFiles());
}

TEST(BkStackTrace, PlantedLinkIsNotFollowed) {
  // A link planted under the batch file's predictable name must not make the
  // dump write through it.
  char dir[] = "/tmp/bkstkXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string target = std::string(dir) + "/target";
  std::string link = tmpName("/tmp/bkgdbcmd.%d");
  unlink(link.c_str());
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  std::string self(256, '\0');
  ssize_t n = readlink("/proc/self/exe", &self[0], self.size() - 1);
  ASSERT_GT(n, 0);
  self.resize(static_cast<size_t>(n));
  char* argv[] = {&self[0], nullptr};
  BkStackTrace trace(1, argv);
  BkTestLog log(L_CRIT);
  EXPECT_EQ(dumpFromDepth(&trace, 20), bkRtn_SUCCESS);
  EXPECT_FALSE(exists(target));
  EXPECT_TRUE(noTempFiles());
  unlink(link.c_str());
  rmdir(dir);
}
