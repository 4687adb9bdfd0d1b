/*
 * Shows the update worker's progress in a small window and settles whether the login window may be
 * used meanwhile. A timer tick takes a snapshot of the shared status record, turns its state into
 * a caption and bar position, then lets the state's phase decide the window's fate: fetching puts
 * it over the blocked login window, settled unblocks the login, stops the timer and hides it. A
 * version that is ready leaves this path early: the tick stops the timer and posts a question,
 * whose answer either starts the replacement and ends the program or gives the login back.
 */
#include "update/check_update_form.h"

#include "base/placement.h"
#include "base/update_state.h"
#include "base/window_context.h"
#include "common/format.h"
#include "update/replacement.h"

namespace launcher {
namespace {

// Form resource: no border, no caption bar, no border icons.
constexpr const char* kClassName = "Tcheckupdate";
constexpr platform::Rect kDesignBounds{0, 0, 347, 90};
// One line of the status, with room for a system font a little taller than
// the one the layout was drawn with; the progress bar starts below it.
constexpr platform::Rect kLbl1Bounds{8, 8, 319, 18};
constexpr platform::Rect kPb1Bounds{8, 32, 319, 23};
constexpr std::uint32_t kPollIntervalMs = 500;

platform::FormStyle formStyle(const UiTexts& texts) {
  platform::FormStyle style;
  style.className = kClassName;
  style.caption = texts[UiText::CheckUpdateCaption];
  style.bounds = kDesignBounds;
  style.borderless = true;
  return style;
}

}  // namespace

Tcheckupdate::Tcheckupdate(WindowContext& runtime)
    : LauncherForm(runtime, formStyle(runtime.texts)) {
  lbl1 = form_->createLabel(kLbl1Bounds);
  lbl1->setCaption(runtime_.texts[UiText::CheckUpdateLabel]);

  pb1 = form_->createProgressBar(kPb1Bounds);

  tmr1 = runtime_.app.createTimer();
  tmr1->setInterval(kPollIntervalMs);
  tmr1->setEnabled(false);
  tmr1->setOnTimer([this] { tmr1Timer(); });

  platform::FormEvents events;
  events.onShow = [this] { FormShow(); };
  form_->setEvents(std::move(events));
  // Comes last because it writes to lbl1, which has to exist by then.
  FormCreate();
}

Tcheckupdate::~Tcheckupdate() = default;

void Tcheckupdate::FormCreate() {
  form_->setCaption(runtime_.texts[UiText::CheckUpdateCaption]);
  lbl1->setCaption(runtime_.texts[UiText::CheckUpdateLabel]);
  form_->setBounds(centredOnScreen(form_->bounds(), runtime_.system.screenSize()));
}

void Tcheckupdate::startPolling() { tmr1->setEnabled(true); }

void Tcheckupdate::FormShow() { form_->setZOrder(platform::ZOrder::Topmost); }

void Tcheckupdate::keepOnTop() {
  if (!form_->showing() || !form_->visible()) return;
  runtime_.log.write("setwindowpos on checkupdate!");
  form_->setZOrder(platform::ZOrder::Topmost);
}

// The flow stores the opposite sense, so true here clears the block.
void Tcheckupdate::setLoginEnabled(bool enabled) { runtime_.flow.setLoginBlocked(!enabled); }

// Shown, the login window blocked while it is up.
void Tcheckupdate::showBlockingLogin() {
  // Fetching ticks come here repeatedly; only the one that finds the window down shows it and
  // blocks the login.
  if (form_->showing()) return;
  form_->show();
  setLoginEnabled(false);
}

// Shown centred over the login window's outer rectangle, which it blocks.
void Tcheckupdate::showOverLogin() {
  showBlockingLogin();
  const std::optional<platform::Rect> login = runtime_.flow.loginOuterBounds();
  // Without a login rectangle the window stays where it last was, at first the screen's centre.
  if (!login) return;
  form_->setBounds(centredOver(form_->bounds(), *login));
  form_->setZOrder(platform::ZOrder::Top);
  form_->show();
}

void Tcheckupdate::tmr1Timer() {
  try {
    const UpdateStatusRecord status = runtime_.update.status.snapshot();
    const UiTexts& texts = runtime_.texts;
    // Returning here skips the phase step too, so the login window is not touched before the
    // worker has started.
    if (!status.FStarted) {
      lbl1->setCaption(texts[UiText::StatusCheckingBeforeStart]);
      return;
    }
    const auto fillBar = [this] { pb1->setPosition(pb1->maximum()); };
    switch (status.FState) {
      case update_code::Starting:
        lbl1->setCaption(texts[UiText::StatusStarting]);
        break;
      case update_code::FetchingVersion:
        lbl1->setCaption(texts[UiText::StatusFetchingInfo]);
        break;
      case update_code::UpToDate:
        lbl1->setCaption(texts[UiText::StatusUpToDate]);
        runtime_.flow.showVersion(runtime_.update.currentVersion());
        break;
      case update_code::Downloading:
        lbl1->setCaption(texts[UiText::StatusDownloading]);
        // A negative maximum leaves the bar as it was and also skips the phase step for this tick.
        if (status.FWorkMax < 0) return;
        pb1->setRange(0, static_cast<std::int32_t>(status.FWorkMax & 0xFFFFFFFF));
        // The range is set first because the limit is read back from the bar: with a maximum of
        // 1000, a position of 1200 is shown as 1000.
        pb1->setPosition(status.FWorkPos < pb1->maximum() ? status.FWorkPos : pb1->maximum());
        break;
      case update_code::Downloaded:
        fillBar();
        lbl1->setCaption(texts[UiText::StatusDownloaded]);
        break;
      case update_code::Stored:
        fillBar();
        lbl1->setCaption(texts[UiText::StatusUpdated]);
        break;
      case update_code::ReadyToRun:
      case update_code::ReadyToInstall: {
        fillBar();
        // Stopped before the question is posted, so that no later tick can post it a second time.
        tmr1->setEnabled(false);
        showBlockingLogin();
        const bool run = status.FState == update_code::ReadyToRun;
        lbl1->setCaption(texts[run ? UiText::StatusRunNewVersion : UiText::StatusUpdateNow]);
        // The question runs a loop of its own: it is asked from the main
        // loop once this tick has ended, over the blocked login window, and
        // its answer settles the window.
        runtime_.app.post([this, run] { askToRunNewVersion(run); });
        return;
      }
      case update_code::RestartingNow:
        fillBar();
        tmr1->setEnabled(false);
        break;
      case update_code::Failed:
        lbl1->setCaption(status.FStatusText);
        break;
      default:
        // An unlisted state shows its number as well: text "busy" with state 42 reads "busy:42".
        lbl1->setCaption(status.FStatusText + ":" + std::to_string(status.FState));
        break;
    }
    const UpdatePhase phase = classifyUpdateState(status.FState);
    if (phase == UpdatePhase::Fetching) showOverLogin();
    if (phase == UpdatePhase::Settled) {
      setLoginEnabled(true);
      tmr1->setEnabled(false);
      form_->hide();
    }
  } catch (const std::exception&) {
    // The next tick starts afresh.
  }
}

void Tcheckupdate::askToRunNewVersion(bool run) {
  const UiTexts& texts = runtime_.texts;
  const std::string question =
      format(texts[run ? UiText::QuestionRunNewVersion : UiText::QuestionUpdateNow],
             runtime_.profile.gameTitle);
  const auto answer = runtime_.app.messageBox(
      question,
      texts[run ? UiText::QuestionRunNewVersionCaption : UiText::QuestionUpdateNowCaption],
      platform::MessageBoxButtons::OkCancel, platform::MessageBoxIcon::Question, form_->handle());
  if (answer == platform::MessageBoxResult::Ok) {
    // This returns when updates are switched off or the replacement failed with a message; the
    // program ends in those cases too.
    doCopyNow(runtime_);
    runtime_.system.exitProcess(0);
  }
  // Any answer but OK lets the player log in with the present version; the timer stays off, so the
  // question is not repeated.
  setLoginEnabled(true);
  form_->hide();
}

}  // namespace launcher
