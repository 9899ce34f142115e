// The VARCHAR data-type module (also named VARCHAR2): character values that
// compare byte-wise (trailing blanks count) and keep their own length;
// canonize only checks the column's precision. No selectivity estimator.
#include "mtcd.h"
#include "mtdCharBase.h"

namespace {

const mtdNameNode sNames[2] = {{&sNames[1], 7, "VARCHAR"}, {nullptr, 8, "VARCHAR2"}};
mtcColumn sColumn;

struct sVarchar {
  static constexpr bool kPad = false;
  static mtdModule* sModule() { return &mtcdVarchar; }
  // Byte order; on an equal prefix the shorter text is the lesser.
  static acp_sint32_t sCompare(const acp_uint8_t* a, acp_uint32_t la, const acp_uint8_t* b, acp_uint32_t lb) {
    if (la == lb) {
      return memcmp(a, b, la);
    }
    const int c = memcmp(a, b, la < lb ? la : lb);
    if (c != 0) {
      return c < 0 ? -1 : 1;
    }
    return la < lb ? -1 : 1;
  }
};

}  // namespace

mtdModule mtcdVarchar = {sNames, &sColumn, MTD_VARCHAR_ID, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 2, 0x07350451, 32000, 0, 0,
                         mtcdCharNull, MTD_CHAR_SLOTS(sVarchar, &mtcdVarchar, nullptr)};
