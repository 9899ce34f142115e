// Destination checks and the loop-back decision: from the host, relay and
// block records of the IPC segment (IpcShm.h) and the topology for virtual
// addresses (IpcConfig.h), whether a message can be delivered now, through
// which relay channel, and whether it is for the process itself.
//
// A destination on this host is deliverable through channel c when its
// instance record is ACTIVE and its link to relay channel c is CONNECTED (a
// destination in the relay block only needs ACTIVE); with inst 254 or 255
// only the first ACTIVE instance is looked at. A destination on another host
// needs, in this order: its host AVAIL or INCOMP; this host's relay c ACTIVE
// (not asked of a relay entity); relay c's link to channel c of that host
// ACTIVE and CONNECTED; then its instance record as above (the global one).
// Channel c is paired with channel c on every host. A channel of 15 or more
// is refused before any record is indexed by it.
//
// Every check only reads the segment, without a lock, and answers uFalse
// after one MIN line (under LIBIPCA) naming the reason; the statistics reset
// is the only writer. Runs on the event world's thread.
#ifndef IPCDEST_H
#define IPCDEST_H

#include "BkCTCP.h"
#include "IpcEntity.h"
#include "IpcShmRec.h"

class IpcShm;

// The message goes to the loop-back connection: the entity has one, and
// conn is it, or (no conn) ipcUtilIsNeedLoopBack. Needs no segment.
Boolean ipcUtilIsForLoopBack(IpcEntity* entity, IpcConn* conn, IpcMsg* msg);
// The destination is physical, its host 253 or the own host, its block and
// inst the own ones (the relay field is not looked at).
Boolean ipcUtilIsNeedLoopBack(IpcEntity* entity, IpcMsg* msg);

// The address's host, by its choice, is this host (254 and 255 are not
// special here).
Boolean ipcUtilIsToLocalHost(IpcEntity* entity, IpcPhysicalID addr);
Boolean ipcUtilIsToLocalHost(IpcEntity* entity, IpcAddrChoice choice, xui32 id);

// Deliverable through relay channel ridx. lbinfo / gbinfo (optional): the
// record to test instead of looking it up. *isLocal (optional) tells which
// test ran.
Boolean ipcUtilIsDestOK(IpcEntity* entity, IpcPhysicalID phid, xui32 ridx, IpcLBlkInfo* lbinfo, IpcGBlkInfo* gbinfo,
                        Boolean* isLocal);
// Through the address's own channel, or through any channel 0 ..
// mRdmConnMaxNum-1 when it is 15.
Boolean ipcUtilIsDestOK(IpcEntity* entity, IpcPhysicalID phid);
Boolean ipcUtilIsDestOK(IpcEntity* entity, IpcAddrID addr);
// 254: every server must pass (none is true); 255: any server.
Boolean ipcUtilIsDestOK(IpcEntity* entity, IpcVirServerID vs);
// 254: every wanted server anywhere must pass; 255: any; else every server
// of the cluster that the choice names.
Boolean ipcUtilIsDestOK(IpcEntity* entity, IpcVirClustID vc);
// The block instance of a physical address on this host.
Boolean ipcUtilIsLDestOK(IpcEntity* entity, IpcPhysicalID phid);
// The host of the address reachable through channel ch.
Boolean ipcUtilIsRemoteHostOK(IpcEntity* entity, IpcPhysicalID phid, xui32 ch);
Boolean ipcUtilIsRemoteHostOK_By_Shm(IpcShm* shm, IpcPhysicalID phid, xui32 ch);

// Instance count of "IPCRDM" from the topology, 0 (logged) on failure.
int ipcUtilGetMaxRdmNum4HostFromCfg();
// TCP engine states 0 to 7 map to the same numbers; others INIT (logged).
IpcConnState ipcUtilBkCTCPSt2IpcSt(BkCTCPState st);
Boolean ipcUtilIsVirtualAddr(IpcAddrID addr);
// AVAIL or INCOMP; INIT too unless the kind is the application's.
Boolean ipcUtilIsHostRunning(IpcHostInfo* host, IpcEntityChoice choice);
// PARTIAL, ACTIVE or SUSP.
Boolean ipcUtilIsBlkRunningSt(IpcBlkState st);
// Zeroes the traffic counters of the host records, the relay records and
// the local block records (not the global ones), without a lock.
void ipcUtilResetShmStatistics(IpcEntity* entity);

#endif  // IPCDEST_H
