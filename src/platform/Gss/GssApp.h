// Interface of the replication client (GssEntity.h) to the rest of the
// system. Every function returns Boolean; a null pointer or a zero value
// where one is refused logs "<%s> : %s is null" or "<%s> : %s is zero" at
// MIN with the argument's name and gives uFalse. World thread only.
#ifndef GSSAPP_H
#define GSSAPP_H

#include <sys/types.h>

#include <cstddef>

#include "BkType.h"
#include "GssEntity.h"

// Makes the process-wide client on the world and requests its connection to
// GSSB (GSSB need not be reachable: only the request must be accepted).
// *ppEntity = the client. A second call hands out the existing client
// ("Already GssEntity is created"). uFalse when construction or the request
// fails; nothing is kept then.
Boolean gssAppInit(BkWorld* pWorld, GssEntity** ppEntity);
// Deletes the client and forgets it as the process-wide client.
Boolean gssAppTerm(GssEntity* pEntity);
// Registers a table (segment key and size not 0, offset of the table's head
// in the segment); while connected the whole list is sent again.
Boolean gssAppAddTbl(GssEntity* pEntity, key_t shmKey, size_t shmSize, ptrdiff_t tblOffset);
// The same in the form of the table families' GenShmAddTblFn.
Boolean gssAppAddTblVoid(void* pEntity, key_t shmKey, size_t shmSize, ptrdiff_t tblOffset);
// The change-notification function of every replicated table
// (GenShmChgdNotifyFn): queues the GenShmChgInfo at pInfo on the process's
// client ("First gssAppInit()" without one). pEntity is only tested for null.
Boolean gssAppSync(void* pEntity, void* pInfo);
// Flushes the queue now; uFalse (logged "Commit fail") when not connected or
// a send was refused; the records stay queued.
Boolean gssAppCommit(GssEntity* pEntity);
// The queue limit (1000 by default); 0 is refused.
Boolean gssAppChgMaxSyncJob(GssEntity* pEntity, xui32 limit);
// Restarts the commit timer with a period of at least 1 ms, connected or not
// (the next connection restarts it at 100 ms).
Boolean gssAppChgCommitTimerIntv(GssEntity* pEntity, BkTTmMsec64 periodMs);

// Constants and the server's address. Each fills its output and returns
// uTrue; a null output gives "<%s> : %s is null" and uFalse.
Boolean gssUtilGetCommitIntv(xui32* periodMs);
Boolean gssUtilGetReTryIntv(xui32* periodMs);
Boolean gssUtilGetMaxSyncJob(xui32* limit);
// "GSSB_PORT" from the system parameters, 30002 when it is missing (or not
// a port number).
Boolean gssUtilGetPort(xui16* port);
// "localhost" (IPv4) or "localhost6" (IPv6) by the IP mode of the own host's
// IPC link set, into host (at least 11 or 12 bytes), and that mode. uFalse
// when the own host, its IPC address or a usable mode is not configured.
Boolean gssUtilGetIP(char* host, xui32 hostLen, BkIPvMode* ipMode);

#endif  // GSSAPP_H
