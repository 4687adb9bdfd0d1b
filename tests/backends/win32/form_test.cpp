// Forms and controls of the Win32 back end as real windows.
#include <memory>
#include <vector>

#include "platform/win32/ui/pictures.h"
#include "tests/backends/win32/ui_test_support.h"

namespace {

using platform::win32::toHwnd;
using win32_test::makePng;
using win32_test::Pixel;
using win32_test::UiTest;

using FormTest = UiTest;

// The inner block ends the form's life before the last lookup, which must then find no window of
// the class.
TEST_F(FormTest, FormIsATopLevelWindowOfItsOwnClassFoundByClassName) {
  {
    auto form = windows.createForm(style("THbnDesktopAniS5"));
    const platform::WindowHandle found = app.findWindowByClass("THbnDesktopAniS5");
    EXPECT_EQ(found, form->handle());
    // A parent of 0 marks a top-level window; the label below, a child window, reports the form
    // instead.
    EXPECT_EQ(app.parentWindow(found), 0u);
    auto label = form->createLabel({1, 2, 30, 12});
    EXPECT_EQ(app.parentWindow(label->handle()), form->handle());
    EXPECT_EQ(form->bounds(), (platform::Rect{40, 30, 300, 200}));
  }
  EXPECT_EQ(app.findWindowByClass("THbnDesktopAniS5"), 0u);
}

// The handler notes visible() as it runs, so the single false proves two things: it ran before the
// window appeared, and the second show() on a form already showing did not run it again.
TEST_F(FormTest, ShowRunsTheShowHandlerWhileStillHiddenAndOnlyOnce) {
  auto form = windows.createForm(style("ShowOrder"));
  std::vector<bool> visibleInHandler;
  platform::FormEvents events;
  events.onShow = [&] { visibleInHandler.push_back(form->visible()); };
  form->setEvents(events);
  form->show();
  form->show();
  EXPECT_EQ(visibleInHandler, (std::vector<bool>{false}));
  EXPECT_TRUE(form->showing());
  form->hide();
  EXPECT_FALSE(form->visible());
}

TEST_F(FormTest, HiddenFormDoesNotComeForward) {
  auto shown = windows.createForm(style("ShownForm"));
  auto hidden = windows.createForm(style("HiddenForm"));
  shown->show();
  // An assertion that stops the test, since the next check means nothing unless the shown form is
  // in front to begin with.
  ASSERT_EQ(app.foregroundWindow(), shown->handle());
  hidden->bringToForeground();
  EXPECT_EQ(app.foregroundWindow(), shown->handle());
  EXPECT_FALSE(hidden->visible());
  // The opposite case: once both forms are visible, the same call has to bring the chosen one to
  // the front.
  hidden->show();
  shown->bringToForeground();
  EXPECT_EQ(app.foregroundWindow(), shown->handle());
}

TEST_F(FormTest, CloseAsksTheQueryAndHidesOnlyWhenAllowed) {
  struct Case {
    bool allow;
    bool expectClosed;
  };
  // Each pass makes a new form, and the previous one is destroyed at the end of its pass, so the
  // class lookup below can't find a leftover window.
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.allow);
    auto form = windows.createForm(style("CloseQuery"));
    int closed = 0;
    platform::FormEvents events;
    events.onCloseQuery = [&] { return c.allow; };
    events.onClose = [&] { ++closed; };
    form->setEvents(events);
    form->show();
    // SendMessageW returns after the window procedure has handled WM_CLOSE, so the results can be
    // read without running the message loop.
    SendMessageW(toHwnd(form->handle()), WM_CLOSE, 0, 0);
    EXPECT_EQ(closed, c.expectClosed ? 1 : 0);
    EXPECT_EQ(form->visible(), !c.expectClosed);
    EXPECT_NE(app.findWindowByClass("CloseQuery"), 0u);  // hidden, never destroyed
  }
}

TEST_F(FormTest, MovingAndResizingRaiseTheirEvents) {
  auto form = windows.createForm(style("MoveResize"));
  int moved = 0;
  int resized = 0;
  platform::FormEvents events;
  events.onMove = [&] { ++moved; };
  events.onResize = [&] { ++resized; };
  form->setEvents(events);
  // Changes the position alone: the form starts at 40,30 with the same 300 by 200 size. The checks
  // use lower bounds because the system may send more than one message for a change.
  form->setBounds({100, 90, 300, 200});
  EXPECT_GE(moved, 1);
  // The first setBounds may or may not have raised a resize, so the second is measured against the
  // count so far. It keeps the position and changes the size.
  const int resizedBefore = resized;
  form->setBounds({100, 90, 320, 210});
  EXPECT_GT(resized, resizedBefore);
  EXPECT_EQ(form->bounds(), (platform::Rect{100, 90, 320, 210}));
}

// Rows from the top: opaque red, half-transparent white; transparent, opaque
// blue. The layered surface holds them bottom-up and premultiplied.
TEST_F(FormTest, LayeredPictureIsDrawnPremultipliedAndSizesTheWindow) {
  // Pixel lists alpha first, then red, green and blue, the same order as the 0xAARRGGBB values
  // that pixel() returns.
  const platform::Bytes png = makePng(
      2, 2,
      {Pixel{255, 255, 0, 0}, Pixel{128, 255, 255, 255}, Pixel{0, 0, 0, 0}, Pixel{255, 0, 0, 255}});
  ASSERT_FALSE(png.empty());

  platform::win32::LayeredSurface surface(png);
  ASSERT_TRUE(surface.ok());
  EXPECT_EQ(surface.size(), (platform::Size{2, 2}));
  EXPECT_EQ(surface.pixel(0, 0), 0xFFFF0000u);
  // White at alpha 128 premultiplies to 255 × 128 / 255 = 128 in each colour channel; the
  // tolerance of 1 leaves room for rounding.
  const std::uint32_t half = surface.pixel(1, 0);
  EXPECT_EQ(half >> 24, 128u);
  EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 128, 1);  // white × alpha
  // pixel() counts rows from the top, so (0, 1) is the lower left pixel even though the surface
  // stores that row first.
  EXPECT_EQ(surface.pixel(0, 1), 0u);
  EXPECT_EQ(surface.pixel(1, 1), 0xFF0000FFu);

  platform::FormStyle s = style("LayeredPicture");
  s.layered = true;
  auto form = windows.createForm(s);
  // 37 by 23 differs from the form's 300 by 200, so the new bounds can have come from the picture
  // alone.
  const platform::Bytes large = makePng(37, 23, std::vector<Pixel>(37 * 23, Pixel{200, 1, 2, 3}));
  EXPECT_EQ(form->setLayeredPicture(large, 255), (platform::Size{37, 23}));
  EXPECT_EQ(form->bounds().width, 37);
  EXPECT_EQ(form->bounds().height, 23);
  EXPECT_NE(GetWindowLongPtrW(toHwnd(form->handle()), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
}

// A size of 0,0 is how setLayeredPicture reports failure. Bytes that are no PNG and an empty
// buffer must both give it and leave the form's bounds as they were.
TEST_F(FormTest, LayeredPictureThatDoesNotDecodeChangesNothing) {
  platform::FormStyle s = style("LayeredBroken");
  s.layered = true;
  auto form = windows.createForm(s);
  const platform::Bytes notPng{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  EXPECT_EQ(form->setLayeredPicture(notPng, 255), (platform::Size{0, 0}));
  EXPECT_EQ(form->setLayeredPicture({}, 255), (platform::Size{0, 0}));
  EXPECT_EQ(form->bounds(), (platform::Rect{40, 30, 300, 200}));
}

TEST_F(FormTest, TransparentColourIsTheWindowsColourKey) {
  platform::FormStyle s = style("ColourKeyed");
  // Red and blue are equal here, so the value reads the same as 0xRRGGBB and as a COLORREF, and
  // the check does not depend on channel order.
  s.color = 0x00FF00FF;
  s.transparentColor = true;
  auto form = windows.createForm(s);
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  // The call fails for a window whose layered attributes were never set, so success already shows
  // that the form set them.
  ASSERT_TRUE(GetLayeredWindowAttributes(toHwnd(form->handle()), &key, &alpha, &flags));
  EXPECT_NE(flags & LWA_COLORKEY, 0u);
  EXPECT_EQ(key, RGB(255, 0, 255));
}

TEST_F(FormTest, ImageButtonTakesThreeFacesAndSizesToTheNormalOne) {
  auto form = windows.createForm(style("Buttons"));
  auto button = form->createImageButton({5, 6, 10, 10});
  using Face = platform::ImageButton::Face;
  // Three bytes that are no picture are refused, and the refusal does not stop the real face from
  // being accepted next.
  EXPECT_FALSE(button->setFace(Face::Normal, {1, 2, 3}));
  // 280 is 20 × 14, one entry for each pixel; the test depends on the picture's size and not on
  // its colours.
  EXPECT_TRUE(button->setFace(Face::Normal, makePng(20, 14, std::vector<Pixel>(280))));
  EXPECT_TRUE(button->setFace(Face::Over, makePng(20, 14, std::vector<Pixel>(280))));
  EXPECT_TRUE(button->setFace(Face::Down, makePng(20, 14, std::vector<Pixel>(280))));
  // Faces alone leave the 10 by 10 bounds as they are. The button takes the 20 by 14 size once
  // auto-size is switched on, and its top left corner stays at 5,6.
  EXPECT_EQ(button->bounds(), (platform::Rect{5, 6, 10, 10}));
  button->setAutoSize(true);
  EXPECT_EQ(button->bounds(), (platform::Rect{5, 6, 20, 14}));
}

TEST_F(FormTest, ImageButtonClicksOnReleaseInsideOnly) {
  auto form = windows.createForm(style("ButtonClick"));
  auto button = form->createImageButton({0, 0, 20, 20});
  std::vector<std::string> events;
  button->setOnClick([&] { events.push_back("click"); });
  button->setOnMouseUp([&](platform::MouseButton, platform::Point p) {
    events.push_back("up " + std::to_string(p.x));
  });
  HWND hwnd = toHwnd(button->handle());
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(6, 5));
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  // x = 60 lies beyond the button's 20 pixels. The release is still reported through the mouse-up
  // handler, but no click follows; for a release inside, the mouse-up comes before the click.
  SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(60, 5));  // released outside
  EXPECT_EQ(events, (std::vector<std::string>{"up 6", "click", "up 60"}));
}

TEST_F(FormTest, StandardControlsKeepWhatTheCoreSets) {
  auto form = windows.createForm(style("Controls"));

  auto edit = form->createEdit({0, 0, 100, 20});
  int changes = 0;
  edit->setOnChange([&] { ++changes; });
  edit->setText("中文 text");
  // Setting the same text again must not count as a change, so the total below stays at 1.
  edit->setText("中文 text");
  EXPECT_EQ(edit->text(), "中文 text");
  EXPECT_EQ(changes, 1);

  auto memo = form->createMemo({0, 30, 100, 60});
  memo->addLine("first");
  memo->addLine("第二");
  EXPECT_EQ(memo->lines(), (std::vector<std::string>{"first", "第二"}));

  auto progress = form->createProgressBar({0, 100, 100, 10});
  // The range is larger than a 32-bit integer can hold, so the position has to be kept in 64 bits.
  // Values outside are clamped: 6,000,000,000 becomes 5,000,000,000 and -3 becomes 0.
  progress->setRange(0, 5'000'000'000LL);
  progress->setPosition(6'000'000'000LL);
  EXPECT_EQ(progress->position(), 5'000'000'000LL);
  progress->setPosition(-3);
  EXPECT_EQ(progress->position(), 0);

  auto check = form->createCheckBox({0, 120, 100, 20});
  check->setCaption("清除");
  check->setChecked(true);
  EXPECT_TRUE(check->checked());
  EXPECT_EQ(check->caption(), "清除");

  auto button = form->createButton({0, 150, 80, 24});
  int clicks = 0;
  button->setOnClick([&] { ++clicks; });
  button->setCaption("OK");
  // BM_CLICK makes the button act as if pressed and released, and the handler has run by the time
  // the call returns.
  SendMessageW(toHwnd(button->handle()), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  button->setEnabled(false);
  EXPECT_FALSE(button->enabled());

  auto label = form->createLabel({0, 180, 10, 10});
  label->setCaption("ver:1.0.0.0");
  label->setAutoSize(true);
  EXPECT_EQ(label->caption(), "ver:1.0.0.0");
  // The label began 10 pixels wide, too narrow for this caption, so a greater width shows that
  // auto-size measured the text.
  EXPECT_GT(label->bounds().width, 10);
  label->setVisible(false);
  EXPECT_FALSE(label->visible());
}

TEST_F(FormTest, ControlOutlivingItsFormIsHarmless) {
  auto form = windows.createForm(style("ShortLived"));
  auto label = form->createLabel({0, 0, 10, 10});
  auto browserless = form->createEdit({0, 20, 10, 10});
  // Destroys the form's window and its child windows while the test still owns the control
  // objects. Their handles must read 0 afterwards, and the setters below must cope with having no
  // window.
  form.reset();
  EXPECT_EQ(label->handle(), 0u);
  label->setCaption("still fine");
  browserless->setText("still fine");
}

TEST_F(FormTest, PopupMenuKeepsItsEntries) {
  auto form = windows.createForm(style("Menus"));
  auto menu = form->createPopupMenu();
  EXPECT_EQ(menu->addItem("重新载入", {}), 0);
  // An entry without a caption, added with the flag set, takes up an index like the others, which
  // is why the next item gets 2.
  EXPECT_EQ(menu->addItem({}, {}, true), 1);
  EXPECT_EQ(menu->addItem("退出", {}), 2);
  menu->setItemCaption(0, "刷新");
  EXPECT_EQ(menu->itemCount(), 3);
  EXPECT_EQ(menu->itemCaption(0), "刷新");
  EXPECT_EQ(menu->itemCaption(2), "退出");
  auto tray = form->createTrayIcon();
  tray->setHint("launcher");
  // The tray icon receives a bare pointer and the menu stays owned here. Being declared after the
  // menu, the icon is destroyed before it.
  tray->setPopupMenu(menu.get());
  tray->setVisible(true);
  EXPECT_TRUE(tray->visible());
  tray->setVisible(false);
  EXPECT_FALSE(tray->visible());
}

}  // namespace
