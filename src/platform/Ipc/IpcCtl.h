// The library's own control traffic of the application role: relay-channel
// reports to the IPC system manager with their retransmission and the
// handling of the answer, host-state registration and notifications, and
// remote log-level changes. All on the world's thread.
#ifndef IPCCTL_H
#define IPCCTL_H

#include "IpcEntity.h"

class IpcEntity;
class IpcConn;
struct BkTTm;

constexpr xui32 IPC_CTL_RETRY_MSEC = 5000;  // retransmission of -6, retry of -15
constexpr xui32 IPC_CTL_LOGCMD_MAX = 511;   // longest -13 command text

// Offered every dispatched message first: handles -13 and -16 (and -10 when
// built), uTrue when the message needs no further dispatch.
Boolean ipcInternalMsgHandle(IpcEntity* entity, IpcConn* conn, IpcMsg* msg);
// Appends the library's own rows (-7) to the handler table.
Boolean ipcInternalAddInternalAppMsgHandler(IpcEntity* entity);
// Reports one relay connection's state (-6) on mSmConn and starts its
// 5000 ms retransmission timer (repeat until the answer with its id).
// uFalse when mSmConn is missing or not connected (nothing queued), or the
// first send fails (the timer retransmits).
Boolean ipcInternalSendIpcInternalReqRdmChn(IpcEntity* entity, IpcConn* relayConn);
// One report per used relay slot, in index order; stops at the first
// failure.
Boolean ipcInternalSendMyRdmChnInfo(IpcEntity* entity);
// The -7 row: cancels the timer the answer names (an unknown id ends the
// handling), counts and marks a confirmed channel and evaluates completion.
void ipcInternalHandleIpcInternalResRdmChn(IpcEntity* entity, IpcConn* conn, IpcMsg* msg, void* userPtr);
// Registers for host-state notifications (-15) on mSmConn, retried as
// 5000 ms one-shots while its TCP link is not connected; the retries end
// when mSmConn is gone.
Boolean ipcInternalSendCtlRegHostStatNotify(IpcEntity* entity);

// The entity's 60-second statistics timer (user pointer the entity): the
// entity's statistics period; a timer without entity ends.
Boolean ipcInternalStatisticsReportCb(BkTTm* tm);

#endif  // IPCCTL_H
