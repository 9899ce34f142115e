// Log opening and control: reads the block's section of the log-level INI
// file into the logger state (ULog.h), keeps the tail of the previous log in
// a history file, and applies or renders run-time log commands.
#ifndef ULOGCTL_H
#define ULOGCTL_H

#include "UType.h"

enum KeywordHolder { ULOG_LOGLEVEL = 0, ULOG_PROCMASK = 1 };

// One keyword of run-time commands: the bits it names and the mask it edits.
struct KeywordInfo {
  char name[40];
  xi32 id;
  KeywordHolder holder;
};

// The 40 keywords in the order uLogGet lists them, ended by an empty name.
extern KeywordInfo m_keyword[];

// Opens the log of block `blkName`, instance `instId`, from the INI file
// `pCfgFile` (NULL: $QZ_LOG_LEVEL, else "$QZ_HOME/COMMON/config/QZ_LOG_LEVEL.ini").
// `pDefTag` becomes the default record tag. Always 1.
xi32 uLogOpen(const char* blkName, int instId, const char* pCfgFile, const char* pDefTag);
// Like uLogOpen, but first appends a generated section when the file has none
// for the block and instance.
xi32 uLogOpen2(const char* blkName, int instId, const char* pCfgFile, const char* pDefTag);
// Sets the generated defaults and appends their section to the INI file.
// 1, or 0 when the file cannot be opened.
xi32 uMakeLogFile(const char* blkName, int instId, const char* pCfgFile, const char* pDefTag);

// Applies a command ("+DEB1 -LIBBK STK ...") to g_logLev and g_procMask.
// With `pErr` (at least 256 bytes) an unknown keyword stops the command with
// uFalse and its text in pErr.
Boolean uLogSet(const char* cmd, char* pErr);
// The same on caller-held masks; unknown keywords are skipped. Always 1.
xi32 uLogSet(const char* cmd, xui32* Level, xui32* Mask);
// Keyword text of two masks, in a static 1,024-byte buffer.
char* uLogGet(xui32 LogLev, xui32 LogMask);
void uLogGetInfo(xui32* logLev, xi32* logSize, xui32* procMask, char** destFile, char** destAddr, xi32* portNum);
// Writes the record "uLogClose"; nothing is closed. Always 1.
xi32 uLogClose();

// Row of m_keyword named `ptr` (case-insensitive), or NULL.
KeywordInfo* uLogFnGetKeywordInfo(const char* ptr);
// Appends the last 40,000 bytes of log file `pSFile` and a session line to
// "<pSFile>.history"; uFalse when the log file cannot be read.
Boolean uLogFnHistory(const char* pSFile);
// Splits a "destfile:" value into directory and file name (static buffer);
// for the directory-list form *pFile is NULL.
void uLogPathInfo(const char* pStr, char** pDir, char** pFile);

#endif  // ULOGCTL_H
