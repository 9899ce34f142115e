/*
 * Builds the configuration path from QZ_HOME and reads single [GENERAL] values through uCfgGetStr.
 * Both results are handed out as pointers into static buffers of this file. oaIfIniGetGeneralValue
 * calls oaIfIniGetCfgFileName on every read, so each call can overwrite the path buffer, and a
 * successful read overwrites the value buffer.
 */
#include "OaIfIni.h"

#include <cstdio>
#include <cstdlib>

#include "UCfg.h"

namespace {

const char kSrc[] = "OaIfIni";

char sCfgFileName[OA_IF_INI_PATH_SIZE];
char sGeneralValue[OA_IF_INI_VALUE_SIZE];

}  // namespace

OaRtn oaIfIniGetCfgFileName(char** pFileName) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> %s()", "oaIfIniGetCfgFileName");
  if (pFileName == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pFileName=null)");
    return oaRtnInvalidParm;
  }
  // Without QZ_HOME there is no file to name: the read must fail rather than
  // look for the file relative to wherever the process happens to run.
  const char* home = getenv("QZ_HOME");
  if (home == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "QZ_HOME is not set");
    return oaRtnFail;
  }
  char path[OA_IF_INI_PATH_SIZE];
  // snprintf returns the full length it wanted. "/COMMON/config/" and "OAM_CFG.ini" add 26
  // characters, so a QZ_HOME of 229 characters gives 255 and fits, while one of 230 gives 256 and
  // fails.
  int n = snprintf(path, sizeof(path), "%s/COMMON/config/%s", home, OA_IF_INI_CFG_FILE);
  if (n < 0 || n >= OA_IF_INI_PATH_SIZE) {
    ULOG(L_MIN, LIBOAMA, kSrc, "cfg filename too long(%d>%d)", n, OA_IF_INI_PATH_SIZE - 1);
    return oaRtnFail;
  }
  // Written only after the length check, so a failed build leaves the previous path in place.
  snprintf(sCfgFileName, sizeof(sCfgFileName), "%s", path);
  ULOG(L_DEB2, LIBOAMA, kSrc, "cfg filename:%s", sCfgFileName);
  *pFileName = sCfgFileName;
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> %s()", "oaIfIniGetCfgFileName");
  return oaRtnSuccess;
}

OaRtn oaIfIniGetGeneralValue(const char* pField, char** pRetValue) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> %s()", "oaIfIniGetGeneralValue");
  if (pField == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pField=null)");
    return oaRtnInvalidParm;
  }
  if (pRetValue == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pRetValue=null)");
    return oaRtnInvalidParm;
  }
  char* fileName = nullptr;
  if (oaIfIniGetCfgFileName(&fileName) != oaRtnSuccess ||
      uCfgGetStr(fileName, "GENERAL", pField, sGeneralValue, OA_IF_INI_VALUE_SIZE, " \t=") == 0) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "getStr fail");
    return oaRtnFail;
  }
  *pRetValue = sGeneralValue;
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> %s()", "oaIfIniGetGeneralValue");
  return oaRtnSuccess;
}
