// A modal form driven from the keyboard alone, as a player drives the cache
// dialog: the keyboard starts in the first text field, so typing goes into
// it straight away; Tab walks the controls; Enter presses the default
// button; Escape closes the form.
#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/backends/win32/ui_test_support.h"

namespace {

using platform::win32::toHwnd;

void typeKeys(const std::vector<WORD>& keys) {
  std::vector<INPUT> input(keys.size() * 2);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    input[2 * i].type = input[2 * i + 1].type = INPUT_KEYBOARD;
    input[2 * i].ki.wVk = input[2 * i + 1].ki.wVk = keys[i];
    input[2 * i + 1].ki.dwFlags = KEYEVENTF_KEYUP;
  }
  SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The cache dialog's controls in its order: two check boxes, the warning,
// the word box, the clear button (enabled by the word YES) and the log.
class DialogKeysTest : public win32_test::UiTest {
 protected:
  DialogKeysTest() {
    platform::FormStyle s = style("TDialogKeys");
    s.borderless = false;
    s.dialog = true;
    s.bounds = {200, 150, 318, 231};
    form = windows.createForm(s);
    browserCache = form->createCheckBox({24, 16, 129, 17});
    flashCache = form->createCheckBox({176, 16, 121, 17});
    warning = form->createLabel({24, 49, 264, 39});
    word = form->createEdit({24, 111, 121, 21});
    clear = form->createButton({176, 111, 97, 32});
    log = form->createMemo({2, 149, 313, 79});
    word->setOnChange([this] {
      if (upper(word->text()) == "YES") clear->setEnabled(true);
    });
    clear->setOnClick([this] {
      ++clears;
      form->hide();
    });
    platform::FormEvents events;
    events.onShow = [this] {
      clear->setEnabled(false);
      word->setText("");
    };
    events.onClose = [this] { ++closes; };
    form->setEvents(events);
  }

  // Shows the form modally while the steps run in order, each tried every
  // 10 ms until it returns true; returns how many were done. A safety net
  // hides the form when they take too long.
  std::size_t driveModal(const std::vector<std::function<bool()>>& steps) {
    std::size_t done = 0;
    int ticks = 0;
    auto tick = app.createTimer();
    tick->setInterval(10);
    tick->setOnTimer([&] {
      while (done < steps.size() && steps[done]()) ++done;
      if (++ticks > 1000) form->hide();
    });
    form->showModal();
    return done;
  }

  bool focused(const platform::Control& control) const {
    return GetFocus() == toHwnd(control.handle());
  }

  std::unique_ptr<platform::Form> form;
  std::unique_ptr<platform::CheckBox> browserCache, flashCache;
  std::unique_ptr<platform::Label> warning;
  std::unique_ptr<platform::Edit> word;
  std::unique_ptr<platform::Button> clear;
  std::unique_ptr<platform::Memo> log;
  int clears = 0;
  int closes = 0;
};

TEST_F(DialogKeysTest, TypingGoesIntoTheWordBoxAndEnterPressesTheDefaultButton) {
  const std::vector<std::function<bool()>> steps{
      [&] { return focused(*word) && GetForegroundWindow() == toHwnd(form->handle()); },
      [&] {
        typeKeys({VK_RETURN});  // the button is not enabled yet: nothing happens
        typeKeys({'Y', 'E', 'S'});
        return true;
      },
      [&] { return upper(word->text()) == "YES" && clear->enabled(); },
      [&] {
        typeKeys({VK_RETURN});
        return true;
      },
  };
  EXPECT_EQ(driveModal(steps), steps.size()) << "word box: \"" << word->text() << "\"";
  EXPECT_EQ(clears, 1);
  EXPECT_FALSE(form->visible());
}

// Every opening starts in the word box again; Tab goes round the controls
// that take the keyboard in their order (the button is disabled, the label
// takes none), Space ticks a check box, Escape closes the form.
TEST_F(DialogKeysTest, TabWalksTheControlsAndEscapeCloses) {
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    const bool flashBefore = flashCache->checked();
    const std::vector<std::function<bool()>> steps{
        [&] { return focused(*word); },
        [&] {
          typeKeys({VK_TAB});
          return true;
        },
        [&] { return focused(*log); },
        [&] {
          typeKeys({VK_TAB});
          return true;
        },
        [&] { return focused(*browserCache); },
        [&] {
          typeKeys({VK_TAB, VK_SPACE});
          return true;
        },
        [&] { return focused(*flashCache) && flashCache->checked() != flashBefore; },
        [&] {
          typeKeys({VK_TAB});
          return true;
        },
        [&] { return focused(*word); },
        [&] {
          typeKeys({VK_ESCAPE});
          return true;
        },
    };
    EXPECT_EQ(driveModal(steps), steps.size()) << "focus " << GetFocus();
    EXPECT_EQ(closes, opening + 1);
    EXPECT_EQ(clears, 0);
    EXPECT_FALSE(form->visible());
  }
}

}  // namespace
