#include "base/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/log_line.h"
#include "tests/support/fake_platform.h"
#include "tests/unit/test_files.h"

namespace {

using platform::AppendResult;

class LogTest : public ::testing::Test {
 protected:
  LogTest() { system.setLocalTime({2026, 3, 7, 9, 5, 3}); }
  fake::FakePlatform platform;
  // Members are initialised in the order they are declared: the platform must come before this
  // reference into it, and both before the path, which asks the system for its folder.
  fake::FakeSystem& system = platform.system();
  std::string path = system.tempFolder() + "aa_updateself_orvuzqx_log.txt";
};

TEST_F(LogTest, FirstLineCreatesTheFileAndLaterRunsAppend) {
  {
    launcher::LogWriter run1(system);
    run1.writeLog(path, "first");
  }
  launcher::LogWriter run2(system);
  run2.writeLog(path, "second run");
  EXPECT_EQ(testfiles::read(path),
            "2026-03-07 09:05:03 first\r\n2026-03-07 09:05:03 second run\r\n");
}

TEST_F(LogTest, LinesAreConvertedToTheSystemsAnsiCodePage) {
  // A stand-in for GBK: every character of the message becomes one marker byte.
  system.setAnsiConverter([](const platform::Text& text) {
    // The converter drops everything after these 20 characters, so the CR LF in the expected text
    // has to be added after the conversion.
    platform::Bytes out(text.begin(), text.begin() + 20);  // the time stamp and blank
    out.push_back(0xD6);
    out.push_back(0xD0);
    return out;
  });
  launcher::LogWriter log(system);
  log.writeLog(path, "中");
  EXPECT_EQ(testfiles::read(path), "2026-03-07 09:05:03 \xD6\xD0\r\n");
}

// A password in a logged address (a login form sent with GET) is hidden;
// the rest of the line, and fields that merely look alike, stay.
TEST_F(LogTest, PasswordsInLoggedAddressesAreHidden) {
  struct Case {
    const char* message;
    const char* logged;
  };
  // A value runs to the next &, ;, # or blank, or to the end: s3cr%26t is masked whole because its
  // ampersand is escaped.
  const Case cases[] = {
      {"login before navigate:http://h/boot.php?username=li&password=s3cr%26t&zoneid=1",
       "login before navigate:http://h/boot.php?username=li&password=***&zoneid=1"},
      {"jumpurl:http://h/a?PassWord=x;pwd=y#top", "jumpurl:http://h/a?PassWord=***;pwd=***#top"},
      {"http://h/a?passwd=abc def", "http://h/a?passwd=*** def"},
      {"pwd=1", "pwd=***"},
      {"http://h/a?password=&next=1", "http://h/a?password=&next=1"},
      {"http://h/a?oldpassword=1&password2=2&mypwd=3",
       "http://h/a?oldpassword=1&password2=2&mypwd=3"},
      {"password: not a field", "password: not a field"},
  };
  launcher::LogWriter log(system);
  for (const Case& c : cases) log.writeLog(path, c.message);
  const std::vector<std::string> lines = testfiles::logMessages(path);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].logged);
}

// A message is one line whatever it holds: a server's CR LF would otherwise
// write a line of its own making, time stamp and all.
TEST_F(LogTest, LineBreaksAndOtherControlsAreEscaped) {
  struct Case {
    const char* message;
    const char* logged;
  };
  const Case cases[] = {
      {"获得版本信息:\"1.0.9.0'\r\n2026-03-07 09:05:03 版本检查通过\r\n'|x\"",
       "获得版本信息:\"1.0.9.0'\\r\\n2026-03-07 09:05:03 版本检查通过\\r\\n'|x\""},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"esc\x1b[2Jbell\x07 del\x7f nul", "esc\\x1b[2Jbell\\x07 del\\x7f nul"},
      {"next\xc2\x85line\xe2\x80\xa8sep", "next\\u0085line\\u2028sep"},
      {"name \xe2\x80\xae"
       "txt.exe",
       "name \\u202etxt.exe"},
      {"C:\\Temp\\aa_log.txt 中文", "C:\\Temp\\aa_log.txt 中文"},
  };
  launcher::LogWriter log(system);
  for (const Case& c : cases) log.writeLog(path, c.message);
  const std::vector<std::string> lines = testfiles::logMessages(path);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].logged);
}

// A page's address of half a megabyte, or a login address of 1.2 MB, gives
// a line of bounded length that keeps the beginning and says how long the
// whole was.
TEST_F(LogTest, ALongMessageIsCutWithAMarker) {
  const std::string address = "http://127.0.0.1/frame?" + std::string(1228800 - 23, 'a');
  const std::string wide(3000, '\n');  // 6000 bytes escaped: the cut keeps whole escapes
  const std::string chinese = std::string(4095, 'x') + "中";
  launcher::LogWriter log(system);
  log.writeLog(path, "login before navigate:" + address);
  log.writeLog(path, wide);
  log.writeLog(path, chinese);
  log.writeLog(path, std::string(launcher::kMaxLogMessageBytes, 'k'));  // at the limit: whole
  const std::vector<std::string> lines = testfiles::logMessages(path);
  ASSERT_EQ(lines.size(), 4u);
  const std::string kept = ("login before navigate:" + address).substr(0, 4096);
  EXPECT_EQ(lines[0], kept + "...[cut: 1228822 bytes]");
  std::string halves;
  for (int i = 0; i < 2048; ++i) halves += "\\n";
  EXPECT_EQ(lines[1], halves + "...[cut: 6000 bytes]");
  EXPECT_EQ(lines[2], std::string(4095, 'x') + "...[cut: 4098 bytes]");
  EXPECT_EQ(lines[3], std::string(launcher::kMaxLogMessageBytes, 'k'));
}

// A full log moves to its older name, replacing the older one; the line
// that found it full starts the new file.
TEST_F(LogTest, AFullLogIsRotatedKeepingOneOlderFile) {
  const std::string older = system.tempFolder() + "aa_updateself_orvuzqx_log.old.txt";
  EXPECT_EQ(launcher::LogWriter::olderLogPath(path), older);
  testfiles::write(older, "the run before the last\r\n");
  testfiles::write(path, "full\r\n");
  std::filesystem::resize_file(launcher::toPath(path), launcher::LogWriter::kRotateBytes - 1);
  launcher::LogWriter log(system);
  log.writeLog(path, "still room");  // the file reaches the limit with this line
  const std::uintmax_t full = std::filesystem::file_size(launcher::toPath(path));
  EXPECT_GE(full, launcher::LogWriter::kRotateBytes);
  log.writeLog(path, "first of the next file");
  EXPECT_EQ(testfiles::logMessages(path), std::vector<std::string>{"first of the next file"});
  EXPECT_EQ(std::filesystem::file_size(launcher::toPath(older)), full);
  EXPECT_EQ(testfiles::read(older).substr(0, 6), "full\r\n");

  const std::pair<const char*, const char*> names[] = {
      {"C:\\Temp\\log", "C:\\Temp\\log.old"},
      {"/tmp/a.b/log", "/tmp/a.b/log.old"},
      {"/tmp/x.log.txt", "/tmp/x.log.old.txt"},
  };
  for (const auto& [name, expected] : names)
    EXPECT_EQ(launcher::LogWriter::olderLogPath(name), expected);
}

TEST_F(LogTest, AFileHeldByAnotherWriterIsRetriedThenGivenUp) {
  launcher::LogWriter log(system);
  system.queueAppendResults({AppendResult::Busy, AppendResult::Busy});
  log.writeLog(path, "after two busy answers");
  EXPECT_EQ(testfiles::logMessages(path), std::vector<std::string>{"after two busy answers"});
  // Two queued Busy answers plus the append that went through.
  EXPECT_EQ(system.appendCalls(), 3);

  // One first try plus the retries, so this call gets no other answer than Busy.
  std::vector<AppendResult> alwaysBusy(launcher::LogWriter::kBusyRetries + 1, AppendResult::Busy);
  system.queueAppendResults(alwaysBusy);
  log.writeLog(path, "lost");  // returns: the line is dropped
  EXPECT_EQ(testfiles::logMessages(path).size(), 1u);
}

TEST_F(LogTest, BadPathsLoseTheLineSilently) {
  launcher::LogWriter log(system);
  log.writeLog(system.tempFolder() + std::string(260, 'x'), "too long");
  log.writeLog(system.tempFolder() + "no-such-folder/log.txt", "missing folder");
  log.writeLog("", "no path");
  EXPECT_FALSE(std::filesystem::exists(fake::toPath(system.tempFolder() + "no-such-folder")));
}

TEST_F(LogTest, ConcurrentWritersLoseNoLine) {
  launcher::LogWriter log(system);
  log.setPath(path);
  constexpr int kLines = 300;
  auto writer = [&](char tag) {
    for (int i = 0; i < kLines; ++i) log.write(std::string(40, tag) + std::to_string(i));
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  a.join();
  b.join();
  const auto messages = testfiles::logMessages(path);
  ASSERT_EQ(messages.size(), 2u * kLines);
  // A line torn by the other thread would mix letters within the first 40 characters or lose its
  // number.
  for (const std::string& m : messages) EXPECT_TRUE(m.size() >= 41 && m[0] == m[39]) << m;
}

}  // namespace
