// Pieces shared by the stand-ins that run on an event world (gssb, hamgr,
// icrd, trcb, dbha, dbrm): the world of a stand-in that ends with its parent,
// the command loop on standard input, the main() of a stand-in block on the
// IPC library, and the forwarding of the TCP engine's callbacks to the
// stand-in's server class. Test equipment only.
#ifndef STANDIN_H
#define STANDIN_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BkCTCP.h"
#include "BkWorld.h"
#include "IpcEntity.h"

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
// test reading the pipe sees it as soon as it is said (unless held).
void standinSay(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// While held, standinSay keeps its lines; released, it prints the kept ones
// in order. A block holds what it says until its ready line is out, which
// must be its first line.
void standinHoldLines(bool hold);
// Bytes as upper-case hexadecimal, two digits each.
std::string standinHex(const uint8_t* p, size_t n);
// Hexadecimal digits (either case, two per byte) to bytes in *out; false
// for an odd length or a character that is no digit.
bool standinUnhex(const std::string& h, std::string* out);

// A stand-in block on the IPC library: what its main() does besides its own
// messages and commands.
struct StandinBlock {
  const char* mName;        // program name in its lines, e.g. "dbha"
  const char* mDefaultBlk;  // block name without -b, e.g. "DBHA"
  const char* mMoreOpts;    // option letters of its own, each taking an argument ("" for none)
  const char* mMoreUsage;   // their part of the usage line
  // Each of its own options; false: usage.
  std::function<bool(int opt, const char* arg)> mOnOpt;
  // After the options: false when a required one is missing (usage).
  std::function<bool()> mOptsDone;
  // Every application message (the entity has no handler rows).
  IpcMsgHandleFn mOnMsg;
  // Once the entity exists, before the ready line (more monitors); false
  // ends the program with status 1.
  std::function<bool(IpcEntity*)> mOnStart;
  // One command line split at blanks (never empty); its answer. "ping"
  // and "quit" are answered before it.
  std::function<std::string(const std::vector<std::string>& words)> mCommand;
};

// Whether peers can reach the block of this entity now: its start-up is
// complete, the link to every relay channel is authenticated, and the
// manager's record of the block (when the segment has one) shows every
// channel connected. Completion alone is not enough: a confirmed report of
// a relay link that was still authenticating completes the entity, and
// until the manager has recorded the block on a channel, the relay drops
// what is sent to it there.
bool standinReachable(IpcEntity* e);

// Takes -b BLOCK, -i INSTANCE (0..253) and -k STORE_KEY with the block's own
// options, makes the world and the block's entity (into *entity), reads
// commands and serves until the end, then terminates the entity. Once peers
// can reach the block (standinReachable, checked every 100 ms) it says
// "<name> ready ipc=BLOCK/INSTANCE pid=PID" as its first line, followed by
// what it said meanwhile; a block never reached never says it. main's exit status: 0, 2 for bad options (usage on standard
// error), 1 when something could not be made (a "<name> error ..." line
// says what). Commands: "ping" answers "ok", "quit" answers "ok" and ends,
// an empty line "err empty", others go to mCommand.
int standinBlockMain(int argc, char** argv, const StandinBlock& block, IpcEntity** entity);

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
