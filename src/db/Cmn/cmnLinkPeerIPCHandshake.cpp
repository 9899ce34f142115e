// The IPC link's handshake: a channel from the server, its segment and its
// semaphore set.
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "cmbError.h"
#include "cmbShm.h"
#include "cmnIpcAttachment.h"
#include "cmnLinkPeerIPC.h"
#include "cmnLinkPeerIPCPrivate.h"

namespace {

constexpr const acp_char_t* sSource = CMN_IPC_SOURCE;
constexpr acp_char_t sHello[] = "IPC_HELLO";
constexpr acp_char_t sReady[] = "IPC_READY";
constexpr acp_size_t sGreetingLength = sizeof(sHello) - 1;  // sent without the NUL

// The server's reply: six 32-bit integers in host byte order.
struct sReply {
  acp_sint32_t mChannelCount;
  acp_sint32_t mUndoCount;
  acp_sint32_t mShmKey;
  acp_sint32_t mSemKey;
  acp_sint32_t mUnused;
  acp_sint32_t mChannel;
};
static_assert(sizeof(sReply) == 24, "the channel reply is 24 bytes");

union sSemArg {
  int mValue;
  struct semid_ds* mStat;
  unsigned short* mArray;
};

bool sSendGreeting(acp_sock_t* aSock, const acp_char_t* aText) {
  acp_size_t sSent = 0;
  return acpSockSend(aSock, aText, sGreetingLength, &sSent, MSG_NOSIGNAL) == ACP_RC_SUCCESS &&
         sSent == sGreetingLength;
}

// Every place the reply leads to must exist: a channel among the channels
// the segment holds, and an undo amount that a semaphore operation carries
// and that is not 0 (an operation of 0 would wait for a zero value).
bool sReplyIsSound(const sReply& aReply) {
  return aReply.mChannelCount > 0 && aReply.mChannel < aReply.mChannelCount && aReply.mUndoCount >= 1 &&
         aReply.mUndoCount <= CMN_IPC_UNDO_MAX;
}

// Steps under gIpcMutex: segment, semaphore set, the client's holds,
// "IPC_READY" and the ticket.
ACI_RC sHandshakeLocked(cmnLinkPeerIPC* aLink, const sReply& aReply) {
  cmnLinkDescIPC* sDesc = &aLink->mDesc;
  const acp_uint32_t sChannelCount = static_cast<acp_uint32_t>(aReply.mChannelCount);
  const acp_uint32_t sChannel = static_cast<acp_uint32_t>(aReply.mChannel);
  cmnIpcAttachment* sAttachment = nullptr;
  if (cmnIpcAttachmentFind(aReply.mShmKey, sChannelCount, &sAttachment) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  sDesc->mChannelID = aReply.mChannel;
  gIpcShmInfo.mChannelCount = aReply.mChannelCount;
  gIpcShmInfo.mUndoCount = aReply.mUndoCount;
  sDesc->mShmKey = aReply.mShmKey;
  cmnIpcAttachmentMakeCurrent(sAttachment);

  if (aReply.mSemKey != sDesc->mSemKey) {
    sDesc->mSemKey = aReply.mSemKey;
    sDesc->mSemID = semget(aReply.mSemKey, CMN_IPC_SEM_COUNT, 0666);
  } else if (sDesc->mSemID == -1) {
    sDesc->mSemID = semget(aReply.mSemKey, 0, 0666);
  }
  if (sDesc->mSemID < 0) {
    sDesc->mSemID = -1;
    return ACI_FAILURE;
  }
  cmnLinkPeerSetOperation(sDesc);
  sSemArg sArg;
  sArg.mStat = &sDesc->mSemInfo;
  if (semctl(sDesc->mSemID, 0, IPC_STAT, sArg) == -1) {
    return ACI_FAILURE;
  }
  // Blocks until the server has made the semaphores available; undone by
  // the kernel should this process die.
  for (acp_uint32_t sEntry : {CMN_IPC_SEMOP_HOLD_CLIENT, CMN_IPC_SEMOP_HOLD_SEND, CMN_IPC_SEMOP_HOLD_RECV}) {
    if (cmnIpcSemOp(sDesc, sEntry, 1) != 0) {
      return ACI_FAILURE;
    }
  }
  if (!sSendGreeting(&sDesc->mSock, sReady)) {
    return ACI_FAILURE;
  }

  if (aLink->mAttachment != sAttachment) {
    cmnIpcAttachmentUse(sAttachment);
    if (aLink->mAttachment != nullptr) {
      cmnIpcAttachmentRelease(aLink->mAttachment);
    }
    aLink->mAttachment = sAttachment;
  }
  void* sBase = sAttachment->mShm.mAddr;
  aLink->mChannelInfo = cmbShmGetChannelInfo(sBase, sChannel);
  aLink->mServerBuffer = cmbShmGetDefaultServerBuffer(sBase, sChannelCount, sChannel);
  aLink->mClientBuffer = cmbShmGetDefaultClientBuffer(sBase, sChannelCount, sChannel);
  const acp_uint32_t* sTicket = reinterpret_cast<const acp_uint32_t*>(aLink->mChannelInfo + CMN_IPC_TICKET_OFFSET);
  sDesc->mTicketNum = __atomic_load_n(sTicket, __ATOMIC_ACQUIRE);
  return ACI_SUCCESS;
}

}  // namespace

ACI_RC cmnLinkPeerHandshakeClientIPC(cmnLinkPeer* aLink) {
  cmnLinkPeerIPC* sLink = cmnIpcLink(aLink);
  cmnLinkDescIPC* sDesc = &sLink->mDesc;
  // Until this handshake completes the link owns no channel.
  sDesc->mHandshakeFlag = ACP_FALSE;
  if (!sSendGreeting(&sDesc->mSock, sHello)) {
    return ACI_FAILURE;
  }
  acp_uint8_t sBytes[sizeof(sReply)];
  acp_size_t sReceived = 0;
  if (acpSockRecv(&sDesc->mSock, sBytes, sizeof(sBytes), &sReceived, 0) != ACP_RC_SUCCESS ||
      sReceived != sizeof(sBytes)) {
    return ACI_FAILURE;
  }
  sReply sAnswer;
  memcpy(&sAnswer, sBytes, sizeof(sAnswer));
  if (sAnswer.mChannel < 0) {
    CM_SET_ERROR(sSource, cmERR_NO_MORE_IPC_CHANNELS, 0, 0, CMB_SHM_BUFFER_SIZE);
    return ACI_FAILURE;
  }
  if (!sReplyIsSound(sAnswer)) {
    return ACI_FAILURE;
  }

  if (gIpcMutexInit != ACP_TRUE || acpThrMutexLock(&gIpcMutex) != ACP_RC_SUCCESS) {
    return ACI_FAILURE;
  }
  const ACI_RC sRC = sHandshakeLocked(sLink, sAnswer);
  CM_ASSERT(sSource, acpThrMutexUnlock(&gIpcMutex) == ACP_RC_SUCCESS,
            "ACP_RC_IS_SUCCESS(acpThrMutexUnlock(&gIpcMutex))");
  if (sRC != ACI_SUCCESS) {
    return ACI_FAILURE;
  }

  if (cmnLinkPeerSyncClientIPC(sDesc) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  sDesc->mHandshakeFlag = ACP_TRUE;
  if (acpSockClose(&sDesc->mSock) != ACP_RC_SUCCESS) {
    return ACI_FAILURE;
  }
  sDesc->mSock.mHandle = -1;
  return ACI_SUCCESS;
}
