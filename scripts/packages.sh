# Debian packages the build and the tests need (sourced by the scripts).
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config zlib1g-dev libssl-dev)
# python3: the development site's Flash movie is written by a script at build time.
BUILD_PACKAGES+=(python3)
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev)
# fonts-wine: the fonts Windows programs expect (Tahoma and the like).
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 fonts-wine xvfb xauth)
# The resource cache service: asio and libcurl (WinHTTP on Windows).
BUILD_PACKAGES+=(libasio-dev libcurl4-openssl-dev)
# The XML reader of the server-info answers (libxml2; MSXML on Windows).
BUILD_PACKAGES+=(libxml2-dev)
# The Linux desktop back end (GTK 3, WebKitGTK 4.1, X11) and the development site.
BUILD_PACKAGES+=(libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libxext-dev libcpp-httplib-dev)
# Running the launcher without a display, and the end-to-end tests: Xvfb, window and
# screenshot tools, and a font with Chinese glyphs for the pages and message boxes.
# trayer: a system tray for the end-to-end runs, so that the tray icon has a host.
RUN_PACKAGES=(xvfb xauth x11-utils xdotool imagemagick curl fonts-wqy-microhei trayer)
# A real window manager for the player's flows, and wmctrl to ask it for a maximise.
RUN_PACKAGES+=(openbox wmctrl)
# gio: the menu entry's run launches it as the desktop's menu does.
RUN_PACKAGES+=(libglib2.0-bin)
# xdg-utils: xdg-open, the desktop's opener of files, folders and addresses.
RUN_PACKAGES+=(xdg-utils)
# desktop-file-validate: the unit tests check every desktop entry the launcher writes.
TEST_PACKAGES+=(desktop-file-utils)
# iproute2: the tests read the network links of their own namespace (ip).
TEST_PACKAGES+=(iproute2)
TEST_PACKAGES+=("${RUN_PACKAGES[@]}")
# Installing and packaging: the validators of the installed files, lintian and
# dpkg-shlibdeps (dpkg-dev) for the Debian package, osslsigncode for the
# release tool's Authenticode signing, and nginx for the release folder's
# end-to-end run; openssl makes the test publishers' certificates.
TEST_PACKAGES+=(desktop-file-utils appstream man-db lintian dpkg-dev osslsigncode nginx-light openssl)
