# Edition orvu: its profile, its program resources (NAME file pairs) and the
# tests of its own values, which the unit tests of every edition made from
# this one carry.
set(EDITION_SOURCES ${CMAKE_CURRENT_LIST_DIR}/edition.cpp ${CMAKE_CURRENT_LIST_DIR}/orvu_edition.cpp)
set(EDITION_TESTS ${CMAKE_CURRENT_LIST_DIR}/orvu_edition_test.cpp)
# The build's version text: the launcher's current version until an update
# names another, and what the Windows file properties show with the product
# (the completed launcher title) and the edition. EDITION_ICON is the
# Windows program's icon (the MAINICON resource below is the window icon).
set(EDITION_VERSION "1.0.8.0")
set(EDITION_PRODUCT_NAME "orvuSaltmere极速登录器")
set(EDITION_ICON ${CMAKE_CURRENT_LIST_DIR}/../../resources/MAINICON.ico)
set(EDITION_RESOURCES
  MEMCONFIG ${CMAKE_CURRENT_LIST_DIR}/MEMCONFIG.ini
  dlqbg ${CMAKE_CURRENT_LIST_DIR}/../../resources/dlqbg.png
  CLOSEUP ${CMAKE_CURRENT_LIST_DIR}/../../resources/CLOSEUP.png
  CLOSEOVER ${CMAKE_CURRENT_LIST_DIR}/../../resources/CLOSEOVER.png
  CLOSEDOWN ${CMAKE_CURRENT_LIST_DIR}/../../resources/CLOSEDOWN.png
  MINIUP ${CMAKE_CURRENT_LIST_DIR}/../../resources/MINIUP.png
  MINIOVER ${CMAKE_CURRENT_LIST_DIR}/../../resources/MINIOVER.png
  MINIDOWN ${CMAKE_CURRENT_LIST_DIR}/../../resources/MINIDOWN.png
  GBTNMENUUP ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNMENUUP.png
  GBTNMENUOVER ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNMENUOVER.png
  GBTNMENUDOWN ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNMENUDOWN.png
  GBTNTRAYUP ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNTRAYUP.png
  GBTNTRAYOVER ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNTRAYOVER.png
  GBTNTRAYDOWN ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNTRAYDOWN.png
  GBTNMINUP ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNMINUP.png
  GBTNMINOVER ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNMINOVER.png
  GBTNMINDOWN ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNMINDOWN.png
  GBTNMAXUP ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNMAXUP.png
  GBTNMAXOVER ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNMAXOVER.png
  GBTNMAXDOWN ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNMAXDOWN.png
  GBTNRESTOREUP ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNRESTOREUP.png
  GBTNRESTOREOVER ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNRESTOREOVER.png
  GBTNRESTOREDOWN ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNRESTOREDOWN.png
  GBTNCLOSEUP ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNCLOSEUP.png
  GBTNCLOSEOVER ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNCLOSEOVER.png
  GBTNCLOSEDOWN ${CMAKE_CURRENT_LIST_DIR}/../../resources/GBTNCLOSEDOWN.png
  MAINICON ${CMAKE_CURRENT_LIST_DIR}/../../resources/MAINICON.png
  # The desktop animation's design picture; an edition may carry its own
  # animation as "gifres", which takes its place.
  DESKTOPANI ${CMAKE_CURRENT_LIST_DIR}/../../resources/desktop_animation.gif
  # The resource cache service, written out in launcher mode 5: this build's
  # zqxhelper serves for both the older and the newer runtime.
  RESHELPER TARGET:zqxhelper
  RESHELPER4 TARGET:zqxhelper)
