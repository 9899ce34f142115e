// HA role changes of one virtual cluster: what the application does with
// its contexts when the framework reports that the cluster leaves or takes
// the active role.
//
// Both callbacks run on the world thread inside the framework's HA event
// handling, which records the new status in the cluster's BcmClustInfo only
// after the callback returns: the callbacks see the previous status and use
// it to ignore a change that is none.
//
//   previous status      event     what happens
//   active (bit 1)       -> sby    unloadData: unstable calls and
//                                  subscriptions ended (Q.850 41), stable ones
//                                  kept for the mate; binding timers stopped;
//                                  every transaction of the cluster released;
//                                  then sipHaSetStandby
//   standby (bit 2)      -> sby    "HA STATUS ALREADY STANDBY", nothing
//   not active           -> act    loadData (bindings rebuilt, from the
//                                  database when shared memory holds no
//                                  registered binding of this instance;
//                                  calls and subscriptions marked NeedSync),
//                                  sipHaSetActive (the SIP layer clears the
//                                  marks of what it still knows), then
//                                  completeSync: what both layers agree is
//                                  stable stays, the rest is ended
//   active               -> act    "HA STATUS ALREADY ACTIVE", nothing
//
// Ownership: calls, subscriptions and bindings are this instance's when the
// instance field of their id is the process's; transactions are released by
// cluster whatever their instance (they live in process memory only).
#ifndef TORQHA_H
#define TORQHA_H

#include "HaType.h"
#include "UType.h"

struct BcmPBindCTX_;
class TBL_PREG_BINDING;

// The framework's mHaAct2SbyFn and mHaSby2ActFn. Only mVClustID of the status
// is read; a NULL status is logged at DEB2 and ignored.
void torqHaAct2Sby(HaEventStatus* status);
void torqHaSby2Act(HaEventStatus* status);

// Rebuilds the binding table of clustId for instance instId (the first step
// of going active): own bindings lose mLoadFromBackup; without a registered
// one the instance's rows are read back from the database; unregistered
// bindings are deleted, duplicates by canonical contact removed, the
// public-user-id index refilled, the rest set Registered with a refresh
// timer. uFalse without a binding table or when it cannot be rebuilt.
Boolean loadBindCtx(xui8 clustId, xui8 instId);

#endif  // TORQHA_H
