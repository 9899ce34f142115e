// The TCP engine's callbacks of the IPC entity and closing a record.
#ifndef IPCCONNTCP_H
#define IPCCONNTCP_H

#include "BkCTCP.h"
#include "IpcEntity.h"

// Body length of a head: the big-endian word at offset 20.
unsigned int ipcConnCTCPHandleHead(char* head);
// One complete message of an engine connection (user pointer: its record).
void ipcConnCTCPHandleRead(BkCTCPEntity* tcpEntity, BkCTCPConn* tcp, char* buff, unsigned int len);
// Engine events: listening, connected (handshake), overflow, losses.
void ipcConnCTCPHandleEvent(BkCTCPEntity* tcpEntity, BkCTCPConn* tcp, BkCTCPState state);
void ipcCTCPOutBuffGrowNotifyFn(BkCTCPEntity* tcpEntity, BkCTCPConn* tcp, int oldQueueSize);
// Closes a record: the monitor is told `state` (not for an accepted link
// still authenticating), the record leaves its set; keepRecord keeps it
// (without transport) for reconnection, else it is released and its slot
// freed.
void ipcConnMakeClosed(IpcConn* conn, IpcConnState state, Boolean keepRecord);

#endif  // IPCCONNTCP_H
