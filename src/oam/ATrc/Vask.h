// The VASK call-trace library: a platform shared library (libvask.so) that
// receives one report per traced message. The process declares the two
// entry points it calls and links the library dynamically; whichever
// libvask.so the loader finds first serves the calls.
//
// Neither result is read by the agent. Called on the process's one thread.
#ifndef VASK_H
#define VASK_H

#include <sys/time.h>

extern "C" {

// Start of the library; the agent passes (8750, 0) once per set-up.
int ntrace_init(int a, int b);

// One traced message: the job (the call's AS_TRC_CALL_ID::mask), the time of
// day just before the call, the protocol (trace_protocol), source and
// destination texts, the direction (trace_dir), and the brief and detail
// texts with their lengths in characters, NUL not counted.
int ntrace_trace(unsigned int job, struct timeval* when, int protocol, const char* src, const char* dst, int dir,
                 const char* brief, int briefLen, const char* detail, int detailLen);
}

#endif  // VASK_H
