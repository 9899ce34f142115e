// The shared-memory segment of the IPC link and its process-wide state.
//
// One System V segment per server, n channels:
//   channel records   offset 0                    n x 16 bytes (record i at 16 i)
//   buffer k          16 n + 32768 k (0 <= k < 2n) 32768 bytes
//   whole segment                                  65552 n bytes
// Channel c sends through buffer 2c (server buffer, read by the server) and
// receives through buffer 2c + 1 (client buffer). The address functions are
// pure arithmetic on that table. The state below is changed by the IPC
// link's handshake while it holds gIpcMutex; cmbShmAttach and cmbShmDetach
// do not lock by themselves.
#ifndef CMB_SHM_H
#define CMB_SHM_H

#include <sys/types.h>

#include "aciErrorMgr.h"
#include "acpShm.h"
#include "acpThr.h"
#include "acpTypes.h"

constexpr acp_uint32_t CMB_SHM_CHANNEL_INFO_SIZE = 16;
constexpr acp_uint32_t CMB_SHM_BUFFER_SIZE = 32768;
constexpr acp_uint64_t CMB_SHM_CHANNEL_SIZE = CMB_SHM_CHANNEL_INFO_SIZE + 2 * CMB_SHM_BUFFER_SIZE;
static_assert(CMB_SHM_CHANNEL_SIZE == 65552, "a channel costs its record and two buffers");

// Channel count and undo amount of the last handshake reply.
struct cmbShmInfo {
  acp_sint32_t mChannelCount;
  acp_sint32_t mUndoCount;
};

extern key_t gIpcShmKey;             // the segment's key, set by the IPC link
extern acp_shm_t gIpcShm;            // id, address, size of the attachment
extern void* gIpcShmBuffer;          // attached address; null when detached
extern acp_thr_mutex_t gIpcMutex;    // serialises the IPC handshakes
extern acp_bool_t gIpcMutexInit;     // gIpcMutex exists
extern cmbShmInfo gIpcShmInfo;

inline acp_uint64_t cmbShmGetFullSize(acp_uint32_t aChannelCount) {
  return static_cast<acp_uint64_t>(aChannelCount) * CMB_SHM_CHANNEL_SIZE;
}
inline acp_uint8_t* cmbShmGetChannelInfo(void* aBase, acp_uint32_t aChannel) {
  return static_cast<acp_uint8_t*>(aBase) + static_cast<acp_uint64_t>(aChannel) * CMB_SHM_CHANNEL_INFO_SIZE;
}
inline acp_uint8_t* cmnShmGetBuffer(void* aBase, acp_uint32_t aChannelCount, acp_uint32_t aBuffer) {
  return static_cast<acp_uint8_t*>(aBase) + static_cast<acp_uint64_t>(aChannelCount) * CMB_SHM_CHANNEL_INFO_SIZE +
         static_cast<acp_uint64_t>(aBuffer) * CMB_SHM_BUFFER_SIZE;
}
inline acp_uint8_t* cmbShmGetDefaultServerBuffer(void* aBase, acp_uint32_t aChannelCount, acp_uint32_t aChannel) {
  return cmnShmGetBuffer(aBase, aChannelCount, 2 * aChannel);
}
inline acp_uint8_t* cmbShmGetDefaultClientBuffer(void* aBase, acp_uint32_t aChannelCount, acp_uint32_t aChannel) {
  return cmnShmGetBuffer(aBase, aChannelCount, 2 * aChannel + 1);
}

// Creates gIpcMutex (default attributes) unless it exists; -1 on failure.
ACI_RC cmbShmInitializeStatic();
// Destroys gIpcMutex when it exists; a failing destroy gives -1 and keeps
// the flag.
ACI_RC cmbShmFinalizeStatic();
// Attaches the segment of gIpcShmKey into gIpcShm / gIpcShmBuffer unless
// already attached; -1 (errno kept) on failure, nothing attached.
ACI_RC cmbShmAttach();
// Detaches when attached and clears gIpcShmBuffer. Always 0.
ACI_RC cmbShmDetach();

#endif  // CMB_SHM_H
