// Entry points of the fuzz targets. Each takes the bytes exactly as a peer
// would deliver them to the decoder it drives, returns 0, and keeps nothing
// of them: whatever one input leaves behind (messages, transactions,
// documents) is released before it returns, so inputs never depend on
// each other. Process-wide set-up (message factory, stack, world, pools)
// is made on the first call and kept.
//
// Each is called from two places: the libFuzzer entry (FuzzEntry.cpp, one
// executable per target, built by scripts/fuzz with clang) and the corpus
// replay test (FuzzReplayTest.cpp), which feeds every file of
// fuzz/corpus/<name>/ through the same function in the sanitizer build.
#ifndef FUZZTARGETS_H
#define FUZZTARGETS_H

#include <cstddef>
#include <cstdint>

// SIP text: decode, every typed read (and a write back of what it read),
// raw reads, the buffer form and its recovery, encoding.
int fuzzOne_sip_msg(const uint8_t* data, size_t size);
// SIP text pushed into a relay-mode stack with every request check on;
// requests that reach the application are answered.
int fuzzOne_sip_push(const uint8_t* data, size_t size);
// An IPC message (24-byte head in network order and body) read on a relay
// link of an application entity, logging at every level.
int fuzzOne_ipc_read(const uint8_t* data, size_t size);
// Database protocol blocks (16-byte header and payload each, end to end)
// read operation by operation as the client reads a message.
int fuzzOne_cmp_block(const uint8_t* data, size_t size);
// An OAM pack from a manager: the pack walk with its printers and the
// request bodies of each library.
int fuzzOne_oam_pack(const uint8_t* data, size_t size);
// An IMS header value: first byte the PDU (0-7), the rest the value;
// decode, encode and print.
int fuzzOne_bcm_abnf(const uint8_t* data, size_t size);
// A multipart body: first line the boundary, the rest the body; decode
// and encode back.
int fuzzOne_mime_body(const uint8_t* data, size_t size);
// One load-distributor link frame (24-byte head and body) as the link
// engine hands it to the client.
int fuzzOne_sldc_frame(const uint8_t* data, size_t size);
// A reginfo document as a NOTIFY body carries it.
int fuzzOne_regevt_doc(const uint8_t* data, size_t size);
// SIP text decoded, then every getter the framework and the application
// read a received message with, the session readers and the charging fill.
int fuzzOne_sip_getters(const uint8_t* data, size_t size);
// An IPC message of any application id (first byte: the handler table, or
// the id as it stands) dispatched through the process's registered handlers
// on the process frame, with the contexts the handlers look up.
int fuzzOne_ipc_app(const uint8_t* data, size_t size);

// A byte stream through the TCP engine's receive path: first byte the
// framing (TPKT, the IPC, load-distributor and replication heads, raw),
// then the cut rule of FuzzStream.h, then the stream.
int fuzzOne_ctcp_stream(const uint8_t* data, size_t size);
// One datagram to the UDP endpoint of a SIP stack with its own sockets.
int fuzzOne_udp_dgram(const uint8_t* data, size_t size);
// A stream on a connection the OAM TCP link accepted (cut rule, stream):
// the first frames register the peer, later ones reach the manager.
int fuzzOne_oam_tcp_first(const uint8_t* data, size_t size);
// A stream from the replication server on the replication client's link
// (cut rule, stream); each message is also walked and printed.
int fuzzOne_gss_msg(const uint8_t* data, size_t size);
// A datagram to the network log collector: first byte the receive
// buffer's size, the rest the datagram.
int fuzzOne_ulog_net(const uint8_t* data, size_t size);
// A stream from the HA manager on the process's HA client (the state of
// the input's contexts and of its bindings, cut rule, stream): the events
// of its NOTIFY messages reach the process's HA event handler on the
// application's frame.
int fuzzOne_ha_msg(const uint8_t* data, size_t size);

#endif  // FUZZTARGETS_H
