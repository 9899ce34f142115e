// Test helper: sends the process log into a file of a private temporary
// directory for the life of the object, and reads it back.
#ifndef BKTESTLOG_H
#define BKTESTLOG_H

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "ULog.h"
#include "UType.h"

constexpr xui32 BK_TEST_ALL_LEVELS = L_INFO | L_WARN | L_MIN | L_MAJ | L_CRIT | L_DEB0 | L_DEB1 |
                                     L_DEB2 | L_DEB3;

class BkTestLog {
 public:
  explicit BkTestLog(xui32 levels = BK_TEST_ALL_LEVELS) {
    snprintf(mDir, sizeof(mDir), "/tmp/bklogXXXXXX");
    if (mkdtemp(mDir) == nullptr) mDir[0] = '\0';
    snprintf(mPath, sizeof(mPath), "%s/test.log", mDir);
    snprintf(g_destFile, sizeof(g_destFile), "%s", mPath);
    mSavedLev = g_logLev;
    mSavedMask = g_procMask;
    g_logLev = L_FILE | levels;
    g_procMask = 0xFFFFFFFF;
  }
  ~BkTestLog() {
    g_logLev = mSavedLev;
    g_procMask = mSavedMask;
    unlink(mPath);
    // Also removes the ".old" file next to the log, because rmdir only succeeds once the directory
    // is empty.
    std::string old = std::string(mPath) + ".old";
    unlink(old.c_str());
    rmdir(mDir);
  }
  BkTestLog(const BkTestLog&) = delete;
  BkTestLog& operator=(const BkTestLog&) = delete;

  // Reads the whole file again on every call, so has and count see everything logged since
  // construction or the last clear; a missing file yields an empty string.
  std::string text() const {
    std::ifstream in(mPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  int count(const std::string& needle) const {
    std::string t = text();
    int n = 0;
    // The search resumes one character past each match, so overlapping matches count: "aa" in
    // "aaa" gives 2.
    for (size_t pos = t.find(needle); pos != std::string::npos; pos = t.find(needle, pos + 1)) ++n;
    return n;
  }
  bool has(const std::string& needle) const { return count(needle) > 0; }
  // Truncates in place, leaving the path and g_destFile unchanged, so later checks see only
  // messages written after this call.
  void clear() const { truncate(mPath, 0); }
  const char* path() const { return mPath; }
  const char* dir() const { return mDir; }

 private:
  char mDir[64];
  char mPath[96];
  xui32 mSavedLev;
  xui32 mSavedMask;
};

#endif  // BKTESTLOG_H
