// Printers of the IPC segment's records, for diagnosis: each record printer
// writes into a static buffer of its own (large enough for its longest
// text) and returns it; the next call overwrites it. The container reports
// go to the log at CRIT, line by line. Records are read without a lock, so a
// report is a snapshot for reading. For the event world's thread.
#ifndef IPCSHMPRINT_H
#define IPCSHMPRINT_H

#include "IpcEntity.h"
#include "IpcShmRec.h"

// "host_id(%d) host_name(%s) state(%s) maxRdmNum(%d) rdm_port[" and "%d," for
// each of the first mMaxRdmNum ports (at most 15), then "]".
char* ipcUtilPrintShmHostInfo(IpcHostInfo* base);
// "rdm[%d,%d] mb(%s) rem(c,b) " then "[%d](%s,%s) " for every peer host whose
// connection or block state is not 0.
char* ipcUtilPrintShmRdmInfo(IpcRdmInfo* rinfo);
// "[%d,%d,%d,%-5s] port(%d) st(%s) rc: " then "(%d,%s) " for every channel
// not INIT, then "]" (the global form without the "]").
char* ipcUtilPrintShmLBlkInfo(IpcLBlkInfo* base);
char* ipcUtilPrintShmGBlkInfo(IpcGBlkInfo* base);

// Whole-container reports of the entity's segment, written to the log.
void ipcUtilPrintShmHostInfoArray(IpcEntity* entity);
void ipcUtilPrintShmRdmInfoArray(IpcEntity* entity);
// Checks that every entry's key equals its record's block and instance; logs
// the first mismatch at MIN.
void ipcUtilPrintShmLBlkInfoHash(IpcEntity* entity);

#endif  // IPCSHMPRINT_H
