# Edition orvu: its profile and its program resources (NAME file pairs).
set(EDITION_SOURCES ${CMAKE_CURRENT_LIST_DIR}/edition.cpp)
set(EDITION_RESOURCES
  MEMCONFIG ${CMAKE_CURRENT_LIST_DIR}/MEMCONFIG.ini
  dlqbg ${CMAKE_CURRENT_LIST_DIR}/../../resources/dlqbg.png
  CLOSEUP ${CMAKE_CURRENT_LIST_DIR}/../../resources/CLOSEUP.png
  CLOSEOVER ${CMAKE_CURRENT_LIST_DIR}/../../resources/CLOSEOVER.png
  CLOSEDOWN ${CMAKE_CURRENT_LIST_DIR}/../../resources/CLOSEDOWN.png
  MINIUP ${CMAKE_CURRENT_LIST_DIR}/../../resources/MINIUP.png
  MINIOVER ${CMAKE_CURRENT_LIST_DIR}/../../resources/MINIOVER.png
  MINIDOWN ${CMAKE_CURRENT_LIST_DIR}/../../resources/MINIDOWN.png
  # The resource cache service, written out in launcher mode 5: this build's
  # zqxhelper serves for both the older and the newer runtime.
  RESHELPER TARGET:zqxhelper
  RESHELPER4 TARGET:zqxhelper)
