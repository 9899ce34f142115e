// Message templates of the error manager: analysis (which argument numbers
// and types a template uses, and fetching the variadic arguments in number
// order) and expansion into a message. Used by aciErrorMgr only.
#ifndef ACI_ERROR_TEMPLATE_H
#define ACI_ERROR_TEMPLATE_H

#include <cstdarg>

#include "aciErrorMgr.h"

enum ACI_ERR_DATATYPE {
  ACI_ERR_NONE = 0,
  ACI_ERR_SCHAR = 1,
  ACI_ERR_STRING = 2,
  ACI_ERR_SINT = 3,
  ACI_ERR_UINT = 4,
  ACI_ERR_SLONG = 5,
  ACI_ERR_ULONG = 6,
  ACI_ERR_VSLONG = 7,
  ACI_ERR_VULONG = 8,
  ACI_ERR_HEX32 = 9,
  ACI_ERR_HEX64 = 10,
  ACI_ERR_HEX_V = 11
};

// One type row: the conversion as written in the template, the conversion
// given to the formatter, and the length of the template's form.
struct aci_err_type_info_t {
  ACI_ERR_DATATYPE type;
  const acp_char_t* tmpSpecStr;
  const acp_char_t* realSpecStr;
  acp_uint32_t len;
};

// Searched in order; the first row whose template form matches wins. Ends
// with the ACI_ERR_NONE row.
extern const aci_err_type_info_t gAciTypeInfo[];

constexpr acp_sint32_t ACI_MAX_ARGUMENT_NUMBER = 30;
constexpr acp_sint32_t ACI_ARGUMENT_SLOTS = 32;

// One argument number's slot: its type row (null: unused) and fetched value.
struct aci_arg_info_t {
  const aci_err_type_info_t* type_info;
  union {
    acp_sint32_t mChar;  // the int's low byte, sign-extended
    acp_uint32_t mUInt32;
    acp_uint64_t mUInt64;
    const void* mPointer;
  } data;
};

// Analyses aTemplate into aArgInfo (ACI_ARGUMENT_SLOTS entries) and fetches
// the arguments from *aArgs in number order. ACI_FAILURE (nothing fetched)
// for a bad placeholder: a number that is not decimal or above 30, an
// unknown type, a missing ">", or a number left out below the highest one.
ACI_RC aciGetArgumentInfo(const acp_char_t* aTemplate, aci_arg_info_t* aArgInfo, va_list* aArgs);
// Expands an analysed template into aOutput (at least ACI_MAX_FORMAT_LEN
// bytes, NUL-filled by the caller), keeping at most 2047 characters;
// ACI_FAILURE when the formatter fails.
ACI_RC aciConcatErrorArg(acp_char_t* aOutput, const acp_char_t* aTemplate, const aci_arg_info_t* aArgInfo);
// Number of placeholders in aTemplate.
acp_uint32_t aciCountPlaceholders(const acp_char_t* aTemplate);

#endif  // ACI_ERROR_TEMPLATE_H
