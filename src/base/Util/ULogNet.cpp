// Network log sink: datagram sockets of the log writer and of the collector.
#include "ULogNet.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ULog.h"

// The UDP open calls overwrite this collector address: the client open fills it with the resolved
// host and port, the server open zeroes it, and only uLogNetReadMsg then fills it with a sender.
struct sockaddr_in m_serverUdpAddr;
struct sockaddr_un m_serverUdnAddr;

namespace {

const char* const kSrc = "ULogNet";

// Socket creation shared by every open: datagram socket, non-blocking
// (the status flags are replaced, not ORed), address reuse on.
int sOpenSocket(int family) {
  // Each failure after the socket exists closes it before returning -1, so callers only need to
  // test for a negative result and never own a half-set-up descriptor.
  int fd = socket(family, SOCK_DGRAM, 0);
  if (fd < 0) {
    uLogGen(L_CRIT, kSrc, __LINE__, "ERROR socket open : %s", strerror(errno));
    return -1;
  }
  // Because of O_NONBLOCK, a full send buffer makes sendto fail with EAGAIN at once, and an empty
  // queue makes recvfrom do the same; both show up as -1 from the write and read functions.
  if (fcntl(fd, F_SETFL, O_NONBLOCK) < 0) {
    uLogGen(L_CRIT, kSrc, __LINE__, "ERROR : uLogNetMakeNonBlocking %s", strerror(errno));
    close(fd);
    return -1;
  }
  int on = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) < 0) {
    uLogGen(L_CRIT, kSrc, __LINE__, "ERROR : uLogNetMakeReusable %s", strerror(errno));
    close(fd);
    return -1;
  }
  return fd;
}

// Resolves the host text: a dotted IPv4 address is confirmed by its reverse
// entry, a name by a host-name lookup. Fills `out` with the first address.
bool sLookup(const char* host, struct in_addr* out) {
  struct in_addr a;
  struct hostent* he;
  if (inet_pton(AF_INET, host, &a) == 1) {
    he = gethostbyaddr(&a, sizeof(a), AF_INET);
    if (he == nullptr) {
      uLogGen(L_CRIT, kSrc, __LINE__, "ERROR [%s] gethostbyaddr : [%s]", host, hstrerror(h_errno));
      return false;
    }
  } else {
    he = gethostbyname(host);
    if (he == nullptr) {
      uLogGen(L_CRIT, kSrc, __LINE__, "ERROR [%s] gethostbyname : [%s]", host, hstrerror(h_errno));
      return false;
    }
  }
  // Results that are not IPv4 or that carry no address are refused; of several addresses, only the
  // first is used.
  if (he->h_addrtype != AF_INET || he->h_length != static_cast<int>(sizeof(struct in_addr)) ||
      he->h_addr_list == nullptr || he->h_addr_list[0] == nullptr) {
    uLogGen(L_CRIT, kSrc, __LINE__, "ERROR [%s] gethostbyname : [%s]", host, "no IPv4 address");
    return false;
  }
  // The hostent result comes from the resolver's own storage, which the next lookup may reuse, so
  // the address is copied out before returning.
  memcpy(out, he->h_addr_list[0], sizeof(struct in_addr));
  return true;
}

int sBindUdn(int fd, const char* path) {
  struct sockaddr_un sa;
  memset(&sa, 0, sizeof(sa));
  sa.sun_family = AF_UNIX;
  snprintf(sa.sun_path, sizeof(sa.sun_path), "%s", path);
  // Removing the file first lets bind succeed when a socket file is left over from an earlier run
  // at the same path; without it, bind would fail because the path is in use.
  unlink(sa.sun_path);
  static_assert(sizeof(struct sockaddr_un) == 110, "Unix-domain address length");
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&sa), sizeof(sa)) < 0) {
    uLogGen(L_CRIT, kSrc, __LINE__, "ERROR bind : %s", strerror(errno));
    return -1;
  }
  return 0;
}

}  // namespace

int uLogNetEstablishUdpClient(const char* pServerAddr, int serverPort) {
  char host[256];
  // A NULL address becomes empty text, and a name longer than 255 characters is cut to fit the
  // buffer.
  snprintf(host, sizeof(host), "%s", pServerAddr ? pServerAddr : "");
  int fd = sOpenSocket(AF_INET);
  if (fd < 0) return -1;

  struct in_addr addr;
  if (!sLookup(host, &addr)) {
    close(fd);
    return -1;
  }
  // The collector address is written only after the lookup succeeds, so a failed open leaves the
  // previous address in place.
  memset(&m_serverUdpAddr, 0, sizeof(m_serverUdpAddr));
  m_serverUdpAddr.sin_family = AF_INET;
  m_serverUdpAddr.sin_port = htons(static_cast<uint16_t>(serverPort));
  m_serverUdpAddr.sin_addr = addr;

  struct sockaddr_in local;
  memset(&local, 0, sizeof(local));
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = 0;
  // Binding to any interface with port 0 lets the kernel pick the local port that the collector
  // sees as the sender.
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&local), sizeof(local)) < 0) {
    uLogGen(L_CRIT, kSrc, __LINE__, "ERROR bind : %s", strerror(errno));
    close(fd);
    return -1;
  }
  ULOG(L_INFO, APP, kSrc, "uLogNetEstablishClient(fd=%d serverPort=%d) Ok", fd, serverPort);
  return fd;
}

// The block name and instance are ignored; this wrapper only adds an error record when the UDP
// open fails.
int uLogNetEstablishClient(const char* pServerAddr, int serverPort, const char* /*pBlkName*/, int /*instId*/) {
  int fd = uLogNetEstablishUdpClient(pServerAddr, serverPort);
  if (fd < 0) uLogGen(L_CRIT, kSrc, __LINE__, "ERROR uLogNetEstablishUdpClient");
  return fd;
}

int uLogNetEstablishUdnClient(const char* /*pServerAddr*/, int /*serverPort*/, const char* pBlkName, int instId) {
  int fd = sOpenSocket(AF_UNIX);
  if (fd < 0) return -1;
  char path[sizeof(m_serverUdnAddr.sun_path)];
  // Block "AB" with instance 2 gives "/tmp/netl_AB_2.udm"; each block instance binds its own path,
  // so sBindUdn's unlink does not remove another client's socket.
  snprintf(path, sizeof(path), "/tmp/netl_%s_%d.udm", pBlkName ? pBlkName : "", instId);
  if (sBindUdn(fd, path) < 0) {
    close(fd);
    return -1;
  }
  memset(&m_serverUdnAddr, 0, sizeof(m_serverUdnAddr));
  m_serverUdnAddr.sun_family = AF_UNIX;
  snprintf(m_serverUdnAddr.sun_path, sizeof(m_serverUdnAddr.sun_path), "%s", ULOGNET_UDN_SERVER_PATH);
  return fd;
}

int uLogNetEstablishUdpServer(int serverPort) {
  int fd = sOpenSocket(AF_INET);
  if (fd < 0) return -1;
  memset(&m_serverUdpAddr, 0, sizeof(m_serverUdpAddr));

  char host[80];
  // The lookup only checks that the host's own name resolves; its address is not used, because the
  // bind below is to any interface. A truncated name may lack a NUL, hence the forced terminator.
  if (gethostname(host, sizeof(host)) != 0) host[0] = '\0';
  host[sizeof(host) - 1] = '\0';
  struct in_addr addr;
  if (!sLookup(host, &addr)) {
    close(fd);
    return -1;
  }

  struct sockaddr_in local;
  memset(&local, 0, sizeof(local));
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(static_cast<uint16_t>(serverPort));
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&local), sizeof(local)) < 0) {
    uLogGen(L_CRIT, kSrc, __LINE__, "ERROR bind : %s", strerror(errno));
    close(fd);
    return -1;
  }
  ULOG(L_INFO, APP, kSrc, "uLogNetEstablishServer(listenPort=%d) Ok", serverPort);
  return fd;
}

int uLogNetEstablishServer(const char* /*pServerAddr*/, int serverPort) {
  int fd = uLogNetEstablishUdpServer(serverPort);
  if (fd < 0) uLogGen(L_CRIT, kSrc, __LINE__, "ERROR uLogNetEstablishUdpServer");
  return fd;
}

int uLogNetEstablishUdnServer() {
  int fd = sOpenSocket(AF_UNIX);
  if (fd < 0) return -1;
  // The server path is fixed, so a second server on the same host unlinks the first one's socket
  // file and takes it over.
  if (sBindUdn(fd, ULOGNET_UDN_SERVER_PATH) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int uLogNetWriteMsg(int fd, const char* pBuf, int bufLen) {
  // A NULL buffer or a negative length sends an empty datagram.
  if (pBuf == nullptr || bufLen < 0) bufLen = 0;
  ssize_t n = sendto(fd, pBuf, static_cast<size_t>(bufLen), 0, reinterpret_cast<const struct sockaddr*>(&m_serverUdpAddr),
                     sizeof(m_serverUdpAddr));
  // On a datagram socket, a send shorter than asked counts as EMSGSIZE; an EAGAIN from a full send
  // buffer also gives -1, so that record is lost.
  if (n < bufLen) {
    int e = (n < 0) ? errno : EMSGSIZE;
    // The error record must not go to the sink that just failed: with NET
    // off it closes the session and lands in the terminal and the file.
    xui32 saved = g_logLev;
    g_logLev &= ~L_NET;
    uLogGen(L_MIN, kSrc, __LINE__, "ERROR uLogNetWriteMsg sendto(%d:%s)", e, strerror(e));
    g_logLev = saved;
    return -1;
  }
  return bufLen;
}

int uLogNetReadMsg(int fd, char* pBuf, int bufLen) {
  if (pBuf == nullptr || bufLen < 0) bufLen = 0;
  socklen_t alen = sizeof(m_serverUdpAddr);
  // The sender's address replaces the collector address, so later writes go back to whoever sent
  // the last datagram. A datagram longer than bufLen is cut to fit, and the rest is discarded.
  ssize_t n = recvfrom(fd, pBuf, static_cast<size_t>(bufLen), 0, reinterpret_cast<struct sockaddr*>(&m_serverUdpAddr),
                       &alen);
  if (n < 0) {
    int e = errno;
    ULOG(L_MIN, APP, kSrc, "ERROR uLogNetReadMsg xrecvfrom(%d:%s)", e, strerror(e));
    return -1;
  }
  return static_cast<int>(n);
}
