// An application entity of the IPC library as a process holds it, without
// segment or sockets: host 1, the given block, instance 0, one relay
// channel (block 2, instance 0) and a manager link (block 1, connected),
// neither with a socket, the given handler rows (ended by a row without a
// name, as ipcInit takes them; null for none) and the library's own control
// rows after them. Frames go in
// through the relay channel's read path (mRead); answers and forwards fail
// with their log lines, as on a link that just went down. Made once per
// target; the caller sets the monitors it wants.
#ifndef FUZZIPCENTITY_H
#define FUZZIPCENTITY_H

#include "IpcEntity.h"

class FuzzIpcEntity {
 public:
  FuzzIpcEntity(xBlockID blk, IpcMsgHandler* rows);

  // Hands one frame as the link engine delivers it (24-byte head in network
  // order, whose last word is the body length, and exactly that body) to the
  // relay channel's read path, which converts the head and dispatches it.
  // The frame goes in a block of exactly its size, owned by the reader as
  // the engine's read buffer: nothing past it may be read.
  void mRead(const uint8_t* frame, xui32 len);

  IpcEntity e;
  IpcConn* mRelay = nullptr;

 private:
  IpcConnArray mConns{8, 8};
  IpcConnPtrArray mRdm{2, 1};
  IpcConnPtrArray mApp{16, 16};
  IpcMsgHandlerArray mRows{100, 100};
};

// A log command of a peer takes effect for the rest of its frame and may add
// the file destination: its records then go to files of this process
// (record and message-body files under /tmp, named once by
// fuzzIpcLogFiles), which fuzzIpcLogDone closes and removes after each
// input, so no input outlives its frame's records.
void fuzzIpcLogFiles();
void fuzzIpcLogDone();

#endif  // FUZZIPCENTITY_H
