// Client start and stop, and the registry of protocol response callbacks.
//
// The client starts once per process under a reference count: the first
// user (the first environment, or the embedded-SQL runtime's own start)
// brings up the communication layer, the language modules with "US7ASCII"
// as default, the configuration file, the 37 response callbacks and the
// trace log; the last user takes them down. A failed first start is sticky:
// every later start and stop fails for the rest of the process.
//
//   count 0 --first ulnInitialize--> 1 --ulnInitialize--> n+1
//   count n --ulnFinalize--> n-1; at 1 everything is taken down --> 0
//   any failure of the first start or the last stop --> -1 (for good)
//
// Threads: any thread may start and stop; one process-wide mutex serialises
// them (created race-free through a once-control). The callback table is
// written only by the first start and read by the communication layer.
#ifndef ULN_INIT_H
#define ULN_INIT_H

#include "acpTypes.h"
#include "cmi.h"

// 0, or -1 when this or an earlier start failed.
acp_sint32_t ulnInitialize();
// 0, or -1 when the count was negative or the last stop failed.
acp_sint32_t ulnFinalize();
// Always 0.
acp_sint32_t ulnDestroy();
// Registers the XA connections already open with the embedded-SQL runtime.
acp_sint32_t ulnLoadOpenedXaConnections2APRE();
void ulnInitializeOnce();
// The start count (tests and diagnostics).
acp_sint32_t ulnGetInitCount();

// One row of the callback registry.
struct ulnCallbackEntry {
  acp_uint8_t mOpID;
  cmpCallbackFunction mCallback;
  const acp_char_t* mName;
};
constexpr acp_uint32_t ULN_CALLBACK_COUNT = 37;
// The 37 response callbacks in registration order.
extern const ulnCallbackEntry gUlnCallbackTable[ULN_CALLBACK_COUNT];

// The callback that stands for a response whose handling is not built yet:
// it posts HY000 "Internal Error : Invalid Protocol. (<callback name>)" on the
// function context and skips the rest of the block (the response's layout
// is not known here), so the call fails instead of misreading the message.
ACI_RC ulnCallbackNotYetBuilt(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                              void* aUserContext);
// The response operations still handled by ulnCallbackNotYetBuilt.
acp_uint32_t ulnCallbackCountNotYetBuilt();

// The free-statement result carries nothing: 0.
ACI_RC ulnCallbackFreeResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                             void* aUserContext);

#endif  // ULN_INIT_H
