// Pieces shared by the stand-ins that run on an event world (gssb, hamgr,
// icrd, trcb): the world of a stand-in that ends with its parent, the
// command loop on standard input and the forwarding of the TCP engine's
// callbacks to the stand-in's server class. Test equipment only.
#ifndef STANDIN_H
#define STANDIN_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "BkCTCP.h"
#include "BkWorld.h"

// The event world of a stand-in started by a test or a site script: the
// process gets SIGTERM when its parent goes, ignores SIGPIPE, and SIGTERM or
// SIGINT end the world's loop (so that the stand-in closes what it opened
// after bkWorldRun returns). The configuration store's keys come from
// storeKey (plsm's key, and the key after it; 0 or less: the default keys).
// A select world without the library's signal policy. Null when the parent
// is already gone or the world cannot be made.
BkWorld* standinWorld(int argc, char** argv, long storeKey);

// Reads commands from standard input on the world, one per line: each line
// goes to `command` and its answer is printed as one line on standard
// output. When `quit` holds after a command, the world's loop ends. At the
// end of the input reading stops and the process goes on serving. One loop
// per process; uFalse when the world refuses the descriptor.
Boolean standinReadCommands(BkWorld* world, std::function<std::string(const std::string&)> command,
                            std::function<bool()> quit);

// printf to standard output as one whole line, flushed at once, so that the
// test reading the pipe sees it as soon as it is said.
void standinSay(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Bytes as upper-case hexadecimal, two digits each.
std::string standinHex(const uint8_t* p, size_t n);
// Hexadecimal digits (either case, two per byte) to bytes in *out; false
// for an odd length or a character that is no digit.
bool standinUnhex(const std::string& h, std::string* out);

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
