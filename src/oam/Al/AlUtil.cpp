#include "AlUtil.h"

namespace {

// The module ids follow their own order (event, trace, test, configuration,
// resource, measurement), not the library values.
struct LibMod {
  OalLib mLib;
  OaModId mMod;
};
constexpr LibMod kLibMods[] = {
    {oalLib_Event, oaModIdAlEvt}, {oalLib_Trace, oaModIdAlTrc},  {oalLib_Test, oaModIdAlTst},
    {oalLib_Conf, oaModIdAlCfg},  {oalLib_Rscmt, oaModIdAlRscmt}, {oalLib_Msrmt, oaModIdAlMsrmt},
};

}  // namespace

OalLib alUtilGetLibType(OaModId modId) {
  for (const LibMod& m : kLibMods)
    if (m.mMod == modId) return m.mLib;
  return oalLib_Max;
}

OaModId alUtilGetModId(OalLib lib) {
  for (const LibMod& m : kLibMods)
    if (m.mLib == lib) return m.mMod;
  return oaModIdMax;
}
