// UDP endpoint: one bound, non-blocking datagram socket watched by the event
// world. Each readiness reads up to a configured number of datagrams and
// hands each one, with its sender, to the owner's read callback; the owner
// sends datagrams to IPv4 or IPv6 peers through the same socket. LISTEN is
// reported once the socket is bound and watched, from inside bkUDPEstablish.
#ifndef BKUDP_H
#define BKUDP_H

#include "BkType.h"
#include "BkWorld.h"

class BkUDP;

enum BkUDPState {
  bkUDPStateINIT = 0,   // no socket bound yet
  bkUDPStateLISTEN = 1  // bound, non-blocking and watched for reading
};

// One received datagram; lives for the duration of the read callback.
struct BkUDPRecvInfo {
  BkAddr mReadRemAddr;  // the sender
  char* mReadBuff;      // the endpoint's buffer: the data followed by a zero byte
  int mReadLen;
};

typedef void (*BkUDPHandleRead)(BkUDP*, BkUDPRecvInfo*);
typedef void (*BkUDPHandleEvent)(BkUDP*, BkUDPState);

constexpr xui32 BK_UDP_HOST_LEN = 256;  // local host name, with the NUL
constexpr int BK_UDP_SOCKBUF = 256000;
constexpr xui32 BK_UDP_RETRY_MSEC = 2000;

class BkUDP {
 public:
  BkWorld* mBkWorld;
  int mFd;
  unsigned char mPri;
  BkUDPState mState;
  BkSensorTimer* mSensorTimer;
  BkSensorRdFd* mSensorRdFd;
  BkAddr mLocAddr;
  BkAddr mReadRemAddr;
  BkUDPHandleRead mHandleRead;
  BkUDPHandleEvent mHandleEvent;
  BkIPvMode mIpMode;
  char mLocHostName[BK_UDP_HOST_LEN];
  unsigned short mLocPort;
  unsigned int mReceiveNum;
  void* mUserPtr;
  char* mReadBuff;
  unsigned int mReadBuffLen;
  int mReadLen;
  // Callbacks running on this endpoint, and a close asked for inside one.
  xui32 mInCallback;
  Boolean mIsClosePending;

  BkUDP(BkWorld* world, int fd, BkAddr* locAddr, BkUDPHandleRead handleRead, unsigned char pri,
        void* userPtr, unsigned int buffLen, BkUDPHandleEvent handleEvent,
        unsigned int receiveNum);
  ~BkUDP();
  BkUDP(const BkUDP&) = delete;
  BkUDP& operator=(const BkUDP&) = delete;

  // Makes the local address the default interface of multicast sends.
  Boolean mSetMCIf();
  // One datagram: bytes written, or -1.
  int mSend(char* sendBuff, unsigned int sendLen, BkAddr* remAddr);
};

struct BkUDPOpt {
  unsigned char mPri;
  void* mUserPtr;
  unsigned int mReadBuffLen;
  BkIPvMode mIpMode;
  char* mHostName;
  Boolean mIsRetry;
  BkUDPHandleEvent mHandleEvent;
  unsigned int mReceiveNum;
};

struct BkUDPInfo {
  int mFd;
  BkUDPState mState;
  BkAddr mLocAddr;
  BkAddr mReadRemAddr;
  char mLocHostName[BK_UDP_HOST_LEN];
  BkIPvMode mIpMode;
  unsigned short mLocPort;
  void* mUserPtr;
};

BkRtn bkUDPOptSetDefault(BkUDPOpt* opt);
BkRtn bkUDPEstablish(BkWorld* world, unsigned short portNo, BkUDPHandleRead handleRead,
                     BkUDPOpt* opt, BkUDP** conn);
BkRtn bkUDPSend(BkUDP* conn, char* sendBuff, unsigned int sendLen, BkAddr* remAddr, int* writeLen);
BkRtn bkUDPGetInfo(BkUDP* conn, BkUDPInfo* info);
BkRtn bkUDPClose(BkUDP* conn);

// One opening attempt; the retry timer's handler; the read handler.
Boolean bkUDPInitializeServerFn(BkUDP* conn);
void bkUDPInitializeServerRetryFn(BkWorld* pWorld, BkSensorTimer* sensor);
void bkUDPHandleFn(BkWorld* pWorld, BkSensorRdFd* sensor);

#endif  // BKUDP_H
