// The IPsec-manager client's functions: start-up of the process's one
// client and the two requests (IpscEntity.h has the records, the exchange
// and the entity). World thread only; results arrive later through the
// callback given to ipscInit. Library bit APP.
#ifndef IPSCAPP_H
#define IPSCAPP_H

#include "BkWorld.h"
#include "IpcEntity.h"
#include "IpscEntity.h"
#include "UType.h"

// Creates the client and initialises it (IpscEntity::mInit) on ipcEnt,
// answers going to `handler`. *out is set to null first, then to the new
// entity on success (owned by the caller for the life of the process).
// uFalse: a null world ("ipscInit> world null", CRIT), a null out pointer,
// a failed allocation ("ipscInit> memory allocation fail") or a failed
// initialisation ("ipscInit> init() fail"; the entity is discarded).
Boolean ipscInit(BkWorld* world, IpcEntity* ipcEnt, IpscHandleMsgFn handler, IpscEntity** out);

// A create request for the association pair of one UE (arguments as
// IpscEntity::mCtlCreateSa). uFalse: a null entity ("ipscCtlCreateSa> null
// entity", MAJ) or a request that was not sent.
Boolean ipscCtlCreateSa(IpscEntity* entity, const char* pri, const char* localIp, const char* remoteIp,
                        IpscIPProtoType proto, int algInt, int algEnc, int spiuc, int spius, unsigned portuc,
                        unsigned portus, unsigned portpc, unsigned portps, const char* ck, const char* ik,
                        xui64 user);

// A delete request for the pair saIdx. uFalse: a null entity
// ("ipscCtlDeleteSa> null entity", MAJ) or a request that was not sent.
Boolean ipscCtlDeleteSa(IpscEntity* entity, int saIdx, xui64 user);

#endif  // IPSCAPP_H
