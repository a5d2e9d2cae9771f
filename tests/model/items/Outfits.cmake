# The suite of outfits, clothing items, pets and token outfits. Its wire
# fixtures are hand-written JSON that flatc turns into buffers at build time.
find_package(FlatBuffers CONFIG REQUIRED)

set(outfit_fixture_src ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/outfits)
set(outfit_fixture_out ${CMAKE_CURRENT_BINARY_DIR}/fixtures/outfits)
set(outfit_fixture_outputs)

# ql_outfit_fixture(<name> <schema file> <root type>)
macro(ql_outfit_fixture name schema root)
  ql_flatc_fixture(outfit ${name} ${schema} ${root})
endmacro()

set(models_schema ${QL_PROTOCOL_SCHEMA_DIR}/Models.fbs)
ql_outfit_fixture(outfit_descriptors ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs
                  fbs.networking.socket.user.GetDescriptorsResponse)
ql_outfit_fixture(pet_entity ${models_schema} fbs.character.CharacterEntity)
ql_outfit_fixture(character_item ${models_schema} fbs.character.CharacterItem)
ql_outfit_fixture(clothing_item ${models_schema} fbs.clothing.ClothingItem)
ql_outfit_fixture(game_item_pet ${models_schema} fbs.item.GameItem)
ql_outfit_fixture(game_item_clothing ${models_schema} fbs.item.GameItem)
ql_outfit_fixture(nft_outfit ${models_schema} fbs.clothing.NFTOutfit)
add_custom_target(ql_outfit_fixtures DEPENDS ${outfit_fixture_outputs})

if(NOT QL_TSAN)
  ql_add_test(ql_outfit_tests LABEL model
    SOURCES
      OutfitFixtures.cpp
      OutfitTests.cpp
      ClothingItemTests.cpp
      PetTests.cpp
    DEPS ql_model_items GTest::gtest_main)
  add_dependencies(ql_outfit_tests ql_outfit_fixtures)
  target_compile_definitions(ql_outfit_tests PRIVATE QL_OUTFIT_FIXTURES_DIR="${outfit_fixture_out}")
endif()
