// Captures the process log into a private temporary file for one test:
// sets the record file and the wanted level bits (FILE destination only),
// and restores the logger state and removes the file afterwards.
#ifndef APTESTLOG_H
#define APTESTLOG_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "ULog.h"
#include "UType.h"

class ApTestLog {
 public:
  explicit ApTestLog(xui32 levels = L_INFO | L_MIN | L_CRIT) {
    mSavedLev = g_logLev;
    mSavedMask = g_procMask;
    memcpy(mSavedFile, g_destFile, sizeof(mSavedFile));
    char tmpl[] = "/tmp/torq_ap_log_XXXXXX";
    char* dir = mkdtemp(tmpl);
    if (dir != nullptr) {
      mDir = dir;
      mPath = mDir + "/rec.log";
    }
    snprintf(g_destFile, sizeof(g_destFile), "%s", mPath.c_str());
    g_logLev = levels | L_FILE;
    g_procMask = 0xFFFFFFFFu;
  }
  ~ApTestLog() {
    g_logLev = mSavedLev;
    g_procMask = mSavedMask;
    memcpy(g_destFile, mSavedFile, sizeof(mSavedFile));
    if (!mPath.empty()) {
      unlink(mPath.c_str());
      unlink((mPath + ".old").c_str());
    }
    if (!mDir.empty()) rmdir(mDir.c_str());
  }
  ApTestLog(const ApTestLog&) = delete;
  ApTestLog& operator=(const ApTestLog&) = delete;

  std::string mText() const {
    std::ifstream f(mPath);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  bool mHas(const std::string& s) const { return mText().find(s) != std::string::npos; }
  int mCount(const std::string& s) const {
    std::string t = mText();
    int n = 0;
    for (size_t at = t.find(s); at != std::string::npos; at = t.find(s, at + s.size())) ++n;
    return n;
  }
  void mClear() const {
    if (!mPath.empty()) unlink(mPath.c_str());
  }

 private:
  xui32 mSavedLev = 0;
  xui32 mSavedMask = 0;
  char mSavedFile[128] = {0};
  std::string mDir;
  std::string mPath;
};

#endif  // APTESTLOG_H
