/*
 * Implements the logger-test helpers: a temp directory made with mkdtemp and removed depth-first
 * with nftw, small whole-file read, write and size helpers, a line splitter and an anchored POSIX
 * regex matcher. LogStateGuard copies every logger global when it is built and writes them back in
 * its destructor, first closing descriptors that changed since. StdoutCapture points descriptor 1
 * at a temp file and restores it in mStop, which returns what was captured. Both guards do their
 * restoring in destructors, so they undo their changes when they leave scope.
 */
#include "LogTestUtil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <regex.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "ULog.h"

namespace logtest {

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  // An empty TMPDIR is treated like an unset one and falls back to /tmp. mkdtemp overwrites the
  // six X's in place, so the template is copied into a writable, NUL-terminated buffer.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/utiltest.XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  mDir = buf.data();
}

// Returning 0 keeps the walk going when one remove fails, so the remaining entries are still
// removed.
static int sRemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

// FTW_DEPTH visits a directory's contents before the directory itself, so remove() meets an empty
// directory. FTW_PHYS removes a symlink itself, not its target. Up to 16 descriptors are held open
// during the walk.
TempDir::~TempDir() { nftw(mDir.c_str(), sRemoveOne, 16, FTW_DEPTH | FTW_PHYS); }

bool fileExists(const std::string& path) {
  struct stat st;
  // lstat, so a dangling symlink still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

std::string readFile(const std::string& path) {
  std::string out;
  FILE* fp = fopen(path.c_str(), "rb");
  // A missing or unreadable file gives an empty string, the same result as an empty file.
  if (fp == nullptr) return out;
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), fp)) > 0) out.append(chunk, n);
  fclose(fp);
  return out;
}

void writeFile(const std::string& path, const std::string& text) {
  FILE* fp = fopen(path.c_str(), "wb");
  if (fp == nullptr) throw std::runtime_error("cannot write " + path);
  fwrite(text.data(), 1, text.size(), fp);
  fclose(fp);
}

long long fileSize(const std::string& path) {
  struct stat st;
  // Unlike fileExists this follows symlinks; a missing path gives -1.
  if (stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

// "a\n\nb" gives {"a","","b"}. A trailing newline adds no empty line, so "a\n" gives {"a"}, and
// empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

bool reMatch(const std::string& text, const std::string& ere) {
  regex_t re;
  // Wrapping as ^( )$ anchors every alternative: "a|b" becomes "^(a|b)$", so "ab" does not match.
  // The offset check below also fails text holding a NUL, since regexec stops at the NUL before
  // text.size().
  if (regcomp(&re, ("^(" + ere + ")$").c_str(), REG_EXTENDED) != 0) throw std::runtime_error("bad regex " + ere);
  regmatch_t m;
  bool ok = regexec(&re, text.c_str(), 1, &m, 0) == 0 && m.rm_so == 0 &&
            static_cast<size_t>(m.rm_eo) == text.size();
  regfree(&re);
  return ok;
}

LogStateGuard::LogStateGuard()
    : mLogLev(g_logLev),
      mProcMask(g_procMask),
      mLogSize(g_logSize),
      mBkupNo(m_bkupNo),
      mPortNum(m_portNum),
      mDestFile(g_destFile),
      mMsgFile(m_msgFile),
      mDestAddr(g_destAddr),
      mBlkName(g_blkName),
      mTag(m_tag),
      mDefTag(m_defTag),
      mDestFd(m_destFd),
      mMsgFd(m_msgFd),
      mNetFd(m_netFd),
      mSeqNo(m_seqNo),
      mInstId(g_instId) {}

LogStateGuard::~LogStateGuard() {
  // End a session the test may have left open, with no destination and no
  // socket, so nothing is written anywhere.
  if (m_netFd != mNetFd && m_netFd > 0) close(m_netFd);
  m_netFd = 0;
  g_logLev = 0;
  uLogGen(L_INFO, "LogTestUtil", __LINE__, "end of test");

  // A descriptor is closed only if it changed since construction and is valid, so the saved one is
  // left open for the restore below.
  if (m_destFd != mDestFd && m_destFd >= 0) close(m_destFd);
  if (m_msgFd != mMsgFd && m_msgFd >= 0) close(m_msgFd);
  g_logLev = mLogLev;
  g_procMask = mProcMask;
  g_logSize = mLogSize;
  m_bkupNo = mBkupNo;
  m_portNum = mPortNum;
  // snprintf with the buffer size truncates a saved name that no longer fits and always
  // NUL-terminates.
  snprintf(g_destFile, sizeof(g_destFile), "%s", mDestFile.c_str());
  snprintf(m_msgFile, sizeof(m_msgFile), "%s", mMsgFile.c_str());
  snprintf(g_destAddr, sizeof(g_destAddr), "%s", mDestAddr.c_str());
  snprintf(g_blkName, sizeof(g_blkName), "%s", mBlkName.c_str());
  snprintf(m_tag, sizeof(m_tag), "%s", mTag.c_str());
  snprintf(m_defTag, sizeof(m_defTag), "%s", mDefTag.c_str());
  m_destFd = mDestFd;
  m_msgFd = mMsgFd;
  m_netFd = mNetFd;
  m_seqNo = mSeqNo;
  g_instId = mInstId;
}

StdoutCapture::StdoutCapture() {
  // Unlike TempDir this ignores TMPDIR.
  char tmpl[] = "/tmp/utilstdout.XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  mPath = tmpl;
  // Flushing first sends output buffered before the capture to the real stdout, not into the file.
  fflush(stdout);
  mSaved = dup(STDOUT_FILENO);
  dup2(fd, STDOUT_FILENO);
  // Descriptor 1 now refers to the file, so the mkstemp descriptor is no longer needed.
  close(fd);
}

StdoutCapture::~StdoutCapture() { mStop(); }

std::string StdoutCapture::mStop() {
  // mSaved at -1 marks the capture as stopped, so the destructor after an explicit mStop returns
  // empty and touches no descriptor.
  if (mSaved < 0) return std::string();
  fflush(stdout);
  dup2(mSaved, STDOUT_FILENO);
  close(mSaved);
  mSaved = -1;
  std::string text = readFile(mPath);
  unlink(mPath.c_str());
  return text;
}

}  // namespace logtest
