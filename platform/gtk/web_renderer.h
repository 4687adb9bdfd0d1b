// How WebKitGTK draws the launcher's pages. WebKitGTK 2.50 hands the web
// process's frames to the program as DMA-BUF buffers by default; where there
// is no GPU to share them with (an X server without DRI, such as Xvfb), that
// renderer costs the web process about 100 MB of GL buffers the pages never
// use, and with it a second view of the same web process that draws without
// accelerated compositing ends the web process. The launcher therefore asks
// for WebKit's shared-memory renderer, unless the player's environment
// already chooses (WEBKIT_DISABLE_DMABUF_RENDERER, as WebKit reads it).
// With the shared-memory renderer the login and check pages are drawn
// without accelerated compositing; the game's page keeps it for the WebGL
// of its Flash player.
#pragma once

namespace platform::gtk {

inline constexpr const char* kDmabufRendererVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";

// Chooses the shared-memory renderer for the process when the environment
// names none. Called first thing in main, before GTK and WebKit start and
// before any other thread exists.
void chooseWebRenderer();

// Whether WebKit runs without its DMA-BUF renderer for this value of the
// variable (nullptr: unset): set to anything but "0".
bool dmabufRendererDisabled(const char* value);

// Whether a view draws without accelerated compositing: a document's page
// does when the renderer lets the views of one web process differ; the
// game's page, and every page under the DMA-BUF renderer, keep WebKit's own
// default.
bool drawsWithoutCompositing(bool game, bool dmabufDisabled);

}  // namespace platform::gtk
