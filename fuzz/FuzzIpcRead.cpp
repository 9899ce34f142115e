// IPC messages as a relay link delivers them to an application entity: the
// bytes are framed as the link engine frames them (24-byte head whose last
// word, big-endian, is the body length; several frames may follow each
// other), and each whole frame goes to IpcConn::mHandleRead on a connected
// relay-channel record, which converts it to host order and dispatches it:
// the control messages (trace route, log command, host state, relay
// channel answer) and the unknown-message monitor. Every level is logged
// (formatted, written nowhere), so the message and address printers run on
// what the peer sent (a log command of the peer takes effect for the rest of
// its frame; a file it asks for is this process's own and removed after
// each input). The handshake checks read a host-order copy of each
// frame as well. The entity has no segment and no live socket: answers and
// forwards fail with their log lines, as on a link that just went down.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BkTTm.h"
#include "FuzzIpcEntity.h"
#include "FuzzTargets.h"
#include "FuzzWorld.h"
#include "Ipc.h"
#include "IpcAuth.h"
#include "IpcCtl.h"
#include "IpcEntity.h"
#include "ULog.h"

namespace {

constexpr xui32 kFrameMax = 65535;  // the engine's read limit on IPC links

void sUnknown(IpcEntity*, IpcConn*, IpcMsg* m, void*) {
  // A monitor reads the body it is given: all of it must be there.
  volatile unsigned char sum = 0;
  for (xui32 i = 0; i < m->mHead.mBodyLen; ++i) sum = static_cast<unsigned char>(sum + m->mBody[i]);
}
void sEvent(IpcEntity*, IpcConn*, IpcConnState) {}
void sHostState(IpcEntity*, xHostID, IpcHostState) {}

// An application entity of block 7 with the unknown-message monitor above.
struct Shell {
  FuzzIpcEntity mIpc{7, nullptr};
  IpcEntity& e = mIpc.e;

  Shell() {
    e.mEventHandlerFn = sEvent;
    e.mNotifyHostStateFn = sHostState;
    e.mUnknownMsgHandleFn = sUnknown;
    g_IpcEntity = &e;
  }
};

Shell* sShell() {
  static Shell* s = new Shell();
  return s;
}

void sFrame(Shell* s, const uint8_t* p, xui32 len) {
  // Every level, no destination; a log command of the previous frame is
  // undone, so nothing is ever written.
  g_logLev = 0xFFFFFF00u;
  g_procMask = 0xFFFFFFFFu;
  // Each frame in a block of exactly its size: the reader owns it as the
  // engine's read buffer, and nothing past it may be read.
  std::unique_ptr<char[]> copy(new char[len]);
  memcpy(copy.get(), p, len);
  ipcConnNtoH(copy.get());
  Boolean ok = uFalse;
  xui32 out = 0;
  (void)ipcAuthCheckReq(copy.get(), len, "fuzz");
  (void)ipcAuthCheckRes(copy.get(), len, &ok, &out);

  s->mIpc.mRead(p, len);
}

}  // namespace

int fuzzOne_ipc_read(const uint8_t* data, size_t size) {
  Shell* s = sShell();
  fuzzIpcLogFiles();
  const xui32 lev = g_logLev;
  const xui32 mask = g_procMask;
  size_t off = 0;
  while (size - off >= IPC_MSG_HEAD_LEN) {
    const uint8_t* h = data + off + 20;
    const uint64_t body = (static_cast<uint64_t>(h[0]) << 24) | (static_cast<uint64_t>(h[1]) << 16) |
                          (static_cast<uint64_t>(h[2]) << 8) | h[3];
    const uint64_t len = IPC_MSG_HEAD_LEN + body;
    if (len > kFrameMax || len > size - off) break;  // the engine refuses or waits
    sFrame(s, data + off, static_cast<xui32>(len));
    off += static_cast<size_t>(len);
  }
  g_logLev = lev;
  g_procMask = mask;
  fuzzIpcLogDone();
  return 0;
}
