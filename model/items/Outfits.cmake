# Outfits, owned clothing, pets and token outfits: sources of the items
# library, since outfits carry pets and game items become clothing and pets.
target_sources(ql_model_items PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CharacterDescriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClothingEntity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClothingItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NFTItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Outfit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Pets.cpp)
