// Network log sink: UDP (and Unix-domain) datagram sockets that carry log
// records to a log collector, plus the collector's side of the exchange.
//
// A datagram is the 80-byte prefix field (a NUL-terminated text of at most 79
// characters naming the sender and the session marker) followed by the record
// text without a terminating NUL. Sockets are non-blocking: a datagram that
// cannot be sent at once is lost, the writer never waits for the network.
#ifndef ULOGNET_H
#define ULOGNET_H

#include <netinet/in.h>
#include <sys/un.h>

#include "UType.h"

// Collector address to which every datagram is sent; uLogNetReadMsg
// overwrites it with the sender of the last datagram received.
extern struct sockaddr_in m_serverUdpAddr;
// Unix-domain collector address ("/tmp/netl_server.udm").
extern struct sockaddr_un m_serverUdnAddr;

#define ULOGNET_UDN_SERVER_PATH "/tmp/netl_server.udm"

// All return a socket descriptor, or -1 on failure.
int uLogNetEstablishClient(const char* pServerAddr, int serverPort, const char* pBlkName, int instId);
int uLogNetEstablishUdpClient(const char* pServerAddr, int serverPort);
int uLogNetEstablishUdnClient(const char* pServerAddr, int serverPort, const char* pBlkName, int instId);
int uLogNetEstablishUdpServer(int serverPort);
int uLogNetEstablishServer(const char* pServerAddr, int serverPort);
int uLogNetEstablishUdnServer();

// One datagram to m_serverUdpAddr: `bufLen`, or -1 (after an error record).
int uLogNetWriteMsg(int fd, const char* pBuf, int bufLen);
// One datagram into pBuf: its length, or -1.
int uLogNetReadMsg(int fd, char* pBuf, int bufLen);

#endif  // ULOGNET_H
