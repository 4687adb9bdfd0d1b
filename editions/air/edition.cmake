# Test edition air: the orvu edition in launcher mode 6 with the client folder
# switched on. Its program resources are orvu's and the AIR update movie
# (update.swf, made by make_update_movie.py), which mode 6 writes out beside
# the launcher when the client folder switch is on. The tests of orvu's
# values are orvu's.
include(${CMAKE_CURRENT_LIST_DIR}/../orvu/edition.cmake)
set(EDITION_SOURCES ${CMAKE_CURRENT_LIST_DIR}/edition.cpp ${CMAKE_CURRENT_LIST_DIR}/../orvu/orvu_edition.cpp)
list(APPEND EDITION_RESOURCES RESUPDATER ${CMAKE_CURRENT_LIST_DIR}/update.swf)
