// Small utilities of the HA library: the HA manager's address and port, the
// HA segment key, the link interval, a link set by id, and the texts of link
// messages. Log lines under the library mask "APP". World thread only.
#ifndef HAUTIL_H
#define HAUTIL_H

#include <sys/types.h>

#include "BkType.h"
#include "HaConfig.h"
#include "HaType.h"
#include "UType.h"

constexpr xui16 HA_DEFAULT_PORT = 11244;          // when "HA_PORT" is missing or not a port
constexpr xui32 HA_DEFAULT_LINK_INTERVAL = 1000;  // ms, when "HA_LINK_INTERVAL" is missing
constexpr xui32 HA_CONN_NUM = 32;
constexpr xui32 HA_HOST_NAME_LEN = 11;            // room for "localhost6" and its NUL

// The manager's host: "localhost6" (bkIPvModeV6) when that name resolves,
// else "localhost" (bkIPvModeV4), into host (HA_HOST_NAME_LEN bytes) and
// ipmode; the port from the parameter "HA_PORT" (11244 when missing or not a
// port number) and the connection count 32 when those pointers are given.
// When neither name resolves nothing is written ("Cannot find localhost or
// localhost6"). Null pointers are skipped.
void haUtilGetConnInfo(BkIPvMode* ipmode, char* host, xui16* port, xui32* connNum);
// The HA segment key: the store's key "HA_SHMKEY", 12289 when it has none.
// The process's topology source is chosen first, so the store it attaches is
// the one asked. A null pointer does nothing.
void haUtilGetShmKey(key_t* shmKey);
// "HA_LINK_INTERVAL" seconds as ms; 1000 when missing or not a number.
void haUtilGetLinkInfo(xui32* interval);
// The topology's link set of that id (owned by the source), null when unknown.
void haUtilGetLinkList(xui32 linkSetID, HaCfgLinkSet** pCfgLinkSet);

// "REGISTER", "NOTIFY", "SWITCHOVER", "SWITCHOVER FORCE", "CHANGE MODE",
// "SET_MC_FD", else "unknown(%u)" (static buffer).
const char* haMsgID2Str(HaMsgID id);
// "ID[%s] " and the body by id, at most 1024 bytes (static buffer).
const char* haMsg2Str(const HaMsg* msg);

#endif  // HAUTIL_H
