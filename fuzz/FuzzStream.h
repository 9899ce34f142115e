// A byte stream handed to a TCP engine entity as a peer's socket hands it
// over: one end of a connected Unix-domain stream pair is pushed into the
// entity as a connection of the given choice (its event callback sees it
// CONNECTED, as on an accept or a connect), the stream goes into the other
// end piece by piece, and after each piece the engine's read handler runs,
// as the world runs it on readiness, until the socket holds nothing more or
// the connection has ended. At the end the peer closes: the handler meets
// the end of the stream and the connection ends (CLOSE) unless it ended
// before. A connection that outlives its peer's close, or a handler that
// leaves readable bytes unread, stops the target.
//
// The cut rule comes first in a target's input: one byte whose bit 7 turns
// every log level on while the stream is fed (the records are formatted and
// written nowhere) and whose other bits give n (modulo 9), then n bytes,
// each a piece length minus one, used in turn over and over for the first
// 64 pieces (the rest of the stream follows in one); n 0 writes the stream
// in one piece. One rule byte 0 after n 1 gives the stream's first 64
// bytes one at a time.
#ifndef FUZZSTREAM_H
#define FUZZSTREAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "BkCTCP.h"

struct FuzzStreamCuts {
  std::vector<uint32_t> mPieces;  // empty: the stream in one piece
  bool mLogAll = false;           // every level on while feeding
};

// Takes the cut rule off the front of data; false when the input is too
// short to hold it.
bool fuzzStreamCuts(const uint8_t** data, size_t* size, FuzzStreamCuts* cuts);

// Called right after the connection is made, before any byte is written
// (the place where an owner would set the connection's user pointer).
typedef void (*FuzzStreamOnConn)(BkCTCPConn* conn, void* arg);

// Feeds the stream to a new connection of entity (choice: how it was made,
// bkCTCPChoiceGClient for an accepted one, bkCTCPChoiceClient for an
// outgoing one). Returns true when the connection ended before the peer
// closed (a refused head ended it), false when the peer's close ended it.
bool fuzzStreamFeed(BkCTCPEntity* entity, BkCTCPChoice choice, const uint8_t* stream, size_t size,
                    const FuzzStreamCuts& cuts, FuzzStreamOnConn onConn = nullptr, void* arg = nullptr);

#endif  // FUZZSTREAM_H
