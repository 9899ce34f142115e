// Helpers shared by the files of the IPC link.
#ifndef CMN_LINK_PEER_IPC_PRIVATE_H
#define CMN_LINK_PEER_IPC_PRIVATE_H

#include "cmnLinkPeerIPC.h"

constexpr const acp_char_t* CMN_IPC_SOURCE = "src/cm/cmn/cmnLinkPeerIPC";

inline cmnLinkPeerIPC* cmnIpcLink(cmnLink* aLink) { return reinterpret_cast<cmnLinkPeerIPC*>(aLink); }
inline cmnLinkPeerIPC* cmnIpcLink(cmnLinkPeer* aLink) { return reinterpret_cast<cmnLinkPeerIPC*>(aLink); }

// Performs aCount prepared operations from entry aEntry as one semop,
// again while interrupted: 0, or the errno of the failure.
acp_sint32_t cmnIpcSemOp(cmnLinkDescIPC* aDesc, acp_uint32_t aEntry, acp_uint32_t aCount);

// Result of the server-alive test.
enum cmnIpcServerState { CMN_IPC_SERVER_ALIVE, CMN_IPC_SERVER_GONE, CMN_IPC_SERVER_SET_REMOVED };
// Tests semaphore 0 without waiting and without changing it: raised means
// the server died. A set that no longer exists (the server removed it when
// it ended) is told apart.
cmnIpcServerState cmnIpcServerStateOf(cmnLinkDescIPC* aDesc);

#endif  // CMN_LINK_PEER_IPC_PRIVATE_H
