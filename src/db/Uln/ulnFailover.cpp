// Connection fail-over: see ulnFailover.h.
#include "ulnFailover.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "acpMem.h"
#include "acpPrintf.h"
#include "ulnConnString.h"
#include "ulnConnect.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnTraceLog.h"
#include "ulxConnection.h"
#include "ulxProtocol.h"

#define ULN_SOURCE "src/ul/uln/ulnFailover"

namespace {

constexpr acp_sint32_t kConnectOption = 13;

acp_sint64_t sSystemNowUs() {
  struct timeval sNow;
  if (gettimeofday(&sNow, nullptr) != 0) {
    return 0;
  }
  // Microseconds since the epoch, e.g. 3 s and 250 µs gives 3000250; a failing gettimeofday yields
  // 0, which makes every recorded failure look as old as the clock allows.
  return static_cast<acp_sint64_t>(sNow.tv_sec) * 1000000 + sNow.tv_usec;
}

void sSystemSleep(acp_uint32_t aSeconds) { (void)sleep(aSeconds); }

// rand_r works on a local copy seeded from aSeed on each call, so the same seed always gives the
// same value; the spread comes only from the caller's seed.
acp_uint32_t sSystemRandom(acp_uint32_t aSeed) {
  unsigned int sSeed = aSeed;
  return static_cast<acp_uint32_t>(rand_r(&sSeed));
}

// The list node's object pointer leads back to its server, as set by acpListInitObj in
// ulnFailOverCreateFOServer.
ulnFailOverServer* sServerOf(acp_list_node_t* aNode) { return static_cast<ulnFailOverServer*>(aNode->mObj); }

// A node whose next pointer points at itself counts as being on neither list.
bool sIsLinked(const ulnFailOverServer* aServer) { return aServer->mList.mNext != &aServer->mList; }

bool sHasAlternates(ulnDbc* aDbc) { return aDbc->mAlternateServers != nullptr && aDbc->mAlternateServers[0] != '\0'; }

// Login time-out in seconds turned into microseconds for cmiConnect: 5 becomes 5000000.
acp_time_t sLoginTimeoutUs(ulnDbc* aDbc) { return static_cast<acp_time_t>(aDbc->mLoginTimeout) * 1000000; }

// Removes every blank and tab in place.
void sRemoveBlanks(acp_char_t* aText) {
  // Two cursors over one buffer: characters are copied back over the blanks, so "( a:1,\tb:2 )"
  // becomes "(a:1,b:2)".
  acp_char_t* sOut = aText;
  for (acp_char_t* sIn = aText; *sIn != '\0'; sIn++) {
    if (*sIn != ' ' && *sIn != '\t') {
      *sOut++ = *sIn;
    }
  }
  *sOut = '\0';
}

// Accepts only a non-empty string of digits worth at most 65535. The check runs after every digit,
// so "70000" fails at its fifth digit and the 64-bit sum never overflows; leading zeros pass
// ("080" is 80).
bool sDecimal(const acp_char_t* aText, acp_sint32_t* aValue) {
  if (*aText == '\0') {
    return false;
  }
  acp_sint64_t sValue = 0;
  for (const acp_char_t* p = aText; *p != '\0'; p++) {
    if (*p < '0' || *p > '9') {
      return false;
    }
    sValue = sValue * 10 + (*p - '0');
    if (sValue > 65535) {
      return false;
    }
  }
  *aValue = static_cast<acp_sint32_t>(sValue);
  return true;
}

// The connection's link, new, opened to aServer within the login time-out.
acp_sint32_t sConnectTo(ulnDbc* aDbc, ulnFailOverServer* aServer) {
  // Writes into the connection's shared connect argument, so the target and port asked for earlier
  // are overwritten. ulnFODoCTF copies them out before it searches.
  cmnLinkConnectArg* sArg = ulnDbcGetConnectArg(aDbc);
  sArg->mTarget = aServer->mHost;
  sArg->mPort = static_cast<acp_uint16_t>(aServer->mPort);
  sArg->mPreferIPv6 = aDbc->mPreferIPv6 == 1 ? 1 : 0;
  if (ulnDbcAllocNewLink(aDbc) != 0) {
    return -1;
  }
  // A new link is allocated before every attempt, so each retry starts from a fresh link.
  return cmiConnect(&aDbc->mPtContext.mCmiPtContext, sArg, sLoginTimeoutUs(aDbc), kConnectOption) == ACI_SUCCESS
             ? 0
             : -1;
}

void sMoveToUnable(ulnDbc* aDbc, ulnFailOverServer* aServer) {
  if (aServer->mAvailable == ACP_TRUE && sIsLinked(aServer)) {
    ulnFailOverMoveFromAvlToUnAvl(aDbc, aServer);
  }
}

// Up to CONNECTION_RETRY_COUNT + 1 attempts, CONNECTION_RETRY_DELAY apart; a
// server that never answers goes to the unable list.
acp_sint32_t sTryWithRetries(ulnDbc* aDbc, ulnFailOverServer* aServer) {
  // The attempt count is the retry count plus one: with 2 retries and a 3 s delay there are three
  // attempts, and sleeps only before the second and third.
  for (acp_uint32_t sAttempt = 0; sAttempt <= aDbc->mConnectionRetryCount; sAttempt++) {
    if (sAttempt > 0) {
      gUlnFailoverHooks.mSleepSeconds(aDbc->mConnectionRetryDelay);
    }
    if (sConnectTo(aDbc, aServer) == 0) {
      return 0;
    }
  }
  // Reached only after every attempt failed. The server then drops out of the available list and
  // gets a failure time.
  sMoveToUnable(aDbc, aServer);
  return -1;
}

// The available servers in order, then the health check: the server the
// connection's link is open on, or NULL.
ulnFailOverServer* sFindServer(ulnDbc* aDbc) {
  // Walks the available list in its order and stops at the first server that connects.
  acp_list_node_t* sNode = aDbc->mAvailableServerList.mNext;
  while (sNode != &aDbc->mAvailableServerList) {
    // The next node is saved first because a failed server is moved to the unable list, and its
    // own next pointer would then lead into that list.
    acp_list_node_t* sNext = sNode->mNext;
    ulnFailOverServer* sServer = sServerOf(sNode);
    if (sTryWithRetries(aDbc, sServer) == 0) {
      return sServer;
    }
    sNode = sNext;
  }
  // When no available server answers, the health check may bring back servers that failed long
  // enough ago. Only the first of them gets a real connection here; it goes back to the unable
  // list, with a new failure time, if that connection fails.
  ulnFailOverServer* sChecked = nullptr;
  (void)ulnFailOverTryGetServerFromUnableList(aDbc, &sChecked);
  if (sChecked != nullptr && sConnectTo(aDbc, sChecked) == 0) {
    return sChecked;
  }
  if (sChecked != nullptr) {
    sMoveToUnable(aDbc, sChecked);
  }
  return nullptr;
}

// A negative aPort means the format takes only the text. ulnFODoCTF uses that for the already
// formatted "host:port".
acp_sint32_t sSetSource(ulnDbc* aDbc, const acp_char_t* aFormat, const acp_char_t* aText, acp_sint32_t aPort) {
  acp_char_t sSource[1100];
  if (aPort >= 0) {
    acpSnprintf(sSource, sizeof(sSource), aFormat, aText, aPort);
  } else {
    acpSnprintf(sSource, sizeof(sSource), aFormat, aText);
  }
  return ulnDbcSetStringAttr(&aDbc->mFailoverSource, sSource, static_cast<acp_sint32_t>(std::strlen(sSource)));
}

// A probe: a link of its own to aServer, closed again.
bool sProbe(ulnDbc* aDbc, ulnFailOverServer* aServer) {
  // The probe uses its own link and protocol context, so the connection's link and block are left
  // alone. It uses the server's own IPv6 preference rather than the connection's.
  cmnLink* sLink = nullptr;
  if (cmiAllocLink(&sLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_TCP) != ACI_SUCCESS) {
    return false;
  }
  cmiProtocolContext sContext;
  std::memset(&sContext, 0, sizeof(sContext));
  (void)cmiMakeCmBlockNull(&sContext);
  if (cmiAllocCmBlock(&sContext, CMP_MODULE_DB, sLink, nullptr) != ACI_SUCCESS) {
    (void)cmiFreeLink(sLink);
    return false;
  }
  cmnLinkConnectArg sArg;
  std::memset(&sArg, 0, sizeof(sArg));
  sArg.mTarget = aServer->mHost;
  sArg.mPort = static_cast<acp_uint16_t>(aServer->mPort);
  sArg.mPreferIPv6 = aServer->mPreferIPv6 == ACP_TRUE ? 1 : 0;
  bool sConnected = cmiConnect(&sContext, &sArg, sLoginTimeoutUs(aDbc), kConnectOption) == ACI_SUCCESS;
  // Only a link that connected is shut down. The block is freed before the link it was allocated
  // on, on every path.
  if (sConnected) {
    (void)cmiShutdownLink(sLink, CMN_DIRECTION_RDWR);
  }
  (void)cmiFreeCmBlock(&sContext);
  (void)cmiFreeLink(sLink);
  return sConnected;
}

void sEndLink(ulnDbc* aDbc) {
  // The link is shut down and closed but not freed. The connection is marked as not connected even
  // when it had no link.
  if (aDbc->mLink != nullptr) {
    (void)cmiShutdownLink(aDbc->mLink, CMN_DIRECTION_RDWR);
    (void)cmiCloseLink(aDbc->mLink);
  }
  aDbc->mIsConnected = 0;
}

acp_uint32_t sNotify(ulnDbc* aDbc, ulnFailoverCallbackContext* aCallback, acp_uint32_t aEvent) {
  // mIsInFailover stays true while the callback runs, so a session fail-over started from inside
  // the callback returns at once when alternates exist.
  aDbc->mIsInFailover = ACP_TRUE;
  acp_uint32_t sAnswer = aCallback->mFailoverCallbackFunc(aCallback->mDbc, aCallback->mAppContext, aEvent);
  aDbc->mIsInFailover = ACP_FALSE;
  return sAnswer;
}

// The new server knows nothing of the XA association: open it again for the
// record's rmid and flags. A broken link during that exchange must not start
// another fail-over.
acp_sint32_t sReopenXa(ulnDbc* aDbc) {
  // Non-XA connections need nothing reopened and count as success.
  if (ulnIsXaConnection(aDbc) != ACP_TRUE) {
    return 0;
  }
  aDbc->mIsInFailover = ACP_TRUE;
  const acp_sint32_t sRc = ulxReopenAfterFailover(aDbc);
  aDbc->mIsInFailover = ACP_FALSE;
  return sRc;
}

}  // namespace

// Clock, sleep and random source used for retries, health-check ages and random choice. Replacing
// these changes all three; ulnFailoverHooksSetDefault restores the system ones.
ulnFailoverHooks gUlnFailoverHooks = {sSystemNowUs, sSystemSleep, sSystemRandom};

void ulnFailoverHooksSetDefault(ulnFailoverHooks* aHooks) {
  aHooks->mNowUs = sSystemNowUs;
  aHooks->mSleepSeconds = sSystemSleep;
  aHooks->mRandom = sSystemRandom;
}

void ulnFailOverInitFOServerList(ulnDbc* aDbc) {
  // Only resets the list heads and counters; servers still on the lists are not freed here.
  // Destroy frees them before calling this.
  acpListInit(&aDbc->mAvailableServerList);
  acpListInit(&aDbc->mUnableServerList);
  aDbc->mAvailableServerCount = 0;
  aDbc->mPrimaryServer = nullptr;
  aDbc->mCurrentServer = nullptr;
}

void ulnFailOverDestroyFOServerList(ulnDbc* aDbc) {
  // The primary is skipped inside the loop and freed once afterwards, whether it sat on a list or
  // on none, so it is never freed twice.
  for (acp_list_t* sList : {&aDbc->mAvailableServerList, &aDbc->mUnableServerList}) {
    while (acpListIsEmpty(sList) == ACP_FALSE) {
      ulnFailOverServer* sServer = sServerOf(acpListGetFirstNode(sList));
      acpListDeleteNode(&sServer->mList);
      if (sServer != aDbc->mPrimaryServer) {
        ulnFailOverDeleteFOServer(sServer);
      }
    }
  }
  if (aDbc->mPrimaryServer != nullptr) {
    ulnFailOverDeleteFOServer(aDbc->mPrimaryServer);
  }
  ulnFailOverInitFOServerList(aDbc);
}

acp_sint32_t ulnFailOverCreateFOServer(const acp_char_t* aHost, acp_sint32_t aPort, acp_bool_t aPreferIPv6,
                                       ulnFailOverServer** aServer, ulnFnContext* aFnContext) {
  *aServer = nullptr;
  acp_size_t sHostLength = aHost != nullptr ? std::strlen(aHost) : 0;
  void* sBlock = nullptr;
  // One block holds the record and, right behind it, the host text with its terminator. One
  // acpMemFree in ulnFailOverDeleteFOServer releases both; a null host becomes an empty string.
  if (acpMemAlloc(&sBlock, sizeof(ulnFailOverServer) + sHostLength + 1) != ACP_RC_SUCCESS) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnFailOverCreateFOServer");
  }
  ulnFailOverServer* sServer = static_cast<ulnFailOverServer*>(sBlock);
  sServer->mHost = reinterpret_cast<acp_char_t*>(sServer + 1);
  if (sHostLength > 0) {
    std::memcpy(sServer->mHost, aHost, sHostLength);
  }
  sServer->mHost[sHostLength] = '\0';
  sServer->mPort = aPort;
  sServer->mPreferIPv6 = aPreferIPv6;
  sServer->mFailedAt = 0;
  // A new server starts out counted as available but on no list; the caller appends it and adjusts
  // the count.
  sServer->mAvailable = ACP_TRUE;
  acpListInitObj(&sServer->mList, sServer);
  *aServer = sServer;
  return 0;
}

void ulnFailOverDeleteFOServer(ulnFailOverServer* aServer) { acpMemFree(aServer); }

acp_sint32_t ulnFailOverBuildAlternateServers(ulnDbc* aDbc, ulnFnContext* aFnContext) {
  // An earlier connect's alternates go; the primary stays where it is.
  for (acp_list_t* sList : {&aDbc->mAvailableServerList, &aDbc->mUnableServerList}) {
    acp_list_node_t* sNode = sList->mNext;
    while (sNode != sList) {
      acp_list_node_t* sNext = sNode->mNext;
      ulnFailOverServer* sServer = sServerOf(sNode);
      if (sServer != aDbc->mPrimaryServer) {
        // Only servers on the available list are part of the count. Unable ones were already
        // subtracted when they moved.
        if (sServer->mAvailable == ACP_TRUE) {
          aDbc->mAvailableServerCount--;
        }
        acpListDeleteNode(sNode);
        if (aDbc->mCurrentServer == sServer) {
          aDbc->mCurrentServer = nullptr;
        }
        ulnFailOverDeleteFOServer(sServer);
      }
      sNode = sNext;
    }
  }
  if (!sHasAlternates(aDbc)) {
    return 0;
  }
  acp_char_t* sCopy = nullptr;
  if (ulnDbcSetStringAttr(&sCopy, aDbc->mAlternateServers, static_cast<acp_sint32_t>(std::strlen(aDbc->mAlternateServers))) !=
      0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnFailOverBuildAlternateServers");
  }
  sRemoveBlanks(sCopy);
  // The last '(' and the last ')' frame the list, and anything after the ')' is cut off. ")(" has
  // the ')' first and is rejected.
  acp_char_t* sOpen = ulnStrRchr(sCopy, '(');
  acp_char_t* sClose = ulnStrRchr(sCopy, ')');
  acp_sint32_t sResult = 0;
  if (sOpen == nullptr || sClose == nullptr || sClose < sOpen) {
    sResult = ulnError(aFnContext, ulnErrorCode_InvalidIpAddress, aDbc->mAlternateServers);
  } else {
    *sClose = '\0';
    acp_char_t* sCursor = sOpen + 1;
    while (sResult == 0 && sCursor != nullptr) {
      // ulnStrSep hands out one comma-separated entry and moves the cursor on. An empty entry
      // stops the parse, so in "(a:1,,b:2)" only a is kept, and a trailing comma is harmless.
      acp_char_t* sEntry = ulnStrSep(&sCursor, ",");
      if (sEntry == nullptr || sEntry[0] == '\0') {
        break;  // an empty entry ends the list
      }
      // The last colon separates the port, so IPv6 hosts keep their inner colons: "[::1]:20301"
      // gives host "[::1]" and port 20301, and the brackets are stripped below.
      acp_char_t* sColon = ulnStrRchr(sEntry, ':');
      if (sColon == nullptr) {
        sResult = ulnError(aFnContext, ulnErrorCode_InvalidIpAddress, sEntry);
        break;
      }
      acp_sint32_t sPort = 0;
      if (!sDecimal(urlCleanValue(sColon + 1), &sPort)) {
        sResult = ulnError(aFnContext, ulnErrorCode_InvalidIpAddress, sEntry);
        break;
      }
      *sColon = '\0';
      acp_char_t* sHost = urlCleanValue(sEntry);
      acp_size_t sHostLength = std::strlen(sHost);
      // The length check of more than 2 keeps "[]" as it is rather than turning it into an empty
      // host.
      if (sHostLength > 2 && sHost[0] == '[' && sHost[sHostLength - 1] == ']') {
        sHost[sHostLength - 1] = '\0';
        sHost++;
      }
      ulnFailOverServer* sServer = nullptr;
      if (ulnFailOverCreateFOServer(sHost, sPort, aDbc->mPreferIPv6 == 1 ? ACP_TRUE : ACP_FALSE, &sServer,
                                    aFnContext) != 0) {
        // Servers appended before a failing entry stay on the list and in the count. The copy is
        // freed on every path.
        sResult = -1;
        break;
      }
      acpListAppendNode(&aDbc->mAvailableServerList, &sServer->mList);
      aDbc->mAvailableServerCount++;
    }
  }
  acpMemFree(sCopy);
  return sResult;
}

void ulnFailOverAddPrimayServer2Avl(ulnDbc* aDbc, ulnFailOverServer* aServer) {
  if (aServer == nullptr) {
    return;
  }
  // A server found on the unable list is unlinked from it before the check below.
  if (aServer->mAvailable == ACP_FALSE && sIsLinked(aServer)) {
    acpListDeleteNode(&aServer->mList);
  }
  if (!sIsLinked(aServer)) {
    // Only a server on no list is appended, so calling this again for a server already available
    // changes nothing.
    acpListAppendNode(&aDbc->mAvailableServerList, &aServer->mList);
    aDbc->mAvailableServerCount++;
    aServer->mAvailable = ACP_TRUE;
  }
}

acp_uint32_t ulnFailOverGetAvailableCount(ulnDbc* aDbc) { return aDbc->mAvailableServerCount; }

ulnFailOverServer* ulnFailOverChooseRandomServer(ulnDbc* aDbc) {
  if (aDbc->mAvailableServerCount == 0) {
    return nullptr;
  }
  // The seed is the low 32 bits of the current microsecond time. With 3 servers and a random value
  // of 17, the index is 17 % 3 = 2, the third server.
  acp_uint32_t sSeed = static_cast<acp_uint32_t>(gUlnFailoverHooks.mNowUs());
  acp_uint32_t sIndex = gUlnFailoverHooks.mRandom(sSeed) % aDbc->mAvailableServerCount;
  acp_list_node_t* sNode = aDbc->mAvailableServerList.mNext;
  // Relies on mAvailableServerCount matching the length of the available list; the walk has no end
  // check of its own.
  for (acp_uint32_t i = 0; i < sIndex; i++) {
    sNode = sNode->mNext;
  }
  return sServerOf(sNode);
}

void ulnFailOverMoveFromAvlToUnAvl(ulnDbc* aDbc, ulnFailOverServer* aServer) {
  if (aServer == nullptr || aServer->mAvailable == ACP_FALSE || !sIsLinked(aServer)) {
    return;
  }
  aServer->mFailedAt = gUlnFailoverHooks.mNowUs();
  aServer->mAvailable = ACP_FALSE;
  acpListDeleteNode(&aServer->mList);
  // Newest failures go to the head of the list, so the tail always holds the oldest one; the
  // health check depends on that order.
  acpListPrependNode(&aDbc->mUnableServerList, &aServer->mList);
  aDbc->mAvailableServerCount--;
}

acp_sint32_t ulnFailOverTryGetServerFromUnableList(ulnDbc* aDbc, ulnFailOverServer** aServer) {
  *aServer = nullptr;
  acp_sint64_t sNow = gUlnFailoverHooks.mNowUs();
  acp_sint64_t sDuration = static_cast<acp_sint64_t>(aDbc->mHealthCheckDuration) * 1000000;
  // Walks from the tail (oldest failure) towards the head.
  acp_list_node_t* sNode = aDbc->mUnableServerList.mPrev;  // the oldest failure
  while (sNode != &aDbc->mUnableServerList) {
    acp_list_node_t* sNewer = sNode->mPrev;
    ulnFailOverServer* sServer = sServerOf(sNode);
    // With a 60 s duration, a server that failed 90 s ago is probed; one that failed 30 s ago ends
    // the walk. A duration of 0 lets every server through unless the clock went back.
    if (sNow - sServer->mFailedAt < sDuration) {
      break;  // the rest failed even more recently
    }
    // A server that answers moves to the end of the available list and only the first one is
    // returned. One that does not keep its old failure time and is probed again on the next call.
    // The result is 0 either way.
    if (sProbe(aDbc, sServer)) {
      acpListDeleteNode(&sServer->mList);
      acpListAppendNode(&aDbc->mAvailableServerList, &sServer->mList);
      sServer->mAvailable = ACP_TRUE;
      aDbc->mAvailableServerCount++;
      if (*aServer == nullptr) {
        *aServer = sServer;
      }
    }
    sNode = sNewer;
  }
  return 0;
}

acp_sint32_t ulnFODoCTF(ulnDbc* aDbc, acp_sint32_t aMode) {
  if (!sHasAlternates(aDbc)) {
    return 0;
  }
  acp_char_t sRequested[1100];
  cmnLinkConnectArg* sArg = ulnDbcGetConnectArg(aDbc);
  // The requested target and port are copied now, because sFindServer's connect attempts overwrite
  // them in the shared connect argument.
  acpSnprintf(sRequested, sizeof(sRequested), "%s:%d", sArg->mTarget != nullptr ? sArg->mTarget : "",
              static_cast<acp_sint32_t>(sArg->mPort));
  ulnFailOverServer* sServer = sFindServer(aDbc);
  if (sServer == nullptr) {
    return 0;
  }
  aDbc->mCurrentServer = sServer;
  // Mode 1 records the server actually reached; any other mode records the address originally
  // asked for.
  if (aMode == 1) {
    (void)sSetSource(aDbc, "STF %s:%d", sServer->mHost, sServer->mPort);
  } else {
    (void)sSetSource(aDbc, "CTF %s", sRequested, -1);
  }
  ULN_TRACE_LOG(nullptr, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| %s", "ulnFODoCTF", aDbc->mFailoverSource);
  // 1 means the link is open on mCurrentServer, 0 means no alternates were set or no server
  // answered.
  return 1;
}

acp_uint32_t ulnDummyFailOverCallbackFunction(void* aDbc, void* aAppContext, acp_uint32_t aEvent) {
  (void)aAppContext;
  // The handle is cut to 32 bits just for the log text.
  acp_uint32_t sHandle = static_cast<acp_uint32_t>(reinterpret_cast<uintptr_t>(aDbc));
  switch (aEvent) {
    case ULN_FAILOVER_EVENT_BEGIN:
      ULN_TRACE_LOG(nullptr, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| FailOver Begin AT SQLHDBC 0x%x ",
                    "ulnDummyFOCallback", sHandle);
      break;
    case ULN_FAILOVER_EVENT_COMPLETED:
      ULN_TRACE_LOG(nullptr, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| FailOver Successfully END !! AT SQLHDBC 0x%x",
                    "ulnDummyFOCallback", sHandle);
      break;
    case ULN_FAILOVER_EVENT_ABORT:
      ULN_TRACE_LOG(nullptr, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| FailOver Failed  AT SQLHDBC 0x%x",
                    "ulnDummyFOCallback", sHandle);
      break;
    default:
      break;
  }
  // Always answers GO, so without an application callback a fail-over runs to the end.
  return ULN_FAILOVER_GO;
}

acp_sint32_t ulnFODoSTF(ulnDbc* aDbc, ulnFnContext* aFnContext) {
  // The dummy context lives on this stack frame and is used only for this call.
  ulnFailoverCallbackContext sDummy = {aDbc, nullptr, ulnDummyFailOverCallbackFunction};
  ulnFailoverCallbackContext* sCallback = aDbc->mFailoverCallbackContext != nullptr ? aDbc->mFailoverCallbackContext
                                                                                     : &sDummy;
  if (sCallback->mDbc == nullptr) {
    sCallback->mDbc = aDbc;
  }
  // Stops when session fail-over is not set to 1, or when a fail-over is already running on a
  // connection with alternates.
  if (aDbc->mSessionFailover != 1 || (sHasAlternates(aDbc) && aDbc->mIsInFailover == ACP_TRUE)) {
    return 0;
  }
  // The failed server is marked unable before anything else, so the search below does not pick it
  // first.
  sMoveToUnable(aDbc, aDbc->mCurrentServer);
  // A QUIT answer to BEGIN ends the attempt with no ABORT notice.
  if (sNotify(aDbc, sCallback, ULN_FAILOVER_EVENT_BEGIN) == ULN_FAILOVER_QUIT) {
    return 0;
  }
  if (!sHasAlternates(aDbc)) {
    (void)sNotify(aDbc, sCallback, ULN_FAILOVER_EVENT_ABORT);
    return 0;
  }
  ulnFailOverServer* sServer = sFindServer(aDbc);
  if (sServer == nullptr) {
    (void)sNotify(aDbc, sCallback, ULN_FAILOVER_EVENT_ABORT);
    return 0;
  }
  aDbc->mCurrentServer = sServer;
  (void)sSetSource(aDbc, "STF %s:%d", sServer->mHost, sServer->mPort);
  ULN_TRACE_LOG(aFnContext, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| %s", "ulnFODoSTF", aDbc->mFailoverSource);

  ulnFnContext sLogin;
  ulnInitializeFnContext(&sLogin, ULN_FID_NONE, ulnObjectOf(aDbc), ULN_OBJ_TYPE_DBC);
  // During login a broken link must not start a nested fail-over, hence the flag.
  aDbc->mIsInFailover = ACP_TRUE;
  acp_sint32_t sLoggedIn = ulnFOConnectCore4STF(aDbc, &sLogin);
  aDbc->mIsInFailover = ACP_FALSE;
  if (sLoggedIn != 0) {
    (void)sNotify(aDbc, sCallback, ULN_FAILOVER_EVENT_ABORT);
    sEndLink(aDbc);
    return 0;
  }
  // The connection lock is released around the COMPLETED callback, so a callback that uses this
  // connection can take the lock.
  ulnLockRelease(aDbc->mObj.mLock);
  acp_uint32_t sAnswer = sNotify(aDbc, sCallback, ULN_FAILOVER_EVENT_COMPLETED);
  ulnLockAcquire(aDbc->mObj.mLock);
  if (sAnswer == ULN_FAILOVER_QUIT) {
    sEndLink(aDbc);
    return 0;
  }
  // Statements of the old session are closed before the XA association is reopened and diagnostics
  // are cleared. If the XA reopen fails, 0 is returned with the new link still open.
  ulnDbcCloseAllStatement(aDbc);
  if (sReopenXa(aDbc) != 0) {
    return 0;
  }
  (void)ulnClearDiagnosticInfoFromObject(aFnContext->mHandle.mObj);
  return 1;
}
