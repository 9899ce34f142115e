// A private System V segment for the shared-memory benchmarks: removed at
// once, so it goes away with its last mapping whatever happens.
#ifndef GENSHMBENCHSEG_H
#define GENSHMBENCHSEG_H

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstddef>

struct Seg {
  explicit Seg(size_t size) {
    int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return;
    void* p = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr);
    if (p != reinterpret_cast<void*>(-1)) mAddr = static_cast<char*>(p);
  }
  ~Seg() {
    if (mAddr != nullptr) shmdt(mAddr);
  }
  Seg(const Seg&) = delete;
  Seg& operator=(const Seg&) = delete;
  char* mAddr = nullptr;
};

#endif  // GENSHMBENCHSEG_H
