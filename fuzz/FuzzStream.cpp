#include "FuzzStream.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FuzzWorld.h"
#include "ULog.h"

namespace {

constexpr uint8_t kRuleMax = 8;
// Pieces written one by one; the rest of a longer stream follows in one.
constexpr size_t kPiecesMax = 64;

void sFail(const char* what) {
  fprintf(stderr, "fuzz stream: %s\n", what);
  abort();
}

int sPending(int fd) {
  int n = 0;
  if (ioctl(fd, FIONREAD, &n) != 0) return 0;
  return n;
}

// What the product sends back is read and dropped, so its sends never
// meet a full socket.
void sSwallow(int peer) {
  char buf[4096];
  while (recv(peer, buf, sizeof(buf), MSG_DONTWAIT) > 0) {
  }
}

struct Link {
  BkCTCPEntity* mEntity;
  BkCTCPConn* mConn;
  BkCTCPMagicKey mKey;
  int mFd;    // the engine's end
  int mPeer;  // ours

  // The slot's record stays where it is; a closed connection leaves it
  // without entity, a later one gives it another key.
  bool mAlive() const { return mConn->mEntity == mEntity && mConn->mMagicKey == mKey; }

  // Runs the read handler while the engine's socket holds bytes (`pending`
  // of them to begin with). Every run must take at least one of them.
  void mDrain(int pending) {
    while (pending > 0 && mAlive()) {
      bkCTCPHandleRdFdFn(fuzzWorld(), mConn->mSensorRdFd);
      if (!mAlive()) break;
      const int left = sPending(mFd);
      if (left >= pending) sFail("the read handler left a readable socket unread");
      pending = left;
    }
  }
};

bool sFeed(BkCTCPEntity* entity, BkCTCPChoice choice, const uint8_t* stream, size_t size, const FuzzStreamCuts& cuts,
           FuzzStreamOnConn onConn, void* arg) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) sFail("no socket pair");
  (void)fcntl(fds[0], F_SETFL, O_NONBLOCK);
  (void)fcntl(fds[1], F_SETFL, O_NONBLOCK);
  BkCTCPConnSpec spec;
  memset(static_cast<void*>(&spec), 0, sizeof(spec));
  spec.mFd = fds[0];
  spec.mType = bkCTCPConnTypeUnTCP;
  spec.mChoice = choice;
  spec.mState = bkCTCPStateCONNECTED;
  spec.mLocAddr.mUnAddr.sun_family = AF_UNIX;
  spec.mPeerAddr.mUnAddr.sun_family = AF_UNIX;
  strcpy(spec.mLocAddr.mUnAddr.sun_path, "fuzz-local");
  strcpy(spec.mPeerAddr.mUnAddr.sun_path, "fuzz-peer");
  BkCTCPConn* conn = nullptr;
  if (bkCTCPEntityPushIn(entity, &spec, &conn) != bkRtn_SUCCESS || conn == nullptr) {
    close(fds[0]);
    close(fds[1]);
    sFail("the engine refused a connected socket");
  }
  Link link{entity, conn, conn->mMagicKey, fds[0], fds[1]};
  if (!link.mAlive()) {
    close(fds[1]);
    return true;  // the owner ended it on CONNECTED
  }
  if (onConn != nullptr) onConn(conn, arg);

  size_t off = 0;
  size_t turn = 0;
  while (off < size && link.mAlive()) {
    size_t piece = cuts.mPieces.empty() || turn >= kPiecesMax ? size - off : cuts.mPieces[turn % cuts.mPieces.size()];
    ++turn;
    if (piece > size - off) piece = size - off;
    size_t put = 0;
    while (put < piece && link.mAlive()) {
      ssize_t w = send(link.mPeer, stream + off + put, piece - put, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w > 0) {
        put += static_cast<size_t>(w);
      } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        link.mDrain(sPending(link.mFd));  // a full socket: the engine reads first
        sSwallow(link.mPeer);
      } else {
        break;  // the engine's end is gone
      }
    }
    off += put;
    // The socket was empty before the piece: it holds at most the piece.
    link.mDrain(static_cast<int>(put));
    if (put < piece) break;
  }
  const bool endedEarly = !link.mAlive();
  sSwallow(link.mPeer);
  close(link.mPeer);
  // The end of the stream ends the connection at the next readiness.
  for (int i = 0; i < 4 && link.mAlive(); ++i) bkCTCPHandleRdFdFn(fuzzWorld(), link.mConn->mSensorRdFd);
  if (link.mAlive()) sFail("the connection outlived its peer's close");
  return endedEarly;
}

}  // namespace

bool fuzzStreamCuts(const uint8_t** data, size_t* size, FuzzStreamCuts* cuts) {
  cuts->mPieces.clear();
  if (*size < 1) return false;
  cuts->mLogAll = ((*data)[0] & 0x80) != 0;
  const uint8_t n = static_cast<uint8_t>(((*data)[0] & 0x7F) % (kRuleMax + 1));
  if (*size < 1u + n) return false;
  for (uint8_t i = 0; i < n; ++i) cuts->mPieces.push_back(static_cast<uint32_t>((*data)[1 + i]) + 1);
  *data += 1 + n;
  *size -= 1 + n;
  return true;
}

bool fuzzStreamFeed(BkCTCPEntity* entity, BkCTCPChoice choice, const uint8_t* stream, size_t size,
                    const FuzzStreamCuts& cuts, FuzzStreamOnConn onConn, void* arg) {
  const xui32 lev = g_logLev;
  const xui32 mask = g_procMask;
  if (cuts.mLogAll) {
    g_logLev = 0xFFFFFF00u;  // every level, no destination
    g_procMask = 0xFFFFFFFFu;
  }
  const bool endedEarly = sFeed(entity, choice, stream, size, cuts, onConn, arg);
  g_logLev = lev;
  g_procMask = mask;
  return endedEarly;
}
