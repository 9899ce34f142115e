// siterelay: copies the lines of a detached site's stand-ins from their
// output FIFOs to their logs (scripts/site starts it once the site is
// ready). One process blocks in ppoll(2) on every FIFO at once, so a line
// costs what a pipe costs: no wake-up while nothing is written, a read and
// a write per batch of lines.
//
//   siterelay FD=LOG [FD=LOG]...
//
// FD is a descriptor the caller hands over open for reading (the FIFO's
// read end), LOG the file its lines are appended to (made when missing).
// Only whole lines are written, each batch in one write, so a reader of the
// log never sees half a line that the stand-in wrote whole; a line longer
// than the buffer is written as it comes. A FIFO whose writers have all gone
// (its stand-in ended) is finished: what is left of a last line without its
// newline is written, and the descriptor closed. The relay ends when every
// FIFO is finished (status 0), or on SIGTERM or SIGINT after copying what
// its FIFOs hold by then. A log that cannot be written is named once on
// standard error; its FIFO is still read, so that its stand-in never stalls.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr size_t kChunk = 64 * 1024;  // one read; also the longest line kept back

struct Relay {
  int mIn = -1;           // the FIFO's read end; -1 once finished
  int mLog = -1;          // the log, appended to
  std::string mLogPath;
  std::string mHeld;      // the start of a line whose newline has not come
  bool mLogFailed = false;
};

volatile sig_atomic_t sStop = 0;

void onStop(int) { sStop = 1; }

// Writes all of [data, data+n) to the log of r; a failure is named once and
// the data dropped (the FIFO must go on being read).
void put(Relay* r, const char* data, size_t n) {
  while (n > 0 && r->mLog >= 0) {
    const ssize_t w = write(r->mLog, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (!r->mLogFailed) fprintf(stderr, "siterelay: %s: %s\n", r->mLogPath.c_str(), strerror(errno));
      r->mLogFailed = true;
      return;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
}

// Appends what was read to the held part and writes every whole line; a
// held part as long as a read is written whole (no line is that long).
void take(Relay* r, const char* data, size_t n) {
  const char* nl = static_cast<const char*>(memrchr(data, '\n', n));
  if (nl == nullptr) {
    r->mHeld.append(data, n);
    if (r->mHeld.size() >= kChunk) {
      put(r, r->mHeld.data(), r->mHeld.size());
      r->mHeld.clear();
    }
    return;
  }
  const size_t whole = static_cast<size_t>(nl - data) + 1;
  if (r->mHeld.empty()) {
    put(r, data, whole);
  } else {
    r->mHeld.append(data, whole);
    put(r, r->mHeld.data(), r->mHeld.size());
    r->mHeld.clear();
  }
  r->mHeld.append(nl + 1, n - whole);
}

void finish(Relay* r) {
  if (!r->mHeld.empty()) put(r, r->mHeld.data(), r->mHeld.size());
  r->mHeld.clear();
  close(r->mIn);
  r->mIn = -1;
}

// Reads what r's FIFO holds now; finishes it at its end.
void drain(Relay* r, char* buf) {
  for (;;) {
    const ssize_t n = read(r->mIn, buf, kChunk);
    if (n > 0) {
      take(r, buf, static_cast<size_t>(n));
      if (static_cast<size_t>(n) < kChunk) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    finish(r);  // every writer gone, or the descriptor unusable
    return;
  }
}

bool parse(const char* arg, Relay* r) {
  char* end = nullptr;
  errno = 0;
  const long fd = strtol(arg, &end, 10);
  if (errno != 0 || end == arg || *end != '=' || end[1] == '\0' || fd < 0 || fd > 65535) return false;
  r->mIn = static_cast<int>(fd);
  r->mLogPath = end + 1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: siterelay FD=LOG [FD=LOG]...\n");
    return 2;
  }
  std::vector<Relay> relays(static_cast<size_t>(argc - 1));
  for (int i = 1; i < argc; ++i) {
    Relay& r = relays[static_cast<size_t>(i - 1)];
    if (!parse(argv[i], &r)) {
      fprintf(stderr, "siterelay: not FD=LOG: %s\n", argv[i]);
      return 2;
    }
    const int flags = fcntl(r.mIn, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY) {
      fprintf(stderr, "siterelay: descriptor %d is not open for reading\n", r.mIn);
      return 2;
    }
    fcntl(r.mIn, F_SETFL, flags | O_NONBLOCK);
    fcntl(r.mIn, F_SETFD, FD_CLOEXEC);
    r.mLog = open(r.mLogPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (r.mLog < 0) {
      fprintf(stderr, "siterelay: %s: %s\n", r.mLogPath.c_str(), strerror(errno));
      r.mLogFailed = true;
    }
  }
  // The stop signals are taken only while the relay waits in ppoll, so
  // that one coming between the check of sStop and the wait is not lost.
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = onStop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigset_t stops, waiting;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigprocmask(SIG_BLOCK, &stops, &waiting);
  sigdelset(&waiting, SIGTERM);
  sigdelset(&waiting, SIGINT);
  // A log on a full disk or a closed reader of standard error must not end
  // the relay: its stand-ins would stall.
  signal(SIGPIPE, SIG_IGN);

  std::vector<char> buf(kChunk);
  std::vector<pollfd> fds;
  std::vector<Relay*> of;
  for (;;) {
    fds.clear();
    of.clear();
    for (Relay& r : relays) {
      if (r.mIn < 0) continue;
      fds.push_back({r.mIn, POLLIN, 0});
      of.push_back(&r);
    }
    if (fds.empty()) return 0;
    if (sStop) {
      // What the FIFOs hold now, then the end.
      for (Relay* r : of) {
        drain(r, buf.data());
        if (r->mIn >= 0) finish(r);
      }
      return 0;
    }
    const int n = ppoll(fds.data(), fds.size(), nullptr, &waiting);
    if (n < 0) {
      if (errno == EINTR) continue;
      fprintf(stderr, "siterelay: ppoll: %s\n", strerror(errno));
      return 1;
    }
    for (size_t i = 0; i < fds.size(); ++i)
      if (fds[i].revents != 0) drain(of[i], buf.data());
  }
}
