// Counted attachments of the servers' IPC segments.
#include "cmnIpcAttachment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include "acpMem.h"
#include "cmbShm.h"

namespace {

cmnIpcAttachment* sAttachments = nullptr;  // every attachment of the process
cmnIpcAttachment* sCurrent = nullptr;      // the one gIpcShm describes

void sForget(cmnIpcAttachment* aAttachment) {
  for (cmnIpcAttachment** sAt = &sAttachments; *sAt != nullptr; sAt = &(*sAt)->mNext) {
    if (*sAt == aAttachment) {
      *sAt = aAttachment->mNext;
      break;
    }
  }
  (void)acpShmDetach(&aAttachment->mShm);
  acpMemFree(aAttachment);
}

}  // namespace

ACI_RC cmnIpcAttachmentFind(key_t aKey, acp_uint32_t aChannelCount, cmnIpcAttachment** aAttachment) {
  // The id the key names now tells a restarted server's segment from the
  // one attached before under the same key.
  const acp_sint32_t sID = shmget(aKey, 0, 0600);
  if (sID == -1) {
    return ACI_FAILURE;
  }
  cmnIpcAttachment* sFound = nullptr;
  for (cmnIpcAttachment* sAt = sAttachments; sAt != nullptr; sAt = sAt->mNext) {
    if (sAt->mKey == aKey && sAt->mShm.mShmID == sID) {
      sFound = sAt;
      break;
    }
  }
  const bool sMade = sFound == nullptr;
  if (sMade) {
    void* sRecord = nullptr;
    if (acpMemAlloc(&sRecord, sizeof(cmnIpcAttachment)) != ACP_RC_SUCCESS) {
      return ACI_FAILURE;
    }
    sFound = static_cast<cmnIpcAttachment*>(sRecord);
    sFound->mKey = aKey;
    sFound->mUses = 0;
    if (acpShmAttach(&sFound->mShm, aKey) != ACP_RC_SUCCESS) {
      acpMemFree(sRecord);
      return ACI_FAILURE;
    }
    sFound->mNext = sAttachments;
    sAttachments = sFound;
  }
  // The channel records and buffers of every channel must lie inside it.
  if (static_cast<acp_uint64_t>(sFound->mShm.mSize) < cmbShmGetFullSize(aChannelCount)) {
    if (sMade) {
      sForget(sFound);
    }
    return ACI_FAILURE;
  }
  *aAttachment = sFound;
  return ACI_SUCCESS;
}

void cmnIpcAttachmentUse(cmnIpcAttachment* aAttachment) { aAttachment->mUses++; }

void cmnIpcAttachmentRelease(cmnIpcAttachment* aAttachment) {
  if (--aAttachment->mUses == 0) {
    sForget(aAttachment);
  }
}

void cmnIpcAttachmentMakeCurrent(cmnIpcAttachment* aAttachment) {
  if (sCurrent == aAttachment) {
    return;
  }
  cmnIpcAttachmentUse(aAttachment);
  cmnIpcAttachment* sPrevious = sCurrent;
  sCurrent = aAttachment;
  gIpcShmKey = aAttachment->mKey;
  gIpcShm = aAttachment->mShm;
  gIpcShmBuffer = aAttachment->mShm.mAddr;
  if (sPrevious != nullptr) {
    cmnIpcAttachmentRelease(sPrevious);
  }
}
