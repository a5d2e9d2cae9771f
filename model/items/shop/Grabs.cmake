# Prize draws with their odds and swaps, and the offerwall and video-ad
# vocabulary.
list(APPEND shop_model_sources
  Gacha.cpp
  GachaOdds.cpp
  GachaSpinResult.cpp
  Offerwalls.cpp)
