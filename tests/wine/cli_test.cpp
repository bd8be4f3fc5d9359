// The command-line converter built for Windows, kestrova.exe, run as a
// process on real files: ANSI (Shift_JIS) names through the shell path
// functions, and file identity on a file system that ignores case.
#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/reference_page.h"
#include "wine_test_support.h"

namespace {

using kestrova_test::Contents;
using kestrova_test::FileExists;
using kestrova_test::MakeFolder;
using kestrova_test::Page;
using kestrova_test::ReadFileBytes;
using kestrova_test::TemporaryCurrentDirectory;
using kestrova_test::WriteFileBytes;

const std::string kHyou = kestrova_test::kHyou;

// Runs kestrova.exe with the given arguments in the current directory and
// returns its exit code.
DWORD RunConverter(const std::string& arguments,
                   const kestrova_test::StandardHandles& handles = {}) {
  return kestrova_test::RunProgram(KESTROVA_CLI_EXE, arguments, handles);
}

TEST(Converter, ShiftJisNameKeepsItsCharacter) {
  TemporaryCurrentDirectory directory;
  WriteFileBytes(kHyou + ".txt", "a http://x b\r\n");
  ASSERT_EQ(RunConverter("\"" + kHyou + ".txt\""), 0u);
  EXPECT_EQ(Contents(kHyou + ".html"),
            Page(kHyou + ".txt", "a <A HREF=\"http://x\">http://x</A> b\r\n"));
}

// Names arrive in the ANSI code page (932 here). A page that declares its
// character set, by any of the names browsers know it by, has them as
// bytes; one that declares another (UTF-8, EUC-JP) spells their characters
// beyond ASCII out as character references. -v names what the page
// declares.
TEST(Converter, TheTitleIsRightUnderEitherCharset) {
  const std::string memo = "\x83\x81\x83\x82";  // メモ in code page 932
  const std::string name = memo + kHyou + "&.txt";
  const std::string references = "&#x30E1;&#x30E2;&#x8868;&amp;.txt";
  const std::string bytes = memo + kHyou + "&amp;.txt";
  const std::string utf8 = "\xe3\x83\xa1\xe3\x83\xa2 http://x\r\n";  // メモ in UTF-8
  const struct {
    const char* options;
    std::string source;
    const char* declared;
    std::string title;
  } cases[] = {
      {"", utf8, "UTF-8", references},
      {"", "\xef\xbb\xbf" + memo, "UTF-8", references},
      {"--charset utf-8 ", memo, "utf-8", references},
      {"--charset UTF8 ", memo, "UTF8", references},
      {"--charset EUC-JP ", memo, "EUC-JP", references},
      {"--charset ISO-2022-JP ", memo, "ISO-2022-JP", references},
      {"", memo, "Shift_JIS", bytes},
      {"--charset Shift_JIS ", utf8, "Shift_JIS", bytes},
      {"--charset shift-jis ", memo, "shift-jis", bytes},
      {"--charset Windows-31J ", memo, "Windows-31J", bytes},
  };
  for (const auto& c : cases) {
    TemporaryCurrentDirectory directory;
    WriteFileBytes(name, c.source);
    kestrova_test::ConsoleRun run = kestrova_test::RunConsoleProgram(
        KESTROVA_CLI_EXE, std::string(c.options) + "-v \"" + name + "\"");
    ASSERT_EQ(run.exit_code, 0u) << c.options << c.declared << ": " << run.messages;
    EXPECT_EQ(run.messages, name + " -> " + memo + kHyou + "&.html (" + c.declared + ")\r\n");
    std::string page;
    ASSERT_TRUE(ReadFileBytes(memo + kHyou + "&.html", &page));
    EXPECT_EQ(page, kestrova::ReferenceHeader(c.title, c.declared) +
                        kestrova::ReferenceInlineBody(c.source) + kestrova::kReferenceFooter)
        << c.options << c.declared;
  }
}

// Text written into a pipe on a thread of its own, which then closes the
// pipe: the reader may take it as slowly as it likes.
struct PipeFeed {
  HANDLE pipe;
  std::string text;
};

DWORD WINAPI Feed(void* data) {
  auto* feed = static_cast<PipeFeed*>(data);
  DWORD written = 0;
  WriteFile(feed->pipe, feed->text.data(), static_cast<DWORD>(feed->text.size()), &written,
            nullptr);
  CloseHandle(feed->pipe);
  return 0;
}

// The page kestrova.exe writes for "-" from the inheritable handle input,
// which the run then closes.
std::string PageOfTheStandardInput(HANDLE input) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE output = CreateFileA("stdout.html", GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(output, INVALID_HANDLE_VALUE);
  EXPECT_EQ(RunConverter("-", {input, output, nullptr}), 0u);
  CloseHandle(input);
  CloseHandle(output);
  return Contents("stdout.html");
}

// A source that is ASCII for longer than the detection's window is looked
// at further, through a second handle of it, which leaves the page's own
// reading where it was: a FILE, and "-" from a disk file, counted from the
// file pointer the handle has at the start (past a prefix whose own text
// beyond ASCII is then no part of the source); "-" from a pipe keeps to
// the window.
TEST(Converter, UnicodeAfterALongAsciiStartIsFoundInAFileOnly) {
  TemporaryCurrentDirectory directory;
  // The look ends well before the page's reading, which is past the first
  // MiB by then.
  const std::string source = std::string(300 * 1024, 'a') + "\n\xe3\x83\xa1\xe3\x83\xa2\n" +
                             std::string(2 * 1024 * 1024, 'b');
  WriteFileBytes("log.txt", source);
  const std::string body = kestrova::ReferenceBody(source, true) + kestrova::kReferenceFooter;
  ASSERT_EQ(RunConverter("log.txt"), 0u);
  EXPECT_TRUE(Contents("log.html") == kestrova::ReferenceHeader("log.txt", "UTF-8") + body);
  kestrova_test::ConsoleRun run =
      kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, "-", "log.txt", "out.html");
  EXPECT_EQ(run.exit_code, 0u) << run.messages;
  EXPECT_TRUE(Contents("out.html") == kestrova::ReferenceHeader("", "UTF-8") + body);

  const std::string prefix = std::string(256 * 1024 + 10, 'p') + "\xe3\x83\xa1" +
                             std::string(50 * 1024, 'p');
  const std::string japanese = std::string(300 * 1024, 'a') + "\n\x93\xfa\x96\x7b\n";
  WriteFileBytes("skip.txt", prefix + japanese);
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE skipped = CreateFileA("skip.txt", GENERIC_READ, FILE_SHARE_READ, &inherited,
                               OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(skipped, INVALID_HANDLE_VALUE);
  LARGE_INTEGER past_prefix = {};
  past_prefix.QuadPart = static_cast<LONGLONG>(prefix.size());
  ASSERT_TRUE(SetFilePointerEx(skipped, past_prefix, nullptr, FILE_BEGIN));
  EXPECT_TRUE(PageOfTheStandardInput(skipped) ==
              kestrova::ReferenceHeader("", "Shift_JIS") +
                  kestrova::ReferenceBody(japanese, true) + kestrova::kReferenceFooter);

  HANDLE pipe = nullptr;
  PipeFeed feed = {nullptr, source};
  ASSERT_TRUE(CreatePipe(&pipe, &feed.pipe, &inherited, 0));
  SetHandleInformation(feed.pipe, HANDLE_FLAG_INHERIT, 0);  // its end is the feeder's
  HANDLE feeder = CreateThread(nullptr, 0, Feed, &feed, 0, nullptr);
  ASSERT_NE(feeder, nullptr);
  EXPECT_TRUE(PageOfTheStandardInput(pipe) == kestrova::ReferenceHeader("", "Shift_JIS") + body);
  WaitForSingleObject(feeder, INFINITE);
  CloseHandle(feeder);
}

// A Shift_JIS text whose first byte beyond ASCII is the last of the
// detection's window: its character (0xE0 0x80) begins none in UTF-8, as
// the bytes after the window show, from a file, from "-" and from a pipe.
TEST(Converter, AShiftJisCharacterCutByTheCharsetWindowIsNoUtf8) {
  TemporaryCurrentDirectory directory;
  // 'a' * 262143, then 烙、これはShift_JISの文です。 in code page 932.
  const std::string source = std::string(256 * 1024 - 1, 'a') +
                             "\xe0\x80\x81" "A\x82\xb1\x82\xea\x82\xcdShift_JIS\x82\xcc"
                             "\x95\xb6\x82\xc5\x82\xb7\x81" "B";
  const std::string body = kestrova::ReferenceBody(source, true) + kestrova::kReferenceFooter;
  WriteFileBytes("sjis.txt", source);
  ASSERT_EQ(RunConverter("sjis.txt"), 0u);
  EXPECT_TRUE(Contents("sjis.html") == kestrova::ReferenceHeader("sjis.txt", "Shift_JIS") + body);
  kestrova_test::ConsoleRun run =
      kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, "-", "sjis.txt", "out.html");
  EXPECT_EQ(run.exit_code, 0u) << run.messages;
  EXPECT_TRUE(Contents("out.html") == kestrova::ReferenceHeader("", "Shift_JIS") + body);
  MakeFolder("out");
  kestrova_test::SlowSource pipe;
  kestrova_test::ProgramHooks hooks;
  hooks.meanwhile = [&] {
    pipe.StartPage(source, "out", 0);
    pipe.End();
  };
  run = kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, "-o out " + pipe.path(), "", "", hooks);
  EXPECT_EQ(run.exit_code, 0u) << run.messages;
  EXPECT_TRUE(Contents("out\\slow.html") ==
              kestrova::ReferenceHeader("slow.txt", "Shift_JIS") + body);
}

TEST(Converter, OutputFolderEndingInShiftJisCharacter) {
  TemporaryCurrentDirectory directory;
  MakeFolder(kHyou);
  WriteFileBytes("memo.txt", "x");
  EXPECT_EQ(RunConverter("-o \"" + kHyou + "\" memo.txt"), 0u);
  EXPECT_TRUE(FileExists(kHyou + "\\memo.html"));
}

// An -o folder that is missing or is a file is said once, before any
// file, and nothing is converted (not the system's "path not found" once
// for each file).
TEST(Converter, AnOutputFolderThatIsNoFolderIsSaidOnceForTheRun) {
  const struct {
    const char* folder;
    const char* message;
  } cases[] = {
      {"nowhere", "kestrova: nowhere: no such folder; nothing converted\r\n"},
      {"nowhere\\below", "kestrova: nowhere\\below: no such folder; nothing converted\r\n"},
      {"notes", "kestrova: notes: not a folder; nothing converted\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    TemporaryCurrentDirectory directory;
    WriteFileBytes("a.txt", "a");
    WriteFileBytes("b.txt", "b");
    WriteFileBytes("notes", "a file");
    kestrova_test::ConsoleRun run = kestrova_test::RunConsoleProgram(
        KESTROVA_CLI_EXE, std::string("-o ") + c.folder + " a.txt missing.txt b.txt");
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_EQ(run.messages, c.message);
    EXPECT_EQ(kestrova_test::FolderNames("."),
              (std::vector<std::string>{"a.txt", "b.txt", "notes"}));
  }
}

TEST(Converter, PageThatIsTheSourceInAnotherCaseIsRefused) {
  TemporaryCurrentDirectory directory;
  WriteFileBytes("MEMO.HTML", "keep <me>");
  EXPECT_EQ(RunConverter("MEMO.HTML"), 1u);
  EXPECT_EQ(Contents("MEMO.HTML"), "keep <me>");
}

// A page written onto its own standard input would read itself without
// end: refused, the file untouched.
TEST(Converter, StandardInputThatIsTheStandardOutputIsRefused) {
  TemporaryCurrentDirectory directory;
  WriteFileBytes("f", "text\r\n");
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE input = CreateFileA("f", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherited, OPEN_EXISTING, 0, nullptr);
  HANDLE output = CreateFileA("f", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inherited, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(input, INVALID_HANDLE_VALUE);
  ASSERT_NE(output, INVALID_HANDLE_VALUE);
  EXPECT_EQ(RunConverter("-", {input, output, nullptr}), 1u);
  EXPECT_EQ(GetFileSize(input, nullptr), 6u);
  CloseHandle(input);
  CloseHandle(output);
}

// The common case of "-": both standard handles disk files, the input an
// old file and the output a new one.
TEST(Converter, StandardInputFileToANewStandardOutputFile) {
  TemporaryCurrentDirectory directory;
  WriteFileBytes("in.txt", "a <b>\r\n");
  kestrova_test::ConsoleRun run =
      kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, "-", "in.txt", "out.html");
  EXPECT_EQ(run.exit_code, 0u) << run.messages;
  EXPECT_EQ(run.messages, "");
  EXPECT_EQ(Contents("out.html"), Page("", "a &lt;b&gt;\r\n"));
}

// The second source of a page written in this run is refused, and the
// first page stays: NOTES.html is notes.html where case is ignored.
TEST(Converter, ASecondSourceForAWrittenPageIsRefused) {
  TemporaryCurrentDirectory directory;
  WriteFileBytes("notes.txt", "txt");
  WriteFileBytes("NOTES.md", "md");
  kestrova_test::ConsoleRun run =
      kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, "notes.txt NOTES.md");
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_EQ(run.messages, "kestrova: NOTES.md: NOTES.html is the page of notes.txt, "
                          "written in this run; not converted\r\n");
  EXPECT_EQ(Contents("notes.html"), Page("notes.txt", "txt"));
}

// A file already at the name the temporary page takes first is passed
// over, never opened: the names count on from the process id, which is
// known once the process exists, before it runs.
TEST(Converter, AFileAtTheTemporaryNameIsLeftAlone) {
  TemporaryCurrentDirectory directory;
  WriteFileBytes("memo.txt", "new");
  std::string taken;
  kestrova_test::ProgramHooks hooks;
  hooks.before_start = [&](DWORD process_id) {
    char name[8];
    wsprintfA(name, "~%04x", (process_id + 1) & 0xFFFF);
    taken = name;
    WriteFileBytes(taken, "someone else's");
  };
  kestrova_test::ConsoleRun run =
      kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, "memo.txt", "", "", hooks);
  EXPECT_EQ(run.exit_code, 0u) << run.messages;
  EXPECT_EQ(Contents(taken), "someone else's");
  EXPECT_EQ(Contents("memo.html"), Page("memo.txt", "new"));
  EXPECT_EQ(kestrova_test::FolderNames("."),
            (std::vector<std::string>{"memo.html", "memo.txt", taken}));
}

// How another program may hold a page open: whatever it shares, the page
// cannot be replaced meanwhile.
constexpr DWORD kHolderSharing[] = {
    0,
    FILE_SHARE_READ | FILE_SHARE_WRITE,
    FILE_SHARE_DELETE,
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
};

HANDLE OpenAsAnotherProgram(const std::string& path, DWORD sharing) {
  return CreateFileA(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A page another program has open cannot be replaced: found out before
// anything is written.
TEST(Converter, APageInUseIsRefusedBeforeItIsWritten) {
  for (DWORD sharing : kHolderSharing) {
    SCOPED_TRACE(sharing);
    TemporaryCurrentDirectory directory;
    WriteFileBytes("p.txt", "new");
    WriteFileBytes("p.html", "old");
    HANDLE holder = OpenAsAnotherProgram("p.html", sharing);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    kestrova_test::ConsoleRun run = kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, "p.txt");
    CloseHandle(holder);
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_EQ(run.messages,
              "kestrova: p.txt: p.html is in use by another program; not converted\r\n");
    EXPECT_EQ(Contents("p.html"), "old");
    EXPECT_EQ(kestrova_test::FolderNames("."), (std::vector<std::string>{"p.html", "p.txt"}));
  }
}

// The last step fails: another program opens the old page while the new
// one is written (the source, a pipe, waits for the test meanwhile), so it
// cannot be renamed over it. Said so, whatever the program shares; the
// temporary file is gone.
TEST(Converter, APageOpenedWhileWrittenIsNotReplacedAndLeavesNoTemporary) {
  for (DWORD sharing : kHolderSharing) {
    SCOPED_TRACE(sharing);
    TemporaryCurrentDirectory directory;
    MakeFolder("out");
    WriteFileBytes("out\\slow.html", "old");
    kestrova_test::SlowSource source;
    HANDLE holder = INVALID_HANDLE_VALUE;
    kestrova_test::ProgramHooks hooks;
    hooks.meanwhile = [&] {
      source.StartPage("new", "out", 1);
      holder = OpenAsAnotherProgram("out\\slow.html", sharing);
      EXPECT_NE(holder, INVALID_HANDLE_VALUE);
      source.End();
    };
    kestrova_test::ConsoleRun run = kestrova_test::RunConsoleProgram(
        KESTROVA_CLI_EXE, "-o out " + source.path(), "", "", hooks);
    CloseHandle(holder);
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_EQ(run.messages, "kestrova: " + source.path() +
                                ": out\\slow.html is in use by another program, so it was not "
                                "replaced; not converted\r\n");
    EXPECT_EQ(Contents("out\\slow.html"), "old");
    EXPECT_EQ(kestrova_test::FolderNames("out"), std::vector<std::string>{"slow.html"});
  }
}

// A folder put in the old page's place while the new one is written stops
// the rename too, but no program has it open: the message says what the
// system said.
TEST(Converter, APageReplacedByAFolderWhileWrittenIsNotSaidToBeInUse) {
  TemporaryCurrentDirectory directory;
  MakeFolder("out");
  WriteFileBytes("out\\slow.html", "old");
  kestrova_test::SlowSource source;
  kestrova_test::ProgramHooks hooks;
  hooks.meanwhile = [&] {
    source.StartPage("new", "out", 1);
    EXPECT_TRUE(DeleteFileA("out\\slow.html"));
    MakeFolder("out\\slow.html");
    source.End();
  };
  kestrova_test::ConsoleRun run = kestrova_test::RunConsoleProgram(
      KESTROVA_CLI_EXE, "-o out " + source.path(), "", "", hooks);
  EXPECT_EQ(run.exit_code, 1u);
  const std::string start = "kestrova: " + source.path() + ": cannot write out\\slow.html: ";
  EXPECT_EQ(run.messages.compare(0, start.size(), start), 0) << run.messages;
  EXPECT_TRUE(EndsWith(run.messages, "; not converted\r\n")) << run.messages;
  EXPECT_EQ(kestrova_test::FolderNames("out"), std::vector<std::string>{"slow.html"});
  EXPECT_NE(GetFileAttributesA("out\\slow.html") & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

// A folder at the page's place is said to be one, as the Linux build says
// it, not with the "access denied" Windows gives for it; and refused before
// any temporary file is made: the source, a pipe that this test ends only
// once the run has ended or a temporary file has appeared, is not read.
TEST(Converter, AFolderAtThePagesPlaceIsRefusedBeforeATemporaryIsMade) {
  TemporaryCurrentDirectory directory;
  MakeFolder("out");
  MakeFolder("out\\slow.html");
  kestrova_test::SlowSource source;
  HANDLE process = nullptr;
  std::vector<std::string> seen;  // out's names while the run went on
  kestrova_test::ProgramHooks hooks;
  hooks.before_start = [&](DWORD id) { process = OpenProcess(SYNCHRONIZE, FALSE, id); };
  hooks.meanwhile = [&] {
    ASSERT_NE(process, nullptr);
    for (int waited = 0; WaitForSingleObject(process, 10) == WAIT_TIMEOUT && waited < 500;
         ++waited) {
      seen = kestrova_test::FolderNames("out");
      if (seen.size() > 1) break;
    }
    source.End();
  };
  kestrova_test::ConsoleRun run = kestrova_test::RunConsoleProgram(
      KESTROVA_CLI_EXE, "-o out " + source.path(), "", "", hooks);
  if (process != nullptr) CloseHandle(process);
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_EQ(run.messages,
            "kestrova: " + source.path() + ": cannot create out\\slow.html: Is a directory\r\n");
  EXPECT_LE(seen.size(), 1u) << "a temporary file was made";
  EXPECT_EQ(kestrova_test::FolderNames("out"), std::vector<std::string>{"slow.html"});
}

// Refused as the Linux build refuses a page without write permission: an
// administrator would replace it (as root under Wine does).
TEST(Converter, AReadOnlyPageIsRefused) {
  TemporaryCurrentDirectory directory;
  WriteFileBytes("p.txt", "new");
  WriteFileBytes("p.html", "old");
  ASSERT_TRUE(SetFileAttributesA("p.html", FILE_ATTRIBUTE_READONLY));
  kestrova_test::ConsoleRun run = kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, "p.txt");
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_EQ(run.messages, "kestrova: p.txt: cannot replace p.html: it is read-only\r\n");
  EXPECT_EQ(Contents("p.html"), "old");
  EXPECT_NE(GetFileAttributesA("p.html") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(kestrova_test::FolderNames("."), (std::vector<std::string>{"p.html", "p.txt"}));
}

// What is below folder, by path from there: a file's bytes, "folder", or
// "link" for a reparse point (as Wine shows a Unix link to a folder),
// which is not entered.
std::map<std::string, std::string> TreeOf(const std::string& folder,
                                          const std::string& below = "") {
  std::map<std::string, std::string> tree;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\" + below + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return tree;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = below + name;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      tree[path] = "link";
    } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      tree[path] = "folder";
      const std::map<std::string, std::string> inner = TreeOf(folder, path + "\\");
      tree.insert(inner.begin(), inner.end());
    } else {
      tree[path] = Contents(folder + "\\" + path);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return tree;
}

// A folder of notes: "sub " and 表, whose last byte is that of "\".
const std::string kSub = "sub " + kHyou;

// A tree of sources in the current folder: files to convert in notes and
// in folders below it, in kSub a name that ends in the byte of "\" too,
// names whose order in UTF-16 is not that of letters (B before a), names
// that match no pattern or begin with ".", and a link to a folder
// elsewhere, which is not followed.
class TreeTest : public testing::Test {
 protected:
  TreeTest() {
    for (const std::string& name : {std::string("notes"), std::string("notes\\empty"),
                                    "notes\\" + kSub, "notes\\" + kSub + "\\deep",
                                    std::string("elsewhere")}) {
      MakeFolder(name);
    }
    WriteFileBytes("notes\\a.txt", "a");
    WriteFileBytes("notes\\B.MD", "b http://x");
    WriteFileBytes("notes\\c.png", "c");
    WriteFileBytes("notes\\.hidden.txt", "h");
    WriteFileBytes("notes\\" + kSub + "\\" + kHyou + ".txt", "hyou");
    WriteFileBytes("notes\\" + kSub + "\\deep\\d.txt", "d");
    WriteFileBytes("elsewhere\\e.txt", "e");
    link_.emplace("../elsewhere", "notes\\linked");
  }

  // The pages of notes, by their paths below the folder they go into.
  static std::map<std::string, std::string> NotesPages() {
    return {
        {"B.html", Page("B.MD", "b <A HREF=\"http://x\">http://x</A>")},
        {"a.html", Page("a.txt", "a")},
        {kSub + "\\" + kHyou + ".html", Page(kHyou + ".txt", "hyou")},
        {kSub + "\\deep\\d.html", Page("d.txt", "d")},
    };
  }

  // What -v says of notes, walked from notes, with the pages in pages.
  static std::string NotesWalk(const std::string& pages) {
    return "notes\\B.MD -> " + pages + "B.html (Shift_JIS)\r\n"
           "notes\\a.txt -> " + pages + "a.html (Shift_JIS)\r\n"
           "notes\\linked: a symbolic link; skipped\r\n"
           "notes\\" + kSub + "\\" + kHyou + ".txt -> " + pages + kSub + "\\" + kHyou +
           ".html (Shift_JIS)\r\n"
           "notes\\" + kSub + "\\deep\\d.txt -> " + pages + kSub + "\\deep\\d.html (Shift_JIS)\r\n";
  }

  TemporaryCurrentDirectory directory_;
  std::optional<kestrova_test::SymbolicLink> link_;  // made in notes, gone before it
};

// With -r each page goes beside its source, or with -o into the same
// folders below DIR, made where a page goes and only there (the folder's
// own name not repeated, with or without its "\"); nothing else changes.
TEST_F(TreeTest, AFolderIsWalkedBesideItsSourcesOrIntoTheSameFoldersUnderDir) {
  std::map<std::string, std::string> under = NotesPages();
  under[kSub] = "folder";
  under[kSub + "\\deep"] = "folder";
  const struct {
    const char* arguments;
    const char* pages;  // the folder they go into, as -v names it
  } cases[] = {
      {"-r -v -o out1 notes", "out1\\"},
      {"--recursive -v -o out2 notes\\", "out2\\"},
  };
  const std::map<std::string, std::string> notes = TreeOf("notes");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    MakeFolder(std::string(c.pages, 4));
    kestrova_test::ConsoleRun run = kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, c.arguments);
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.messages, NotesWalk(c.pages));
    EXPECT_EQ(TreeOf(std::string(c.pages, 4)), under);
    EXPECT_EQ(TreeOf("notes"), notes);
  }
  std::map<std::string, std::string> beside = notes;
  for (const auto& [path, page] : NotesPages()) beside[path] = page;
  kestrova_test::ConsoleRun run = kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, "-r -v notes");
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(run.messages, NotesWalk("notes\\"));
  EXPECT_EQ(TreeOf("notes"), beside);
  EXPECT_EQ(TreeOf("elsewhere"), (std::map<std::string, std::string>{{"e.txt", "e"}}));
}

// DIR inside the tree is not walked, in the first run or the next.
TEST_F(TreeTest, AnOutputFolderInsideTheTreeIsNotWalked) {
  MakeFolder("notes\\site");
  WriteFileBytes("notes\\site\\old.md", "old");
  std::map<std::string, std::string> expected = NotesPages();
  expected[kSub] = "folder";
  expected[kSub + "\\deep"] = "folder";
  expected["old.md"] = "old";
  for (int run_number = 1; run_number <= 2; ++run_number) {
    SCOPED_TRACE(run_number);
    kestrova_test::ConsoleRun run =
        kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, "-r -o notes\\site notes");
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.messages, "");
    EXPECT_EQ(TreeOf("notes\\site"), expected);
  }
}

// --include replaces *.txt and *.md, given once or more, with fnmatch's
// patterns, whose letter case does not count here.
TEST_F(TreeTest, IncludeMatchesNamesIgnoringCase) {
  const std::map<std::string, std::string> pages = NotesPages();
  const struct {
    const char* options;
    const char* folder;
    std::map<std::string, std::string> pages;
  } cases[] = {
      {"--include=[AB]*", "out1", {{"B.html", pages.at("B.html")}, {"a.html", pages.at("a.html")}}},
      {"--include ?.TXT --include=*.p?g", "out2",
       {{"a.html", pages.at("a.html")},
        {"c.html", Page("c.png", "c")},
        {kSub, "folder"},
        {kSub + "\\" + kHyou + ".html", pages.at(kSub + "\\" + kHyou + ".html")},
        {kSub + "\\deep", "folder"},
        {kSub + "\\deep\\d.html", pages.at(kSub + "\\deep\\d.html")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    MakeFolder(c.folder);
    kestrova_test::ConsoleRun run = kestrova_test::RunConsoleProgram(
        KESTROVA_CLI_EXE, std::string("-r -o ") + c.folder + " " + c.options + " notes");
    EXPECT_EQ(run.exit_code, 0u) << run.messages;
    EXPECT_EQ(TreeOf(c.folder), c.pages);
  }
}

// Two sources of one page, one name in another letter case, are refused
// naming both; a name that the code page cannot hold is refused as a
// FILE's is, with the pattern that matched it.
TEST_F(TreeTest, TwoSourcesOfOnePageAndUnusableNamesAreRefused) {
  WriteFileBytes("notes\\x.txt", "x");
  WriteFileBytes("notes\\X.md", "X");
  HANDLE emoji = CreateFileW(L"notes\\\u7d75\U0001F600.md", GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(emoji, INVALID_HANDLE_VALUE);
  CloseHandle(emoji);
  kestrova_test::ConsoleRun run = kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, "-r notes");
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_EQ(run.messages,
            "kestrova: notes\\x.txt: notes\\x.html is the page of notes\\X.md, written in this "
            "run; not converted\r\n"
            "kestrova: notes\\\x8aG??.md (matched by *.md): its name has characters this "
            "program cannot use in this code page; not converted\r\n");
  EXPECT_EQ(Contents("notes\\X.html"), Page("X.md", "X"));
  EXPECT_EQ(Contents("notes\\a.html"), Page("a.txt", "a"));
}

// A folder is said to be one, in the Linux build's words, not with the
// "access denied" Windows gives for it.
TEST(Converter, FailuresDoNotStopTheOthers) {
  TemporaryCurrentDirectory directory;
  WriteFileBytes("good.txt", "x");
  MakeFolder("folder.txt");
  kestrova_test::ConsoleRun run =
      kestrova_test::RunConsoleProgram(KESTROVA_CLI_EXE, "missing.txt folder.txt good.txt");
  EXPECT_EQ(run.exit_code, 1u);
  const std::string folder_message =
      "kestrova: folder.txt: is a folder (use -r to convert the text files in it)\r\n";
  ASSERT_TRUE(EndsWith(run.messages, folder_message)) << run.messages;
  const std::string missing = run.messages.substr(0, run.messages.size() - folder_message.size());
  EXPECT_EQ(missing.rfind("kestrova: missing.txt: cannot open: ", 0), 0u) << missing;
  EXPECT_EQ(missing.find("Is a directory"), std::string::npos) << missing;
  EXPECT_TRUE(FileExists("good.html"));
  EXPECT_FALSE(FileExists("missing.html"));
  EXPECT_FALSE(FileExists("folder.html"));
}

// In the after style, on a line long enough that the 32-bit build's SSE2
// scanner reads the address as a vector.
TEST(Converter, HttpsIsLinkedWithItsOption) {
  TemporaryCurrentDirectory directory;
  const std::string line = std::string(100, 'x') + " https://s " + std::string(100, 'y');
  WriteFileBytes("memo.txt", line + "\r\n");
  ASSERT_EQ(RunConverter("--link-style=after --https memo.txt"), 0u);
  std::string page;
  ASSERT_TRUE(ReadFileBytes("memo.html", &page));
  EXPECT_EQ(page, Page("memo.txt", std::string(100, 'x') +
                                       " https://s<A HREF=\"https://s\">https://s</A> " +
                                       std::string(100, 'y') + "\r\n"));
}

// An address glued to Shift_JIS words on both sides, on a line long
// enough for the SSE2 scanner: the inline style ends the link at the first
// Japanese byte.
TEST(Converter, InlineStyleLinksAnAddressGluedToShiftJisText) {
  TemporaryCurrentDirectory directory;
  const std::string before = "\x8f\xda\x82\xb5\x82\xad\x82\xcd";  // 詳しくは
  const std::string after = "\x82\xf0\x8c\xa9\x82\xc4\x81\x42";   // を見て。
  const std::string line = std::string(100, 'x') + before + "https://example.com/docs/" + after;
  WriteFileBytes("memo.txt", line + "\r\n");
  ASSERT_EQ(RunConverter("--link-style=inline memo.txt"), 0u);
  std::string page;
  ASSERT_TRUE(ReadFileBytes("memo.html", &page));
  EXPECT_EQ(page, Page("memo.txt", std::string(100, 'x') + before +
                                       "<A HREF=\"https://example.com/docs/\">"
                                       "https://example.com/docs/</A>" +
                                       after + "\r\n"));
}

}  // namespace
