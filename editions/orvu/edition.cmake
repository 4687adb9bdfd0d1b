# Edition orvu: its profile and its program resources (NAME file pairs).
set(EDITION_SOURCES ${CMAKE_CURRENT_LIST_DIR}/edition.cpp)
set(EDITION_RESOURCES
  MEMCONFIG ${CMAKE_CURRENT_LIST_DIR}/MEMCONFIG.ini)
