// The HA interface: how every other part of the system learns the HA
// topology and the active or standby state of its virtual clusters,
// registers for HA events, and asks the HA manager for switch-overs and
// changes of the node's mode.
//
// The functions work on the process's one HA client (g_HaEntity,
// HaEntity.h): queries are answered from the HA segment without a lock
// (HaShm.h), requests and registrations go over the client's link to the HA
// manager. Callers that only need topology answers open the client without a
// world; the framework opens it with its world, block name and instance and
// registers for status and service events. haClose ends the process's one
// client, whoever opened it.
//
// Status rules: a virtual server counts as active when bit 0 of its status
// is set (ACTIVE, ACT_ALONE), as standby when bit 1 is (STANDBY, SBY_ALONE);
// UNKNOWN is neither. A switch-over needs the local server's status to be
// exactly haStatus_ACTIVE.
//
// Results: haRtn_BADARG for a null pointer argument or when no client is
// open; haRtn_BADVAL when what was asked for is not in the segment;
// haRtn_BADCFG when a lookup that an earlier one promised fails, or no
// server of a cluster has the status asked for; haRtn_NOTCONN and
// haRtn_SENDFAIL from the link; haRtn_OTHER_STATUS when a status or mode
// forbids the request; haRtn_NOTEXIST when a pair has no partner. Each
// failure logs one MIN line naming the function (under LIBHA); outputs are
// written only on success. Entry and exit are traced at DEB1.
//
// Callers' arrays must hold the longest answer: 256 ids for clusters,
// servers or blocks, the segment's VIP capacity for VIP ids. Answers handed
// out as pointers point into the client's scratch arrays (HaShm::mVServer
// for haGetMyVServer; HaShm::mVClust for haGetMyVClust, haGetVClustByType,
// haGetVClustByBlkName and haGetVClustByHostBlk) and stay valid until the
// next call that fills the same array. Everything runs on the world's
// thread; the functions are not re-entrant.
#ifndef HA_H
#define HA_H

#include "BkWorld.h"
#include "HaEntity.h"
#include "HaRec.h"
#include "HaText.h"
#include "HaType.h"
#include "ScfgId.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Opening, closing and events.

// A client for segment queries only ("haOpen() for Shm OK"); an open client
// is kept ("haOpen : already open", SUCCESS). BADVAL when the segment cannot
// be attached.
HaRtn haOpen();
// The full client: topology opened, segment attached, own identity (block
// name and instance on this host) found; the link starts with the first
// haRegEvent. An open client is re-bound to the world and given the identity
// (the world stays bound when the identity lookup fails: BADARG). BADARG
// for a null world or name; BADVAL when the client cannot be built.
HaRtn haOpen(BkWorld* world, const char* blkName, xui8 instID);
// Destroys the client (link closed, segment detached); opening again builds
// a new one. Never from inside an event handler.
void haClose();
// Registers the handler for the type; the first registration starts the
// link (NOTCONN when the connection cannot be requested, e.g. a client
// opened without a world). A type registered again keeps its first user
// pointer and takes the new handler. MONITOR marks the client's REGISTER,
// which is sent again at once when the link is up.
HaRtn haRegEvent(HaEventType type, HaEventHandle handler, void* userPtr);
// *isAvail = uTrue when the link is connected.
HaRtn haGetServiceState(Boolean* isAvail);

// ---------------------------------------------------------------------------
// Virtual clusters.

// The clusters of this process's servers (host and block of its identity),
// in server order, a cluster twice when both its servers match.
HaRtn haGetMyVClust(HaVClust** myVClust, xui32* count);
HaRtn haGetVClust(xVClustID id, HaVClust* vc);
HaRtn haGetVClustByName(const char* name, HaVClust* vc);
// Every cluster of the type, ascending ids.
HaRtn haGetVClustByType(const char* type, HaVClust** vcList, xui32* count);
// The first cluster of type "OAMS"; BADCFG when there is none.
HaRtn haGetOAMClusterID(xVClustID* clustID);
// The distinct clusters of the servers that run the block.
HaRtn haGetVClustByBlkName(const char* blkName, HaVClust** vcList, xui32* count);
// The clusters of instance 0 of the block on that host (its identity from
// the configuration store).
HaRtn haGetVClustByHostBlk(xHostID hostID, const char* blkName, HaVClust** vcList, xui32* count);
HaRtn haGetVClustList(xBlockID blkID, xVClustID* vcList, xui32* count);
HaRtn haGetAllVClustList(xVClustID* vcList, xui32* count);
HaRtn haGetVClustName2ID(const char* name, xVClustID* id);
// name holds 64 bytes.
HaRtn haGetVClustID2Name(xVClustID id, char* name);

// ---------------------------------------------------------------------------
// Virtual servers.

// The servers on this process's host that run its block.
HaRtn haGetMyVServer(HaVServer** myVServer, xui32* count);
HaRtn haGetVServer(xVServerID id, HaVServer* vs);
// The cluster's first server that counts as active (standby); BADCFG when
// none does.
HaRtn haGetActVServer(xVClustID vcID, xVServerID* vsID);
HaRtn haGetSByVServer(xVClustID vcID, xVServerID* vsID);
HaRtn haGetActHostID(xVClustID vcID, xHostID* hostID);
HaRtn haGetSByHostID(xVClustID vcID, xHostID* hostID);
HaRtn haGetHostID(xVServerID vsID, xHostID* hostID);
// SUCCESS when the server counts as active (standby), else OTHER_STATUS.
HaRtn haIsActVirServer(xVServerID vsID);
HaRtn haIsSByVirServer(xVServerID vsID);
// The other server of its cluster; NOTEXIST for a single-server cluster.
HaRtn haGetPairVServer(xVServerID vsID, HaVServer* pVServer);
HaRtn haGetVServerList(xBlockID blkID, xVServerID* vsList, xui32* count);
HaRtn haGetVServerList4HostID(xHostID hostID, xVServerID* vsList, xui32* count);
HaRtn haGetAllVServerList(xVServerID* vsList, xui32* count);
HaRtn haGetBlockList4VServerID(xVServerID vsID, xBlockID* blkList, xui32* count);
HaRtn haGetVServerName2ID(const char* name, xVServerID* id);
// uTrue with the server's status (haStatus_UNKNOWN for an unknown server);
// uFalse without a client or for a null output.
Boolean haGetStatus(xVServerID vsID, HaStatus* sts);

// ---------------------------------------------------------------------------
// VIPs, mode and multicast interface index.

HaRtn haGetAllVClustIpList(xui32* vipList, xui32* count);
// *pVClustIp points at a static record overwritten by the next call.
HaRtn haGetVClustIp(xui32 vipID, HaVClustIp** pVClustIp);
HaRtn haGetVClustIp(xui32 vipID, HaVIP* pVIP);
HaRtn haGetMyMode(HaMode* pMode);
// Whether the command is allowed in the mode (SUCCESS, *pNextMode written
// when not null), refused (OTHER_STATUS) or unknown (BADVAL):
//   Running:       Lock -> LockedRunning, Shutdown -> Dormant
//   LockedRunning: UnLock -> Running, Shutdown -> Dormant
//   Dormant:       NoShutdown -> Running
HaRtn haIsUsefulCmd(HaMode curMode, HaModeCmd cmd, HaMode* pNextMode);
// Sends CHANGE MODE when haIsUsefulCmd allows the command in the segment's
// mode; the manager changes the mode and reports MODE_CHANGED.
HaRtn haReqChgMode(HaModeCmd cmd);
// Sends SWITCHOVER (FORCE when forced) for the cluster's server on this
// host, which must be exactly ACTIVE.
HaRtn haReqSwitchover(xVClustID clustID, Boolean forced);
HaRtn haReqSwitchoverAll(Boolean forced);
// The one write of the segment that a client makes.
HaRtn haSetMcIfIdx(xui32 ifidx);
HaRtn haGetMcIfIdx(xui32* ifidx);

#endif  // HA_H
