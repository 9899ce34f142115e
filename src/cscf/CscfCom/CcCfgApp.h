// Configuration lookups of the CSCF roles: platform parameters of the
// configuration store read as text, address, number or shared-memory /
// semaphore key with a caller's default; the DFSM block and external
// addresses of a system type; Diameter application ids; the system type of
// this host and the text prefix of a system type. No state of their own;
// the configuration store must be attached (the address readers and
// ccGetSysType attach it themselves where noted) and, for ccGetDFSMExtIPs,
// the HA client open. Start-up and world thread.
//
// Buffers: address outputs hold at least 46 bytes (the longest numeric
// address text with its NUL) or the default text given; Val of
// ccGetValFromSysParam at least 64 bytes; dfsmIP of ccGetDFSMExtIPs has room
// for *cnt + 5 slots of 47 bytes.
#ifndef CCCFGAPP_H
#define CCCFGAPP_H

#include "CscfComENUM.h"
#include "UType.h"

// Slot size of ccGetDFSMExtIPs (the HA library's address text).
constexpr int CC_DFSM_IP_LEN = 47;
// Addresses ccGetDFSMExtIPs takes at most.
constexpr xui32 CC_DFSM_IP_MAX = 5;

// The parameter's text resolved in the default IP version, as numeric text
// into ip. A parameter that cannot be read, or whose text does not resolve,
// gives DefaultVal (ip untouched when DefaultVal is NULL).
void ccGetIPFromSysParam(const char* spName, char* ip, const char* DefaultVal);
// The same, always resolved as IPv6.
void ccGetIP6FromSysParam(const char* spName, char* ip, const char* DefaultVal);
// The parameter's text into Val (64 bytes), else DefaultVal.
void ccGetValFromSysParam(const char* spName, char* Val, const char* DefaultVal);
// The parameter's decimal value like strtol (leading blanks and sign, digits
// up to the first other character, 0 when none), cut to 32 bits; DefaultVal
// when it cannot be read.
xui32 ccGetIntFromSysParam(const char* spName, xui32 DefaultVal);
// The shared-memory / semaphore key of that name; DefaultVal when none.
xui32 ccGetShmFromSysParam(const char* shmKey, xui32 DefaultVal);
xui32 ccGetSemFromSysParam(const char* semKey, xui32 DefaultVal);

// "PDFS", "IDFS", "SDFS" for the P-, I- and S-CSCF; NULL (MIN line) else.
const char* ccGetDFSMBlkName(B_sysType type);
// 16777216 (HSS, SLF), 16777236 (PCRF), 3 (CDF); 0 (MIN line) else.
xui32 ccGetDiameterAppId(B_diaPeerType peerType);
// The address of parameter "<prefix>_ADDR" as ccGetIPFromSysParam reads it,
// default the empty text. Always uTrue.
Boolean ccGetDFSMExtIP(B_sysType sysType, char* dfsmIP);
// Appends the addresses of at most five virtual-cluster addresses of the HA
// configuration into dfsmIP[*cnt], [*cnt + 1], ..., counting *cnt up (it is
// not cleared). uTrue when *cnt is not 0 at the end; uFalse when the HA
// library cannot list them or nothing was counted.
Boolean ccGetDFSMExtIPs(B_sysType sysType, xui32* cnt, char dfsmIP[][CC_DFSM_IP_LEN]);
// The role of this host: "TORQ"/"FYRD" P-CSCF, "JURV"/"HOLQ" I-CSCF,
// "KOSM"/"QUIB" S-CSCF, tested in that order; SysType_none else.
B_sysType ccGetSysType();
// "PCSCF", "ICSCF", "SCSCF"; the empty text (MIN line) else. Never NULL.
const char* ccGetPrefixStr(B_sysType type);

#endif  // CCCFGAPP_H
