// Reference-counted start-up and shutdown of the data-type library for a
// client process, and the binding of the database and national character
// sets to the character modules.
//
//   state            mtcInitializeForClient           mtcFinalizeForClient
//   count 0          language and type registries     nothing changes
//                    built, count 1
//   count n > 0      count n + 1                      count n - 1; at 0 both
//                                                     registries are freed
//   lock not created -1 for ever (gMtcResult)         -1 for ever
//
// The library lock is created once per process through the run-once word,
// so concurrent first start-ups are safe.
#include <initializer_list>

#include "aceAssert.h"
#include "acpCStr.h"
#include "acpThr.h"
#include "mtcc.h"
#include "mtcd.h"
#include "mtcl.h"
#include "mtd.h"

acp_thr_once_t gMtcOnceControl = ACP_THR_ONCE_INITIALIZER;
acp_thr_mutex_t gMtcMutex;
ACI_RC gMtcResult = ACI_SUCCESS;
acp_sint32_t gMtcInitCount = 0;

namespace {

void mtccInitializeMutex() {
  if (acpThrMutexCreate(&gMtcMutex, ACP_THR_MUTEX_DEFAULT) != ACP_RC_SUCCESS) {
    (void)aciSetErrorCode(mtErrMutexCreate);
    gMtcResult = ACI_FAILURE;
  }
}

// Steps common to start-up and shutdown: the lock exists and is taken.
ACI_RC sLock() {
  acpThrOnce(&gMtcOnceControl, mtccInitializeMutex);
  if (gMtcResult != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  if (acpThrMutexLock(&gMtcMutex) != ACP_RC_SUCCESS) {
    (void)aciSetErrorCode(mtErrMutexLock);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC sUnlock() {
  if (acpThrMutexUnlock(&gMtcMutex) != ACP_RC_SUCCESS) {
    (void)aciSetErrorCode(mtErrMutexUnlock);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

// Binds a language module by its NUL-terminated name.
ACI_RC sBind(const mtlModule** aModule, const acp_char_t* aName) {
  return mtlModuleByName(aModule, aName, static_cast<acp_uint32_t>(acpCStrLen(aName, 0xFFFFFFFFu))) == 0
             ? ACI_SUCCESS
             : ACI_FAILURE;
}

void sSetLanguage(const mtdModule& aModule, const mtlModule* aLanguage) {
  aModule.column->language = aLanguage;
  aModule.column->type.languageId = aLanguage->id;
}

}  // namespace

ACI_RC mtcInitializeForClient(const acp_char_t* aDefaultLanguageName) {
  if (sLock() != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  if (gMtcInitCount == 0) {
    if (mtlInitialize(aDefaultLanguageName, ACP_TRUE) != 0 || mtdInitialize(nullptr, 0) != ACI_SUCCESS) {
      (void)acpThrMutexUnlock(&gMtcMutex);
      return ACI_FAILURE;
    }
  }
  gMtcInitCount++;
  return sUnlock();
}

ACI_RC mtcFinalizeForClient() {
  if (sLock() != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  if (gMtcInitCount > 0) {
    gMtcInitCount--;
    if (gMtcInitCount == 0 && (mtdFinalize() != ACI_SUCCESS || mtlFinalize() != 0)) {
      (void)acpThrMutexUnlock(&gMtcMutex);
      return ACI_FAILURE;
    }
  }
  return sUnlock();
}

ACI_RC mtdModifyNls4MtdModule() {
  ACE_ASSERT(getDBCharSet != NULL);
  ACE_ASSERT(getNationalCharSet != NULL);
  const acp_char_t* sDbName = getDBCharSet();
  const acp_char_t* sNationalName = getNationalCharSet();
  if (sBind(&mtlDBCharSet, sDbName) != ACI_SUCCESS || sBind(&mtlNationalCharSet, sNationalName) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  ACE_ASSERT(mtlDBCharSet != NULL);
  ACE_ASSERT(mtlNationalCharSet != NULL);
  for (const mtdModule* m : {&mtcdChar, &mtcdVarchar, &mtcdClob}) {
    sSetLanguage(*m, mtlDBCharSet);
  }
  for (const mtdModule* m : {&mtcdNchar, &mtcdNvarchar, &mtcdEchar, &mtcdEvarchar}) {
    sSetLanguage(*m, mtlNationalCharSet);
  }
  return ACI_SUCCESS;
}
