// Load-distributor link frames as the link engine hands them to the client:
// the bytes are framed as the engine frames them (24-byte head whose mLen,
// in host order, counts the body; several frames may follow each other,
// a body above the engine's limit ends the link), and each whole frame goes
// to the client's receive step with its trace at DEB3 (formatted, written
// nowhere). The client's message handler does what the framework's does
// with a received SIP text: reads it whole and ends it with a NUL (the
// frame's buffer holds one spare byte for that).
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "FuzzTargets.h"
#include "FuzzWorld.h"
#include "SldcEntity.h"

namespace {

void sMsg(SldcEntity*, SldMsg* msg, void*) {
  if (sldRawInt(msg->mHead.mMsgType) != sldMsgTypeInSIPMsg) return;
  SldInSIPMsg& in = msg->u.mInMsg;
  volatile unsigned char sum = 0;
  for (xui32 i = 0; i < in.mSIPMsgLen; ++i) sum = static_cast<unsigned char>(sum + in.mSIPMsg[i]);
  if (in.mSIPMsgLen < SLD_MAX_SIP_MSG_LEN) in.mSIPMsg[in.mSIPMsgLen] = '\0';
}

void sEvent(SldcEntity*, SldcEventType, void*) {}

// The client of a SIP function process, built but never connected: the
// receive step needs no link (frames arrive as on the hub link).
SldcEntity* sClient() {
  static SldcEntity* s = nullptr;
  if (s != nullptr) return s;
  SldcInitInfo info;
  memset(&info, 0, sizeof(info));
  info.mWorld = fuzzWorld();
  info.mType = sldPrcTypeSIPFS;
  info.mIMSEntType = sldIMSEntityPCSCF;
  strcpy(info.mMyBlk.mBlkName, "TORQ");
  strcpy(info.mSIPLD.mBlkName, "GAXL");
  info.mMsgHandler = sMsg;
  info.mEventHandler = sEvent;
  s = new SldcEntity(&info);
  return s;
}

}  // namespace

int fuzzOne_sldc_frame(const uint8_t* data, size_t size) {
  SldcEntity* c = sClient();
  const xui32 lev = g_logLev;
  g_logLev = 0xFFFFFF00u;  // every level, no destination
  size_t off = 0;
  while (size - off >= SLD_HEAD_LEN) {
    xui32 body = 0;
    memcpy(&body, data + off + offsetof(SldMsgHeader, mLen), sizeof(body));
    if (body > SLD_MAX_BODY_LEN || body > size - off - SLD_HEAD_LEN) break;  // the engine refuses or waits
    const xui32 len = SLD_HEAD_LEN + body;
    std::unique_ptr<char[]> frame(new char[len + 1]);
    memcpy(frame.get(), data + off, len);
    c->mRecv(c->mConn, frame.get(), len);
    off += len;
  }
  g_logLev = lev;
  return 0;
}
