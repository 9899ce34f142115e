// Reader of the [GENERAL] section of the OAM configuration file
// "$QZ_HOME/COMMON/config/OAM_CFG.ini", and the builder of that file's path
// that every reader of the file uses.
//
// Both functions run on the process's one thread (start-up of the OAM agent
// and of the OAM tables): their results live in static buffers that the next
// call overwrites, so a caller copies or uses a result at once. Nothing is
// cached: every call forms the path again (a change of QZ_HOME takes effect at
// the next call) and reads the file again.
//
// Logging: source name "OaIfIni", library bit LIBOAMA.
#ifndef OAIFINI_H
#define OAIFINI_H

#include "OaType.h"

// Name of the OAM configuration file in "$QZ_HOME/COMMON/config".
constexpr const char* OA_IF_INI_CFG_FILE = "OAM_CFG.ini";
// Size of the static path buffer: a path has at most 255 characters.
constexpr int OA_IF_INI_PATH_SIZE = 256;
// Size of the static value buffer: a value has at most 127 characters.
constexpr int OA_IF_INI_VALUE_SIZE = 128;

// Forms "%s/COMMON/config/OAM_CFG.ini" with the value of QZ_HOME in a static
// 256-byte buffer and stores its address in *pFileName.
// oaRtnSuccess; oaRtnInvalidParm (MIN "invalid parameter(pFileName=null)")
// for a null argument; oaRtnFail when QZ_HOME is not set or the path would
// exceed 255 characters (MIN line; *pFileName is not written).
// Logs "<BEGIN> oaIfIniGetCfgFileName()" and "<END> ..." (DEB1) and
// "cfg filename:%s" (DEB2).
OaRtn oaIfIniGetCfgFileName(char** pFileName);

// Reads the first value of key `pField` in section [GENERAL] of the file.
// Keys and the section name match without regard to case; key and value may
// be separated by blanks, tabs or '='; lines beginning with '#' are skipped and
// a value token beginning with '#' ends the values (so "#" itself is no value).
// On success *pRetValue points at a static 128-byte buffer holding the value
// (at most 127 characters), valid until the next call, and the result is
// oaRtnSuccess. oaRtnInvalidParm for a null argument ("invalid
// parameter(pField=null)", "invalid parameter(pRetValue=null)", MIN);
// oaRtnFail ("getStr fail", DEB2) when the path cannot be formed, or the file,
// section, key or value is missing, or the value is longer than 127
// characters; *pRetValue is then not written.
OaRtn oaIfIniGetGeneralValue(const char* pField, char** pRetValue);

#endif  // OAIFINI_H
