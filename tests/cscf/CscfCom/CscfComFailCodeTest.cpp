// The failure vocabulary: every named failure code, Q.850 cause and SIP
// status with its value and text, the gaps and bounds around them, the
// release-cause qualifiers with their shared fallback buffer, and the Rx
// and Cx result maps row by row.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "CcEnum2Str.h"
#include "CcFailCode.h"
#include "CscfComENUM.h"
#include "CscfComType.h"

namespace {

// One row of an expected-name table. Holding the enumerator and the literal side by side means a
// renumbered header fails at that row's value check instead of silently shifting which text
// belongs to which number; the converter itself is always called with the literal.
struct Named {
  int mEnum;   // the enumerator as the header defines it
  int mValue;  // the value it must have
  // The exact text the converter must return for mValue; it also tags the value check's failure
  // message so the broken row can be found by name.
  const char* mName;
};

// Checks every enumerator's value and text, then that every other value in
// [lo, hi] and the extremes give the fallback text.
template <typename E>
void checkTexts(const char* (*fn)(E), const std::vector<Named>& named, int lo, int hi, const char* fallback) {
  // Records which values have a name, so the sweep below knows which integers must give the
  // fallback; only membership is read, so a value listed twice is simply skipped once.
  std::map<int, std::string> byValue;
  for (const Named& n : named) {
    // Fails if the header moved an enumerator; the name is streamed so the report points at the
    // row.
    EXPECT_EQ(n.mEnum, n.mValue) << n.mName;
    // Calls the converter with the cast literal, so the text check stands on its own even when the
    // enumerator check above fails.
    EXPECT_STREQ(fn(static_cast<E>(n.mValue)), n.mName);
    byValue[n.mValue] = n.mName;
  }
  // Every integer in [lo, hi], inclusive, that has no name must give the fallback. For the failure
  // codes, -5..400 is 406 values; with 204 named, 202 are checked here, covering both gaps, the
  // Max value and the region past it.
  for (int v = lo; v <= hi; ++v) {
    // Named values were already checked above with their own text.
    if (byValue.count(v)) continue;
    // The value is streamed so a failing report says which unnamed value came back with a name.
    EXPECT_STREQ(fn(static_cast<E>(v)), fallback) << v;
  }
  // The extremes lie far outside every sweep, so the fallback must not depend on the value being
  // near the table.
  EXPECT_STREQ(fn(static_cast<E>(INT_MIN)), fallback);
  EXPECT_STREQ(fn(static_cast<E>(INT_MAX)), fallback);
}

// The failure codes run 0..134, 140..145 and 150..212 with no holes inside those runs; every other
// value must read as unknown.
TEST(CscfComFailCode, FailCodeValuesAndTexts) {
  // Ordered by value; the literal column is what the header must produce, so inserting an
  // enumerator mid-list breaks every row after it here.
  const std::vector<Named> named = {
      {FC_normal_release, 0, "FC_normal_release"},
      {FC_wrong_number, 1, "FC_wrong_number"},
      {FC_no_route_to_transit_network, 2, "FC_no_route_to_transit_network"},
      {FC_routing_fail, 3, "FC_routing_fail"},
      {FC_send_special_tone, 4, "FC_send_special_tone"},
      {FC_wrong_prefix, 5, "FC_wrong_prefix"},
      {FC_preemption, 6, "FC_preemption"},
      {FC_preemption_rsvd_reuse, 7, "FC_preemption_rsvd_reuse"},
      {FC_called_busy, 8, "FC_called_busy"},
      {FC_no_alert, 9, "FC_no_alert"},
      {FC_no_answer, 10, "FC_no_answer"},
      {FC_subs_absent, 11, "FC_subs_absent"},
      {FC_called_barring, 12, "FC_called_barring"},
      {FC_dial_limit_over, 13, "FC_dial_limit_over"},
      {FC_barred_pfx, 14, "FC_barred_pfx"},
      {FC_auth_fail, 15, "FC_auth_fail"},
      {FC_auth_timeout, 16, "FC_auth_timeout"},
      {FC_calling_barring, 17, "FC_calling_barring"},
      {FC_svc_rel_call, 18, "FC_svc_rel_call"},
      {FC_changed_number, 19, "FC_changed_number"},
      {FC_changed_prefix, 20, "FC_changed_prefix"},
      {FC_subs_out_of_order, 21, "FC_subs_out_of_order"},
      {FC_endp_not_reg, 22, "FC_endp_not_reg"},
      {FC_called_blocked, 23, "FC_called_blocked"},
      {FC_subs_err_resp, 24, "FC_subs_err_resp"},
      {FC_subs_no_resp, 25, "FC_subs_no_resp"},
      {FC_subs_restarted, 26, "FC_subs_restarted"},
      {FC_incomplete_number, 27, "FC_incomplete_number"},
      {FC_invalid_digit, 28, "FC_invalid_digit"},
      {FC_incomplete_prefix, 29, "FC_incomplete_prefix"},
      {FC_facility_rejected, 30, "FC_facility_rejected"},
      {FC_normal_or_unspec, 31, "FC_normal_or_unspec"},
      {FC_oam_rel_call, 32, "FC_oam_rel_call"},
      {FC_rel_lwrrq_timeout, 33, "FC_rel_lwrrq_timeout"},
      {FC_rel_urq, 34, "FC_rel_urq"},
      {FC_rel_full_rrq, 35, "FC_rel_full_rrq"},
      {FC_chan_nego_fail, 36, "FC_chan_nego_fail"},
      {FC_no_circuit_available, 37, "FC_no_circuit_available"},
      {FC_subs_release_no_alert, 38, "FC_subs_release_no_alert"},
      {FC_trk_release_no_alert, 39, "FC_trk_release_no_alert"},
      {FC_trk_out_of_order, 40, "FC_trk_out_of_order"},
      {FC_trk_err_resp, 41, "FC_trk_err_resp"},
      {FC_trk_no_resp, 42, "FC_trk_no_resp"},
      {FC_trk_restarted, 43, "FC_trk_restarted"},
      {FC_subs_setup_timeout, 44, "FC_subs_setup_timeout"},
      {FC_trk_setup_timeout, 45, "FC_trk_setup_timeout"},
      {FC_subs_call_conn_fail, 46, "FC_subs_call_conn_fail"},
      {FC_trk_call_conn_fail, 47, "FC_trk_call_conn_fail"},
      {FC_temp_fail, 48, "FC_temp_fail"},
      {FC_overload_st, 49, "FC_overload_st"},
      {FC_access_info_discard, 50, "FC_access_info_discard"},
      {FC_media_type_mismatch, 51, "FC_media_type_mismatch"},
      {FC_precedence_call_blocked, 52, "FC_precedence_call_blocked"},
      {FC_resource_unavailable, 53, "FC_resource_unavailable"},
      {FC_svc_timeout, 54, "FC_svc_timeout"},
      {FC_requested_facility_not_subscribed, 55, "FC_requested_facility_not_subscribed"},
      {FC_outgoing_calls_barred_within_cug, 56, "FC_outgoing_calls_barred_within_cug"},
      {FC_incoming_calls_barred_within_cug, 57, "FC_incoming_calls_barred_within_cug"},
      {FC_bearer_not_authorized, 58, "FC_bearer_not_authorized"},
      {FC_bearer_not_presently_avail, 59, "FC_bearer_not_presently_avail"},
      {FC_incont_accessInfo_and_subs, 60, "FC_incont_accessInfo_and_subs"},
      {FC_service_or_option_not_avail, 61, "FC_service_or_option_not_avail"},
      {FC_bearer_capability_not_implted, 62, "FC_bearer_capability_not_implted"},
      {FC_rel_irr_timeout, 63, "FC_rel_irr_timeout"},
      {FC_requested_facility_not_implted, 64, "FC_requested_facility_not_implted"},
      {FC_only_restricted_digital_bearer_avail, 65, "FC_only_restricted_digital_bearer_avail"},
      {FC_service_or_option_not_implted, 66, "FC_service_or_option_not_implted"},
      {FC_user_not_member_of_cug, 67, "FC_user_not_member_of_cug"},
      {FC_incompatible_destination, 68, "FC_incompatible_destination"},
      {FC_empty_tcs_fail, 69, "FC_empty_tcs_fail"},
      {FC_request_mode_fail, 70, "FC_request_mode_fail"},
      {FC_non_existent_cug, 71, "FC_non_existent_cug"},
      {FC_invalid_transit_network_selection, 72, "FC_invalid_transit_network_selection"},
      {FC_invalid_message_unspecified, 73, "FC_invalid_message_unspecified"},
      {FC_unknown_msg, 74, "FC_unknown_msg"},
      {FC_unknown_para_discard, 75, "FC_unknown_para_discard"},
      {FC_recovery_on_time_expiry, 76, "FC_recovery_on_time_expiry"},
      {FC_unknown_para_passon, 77, "FC_unknown_para_passon"},
      {FC_msg_with_unknown_para, 78, "FC_msg_with_unknown_para"},
      {FC_protocol_error_unspecified, 79, "FC_protocol_error_unspecified"},
      {FC_interworking_unspecified, 80, "FC_interworking_unspecified"},
      {FC_internal_communication_problem, 81, "FC_internal_communication_problem"},
      {FC_feature_success_release, 82, "FC_feature_success_release"},
      {FC_retrieve_number, 83, "FC_retrieve_number"},
      {FC_rel_lrq_fail, 84, "FC_rel_lrq_fail"},
      {FC_rel_arq_fail, 85, "FC_rel_arq_fail"},
      {FC_feature_fail_release, 86, "FC_feature_fail_release"},
      {FC_emergencyAnn1, 87, "FC_emergencyAnn1"},
      {FC_emergencyAnn2, 88, "FC_emergencyAnn2"},
      {FC_ain_line_ported_NP, 89, "FC_ain_line_ported_NP"},
      {FC_ain_svc_ported_NP, 90, "FC_ain_svc_ported_NP"},
      {FC_ain_unsubscribed_after_NP, 91, "FC_ain_unsubscribed_after_NP"},
      {FC_ain_invalid_routed_NP, 92, "FC_ain_invalid_routed_NP"},
      {FC_ain_call_failure_after_query_NP, 93, "FC_ain_call_failure_after_query_NP"},
      {FC_ain_fpsvc_ported_out_NP, 94, "FC_ain_fpsvc_ported_out_NP"},
      {FC_anonymous_call_rejection, 95, "FC_anonymous_call_rejection"},
      {FC_subs_media_disconnected, 96, "FC_subs_media_disconnected"},
      {FC_trk_media_disconnected, 97, "FC_trk_media_disconnected"},
      {FC_channel_unacceptable, 98, "FC_channel_unacceptable"},
      {FC_call_awarded_and_delivered_in_est_ch, 99, "FC_call_awarded_and_delivered_in_est_ch"},
      {FC_redirection_to_new_dest, 100, "FC_redirection_to_new_dest"},
      {FC_exchange_routing_err, 101, "FC_exchange_routing_err"},
      {FC_non_selected_user_clearing, 102, "FC_non_selected_user_clearing"},
      {FC_response_to_status_enquiry, 103, "FC_response_to_status_enquiry"},
      {FC_permanent_frame_mode_conn_oos, 104, "FC_permanent_frame_mode_conn_oos"},
      {FC_permanent_frame_mode_conn_opr, 105, "FC_permanent_frame_mode_conn_opr"},
      {FC_quality_of_servicee_not_avail, 106, "FC_quality_of_servicee_not_avail"},
      {FC_channel_type_not_implted, 107, "FC_channel_type_not_implted"},
      {FC_inv_call_ref_value, 108, "FC_inv_call_ref_value"},
      {FC_identified_ch_does_not_exist, 109, "FC_identified_ch_does_not_exist"},
      {FC_a_sus_call_exist_but_callid_does_not, 110, "FC_a_sus_call_exist_but_callid_does_not"},
      {FC_call_id_in_use, 111, "FC_call_id_in_use"},
      {FC_no_call_sus, 112, "FC_no_call_sus"},
      {FC_call_having_req_call_id_has_been_clear, 113, "FC_call_having_req_call_id_has_been_clear"},
      {FC_mand_info_element_is_missing, 114, "FC_mand_info_element_is_missing"},
      {FC_msg_not_compatible_or_msg_not_implted, 115, "FC_msg_not_compatible_or_msg_not_implted"},
      {FC_inv_inform_welement_contens, 116, "FC_inv_inform_welement_contens"},
      {FC_msg_not_compatible_with_call_state, 117, "FC_msg_not_compatible_with_call_state"},
      {FC_rel_take_over, 118, "FC_rel_take_over"},
      {FC_called_busy_huntAvail, 119, "FC_called_busy_huntAvail"},
      {FC_no_answer_huntAvail, 120, "FC_no_answer_huntAvail"},
      {FC_as_unavailable, 121, "FC_as_unavailable"},
      {FC_white_list_fail_by_date, 122, "FC_white_list_fail_by_date"},
      {FC_white_list_fail, 123, "FC_white_list_fail"},
      {FC_black_list_fail, 124, "FC_black_list_fail"},
      {FC_npdb_ok, 125, "FC_npdb_ok"},
      {FC_npdb_sysFail, 126, "FC_npdb_sysFail"},
      {FC_npdb_authFail, 127, "FC_npdb_authFail"},
      {FC_npdb_badFormat, 128, "FC_npdb_badFormat"},
      {FC_npdb_bindError, 129, "FC_npdb_bindError"},
      {FC_npdb_dnNotExist, 130, "FC_npdb_dnNotExist"},
      {FC_npdb_unsubscribedAfterNP, 131, "FC_npdb_unsubscribedAfterNP"},
      {FC_npdb_resourceShortage, 132, "FC_npdb_resourceShortage"},
      {FC_npdb_unknown, 133, "FC_npdb_unknown"},
      {FC_sys_rel_call, 134, "FC_sys_rel_call"},
      {FC_both_barring, 140, "FC_both_barring"},
      {FC_calling_mp_call_restriction, 141, "FC_calling_mp_call_restriction"},
      {FC_called_mp_call_restriction, 142, "FC_called_mp_call_restriction"},
      {FC_invalid_digit_ask_to_subscribe, 143, "FC_invalid_digit_ask_to_subscribe"},
      {FC_call_inhibit_from_3G_mobile, 144, "FC_call_inhibit_from_3G_mobile"},
      {FC_invalid_origination_number_received, 145, "FC_invalid_origination_number_received"},
      {FC_tpc_not_subscribed, 150, "FC_tpc_not_subscribed"},
      {FC_tpc_tdn_dial_limit_over, 151, "FC_tpc_tdn_dial_limit_over"},
      {FC_r2_line_signaling_failure, 152, "FC_r2_line_signaling_failure"},
      {FC_r2_register_signaling_failure, 153, "FC_r2_register_signaling_failure"},
      {FC_black_list_fail_delinquent, 154, "FC_black_list_fail_delinquent"},
      {FC_black_list_fail_onDemand, 155, "FC_black_list_fail_onDemand"},
      {FC_black_list_fail_returnBill, 156, "FC_black_list_fail_returnBill"},
      {FC_dia_multi_round_auth, 157, "FC_dia_multi_round_auth"},
      {FC_dia_diameter_success, 158, "FC_dia_diameter_success"},
      {FC_dia_diameter_limited_success, 159, "FC_dia_diameter_limited_success"},
      {FC_dia_diameter_command_unsupported, 160, "FC_dia_diameter_command_unsupported"},
      {FC_dia_diameter_unable_to_deliver, 161, "FC_dia_diameter_unable_to_deliver"},
      {FC_dia_diameter_realm_not_served, 162, "FC_dia_diameter_realm_not_served"},
      {FC_dia_diameter_too_busy, 163, "FC_dia_diameter_too_busy"},
      {FC_dia_diameter_loop_detected, 164, "FC_dia_diameter_loop_detected"},
      {FC_dia_diameter_redirect_indication, 165, "FC_dia_diameter_redirect_indication"},
      {FC_dia_diameter_application_unsupported, 166, "FC_dia_diameter_application_unsupported"},
      {FC_dia_diameter_invalid_hdr_bits, 167, "FC_dia_diameter_invalid_hdr_bits"},
      {FC_dia_diameter_invalid_avp_bits, 168, "FC_dia_diameter_invalid_avp_bits"},
      {FC_dia_diameter_unknown_peer, 169, "FC_dia_diameter_unknown_peer"},
      {FC_dia_diameter_authentication_rejected, 170, "FC_dia_diameter_authentication_rejected"},
      {FC_dia_diameter_out_of_space, 171, "FC_dia_diameter_out_of_space"},
      {FC_dia_election_lost, 172, "FC_dia_election_lost"},
      {FC_dia_diameter_avp_unsupported, 173, "FC_dia_diameter_avp_unsupported"},
      {FC_dia_diameter_unknown_session_id, 174, "FC_dia_diameter_unknown_session_id"},
      {FC_dia_diameter_authorization_rejected, 175, "FC_dia_diameter_authorization_rejected"},
      {FC_dia_diameter_invalid_avp_value, 176, "FC_dia_diameter_invalid_avp_value"},
      {FC_dia_diameter_missing_avp, 177, "FC_dia_diameter_missing_avp"},
      {FC_dia_diameter_resources_exceeded, 178, "FC_dia_diameter_resources_exceeded"},
      {FC_dia_diameter_contradicting_avps, 179, "FC_dia_diameter_contradicting_avps"},
      {FC_dia_diameter_avp_not_allowed, 180, "FC_dia_diameter_avp_not_allowed"},
      {FC_dia_diameter_avp_occurs_too_many_times, 181, "FC_dia_diameter_avp_occurs_too_many_times"},
      {FC_dia_diameter_no_common_application, 182, "FC_dia_diameter_no_common_application"},
      {FC_dia_diameter_unsupported_version, 183, "FC_dia_diameter_unsupported_version"},
      {FC_dia_diameter_unable_to_comply, 184, "FC_dia_diameter_unable_to_comply"},
      {FC_dia_diameter_invalid_bit_in_header, 185, "FC_dia_diameter_invalid_bit_in_header"},
      {FC_dia_diameter_invalid_avp_length, 186, "FC_dia_diameter_invalid_avp_length"},
      {FC_dia_diameter_invalid_message_length, 187, "FC_dia_diameter_invalid_message_length"},
      {FC_dia_diameter_invalid_avp_bit_combo, 188, "FC_dia_diameter_invalid_avp_bit_combo"},
      {FC_dia_diameter_no_common_security, 189, "FC_dia_diameter_no_common_security"},
      {FC_cx_user_unknown, 190, "FC_cx_user_unknown"},
      {FC_cx_identities_dont_match, 191, "FC_cx_identities_dont_match"},
      {FC_cx_identities_not_registered, 192, "FC_cx_identities_not_registered"},
      {FC_cx_roaming_not_allowed, 193, "FC_cx_roaming_not_allowed"},
      {FC_cx_identity_already_registered, 194, "FC_cx_identity_already_registered"},
      {FC_cx_auth_scheme_not_supported, 195, "FC_cx_auth_scheme_not_supported"},
      {FC_cx_in_assignment_type, 196, "FC_cx_in_assignment_type"},
      {FC_cx_too_much_data, 197, "FC_cx_too_much_data"},
      {FC_cx_not_supported_user_data, 198, "FC_cx_not_supported_user_data"},
      {FC_cx_feature_unsupported, 199, "FC_cx_feature_unsupported"},
      {FC_rx_invalid_service_information, 200, "FC_rx_invalid_service_information"},
      {FC_rx_filter_restrictions, 201, "FC_rx_filter_restrictions"},
      {FC_rx_requested_service_not_authorized, 202, "FC_rx_requested_service_not_authorized"},
      {FC_rx_duplicated_af_session, 203, "FC_rx_duplicated_af_session"},
      {FC_rx_ipcan_session_not_available, 204, "FC_rx_ipcan_session_not_available"},
      {FC_rf_user_service_denied, 205, "FC_rf_user_service_denied"},
      {FC_rf_control_not_applicable, 206, "FC_rf_control_not_applicable"},
      {FC_rf_limit_reached, 207, "FC_rf_limit_reached"},
      {FC_rf_authorization_rejected, 208, "FC_rf_authorization_rejected"},
      {FC_rf_user_unknown, 209, "FC_rf_user_unknown"},
      {FC_rf_insufficient_rating, 210, "FC_rf_insufficient_rating"},
      {FC_none, 211, "FC_none"},
      {FC_call_reject, 212, "FC_call_reject"},
  };
  // Guards the table itself: 135 + 6 + 63 = 204 rows for the three runs, so a dropped or doubled
  // row shows up here even if each remaining row passes.
  EXPECT_EQ(named.size(), 204u);
  // The Max marker sits one past the last named value, 212, and has no text of its own, as the
  // spot checks below show for 213.
  EXPECT_EQ(FC_MaxFailCode, 213);
  // -5..400 reaches below zero and well past the Max marker 213.
  checkTexts(STR_B_failCode, named, -5, 400, "Unknown FailCode");
  // Already inside the sweep; repeated so the edges of each gap (135 and 139, 146 and 149), a
  // middle value 137 and the Max marker fail on their own line if the converter starts naming
  // them.
  for (int gap : {135, 137, 139, 146, 149, 213}) EXPECT_STREQ(STR_B_failCode(static_cast<B_failCode>(gap)), "Unknown FailCode");
}

// The Q.850 causes are sparse: 75 names between 0 and 127, with holes such as 33 between 32 and
// 34.
TEST(CscfComFailCode, Q850CauseValuesAndTexts) {
  // Values here are the cause numbers themselves, not a dense index, so the literal column carries
  // the gaps (10 to 13, 33, 35 to 37 and more).
  const std::vector<Named> named = {
      {CS_UNDEFINED_CAUSE, 0, "CS_UNDEFINED_CAUSE"},
      {CS_UNALLOCATED_NUMBER, 1, "CS_UNALLOCATED_NUMBER"},
      {CS_NO_ROUTE_TO_TRANSIT_NETWORK, 2, "CS_NO_ROUTE_TO_TRANSIT_NETWORK"},
      {CS_NO_ROUTE_TO_DESTINATION, 3, "CS_NO_ROUTE_TO_DESTINATION"},
      {CS_SEND_SPECIAL_TONE, 4, "CS_SEND_SPECIAL_TONE"},
      {CS_MISDIALLED_TRUNK_PREFIX, 5, "CS_MISDIALLED_TRUNK_PREFIX"},
      {CS_CHANNEL_UNACCEPTABLE, 6, "CS_CHANNEL_UNACCEPTABLE"},
      {CS_CALL_AWARDED_AND_DELIVERED_IN_EST_CH, 7, "CS_CALL_AWARDED_AND_DELIVERED_IN_EST_CH"},
      {CS_PREEMPTION, 8, "CS_PREEMPTION"},
      {CS_PREEMPTION_RSVD_REUSE, 9, "CS_PREEMPTION_RSVD_REUSE"},
      {CS_SVC_PORTED_NP, 14, "CS_SVC_PORTED_NP"},
      {CS_LINE_PORTED_NP, 15, "CS_LINE_PORTED_NP"},
      {CS_NORMAL_RELEASE, 16, "CS_NORMAL_RELEASE"},
      {CS_USER_BUSY, 17, "CS_USER_BUSY"},
      {CS_NO_USER_RESPONDING, 18, "CS_NO_USER_RESPONDING"},
      {CS_NO_ANSWER_FROM_USER, 19, "CS_NO_ANSWER_FROM_USER"},
      {CS_SUBSCRIBER_ABSENT, 20, "CS_SUBSCRIBER_ABSENT"},
      {CS_CALL_REJECTED, 21, "CS_CALL_REJECTED"},
      {CS_NUMBER_CHANGED, 22, "CS_NUMBER_CHANGED"},
      {CS_REDIRECTION_TO_NEW_DEST, 23, "CS_REDIRECTION_TO_NEW_DEST"},
      {CS_CALL_INHIBIT_BY_UNBILL, 24, "CS_CALL_INHIBIT_BY_UNBILL"},
      {CS_EXCHANGE_ROUTING_ERR, 25, "CS_EXCHANGE_ROUTING_ERR"},
      {CS_NON_SELECTED_USER_CLEARING, 26, "CS_NON_SELECTED_USER_CLEARING"},
      {CS_DEST_OUT_OF_ORDER, 27, "CS_DEST_OUT_OF_ORDER"},
      {CS_INVALID_NUMBER_FORMAT, 28, "CS_INVALID_NUMBER_FORMAT"},
      {CS_FACILITY_REJECTED, 29, "CS_FACILITY_REJECTED"},
      {CS_RESPONSE_TO_STATUS_ENQUIRY, 30, "CS_RESPONSE_TO_STATUS_ENQUIRY"},
      {CS_NORMAL_OR_UNSPECIFIED, 31, "CS_NORMAL_OR_UNSPECIFIED"},
      {CS_INVALID_ORIGINATION_NUMBER_RECEIVED, 32, "CS_INVALID_ORIGINATION_NUMBER_RECEIVED"},
      {CS_NO_CIRCUIT_CHANNEL_AVAILABLE, 34, "CS_NO_CIRCUIT_CHANNEL_AVAILABLE"},
      {CS_NETWORK_OUT_OF_ORDER, 38, "CS_NETWORK_OUT_OF_ORDER"},
      {CS_PERMANENT_FRAME_MODE_CONN_OOS, 39, "CS_PERMANENT_FRAME_MODE_CONN_OOS"},
      {CS_PERMANENT_FRAME_MODE_CONN_OPR, 40, "CS_PERMANENT_FRAME_MODE_CONN_OPR"},
      {CS_TEMPORARY_FAILURE, 41, "CS_TEMPORARY_FAILURE"},
      {CS_SWITCHING_CONGESTION, 42, "CS_SWITCHING_CONGESTION"},
      {CS_ACCESS_INFO_DISCARDED, 43, "CS_ACCESS_INFO_DISCARDED"},
      {CS_CHANNEL_NOT_AVAILABLE, 44, "CS_CHANNEL_NOT_AVAILABLE"},
      {CS_PRECEDENCE_CALL_BLOCKED, 46, "CS_PRECEDENCE_CALL_BLOCKED"},
      {CS_RESOURCE_UNAVAILABLE, 47, "CS_RESOURCE_UNAVAILABLE"},
      {CS_QUALITY_OF_SERVICE_NOT_AVAIL, 49, "CS_QUALITY_OF_SERVICE_NOT_AVAIL"},
      {CS_REQUESTED_FACILITY_NOT_SUBSCRIBED, 50, "CS_REQUESTED_FACILITY_NOT_SUBSCRIBED"},
      {CS_OUTGOING_CALLS_BARRED_WITHIN_CUG, 53, "CS_OUTGOING_CALLS_BARRED_WITHIN_CUG"},
      {CS_INCOMING_CALLS_BARRED_WITHIN_CUG, 55, "CS_INCOMING_CALLS_BARRED_WITHIN_CUG"},
      {CS_BEARER_NOT_AUTHORIZED, 57, "CS_BEARER_NOT_AUTHORIZED"},
      {CS_BEARER_NOT_PRESENTLY_AVAIL, 58, "CS_BEARER_NOT_PRESENTLY_AVAIL"},
      {CS_INCONT_ACCESSINFO_AND_SUBS, 62, "CS_INCONT_ACCESSINFO_AND_SUBS"},
      {CS_SERVICE_OR_OPTION_NOT_AVAIL, 63, "CS_SERVICE_OR_OPTION_NOT_AVAIL"},
      {CS_BEARER_CAPABILITY_NOT_IMPLTED, 65, "CS_BEARER_CAPABILITY_NOT_IMPLTED"},
      {CS_CHANNEL_TYPE_NOT_IMPLTED, 66, "CS_CHANNEL_TYPE_NOT_IMPLTED"},
      {CS_REQUESTED_FACILITY_NOT_IMPLTED, 69, "CS_REQUESTED_FACILITY_NOT_IMPLTED"},
      {CS_ONLY_RESTRICTED_DIGITAL_BEARER_AVAIL, 70, "CS_ONLY_RESTRICTED_DIGITAL_BEARER_AVAIL"},
      {CS_SERVICE_OR_OPTION_NOT_IMPLTED, 79, "CS_SERVICE_OR_OPTION_NOT_IMPLTED"},
      {CS_INV_CALL_REF_VALUE, 81, "CS_INV_CALL_REF_VALUE"},
      {CS_IDENTIFIED_CH_DOES_NOT_EXIST, 82, "CS_IDENTIFIED_CH_DOES_NOT_EXIST"},
      {CS_A_SUS_CALL_EXIST_BUT_CALLID_DOES_NOT, 83, "CS_A_SUS_CALL_EXIST_BUT_CALLID_DOES_NOT"},
      {CS_CALL_ID_IN_USE, 84, "CS_CALL_ID_IN_USE"},
      {CS_NO_CALL_SUS, 85, "CS_NO_CALL_SUS"},
      {CS_CALL_HAVING_REQ_CALL_ID_HAS_BEEN_CLEAR, 86, "CS_CALL_HAVING_REQ_CALL_ID_HAS_BEEN_CLEAR"},
      {CS_USER_NOT_MEMBER_OF_CUG, 87, "CS_USER_NOT_MEMBER_OF_CUG"},
      {CS_INCOMPATIBLE_DESTINATION, 88, "CS_INCOMPATIBLE_DESTINATION"},
      {CS_NON_EXISTENT_CUG, 90, "CS_NON_EXISTENT_CUG"},
      {CS_INVALID_TRANSIT_NETWORK_SELECTION, 91, "CS_INVALID_TRANSIT_NETWORK_SELECTION"},
      {CS_INVALID_MESSAGE_UNSPECIFIED, 95, "CS_INVALID_MESSAGE_UNSPECIFIED"},
      {CS_MAND_INFO_ELEMENT_IS_MISSING, 96, "CS_MAND_INFO_ELEMENT_IS_MISSING"},
      {CS_MSG_TYPE_NONEXIST_OR_NOT_IMPLTED, 97, "CS_MSG_TYPE_NONEXIST_OR_NOT_IMPLTED"},
      {CS_MSG_NOT_COMPATIBLE_OR_MSG_NOT_IMPLTED, 98, "CS_MSG_NOT_COMPATIBLE_OR_MSG_NOT_IMPLTED"},
      {CS_INFO_PARAM_NONEXIST_OR_NOT_IMPLTED, 99, "CS_INFO_PARAM_NONEXIST_OR_NOT_IMPLTED"},
      {CS_INV_INFORM_WELEMENT_CONTENS, 100, "CS_INV_INFORM_WELEMENT_CONTENS"},
      {CS_MSG_NOT_COMPATIBLE_WITH_CALL_STATE, 101, "CS_MSG_NOT_COMPATIBLE_WITH_CALL_STATE"},
      {CS_RECOVERY_ON_TIME_EXPIRY, 102, "CS_RECOVERY_ON_TIME_EXPIRY"},
      {CS_PARAM_NON_EXIST_OR_NOT_IMPLT, 103, "CS_PARAM_NON_EXIST_OR_NOT_IMPLT"},
      {CS_MSG_WITH_UNRECOGNIZED_PARAM, 110, "CS_MSG_WITH_UNRECOGNIZED_PARAM"},
      {CS_PROTOCOL_ERROR_UNSPECIFIED, 111, "CS_PROTOCOL_ERROR_UNSPECIFIED"},
      {CS_CALL_INHIBIT_FROM_3G_MOBILE, 114, "CS_CALL_INHIBIT_FROM_3G_MOBILE"},
      {CS_INTERWORKING_UNSPECIFIED, 127, "CS_INTERWORKING_UNSPECIFIED"},
  };
  // 75 rows; a count change means the table and the header no longer agree on which causes exist.
  EXPECT_EQ(named.size(), 75u);
  // One past the highest named cause, 127.
  EXPECT_EQ(CS_MaxQ850Cause, 128);
  // -5..300 holds 306 values, so 231 unnamed values are checked for the fallback, including 128
  // and everything up to 300.
  checkTexts(STR_B_q850Cause, named, -5, 300, "Unknown Q850 cause");
  // Spot checks inside the sweep: -1 below the range, 33 as a single-value gap, and below the Max
  // marker passed as its own enumerator rather than a cast number.
  EXPECT_STREQ(STR_B_q850Cause(static_cast<B_q850Cause>(-1)), "Unknown Q850 cause");
  EXPECT_STREQ(STR_B_q850Cause(static_cast<B_q850Cause>(33)), "Unknown Q850 cause");
  EXPECT_STREQ(STR_B_q850Cause(CS_MaxQ850Cause), "Unknown Q850 cause");
}

TEST(CscfComFailCode, SipStatusValuesAndTexts) {
  // 0 is the undefined code; every other row's value equals the three-digit status in its name,
  // e.g. SC_486_Busy_Here is 486.
  const std::vector<Named> named = {
      {SC_undefined, 0, "SC_undefined"},
      {SC_100_Trying, 100, "SC_100_Trying"},
      {SC_180_Ringing, 180, "SC_180_Ringing"},
      {SC_181_Call_Is_Being_Forwarded, 181, "SC_181_Call_Is_Being_Forwarded"},
      {SC_182_Queued, 182, "SC_182_Queued"},
      {SC_183_Session_Progress, 183, "SC_183_Session_Progress"},
      {SC_200_Ok, 200, "SC_200_Ok"},
      {SC_202_Accepted, 202, "SC_202_Accepted"},
      {SC_300_Multiple_Choices, 300, "SC_300_Multiple_Choices"},
      {SC_301_Moved_Permanently, 301, "SC_301_Moved_Permanently"},
      {SC_302_Moved_Temporarily, 302, "SC_302_Moved_Temporarily"},
      {SC_305_Use_Proxy, 305, "SC_305_Use_Proxy"},
      {SC_380_Alternative_Service, 380, "SC_380_Alternative_Service"},
      {SC_400_Bad_Request, 400, "SC_400_Bad_Request"},
      {SC_401_Unauthorized, 401, "SC_401_Unauthorized"},
      {SC_402_Payment_Required, 402, "SC_402_Payment_Required"},
      {SC_403_Forbidden, 403, "SC_403_Forbidden"},
      {SC_404_Not_Found, 404, "SC_404_Not_Found"},
      {SC_405_Method_Not_Allowed, 405, "SC_405_Method_Not_Allowed"},
      {SC_406_Not_Acceptable, 406, "SC_406_Not_Acceptable"},
      {SC_407_Proxy_Authentication_Required, 407, "SC_407_Proxy_Authentication_Required"},
      {SC_408_Request_Timeout, 408, "SC_408_Request_Timeout"},
      {SC_410_Gone, 410, "SC_410_Gone"},
      {SC_412_Conditional_Request_Failed, 412, "SC_412_Conditional_Request_Failed"},
      {SC_413_Request_Entity_Too_Large, 413, "SC_413_Request_Entity_Too_Large"},
      {SC_414_Request_URI_Too_Long, 414, "SC_414_Request_URI_Too_Long"},
      {SC_415_Unsupported_Media_Type, 415, "SC_415_Unsupported_Media_Type"},
      {SC_416_Unsupported_URI_Scheme, 416, "SC_416_Unsupported_URI_Scheme"},
      {SC_417_Unknown_Resource_Priority, 417, "SC_417_Unknown_Resource_Priority"},
      {SC_420_Bad_Extension, 420, "SC_420_Bad_Extension"},
      {SC_421_Extension_Required, 421, "SC_421_Extension_Required"},
      {SC_422_Session_Interval_Too_Small, 422, "SC_422_Session_Interval_Too_Small"},
      {SC_423_Interval_Too_Brief, 423, "SC_423_Interval_Too_Brief"},
      {SC_428_Use_Identity_Header, 428, "SC_428_Use_Identity_Header"},
      {SC_429_Provide_Referrer_Identity, 429, "SC_429_Provide_Referrer_Identity"},
      {SC_433_Anonymity_Disallowed, 433, "SC_433_Anonymity_Disallowed"},
      {SC_436_Bad_Identity_Info, 436, "SC_436_Bad_Identity_Info"},
      {SC_437_Unsupported_Certificate, 437, "SC_437_Unsupported_Certificate"},
      {SC_438_Invalid_Identity_Header, 438, "SC_438_Invalid_Identity_Header"},
      {SC_440_Max_Breadth_Exceeded, 440, "SC_440_Max_Breadth_Exceeded"},
      {SC_470_Consent_Needed, 470, "SC_470_Consent_Needed"},
      {SC_480_Temporarily_Unavailable, 480, "SC_480_Temporarily_Unavailable"},
      {SC_481_Call_Transaction_Does_Not_Exist, 481, "SC_481_Call_Transaction_Does_Not_Exist"},
      {SC_482_Loop_Detected, 482, "SC_482_Loop_Detected"},
      {SC_483_Too_Many_Hops, 483, "SC_483_Too_Many_Hops"},
      {SC_484_Address_Incomplete, 484, "SC_484_Address_Incomplete"},
      {SC_485_Ambiguous, 485, "SC_485_Ambiguous"},
      {SC_486_Busy_Here, 486, "SC_486_Busy_Here"},
      {SC_487_Request_Terminated, 487, "SC_487_Request_Terminated"},
      {SC_488_Not_Acceptable_Here, 488, "SC_488_Not_Acceptable_Here"},
      {SC_489_Bad_Event, 489, "SC_489_Bad_Event"},
      {SC_491_Request_Pending, 491, "SC_491_Request_Pending"},
      {SC_493_Undecipherable, 493, "SC_493_Undecipherable"},
      {SC_494_Security_Agreement_Required, 494, "SC_494_Security_Agreement_Required"},
      {SC_498_Feature_Success, 498, "SC_498_Feature_Success"},
      {SC_499_Feature_Fail, 499, "SC_499_Feature_Fail"},
      {SC_500_Server_Internal_Error, 500, "SC_500_Server_Internal_Error"},
      {SC_501_Not_Implemented, 501, "SC_501_Not_Implemented"},
      {SC_502_Bad_Gateway, 502, "SC_502_Bad_Gateway"},
      {SC_503_Service_Unavailable, 503, "SC_503_Service_Unavailable"},
      {SC_504_Server_Time_out, 504, "SC_504_Server_Time_out"},
      {SC_505_Version_Not_Supported, 505, "SC_505_Version_Not_Supported"},
      {SC_513_Message_Too_Large, 513, "SC_513_Message_Too_Large"},
      {SC_580_Precondition_Failure, 580, "SC_580_Precondition_Failure"},
      {SC_600_Busy_Everywhere, 600, "SC_600_Busy_Everywhere"},
      {SC_603_Decline, 603, "SC_603_Decline"},
      {SC_604_Does_Not_Exist_Anywhere, 604, "SC_604_Does_Not_Exist_Anywhere"},
      {SC_606_Not_Acceptable, 606, "SC_606_Not_Acceptable"},
  };
  // 68 rows; the sweep below checks the other 738 values in -5..800 against the fallback.
  EXPECT_EQ(named.size(), 68u);
  // One past the highest status, 606.
  EXPECT_EQ(SC_MaxSipStatus, 607);
  // Reaches 800, so codes such as 700 beyond the 6xx class are covered.
  checkTexts(STR_B_sipStatusCode, named, -5, 800, "Unknown SIP statusCode");
  // 409 lies between 408 and 410, both named, and has no name of its own.
  EXPECT_STREQ(STR_B_sipStatusCode(static_cast<B_sipStatusCode>(409)), "Unknown SIP statusCode");
  // The Max marker, passed as an enumerator, gives the fallback too.
  EXPECT_STREQ(STR_B_sipStatusCode(SC_MaxSipStatus), "Unknown SIP statusCode");
}

// The three qualifier converters name their known values and turn anything else into "0x" followed
// by eight uppercase hex digits of the value as 32 bits, e.g. -1 gives 0xFFFFFFFF, INT_MIN gives
// 0x80000000 and 0xABCDEF gives 0x00ABCDEF.
TEST(CscfComFailCode, ReleaseCauseQualifierTexts) {
  // One table row for any of the three converters, with the value as a plain int.
  struct Case {
    const char* (*mFn)(int);
    int mValue;
    const char* mText;
  };
  // Captureless lambdas convert to plain function pointers, which is what lets them sit in
  // Case::mFn; each casts the int to its own enum before converting.
  auto type = [](int v) { return STR_B_causeType(static_cast<B_causeType>(v)); };
  auto loc1 = [](int v) { return STR_B_causeLoc1(static_cast<B_causeLoc1>(v)); };
  auto loc2 = [](int v) { return STR_B_causeLoc2(static_cast<B_causeLoc2>(v)); };
  // causeType_sipAndQ850 is an enumerator yet has no text: its expected result is the hex form of
  // its value 4. The values 9 for loc1 and 6 for loc2 lie just past the last named enumerator of
  // each.
  const Case cases[] = {
      {type, causeType_unknown, "causeType_unknown"},
      {type, causeType_failCode, "causeType_failCode"},
      {type, causeType_q850Cause, "causeType_q850Cause"},
      {type, causeType_sipStatusCode, "causeType_sipStatusCode"},
      {type, causeType_sipAndQ850, "0x00000004"},
      {type, -1, "0xFFFFFFFF"},
      {type, 0x7FFFFFFF, "0x7FFFFFFF"},
      {loc1, causeLoc1_unknown, "causeLoc1_unknown"},
      {loc1, causeLoc1_cgUser, "causeLoc1_cgUser"},
      {loc1, causeLoc1_cdUser, "causeLoc1_cdUser"},
      {loc1, causeLoc1_abnCall, "causeLoc1_abnCall"},
      {loc1, causeLoc1_oam, "causeLoc1_oam"},
      {loc1, causeLoc1_localSys, "causeLoc1_localSys"},
      {loc1, causeLoc1_remoteSys, "causeLoc1_remoteSys"},
      {loc1, causeLoc1_svc, "causeLoc1_svc"},
      {loc1, causeLoc1_qos, "causeLoc1_qos"},
      {loc1, 9, "0x00000009"},
      {loc1, 0xABCDEF, "0x00ABCDEF"},
      {loc2, causeLoc2_unknown, "causeLoc2_unknown"},
      {loc2, causeLoc2_oBcc, "causeLoc2_oBcc"},
      {loc2, causeLoc2_tBcc, "causeLoc2_tBcc"},
      {loc2, causeLoc2_nrc, "causeLoc2_nrc"},
      {loc2, causeLoc2_svc, "causeLoc2_svc"},
      {loc2, causeLoc2_other, "causeLoc2_other"},
      {loc2, 6, "0x00000006"},
      {loc2, -1, "0xFFFFFFFF"},
      {loc2, INT_MIN, "0x80000000"},
  };
  // Each fallback text is compared inside the same expression that produced it; with one shared
  // buffer (see the next test), keeping the pointer for later would read whatever the next
  // fallback wrote.
  for (const Case& c : cases) EXPECT_STREQ(c.mFn(c.mValue), c.mText) << c.mValue;
}

// Fallback texts of different qualifier converters come back in the same storage, so each fallback
// call overwrites the text of the one before.
TEST(CscfComFailCode, QualifierFallbacksShareOneBuffer) {
  // 4 has no name, so this returns the fallback text "0x00000004".
  const char* first = STR_B_causeType(causeType_sipAndQ850);
  // 77 is 0x4D, so this fallback writes "0x0000004D" over the first one.
  const char* second = STR_B_causeLoc2(static_cast<B_causeLoc2>(77));
  // One pointer for both calls: the buffer is shared across causeType and causeLoc2, not kept per
  // converter.
  EXPECT_EQ(first, second);
  // The first pointer now reads the second call's text, not "0x00000004".
  EXPECT_STREQ(first, "0x0000004D");
  // A named value leaves the last fallback text alone.
  EXPECT_STREQ(STR_B_causeLoc1(causeLoc1_qos), "causeLoc1_qos");
  // Still the last fallback text after the named call in between.
  EXPECT_STREQ(second, "0x0000004D");
}

// One expected mapping: a result code as a plain number and the failure code it must map to, also
// as a number; e.g. 157 is FC_dia_multi_round_auth in the failure table above.
struct MapRow {
  int mCode;
  int mFailCode;
};

// The Diameter base results, which both maps name alike.
std::vector<MapRow> diameterBaseRows() {
  // 33 rows that map, in order, onto failure codes 157..189: 1001 to 157, 2001..2002 to 158..159,
  // 3001..3010 to 160..169, 4001..4003 to 170..172 and 5001..5017 to 173..189; 1 + 2 + 10 + 3 + 17
  // = 33.
  return {
      {1001, 157},
      {2001, 158},
      {2002, 159},
      {3001, 160},
      {3002, 161},
      {3003, 162},
      {3004, 163},
      {3005, 164},
      {3006, 165},
      {3007, 166},
      {3008, 167},
      {3009, 168},
      {3010, 169},
      {4001, 170},
      {4002, 171},
      {4003, 172},
      {5001, 173},
      {5002, 174},
      {5003, 175},
      {5004, 176},
      {5005, 177},
      {5006, 178},
      {5007, 179},
      {5008, 180},
      {5009, 181},
      {5010, 182},
      {5011, 183},
      {5012, 184},
      {5013, 185},
      {5014, 186},
      {5015, 187},
      {5016, 188},
      {5017, 189},
  };
}

// The Rx map adds the five application results 5061..5065 to the base rows; everything else,
// including named Rx results that have no row, gives FC_interworking_unspecified.
TEST(CscfComFailCode, RxResultMap) {
  std::vector<MapRow> rows = diameterBaseRows();
  // 5061..5065 map to 200..204, the FC_rx_ failure codes, in the same order.
  rows.insert(rows.end(), {
      {5061, 200},
      {5062, 201},
      {5063, 202},
      {5064, 203},
      {5065, 204},
  });
  // 33 base rows plus 5; ASSERT so a wrong count stops before the loop reports misleading rows.
  ASSERT_EQ(rows.size(), 38u);
  // Numbers are cast to the Rx result enum, so the map is tested on values, not names; the code is
  // streamed to identify a failing row.
  for (const MapRow& r : rows)
    EXPECT_EQ(ccRxFailCode2FailCode(static_cast<CscfRxResultCode>(r.mCode)), r.mFailCode) << r.mCode;
  // Rx results that no row names, and codes outside the enumeration.
  for (int miss : {4261, 5066, 5067, 5068, 5069, 0, 1, 6, 15001, -1, 5060, INT_MAX})
    EXPECT_EQ(ccRxFailCode2FailCode(static_cast<CscfRxResultCode>(miss)), FC_interworking_unspecified) << miss;
  // Pins the literal 4261 from the miss list above to a named Rx result, so that case stays a
  // named code with no row rather than an unknown number.
  EXPECT_EQ(cscfRxRC_DRX_DIAMETER_REQUESTED_SERVICE_TEMPORARILY_NOT_AYTHORIZED, 4261);
  // Likewise 5069, the upper end of the named results 5066..5069 that have no row.
  EXPECT_EQ(cscfRxRC_DRX_DIAMETER_UNAUTHORIZED_NON_RLOS_SESSION, 5069);
  // The same mapping as row 5065 to 204, reached through the enumerator name.
  EXPECT_EQ(ccRxFailCode2FailCode(cscfRxRC_DRX_DIAMETER_IP_CAN_SESSION_NOT_AVAILABLE), FC_rx_ipcan_session_not_available);
}

TEST(CscfComFailCode, CxResultMap) {
  std::vector<MapRow> rows = diameterBaseRows();
  // 0 maps to 211 (FC_none); 1 and 4 map to 80 (FC_interworking_unspecified); 2 and 3 map to 11
  // (FC_subs_absent); 5 and 6 map to 81 (FC_internal_communication_problem); 15001..15009 map to
  // 190..198 and 15011 maps to 199, with 15010 left out.
  rows.insert(rows.end(), {
      {0, 211},
      {1, 80},
      {2, 11},
      {3, 11},
      {4, 80},
      {5, 81},
      {6, 81},
      {15001, 190},
      {15002, 191},
      {15003, 192},
      {15004, 193},
      {15005, 194},
      {15006, 195},
      {15007, 196},
      {15008, 197},
      {15009, 198},
      {15011, 199},
  });
  // 33 base rows plus 17.
  ASSERT_EQ(rows.size(), 50u);
  for (const MapRow& r : rows)
    EXPECT_EQ(ccCxFailCode2FailCode(static_cast<CscfFailCode>(r.mCode)), r.mFailCode) << r.mCode;
  // 15010 is the hole in the 150xx range, 7 lies just past 6 (cscfFC_blkErr_TIMEOUT, see below),
  // 5061 and 5065 are mapped by Rx but not by Cx, and 15000 and 15012 sit on either side of the
  // range.
  for (int miss : {15010, 7, 5061, 5065, 15000, 15012, -1, INT_MIN})
    EXPECT_EQ(ccCxFailCode2FailCode(static_cast<CscfFailCode>(miss)), FC_interworking_unspecified) << miss;
  // The named no-failure code reaches FC_none.
  EXPECT_EQ(ccCxFailCode2FailCode(cscfFC_none), FC_none);
  // Pins the literals the rows rely on: 15011 is the last Cx row and 6 the last small code.
  EXPECT_EQ(cscfFC_DIAMETER_ERROR_FEATURE_UNSUPPORTED, 15011);
  EXPECT_EQ(cscfFC_blkErr_TIMEOUT, 6);
}

}  // namespace
