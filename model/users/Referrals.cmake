# Referrals: the deferred referral link, the inviter, invitations and their rewards.
target_sources(ql_model_users PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Referrals.cpp)
