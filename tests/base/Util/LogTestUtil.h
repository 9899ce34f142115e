// Helpers shared by the logger tests: temp directories, file access, a
// guard that saves and restores every logger global, and stdout capture.
#ifndef LOGTESTUTIL_H
#define LOGTESTUTIL_H

#include <string>
#include <vector>

#include "UType.h"

namespace logtest {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& mPath() const { return mDir; }
  std::string mFile(const std::string& name) const { return mDir + "/" + name; }

 private:
  std::string mDir;
};

bool fileExists(const std::string& path);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
long long fileSize(const std::string& path);
std::vector<std::string> splitLines(const std::string& text);
// Whole-text match against a POSIX extended regular expression.
bool reMatch(const std::string& text, const std::string& ere);

// Saves the logger state on construction and puts it back on destruction:
// masks, limits, file names, tags, counters and descriptors. Descriptors that
// the test opened in the meantime are closed, and an open network session is
// ended without reaching any destination.
class LogStateGuard {
 public:
  LogStateGuard();
  ~LogStateGuard();
  LogStateGuard(const LogStateGuard&) = delete;
  LogStateGuard& operator=(const LogStateGuard&) = delete;

 private:
  xui32 mLogLev, mProcMask;
  xi32 mLogSize, mBkupNo, mPortNum;
  std::string mDestFile, mMsgFile, mDestAddr, mBlkName, mTag, mDefTag;
  int mDestFd, mMsgFd, mNetFd, mSeqNo;
  xui32 mInstId;
};

// Redirects descriptor 1 into a temp file until mStop().
class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  std::string mStop();

 private:
  int mSaved;
  std::string mPath;
};

}  // namespace logtest

#endif  // LOGTESTUTIL_H
