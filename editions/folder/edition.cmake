# Test edition folder: the orvu edition with the client folder switched on
# (launcher mode 5: the resource cache service runs from the client folder).
# Its program resources and the tests of orvu's values are orvu's.
include(${CMAKE_CURRENT_LIST_DIR}/../orvu/edition.cmake)
set(EDITION_SOURCES ${CMAKE_CURRENT_LIST_DIR}/edition.cpp ${CMAKE_CURRENT_LIST_DIR}/../orvu/orvu_edition.cpp)
