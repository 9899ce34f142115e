// File copy, advisory locks and file status.
#include "acpFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "acpErrno.h"
#include "acpMem.h"
#include "acpPath.h"

namespace {

// Size of the one heap buffer used per copy; each read asks for at most this many bytes.
constexpr acp_size_t COPY_BLOCK_SIZE = 65536;
// BLKGETSIZE reports a device's size in 512-byte sectors.
constexpr acp_offset_t SECTOR_SIZE = 512;


// Copies everything from aFrom to aTo, repeating partial writes.
acp_rc_t acpFileCopyInternal(acp_sint32_t aFrom, acp_sint32_t aTo) {
  void* sMem = nullptr;
  acp_rc_t sRC = acpMemAlloc(&sMem, COPY_BLOCK_SIZE);
  if (sRC != ACP_RC_SUCCESS) return sRC;
  acp_char_t* sBuf = static_cast<acp_char_t*>(sMem);
  for (;;) {
    // An interrupted read is repeated. Any other failure ends the copy with its errno, and a read
    // of 0 means the end of the input.
    const ssize_t sRead = read(aFrom, sBuf, COPY_BLOCK_SIZE);
    if (sRead < 0) {
      if (errno == EINTR) continue;
      sRC = acpLastErrno();
      break;
    }
    if (sRead == 0) break;
    ssize_t sDone = 0;
    // write may take fewer bytes than offered, so the rest of the same block is written until all
    // sRead bytes are out. For example, 65536 bytes read and 40000 written leaves 25536 for the
    // next write.
    while (sDone < sRead) {
      const ssize_t sWritten = write(aTo, sBuf + sDone, static_cast<size_t>(sRead - sDone));
      if (sWritten < 0) {
        if (errno == EINTR) continue;
        sRC = acpLastErrno();
        break;
      }
      sDone += sWritten;
    }
    // Carries an inner write failure out of the read loop, so the buffer is still freed below.
    if (sRC != ACP_RC_SUCCESS) break;
  }
  acpMemFree(sMem);
  return sRC;
}

acp_filetype_t sTypeOf(mode_t aMode) {
  if (S_ISREG(aMode)) return ACP_FILE_REG;
  if (S_ISDIR(aMode)) return ACP_FILE_DIR;
  if (S_ISCHR(aMode)) return ACP_FILE_CHR;
  if (S_ISBLK(aMode)) return ACP_FILE_BLK;
  if (S_ISFIFO(aMode)) return ACP_FILE_FIFO;
  if (S_ISLNK(aMode)) return ACP_FILE_LNK;
  if (S_ISSOCK(aMode)) return ACP_FILE_SOCK;
  return ACP_FILE_UNK;
}

void sFillStat(const struct stat& aSt, acp_stat_t* aStat) {
  // Only the nine rwx bits are kept; the setuid, setgid and sticky bits are dropped.
  aStat->mPermission = static_cast<acp_sint32_t>(aSt.st_mode & 0777);
  aStat->mType = sTypeOf(aSt.st_mode);
  aStat->mSize = aSt.st_size;
  // Whole seconds become microseconds; for example, st_mtime 10 gives 10,000,000.
  aStat->mAccessTime = static_cast<acp_time_t>(aSt.st_atime) * 1000000;
  aStat->mModifyTime = static_cast<acp_time_t>(aSt.st_mtime) * 1000000;
  aStat->mChangeTime = static_cast<acp_time_t>(aSt.st_ctime) * 1000000;
}

acp_rc_t sDeviceSize(acp_sint32_t aFd, acp_offset_t* aSize) {
  unsigned long sSectors = 0;
  if (ioctl(aFd, BLKGETSIZE, &sSectors) != 0) {
    return acpLastErrno();
  }
  *aSize = static_cast<acp_offset_t>(sSectors) * SECTOR_SIZE;
  return ACP_RC_SUCCESS;
}

acp_rc_t sLockOp(acp_file_t* aFile, short aType, int aCommand) {
  struct flock sLock = {};
  sLock.l_type = aType;
  sLock.l_whence = SEEK_SET;
  // l_start 0 and l_len 0 from SEEK_SET cover the whole file, including bytes later written past
  // its current end.
  sLock.l_start = 0;
  sLock.l_len = 0;
  // Retried only on EINTR, so a waiting lock that a signal interrupts goes back to waiting.
  while (fcntl(aFile->mHandle, aCommand, &sLock) != 0) {
    if (errno != EINTR) return acpLastErrno();
  }
  return ACP_RC_SUCCESS;
}

}  // namespace

acp_rc_t acpFileCopy(const acp_char_t* aOldPath, const acp_char_t* aNewPath, acp_bool_t aOverwrite) {
  acp_path_pool_t sPool;
  acpPathPoolInit(&sPool);
  const acp_char_t* sOld = nullptr;
  const acp_char_t* sNew = nullptr;
  acp_rc_t sRC = acpPathPoolGetPath(&sPool, aOldPath, &sOld);
  // The second path is converted only if the first succeeded. Both stay in sPool until
  // acpPathPoolFinal.
  if (sRC == ACP_RC_SUCCESS) sRC = acpPathPoolGetPath(&sPool, aNewPath, &sNew);
  if (sRC != ACP_RC_SUCCESS) {
    acpPathPoolFinal(&sPool);
    return sRC;
  }
  const int sFrom = open(sOld, O_RDONLY | O_CLOEXEC);
  if (sFrom < 0) {
    sRC = acpLastErrno();
    acpPathPoolFinal(&sPool);
    return sRC;
  }
  struct stat sSt;
  // The source's mode is read so the new file gets the same permission bits.
  if (fstat(sFrom, &sSt) != 0) {
    sRC = acpLastErrno();
    close(sFrom);
    acpPathPoolFinal(&sPool);
    return sRC;
  }
  // O_EXCL makes an existing target fail with EEXIST rather than be changed. O_TRUNC empties the
  // target before the copy.
  const int sFlags = O_WRONLY | O_CREAT | O_CLOEXEC | (aOverwrite == ACP_TRUE ? O_TRUNC : O_EXCL);
  const int sTo = open(sNew, sFlags, sSt.st_mode & 07777);
  if (sTo < 0) {
    sRC = acpLastErrno();
  } else {
    sRC = acpFileCopyInternal(sFrom, sTo);
    // A close failure is reported only when the copy itself succeeded, so the first error is the
    // one returned.
    if (close(sTo) != 0 && sRC == ACP_RC_SUCCESS) sRC = acpLastErrno();
  }
  close(sFrom);
  acpPathPoolFinal(&sPool);
  return sRC;
}

acp_rc_t acpFileLock(acp_file_t* aFile) { return sLockOp(aFile, F_WRLCK, F_SETLKW); }

acp_rc_t acpFileTryLock(acp_file_t* aFile) {
  const acp_rc_t sRC = sLockOp(aFile, F_WRLCK, F_SETLK);
  // When the lock is held elsewhere, F_SETLK fails with EACCES or EAGAIN depending on the system;
  // both become EBUSY.
  return sRC == EACCES || sRC == EAGAIN ? ACP_RC_EBUSY : sRC;
}

acp_rc_t acpFileUnlock(acp_file_t* aFile) { return sLockOp(aFile, F_UNLCK, F_SETLKW); }

acp_rc_t acpFileStat(acp_file_t* aFile, acp_stat_t* aStat) {
  struct stat sSt;
  if (fstat(aFile->mHandle, &sSt) != 0) {
    return acpLastErrno();
  }
  sFillStat(sSt, aStat);
  // A device file reports size 0 but has a device number, so its size is asked of the device
  // instead.
  if (sSt.st_size == 0 && sSt.st_rdev != 0) {
    return sDeviceSize(aFile->mHandle, &aStat->mSize);
  }
  return ACP_RC_SUCCESS;
}

acp_rc_t acpFileStatAtPath(const acp_char_t* aPath, acp_stat_t* aStat, acp_bool_t aTraverseLink) {
  if (aPath == nullptr) {
    return ACP_RC_EFAULT;
  }
  acp_path_pool_t sPool;
  acpPathPoolInit(&sPool);
  const acp_char_t* sPath = nullptr;
  acp_rc_t sRC = acpPathPoolGetPath(&sPool, aPath, &sPath);
  struct stat sSt;
  if (sRC == ACP_RC_SUCCESS) {
    const int sResult = aTraverseLink == ACP_TRUE ? stat(sPath, &sSt) : lstat(sPath, &sSt);
    sRC = sResult == 0 ? ACP_RC_SUCCESS : acpLastErrno();
  }
  if (sRC == ACP_RC_SUCCESS) {
    sFillStat(sSt, aStat);
    if (sSt.st_size == 0 && sSt.st_rdev != 0) {
      // O_NONBLOCK keeps the open from waiting on the device. O_NOCTTY keeps a terminal from
      // becoming the controlling terminal.
      const int sFd = open(sPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
      if (sFd < 0) {
        sRC = acpLastErrno();
      } else {
        // aStat is already filled when this fails; only mSize stays at the 0 taken from st_size.
        sRC = sDeviceSize(sFd, &aStat->mSize);
        close(sFd);
      }
    }
  }
  acpPathPoolFinal(&sPool);
  return sRC;
}
