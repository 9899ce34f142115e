// The stand-in's IPC mode: the server side of the shared-memory channels
// that the client's IPC link uses (README.md, "IPC mode").
//
// One segment of 65552 bytes per channel (records of 16 bytes, the ticket
// at offset 4, then two 32768-byte buffers per channel) and one set of six
// semaphores per channel, under the keys of the options; both are removed
// by ipcStop. Every connection on the IPC socket file gets a thread that
// answers "IPC_HELLO", waits for "IPC_READY" and then serves the channel's
// blocks through the same handling as the socket transports (consume) until
// the client closes, shuts down or dies.
#ifndef DBSRV_IPC_H
#define DBSRV_IPC_H

namespace dbsrv {

// Makes the segment and the sets (false, with errno, when a key is taken
// or the system refuses).
bool ipcStart();
// Serves a connection accepted on the IPC socket file on its own thread;
// aId names it in the log.
void ipcAccept(int aFd, int aId);
// Posts the tokens that the withhold fault held back.
void ipcResume();
// Removes the sets (which wakes every waiting channel thread), ends the
// handshakes in progress, joins the threads and removes the segment.
void ipcStop();

}  // namespace dbsrv

#endif  // DBSRV_IPC_H
