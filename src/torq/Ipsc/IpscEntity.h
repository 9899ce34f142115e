// The IPsec-manager client: the records exchanged with the IPsec manager
// (block "ISDH", which installs the security-association pair of one UE in
// the host) and the client entity that sends create and delete requests and
// hands each answer to its owner's callback.
//
// Exchange. A request goes as IPC message CSCF_rqCtrlSa, its answer comes
// back as CSCF_rsCtrlSa; both bodies are an IpsCtlMsg: an 8-byte header
// (type and length of what follows) and one of four records. Host byte
// order, natural alignment, texts NUL-terminated in fixed fields, reserved
// bytes zero; every size and offset below is fixed by static_assert.
//
//   request                 type  record bytes  IPC body
//   create  IpsCtlCreateSa     1          504       512
//   delete  IpsCtlDeleteSa     3           16        24
//   answer                  type  record bytes  least IPC body accepted
//   create  IpsCtlCreateSaRes  2           24        32
//   delete  IpsCtlDeleteSaRes  4           16        24
//
// The client keeps no record of open requests: the requester's `user`
// value, echoed by the manager, is the only link between a request and its
// answer. An answer that never comes is the requester's business (its own
// timer). Answers shorter than their record and answers of any other type
// are dropped with a MAJ line and never reach the callback.
//
// Threading: everything runs on the event world's thread; the callback runs
// inside the IPC dispatch of that world and may send new requests.
#ifndef IPSCENTITY_H
#define IPSCENTITY_H

#include <cstddef>

#include "BkWorld.h"
#include "IpcEntity.h"
#include "IpcMsg.h"
#include "UType.h"

// IPC message ids of the exchange.
constexpr xui32 CSCF_rqCtrlSa = 0x01950E25;
constexpr xui32 CSCF_rsCtrlSa = 0x02950E25;

// The block name of the IPsec manager in the configuration store and the HA
// topology.
constexpr const char* IPSC_MANAGER_BLK = "ISDH";

// Types of an IpsCtlMsg (the header's mType). The header carries the value
// as a plain u32: a received one is compared as an integer, never cast.
enum IpsCtlMsgType : xui32 {
  ipsCtlMsgTypeCreateSa = 1,
  ipsCtlMsgTypeCreateSaRes = 2,
  ipsCtlMsgTypeDeleteSa = 3,
  ipsCtlMsgTypeDeleteSaRes = 4,
};

// Outcome of a request as the manager reports it. The underlying type is
// fixed, so any 32-bit value the manager sends is a valid value of the
// type; whatever is not IpscFailCode_OK counts as a failure.
enum IpscFailCode : xi32 {
  IpscFailCode_OK = 0,
  IpscFailCode_InvaildValue = 1,
  IpscFailCode_AlreadyExist = 2,
  IpscFailCode_NotExist = 3,
  IpscFailCode_ResourceFail = 4,
};

// Transport the pair protects.
enum IpscIPProtoType : xi32 {
  ipscIPProtoTypeUDP = 1,
  ipscIPProtoTypeTCP = 2,
};

// Field widths: the texts hold 64 (addresses, private identity) or 128
// (keys) characters and their NUL.
constexpr size_t IPSC_ID_LEN = 65;
constexpr size_t IPSC_KEY_LEN = 129;

struct IpsCtlMsgHeader {
  xui32 mType;     // IpsCtlMsgType
  xui32 mBodyLen;  // bytes of the record that follows
};

struct IpsCtlCreateSa {
  char mPRI[IPSC_ID_LEN];       // private user identity of the UE
  char mLocalIP[IPSC_ID_LEN];   // the proxy's address text
  char mRemoteIP[IPSC_ID_LEN];  // the UE's address text
  char mReserved1[1];
  IpscIPProtoType mIPProtocol;
  xi32 mAlgIntegrity;
  xi32 mAlgEncryption;
  xi32 mSpiUC;  // UE client SPI
  xi32 mSpiUS;  // UE server SPI
  xui32 mPortUC;
  xui32 mPortUS;
  xui32 mPortPC;  // proxy client port
  xui32 mPortPS;  // proxy server port
  char mCK[IPSC_KEY_LEN];  // cipher key text
  char mIK[IPSC_KEY_LEN];  // integrity key text
  char mReserved2[6];
  xui64 mUser;  // echoed in the answer
};

struct IpsCtlCreateSaRes {
  xi32 mSaIdx;  // index of the created pair
  xi32 mSpiPC;  // SPIs the manager chose for the proxy's client side
  xi32 mSpiPS;  // and server side
  IpscFailCode mFailCode;
  xui64 mUser;
};

struct IpsCtlDeleteSa {
  xi32 mSaIdx;
  char mReserved[4];
  xui64 mUser;
};

struct IpsCtlDeleteSaRes {
  IpscFailCode mFailCode;
  char mReserved[4];
  xui64 mUser;
};

struct IpsCtlMsg {
  IpsCtlMsgHeader mHeader;
  union {
    IpsCtlCreateSa mCreateSa;
    IpsCtlCreateSaRes mCreateSaRes;
    IpsCtlDeleteSa mDeleteSa;
    IpsCtlDeleteSaRes mDeleteSaRes;
  } u;
};

static_assert(sizeof(IpsCtlMsgHeader) == 8, "IpsCtlMsgHeader");
static_assert(sizeof(IpsCtlCreateSa) == 504 && offsetof(IpsCtlCreateSa, mLocalIP) == 65 &&
                  offsetof(IpsCtlCreateSa, mRemoteIP) == 130 && offsetof(IpsCtlCreateSa, mIPProtocol) == 196 &&
                  offsetof(IpsCtlCreateSa, mAlgIntegrity) == 200 && offsetof(IpsCtlCreateSa, mAlgEncryption) == 204 &&
                  offsetof(IpsCtlCreateSa, mSpiUC) == 208 && offsetof(IpsCtlCreateSa, mSpiUS) == 212 &&
                  offsetof(IpsCtlCreateSa, mPortUC) == 216 && offsetof(IpsCtlCreateSa, mPortUS) == 220 &&
                  offsetof(IpsCtlCreateSa, mPortPC) == 224 && offsetof(IpsCtlCreateSa, mPortPS) == 228 &&
                  offsetof(IpsCtlCreateSa, mCK) == 232 && offsetof(IpsCtlCreateSa, mIK) == 361 &&
                  offsetof(IpsCtlCreateSa, mUser) == 496,
              "IpsCtlCreateSa layout");
static_assert(sizeof(IpsCtlCreateSaRes) == 24 && offsetof(IpsCtlCreateSaRes, mSpiPC) == 4 &&
                  offsetof(IpsCtlCreateSaRes, mSpiPS) == 8 && offsetof(IpsCtlCreateSaRes, mFailCode) == 12 &&
                  offsetof(IpsCtlCreateSaRes, mUser) == 16,
              "IpsCtlCreateSaRes layout");
static_assert(sizeof(IpsCtlDeleteSa) == 16 && offsetof(IpsCtlDeleteSa, mUser) == 8, "IpsCtlDeleteSa layout");
static_assert(sizeof(IpsCtlDeleteSaRes) == 16 && offsetof(IpsCtlDeleteSaRes, mUser) == 8, "IpsCtlDeleteSaRes layout");
static_assert(sizeof(IpsCtlMsg) == 512 && offsetof(IpsCtlMsg, u) == 8, "IpsCtlMsg layout");

// IPC body lengths of the two requests.
constexpr xui32 IPSC_CREATE_SA_LEN = sizeof(IpsCtlMsgHeader) + sizeof(IpsCtlCreateSa);  // 512
constexpr xui32 IPSC_DELETE_SA_LEN = sizeof(IpsCtlMsgHeader) + sizeof(IpsCtlDeleteSa);  // 24

// What the callback gets of one answer; valid during the call only.
struct IpscResult {
  IpsCtlMsgType mType;  // ipsCtlMsgTypeCreateSaRes or ipsCtlMsgTypeDeleteSaRes
  IpscFailCode mFailCode;
  xui64 mUser;   // the requester's value
  xi32 mSaIdx;   // zero for a delete result
  xi32 mSpiPC;
  xi32 mSpiPS;
};

class IpscEntity;
// The owner's result callback. It may send further requests.
typedef void (*IpscHandleMsgFn)(IpscEntity* entity, IpscResult* result);

// One client per process, created at start-up and kept for the life of the
// process (there is no shutdown: the IPC handler row names the entity, so
// it must outlive the IPC entity it was initialised on). Every Boolean
// method answers uTrue on success and logs its failure (library bit APP).
class IpscEntity {
 public:
  // mWorld null, both addresses 0x2F000000 (relay 15, active cluster), no
  // callback.
  IpscEntity();
  IpscEntity(const IpscEntity&) = delete;
  IpscEntity& operator=(const IpscEntity&) = delete;

  // Stores the three, registers the CSCF_rsCtrlSa row on ipcEnt (its user
  // pointer this entity; a row already there for the id is left as it is),
  // takes the IPC entity's own physical address as mSrcID and looks up the
  // manager's address (mGetDstID). uFalse (CRIT line) only when one of the
  // three is null; a failed lookup is logged and the initial destination
  // kept, so that the process still starts and its requests fail later.
  Boolean mInit(BkWorld* world, IpcEntity* ipcEnt, IpscHandleMsgFn handler);

  // mDstID := {instance 0, block "ISDH", the first virtual cluster holding
  // "ISDH", relay channel 0, active cluster}. Attaches the configuration
  // store and opens the HA client for queries when they are not yet. uFalse
  // (MIN line, mDstID unchanged) when a step fails or no cluster holds the
  // block.
  Boolean mGetDstID();

  // Sends a create request for one UE's pair: the texts are cut to their
  // fields (64 characters for pri, localIp and remoteIp, 128 for ck and ik;
  // null texts are refused), the numbers go as given, `user` comes back in
  // the answer. uTrue when IPC accepted the message.
  Boolean mCtlCreateSa(const char* pri, const char* localIp, const char* remoteIp, IpscIPProtoType proto,
                       int algInt, int algEnc, int spiuc, int spius, unsigned portuc, unsigned portus,
                       unsigned portpc, unsigned portps, const char* ck, const char* ik, xui64 user);
  // Sends a delete request for the pair saIdx. uTrue when IPC accepted it.
  Boolean mCtlDeleteSa(int saIdx, xui64 user);

  // Sends `length` bytes of a prepared IpsCtlMsg as CSCF_rqCtrlSa from
  // mSrcID to mDstID, the sequence number from the IPC library's counter.
  // uFalse (MAJ line) for a null body, a length outside the IPC body or a
  // failed send.
  Boolean mSend(void* body, int length);

  // Turn an answer record into an IpscResult and hand it to the callback.
  void mRecvCtlCreateSaRes(IpsCtlCreateSaRes* res);
  void mRecvCtlDeleteSaRes(IpsCtlDeleteSaRes* res);

  BkWorld* mWorld;
  IpcEntity* mIPCEnt;
  IpcVirClustID mSrcID;
  IpcVirClustID mDstID;
  IpscHandleMsgFn mHandleMsg;

 private:
  // The CSCF_rsCtrlSa row's handler: checks the body's length against the
  // record its type names before reading it.
  static void sRecvIpcMsg(IpcEntity* ipcEnt, IpcConn* conn, IpcMsg* msg, void* userPtr);
  void mHandleIPCMsg(const IpcMsg* msg);

  IpcMsg mMsg;  // send buffer
};

#endif  // IPSCENTITY_H
