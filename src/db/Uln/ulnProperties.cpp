// Seam of the environment properties and the configuration file: see
// ulnProperties.h.
#include "ulnProperties.h"

#include <initializer_list>

#include "acpStrBuffer.h"

void ulnPropertiesCreate(ulnProperties* aProperties) {
  if (aProperties == nullptr) {
    return;
  }
  for (acp_str_t* sStr : {&aProperties->mHome, &aProperties->mConfFilepath, &aProperties->mUnixdomainFilepath,
                          &aProperties->mIpcFilepath}) {
    acpStrInitGrowable(sStr, 64);
  }
}

void ulnPropertiesDestroy(ulnProperties* aProperties) {
  if (aProperties == nullptr) {
    return;
  }
  for (acp_str_t* sStr : {&aProperties->mHome, &aProperties->mConfFilepath, &aProperties->mUnixdomainFilepath,
                          &aProperties->mIpcFilepath}) {
    acpStrFreeBuffer(sStr);
  }
}

void ulnConfigFileLoad() {}

void ulnConfigFileUnLoad() {}
