// dbsrv: the database server stand-in (see README.md). One thread, one
// poll loop over the listeners, the connections and standard input.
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
#include <memory>
#include <string>
#include <vector>

#include "DbsrvWire.h"

#include <getopt.h>

#include <map>

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace {

using dbsrv::Header;

volatile sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }

struct Options {
  std::vector<std::string> mAddresses{"127.0.0.1", "::1"};
  bool mAddressesGiven = false;
  int mPort = 0;
  std::string mPath;
  int mBacklog = 16;
  long mErrorCode = -1;       // handshake answered with this error code
  size_t mErrorLength = 0;    // and a message of this many bytes
  std::string mFault;         // reply=<n>, v6, badseq, silence, closemid, stallmid, split, stopread, inflate, short
  bool mCompress = false;
  int mReceiveBuffer = 0;
  long mJumpSequence = -1;   // after the handshake both sequences jump here
  bool mTls = false;         // --tls: every connection speaks TLS
  std::string mCert, mKey, mCa;
  bool mVerifyClient = false;
};

struct Connection {
  int mFd = -1;
  int mId = 0;
  std::vector<uint8_t> mIn;
  std::vector<uint8_t> mMessage;
  uint32_t mExpected = 0;    // running receive sequence
  uint32_t mSendSequence = 0;
  bool mHandshaken = false;
  bool mPaused = false;      // stopread: not read until "resume"
  SSL* mSsl = nullptr;       // TLS mode
  std::vector<uint8_t> mHeld;  // stallmid: the rest of an echo, sent on "resume"
};

Options gOptions;
SSL_CTX* gTlsContext = nullptr;
std::map<int, SSL*> gTlsByFd;

SSL* sslOf(int aFd) {
  const auto it = gTlsByFd.find(aFd);
  return it == gTlsByFd.end() ? nullptr : it->second;
}

// The server side of TLS: certificate, key, and with --verify-client the
// client must present a certificate the CA file vouches for.
bool setUpTls() {
  gTlsContext = SSL_CTX_new(TLS_server_method());
  if (gTlsContext == nullptr || SSL_CTX_use_certificate_file(gTlsContext, gOptions.mCert.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(gTlsContext, gOptions.mKey.c_str(), SSL_FILETYPE_PEM) != 1) {
    return false;
  }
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
  aConn->mSsl = SSL_new(gTlsContext);
  SSL_set_fd(aConn->mSsl, aConn->mFd);
  gTlsByFd[aConn->mFd] = aConn->mSsl;
  if (SSL_accept(aConn->mSsl) != 1) {
    fprintf(stderr, "dbsrv conn=%d error=tls\n", aConn->mId);
    return false;
  }
  return true;
}

// Ends a connection: TLS sends its close notification first, except after
// closemid, which plays a server that dies mid-stream.
void closeConnection(Connection* aConn) {
  if (aConn->mSsl != nullptr) {
    if (gOptions.mFault != "closemid" && SSL_is_init_finished(aConn->mSsl)) SSL_shutdown(aConn->mSsl);
    SSL_free(aConn->mSsl);
    gTlsByFd.erase(aConn->mFd);
    aConn->mSsl = nullptr;
  }
  close(aConn->mFd);
  aConn->mFd = -1;
}


SSL* sslOf(int aFd);

bool writeAll(int aFd, const uint8_t* aData, size_t aLength) {
  SSL* sSsl = sslOf(aFd);
  while (aLength > 0) {
    if (sSsl != nullptr) {
      const int n = SSL_write(sSsl, aData, static_cast<int>(aLength));
      if (n <= 0) return false;
      aData += n;
      aLength -= static_cast<size_t>(n);
      continue;
    }
    const ssize_t n = send(aFd, aData, aLength, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    aData += n;
    aLength -= static_cast<size_t>(n);
  }
  return true;
}

// One block of the reply: header, then the payload (compressed on request
// when that fits).
void appendBlock(Connection* aConn, const uint8_t* aPayload, size_t aLength, bool aLast, bool aCompress,
                 std::vector<uint8_t>* aOut, uint8_t aVersion = 7) {
  Header h;
  h.mVersion = aVersion;
  h.mSequence = aConn->mSendSequence | (aLast ? dbsrv::kLastBlock : 0);
  aConn->mSendSequence = dbsrv::nextSequence(aConn->mSendSequence);
  std::vector<uint8_t> sPacked;
  if (aCompress && dbsrv::compressPayload(std::vector<uint8_t>(aPayload, aPayload + aLength), &sPacked)) {
    aPayload = sPacked.data();
    aLength = sPacked.size();
    h.mFlag = dbsrv::kFlagCompressed;
  }
  h.mLength = static_cast<uint16_t>(aLength);
  const size_t sAt = aOut->size();
  aOut->resize(sAt + dbsrv::kHeaderSize + aLength);
  dbsrv::putHeader(h, aOut->data() + sAt);
  if (aLength > 0) memcpy(aOut->data() + sAt + dbsrv::kHeaderSize, aPayload, aLength);
}

// The answer to the connect handshake: 73, or the scripted error
// [1][op][index:2][code:4][length:2][message], or a scripted fault.
bool answerHandshake(Connection* aConn) {
  const std::string& f = gOptions.mFault;
  if (f == "silence") return true;
  std::vector<uint8_t> sPayload{73};
  if (f.rfind("reply=", 0) == 0) sPayload[0] = static_cast<uint8_t>(atoi(f.c_str() + 6));
  if (gOptions.mErrorCode >= 0) {
    const uint32_t c = static_cast<uint32_t>(gOptions.mErrorCode);
    const size_t n = gOptions.mErrorLength;
    sPayload = {1, 72, 0, 0, uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c),
                uint8_t(n >> 8), uint8_t(n)};
    for (size_t i = 0; i < n; i++) sPayload.push_back(static_cast<uint8_t>('a' + i % 26));
    if (f == "short") sPayload.resize(6);  // cut inside the error code
  }
  std::vector<uint8_t> sOut;
  if (f == "badseq") aConn->mSendSequence = 5;
  appendBlock(aConn, sPayload.data(), sPayload.size(), true, false, &sOut, f == "v6" ? 6 : 7);
  return writeAll(aConn->mFd, sOut.data(), sOut.size());
}

// Echoes a whole message back in blocks of at most 32752 bytes.
bool echo(Connection* aConn) {
  const std::string& f = gOptions.mFault;
  std::vector<uint8_t> sOut;
  if (f == "inflate") {
    // A compressed block that unpacks to more than a block can hold.
    std::vector<uint8_t> sBig(40000, 0), sPacked;
    dbsrv::compressPayload(sBig, &sPacked);
    Header h;
    h.mSequence = aConn->mSendSequence | dbsrv::kLastBlock;
    aConn->mSendSequence = dbsrv::nextSequence(aConn->mSendSequence);
    h.mFlag = dbsrv::kFlagCompressed;
    h.mLength = static_cast<uint16_t>(sPacked.size());
    sOut.resize(dbsrv::kHeaderSize);
    dbsrv::putHeader(h, sOut.data());
    sOut.insert(sOut.end(), sPacked.begin(), sPacked.end());
    return writeAll(aConn->mFd, sOut.data(), sOut.size());
  }
  const std::vector<uint8_t>& m = aConn->mMessage;
  size_t sAt = 0;
  do {
    const size_t n = m.size() - sAt < dbsrv::kMaxPayload ? m.size() - sAt : dbsrv::kMaxPayload;
    appendBlock(aConn, m.data() + sAt, n, sAt + n == m.size(), gOptions.mCompress, &sOut);
    sAt += n;
  } while (sAt < m.size());
  if (f == "closemid") {
    // Header and half of the first block, then the connection ends.
    const size_t sHalf = dbsrv::kHeaderSize + (sOut.size() > 32 ? (m.size() < dbsrv::kMaxPayload ? m.size() : dbsrv::kMaxPayload) / 2 : 0);
    writeAll(aConn->mFd, sOut.data(), sHalf < sOut.size() ? sHalf : sOut.size());
    return false;
  }
  if (f == "stallmid") {
    // Header and half of the first block now, the rest on "resume".
    const size_t sHalf = dbsrv::kHeaderSize + (dbsrv::getHeader(sOut.data()).mLength) / 2;
    aConn->mHeld.assign(sOut.begin() + static_cast<long>(sHalf), sOut.end());
    return writeAll(aConn->mFd, sOut.data(), sHalf);
  }
  if (f == "split") {
    // One and a half blocks in one write, the rest in another.
    const size_t sFirst = dbsrv::kHeaderSize + dbsrv::getHeader(sOut.data()).mLength;
    const size_t sCut = sFirst + (sOut.size() - sFirst) / 2;
    return writeAll(aConn->mFd, sOut.data(), sCut) && writeAll(aConn->mFd, sOut.data() + sCut, sOut.size() - sCut);
  }
  return writeAll(aConn->mFd, sOut.data(), sOut.size());
}

// Takes every complete block out of the input buffer. false ends the
// connection (protocol error, fault or write failure).
bool consume(Connection* aConn) {
  for (;;) {
    if (aConn->mPaused || aConn->mIn.size() < dbsrv::kHeaderSize) return true;
    const Header h = dbsrv::getHeader(aConn->mIn.data());
    fprintf(stderr, "dbsrv conn=%d %s\n", aConn->mId, dbsrv::describe(h).c_str());
    if (h.mVersion != 7 || h.mLength > dbsrv::kMaxPayload) {
      fprintf(stderr, "dbsrv conn=%d error=header\n", aConn->mId);
      return false;
    }
    if (aConn->mIn.size() < dbsrv::kHeaderSize + h.mLength) return true;
    if ((h.mSequence & dbsrv::kSequenceMask) != aConn->mExpected) {
      fprintf(stderr, "dbsrv conn=%d error=sequence expected=%u\n", aConn->mId, aConn->mExpected);
      return false;
    }
    aConn->mExpected = dbsrv::nextSequence(aConn->mExpected);
    const uint8_t* sPayload = aConn->mIn.data() + dbsrv::kHeaderSize;
    if ((h.mFlag & dbsrv::kFlagCompressed) != 0) {
      std::vector<uint8_t> sPlain;
      if (!dbsrv::decompressPayload(sPayload, h.mLength, dbsrv::kMaxPayload, &sPlain)) {
        fprintf(stderr, "dbsrv conn=%d error=decompress\n", aConn->mId);
        return false;
      }
      aConn->mMessage.insert(aConn->mMessage.end(), sPlain.begin(), sPlain.end());
    } else {
      aConn->mMessage.insert(aConn->mMessage.end(), sPayload, sPayload + h.mLength);
    }
    aConn->mIn.erase(aConn->mIn.begin(), aConn->mIn.begin() + dbsrv::kHeaderSize + h.mLength);
    if ((h.mSequence & dbsrv::kLastBlock) == 0) continue;
    bool sOk;
    if (!aConn->mHandshaken && !aConn->mMessage.empty() && aConn->mMessage[0] == 72) {
      aConn->mHandshaken = true;
      sOk = answerHandshake(aConn);
      if (gOptions.mFault == "stopread") aConn->mPaused = true;
      if (gOptions.mJumpSequence >= 0) {
        aConn->mExpected = static_cast<uint32_t>(gOptions.mJumpSequence);
        aConn->mSendSequence = static_cast<uint32_t>(gOptions.mJumpSequence);
      }
    } else {
      sOk = echo(aConn);
    }
    fprintf(stderr, "dbsrv conn=%d message=%zu\n", aConn->mId, aConn->mMessage.size());
    aConn->mMessage.clear();
    if (!sOk) return false;
  }
}

int listenTcp(const std::string& aAddress, int* aPort) {
  const bool sV6 = aAddress.find(':') != std::string::npos;
  const int sFd = socket(sV6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  const int sOne = 1;
  setsockopt(sFd, SOL_SOCKET, SO_REUSEADDR, &sOne, sizeof(sOne));
  sockaddr_storage sAddr = {};
  socklen_t sLen;
  if (sV6) {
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
  if (aPath.size() >= sizeof(sockaddr_un::sun_path)) return -1;
  const int sFd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un sAddr = {};
  sAddr.sun_family = AF_UNIX;
  memcpy(sAddr.sun_path, aPath.c_str(), aPath.size());
  struct stat st;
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
          "[-r rcvbuf] [-s sequence] [--tls --cert file --key file [--ca file] [--verify-client]]\n");
  return 2;
}

bool parse(int argc, char** argv) {
  int c;
  static const option sLong[] = {{"tls", no_argument, nullptr, 'T'},
                                 {"cert", required_argument, nullptr, 'C'},
                                 {"key", required_argument, nullptr, 'K'},
                                 {"ca", required_argument, nullptr, 'A'},
                                 {"verify-client", no_argument, nullptr, 'V'},
                                 {nullptr, 0, nullptr, 0}};
  while ((c = getopt_long(argc, argv, "a:p:u:b:e:F:zr:s:", sLong, nullptr)) != -1) {
    switch (c) {
      case 'T': gOptions.mTls = true; break;
      case 'C': gOptions.mCert = optarg; break;
      case 'K': gOptions.mKey = optarg; break;
      case 'A': gOptions.mCa = optarg; break;
      case 'V': gOptions.mVerifyClient = true; break;
      case 'a': {
        gOptions.mAddresses.clear();
        gOptions.mAddressesGiven = true;
        std::string s = optarg;
        size_t at = 0;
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
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!parse(argc, argv)) return usage();
  struct sigaction sa = {};
  sa.sa_handler = onSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  if (gOptions.mTls && (gOptions.mCert.empty() || gOptions.mKey.empty())) return usage();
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
  printf("dbsrv ready port=%d path=%s\n", sListeners.empty() ? 0 : sPort, gOptions.mPath.c_str());
  fflush(stdout);

  std::vector<std::unique_ptr<Connection>> sConns;
  int sNextId = 1;
  std::string sStdin;
  while (!gStop) {
    std::vector<pollfd> fds;
    fds.push_back({STDIN_FILENO, POLLIN, 0});
    for (int l : sListeners) fds.push_back({l, POLLIN, 0});
    for (auto& c : sConns) fds.push_back({c->mFd, static_cast<short>(c->mPaused ? 0 : POLLIN), 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) {
      char sBuf[256];
      const ssize_t n = read(STDIN_FILENO, sBuf, sizeof(sBuf));
      if (n <= 0) break;  // the starter went away
      sStdin.append(sBuf, static_cast<size_t>(n));
      if (sStdin.find("resume") != std::string::npos) {
        sStdin.clear();
        for (auto& c : sConns) {
          c->mPaused = false;
          if (!c->mHeld.empty()) {
            (void)writeAll(c->mFd, c->mHeld.data(), c->mHeld.size());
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
      if (gOptions.mTls && !acceptTls(c.get())) {
        closeConnection(c.get());
        continue;
      }
      sConns.push_back(std::move(c));
    }
    const size_t sBase = 1 + sListeners.size();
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
            n = SSL_pending(c->mSsl) > 0 ? SSL_read(c->mSsl, sBuf, sizeof(sBuf)) : 0;
          }
        } else {
          const ssize_t n = recv(c->mFd, sBuf, sizeof(sBuf), MSG_DONTWAIT);
          if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            sOpen = false;
          } else if (n > 0) {
            c->mIn.insert(c->mIn.end(), sBuf, sBuf + n);
          }
        }
      }
      if (sOpen) sOpen = consume(c);
      if (!sOpen) {
        fprintf(stderr, "dbsrv conn=%d closed\n", c->mId);
        closeConnection(c);
      }
    }
    // Resumed connections may hold complete blocks already.
    for (auto& c : sConns) {
      if (c->mFd >= 0 && !consume(c.get())) closeConnection(c.get());
    }
    for (size_t i = sConns.size(); i-- > 0;) {
      if (sConns[i]->mFd < 0) sConns.erase(sConns.begin() + static_cast<long>(i));
    }
  }
  for (auto& c : sConns) closeConnection(c.get());
  if (gTlsContext != nullptr) SSL_CTX_free(gTlsContext);
  for (int l : sListeners) close(l);
  if (!gOptions.mPath.empty()) unlink(gOptions.mPath.c_str());
  return 0;
}
