# Test edition anim: the orvu edition with the desktop animation, autorun and
# autorun game-start switched on.
# Its program resources and the tests of orvu's values are orvu's.
include(${CMAKE_CURRENT_LIST_DIR}/../orvu/edition.cmake)
set(EDITION_SOURCES ${CMAKE_CURRENT_LIST_DIR}/edition.cpp ${CMAKE_CURRENT_LIST_DIR}/../orvu/orvu_edition.cpp)
