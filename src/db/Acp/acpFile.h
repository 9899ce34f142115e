// Raw files of the database client: file copy, advisory whole-file locks and
// file status. Paths follow the rule of acpPath.h (null is "", cut at 4096
// bytes). Every call returns 0 or the errno of the failing system call.
#ifndef ACP_FILE_H
#define ACP_FILE_H

#include "acpTypes.h"

struct acp_file_t {
  acp_sint32_t mHandle;  // file descriptor
};

enum acp_filetype_t {
  ACP_FILE_UNK = 0,
  ACP_FILE_REG = 1,
  ACP_FILE_DIR = 2,
  ACP_FILE_CHR = 3,
  ACP_FILE_BLK = 4,
  ACP_FILE_FIFO = 5,
  ACP_FILE_LNK = 6,
  ACP_FILE_SOCK = 7
};

struct acp_stat_t {
  acp_sint32_t mPermission;  // mode & 0777
  acp_filetype_t mType;
  acp_offset_t mSize;        // bytes
  acp_time_t mAccessTime;    // microseconds (whole seconds x 1,000,000)
  acp_time_t mModifyTime;
  acp_time_t mChangeTime;
};

// Copies aOldPath to aNewPath with the old file's permission bits, in blocks
// of 65536 bytes. aOverwrite ACP_TRUE truncates an existing target; otherwise
// an existing target fails with 17 (EEXIST) and is left unchanged.
acp_rc_t acpFileCopy(const acp_char_t* aOldPath, const acp_char_t* aNewPath, acp_bool_t aOverwrite);
// Exclusive advisory lock of the whole file (fcntl record lock), waiting;
// interrupted waits are repeated. Locks belong to the process: threads of
// one process share them, another process is excluded.
acp_rc_t acpFileLock(acp_file_t* aFile);
// As acpFileLock without waiting: 16 (EBUSY) when another process holds it.
acp_rc_t acpFileTryLock(acp_file_t* aFile);
acp_rc_t acpFileUnlock(acp_file_t* aFile);
// Status of an open file. A file of size 0 on a device asks the device for
// its size (block-device size request); a device that cannot answer (a
// terminal, /dev/null) makes the call fail with that request's errno.
acp_rc_t acpFileStat(acp_file_t* aFile, acp_stat_t* aStat);
// Status of a path: stat with aTraverseLink ACP_TRUE, lstat otherwise. 14
// (EFAULT) for a null path; devices as acpFileStat (the path is opened
// read-only for the size request and closed again).
acp_rc_t acpFileStatAtPath(const acp_char_t* aPath, acp_stat_t* aStat, acp_bool_t aTraverseLink);

#endif  // ACP_FILE_H
