#include "AlUtil.h"

#include "UType.h"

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

int alUtilSizeOfDataType(STAT_DATA_TYPE type) {
  switch (type) {
    case SDT_XC8:
    case SDT_XUC8:
    case SDT_XI8:
    case SDT_XUI8: return 1;
    case SDT_XI16:
    case SDT_XUI16: return 2;
    case SDT_XI32:
    case SDT_XUI32:
    case SDT_XF32: return 4;
    case SDT_XI64:
    case SDT_XUI64:
    case SDT_XF64: return 8;
    default: break;
  }
  ULOG(L_MIN, LIBOAMA, "AlUtil", "Invalid SDT_DATA_TYPE(%d)", static_cast<int>(type));
  return -1;
}
