# Referrals: the invite requests on the session, the referral info over HTTP.
foreach(fixture IN ITEMS pinref_invite_status pinref_invite_status_none pinref_invite_gifts pinref_invite_link
        pinref_user_invites pinref_claim_reward pinref_claim_no_reward)
  ql_user_fixture(${fixture} ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs fbs.networking.socket.user.ServerContent)
endforeach()
foreach(fixture IN ITEMS pinref_referral_info pinref_referral_no_inviter)
  ql_user_fixture(${fixture} ${QL_PROTOCOL_SCHEMA_DIR}/Http.fbs fbs.networking.http.HTTPResponse)
endforeach()
list(APPEND user_test_sources ReferralsTests.cpp)
