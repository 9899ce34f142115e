// Helpers of the XML runtime and reginfo codec tests: text casts, an arena
// that libxml2 parses into for one test, and xmllint run in a child process
// (libxml2 itself must not be used beside the codec: its hooks are
// process-wide).
#ifndef PXSCTESTUTIL_H
#define PXSCTESTUTIL_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "GenSList.h"
#include "Pxsc.h"

extern char** environ;

namespace pxsctest {

inline const xuc8* u(const char* s) { return reinterpret_cast<const xuc8*>(s); }
inline xuc8* um(char* s) { return reinterpret_cast<xuc8*>(s); }
inline std::string s(const xuc8* t) { return t == nullptr ? std::string("<NULL>") : reinterpret_cast<const char*>(t); }

// A formatted arena that libxml2 allocates from while the object lives; the
// destructor takes it away from libxml2 again (gParseBuf NULL), so nothing
// can allocate into freed memory after the test.
class TestArena {
 public:
  explicit TestArena(xui32 size = 256 * 1024) : mBuf(size, 0) {
    genSlistInit(reinterpret_cast<char*>(mBuf.data()), size, 0);
  }
  ~TestArena() {
    if (gParseBuf == mBuf.data()) gParseBuf = nullptr;
  }
  TestArena(const TestArena&) = delete;
  TestArena& operator=(const TestArena&) = delete;

  xuc8* mData() { return mBuf.data(); }
  // Installs the arena and parses `xml`; NULL when libxml2 refuses it.
  pxscDocPtr mParse(const std::string& xml) {
    if (pxscStartMem(mBuf.data()) != uTrue) return nullptr;
    return pxscReadXmlMemory(xml.data(), static_cast<int>(xml.size()));
  }
  // Bytes handed out since the arena was last emptied.
  xui32 mUsed() { return genSlistGetDataSize(reinterpret_cast<char*>(mBuf.data())); }
  // Address of the first data byte.
  const xuc8* mDataStart() {
    GenSlistPrim h;
    memcpy(&h, mBuf.data(), sizeof(h));
    return mBuf.data() + h.mSlistOffset;
  }

 private:
  std::vector<xuc8> mBuf;
};

// Result of `xmllint --noout -` on `doc` in a child process: 0 when xmllint
// finds the document well-formed, its exit status otherwise, -1 when it could
// not be run. xmllint's complaints go to `diag`.
inline int xmllintCheck(const std::string& doc, std::string* diag = nullptr) {
  // xmllint may stop reading early; a write to its closed stdin must give
  // EPIPE, not end the test process.
  signal(SIGPIPE, SIG_IGN);
  int in[2];
  int err[2];
  if (pipe(in) != 0) return -1;
  if (pipe(err) != 0) {
    close(in[0]);
    close(in[1]);
    return -1;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  posix_spawn_file_actions_addclose(&fa, in[1]);
  posix_spawn_file_actions_addclose(&fa, err[0]);
  const char* argv[] = {"xmllint", "--noout", "-", nullptr};
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "xmllint", &fa, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(err[1]);
  if (rc != 0) {
    close(in[1]);
    close(err[0]);
    return -1;
  }
  size_t off = 0;
  while (off < doc.size()) {
    ssize_t n = write(in[1], doc.data() + off, doc.size() - off);
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
  close(in[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(err[0], buf, sizeof(buf))) > 0;) text.append(buf, static_cast<size_t>(n));
  close(err[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (diag != nullptr) *diag = text;
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace pxsctest

#endif  // PXSCTESTUTIL_H
