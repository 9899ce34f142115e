// The SSL peer link: record, tables, TLS set-up and block transfer.
#include "cmnLinkPeerSSL.h"

#include <cstddef>

#include "cmbError.h"
#include "cmnLinkPeerSock.h"
#include "cmnSock.h"

namespace {

// Names this file as the source of every error recorded by the SSL functions below.
constexpr const acp_char_t* sSource = "src/cm/cmn/cmnLinkPeerSSL";

// The TCP connect and link texts work on this record through its head.
static_assert(offsetof(cmnLinkPeerSSL, mDesc) == offsetof(cmnLinkPeerTCP, mDesc),
              "the SSL and TCP records share their descriptor's place");

// Values passed to the OpenSSL calls in this file: the PEM file type, the peer-verification flag,
// and the control commands and arguments that switch the session cache off and turn on automatic
// retry.
constexpr acp_sint32_t sFileTypePem = 1;
constexpr acp_sint32_t sVerifyPeer = 1;
constexpr acp_sint32_t sCtrlSetSessionCacheMode = 44;
constexpr acp_sint32_t sSessionCacheOff = 0;
constexpr acp_sint32_t sCtrlMode = 33;
constexpr long sModeAutoRetry = 4;
// OpenSSL 3 reports a TCP end without close notification as this reason of
// an SSL_ERROR_SSL (older libraries as SSL_ERROR_SYSCALL with result 0).
constexpr unsigned long sReasonUnexpectedEof = 294;
// Keeps the low 23 bits of an OpenSSL error code. Those bits are compared with
// sReasonUnexpectedEof in receive and with sReasonKeyMismatch when the key is loaded.
constexpr unsigned long sReasonMask = 0x7FFFFF;
constexpr unsigned long sReasonKeyMismatch = 116;  // "key values mismatch"
// The result of mSSL_get_error that marks a protocol error. The end-of-file reason test in
// sTlsRecv checks it.
constexpr acp_sint32_t sSslErrorSsl = 1;
// Error text recorded by shutdown, receive and send when no connect has yet made mSsl.
constexpr const acp_char_t* sNotConnected = "no TLS connection";

// These casts work only when the link passed in is the start of a cmnLinkPeerSSL record, which the
// tables below guarantee for calls made through them.
inline cmnLinkPeerSSL* sSsl(cmnLink* aLink) { return reinterpret_cast<cmnLinkPeerSSL*>(aLink); }
inline cmnLinkPeerSSL* sSsl(cmnLinkPeer* aLink) { return reinterpret_cast<cmnLinkPeerSSL*>(aLink); }

// Reads over TLS until aBlock holds aSize bytes (cmnSockRecvFunction).
ACI_RC sTlsRecv(cmbBlock* aBlock, cmnLink* aLink, acp_sock_t* aSock, acp_uint32_t aSize, acp_time_t aTimeout) {
  (void)aSock;
  // Each read may fill the block up to mBlockSize, so more than aSize bytes can arrive.
  // cmnSockRecvBlock keeps those extra bytes as read-ahead.
  cmnLinkPeerSSL* sLink = sSsl(aLink);
  while (aBlock->mDataSize < aSize) {
    // With a finite time-out the socket is first awaited for reading. With an infinite one
    // mSSL_read is called at once.
    if (aTimeout != ACP_TIME_INFINITE && cmnDispatcherWaitLink(aLink, CMN_DIRECTION_RD, aTimeout) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    // Loops until one read makes progress or fails. A want-read or want-write result waits in that
    // direction and then tries again.
    for (;;) {
      const acp_sint32_t sCount = gOpenssl.mSSL_read(sLink->mSsl, aBlock->mData + aBlock->mDataSize,
                                                     static_cast<int>(aBlock->mBlockSize - aBlock->mDataSize));
      if (sCount > 0) {
        // The sum never exceeds mBlockSize because the read was capped at the free room. For
        // example, 40 bytes held in a 64-byte block leave at most 24 to read.
        aBlock->mDataSize = static_cast<acp_uint16_t>(aBlock->mDataSize + sCount);
        break;
      }
      const acp_sint32_t sError = gOpenssl.mSSL_get_error(sLink->mSsl, sCount);
      if (sError == CMN_SSL_ERROR_WANT_READ || sError == CMN_SSL_ERROR_WANT_WRITE) {
        const cmnDirection sDirection = sError == CMN_SSL_ERROR_WANT_READ ? CMN_DIRECTION_RD : CMN_DIRECTION_WR;
        if (cmnDispatcherWaitLink(aLink, sDirection, aTimeout) != ACI_SUCCESS) {
          return ACI_FAILURE;
        }
        continue;
      }
      // An older library reports a TCP end without close notification as a syscall error with
      // result 0. It is mapped to cmERR_CONNECTION_CLOSED, like the OpenSSL 3 reason checked
      // below.
      if (sError == CMN_SSL_ERROR_SYSCALL && sCount == 0) {
        CM_SET_ERROR(sSource, cmERR_CONNECTION_CLOSED);
        return ACI_FAILURE;
      }
      // Takes the oldest queued code. The same value serves the end-of-file test and the text of
      // the read failure.
      const unsigned long sCode = gOpenssl.mERR_get_error();
      if (sError == sSslErrorSsl && (sCode & sReasonMask) == sReasonUnexpectedEof) {
        CM_SET_ERROR(sSource, cmERR_CONNECTION_CLOSED);
        return ACI_FAILURE;
      }
      CM_SET_ERROR(sSource, cmERR_SSL_READ_FAIL, cmnOpensslErrorText(&gOpenssl, sCode));
      return ACI_FAILURE;
    }
  }
  return ACI_SUCCESS;
}

// TLS set-up of steps after the TCP connect; the context is the link's only
// once the connection object can be made, and freed here before that.
ACI_RC sTlsSetUp(cmnLinkPeerSSL* aLink, const cmnLinkConnectArg* aArg) {
  (void)gOpenssl.mSSL_library_init();
  // Library set-up runs on every connect. A new client context is made for each link.
  gOpenssl.mOPENSSL_add_all_algorithms_noconf();
  gOpenssl.mSSL_load_error_strings();
  cmnSslCtx* sCtx = gOpenssl.mSSL_CTX_new(gOpenssl.mTLSv1_client_method());
  if (sCtx == nullptr) {
    CM_SET_ERROR(sSource, cmERR_SSL_ERROR, cmnOpensslErrorMessage(&gOpenssl));
    return ACI_FAILURE;
  }
  // Used until the context belongs to the link: it records the error with the text of aOpensslCode
  // and frees the context so nothing leaks.
  auto sFailWith = [sCtx](acp_uint32_t aCode, unsigned long aOpensslCode) {
    CM_SET_ERROR(sSource, aCode, cmnOpensslErrorText(&gOpenssl, aOpensslCode));
    gOpenssl.mSSL_CTX_free(sCtx);
    return ACI_FAILURE;
  };
  // Takes the next queued OpenSSL code as the text for aCode.
  auto sFail = [&sFailWith](acp_uint32_t aCode) { return sFailWith(aCode, gOpenssl.mERR_get_error()); };
  // The certificate and the key are optional. Each is loaded only when aArg names a file.
  if (aArg->mSslCert != nullptr && gOpenssl.mSSL_CTX_use_certificate_file(sCtx, aArg->mSslCert, sFileTypePem) == 0) {
    return sFail(cmERR_SSL_CERTIFICATE_LOAD_FAIL);
  }
  if (aArg->mSslKey != nullptr) {
    if (gOpenssl.mSSL_CTX_use_PrivateKey_file(sCtx, aArg->mSslKey, sFileTypePem) == 0) {
      // OpenSSL 3 compares the key with the loaded certificate already
      // here; a mismatch is still a key that does not match.
      const unsigned long sCode = gOpenssl.mERR_get_error();
      // A mismatch reason counts as a key-verification failure only when a certificate was loaded.
      // Otherwise the failure is reported as a load failure.
      const bool sMismatch = aArg->mSslCert != nullptr && (sCode & sReasonMask) == sReasonKeyMismatch;
      return sFailWith(sMismatch ? cmERR_SSL_PRIVATE_KEY_VERIFY_FAIL : cmERR_SSL_CERTIFICATE_LOAD_FAIL, sCode);
    }
    // The key is checked against the certificate only when both were given.
    if (aArg->mSslCert != nullptr && gOpenssl.mSSL_CTX_check_private_key(sCtx) == 0) {
      return sFail(cmERR_SSL_PRIVATE_KEY_VERIFY_FAIL);
    }
  }
  if (aArg->mSslCipher != nullptr && gOpenssl.mSSL_CTX_set_cipher_list(sCtx, aArg->mSslCipher) == 0) {
    return sFail(cmERR_SSL_ERROR);
  }
  // A CA file or CA path, either one or both, replaces the default verify locations. With neither,
  // the defaults are used.
  const acp_sint32_t sTrusted = (aArg->mSslCa != nullptr || aArg->mSslCaPath != nullptr)
                                    ? gOpenssl.mSSL_CTX_load_verify_locations(sCtx, aArg->mSslCa, aArg->mSslCaPath)
                                    : gOpenssl.mSSL_CTX_set_default_verify_paths(sCtx);
  if (sTrusted == 0) {
    return sFail(cmERR_SSL_TRUSTED_CERTIFICATES_FAIL);
  }
  // The peer is verified only when mSslVerify is exactly ACP_TRUE. No callback is installed.
  gOpenssl.mSSL_CTX_set_verify(sCtx, aArg->mSslVerify == ACP_TRUE ? sVerifyPeer : 0, nullptr);
  (void)gOpenssl.mSSL_CTX_ctrl(sCtx, sCtrlSetSessionCacheMode, sSessionCacheOff, nullptr);
  (void)gOpenssl.mSSL_CTX_ctrl(sCtx, sCtrlMode, sModeAutoRetry, nullptr);

  // From here on the context belongs to the link, so later failures no longer free it.
  // cmnLinkPeerFinalizeSSL frees it.
  aLink->mSslCtx = sCtx;
  aLink->mSsl = gOpenssl.mSSL_new(sCtx);
  // A failure of mSSL_new or mSSL_set_fd leaves cleanup to close and finalize. Close frees mSsl if
  // it was made.
  if (aLink->mSsl == nullptr || gOpenssl.mSSL_set_fd(aLink->mSsl, aLink->mDesc.mSock.mHandle) != 1) {
    CM_SET_ERROR(sSource, cmERR_SSL_ERROR, cmnOpensslErrorMessage(&gOpenssl));
    return ACI_FAILURE;
  }
  // Runs the TLS handshake over the TCP socket connected before.
  if (gOpenssl.mSSL_connect(aLink->mSsl) != 1) {
    // The message shows no OpenSSL text; reading it empties the queue.
    CM_SET_ERROR(sSource, cmERR_SSL_CONNECT_FAIL, cmnOpensslErrorMessage(&gOpenssl));
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

}  // namespace

// The order must follow the fields of cmnLinkOP. Close and finalize add the TLS object and context
// to the shared socket steps.
const cmnLinkOP gCmnLinkPeerOpSSLClient = {
    "SSL-PEER",
    cmnLinkPeerInitializeSSL,
    cmnLinkPeerFinalizeSSL,
    cmnLinkPeerCloseSSL,
    cmnLinkPeerGetSockSSL,
    cmnLinkPeerGetDispatchInfoSSL,
    cmnLinkPeerSetDispatchInfoSSL,
};

// Entries that need no TLS forward to the TCP functions. This works because the record keeps mDesc
// where the TCP record has it.
const cmnLinkPeerOP gCmnLinkPeerPeerOpSSLClient = {
    cmnLinkPeerSetBlockingModeSSL,
    cmnLinkPeerGetInfoSSL,
    cmnLinkPeerGetDescSSL,
    cmnLinkPeerConnectSSL,
    cmnLinkPeerSetOptionsSSL,
    cmnLinkPeerAllocChannelSSL,
    cmnLinkPeerHandshakeSSL,
    cmnLinkPeerShutdownSSL,
    cmnLinkPeerRecvSSL,
    cmnLinkPeerSendSSL,
    cmnLinkPeerReqCompleteSSL,
    cmnLinkPeerResCompleteSSL,
    cmnLinkPeerCheckSSL,
    cmnLinkPeerHasPendingRequestSSL,
    cmnLinkPeerAllocBlockSSL,
    cmnLinkPeerFreeBlockSSL,
};

ACI_RC cmnLinkPeerMapSSL(cmnLink* aLink) {
  // Passes CMN_LINK_IMPL_SSL, so the shared map step asserts that implementation before installing
  // both tables.
  return cmnLinkPeerSockMap(aLink, CMN_LINK_IMPL_SSL, &gCmnLinkPeerOpSSLClient, &gCmnLinkPeerPeerOpSSLClient, sSource);
}

acp_uint32_t cmnLinkPeerSizeSSL() { return sizeof(cmnLinkPeerSSL); }

// Both TLS pointers start null so close and finalize skip them until a connect creates them. A
// load failure undoes the OpenSSL loading.
ACI_RC cmnLinkPeerInitializeSSL(cmnLink* aLink) {
  cmnLinkPeerSSL* sLink = sSsl(aLink);
  (void)cmnLinkPeerSockInitialize(sLink);
  sLink->mSsl = nullptr;
  sLink->mSslCtx = nullptr;
  if (cmnOpensslInitialize(&gOpenssl) != ACI_SUCCESS) {
    (void)cmnOpensslDestroy();
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerFinalizeSSL(cmnLink* aLink) {
  cmnLinkPeerSSL* sLink = sSsl(aLink);
  // The shared finalize calls the link's close through its table, which frees mSsl and closes the
  // socket. It then returns read-ahead. The context goes last.
  if (cmnLinkPeerSockFinalize(sLink) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  if (sLink->mSslCtx != nullptr) {
    gOpenssl.mSSL_CTX_free(sLink->mSslCtx);
    sLink->mSslCtx = nullptr;
  }
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerCloseSSL(cmnLink* aLink) {
  cmnLinkPeerSSL* sLink = sSsl(aLink);
  if (sLink->mSsl != nullptr) {
    // Quiet mode makes the free send no close notification. The TLS object is freed before its
    // socket is closed.
    gOpenssl.mSSL_set_quiet_shutdown(sLink->mSsl, 1);
    gOpenssl.mSSL_free(sLink->mSsl);
    sLink->mSsl = nullptr;
  }
  return cmnLinkPeerSockClose(sLink);
}

ACI_RC cmnLinkPeerGetSockSSL(cmnLink* aLink, acp_sock_t** aSock) {
  *aSock = &sSsl(aLink)->mDesc.mSock;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerGetDispatchInfoSSL(cmnLink* aLink, acp_sint32_t* aDispatchInfo) {
  *aDispatchInfo = sSsl(aLink)->mDispatchInfo;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerSetDispatchInfoSSL(cmnLink* aLink, acp_sint32_t aDispatchInfo) {
  sSsl(aLink)->mDispatchInfo = aDispatchInfo;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerSetBlockingModeSSL(cmnLinkPeer* aLink, acp_bool_t aBlockingMode) {
  return cmnSockSetBlockingMode(&sSsl(aLink)->mDesc.mSock, aBlockingMode);
}

ACI_RC cmnLinkPeerGetInfoSSL(cmnLinkPeer* aLink, acp_char_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t aKey) {
  return cmnLinkPeerGetInfoInet(&sSsl(aLink)->mDesc, "SSL", aBuffer, aBufferSize, aKey);
}

// Gives the socket, whose address is also the descriptor's address, because mSock comes first in
// cmnLinkDescTCP.
ACI_RC cmnLinkPeerGetDescSSL(cmnLinkPeer* aLink, void** aDesc) {
  *aDesc = &sSsl(aLink)->mDesc.mSock;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerConnectSSL(cmnLinkPeer* aLink, cmnLinkConnectArg* aArg, acp_time_t aTimeout, acp_sint32_t aOption) {
  // The TCP connect resolves, connects and applies aOption through this record, which shares the
  // TCP layout. A TLS failure afterwards leaves that socket open.
  if (cmnLinkPeerConnectTCP(aLink, aArg, aTimeout, aOption) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  return sTlsSetUp(sSsl(aLink), aArg);
}

ACI_RC cmnLinkPeerSetOptionsSSL(cmnLinkPeer* aLink, acp_sint32_t aOption) {
  return cmnLinkPeerSetOptionsTCP(aLink, aOption);
}

ACI_RC cmnLinkPeerAllocChannelSSL(cmnLinkPeer* aLink, acp_sint32_t* aChannelID) {
  return cmnLinkPeerAllocChannelTCP(aLink, aChannelID);
}

ACI_RC cmnLinkPeerHandshakeSSL(cmnLinkPeer* aLink) { return cmnLinkPeerHandshakeTCP(aLink); }

ACI_RC cmnLinkPeerShutdownSSL(cmnLinkPeer* aLink, cmnDirection aDirection) {
  cmnLinkPeerSSL* sLink = sSsl(aLink);
  if (sLink->mSsl == nullptr) {
    CM_SET_ERROR(sSource, cmERR_SSL_ERROR, sNotConnected);
    return ACI_FAILURE;
  }
  // A result of 0 means our notification went out but the peer's has not arrived. Setting quiet
  // mode lets the second call finish with 1 without waiting.
  acp_sint32_t sResult = gOpenssl.mSSL_shutdown(sLink->mSsl);
  if (sResult == 0) {
    // Our close notification went out; the peer's is not awaited.
    gOpenssl.mSSL_set_quiet_shutdown(sLink->mSsl, 1);
    sResult = gOpenssl.mSSL_shutdown(sLink->mSsl);
  }
  if (sResult != 1) {
    CM_SET_ERROR(sSource, cmERR_SSL_SHUTDOWN_FAIL, cmnOpensslErrorMessage(&gOpenssl));
    return ACI_FAILURE;
  }
  // The TCP shutdown in aDirection runs only after TLS shutdown succeeded.
  return cmnSockShutdown(&sLink->mDesc.mSock, aDirection, sSource);
}

ACI_RC cmnLinkPeerRecvSSL(cmnLinkPeer* aLink, cmbBlock** aBlock, cmpHeader* aHeader, acp_time_t aTimeout) {
  cmnLinkPeerSSL* sLink = sSsl(aLink);
  if (sLink->mSsl == nullptr) {
    CM_SET_ERROR(sSource, cmERR_SSL_ERROR, sNotConnected);
    return ACI_FAILURE;
  }
  // The shared block receive does the framing and read-ahead in mPendingBlock. sTlsRecv replaces
  // the plain socket read.
  return cmnSockRecvBlock(aLink, &sLink->mDesc.mSock, &sLink->mPendingBlock, aBlock, aHeader, aTimeout, sTlsRecv);
}

ACI_RC cmnLinkPeerSendSSL(cmnLinkPeer* aLink, cmbBlock* aBlock) {
  cmnLinkPeerSSL* sLink = sSsl(aLink);
  if (sLink->mSsl == nullptr) {
    CM_SET_ERROR(sSource, cmERR_SSL_ERROR, sNotConnected);
    return ACI_FAILURE;
  }
  // A cursor at the end marks a block not yet sent, or already sent, so it starts from 0. A cursor
  // in the middle resumes a send that stopped. For example, if 60 of 100 bytes went out before a
  // would-block, the next call writes the remaining 40.
  if (aBlock->mCursor == aBlock->mDataSize) {
    aBlock->mCursor = 0;
  }
  while (aBlock->mCursor < aBlock->mDataSize) {
    const acp_sint32_t sCount = gOpenssl.mSSL_write(sLink->mSsl, aBlock->mData + aBlock->mCursor,
                                                    static_cast<int>(aBlock->mDataSize - aBlock->mCursor));
    if (sCount > 0) {
      aBlock->mCursor = static_cast<acp_uint16_t>(aBlock->mCursor + sCount);
      continue;
    }
    const acp_sint32_t sError = gOpenssl.mSSL_get_error(sLink->mSsl, sCount);
    // Want-read or want-write becomes the retryable cmERR_SOCKET_WOULD_BLOCK with mCursor kept.
    // Any other result is a write failure.
    if (sError == CMN_SSL_ERROR_WANT_READ || sError == CMN_SSL_ERROR_WANT_WRITE) {
      CM_SET_ERROR(sSource, cmERR_SOCKET_WOULD_BLOCK);
    } else {
      CM_SET_ERROR(sSource, cmERR_SSL_WRITE_FAIL, cmnOpensslErrorMessage(&gOpenssl));
    }
    return ACI_FAILURE;
  }
  // Only a fully sent block on a version 6 link goes back to the pool. The free's result is
  // ignored.
  if (aLink->mLink.mHeaderKind == CMN_LINK_HEADER_KIND_V6) {
    (void)aLink->mPool->mOp->mFreeBlock(aLink->mPool, aBlock);
  }
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerReqCompleteSSL(cmnLinkPeer* aLink) { return cmnLinkPeerReqCompleteTCP(aLink); }

ACI_RC cmnLinkPeerResCompleteSSL(cmnLinkPeer* aLink) { return cmnLinkPeerResCompleteTCP(aLink); }

ACI_RC cmnLinkPeerCheckSSL(cmnLinkPeer* aLink, acp_bool_t* aIsClosed) {
  // Peeks the raw TCP socket, not TLS, so buffered TLS data does not count.
  return cmnSockCheck(&aLink->mLink, &sSsl(aLink)->mDesc.mSock, aIsClosed);
}

acp_bool_t cmnLinkPeerHasPendingRequestSSL(cmnLinkPeer* aLink) {
  // True while a read-ahead block waits for the next receive.
  return sSsl(aLink)->mPendingBlock != nullptr ? ACP_TRUE : ACP_FALSE;
}

ACI_RC cmnLinkPeerAllocBlockSSL(cmnLinkPeer* aLink, cmbBlock** aBlock) { return cmnSockAllocBlock(aLink, aBlock); }

ACI_RC cmnLinkPeerFreeBlockSSL(cmnLinkPeer* aLink, cmbBlock* aBlock) {
  return cmnLinkPeerFreeBlockTCP(aLink, aBlock);
}
