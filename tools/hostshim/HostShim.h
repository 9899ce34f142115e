// What the preload library libhostshim.so does to a process, shared by the
// library and by the tests that play a host's process without it: the
// environment that marks a process of a played host, and how that host's
// System V keys are moved.
#ifndef HOSTSHIM_H
#define HOSTSHIM_H

#include <sys/ipc.h>
#include <sys/types.h>

#include <cstdlib>

// The host name the process is told (gethostname, uname).
constexpr const char* HOSTSHIM_ENV_NAME = "TORQ_HOST_NAME";
// The host's key mask, hexadecimal: every System V key but IPC_PRIVATE is
// XORed with it, so the host's segments and semaphore sets sit under keys
// of their own while its processes ask for the keys they were given.
constexpr const char* HOSTSHIM_ENV_KEYS = "TORQ_HOST_KEYS";

// The key a process of the host with this mask really uses for key.
inline key_t hostShimKey(key_t key, unsigned mask) {
  if (key == IPC_PRIVATE) return key;
  const key_t moved = static_cast<key_t>(static_cast<unsigned>(key) ^ mask);
  // A mask never makes a named key private: such a key keeps its own.
  return moved == IPC_PRIVATE ? key : moved;
}

// The mask a host played from process seed gets (scripts/ns --or-preload
// makes it from its own pid the same way): bits 16 to 29, apart from the
// low bits in which the keys of one site differ, and bit 30, so that no
// mask is 0.
inline unsigned hostShimMaskOf(unsigned seed) { return 0x40000000u | ((seed & 0x3FFFu) << 16); }

// The mask of a "TORQ_HOST_KEYS" value; false when it is none (absent,
// empty, not hexadecimal, or 0).
inline bool hostShimMask(const char* text, unsigned* mask) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const unsigned long v = strtoul(text, &end, 16);
  if (*end != '\0' || v == 0 || v > 0xFFFFFFFFul) return false;
  *mask = static_cast<unsigned>(v);
  return true;
}

#endif  // HOSTSHIM_H
