// How WebKitGTK draws the launcher's pages. WebKitGTK 2.50 hands the web
// process's frames to the program as DMA-BUF buffers by default, with
// accelerated compositing in the web process. Where there is no GPU render
// node (an X server without DRI, such as Xvfb, or a machine without a GPU
// driver) that GL runs in software and costs the web process about 100 MB
// of buffers that the login page never uses. There the launcher asks for
// WebKit's shared-memory renderer, under which WebKit draws every page
// without accelerated compositing (WebGL canvases, the Flash player's
// among them, still draw). With a render node, or when the player's
// environment already chooses (WEBKIT_DISABLE_DMABUF_RENDERER), WebKit's
// own choice stands.
//
// The drawing cannot differ per view: the launcher's views share one web
// process, and under the DMA-BUF renderer a second view of that process
// drawn without accelerated compositing ends the process, while under the
// shared-memory renderer accelerated compositing is not offered at all.
#pragma once

namespace platform::gtk {

inline constexpr const char* kDmabufRendererVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";

// Whether the process should run the shared-memory renderer: the variable's
// value (nullptr: unset) and whether the machine has a GPU render node.
bool useSharedMemoryRenderer(const char* variable, bool renderNode);

// Whether the machine has a GPU render node (/dev/dri/renderD*).
bool hasRenderNode();

// Chooses the renderer for the process as above. Called first thing in
// main, before GTK and WebKit start and before any other thread exists.
void chooseWebRenderer();

}  // namespace platform::gtk
