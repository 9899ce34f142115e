// Raw-peer helpers of the link tests: whole reads and writes on a plain
// socket, hand-built protocol blocks and descriptor counting.
#ifndef CMN_TEST_UTIL_H
#define CMN_TEST_UTIL_H

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <linux/sockios.h>

#include <thread>
#include <vector>

#include "cmbEndian.h"

inline int sOpenDescriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d) != nullptr) n++;
  closedir(d);
  return n;
}

inline bool sWriteAll(int aFd, const void* aData, size_t aCount) {
  const char* p = static_cast<const char*>(aData);
  while (aCount > 0) {
    const ssize_t n = send(aFd, p, aCount, MSG_NOSIGNAL);
    if (n <= 0) return false;
    p += n;
    aCount -= static_cast<size_t>(n);
  }
  return true;
}

inline bool sReadAll(int aFd, void* aData, size_t aCount) {
  char* p = static_cast<char*>(aData);
  while (aCount > 0) {
    const ssize_t n = recv(aFd, p, aCount, 0);
    if (n <= 0) return false;
    p += n;
    aCount -= static_cast<size_t>(n);
  }
  return true;
}

// Waits until the peer has read everything this side wrote.
inline void sWaitDrained(int aFd) {
  int sQueued = 1;
  while (ioctl(aFd, SIOCOUTQ, &sQueued) == 0 && sQueued > 0) std::this_thread::yield();
}

// A hand-built version 7 (or 6) block: header and aPayload.
inline std::vector<acp_uint8_t> sBlockBytes(const std::vector<acp_uint8_t>& aPayload, acp_uint32_t aSeq,
                                     acp_uint8_t aVersion = 7) {
  std::vector<acp_uint8_t> b(16, 0);
  b[0] = aVersion;
  cmbPutU16(&b[2], static_cast<acp_uint16_t>(aPayload.size()));
  cmbPutU32(&b[4], aSeq);
  b.insert(b.end(), aPayload.begin(), aPayload.end());
  return b;
}

inline std::vector<acp_uint8_t> sPayload(size_t aSize, int aSeed) {
  std::vector<acp_uint8_t> p(aSize);
  for (size_t i = 0; i < aSize; i++) p[i] = static_cast<acp_uint8_t>(i * 31 + aSeed);
  return p;
}

#endif  // CMN_TEST_UTIL_H
