// The authentication handshake that opens every IPC TCP link: the access
// check value, the request (-2, 40 bytes) and the answer (-3, 36 bytes),
// built and checked in host order (the send path converts them). The
// library's connections and the stand-in system manager and relays share
// these functions, so both ends compute the same value.
#ifndef IPCAUTH_H
#define IPCAUTH_H

#include "IpcMsg.h"

constexpr xui32 IPC_AUTH_REQ_LEN = IPC_MSG_HEAD_LEN + sizeof(IpcInternalReqAuthType);  // 40
constexpr xui32 IPC_AUTH_RES_LEN = IPC_MSG_HEAD_LEN + sizeof(IpcInternalResAuthType);  // 36

// The access-check value of a head's source and destination words. A fixed
// mix of both words, so a peer that does not know the formula, or a head
// whose addresses were changed on the way, fails the check.
xui32 ipcAuthAccessID(xui32 srcID, xui32 destID);

// Builds the request in buff (at least IPC_AUTH_REQ_LEN bytes): source
// myPhID, destination peer with relay field 15, the access value, the
// sender's port and requested queue size; unfilled words zero.
void ipcAuthBuildReq(IpcPhysicalID myPhID, IpcPhysicalID peer, xui16 port, xui32 outBuffSize, char* buff);

// Checks a received request (host order): length at least 40, id -2, access
// value of its head. uFalse with the log line of the failing check (conn is
// the connection text for the access line); nothing is answered then.
Boolean ipcAuthCheckReq(const char* buff, xui32 len, const char* conn);

// Builds the answer to a request in buff (at least IPC_AUTH_RES_LEN bytes):
// addresses swapped, mIsOK, the request's queue size echoed.
void ipcAuthBuildRes(const IpcMsg* req, Boolean isOK, char* buff);

// Checks a received answer: length at least 36 and id -3 (uFalse with the
// log line). *isOK and *outBuffSize take the answer's fields on success.
Boolean ipcAuthCheckRes(const char* buff, xui32 len, Boolean* isOK, xui32* outBuffSize);

// The peer kind of an authenticated source address: by its block id, the
// relay block, the system manager's block, or an application.
IpcConnWith ipcAuthPeerKind(IpcAddrID src, xBlockID blkIdIPCRDM, xBlockID blkIdIPCSM);

#endif  // IPCAUTH_H
