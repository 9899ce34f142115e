// IPC send wrappers of the CSCF roles: a peer is named by small numbers
// (host, virtual server or virtual cluster; block; instance) instead of a
// packed address word, the message goes through the process's own IPC
// entity, and the outcome is a Boolean (uTrue: the IPC layer accepted the
// message, ipcRtn_SUCCESS).
//
// Destination words as composed (relay channel 15: the IPC layer picks the
// relay; only the low 8 bits of each number and the low 4 of the kind
// enter the word):
//   ipcAppSend2Phy  0x0F | host | block | instance
//   ipcAppSend2VS   0x1F | vserver | block | instance
//   ipcAppSend2VC   kind << 4 | 0xF | vcluster | block | instance
//                   (active 0x2F, standby 0x3F, all 0x4F)
//   ipcAppResp      the caller's word, unchanged
// The source is always this process's own physical address. msg null
// sends g_IpcMsg (whose body the caller filled); seqNo 0 takes the IPC
// layer's next counter value; ipcRdmId must not be null and receives the
// relay or connection index used. A DEB2 trace shows the numbers as
// passed (all 32 bits). Failures are logged by the IPC layer. World thread
// only; callers of a null message share g_IpcMsg.
#ifndef CCIPC_H
#define CCIPC_H

#include "Ipc.h"
#include "UType.h"

// g_IpcMsg as it was before main (null: the IPC layer makes its buffer in
// ipcInit); nothing reads or changes it afterwards.
extern IpcMsg* g_sendMsg;

Boolean ipcAppSend2Phy(xui32 msgId, xui16 msgSize, xui32 hostId, xui32 blkId, xui32 instId, int* ipcRdmId,
                       IpcMsg* msg, int seqNo);
Boolean ipcAppSend2VS(xui32 msgId, xui16 msgSize, xui32 vsId, xui32 blkId, xui32 instId, int* ipcRdmId, IpcMsg* msg,
                      int seqNo);
Boolean ipcAppSend2VC(xui32 msgId, xui16 msgSize, xui32 vcId, xui32 blkId, xui32 instId, IpcAddrChoice choice,
                      int* ipcRdmId, IpcMsg* msg, int seqNo);
Boolean ipcAppResp(IpcPhysicalID src, xui32 msgId, xui16 msgSize, int* ipcRdmId, IpcMsg* msg, int seqNo);

// The destination words the wrappers compose (exposed for their callers'
// traces and tests).
xui32 ccIpcWord(xui32 kind, xui32 id, xui32 blkId, xui32 instId);

#endif  // CCIPC_H
