# Descriptor reading, the descriptor manager with the built-in tables, and
# emotes: sources of the items library.
target_sources(ql_model_items PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ClothingDescriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DescriptorManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DescriptorPrepopulation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DescriptorUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmoteAsset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmoteDescriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmoteItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameItemDescriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ItemDescriptorExtensions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ItemKey.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegistrationDescriptorManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionDescriptorRequestSender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail/DescriptorStore.cpp)
# The session the manager's requests go through.
target_link_libraries(ql_model_items PUBLIC ql_net)
