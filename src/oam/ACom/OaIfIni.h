// Readers of the OAM configuration file "$QZ_HOME/COMMON/config/OAM_CFG.ini"
// (link type, OAM managers, management interface, other OAM managers, query
// servers and the [GENERAL] values) and the builder of the file's path that
// every reader uses.
//
// Syntax: sections and keys match without regard to case, values are taken
// as written; an entry line is its key and its values separated by blanks or
// tabs; a value token beginning with '#' ends the values; the first line of
// a section with the key counts. Numbers are read with atol (leading digits;
// no digits give 0); a port keeps its low 16 bits, a host id its low 8 bits.
// A block or host value longer than 63 characters refuses its entry (a cut
// host name would connect elsewhere) with "value too long(%s,%s,%d)" (MIN).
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

#include "OaIfType.h"
#include "OaType.h"
#include "UCfg.h"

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

// One "OAMC_INFO" entry: an OAM manager the agent links to, with the mask of
// the agent libraries it serves.
struct OaIfIniOamcInfo {
  OaIfBlkInfo mBlkInfo;
  OaIfHostInfo mHostInfo;
  xui32 mSysId;    // the system id read when the entry was read
  xui32 mMstMask;  // OR of the library bits below
};

// One "OMIF_INFO" or "OAMM_INFO" entry.
struct OaIfIniConnInfo {
  OaIfBlkInfo mBlkInfo;
  OaIfHostInfo mHostInfo;
  xui32 mSysId;
  xui8 mHostId;  // host id of the configuration store ("OAMM_INFO" only)
};

// Lists owning their entries (released with delete), in file order.
using OaIfIniOamcInfoList = GenPList<OaIfIniOamcInfo>;
using OaIfIniOamcInfoCons = GenPCons<OaIfIniOamcInfo>;
using OaIfIniOammInfoList = GenPList<OaIfIniConnInfo>;
using OaIfIniOammInfoCons = GenPCons<OaIfIniConnInfo>;

// Which query-server entry of "CSM_INFO" oaIfIniGetCsmInfo reads.
enum OaIfIniCsmType : xi32 {
  oaIfIniCsmTypeOama = 0,  // key "OAMA"
  oaIfIniCsmTypeOamm = 1,  // key "OAMM"
  oaIfIniCsmTypeMax = 2,
};

// Link type words of "IF_TYPE", in OaIfType order.
extern const char* const g_OaIfIniIfTypeStr[oaIfTypeMax];

// Library words of "OAMC_INFO" entries and their mask bits.
struct OaIfIniMstInfo {
  const char* mWord;
  xui32 mMask;
};
constexpr int OA_IF_INI_MST_NUM = 6;
extern const OaIfIniMstInfo g_OaIfIniMstInfo[OA_IF_INI_MST_NUM];

// The link type of "IF_TYPE" in "IF_INFO": its first value compared exactly
// (case-sensitive) with g_OaIfIniIfTypeStr. oaRtnSuccess with *pIfType
// written; oaRtnFail ("getStr fail", DEB2) for a missing file, section, key
// or an unknown word; oaRtnInvalidParm for null ("invalid
// parameter(pIfType=null)", MIN). *pIfType is written on success only.
OaRtn oaIfIniGetIfType(OaIfType* pIfType);

// Appends one entry per line "n block instance host port [library words]"
// of "OAMC_INFO", n = 0, 1, 2 ... up to the first n without a line. A line
// with fewer than 4 values or an over-long value is dropped and the scan
// goes on. The system id is read for every entry; when it cannot be read
// ("oaUtilGetSystemId() Fail.", MIN) the scan stops and the entries added so
// far stay. oaRtnSuccess when the list holds at least one entry afterwards
// (entries already in it count: nothing is cleared), else oaRtnFail;
// oaRtnInvalidParm for null ("invalid parameter(pInfoList=null)").
OaRtn oaIfIniGetOamcInfo(OaIfIniOamcInfoList* pInfoList);

// As oaIfIniGetOamcInfo for "OAMM_INFO" lines "n block instance host port
// hostid" (5 values at least; further values ignored).
OaRtn oaIfIniGetOammInfo(OaIfIniOammInfoList* pInfoList);

// Fills *pConnInfo from "OMIF instance host port" in "OMIF_INFO": block name
// "OMIF", then the values, then the system id. The record is not cleared and
// mHostId is not written. oaRtnSuccess with 3 values, short enough, and a
// readable system id; otherwise oaRtnFail with the fields read so far
// already written. oaRtnInvalidParm for null ("invalid
// parameter(pConnInfo=null)").
OaRtn oaIfIniGetOmifInfo(OaIfIniConnInfo* pConnInfo);

// Host and port of key "OAMM" (oaIfIniCsmTypeOamm) or "OAMA" (any other
// type) in "CSM_INFO". oaRtnSuccess with 2 values; otherwise oaRtnFail
// (fields read so far written); oaRtnInvalidParm for null ("invalid
// parameter(pHostInfo=null)").
OaRtn oaIfIniGetCsmInfo(OaIfIniCsmType type, OaIfHostInfo* pHostInfo);

// Mask bit of a library word (exact, case-sensitive); 0 for any other word
// and for null.
xui32 oaIfIniGetMstMask(const char* word);

// A new list with the values of `key` in `section`, owned by the caller
// (delete). oaRtnSuccess; oaRtnFail with *values set to null when the path
// cannot be formed or the file, section or key is missing ("getStr
// fail(%s,%s)", DEB2); oaRtnInvalidParm for a null argument.
OaRtn oaIfIniGetStrList(const char* section, const char* key, UCfgStrList** values);

#endif  // OAIFINI_H
