// The routing controller's send and number normalisation.
//
// nrcAppSend sends to an instance of block "NRCM" in the virtual cluster
// that holds this host, on the active side: a routing request (CSCF_rqTran)
// goes to the instance its context names (the first body word modulo the
// block's instance count), so every request of one context meets the same
// instance; any other message goes to the next instance in turn, the turn
// going on from the instance a request used last. A refused send is tried
// once more with instance 255, which lets the IPC layer take the first
// instance that has a connection. The cluster and block are looked up on
// the first call and kept; a cluster not found is looked up again on the
// next call, a failed HA lookup is remembered as cluster 254 (any host
// that runs the block) for good.
//
// The normalisations convert a bare number (no domain) between the global
// form ("+" and country code) and the local dialling form (toll,
// international and video access codes) under numbering plan 1 of the
// system parameters (a built-in plan when that row cannot be read: "82",
// "0", "00", "*"). World thread only; the remembered state has no lock.
#ifndef CCNRCAPP_H
#define CCNRCAPP_H

#include "Ipc.h"
#include "UType.h"

// The routing request and its answer (framework messages; only the first
// body word of a request is read here).
constexpr xui32 CSCF_rqTran = 0x01950E2E;
constexpr xui32 CSCF_rsTran = 0x02950E2E;
constexpr xui32 CSCF_TRAN_RQ_SIZE = 3320;

// Sends msg (null: g_IpcMsg, whose body the caller filled) with msgID and
// bodysize bytes of body to "NRCM". uTrue when the IPC layer accepted one of
// the two tries; uFalse (MAJ line) when both were refused. Only the head of
// the message is written.
Boolean nrcAppSend(xui32 msgID, int bodysize, IpcMsg* msg);

// A party address split for number handling: three NUL-terminated texts of
// at most 63 characters.
constexpr size_t CC_ADDR_TEXT_LEN = 64;
struct T_addrInfo {
  char mUserInfo[CC_ADDR_TEXT_LEN];
  char mDomain[CC_ADDR_TEXT_LEN];
  char mPhoneContext[CC_ADDR_TEXT_LEN];
};

// Read iAddr, write the converted user part (and, global to local, the
// phone context) into oAddr, leaving its other fields as the caller set
// them. uTrue when the output user part then differs from the input's.
// uFalse, oAddr untouched, for a non-empty domain, an empty user part, a
// user part without dialled characters (digits, '#', '*', '+'), and (MIN
// line) a result longer than 63 characters or a plan whose combined prefix
// codes exceed 15 characters.
Boolean ccNumberNormalize_Global2Local(T_addrInfo* oAddr, const T_addrInfo* iAddr);
Boolean ccNumberNormalize_Local2Global(T_addrInfo* oAddr, const T_addrInfo* iAddr);

// Test equipment only: forgets the remembered cluster, block and turn.
void ccNrcAppReset();

#endif  // CCNRCAPP_H
