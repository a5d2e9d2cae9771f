# Containers, favourites, the room indicator, invites, widgets, reports,
# moderation, designed items and renaming, over the loopback main server.
foreach(answer container_gift container_empty favorite widgets report moderate rename designed_items
               designed_items_last)
  ql_user_fixture(requests_${answer} ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs fbs.networking.socket.user.ServerContent)
endforeach()
foreach(answer invite_created invite invite_none)
  ql_user_fixture(requests_${answer} ${QL_PROTOCOL_SCHEMA_DIR}/Room.fbs fbs.networking.socket.room.ServerContent)
endforeach()
list(APPEND user_test_sources UserRequestsTests.cpp)
