// The SIP layer's side of an active/standby switch-over of one virtual
// cluster: the application's HA handlers call sipHaSetActive or
// sipHaSetStandby, which drive every SIP manager that exists in the process
// through its data steps, in a fixed order, and then record the new role in
// the stack's HA table (where the managers' load steps read it at the next
// switch-over).
//
// The cluster's role, as the stack holds it:
//
//   from            call              to        when
//   Init, Standby   sipHaSetActive    Active    every load and sync step
//                                               passed and the status was
//                                               written
//   Init, Active    sipHaSetStandby   Standby   the status was written (the
//                                               steps' failures only logged)
//   Active          sipHaSetActive    Active    nothing done ("is already")
//   Standby         sipHaSetStandby   Standby   nothing done ("is already")
//
// A failed activation leaves the status as it was; the managers that ran
// before the failing step may have loaded part of their data, and the next
// sipHaSetActive runs every step again.
//
// Going active, steps of the managers in use (getUsed), in this order:
//   1 sipRegLoadData        registration core
//   2 sipRegSyncWithUser    registration core
//   3 sipCallLoadData       call manager
//   4 sipSubsLoadData       subscription manager
//   5 sipDlgLoadData        call or subscription manager
//   6 sipDlgSyncWithUser    call or subscription manager
//   7 sipCallSyncWithUser   call manager
//   8 sipSubsSyncWithUser   subscription manager
// Calls and subscriptions are loaded before the dialogs and synchronised
// after them: the dialog synchronisation confirms, through each dialog's
// usages, the calls and subscriptions the loads flagged, and their own
// synchronisation then drops what no dialog confirmed. The first failing
// step ends the activation with that step's result.
//
// Going standby, in this order, every step whatever the others gave:
//   1 sipRegClearData       registration core
//   2 sipCallClearData      call manager
//   3 sipSubsClearData      subscription manager
//   4 sipDlgClearData       call or subscription manager
//   5 sipTermTrsCID         always (every transaction of the cluster)
//
// Event thread only: the HA handlers run from the event loop, so no SIP
// traffic is handled while a switch-over runs.
#ifndef SIPHA_H
#define SIPHA_H

#include <cstdint>

#include "SipEntity.h"
#include "SipRtn.h"
#include "UType.h"

// Bits of the set of managers in use (getUsed).
constexpr xui32 SIP_HA_USED_REG_CORE = 0x1;
constexpr xui32 SIP_HA_USED_CALL_MGR = 0x2;
constexpr xui32 SIP_HA_USED_SUBS_MGR = 0x4;
// The dialog layer is in use whenever one of its usages' managers is.
constexpr xui32 SIP_HA_USED_DIALOG = SIP_HA_USED_CALL_MGR | SIP_HA_USED_SUBS_MGR;

// Takes cluster clustId over. sipRtn_OK when the cluster is Active now (or
// was already). sipRtn_NotInit when no SIP entity is known (getSipEntity);
// the status query's result when the stack does not know the cluster; the
// result of the first failing manager step (the later steps do not run and
// the status stays); the status write's result.
SipRtn sipHaSetActive(uint8_t clustId);

// Gives cluster clustId up. sipRtn_OK when the cluster is Standby now (or
// was already). sipRtn_NotInit without a SIP entity; the status query's or
// the status write's result. A failing manager step is logged and the next
// one runs.
SipRtn sipHaSetStandby(uint8_t clustId);

// Writes into *flag the set of managers that exist (SIP_HA_USED_* bits; a
// manager counts by the existence of its object alone, whether or not its
// start succeeded). A null flag does nothing.
void getUsed(xui32* flag);

// The stack entity the switch-over works on: the registration core's when
// the core exists (even when the core holds none), otherwise the dialog
// layer's (its entity object is made, empty, on first use); null when that
// one holds none either.
SipEntity* getSipEntity();

#endif  // SIPHA_H
