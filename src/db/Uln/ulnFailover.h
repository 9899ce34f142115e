// Connection fail-over: alternate servers of a TCP connection.
//
// A connection keeps the servers it may use in two lists: the available
// servers (in insertion order) and the servers that recently failed (the
// unable list, most recent failure first). Connection-time fail-over (CTF)
// runs when connect cannot reach the chosen server: it tries every available
// server with CONNECTION_RETRY_COUNT + 1 attempts each, CONNECTION_RETRY_DELAY
// seconds apart, then probes failed servers whose HEALTH_CHECK_DURATION has
// passed. Session-time fail-over (STF) runs when an established session's
// link breaks (SESSION_FAIL_OVER 1): it tells the application's callback,
// finds another server the same way, logs in again, renumbers the statements
// and tells the callback the outcome.
//
//   server: available --connect fails / session breaks--> unable (failed-at now)
//           unable --health-check probe connects--> available (at the end)
//
// Time, sleeping and the random choice go through gUlnFailoverHooks so that
// tests drive them. Everything runs on the thread that holds the connection's
// lock; the lock is released only around the callback's event 1.
#ifndef ULN_FAILOVER_H
#define ULN_FAILOVER_H

#include "acpList.h"
#include "acpTypes.h"

struct ulnDbc;
struct ulnFnContext;

struct ulnFailOverServer {
  acp_char_t* mHost;        // the copy behind the record
  acp_sint32_t mPort;
  acp_bool_t mPreferIPv6;
  acp_sint64_t mFailedAt;   // µs since the epoch; 0 until it fails
  acp_bool_t mAvailable;
  acp_list_node_t mList;
};

// Events and answers of the application's fail-over callback.
constexpr acp_uint32_t ULN_FAILOVER_EVENT_BEGIN = 0;
constexpr acp_uint32_t ULN_FAILOVER_EVENT_COMPLETED = 1;
constexpr acp_uint32_t ULN_FAILOVER_EVENT_ABORT = 2;
constexpr acp_uint32_t ULN_FAILOVER_GO = 3;
constexpr acp_uint32_t ULN_FAILOVER_QUIT = 4;

typedef acp_uint32_t (*ulnFailoverCallbackFunc)(void* aDbc, void* aAppContext, acp_uint32_t aEvent);

// The record the application registers (FAILOVER callback attribute).
struct ulnFailoverCallbackContext {
  void* mDbc;            // filled in with the connection when NULL
  void* mAppContext;
  ulnFailoverCallbackFunc mFailoverCallbackFunc;
};

struct ulnFailoverHooks {
  acp_sint64_t (*mNowUs)();                 // wall clock, µs since the epoch
  void (*mSleepSeconds)(acp_uint32_t);      // the pause between attempts
  acp_uint32_t (*mRandom)(acp_uint32_t);    // next value of a generator seeded so
};
extern ulnFailoverHooks gUlnFailoverHooks;
// The system clock, sleep and rand_r.
void ulnFailoverHooksSetDefault(ulnFailoverHooks* aHooks);

void ulnFailOverInitFOServerList(ulnDbc* aDbc);
void ulnFailOverDestroyFOServerList(ulnDbc* aDbc);
// A record (marked available, on no list): 0, or -1 with HY013.
acp_sint32_t ulnFailOverCreateFOServer(const acp_char_t* aHost, acp_sint32_t aPort, acp_bool_t aPreferIPv6,
                                       ulnFailOverServer** aServer, ulnFnContext* aFnContext);
void ulnFailOverDeleteFOServer(ulnFailOverServer* aServer);
// Rebuilds the alternate servers from ALTERNATE_SERVERS: every server of an
// earlier build that is not the primary is dropped first, so repeated
// connects do not grow the lists. 0, or -1 with HY000 "Invalid IP address:
// <0%s>" (the whole text or the entry) or HY013.
acp_sint32_t ulnFailOverBuildAlternateServers(ulnDbc* aDbc, ulnFnContext* aFnContext);
void ulnFailOverAddPrimayServer2Avl(ulnDbc* aDbc, ulnFailOverServer* aServer);
ulnFailOverServer* ulnFailOverChooseRandomServer(ulnDbc* aDbc);
void ulnFailOverMoveFromAvlToUnAvl(ulnDbc* aDbc, ulnFailOverServer* aServer);
acp_sint32_t ulnFailOverTryGetServerFromUnableList(ulnDbc* aDbc, ulnFailOverServer** aServer);
acp_uint32_t ulnFailOverGetAvailableCount(ulnDbc* aDbc);

// 1 when another server was connected (the connection's link is open on it),
// 0 otherwise. Mode 1 records the source as "STF host:port", else "CTF
// host:port" of the requested address.
acp_sint32_t ulnFODoCTF(ulnDbc* aDbc, acp_sint32_t aMode);
// 1 when the session moved to another server, 0 otherwise.
acp_sint32_t ulnFODoSTF(ulnDbc* aDbc, ulnFnContext* aFnContext);
// The stand-in callback when the application registered none: traces the
// event and answers 3.
acp_uint32_t ulnDummyFailOverCallbackFunction(void* aDbc, void* aAppContext, acp_uint32_t aEvent);

#endif  // ULN_FAILOVER_H
