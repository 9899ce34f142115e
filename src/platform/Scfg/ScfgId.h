// Identity types of the configuration store: the 8- and 16-bit ids of hosts,
// blocks, instances, subsystems, virtual clusters, virtual servers, virtual IPs
// and link sets, and the 32-bit process identity IpcID shared with the IPC
// layer (host << 16 | block << 8 | instance, padding byte 0).
#ifndef SCFGID_H
#define SCFGID_H

#include <cstdint>

#include "UType.h"

typedef uint8_t xuc8;
typedef uint8_t xui8;

typedef uint8_t xBlockID;
typedef uint8_t xHostID;
typedef uint8_t xSubID;
typedef uint8_t xInstID;
typedef uint8_t xVClustID;
typedef uint8_t xVServerID;
typedef uint16_t xLinkSetID;
typedef uint16_t xVClustIPID;
typedef uint32_t xIpcID;
typedef int64_t xTimeStamp;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "IpcID reads its bytes as a little-endian 32-bit word");

// Bytes of an IpcID from the low end of the word.
struct IpcIDStruct {
  xInstID mInstID;
  xBlockID mBlkID;
  xHostID mHostID;
  xuc8 mPadding;
};

// Process identity of one block instance: the whole word or its bytes.
union IpcID {
  xIpcID ipcid_i;
  IpcIDStruct ipcid_s;
};
static_assert(sizeof(IpcID) == 4, "IpcID is one 32-bit word");

// Composes {instance, block, host, 0}.
inline IpcID ipcIDMake(xHostID hostID, xBlockID blkID, xInstID instID) {
  IpcID id;
  id.ipcid_i = (static_cast<xIpcID>(hostID) << 16) | (static_cast<xIpcID>(blkID) << 8) | instID;
  return id;
}

// "HostID[%u] BlockID[%u] InstID[%u]" in a process-wide 128-byte buffer that
// the next call overwrites.
char* ipcID2Str(IpcID ipcID);

#endif  // SCFGID_H
