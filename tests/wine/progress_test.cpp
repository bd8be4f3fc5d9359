// kestrova.exe's progress line is for a console only: a run long enough to
// show it, with its standard error a file, writes there its messages alone.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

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
  EXPECT_EQ(bytes, "- -> the standard output\r\n");  // a text stream
  std::string fed;
  for (int i = 0; i < kChunks; ++i) fed += std::string(kChunk, sizeof kChunk - 2) + "\r\n";
  ASSERT_TRUE(ReadFileBytes("page.html", &bytes));
  EXPECT_EQ(bytes, Page("", fed));
}

}  // namespace
