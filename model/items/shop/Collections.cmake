# Item collections with their sections, offers and purchase limits, and the
# collection and section hints.
list(APPEND shop_model_sources ItemCollection.cpp)
