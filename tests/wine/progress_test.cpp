// kestrova.exe's progress line is for a console only: what it finds of a
// console, how it erases itself there, the sizes it counts on, and a run
// long enough to show it, with its standard error a file, which writes
// there its messages alone.
#include <windows.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "cli/progress.h"
#include "wine_test_support.h"

namespace {

using kestrova_test::Page;
using kestrova_test::ReadFileBytes;
using kestrova_test::TemporaryCurrentDirectory;

constexpr int kChunks = 15;
constexpr char kChunk[] = "a line of the slow source\n";

// Writes the source a chunk every 100 ms, 1.5 s in all, then ends it.
DWORD WINAPI FeedSlowly(void* pipe) {
  HANDLE writer = static_cast<HANDLE>(pipe);
  for (int i = 0; i < kChunks; ++i) {
    Sleep(100);
    DWORD written = 0;
    WriteFile(writer, kChunk, sizeof kChunk - 1, &written, nullptr);
  }
  CloseHandle(writer);
  return 0;
}

HANDLE CreateInherited(const char* name) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  return CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The classic console takes no escape sequences: the line is overwritten
// with as many spaces as it had characters.
TEST(ConsoleProgressLine, RuboutCoversTheLine) {
  EXPECT_EQ(kestrova::Rubout(5), "\r     \r");
  EXPECT_EQ(kestrova::Rubout(0), "\r\r");
}

// The standard error a new console of 100 columns, the standard output a
// file: the line is for that console, and fits in its width.
TEST(ConsoleProgressLine, FindsAConsoleOfItsOwn) {
  TemporaryCurrentDirectory directory;
  // The new console's host keeps the handles it was given open for a while
  // after the probe ends: a device, then, and the findings in a file of the
  // probe's own.
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE output = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(output, INVALID_HANDLE_VALUE);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // The standard handles not given are the new console's.
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USECOUNTCHARS;
  startup.hStdOutput = output;
  startup.dwXCountChars = 100;
  startup.dwYCountChars = 25;
  std::string command =
      "\"" + kestrova_test::WindowsPath(KESTROVA_CONSOLE_PROBE_EXE) + "\" findings.txt";
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE,
                             nullptr, nullptr, &startup, &process))
      << command;
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = 0xDEAD;
  GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(output);
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes("findings.txt", &bytes));
  EXPECT_EQ(bytes,
            "standard error a console: 1, standard output that console: 0, columns: 100\r\n");
}

// The size of a source before it is read: where it is no file on a disk,
// unknown (and never looked at: a look at a named pipe would connect to
// it); where it cannot be looked at, 0, as nothing will be read of it; a
// folder's, told as one.
TEST(ConsoleProgressLine, MeasuresOnlyFilesOnADisk) {
  TemporaryCurrentDirectory directory;
  kestrova_test::WriteFileBytes("ten.txt", "0123456789");
  kestrova_test::MakeFolder("folder");
  const std::string pipe_name =
      "\\\\.\\pipe\\kestrova-progress-" + std::to_string(GetCurrentProcessId());
  HANDLE pipe = CreateNamedPipeA(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1,
                                 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  struct SizeCase {
    std::string file;
    int64_t size;
  };
  const SizeCase cases[] = {
      {"ten.txt", 10},
      {directory.path() + "\\ten.txt", 10},
      {"missing.txt", 0},
      {"folder", kestrova::kFolderSize},
      {pipe_name, kestrova::kUnknownSize},
      {"\\\\?\\pipe\\kestrova-progress-none", kestrova::kUnknownSize},
      {"\\\\localhost\\pipe\\kestrova-progress-none", kestrova::kUnknownSize},
      {"NUL", kestrova::kUnknownSize},
      {"nul.txt", kestrova::kUnknownSize},  // the device, as the system opens it
      {"\\\\.\\COM1", kestrova::kUnknownSize},
  };
  for (const SizeCase& c : cases) EXPECT_EQ(kestrova::SourceSize(c.file), c.size) << c.file;
  CloseHandle(pipe);
}

// "-": the standard input's size where it is a file, unknown where it is
// a pipe.
TEST(ConsoleProgressLine, MeasuresTheStandardInput) {
  TemporaryCurrentDirectory directory;
  kestrova_test::WriteFileBytes("ten.txt", "0123456789");
  HANDLE file = CreateFileA("ten.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
  HANDLE own = GetStdHandle(STD_INPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, file);
  EXPECT_EQ(kestrova::SourceSize("-"), 10) << "a file";
  SetStdHandle(STD_INPUT_HANDLE, reader);
  EXPECT_EQ(kestrova::SourceSize("-"), kestrova::kUnknownSize) << "a pipe";
  SetStdHandle(STD_INPUT_HANDLE, own);
  CloseHandle(file);
  CloseHandle(reader);
  CloseHandle(writer);
}

TEST(ConverterProgress, RedirectedRunWritesOnlyItsMessages) {
  TemporaryCurrentDirectory directory;
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE source = nullptr;
  HANDLE feed = nullptr;
  ASSERT_TRUE(CreatePipe(&source, &feed, &inherited, 0));
  SetHandleInformation(feed, HANDLE_FLAG_INHERIT, 0);  // its end is the feeder's
  HANDLE page = CreateInherited("page.html");
  HANDLE messages = CreateInherited("messages.txt");
  ASSERT_NE(page, INVALID_HANDLE_VALUE);
  ASSERT_NE(messages, INVALID_HANDLE_VALUE);

  HANDLE feeder = CreateThread(nullptr, 0, FeedSlowly, feed, 0, nullptr);
  ASSERT_NE(feeder, nullptr);
  const DWORD started = GetTickCount();
  EXPECT_EQ(kestrova_test::RunProgram(KESTROVA_CLI_EXE, "-v -", {source, page, messages}), 0u);
  EXPECT_GE(GetTickCount() - started, 1200u) << "too fast to have shown the line";
  WaitForSingleObject(feeder, INFINITE);
  CloseHandle(feeder);
  CloseHandle(source);
  CloseHandle(page);
  CloseHandle(messages);

  std::string bytes;
  ASSERT_TRUE(ReadFileBytes("messages.txt", &bytes));
  EXPECT_EQ(bytes, "- -> the standard output (Shift_JIS)\r\n");  // a text stream
  std::string fed;
  for (int i = 0; i < kChunks; ++i) fed += std::string(kChunk, sizeof kChunk - 2) + "\r\n";
  ASSERT_TRUE(ReadFileBytes("page.html", &bytes));
  EXPECT_EQ(bytes, Page("", fed));
}

}  // namespace
