// A byte stream from the replication server on the replication client's
// link: the client's own engine entity (24-byte heads, the length from
// gssMsgHeadHandle) cuts the stream and hands each message to the client's
// read callback, which logs it (when the cut rule turns the levels on);
// each message is then walked record by record and printed, as the server
// side reads the messages of the format. The cut rule comes first
// (FuzzStream.h), the rest is the stream.
//
// The client is built without a configuration store (it needs one only to
// connect, which it never does here): its store keys are set to ones no
// store uses, so that no other process's store is ever opened.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "FuzzStream.h"
#include "FuzzTargets.h"
#include "FuzzWorld.h"
#include "GssEntity.h"
#include "GssMsg.h"

namespace {

// Records a message can hold at most: 8-byte records after the head.
constexpr xui32 kMaxRecords = (GSS_MSG_MAX - GSS_MSG_HEAD_LEN) / 8;

struct Client {
  GssEntity* mEntity = nullptr;
  BkCTCPHandleRead mClientRead = nullptr;  // the client's own read callback
  GssMsg* mMsg = new GssMsg();
};

Client* g_client = nullptr;

void sFail(const char* what) {
  fprintf(stderr, "gss_msg: %s\n", what);
  abort();
}

// One message as the engine delivers it.
void sRead(BkCTCPEntity* entity, BkCTCPConn* conn, char* buff, unsigned int len) {
  g_client->mClientRead(entity, conn, buff, len);
  GssMsgHead head;
  if (len < sizeof(head)) sFail("a message shorter than its head");
  memcpy(&head, buff, sizeof(head));
  if (head.mSize != len || len > GSS_MSG_MAX) sFail("a message whose length is not its head's size");
  GssMsg* m = g_client->mMsg;
  memcpy(m->u.value, buff, len);
  void* rec = nullptr;
  xui32 n = 0;
  while (m->mGetNextInfo(&rec) == uTrue) {
    const char* at = static_cast<const char*>(rec);
    if (at < m->u.value + GSS_MSG_HEAD_LEN || at >= m->u.value + len) sFail("a record outside its message");
    (void)gssMsgInfo2Str(head.mMsgId, rec);
    if (++n > kMaxRecords) sFail("the walk does not end");
  }
  (void)m->mPrintInfo(uFalse, nullptr, 0);
  // A buffer of its exact size: a print past it is reported.
  constexpr xui32 kSmall = 100;
  std::unique_ptr<char[]> small(new char[kSmall]);
  (void)m->mPrintInfo(uFalse, small.get(), kSmall);
  if (strnlen(small.get(), kSmall) == kSmall) sFail("a print without its terminator");
}

void sOnConn(BkCTCPConn* conn, void* arg) {
  // The client owns the connection as it owns the one it requests.
  (void)bkCTCPConnSetUserPtr(conn, arg);
}

Client* sClient() {
  if (g_client != nullptr) return g_client;
  fuzzNoStore();
  g_client = new Client();
  g_client->mEntity = new GssEntity(fuzzWorld());
  BkCTCPEntity* e = g_client->mEntity->mCTCPEntity;
  if (e == nullptr || e->mHandleRead == nullptr) sFail("no replication link");
  g_client->mClientRead = e->mHandleRead;
  e->mHandleRead = sRead;
  return g_client;
}

}  // namespace

int fuzzOne_gss_msg(const uint8_t* data, size_t size) {
  FuzzStreamCuts cuts;
  if (!fuzzStreamCuts(&data, &size, &cuts)) return 0;
  Client* c = sClient();
  (void)fuzzStreamFeed(c->mEntity->mCTCPEntity, bkCTCPChoiceClient, data, size, cuts, sOnConn, c->mEntity);
  return 0;
}
