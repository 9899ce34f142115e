// Counted attachments of the database servers' IPC segments, one per
// segment in a process. Private to the IPC link.
//
// A segment is known by its key and the id the key named when it was
// attached, so a server that was restarted with the same key gets a fresh
// attachment while links of the old one keep theirs. Uses: the process's
// current segment holds one (it stays attached for later links, and
// gIpcShmKey, gIpcShm and gIpcShmBuffer describe it), every handshaken link
// one more. A segment is detached when its last use is given up, so a link
// never loses the memory it works in.
//
// Every function runs under gIpcMutex (cmnIpcAttachmentRelease also without
// it once no other thread can use IPC links).
#ifndef CMN_IPC_ATTACHMENT_H
#define CMN_IPC_ATTACHMENT_H

#include <sys/types.h>

#include "acpShm.h"
#include "acpTypes.h"
#include "aciErrorMgr.h"

struct cmnIpcAttachment {
  key_t mKey;
  acp_shm_t mShm;          // id, address and size of the attachment
  acp_uint32_t mUses;
  cmnIpcAttachment* mNext;
};

// The attachment of the segment that aKey names now, made if the process
// has none yet; a new one has no uses, and the caller makes it current at
// once. -1 with nothing attached or changed when the key names no segment
// the process may attach, or one smaller than aChannelCount channels need.
// No error record.
ACI_RC cmnIpcAttachmentFind(key_t aKey, acp_uint32_t aChannelCount, cmnIpcAttachment** aAttachment);
void cmnIpcAttachmentUse(cmnIpcAttachment* aAttachment);
// Gives up one use; the last one detaches the segment.
void cmnIpcAttachmentRelease(cmnIpcAttachment* aAttachment);
// Makes aAttachment the process's current segment (taking a use and
// setting gIpcShmKey, gIpcShm and gIpcShmBuffer) and gives up the use of
// the segment that was current before.
void cmnIpcAttachmentMakeCurrent(cmnIpcAttachment* aAttachment);

#endif  // CMN_IPC_ATTACHMENT_H
