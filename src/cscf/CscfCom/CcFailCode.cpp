/*
 * Translates Diameter results of the Rx and Cx interfaces into the framework's failure codes
 * through two constant tables of code pairs. Both public functions pass their table to
 * mapFailCode, which compares the result with each row in turn and returns the failure code of the
 * first match. A result that no row names gets FC_interworking_unspecified. The tables are
 * read-only and need no set-up, so the translations may be called in any order.
 */
#include "CcFailCode.h"

namespace {

// A result code and the failure code it stands for. The maps are kept in
// ascending order of the result code and scanned from the first row.
template <typename Code>
struct FailCodeMap {
  // The result as the interface reports it, compared with == only.
  Code mCode;
  // What the caller receives for that result. Several results may share one failure code.
  B_failCode mFailCode;
};

// The base Diameter results map one-to-one onto FC_dia_* codes. The last four Rx-specific results
// map onto FC_rx_* codes.
const FailCodeMap<CscfRxResultCode> sRxFailCodeTable[] = {
    {cscfRxRC_DRX_DIAMETER_MULTI_ROUND_AUTH, FC_dia_multi_round_auth},
    {cscfRxRC_DRX_DIAMETER_SUCCESS, FC_dia_diameter_success},
    {cscfRxRC_DRX_DIAMETER_LIMITED_SUCCESS, FC_dia_diameter_limited_success},
    {cscfRxRC_DRX_DIAMETER_COMMAND_UNSUPPORTED, FC_dia_diameter_command_unsupported},
    {cscfRxRC_DRX_DIAMETER_UNABLE_TO_DELIVER, FC_dia_diameter_unable_to_deliver},
    {cscfRxRC_DRX_DIAMETER_REALM_NOT_SERVERED, FC_dia_diameter_realm_not_served},
    {cscfRxRC_DRX_DIAMETER_TOO_BUSY, FC_dia_diameter_too_busy},
    {cscfRxRC_DRX_DIAMETER_LOOP_DETECTED, FC_dia_diameter_loop_detected},
    {cscfRxRC_DRX_DIAMETER_REDIRECTED_INDICATION, FC_dia_diameter_redirect_indication},
    {cscfRxRC_DRX_DIAMETER_APPLICATION_UNSUPPORTED, FC_dia_diameter_application_unsupported},
    {cscfRxRC_DRX_DIAMETER_INVALID_HDR_BITS, FC_dia_diameter_invalid_hdr_bits},
    {cscfRxRC_DRX_DIAMETER_INVALID_AVP_BITS, FC_dia_diameter_invalid_avp_bits},
    {cscfRxRC_DRX_DIAMETER_UNKNOWN_PEER, FC_dia_diameter_unknown_peer},
    {cscfRxRC_DRX_DIAMETER_AUTHENTICATION_REJECTED, FC_dia_diameter_authentication_rejected},
    {cscfRxRC_DRX_DIAMETER_OUT_OF_SPACE, FC_dia_diameter_out_of_space},
    {cscfRxRC_DRX_DIAMETER_ELECTION_LOST, FC_dia_election_lost},
    {cscfRxRC_DRX_DIAMETER_AVP_UNSUPPORTED, FC_dia_diameter_avp_unsupported},
    {cscfRxRC_DRX_DIAMETER_UNKNOWN_SESSION_ID, FC_dia_diameter_unknown_session_id},
    {cscfRxRC_DRX_DIAMETER_AUTHORIZATION_REJECTED, FC_dia_diameter_authorization_rejected},
    {cscfRxRC_DRX_DIAMETER_INVALID_AVP_VALUE, FC_dia_diameter_invalid_avp_value},
    {cscfRxRC_DRX_DIAMETER_MISSING_AVP, FC_dia_diameter_missing_avp},
    {cscfRxRC_DRX_DIAMETER_RESOURCES_EXCEEDED, FC_dia_diameter_resources_exceeded},
    {cscfRxRC_DRX_DIAMETER_CONTRADICTING_AVPS, FC_dia_diameter_contradicting_avps},
    {cscfRxRC_DRX_DIAMETER_AVP_NOT_ALLOWED, FC_dia_diameter_avp_not_allowed},
    {cscfRxRC_DRX_DIAMETER_AVP_OCCURS_TOO_MANY_TIME, FC_dia_diameter_avp_occurs_too_many_times},
    {cscfRxRC_DRX_DIAMETER_NO_COMMON_APPLICATION, FC_dia_diameter_no_common_application},
    {cscfRxRC_DRX_DIAMETER_UNSUPPORTED_VERSION, FC_dia_diameter_unsupported_version},
    {cscfRxRC_DRX_DIAMETER_UNABLE_TO_COMPLY, FC_dia_diameter_unable_to_comply},
    {cscfRxRC_DRX_DIAMETER_INVALID_BIT_IN_HEADER, FC_dia_diameter_invalid_bit_in_header},
    {cscfRxRC_DRX_DIAMETER_INVALID_AVP_LENGTH, FC_dia_diameter_invalid_avp_length},
    {cscfRxRC_DRX_DIAMETER_INVALID_MESSAGE_LENGTH, FC_dia_diameter_invalid_message_length},
    {cscfRxRC_DRX_DIAMETER_INVALID_AVP_BIT_COMBO, FC_dia_diameter_invalid_avp_bit_combo},
    {cscfRxRC_DRX_DIAMETER_NO_COMMON_SECURITY, FC_dia_diameter_no_common_security},
    {cscfRxRC_DRX_DIAMETER_INVALID_SERVICE_INFORMATION, FC_rx_invalid_service_information},
    {cscfRxRC_DRX_DIAMETER_FILTER_RESTRICTIONS, FC_rx_filter_restrictions},
    {cscfRxRC_DRX_DIAMETER_REQUESTED_SERVICE_NOT_AUTHORIZED, FC_rx_requested_service_not_authorized},
    {cscfRxRC_DRX_DIAMETER_DUPLICATED_AF_SESSION, FC_rx_duplicated_af_session},
    {cscfRxRC_DRX_DIAMETER_IP_CAN_SESSION_NOT_AVAILABLE, FC_rx_ipcan_session_not_available},
};

// The local block errors collapse onto three codes. Missing binding and not-registered give
// FC_subs_absent. Connection errors and timeouts give FC_internal_communication_problem. The
// generic and block errors give FC_interworking_unspecified, the same code the fallback returns,
// so a caller cannot tell them from an unmapped result.
const FailCodeMap<CscfFailCode> sCxFailCodeTable[] = {
    {cscfFC_none, FC_none},
    {cscfFC_blkErr, FC_interworking_unspecified},
    {cscfFC_blkErr_HAVE_NO_BINDING, FC_subs_absent},
    {cscfFC_blkErr_NOT_REGISTERED_STATE, FC_subs_absent},
    {cscfFC_blkErr_BLOCK_ERR, FC_interworking_unspecified},
    {cscfFC_blkErr_CONNECTION_ERROR, FC_internal_communication_problem},
    {cscfFC_blkErr_TIMEOUT, FC_internal_communication_problem},
    {cscfFC_DIAMETER_MULTI_ROUND_AUTH, FC_dia_multi_round_auth},
    {cscfFC_DIAMETER_SUCCESS, FC_dia_diameter_success},
    {cscfFC_DIAMETER_LIMITED_SUCCESS, FC_dia_diameter_limited_success},
    {cscfFC_DIAMETER_COMMAND_UNSUPPORTED, FC_dia_diameter_command_unsupported},
    {cscfFC_DIAMETER_UNABLE_TO_DELIVER, FC_dia_diameter_unable_to_deliver},
    {cscfFC_DIAMETER_REALM_NOT_SERVED, FC_dia_diameter_realm_not_served},
    {cscfFC_DIAMETER_TOO_BUSY, FC_dia_diameter_too_busy},
    {cscfFC_DIAMETER_LOOP_DETECTED, FC_dia_diameter_loop_detected},
    {cscfFC_DIAMETER_REDIRECT_INDICATION, FC_dia_diameter_redirect_indication},
    {cscfFC_DIAMETER_APPLICATION_UNSUPPORTED, FC_dia_diameter_application_unsupported},
    {cscfFC_DIAMETER_INVALID_HDR_BITS, FC_dia_diameter_invalid_hdr_bits},
    {cscfFC_DIAMETER_INVALID_AVP_BITS, FC_dia_diameter_invalid_avp_bits},
    {cscfFC_DIAMETER_UNKNOWN_PEER, FC_dia_diameter_unknown_peer},
    {cscfFC_DIAMETER_AUTHENTICATION_REJECTED, FC_dia_diameter_authentication_rejected},
    {cscfFC_DIAMETER_OUT_OF_SPACE, FC_dia_diameter_out_of_space},
    {cscfFC_ELECTION_LOST, FC_dia_election_lost},
    {cscfFC_DIAMETER_AVP_UNSUPPORTED, FC_dia_diameter_avp_unsupported},
    {cscfFC_DIAMETER_UNKNOWN_SESSION_ID, FC_dia_diameter_unknown_session_id},
    {cscfFC_DIAMETER_AUTHORIZATION_REJECTED, FC_dia_diameter_authorization_rejected},
    {cscfFC_DIAMETER_INVALID_AVP_VALUE, FC_dia_diameter_invalid_avp_value},
    {cscfFC_DIAMETER_MISSING_AVP, FC_dia_diameter_missing_avp},
    {cscfFC_DIAMETER_RESOURCES_EXCEEDED, FC_dia_diameter_resources_exceeded},
    {cscfFC_DIAMETER_CONTRADICTING_AVPS, FC_dia_diameter_contradicting_avps},
    {cscfFC_DIAMETER_AVP_NOT_ALLOWED, FC_dia_diameter_avp_not_allowed},
    {cscfFC_DIAMETER_AVP_OCCURS_TOO_MANY_TIMES, FC_dia_diameter_avp_occurs_too_many_times},
    {cscfFC_DIAMETER_NO_COMMON_APPLICATION, FC_dia_diameter_no_common_application},
    {cscfFC_DIAMETER_UNSUPPORTED_VERSION, FC_dia_diameter_unsupported_version},
    {cscfFC_DIAMETER_UNABLE_TO_COMPLY, FC_dia_diameter_unable_to_comply},
    {cscfFC_DIAMETER_INVALID_BIT_IN_HEADER, FC_dia_diameter_invalid_bit_in_header},
    {cscfFC_DIAMETER_INVALID_AVP_LENGTH, FC_dia_diameter_invalid_avp_length},
    {cscfFC_DIAMETER_INVALID_MESSAGE_LENGTH, FC_dia_diameter_invalid_message_length},
    {cscfFC_DIAMETER_INVALID_AVP_BIT_COMBO, FC_dia_diameter_invalid_avp_bit_combo},
    {cscfFC_DIAMETER_NO_COMMON_SECURITY, FC_dia_diameter_no_common_security},
    {cscfFC_DIAMETER_ERROR_USER_UNKNOWN, FC_cx_user_unknown},
    {cscfFC_DIAMETER_ERROR_IDENTITIES_DONT_MATCH, FC_cx_identities_dont_match},
    {cscfFC_DIAMETER_ERROR_IDENTITIES_NOT_REGISTERED, FC_cx_identities_not_registered},
    {cscfFC_DIAMETER_ERROR_ROAMING_NOT_ALLOWED, FC_cx_roaming_not_allowed},
    {cscfFC_DIAMETER_ERROR_IDENTITY_ALREADY_REGISTERED, FC_cx_identity_already_registered},
    {cscfFC_DIAMETER_ERROR_AUTH_SCHEME_NOT_SUPPORTED, FC_cx_auth_scheme_not_supported},
    {cscfFC_DIAMETER_ERROR_IN_ASSIGNMENT_TYPE, FC_cx_in_assignment_type},
    {cscfFC_DIAMETER_ERROR_TOO_MUCH_DATA, FC_cx_too_much_data},
    {cscfFC_DIAMETER_ERROR_NOT_SUPPORTED_USER_DATA, FC_cx_not_supported_user_data},
    {cscfFC_DIAMETER_ERROR_FEATURE_UNSUPPORTED, FC_cx_feature_unsupported},
};

// Row counts are pinned, so adding or removing a row fails the build until the matching count here
// is changed too.
static_assert(sizeof(sRxFailCodeTable) / sizeof(sRxFailCodeTable[0]) == 38, "Rx map rows");
static_assert(sizeof(sCxFailCodeTable) / sizeof(sCxFailCodeTable[0]) == 50, "Cx map rows");

// N is deduced from the array, so the loop covers exactly the table's rows. Code is deduced from
// both arguments, so a code of the other interface's type does not compile. Example:
// cscfFC_blkErr_TIMEOUT matches the seventh Cx row and returns FC_internal_communication_problem.
template <typename Code, size_t N>
B_failCode mapFailCode(const FailCodeMap<Code> (&map)[N], Code code) {
  for (const FailCodeMap<Code>& row : map)
    if (row.mCode == code) return row.mFailCode;
  // Reached only after every row was compared. For distinct codes the table order changes only how
  // many comparisons are made, never the result.
  return FC_interworking_unspecified;
}

}  // namespace

// Example: cscfRxRC_DRX_DIAMETER_TOO_BUSY matches the seventh row and returns
// FC_dia_diameter_too_busy.
B_failCode ccRxFailCode2FailCode(CscfRxResultCode code) { return mapFailCode(sRxFailCodeTable, code); }

// Same scan over the 50 Cx rows. Example: cscfFC_DIAMETER_ERROR_USER_UNKNOWN gives
// FC_cx_user_unknown.
B_failCode ccCxFailCode2FailCode(CscfFailCode code) { return mapFailCode(sCxFailCodeTable, code); }
