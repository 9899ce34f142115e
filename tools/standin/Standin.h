// Pieces shared by the stand-ins that run on an event world (gssb, hamgr):
// the command loop on standard input and the forwarding of the TCP
// engine's callbacks to the stand-in's server class. Test equipment only.
#ifndef STANDIN_H
#define STANDIN_H

#include <functional>
#include <string>

#include "BkCTCP.h"
#include "BkWorld.h"

// Reads commands from standard input on the world, one per line: each line
// goes to `command` and its answer is printed as one line on standard
// output. When `quit` holds after a command, the world's loop ends. At the
// end of the input reading stops and the process goes on serving. One loop
// per process; uFalse when the world refuses the descriptor.
Boolean standinReadCommands(BkWorld* world, std::function<std::string(const std::string&)> command,
                            std::function<bool()> quit);

// Engine callbacks that hand a link's frames and events to the server whose
// address is the engine's user pointer (its mOnRead and mOnEvent).
template <class Server>
Server* standinServerOf(BkCTCPEntity* entity) {
  void* p = nullptr;
  bkCTCPGetUserPtr(entity, &p);
  return static_cast<Server*>(p);
}

template <class Server>
void standinOnRead(BkCTCPEntity* entity, BkCTCPConn* conn, char* buff, unsigned int len) {
  Server* s = standinServerOf<Server>(entity);
  if (s != nullptr) s->mOnRead(conn, buff, len);
}

template <class Server>
void standinOnEvent(BkCTCPEntity* entity, BkCTCPConn* conn, BkCTCPState state) {
  Server* s = standinServerOf<Server>(entity);
  if (s != nullptr) s->mOnEvent(conn, state);
}

#endif  // STANDIN_H
