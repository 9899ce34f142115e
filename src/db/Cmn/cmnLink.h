// Links of the database client: the records through which the protocol
// layer connects, sends and receives protocol blocks without knowing the
// transport (TCP, Unix-domain sockets, the server's shared-memory IPC
// channel, TLS).
//
// Every link starts with the common part cmnLink; listen links continue with
// cmnLinkListen, peer links with cmnLinkPeer, and each implementation adds
// its own fields after those (cmnLinkPeerUNIX.h). Links are allocated by
// cmnLinkAlloc through gCmnLinkAllocInfoClient, one row per implementation
// and type (row = impl x 3 + type) whose mMap installs the operation tables
// and whose mSize gives the record size. A link is used by one thread at a
// time; the tables are constant.
//
// Operations return ACI_SUCCESS, or ACI_FAILURE with the error recorded in
// the calling thread's error manager (cmbError.h), unless said otherwise.
#ifndef CMN_LINK_H
#define CMN_LINK_H

#include "aciErrorMgr.h"
#include "acpList.h"
#include "acpSock.h"
#include "acpTypes.h"
#include "cmbBlock.h"
#include "cmbPool.h"

struct cmpHeader;

enum cmnLinkType : acp_uint32_t {
  CMN_LINK_TYPE_LISTEN = 0,
  CMN_LINK_TYPE_PEER_SERVER = 1,
  CMN_LINK_TYPE_PEER_CLIENT = 2,
  CMN_LINK_TYPE_MAX = 3
};

enum cmnLinkImpl : acp_uint32_t {
  CMN_LINK_IMPL_TCP = 0,
  CMN_LINK_IMPL_UNIX = 1,
  CMN_LINK_IMPL_IPC = 2,
  CMN_LINK_IMPL_SSL = 3,
  CMN_LINK_IMPL_MAX = 4
};

// Header kind of a link: fixed by the first header received (cmpHeader.h).
constexpr acp_uint32_t CMN_LINK_HEADER_KIND_UNKNOWN = 255;
constexpr acp_uint32_t CMN_LINK_HEADER_KIND_V7 = 1;
constexpr acp_uint32_t CMN_LINK_HEADER_KIND_V6 = 0;

// Direction of a wait or a shutdown (the shutdown values are SHUT_RD,
// SHUT_WR and SHUT_RDWR).
enum cmnDirection : acp_uint32_t {
  CMN_DIRECTION_RD = 0,
  CMN_DIRECTION_WR = 1,
  CMN_DIRECTION_RDWR = 2
};

// Keys of a peer link's mGetInfo. 0 is the whole description ("UNIX",
// "TCP host:port", ...), 1 the implementation name; 2-8 describe socket
// addresses of TCP and SSL links (8 copies the remote address as raw
// bytes); 9 and 10 are the implementation names of the Unix-domain and IPC
// links. A link refuses the keys it does not answer with
// cmERR_UNSUPPORTED_LINK_INFO_KEY.
enum cmnLinkInfoKey : acp_uint32_t {
  CMN_LINK_INFO_ALL = 0,
  CMN_LINK_INFO_IMPL = 1,
  CMN_LINK_INFO_LOCAL_ADDRESS = 2,
  CMN_LINK_INFO_LOCAL_IP_ADDRESS = 3,
  CMN_LINK_INFO_LOCAL_PORT = 4,
  CMN_LINK_INFO_REMOTE_ADDRESS = 5,
  CMN_LINK_INFO_REMOTE_IP_ADDRESS = 6,
  CMN_LINK_INFO_REMOTE_PORT = 7,
  CMN_LINK_INFO_REMOTE_SOCKADDR = 8,
  CMN_LINK_INFO_UNIX_IMPL = 9,
  CMN_LINK_INFO_IPC_IMPL = 10
};

// The connect argument of every peer link. The Unix-domain and IPC links
// read only mTarget: the NUL-terminated path of the server's socket file.
struct cmnLinkConnectArg {
  const acp_char_t* mTarget;    // host or numeric address; socket path for UNIX and IPC
  acp_uint16_t mPort;
  acp_uint32_t mPreferIPv6;     // non-zero: IPv6 addresses of a host name first
  const acp_char_t* mSslCert;   // client certificate file (PEM), or null
  const acp_char_t* mSslCa;     // file of trusted CA certificates, or null
  const acp_char_t* mSslCaPath; // directory of trusted CA certificates, or null
  const acp_char_t* mSslCipher; // cipher list, or null
  const acp_char_t* mSslKey;    // client private key file (PEM), or null
  acp_bool_t mSslVerify;        // 1: verify the server's certificate
};

// The listen argument: TCP or Unix-domain.
union cmnLinkListenArg {
  struct {
    acp_uint32_t mPort;
    acp_uint32_t mMaxListen;  // backlog
    acp_sint32_t mIPv6;       // 0 IPv4 only, 1 IPv6, 2 IPv6 only
  } mTCP;
  struct {
    const acp_char_t* mFilePath;
    acp_uint32_t mMaxListen;
  } mUNIX;
};

struct cmnLinkOP;
struct cmnLinkListenOP;
struct cmnLinkPeerOP;

struct cmnLink {
  acp_uint32_t mType;                 // cmnLinkType
  acp_uint32_t mImpl;                 // cmnLinkImpl
  acp_uint32_t mFeature;              // 2 for server-side peers over TCP, UNIX, IPC; else 0
  acp_list_node_t mDispatchListNode;  // a dispatcher's list; empty when in none
  acp_list_node_t mReadyListNode;     // a dispatcher's second list
  const cmnLinkOP* mOp;
  acp_uint32_t mHeaderKind;           // CMN_LINK_HEADER_KIND_*
};

struct cmnLinkListen {
  cmnLink mLink;
  const cmnLinkListenOP* mListenOp;
};

struct cmnLinkPeer {
  cmnLink mLink;
  cmbPool* mPool;   // the shared block pool of the link's kind
  void* mUserPtr;   // cleared by the map functions; the layers above own it
  const cmnLinkPeerOP* mPeerOp;
};

// Link operations, every link.
struct cmnLinkOP {
  const acp_char_t* mName;  // "UNIX-PEER", "TCP-LISTEN", ...
  ACI_RC (*mInitialize)(cmnLink* aLink);
  ACI_RC (*mFinalize)(cmnLink* aLink);
  ACI_RC (*mClose)(cmnLink* aLink);
  ACI_RC (*mGetSock)(cmnLink* aLink, acp_sock_t** aSock);
  ACI_RC (*mGetDispatchInfo)(cmnLink* aLink, acp_sint32_t* aDispatchInfo);
  ACI_RC (*mSetDispatchInfo)(cmnLink* aLink, acp_sint32_t aDispatchInfo);
};

// Listen operations.
struct cmnLinkListenOP {
  ACI_RC (*mListen)(cmnLinkListen* aLink, cmnLinkListenArg* aArg);
  ACI_RC (*mAccept)(cmnLinkListen* aLink, cmnLinkPeer** aPeer);
};

// Peer operations.
struct cmnLinkPeerOP {
  ACI_RC (*mSetBlockingMode)(cmnLinkPeer* aLink, acp_bool_t aBlockingMode);
  // Describes the link into aBuffer of aBufferSize bytes (cmnLinkInfoKey).
  ACI_RC (*mGetInfo)(cmnLinkPeer* aLink, acp_char_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t aKey);
  ACI_RC (*mGetDesc)(cmnLinkPeer* aLink, void** aDesc);
  ACI_RC (*mConnect)(cmnLinkPeer* aLink, cmnLinkConnectArg* aArg, acp_time_t aTimeout, acp_sint32_t aOption);
  ACI_RC (*mSetOptions)(cmnLinkPeer* aLink, acp_sint32_t aOption);
  ACI_RC (*mAllocChannel)(cmnLinkPeer* aLink, acp_sint32_t* aChannelID);
  ACI_RC (*mHandshake)(cmnLinkPeer* aLink);
  ACI_RC (*mShutdown)(cmnLinkPeer* aLink, cmnDirection aDirection);
  // Receives exactly one protocol block into *aBlock (or hands out the
  // link's own block on a version 6 link) and copies its header to aHeader.
  ACI_RC (*mRecv)(cmnLinkPeer* aLink, cmbBlock** aBlock, cmpHeader* aHeader, acp_time_t aTimeout);
  ACI_RC (*mSend)(cmnLinkPeer* aLink, cmbBlock* aBlock);
  ACI_RC (*mReqComplete)(cmnLinkPeer* aLink);
  ACI_RC (*mResComplete)(cmnLinkPeer* aLink);
  ACI_RC (*mCheck)(cmnLinkPeer* aLink, acp_bool_t* aIsClosed);
  acp_bool_t (*mHasPendingRequest)(cmnLinkPeer* aLink);
  // A block from the link's pool with mDataSize = mCursor = 16 (header room).
  ACI_RC (*mAllocBlock)(cmnLinkPeer* aLink, cmbBlock** aBlock);
  ACI_RC (*mFreeBlock)(cmnLinkPeer* aLink, cmbBlock* aBlock);
};

struct cmnLinkAllocInfo {
  ACI_RC (*mMap)(cmnLink* aLink);
  acp_uint32_t (*mSize)();
};

// Rows impl x 3 + type; an absent row ({null, null}) is a combination that
// does not exist (IPC and SSL listen, IPC server peer).
extern cmnLinkAllocInfo gCmnLinkAllocInfoClient[CMN_LINK_IMPL_MAX * CMN_LINK_TYPE_MAX];

// True for implementations below 4.
acp_bool_t cmnLinkIsSupportedImpl(acp_uint32_t aImpl);
// Allocates a link of aType and aImpl: an implementation of 4 or more gives
// cmERR_UNSUPPORTED_LINK_IMPL; an absent row (or a type of 3 or more) is a
// caller error (asserted). Sets the common part (mHeaderKind 255, empty list
// nodes), runs mMap and the link's mInitialize; any failure frees the record.
ACI_RC cmnLinkAlloc(cmnLink** aLink, acp_uint32_t aType, acp_uint32_t aImpl);
// A link still in a dispatcher is a caller error (asserted). Runs mFinalize
// (its failure gives -1 and keeps the link) and frees the record.
ACI_RC cmnLinkFree(cmnLink* aLink);

#endif  // CMN_LINK_H
