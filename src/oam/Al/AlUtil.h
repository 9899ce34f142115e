// Helpers of the agent manager and its libraries shared by every layer above
// the links: the mapping between an agent library and its module id, the
// agent manager's texts, the element sizes of statistics columns, and the
// walk over the messages of a received pack.
//
// Texts of known values are constants; a value outside a table is written
// as "Unknown(%d)" into one 128-character buffer shared by every alUtil text
// function (and alUtilBlkInfo2Str), valid until the next such call. The
// texts log their entry and exit at DEB1. The process's one thread.
#ifndef ALUTIL_H
#define ALUTIL_H

#include <cstring>

#include "AlType.h"
#include "BkTTm.h"
#include "OaUtil.h"

// The library of an agent library module id (0x100 event, 0x101 trace, 0x102
// test, 0x103 configuration, 0x104 resource, 0x105 measurement); any other id
// gives oalLib_Max.
OalLib alUtilGetLibType(OaModId modId);

// The agent library module id of a library; any other value (oalLib_Max
// included) gives oaModIdMax.
OaModId alUtilGetModId(OalLib lib);

// Bytes of one element of a statistics column type (SDT_XC8 to SDT_XF64);
// -1 for any other value, with "Invalid SDT_DATA_TYPE(%d)" at MIN.
int alUtilSizeOfDataType(STAT_DATA_TYPE type);

const char* alUtilConnectSt2Str(AlConnSt st);
const char* alUtilRegProcSt2Str(AlRegProcSt st);
const char* alUtilRegSt2Str(AlRegSt st);  // keeps "alRegStUnregisterd", "alRegStRegisterd"
const char* alUtilSvcSt2Str(AlSvcSt st);
const char* alUtilMsgBdlType2Str(AlMsgBdlType type);
const char* alUtilLibType2Str(OalLib lib);  // "oalLib_Msrmt", ...
const char* alUtilNtfyType2Str(AlNtfy ntfy);
// The link layer's address text.
const char* alUtilDmId2Str(const OaBlkPhy* dmId);
// "blkname:%s, instid:%d" in the shared 128-character buffer (cut to fit).
const char* alUtilBlkInfo2Str(const OalBlkInfo* blkInfo);

// Arms a one-shot timer of msec milliseconds on the 100 ms wheel that calls
// handler with user as its user pointer; the timer id goes to *id. The
// wheel's result is not looked at (the agent's timers are best effort).
void alUtilSetOneShot(xui32 msec, void* user, BkTTmHandle handler, xui32* id);

// Walks the messages of a pack of `len` bytes (len >= 16; the caller has
// checked the header's count and size), at most mMsgNum of them, from byte
// 16. Before each: fewer than 24 bytes left logs "not enougnt msg-len(
// bufflen:%d<msgheader:%d)" at DEB2 and stops; fewer than 24 + mBodySize
// left logs "not enougnt msg-len(bufflen:%d<msglen:%d)" and stops. Each
// whole message is handed to fn(head, bytes, msgLen) with a copy of its
// header and a pointer to its bytes (head included) inside the pack, which
// need not be aligned. Returns the number of messages handed on.
template <class Fn>
xui32 alUtilWalkPack(const uint8_t* pack, xui32 len, Fn fn) {
  OaMsgPackHeader ph;
  memcpy(&ph, pack, sizeof(ph));
  xui32 off = OA_MSG_PACK_HEAD_LEN;
  xui32 done = 0;
  for (; done < ph.mMsgNum; ++done) {
    const xui32 left = len - off;
    if (left < OA_MSG_HEAD_LEN) {
      ULOG(L_DEB2, LIBOAMA, "AlUtil", "not enougnt msg-len(bufflen:%d<msgheader:%d)", static_cast<int>(left),
           static_cast<int>(OA_MSG_HEAD_LEN));
      break;
    }
    OaMsgHeader h;
    memcpy(&h, pack + off, sizeof(h));
    const uint64_t msgLen = static_cast<uint64_t>(OA_MSG_HEAD_LEN) + h.mBodySize;
    if (left < msgLen) {
      ULOG(L_DEB2, LIBOAMA, "AlUtil", "not enougnt msg-len(bufflen:%d<msglen:%d)", static_cast<int>(left),
           static_cast<int>(msgLen));
      break;
    }
    fn(h, pack + off, static_cast<xui32>(msgLen));
    off += static_cast<xui32>(msgLen);
  }
  return done;
}

#endif  // ALUTIL_H
