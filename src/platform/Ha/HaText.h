// Log texts of the HA values and records.
//
// Each function returns its text in a static buffer of its own that the
// next call overwrites (not re-entrant). The forms with a buffer argument
// write into the caller's buffer when one is given, a text type of the
// static buffer's size (HaStatusText, HaRecText, HaVIPText), so no caller
// can hand a shorter one. Texts that do not fit are cut, never overflow. Counts of
// a record are bounded by its arrays before its lists are written.
#ifndef HATEXT_H
#define HATEXT_H

#include "HaRec.h"
#include "HaType.h"
#include "UText.h"
#include "UType.h"

constexpr xui32 HA_STATUS_STR_LEN = 128;
constexpr xui32 HA_REC_STR_LEN = 512;   // haVClust2Str, haVServer2Str
constexpr xui32 HA_VIP_STR_LEN = 1024;  // haVIP2Str
constexpr xui32 HA_EVENT_STR_LEN = 1024;
using HaStatusText = UText<HA_STATUS_STR_LEN>;
using HaRecText = UText<HA_REC_STR_LEN>;
using HaVIPText = UText<HA_VIP_STR_LEN>;

// "SUCCESS", "BADARG", "BADVAL", "BADCFG", "NOT CONNECTED", "SEND FAIL",
// "ALREADY", "OTHER STATUS"; 7 and any other value "unknown[%u]".
const char* haRtn2Str(HaRtn rtn);
// 1 "HA_STATUS_CHANGED", 2 "IP_INTERFACE_CHANGED", 3 "VSERVER_CHANGED",
// 4 "SERVICE", 5 "MONITOR"; any other value (MODE_CHANGED included)
// "unknown[%u]".
const char* haEventType2Str(HaEventType type);
// "UNKNOWN", "ACTIVE", "STANDBY", "ACT_ALONE", "SBY_ALONE", else "unknown[%u]".
char* haStatus2Str(HaStatus status, HaStatusText* buffer);
// "haMode_Running", "haMode_LockedRunning", "haMode_Dormant", else "unknown(%u)".
const char* haMode2Str(HaMode mode);
// "haModeCmd_Lock", "haModeCmd_UnLock", "haModeCmd_Shutdown",
// "haModeCmd_NoShutdown", else "unknown(%u)".
const char* haModeCmd2Str(HaModeCmd cmd);
// "VClust[%u:%s] type[%s] vsnum[%u] [<ids>] vipnum[%u] [<ids>]".
char* haVClust2Str(const HaVClust* vc, HaRecText* buffer);
// "VServer[%u:%s] status[%s] vclustID[%u] hostID[%u] blknum[%u] [<ids>]".
char* haVServer2Str(const HaVServer* vs, HaRecText* buffer);
// "ID[%u] Name[%s] IP[%s] Netmask[%s] LinkSetNum[%u][<ids>]".
char* haVIP2Str(const HaVIP* vip, HaVIPText* buffer);
// "type[%s] " and the body by type (status and monitor events with their
// VIP addresses, the service state, the old and current mode).
const char* haEvent2Str(const HaEvent* event);

#endif  // HATEXT_H
