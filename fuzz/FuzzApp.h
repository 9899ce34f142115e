// The application's frame of the targets that run the application's
// handlers (ipc_app, ha_msg), made once: the process frame of FuzzFrame
// with the application's state machines (torqInitBcsm), the domain-status
// and announcement services, the context store in a segment of its own,
// the IPsec client, the database monitor client and the call-trace agent,
// on an IPC entity of the process (FuzzIpcEntity) that holds the
// application's table, the framework's rows and monitors in the order the
// process registers them; the OAM interface's IPC link is handed that
// entity as an application hands it its own.
//
// Every input runs between fuzzAppBegin and fuzzAppEnd. Begin makes a call,
// a binding with its registration transaction, an out-of-dialog
// transaction, a subscription, the call's announcement and a domain-status
// probe at fixed ids (the first slot of each table at second 0, so that a
// saved input can name them); end releases every context, transaction,
// timer and message the input left, puts the tables' searches back so the
// next input's contexts get the same slots, and fails the input when a SIP
// message is still held that was not held before it.
#ifndef FUZZAPP_H
#define FUZZAPP_H

#include <cstdint>

#include "BcmMain.h"
#include "BcmPcscfCTX.h"
#include "FuzzIpcEntity.h"
#include "OaIf.h"

struct FuzzApp {
  BcmMain* f = nullptr;
  FuzzIpcEntity* mIpc = nullptr;
  OaIf* mOam = nullptr;
  // Where each table's rotating search starts: put back after every input,
  // so the contexts of every input get the same slots and ids.
  xui32 mCallCursor = 0, mBindCursor = 0, mSubsCursor = 0, mTrCursor = 0;
  xui32 mHeldBefore = 0;  // SIP messages held when the input began

  FuzzApp();
};

FuzzApp* fuzzApp();

// The contexts an input starts with, in the context store.
struct FuzzContexts {
  BcmPCallCTX_* mCall = nullptr;
  BcmPBindCTX_* mBind = nullptr;
  BcmPTrCTX_* mRegTr = nullptr;  // the binding's registration transaction
  BcmPTrCTX_* mTr = nullptr;     // out of dialog
  BcmPSubsCTX_* mSubs = nullptr;
};

// Makes the input's contexts as the state byte gives them: bits 0-4 the
// point in call (modulo 10, from Null) of the call, the transactions and
// the subscription; bit 5 the direction (terminating when set); bit 6 the
// call keeps an INVITE with SDP for relaying; bit 7 the binding names the
// call. Also makes the frame and its IPC entity the process's
// (BcmMain::sInstance, g_IpcEntity), which another target of the same
// process may have changed. The contexts live until fuzzAppEnd.
FuzzContexts fuzzAppBegin(uint8_t state);
// One more binding of the served cluster, in the next slot, its id fixed as
// the others' are; released by fuzzAppEnd with the rest.
BcmPBindCTX_* fuzzAppBinding();
// Releases what the input left (see above), the entries of the store's
// public-user-id and IP-association indexes included; aborts when a message
// is held.
void fuzzAppEnd();

#endif  // FUZZAPP_H
