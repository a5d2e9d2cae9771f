# Furniture with its render data and manager, collectibles, containers, gift
# packs and profile backgrounds: sources of the items library, whose item conversion
# builds them.
target_sources(ql_model_items PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Collectible.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Containers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FurnitureDescriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FurnitureItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FurnitureManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FurnitureRenderData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameItemProbability.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GiftPack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileBackground.cpp)
