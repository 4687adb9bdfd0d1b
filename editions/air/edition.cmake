# Test edition air: the orvu edition in launcher mode 6 (AIR login page and
# update movie) with the client folder switched on.
# Its program resources are orvu's.
include(${CMAKE_CURRENT_LIST_DIR}/../orvu/edition.cmake)
set(EDITION_SOURCES ${CMAKE_CURRENT_LIST_DIR}/edition.cpp ${CMAKE_CURRENT_LIST_DIR}/../orvu/orvu_edition.cpp)
