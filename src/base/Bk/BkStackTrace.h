// On-demand stack dumps of the running process: a debugger (gdb in batch
// mode, or dbx) is attached to the process itself and its output is copied
// line by line into the process log; gdb can also write a core file of the
// live process without ending it.
#ifndef BKSTACKTRACE_H
#define BKSTACKTRACE_H

#include <sys/types.h>

#include "BkType.h"

class BkStackTrace {
 public:
  char mExecutableFileName[256];  // absolute path of the program; empty when unknown

  BkStackTrace(int argc, char** argv);
  ~BkStackTrace() {}
  // A new object, or NULL when no path could be derived from argv.
  static BkStackTrace* create(int argc, char** argv);
  BkRtn dumpLogWtGDB();
  BkRtn dumpLogWtDBX();
  BkRtn dumpLogAll();
  BkRtn dumpCoreFile(const char* corefile);

 private:
  BkRtn executeGDB(const char* batchcommand);
  Boolean dumpLogFromLogFile(const char* logfile);
  Boolean deleteFile(const char* file);
  Boolean chmodFile(const char* file, mode_t mode);
};

BkRtn bkStackTraceInit(int argc, char** argv, BkStackTrace** newTrace);
BkRtn bkStackTraceDumpCoreFile(BkStackTrace* trace, const char* corefile);
BkRtn bkStackTraceDumpLogWtGDB(BkStackTrace* trace);
BkRtn bkStackTraceDumpLogWtDBX(BkStackTrace* trace);
BkRtn bkStackTraceDumpLogAll(BkStackTrace* trace);

#endif  // BKSTACKTRACE_H
