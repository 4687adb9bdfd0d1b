#!/usr/bin/env python3
"""The include rules' check against small source trees of its own: each
case writes one file with one include, and the check must pass or fail it."""

import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parent / "include_rules.py"

# (the file, the file it includes, whether the check lets it through)
CASES = [
    # A window including another window's folder.
    ("login/login_pages.cpp", "game/game_rules.h", False),
    # A window including app/.
    ("tools/tool_panel.cpp", "app/screen_flow.h", False),
    ("login/login_pages.cpp", "app/runtime.h", False),
    # The core including a back end, and the tests' fake.
    ("base/log_file.cpp", "platform/posix/posix_system.h", False),
    ("update/update_check.cpp", "platform/win32/wide.h", False),
    ("app/flow.cpp", "platform/gtk/gtk_forms.h", False),
    ("common/text_rules.cpp", "tests/support/fake_platform.h", False),
    # common/ includes nothing of the project, the interfaces only each other.
    ("common/ini_rules.cpp", "base/log.h", False),
    ("platform/forms.h", "common/text.h", False),
    # base/ sees only common/ and the interfaces.
    ("base/placement.cpp", "login/login_form.h", False),
    # A back end never includes a window.
    ("platform/gtk/gtk_view.cpp", "browser/background_form.h", False),
    ("platform/win32/ui/view.cpp", "login/login_form.h", False),
    # What the rules allow.
    ("login/login_pages.cpp", "login/login_form.h", True),
    ("login/login_pages.cpp", "base/log.h", True),
    ("game/game_rules.cpp", "platform/browser.h", True),
    ("app/flow.cpp", "game/game_form.h", True),
    ("app/main_linux.cpp", "platform/gtk/gtk_forms.h", True),
    ("platform/posix/posix_http.cpp", "platform/shared/http_body.h", True),
    ("platform/forms.h", "platform/types.h", True),
    ("tests/unit/flow_test.cpp", "tests/support/fake_platform.h", True),
    # A header beside the file, and a library's, are no part's.
    ("tools/clear_form.cpp", "clear_form.h", True),
    ("tools/clear_form.cpp", "gtest/gtest.h", True),
]


def check(tree):
    return subprocess.run([sys.executable, str(CHECK), "--root", str(tree), "--no-exceptions"],
                          capture_output=True, text=True)


def main():
    failures = []
    for source, included, allowed in CASES:
        with tempfile.TemporaryDirectory() as folder:
            tree = pathlib.Path(folder)
            for path in (source, included):
                (tree / path).parent.mkdir(parents=True, exist_ok=True)
            (tree / included).write_text("#pragma once\n")
            (tree / source).write_text(f'// one include\n#include "{included}"\n')
            result = check(tree)
            passed = result.returncode == 0
            named = f"{source}:2:" in result.stdout and included in result.stdout
            if passed != allowed or (not allowed and not named):
                failures.append(f"{source} including {included}: expected "
                                f"{'pass' if allowed else 'a failure naming it'}, got "
                                f"exit {result.returncode}: {result.stdout.strip()}")
    for line in failures:
        print(line)
    print(f"include rules cases: {len(failures)} wrong")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
