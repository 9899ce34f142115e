// Atomic operations on 32-bit and 64-bit words, shared by the spin lock,
// run-once, hash-table counters and anything else of the database client
// that is changed by several threads without a lock. All operations are
// sequentially consistent unless the name says otherwise.
#ifndef ACP_ATOMIC_H
#define ACP_ATOMIC_H

#include "acpTypes.h"

// Value after adding 1 / subtracting 1.
inline acp_sint32_t acpAtomicInc32(volatile void* aAddr) {
  return __atomic_add_fetch(static_cast<volatile acp_sint32_t*>(aAddr), 1, __ATOMIC_SEQ_CST);
}
inline acp_sint32_t acpAtomicDec32(volatile void* aAddr) {
  return __atomic_sub_fetch(static_cast<volatile acp_sint32_t*>(aAddr), 1, __ATOMIC_SEQ_CST);
}
inline acp_sint32_t acpAtomicGet32(const volatile void* aAddr) {
  return __atomic_load_n(static_cast<const volatile acp_sint32_t*>(aAddr), __ATOMIC_SEQ_CST);
}
// Stores aValue with release ordering: every write before it is visible to a
// thread that reads the value with acpAtomicGet32.
inline void acpAtomicSetRelease32(volatile void* aAddr, acp_sint32_t aValue) {
  __atomic_store_n(static_cast<volatile acp_sint32_t*>(aAddr), aValue, __ATOMIC_RELEASE);
}
// Stores aValue and returns the previous value.
inline acp_sint32_t acpAtomicSet32(volatile void* aAddr, acp_sint32_t aValue) {
  return __atomic_exchange_n(static_cast<volatile acp_sint32_t*>(aAddr), aValue, __ATOMIC_SEQ_CST);
}
// Stores aWith when the word holds aCmp; returns the value found.
inline acp_sint32_t acpAtomicCas32(volatile void* aAddr, acp_sint32_t aWith, acp_sint32_t aCmp) {
  acp_sint32_t sExpected = aCmp;
  __atomic_compare_exchange_n(static_cast<volatile acp_sint32_t*>(aAddr), &sExpected, aWith, false,
                              __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return sExpected;
}

inline acp_sint64_t acpAtomicInc64(volatile void* aAddr) {
  return __atomic_add_fetch(static_cast<volatile acp_sint64_t*>(aAddr), 1, __ATOMIC_SEQ_CST);
}
inline acp_sint64_t acpAtomicDec64(volatile void* aAddr) {
  return __atomic_sub_fetch(static_cast<volatile acp_sint64_t*>(aAddr), 1, __ATOMIC_SEQ_CST);
}
inline acp_sint64_t acpAtomicGet64(const volatile void* aAddr) {
  return __atomic_load_n(static_cast<const volatile acp_sint64_t*>(aAddr), __ATOMIC_SEQ_CST);
}

#endif  // ACP_ATOMIC_H
