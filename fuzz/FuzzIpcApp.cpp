// IPC messages of the application's peers dispatched as the process
// dispatches them: a relay link of the process's entity reads the frame and
// the IPC library hands it to the row registered for its id, in the order
// the process registers them (the application's table of TorqApp, the
// framework's rows, the announcement rows, the IPsec client's answer, the
// database monitor's event), to the call-trace agent that holds the
// unknown-message slot, or to the framework's unknown-message monitor. The
// OAM interface's IPC link is handed the entity as an application hands it
// its own, so its row takes the OAM manager's packs.
//
// Input: byte 0 chooses the table the message id is taken from (the id as
// the head carries it for the last choice), byte 1 the row, byte 2 the state
// of the contexts made for the input (FuzzApp.h: point in call, direction,
// whether the call keeps an INVITE with SDP); then the 24-byte head in
// network order (its id replaced by the chosen row's, its length by the
// body's) and the body.
//
// The frame is the application's frame of FuzzApp, with the contexts every
// input starts with at fixed ids, so that a message naming them reaches the
// state machines; after the input every context, transaction, timer and
// message it left is released, and a message left held fails it. Logging at
// every level, written nowhere (a peer's log command writes files of this
// process, removed after each input).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ATrcType.h"
#include "BcmPa.h"
#include "Dbm.h"
#include "DbmType.h"
#include "FuzzApp.h"
#include "FuzzIpcEntity.h"
#include "FuzzTargets.h"
#include "IpscEntity.h"
#include "OaIfIpc.h"
#include "TorqApp.h"

namespace {

constexpr xui32 kFrameMax = 65535;  // the engine's read limit on IPC links
constexpr size_t kSelLen = 3;        // table, row, state

// The ids of each table a message id is chosen from, in the order the
// process registers the tables.
struct Ids {
  std::vector<IpcMsgID> mOf[7];

  explicit Ids(BcmMain* f) {
    for (IpcMsgHandler* r = f->mCBList.mIpcMsgHandler; r->mMsgName != nullptr; ++r) mOf[0].push_back(r->mMsgID);
    for (IpcMsgHandler* r = defaultIpcMsgHandler; r->mMsgID != 0; ++r) mOf[1].push_back(r->mMsgID);
    for (const IpcMsgHandler& r : bcmPaIpc) mOf[2].push_back(r.mMsgID);
    mOf[3] = {CSCF_rsCtrlSa};
    mOf[4] = {gDbmIpcMsg[0].mMsgID};
    mOf[5] = {MA_rsRegElem, MA_rqSetTrc, MA_rqResetTrc};
    mOf[6] = {OA_IF_IPC_RQ_GEN_MSG};
  }
};

}  // namespace

int fuzzOne_ipc_app(const uint8_t* data, size_t size) {
  if (size < kSelLen + IPC_MSG_HEAD_LEN || size - kSelLen > kFrameMax) return 0;
  FuzzApp* a = fuzzApp();
  static const Ids* sIds = new Ids(a->f);
  const xui32 lev = g_logLev;
  const xui32 mask = g_procMask;
  g_logLev = 0xFFFFFF00u;  // every level, no destination
  g_procMask = 0xFFFFFFFFu;
  fuzzIpcLogFiles();

  fuzzAppBegin(data[2]);
  const xui32 len = static_cast<xui32>(size - kSelLen);
  std::vector<uint8_t> frame(data + kSelLen, data + size);
  const xui32 table = data[0] % 8;
  if (table < 7) {
    const std::vector<IpcMsgID>& ids = sIds->mOf[table];
    const IpcMsgID id = ids[data[1] % ids.size()];
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<uint8_t>(id >> (24 - 8 * i));
  }
  const xui32 body = len - IPC_MSG_HEAD_LEN;
  for (int i = 0; i < 4; ++i) frame[20 + i] = static_cast<uint8_t>(body >> (24 - 8 * i));
  a->mIpc->mRead(frame.data(), len);
  fuzzAppEnd();

  g_logLev = lev;
  g_procMask = mask;
  fuzzIpcLogDone();
  return 0;
}
