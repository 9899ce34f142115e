// Framework utilities: defaults and parameter lookup, capacity sizing;
// the conversions come with BcmUtilConv.h, release causes, charging and the
// event accessors with BcmUtilChrg.h.
//
// Lookups ask the live configuration first (the configuration store, the HA
// topology, the system-parameter segment) and fall back on constant default
// tables where the framework has one. They never fail hard: a missing value
// gives a neutral answer (0, the constant empty text, uFalse, SysType_none,
// sipDigestAlg_Unknown; uTrue for the two store switches) and one MIN line.
// Out-parameters are written on success only unless a function says so.
// Texts returned point into a row of the system-parameter segment (valid
// while the row exists) or to a constant; callers never write or free them.
//
// World thread; no static buffers except the two capacity printers, whose
// texts stay valid until the next printer call or sizing run. The lookups
// that read the own system type (domain, network, system name, IOI, IPsec
// port) read it from BcmMain::sInstance (SysType_none without a frame).
#ifndef BCMUTIL_H
#define BCMUTIL_H

#include "BcmType.h"
#include "BcmUtilChrg.h"
#include "BcmUtilConv.h"
#include "CscfComENUM.h"
#include "SipAuthInfo.h"
#include "SipEntity.h"
#include "SipTrsTypes.h"
#include "SldMsg.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Default tables (constant; searched linearly, first match wins).

extern const BcmCfgParm g_BcmDefaultParm[];
extern const xui32 g_BcmDefaultParmNum;  // 11
extern const BcmCfgTimer g_BcmDefaultTimer[];
extern const xui32 g_BcmDefaultTimerNum;  // 8
extern const BcmCfgSysType g_BcmSysType[];
extern const xui32 g_BcmSysTypeNum;  // 4

// ---------------------------------------------------------------------------
// Parameters and keys.

// The store's value of the parameter (decimal text), else the default
// table's; also written to *value (value may be NULL). 0 and *value
// untouched when neither has it. A store value always wins, even one that
// reads as 0 ("abc").
xui32 bcmUtilGetParm(const char* name, xui32* value);
// The store's shared-memory key, else the default table's text read as
// hexadecimal; 0 when neither has it.
xui32 bcmUtilGetShmKey(const char* shmName);

// Roles (exact, case-sensitive block names).
B_sysType bcmUtilGetSysType(const char* blkName);
const char* bcmUtilGetBlkName(B_sysType sysType);
const char* bcmUtilGetSLDName(B_sysType sysType);

// Home domain, network and own system (system-parameter rows).
xui32 bcmUtilGetDefDomainID();
const char* bcmUtilGetDefDomain();
const char* bcmUtilGetDefNetID();
const char* bcmUtilGetDefSysName();
const char* bcmUtilGetDefSysName_V6();
const char* bcmUtilGetDefIOI(BcmIOIType type);
// The IPsec port of the P-CSCF's row; 0 (without a line) in any other role.
xui32 bcmUtilGetDefIPSecPort();
// uTrue and *pDomainID = the row's index when a home domain equals domain.
Boolean bcmUtilMatchDomain(const char* domain, CscfDomainID* pDomainID);
SipDigestAlg bcmUtilGetAlg(CscfDomainID domainID);

// Switches.
Boolean bcmUtilIsYes(const char* dhValue);      // "yes", any case
Boolean bcmUtilIsSeqFork(const char* dhValue);  // "seq", any case
Boolean bcmUtilIsReRegAuth();
Boolean bcmUtilIsUseQOS();
Boolean bcmUtilIsUseRegQOS();
Boolean bcmUtilIsUseRestoration();
Boolean bcmUtilIsUse100ReINVITE();
// Store parameters "CHECK_OVLC" and "USE_REG_QOS": uFalse only for the exact
// text "NO"; uTrue when missing.
Boolean bcmUtilCheckOVLC();
Boolean bcmUtilCheckRegQos();

// Timers.
// T1, T2 or T4 in milliseconds: the system-parameter row converted by its
// unit, the default row when the row is missing or gives 0; 0 for any other
// type and for a unit above milliseconds.
xui32 bcmUtilGetTrsTimerIntv(SipTrsTimerType type);
// A call-model timer in seconds with its bounds (pMin, pMax may be NULL).
// A row of value 0 or no row takes the whole default row; milliseconds or
// a higher unit give 0 and write no bounds.
xui32 bcmUtilGetTimerIntv(B_TimerType type, xui32* pMin, xui32* pMax);

// Topology counts. getClustNum leaves in *clustNum whatever the HA library
// wrote (also on failure); getInstNum writes the block's instance limit on
// success only.
void getClustNum(const char* blkName, xui32* clustNum);
void getInstNum(const char* blkName, xui32* instNum);

// ---------------------------------------------------------------------------
// Capacity sizing.

// Collects the inputs of the role: the three capacity parameters (a failed
// lookup keeps the field), cluster and instance counts of its block, factor
// 1.2, registration interval 1800. NULL pFC: MIN line, nothing done.
void bcmUtilGetCapaFactor(BcmCapaFactor* pFC, B_sysType sysType);
// Computes the maxima of fc's role into *pInfo (all 0 for an unknown role).
// A cluster or instance count of 0 is counted as 1 (MIN line).
void bcmUtilCalCapaInfo(BcmCapaFactor fc, BcmCapaInfo* pInfo);
// The SIP stack's capacity record for the role: maxima, keys of the sized
// SIP tables, table ids -1, the clusters of the block that have a server on
// this host (at most two; more: the first two and a MIN line), transport
// count 2 x the block's clusters. Copied to *pInfo when it is not NULL.
void bcmUtilGetSipCapa(B_sysType type, SipCapaInfo* pInfo);

// Texts of the records (one static 1024-byte buffer each; "" for NULL).
const char* STR_BcmCapaFactor(const BcmCapaFactor* pFC);
const char* STR_BcmCapaInfo(const BcmCapaInfo* pInfo);

// ---------------------------------------------------------------------------
// Load-distributor link conversions (BcmUtilLd.cpp).

// UDP, TCP, TLS map to each other; any other value gives UDP with a MIN line
// ("Cannot support").
SldTpProt bcmUtilSipProt2SldProt(SipProtocol prot);
SipProtocol bcmUtilSldProt2SipProt(xi32 prot);
// Port and, for an IPv4 or IPv6 host, its text (at most 45 characters);
// another host type leaves mIPAddr empty with a MIN line. NULL target: MIN
// line, nothing written.
void bcmUtilSipAddr2SldTpAddr(SipAddress sipAddr, SldTpAddr* pTpAddr);
// Port and text (at most 64 characters); the host type comes from the mode
// alone: bkIPvModeV6 gives IPv6, every other mode IPv4. NULL target: MIN
// line, nothing written.
void bcmUtilSldTpAddr2SipAddr(BkIPvMode ipVer, SldTpAddr tpAddr, SipAddress* pSipAddr);
// Always sipProtocol_udp.
SipProtocol bcmUtilTrsp2SipProtocol(int trsp);
// The distributor's entity type of a role (0 with a MIN line for another).
SldIMSEntityType getSLDEntType(B_sysType sysType);

// ---------------------------------------------------------------------------
// Max-Forwards (BcmUtilLd.cpp).

// For a request with a Max-Forwards header: value 0 sets *isZero (isZero may
// be NULL) and leaves the header; any other value (read as atol does, low 32
// bits) sets *isZero uFalse and writes value - 1 back. uTrue then. uFalse
// for a response, a request without the header, an unreadable message or a
// failed write (the last two with a MIN line). A request is exhausted only
// when the result and *isZero are both uTrue.
Boolean bcmUtilChkNDecMaxForwards(SipMsgId msgId, Boolean* isZero);

#endif  // BCMUTIL_H
