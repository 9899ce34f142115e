// Data-at-execution context of a descriptor record: collects the pieces of
// one parameter value sent with SQLPutData. A descriptor keeps the contexts
// that are active on it in a list so that it can finalise them when it goes
// away (ulnDescRemoveAllPDContext). The operations of the buffer kinds
// (gUlnPDContextOpSet) belong to the parameter-data transfer.
#ifndef ULN_PDCONTEXT_H
#define ULN_PDCONTEXT_H

#include "acpList.h"
#include "acpTypes.h"

struct ulnPDContext;

struct ulnPDContextOpSet {
  acp_sint32_t (*mPrepare)(ulnPDContext* aContext);
  void (*mFinalize)(ulnPDContext* aContext);
  acp_sint32_t (*mAccumulate)(ulnPDContext* aContext, void* aData, acp_uint32_t aLength);
};

enum ulnPDContextState : acp_uint32_t {
  ULN_PD_ST_INITIAL = 0,
  ULN_PD_ST_NEED_DATA = 1,
  ULN_PD_ST_CREATED = 2,
  ULN_PD_ST_ACCUMULATING_DATA = 3
};

struct ulnPDContext {
  acp_list_node_t mList;        // in the descriptor's list while active
  ulnPDContextOpSet* mOp;       // NULL while the context has no buffer kind
  acp_uint32_t mBufferKind;     // 0 none, 1 user buffer, 2 allocated buffer
  acp_uint8_t* mBuffer;
  acp_uint32_t mBufferSize;
  acp_uint32_t mDataLength;
  acp_uint32_t mState;          // ulnPDContextState
};

// Unlinked and zeroed.
inline void ulnPDContextCreate(ulnPDContext* aContext) {
  *aContext = ulnPDContext{};
  acpListInitObj(&aContext->mList, aContext);
}

#endif  // ULN_PDCONTEXT_H
