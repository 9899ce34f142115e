// dbsrv: the database server stand-in (see README.md). One thread, one
// poll loop over the listeners, the connections and standard input; IPC
// channels are served on threads of their own (DbsrvIpc.cpp), and so is
// every connection once the SQL stage is on: a session may wait in SQLite
// (a lock, SLEEP_MS) while another connection cancels it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <getopt.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include "DbsrvExec.h"
#include "DbsrvIpc.h"
#include "DbsrvServe.h"
#include "DbsrvSession.h"
#include "DbsrvSql.h"
#include "DbsrvWire.h"

namespace {

using dbsrv::Connection;
using dbsrv::gOptions;

// Set by SIGTERM and SIGINT; the handler is installed without SA_RESTART, so a blocked poll
// returns EINTR and the loop checks the flag again.
volatile sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }

// One context shared by every connection, freed at exit once all connections and workers are done.
SSL_CTX* gTlsContext = nullptr;

// The server side of TLS: certificate, key, and with --verify-client the
// client must present a certificate the CA file vouches for.
bool setUpTls() {
  gTlsContext = SSL_CTX_new(TLS_server_method());
  if (gTlsContext == nullptr || SSL_CTX_use_certificate_file(gTlsContext, gOptions.mCert.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(gTlsContext, gOptions.mKey.c_str(), SSL_FILETYPE_PEM) != 1) {
    return false;
  }
  // The CA file is loaded only when given; with --verify-client it is what the client's
  // certificate is checked against.
  if (!gOptions.mCa.empty() && SSL_CTX_load_verify_locations(gTlsContext, gOptions.mCa.c_str(), nullptr) != 1) {
    return false;
  }
  if (gOptions.mVerifyClient) {
    SSL_CTX_set_verify(gTlsContext, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }
  return true;
}

// Handshake on a fresh connection (blocking); false drops it.
bool acceptTls(Connection* aConn) {
  // On failure mSsl stays set; the caller's closeConnection frees it, and skips the shutdown
  // because the handshake never finished.
  aConn->mSsl = SSL_new(gTlsContext);
  SSL_set_fd(aConn->mSsl, aConn->mFd);
  if (SSL_accept(aConn->mSsl) != 1) {
    fprintf(stderr, "dbsrv conn=%d error=tls\n", aConn->mId);
    return false;
  }
  return true;
}

// Ends a connection: TLS sends its close notification first, except after
// closemid, which plays a server that dies mid-stream. A second call does
// nothing.
void closeConnection(Connection* aConn) {
  if (aConn->mFd < 0) return;
  if (aConn->mSsl != nullptr) {
    // SSL_shutdown is sent only after a finished handshake, since a failed one has no session to
    // close.
    if (gOptions.mFault != "closemid" && SSL_is_init_finished(aConn->mSsl)) SSL_shutdown(aConn->mSsl);
    SSL_free(aConn->mSsl);
    aConn->mSsl = nullptr;
  }
  close(aConn->mFd);
  aConn->mFd = -1;
}

// A connection served on a thread of its own (SQL stage).
struct Worker {
  // mFd is kept here so the main thread can shut the socket down at exit while the thread owns the
  // Connection; mDone is set last by the thread and tells the loop it may join.
  std::thread mThread;
  int mFd = -1;
  std::atomic<bool> mDone{false};
};

// Reads into mIn until a block arrives, the peer goes, or the session's
// idle time-out passes; false ends the connection.
bool readSome(Connection* aConn) {
  // The idle time-out is in seconds, 0 meaning none; it is capped at 2000000 so that times 1000
  // still fits poll's millisecond int: 30 waits 30000 ms.
  const uint32_t sIdle = dbsrv::sessionIdleTimeout(aConn->mId);
  // Bytes TLS has already decrypted would not wake poll, so the wait is skipped when any are
  // pending.
  if (aConn->mSsl == nullptr || SSL_pending(aConn->mSsl) == 0) {
    pollfd p = {aConn->mFd, POLLIN, 0};
    int n;
    while ((n = poll(&p, 1, sIdle > 0 ? static_cast<int>(std::min<uint32_t>(sIdle, 2000000u)) * 1000 : -1)) < 0 &&
           errno == EINTR) {
    }
    if (n == 0) {
      // Closed before the line is printed: whoever reads the line finds the
      // connection gone, never still open for a moment.
      closeConnection(aConn);
      fprintf(stderr, "dbsrv conn=%d idle-timeout=%u\n", aConn->mId, sIdle);
      return false;
    }
    if (n < 0) return false;
  }
  uint8_t sBuf[65536];
  if (aConn->mSsl != nullptr) {
    const int n = SSL_read(aConn->mSsl, sBuf, sizeof(sBuf));
    // 0 or less means the peer went away or the read failed; either way the connection ends.
    if (n <= 0) return false;
    aConn->mIn.insert(aConn->mIn.end(), sBuf, sBuf + n);
    return true;
  }
  ssize_t n;
  while ((n = recv(aConn->mFd, sBuf, sizeof(sBuf), 0)) < 0 && errno == EINTR) {
  }
  if (n <= 0) return false;
  aConn->mIn.insert(aConn->mIn.end(), sBuf, sBuf + n);
  return true;
}

void serveWorker(Connection* aConn, Worker* aWorker) {
  // The thread owns the Connection and deletes it when this function returns.
  std::unique_ptr<Connection> sConn(aConn);
  if (!gOptions.mTls || acceptTls(aConn)) {
    // One blocking read, then consume handles every complete block; a failure of either ends the
    // session.
    while (readSome(aConn) && dbsrv::consume(aConn)) {
    }
  }
  // The session ends before the socket closes, the same order the poll loop keeps.
  dbsrv::sessionEnd(aConn->mId);
  closeConnection(aConn);
  fprintf(stderr, "dbsrv conn=%d closed\n", aConn->mId);
  aWorker->mDone = true;
}

int listenTcp(const std::string& aAddress, int* aPort) {
  // Any ':' in the address marks it as IPv6.
  const bool sV6 = aAddress.find(':') != std::string::npos;
  const int sFd = socket(sV6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  const int sOne = 1;
  setsockopt(sFd, SOL_SOCKET, SO_REUSEADDR, &sOne, sizeof(sOne));
  sockaddr_storage sAddr = {};
  socklen_t sLen;
  if (sV6) {
    // V6-only, so an IPv6 listener leaves the same port free for an IPv4 one.
    setsockopt(sFd, IPPROTO_IPV6, IPV6_V6ONLY, &sOne, sizeof(sOne));
    auto* a = reinterpret_cast<sockaddr_in6*>(&sAddr);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<uint16_t>(*aPort));
    inet_pton(AF_INET6, aAddress.c_str(), &a->sin6_addr);
    sLen = sizeof(*a);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&sAddr);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<uint16_t>(*aPort));
    inet_pton(AF_INET, aAddress.c_str(), &a->sin_addr);
    sLen = sizeof(*a);
  }
  if (bind(sFd, reinterpret_cast<sockaddr*>(&sAddr), sLen) != 0 || listen(sFd, gOptions.mBacklog) != 0) {
    close(sFd);
    return -1;
  }
  getsockname(sFd, reinterpret_cast<sockaddr*>(&sAddr), &sLen);
  *aPort = ntohs(sV6 ? reinterpret_cast<sockaddr_in6*>(&sAddr)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&sAddr)->sin_port);
  return sFd;
}

int listenUnix(const std::string& aPath) {
  // sun_path needs a byte left for the terminating zero.
  if (aPath.size() >= sizeof(sockaddr_un::sun_path)) return -1;
  const int sFd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un sAddr = {};
  sAddr.sun_family = AF_UNIX;
  memcpy(sAddr.sun_path, aPath.c_str(), aPath.size());
  struct stat st;
  // lstat does not follow links; only a leftover socket is removed, and any other file at the path
  // makes bind fail.
  if (lstat(aPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(aPath.c_str());
  if (bind(sFd, reinterpret_cast<sockaddr*>(&sAddr), sizeof(sAddr)) != 0 || listen(sFd, gOptions.mBacklog) != 0) {
    close(sFd);
    return -1;
  }
  return sFd;
}

int usage() {
  fprintf(stderr,
          "usage: dbsrv [-a addr[,addr]] [-p port] [-u path] [-b backlog] [-e code:length] [-F fault] [-z] "
          "[-r rcvbuf] [-s sequence] [-q] [--tls --cert file --key file [--ca file] [--verify-client]] "
          "[--ipc path --shm-key key --sem-key key [--channels n] [--undo N]] [--session key=value]... [--init FILE]\n");
  // Exit status 2 for bad usage.
  return 2;
}

bool parse(int argc, char** argv) {
  int c;
  static const option sLong[] = {{"tls", no_argument, nullptr, 'T'},
                                 {"cert", required_argument, nullptr, 'C'},
                                 {"key", required_argument, nullptr, 'K'},
                                 {"ca", required_argument, nullptr, 'A'},
                                 {"verify-client", no_argument, nullptr, 'V'},
                                 {"ipc", required_argument, nullptr, 'I'},
                                 {"channels", required_argument, nullptr, 'N'},
                                 {"undo", required_argument, nullptr, 'U'},
                                 {"shm-key", required_argument, nullptr, 'M'},
                                 {"sem-key", required_argument, nullptr, 'S'},
                                 {"session", required_argument, nullptr, 'E'},
                                 {"init", required_argument, nullptr, 'J'},
                                 {nullptr, 0, nullptr, 0}};
  while ((c = getopt_long(argc, argv, "a:p:u:b:e:F:zr:s:q", sLong, nullptr)) != -1) {
    switch (c) {
      case 'T': gOptions.mTls = true; break;
      case 'C': gOptions.mCert = optarg; break;
      case 'K': gOptions.mKey = optarg; break;
      case 'A': gOptions.mCa = optarg; break;
      case 'V': gOptions.mVerifyClient = true; break;
      case 'I': gOptions.mIpcPath = optarg; break;
      case 'N': gOptions.mChannels = atoi(optarg); break;
      case 'U': gOptions.mUndo = atoi(optarg); break;
      case 'M': gOptions.mShmKey = static_cast<key_t>(strtol(optarg, nullptr, 0)); break;
      case 'S': gOptions.mSemKey = static_cast<key_t>(strtol(optarg, nullptr, 0)); break;
      case 'q': gOptions.mQuiet = true; break;
      case 'E':
        if (!dbsrv::sessionConfigure(optarg)) return false;
        break;
      case 'J': dbsrv::gSession.mInitFile = optarg; break;
      case 'a': {
        gOptions.mAddresses.clear();
        gOptions.mAddressesGiven = true;
        std::string s = optarg;
        size_t at = 0;
        // -a replaces the default list; empty items are skipped, so "a,,b" gives two addresses.
        while (at <= s.size()) {
          const size_t comma = s.find(',', at);
          const std::string one = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
          if (!one.empty()) gOptions.mAddresses.push_back(one);
          if (comma == std::string::npos) break;
          at = comma + 1;
        }
        break;
      }
      case 'p': gOptions.mPort = atoi(optarg); break;
      case 'u': gOptions.mPath = optarg; break;
      case 'b': gOptions.mBacklog = atoi(optarg); break;
      case 'e': {
        char* sEnd = nullptr;
        // code[:length], both with base 0: "0x10:40" gives code 16 and length 40; without a colon
        // the length is 0, and a length over 3000 is refused.
        gOptions.mErrorCode = strtol(optarg, &sEnd, 0);
        gOptions.mErrorLength = *sEnd == ':' ? strtoul(sEnd + 1, nullptr, 0) : 0;
        if (gOptions.mErrorLength > 3000) return false;
        break;
      }
      case 'F': gOptions.mFault = optarg; break;
      case 'z': gOptions.mCompress = true; break;
      case 'r': gOptions.mReceiveBuffer = atoi(optarg); break;
      case 's': gOptions.mJumpSequence = strtol(optarg, nullptr, 0); break;
      default: return false;
    }
  }
  // IPC needs both keys nonzero, at least one channel and an undo count in 1..32767.
  if (!gOptions.mIpcPath.empty() &&
      (gOptions.mShmKey == 0 || gOptions.mSemKey == 0 || gOptions.mChannels < 1 || gOptions.mUndo < 1 ||
       gOptions.mUndo > 32767)) {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!parse(argc, argv)) return usage();
  // sa_flags stays zero, so there is no SA_RESTART and the signal interrupts poll; SIGPIPE is
  // ignored so a write to a gone peer returns an error instead of ending the process.
  struct sigaction sa = {};
  sa.sa_handler = onSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  if (gOptions.mTls && (gOptions.mCert.empty() || gOptions.mKey.empty())) return usage();
  // Session set-up comes before any listener, so a failure exits before any socket exists.
  if (!dbsrv::sessionStart()) return 1;
  if (gOptions.mTls && !setUpTls()) {
    fprintf(stderr, "dbsrv cannot set up TLS\n");
    ERR_print_errors_fp(stderr);
    return 1;
  }

  std::vector<int> sListeners;
  int sPort = gOptions.mPort;
  for (const std::string& a : gOptions.mAddresses) {
    const int fd = listenTcp(a, &sPort);
    if (fd < 0) {
      fprintf(stderr, "dbsrv cannot listen on %s port %d: %s\n", a.c_str(), sPort, strerror(errno));
      // Only a failure on the first of explicitly given addresses is fatal; later addresses, and
      // default ones, are skipped with a message.
      if (gOptions.mAddressesGiven && a == gOptions.mAddresses.front()) return 1;
      continue;  // a default address this host lacks (::1)
    }
    sListeners.push_back(fd);
  }
  if (!gOptions.mPath.empty()) {
    const int fd = listenUnix(gOptions.mPath);
    if (fd < 0) {
      fprintf(stderr, "dbsrv cannot listen on %s: %s\n", gOptions.mPath.c_str(), strerror(errno));
      return 1;
    }
    sListeners.push_back(fd);
  }
  int sIpcListen = -1;
  if (!gOptions.mIpcPath.empty()) {
    sIpcListen = listenUnix(gOptions.mIpcPath);
    if (sIpcListen < 0 || !dbsrv::ipcStart()) {
      fprintf(stderr, "dbsrv cannot serve IPC on %s: %s\n", gOptions.mIpcPath.c_str(), strerror(errno));
      dbsrv::ipcStop();
      // The socket file is removed only if this process bound it.
      if (sIpcListen >= 0) unlink(gOptions.mIpcPath.c_str());
      return 1;
    }
  }
  // Printed only once every listener is up, so a starter waiting for this line can connect at
  // once; port 0 means no TCP listener.
  printf("dbsrv ready port=%d path=%s\n", sListeners.empty() ? 0 : sPort, gOptions.mPath.c_str());
  fflush(stdout);

  std::vector<std::unique_ptr<Connection>> sConns;
  std::vector<std::unique_ptr<Worker>> sWorkers;
  // With the SQL stage on, every TCP or Unix connection gets its own thread and never enters
  // sConns.
  const bool sThreaded = dbsrv::sqlEnabled();
  int sNextId = 1;
  std::string sStdin;
  while (!gStop) {
    std::vector<pollfd> fds;
    // The fds layout is [0] stdin, [1..L] listeners, [L+1] IPC listener, then sConns in order; the
    // indexes used below rely on it.
    fds.push_back({STDIN_FILENO, POLLIN, 0});
    for (int l : sListeners) fds.push_back({l, POLLIN, 0});
    fds.push_back({sIpcListen, POLLIN, 0});  // a negative descriptor is ignored
    // A paused connection is polled for no events, yet hang-up and error can still show in its
    // revents.
    for (auto& c : sConns) fds.push_back({c->mFd, static_cast<short>(c->mPaused ? 0 : POLLIN), 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) {
      char sBuf[256];
      const ssize_t n = read(STDIN_FILENO, sBuf, sizeof(sBuf));
      // End of standard input ends the server.
      if (n <= 0) break;  // the starter went away
      sStdin.append(sBuf, static_cast<size_t>(n));
      bool sResume = false;
      // Only complete lines are matched: "close-next" must be the whole line, while "resume"
      // counts anywhere in a line.
      for (size_t sEnd; (sEnd = sStdin.find('\n')) != std::string::npos; sStdin.erase(0, sEnd + 1)) {
        const std::string sLine = sStdin.substr(0, sEnd);
        if (sLine == "close-next") dbsrv::sessionCloseNext();
        if (sLine.find("resume") != std::string::npos) sResume = true;
      }
      // "resume" also counts in text not yet ended by a newline.
      if (sResume || sStdin.find("resume") != std::string::npos) {
        // All buffered input is dropped on resume, including any command that came after it.
        sStdin.clear();
        dbsrv::ipcResume();
        for (auto& c : sConns) {
          c->mPaused = false;
          if (!c->mHeld.empty()) {
            (void)dbsrv::writeOut(c.get(), c->mHeld.data(), c->mHeld.size());
            c->mHeld.clear();
          }
        }
      }
    }
    for (size_t i = 0; i < sListeners.size(); i++) {
      if (fds[1 + i].revents == 0) continue;
      const int fd = accept(sListeners[i], nullptr, nullptr);
      if (fd < 0) continue;
      if (gOptions.mReceiveBuffer > 0) {
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &gOptions.mReceiveBuffer, sizeof(gOptions.mReceiveBuffer));
      }
      auto c = std::make_unique<Connection>();
      c->mFd = fd;
      c->mId = sNextId++;
      fprintf(stderr, "dbsrv conn=%d accepted\n", c->mId);
      // The worker does its own TLS handshake, so a slow one does not hold up this loop.
      if (sThreaded) {
        auto w = std::make_unique<Worker>();
        w->mFd = fd;
        w->mThread = std::thread(serveWorker, c.release(), w.get());
        sWorkers.push_back(std::move(w));
        continue;
      }
      // Here the handshake blocks the loop until it ends.
      if (gOptions.mTls && !acceptTls(c.get())) {
        closeConnection(c.get());
        continue;
      }
      sConns.push_back(std::move(c));
    }
    if (fds[1 + sListeners.size()].revents != 0) {
      const int fd = accept(sIpcListen, nullptr, nullptr);
      // IPC channels draw from the same id counter, so ids stay unique across both kinds.
      if (fd >= 0) dbsrv::ipcAccept(fd, sNextId++);
    }
    const size_t sBase = 2 + sListeners.size();
    for (size_t i = 0; i + sBase < fds.size(); i++) {
      Connection* c = sConns[i].get();
      bool sOpen = true;
      if (fds[sBase + i].revents != 0) {
        uint8_t sBuf[65536];
        if (c->mSsl != nullptr) {
          // One read, then whatever TLS already decrypted.
          int n = SSL_read(c->mSsl, sBuf, sizeof(sBuf));
          if (n <= 0) sOpen = false;
          while (n > 0) {
            c->mIn.insert(c->mIn.end(), sBuf, sBuf + n);
            // poll would not report bytes TLS has already decrypted, so they are read now.
            n = SSL_pending(c->mSsl) > 0 ? SSL_read(c->mSsl, sBuf, sizeof(sBuf)) : 0;
          }
        } else {
          const ssize_t n = recv(c->mFd, sBuf, sizeof(sBuf), MSG_DONTWAIT);
          // EAGAIN after a spurious wake-up keeps the connection; 0 is an orderly close by the
          // peer.
          if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            sOpen = false;
          } else if (n > 0) {
            c->mIn.insert(c->mIn.end(), sBuf, sBuf + n);
          }
        }
      }
      // consume runs for every open connection on each pass, not only for those with new bytes.
      if (sOpen) sOpen = dbsrv::consume(c);
      if (!sOpen) {
        fprintf(stderr, "dbsrv conn=%d closed\n", c->mId);
        dbsrv::sessionEnd(c->mId);
        closeConnection(c);
      }
    }
    // Resumed connections may hold complete blocks already.
    for (auto& c : sConns) {
      // mFd >= 0 skips connections already closed earlier in this pass.
      if (c->mFd >= 0 && !dbsrv::consume(c.get())) closeConnection(c.get());
    }
    // Closed connections are dropped back to front so each erase leaves the indexes still to visit
    // unchanged.
    for (size_t i = sConns.size(); i-- > 0;) {
      if (sConns[i]->mFd < 0) sConns.erase(sConns.begin() + static_cast<long>(i));
    }
    for (size_t i = sWorkers.size(); i-- > 0;) {
      if (!sWorkers[i]->mDone) continue;
      // Only finished workers are joined, so the loop never blocks on a busy one.
      sWorkers[i]->mThread.join();
      sWorkers.erase(sWorkers.begin() + static_cast<long>(i));
    }
  }
  for (auto& c : sConns) {
    dbsrv::sessionEnd(c->mId);
    closeConnection(c.get());
  }
  // Workers end once their peer is gone and SQLite lets go of them.
  dbsrv::execCancelAll();
  for (auto& w : sWorkers) {
    // shutdown wakes a worker blocked in poll or read, which then sees the peer gone; the
    // descriptor stays the worker's to close.
    if (!w->mDone) shutdown(w->mFd, SHUT_RDWR);
    w->mThread.join();
  }
  if (gTlsContext != nullptr) SSL_CTX_free(gTlsContext);
  for (int l : sListeners) close(l);
  if (!gOptions.mPath.empty()) unlink(gOptions.mPath.c_str());
  if (sIpcListen >= 0) {
    // IPC threads stop before their listener socket is closed and its file removed.
    dbsrv::ipcStop();
    close(sIpcListen);
    unlink(gOptions.mIpcPath.c_str());
  }
  // SQLite stops last, after every worker that could use it has been joined.
  dbsrv::sqlStop();
  return 0;
}
