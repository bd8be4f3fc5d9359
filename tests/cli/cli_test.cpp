// Runs the real kestrova program on real files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/reference_page.h"
#include "tests/temp_folder.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exit_status;
  std::string out;
  std::string err;
};

std::string Quote(const std::string& argument) {
  std::string quoted = "'";
  for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string CommandLine(const std::vector<std::string>& arguments) {
  std::string command = Quote(KESTROVA_BINARY);
  for (const std::string& argument : arguments) command += " " + Quote(argument);
  return command;
}

// The start of a command line that runs the rest as user and group 65534,
// with the given setpriv groups option.
std::string AsUser(const std::string& groups) {
  return "setpriv --reuid=65534 --regid=65534 " + groups + " ";
}

// A system call that a run is made to fail with error, as a kernel or a file
// system without it fails it; where flags is not 0, only a call whose
// third argument has one of them.
struct Refusal {
  long call;
  int error;
  uint32_t flags = 0;
};
// No unnamed files (O_TMPFILE), as on a file system without them.
const Refusal kNoUnnamedFiles = {SYS_openat, EOPNOTSUPP, O_TMPFILE & ~O_DIRECTORY};
// No rename that refuses to replace (RENAME_NOREPLACE), as on some FUSE
// file systems.
const Refusal kNoRenameWithoutReplacing = {SYS_renameat2, EINVAL};
// No hard links, as on FAT.
const Refusal kNoHardLinks = {SYS_linkat, EPERM};

// Makes this process, and every program it runs, fail the calls refusals
// names, with a seccomp filter; false where that cannot be done.
bool Refuse(const std::vector<Refusal>& refusals) {
#if defined(__x86_64__)
  constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  for (const Refusal& refusal : refusals) {
    // Each refusal's steps end in its return; a call it does not name
    // jumps over them to the next refusal.
    const uint8_t steps = refusal.flags == 0 ? 1 : 3;
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(refusal.call),
                               0, steps));
    if (refusal.flags != 0) {
      // The low half of the argument, on a little-endian machine.
      program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])));
      program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, refusal.flags, 0, 1));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K,
                               SECCOMP_RET_ERRNO | (static_cast<uint32_t>(refusal.error) &
                                                    SECCOMP_RET_DATA)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog filter = {static_cast<unsigned short>(program.size()), program.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Covers this process's /proc/PID/fd, in a mount namespace of its own, with
// an empty file system, so that no procfs shows the open files of the
// program it runs (which keeps its process id); the rest of /proc stays,
// for the sanitizers' runtime. False where that cannot be done.
bool CoverProcFd() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("none", ("/proc/" + std::to_string(getpid()) + "/fd").c_str(), "tmpfs", 0,
               nullptr) == 0;
}

// What a child does before it runs the program, false where it cannot;
// null: nothing.
using Preparation = std::function<bool()>;

// Whether a child can be prepared so, here: a test skips what cannot.
bool Preparable(const Preparation& prepare) {
  pid_t child = fork();
  if (child == 0) _exit(prepare() ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class CliTest : public TempFolderTest {
 protected:
  // Runs the program in the test folder, with stdin from the given text.
  // stdout_to, when set, replaces the captured standard output.
  Outcome Run(const std::vector<std::string>& arguments,
              const std::string& input = "", const std::string& stdout_to = "") {
    WriteFile(".stdin", input);
    // A converter that loops (a walk that enters its own pages, say) is
    // ended by SIGXFSZ at 1 GiB of output, not by filling the disk.
    Outcome outcome = RunShell("ulimit -f 2097152; " + CommandLine(arguments) + " <.stdin >" +
                               (stdout_to.empty() ? ".stdout" : stdout_to));
    outcome.out = stdout_to.empty() ? ReadFile(".stdout") : "";
    return outcome;
  }

  // The names in the test folder, or in its folder in, so that no stray
  // temporary file goes unseen.
  std::set<std::string> Names(const std::string& in = ".") const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Path(in))) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // The names of the pages in the folder in of the test folder.
  std::set<std::string> PagesIn(const std::string& in) const {
    std::set<std::string> pages;
    for (const std::string& name : Names(in)) {
      if (fs::path(name).extension() == ".html") pages.insert(name);
    }
    return pages;
  }

  // What is below the folder in of the test folder, by path from there: a
  // file's bytes, "folder", or "-> TARGET" for a link.
  std::map<std::string, std::string> TreeOf(const std::string& in) const {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(Path(in))) {
      const std::string path = entry.path().lexically_relative(Path(in)).string();
      if (entry.is_symlink()) {
        tree[path] = "-> " + fs::read_symlink(entry.path()).string();
      } else if (entry.is_directory()) {
        tree[path] = "folder";
      } else {
        tree[path] = ReadFile(entry.path().lexically_relative(folder()).string());
      }
    }
    return tree;
  }

  // Runs a shell command line in the test folder, prepared first if asked
  // (see Preparable); its standard error is captured.
  Outcome RunShell(const std::string& line, const Preparation& prepare = nullptr) {
    std::string command = "cd " + Quote(folder().string()) + " && " + line + " 2>.stderr";
    pid_t child = fork();
    if (child == 0) {
      if (prepare && !prepare()) _exit(127);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", ReadFile(".stderr")};
  }

  // The name of a temporary file in the test folder, "" if there is none.
  std::string TemporaryFile() const {
    for (const std::string& name : Names()) {
      if (name.rfind(".kestrova-", 0) == 0) return name;
    }
    return "";
  }
  bool TemporaryFileExists() const { return !TemporaryFile().empty(); }

  // The system's link to the unnamed file (O_TMPFILE) that child has open
  // in the test folder, as "/proc/PID/fd/N", "" if there is none. Its
  // target reads "FOLDER/#INODE (deleted)".
  std::string UnnamedFileOf(pid_t child) const {
    const std::string fds = "/proc/" + std::to_string(child) + "/fd";
    const std::string unnamed = folder().string() + "/#";
    const std::string deleted = " (deleted)";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fds, error)) {
      const std::string target = fs::read_symlink(entry.path(), error).string();
      if (target.rfind(unnamed, 0) == 0 && target.size() > deleted.size() &&
          target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0) {
        return entry.path().string();
      }
    }
    return "";
  }

  // Whether child has its page's file open: a named temporary file or an
  // unnamed one.
  bool WritesItsPage(pid_t child) const {
    return TemporaryFileExists() || !UnnamedFileOf(child).empty();
  }

  // A run converting slow.txt, a pipe the test writes: once it has made its
  // page's file it waits in the middle of its page for more text.
  struct HeldRun {
    pid_t child;
    int writer;
  };

  // Starts the program as a shell would (every signal at its default, none
  // blocked), but with ignored_signal ignored if not 0, without core files,
  // prepared as asked (see Preparable) and with its standard error in
  // .stderr; returns once its page's file exists.
  HeldRun StartHeldRun(int ignored_signal = 0, const Preparation& prepare = nullptr) {
    EXPECT_EQ(mkfifo(Path("slow.txt").c_str(), 0600), 0);
    int err = open(Path(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = fork();
    if (child == 0) {
      dup2(err, STDERR_FILENO);
      for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
        std::signal(signal_number, SIG_DFL);
      }
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (ignored_signal != 0) std::signal(ignored_signal, SIG_IGN);
      struct rlimit no_core = {0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      if (prepare && !prepare()) _exit(127);
      if (chdir(folder().c_str()) == 0) {
        execl(KESTROVA_BINARY, "kestrova", "slow.txt", static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    close(err);
    // Read and write: opening does not wait for the program then, should it
    // not start.
    int writer = open(Path("slow.txt").c_str(), O_RDWR);
    EXPECT_EQ(write(writer, "text", 4), 4);
    for (int waited = 0; !WritesItsPage(child) && waited < 1000; ++waited) usleep(10000);
    EXPECT_TRUE(WritesItsPage(child)) << "no page's file seen";
    return {child, writer};
  }

  // Lays out, in an empty test folder, what a hostile user meets: rootonly,
  // root's folder, holds secret, root's file of mode 0640; hostile is user
  // 65534's folder, sticky a /tmp-like one, mine root's own; each holds a
  // notes.txt, and mine a real.html of root's.
  void MakeHostileLayout() {
    fs::remove_all(folder());
    fs::create_directory(folder());
    for (const char* name : {"rootonly", "hostile", "sticky", "mine"}) {
      fs::create_directory(Path(name));
    }
    ASSERT_EQ(chmod(Path("rootonly").c_str(), 0700), 0);
    WriteFile("rootonly/secret", "secret\n");
    ASSERT_EQ(chmod(Path("rootonly/secret").c_str(), 0640), 0);
    ASSERT_EQ(chmod(Path("sticky").c_str(), 01777), 0);
    for (const char* name : {"hostile/notes.txt", "sticky/notes.txt", "mine/notes.txt"}) {
      WriteFile(name, "text");
    }
    WriteFile("mine/real.html", "old");
    ASSERT_EQ(chown(Path("hostile").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(Path("hostile/notes.txt").c_str(), 65534, 65534), 0);
  }

  // Root's secret as it was: its text, owner, group and mode, alone in its
  // folder.
  void ExpectSecretKept() const {
    struct stat info;
    ASSERT_EQ(lstat(Path("rootonly/secret").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_gid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << std::oct << info.st_mode;
    EXPECT_EQ(ReadFile("rootonly/secret"), "secret\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("rootonly")), fs::directory_iterator()),
              1);
  }

  // A shell command that makes name a symbolic link of user 65534's to
  // target.
  static std::string UsersLink(const std::string& target, const std::string& name) {
    return "ln -s " + target + " " + name + " && chown -h 65534:65534 " + name;
  }

  // Binds a socket of the local kind at name, and makes it user 65534's.
  void BindUsersSocket(const std::string& name) const {
    const std::string path = Path(name);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    const int bound = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(bound, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
    close(bound);
    ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
  }

  // Runs kestrova with arguments in the test folder, stopped at each system
  // call, and as the k-th is entered calls swap; false when the run ended
  // before that. *status: how the run ended.
  bool RunSwappingAt(int k, const std::vector<std::string>& arguments,
                     const std::function<void()>& swap, int* status) {
    std::vector<char*> argv = {const_cast<char*>("kestrova")};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
      // In the address-sanitizer build, the leak check at the end stops the
      // program with ptrace of its own, which a traced program cannot take.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      if (chdir(folder().c_str()) == 0) execv(KESTROVA_BINARY, argv.data());
      _exit(127);
    }
    waitpid(child, status, 0);  // stopped at its start, or exited with 126: no ptrace
    if (!WIFSTOPPED(*status)) return false;
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           reinterpret_cast<void*>(PTRACE_O_EXITKILL | PTRACE_O_TRACESYSGOOD));
    int calls = 0;
    bool entering = false;  // system call stops come in pairs: entry, exit
    int signal_number = 0;  // passed on to the run
    while (WIFSTOPPED(*status)) {
      ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(intptr_t{signal_number}));
      waitpid(child, status, 0);
      const bool system_call = WIFSTOPPED(*status) && WSTOPSIG(*status) == (SIGTRAP | 0x80);
      signal_number = WIFSTOPPED(*status) && !system_call ? WSTOPSIG(*status) : 0;
      if (system_call) entering = !entering;
      if (system_call && entering && ++calls == k) {
        swap();
        ptrace(PTRACE_DETACH, child, nullptr, nullptr);
        waitpid(child, status, 0);
        return true;
      }
    }
    return false;
  }

  // Ends the source of a held run and returns how the run ended.
  static int Finish(const HeldRun& run) {
    close(run.writer);
    int status = 0;
    waitpid(run.child, &status, 0);
    return status;
  }

  // The options of one run over memo.txt, and the body of the page it makes.
  struct OptionsRow {
    std::vector<std::string> options;
    std::string body;
  };

  // Converts memo.txt once for each row and checks its page.
  void ExpectBodies(const std::vector<OptionsRow>& rows) {
    for (const OptionsRow& row : rows) {
      std::vector<std::string> arguments = row.options;
      arguments.push_back("memo.txt");
      Outcome run = Run(arguments);
      EXPECT_EQ(run.exit_status, 0) << CommandLine(arguments);
      EXPECT_EQ(ReadFile("memo.html"), ReferenceHeader("memo.txt") + row.body + kReferenceFooter)
          << CommandLine(arguments);
    }
  }
};

TEST_F(CliTest, ConvertsEachFileNextToItQuietly) {
  WriteFile("a.txt", "see http://x <b>\r\n");
  WriteFile("README", "plain");
  Outcome run = Run({"a.txt", "README"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile("a.html"),
            ReferenceHeader("a.txt") + "see <A HREF=\"http://x\">http://x</A> &lt;b&gt;\r\n" +
                kReferenceFooter);
  EXPECT_EQ(ReadFile("README.html"),
            ReferenceHeader("README") + "plain" + kReferenceFooter);
}

TEST_F(CliTest, OptionsShapeThePage) {
  WriteFile("a&b.txt", "http://x y");
  Outcome run = Run({"--no-link", "--charset", "EUC-JP", "a&b.txt"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(ReadFile("a&b.html"),
            ReferenceHeader("a&amp;b.txt", "EUC-JP") + "http://x y" + kReferenceFooter);
}

// By default a page declares UTF-8 for a UTF-8 source, and Shift_JIS
// otherwise; --charset names what it declares, and -v says it. The bytes
// stay as they are.
TEST_F(CliTest, TheCharsetIsDetectedUnlessGiven) {
  const std::string memo = "\xe3\x83\xa1\xe3\x83\xa2";  // メモ in UTF-8
  const std::string japanese = "\x93\xfa\x96\x7b";        // 日本 in Shift_JIS
  const struct {
    std::vector<std::string> options;
    std::string source;
    const char* declared;
  } cases[] = {
      {{}, "\xef\xbb\xbf" + memo + "\n", "UTF-8"},
      {{}, japanese + "\n", "Shift_JIS"},
      {{"--charset", "auto"}, memo, "UTF-8"},
      {{"--charset=Shift_JIS"}, memo, "Shift_JIS"},
      {{"--charset=EUC-JP"}, memo, "EUC-JP"},
  };
  for (const auto& c : cases) {
    WriteFile(memo + ".txt", c.source);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-v", memo + ".txt"});
    Outcome run = Run(arguments);
    EXPECT_EQ(run.exit_status, 0) << c.declared;
    EXPECT_EQ(run.out, memo + ".txt -> " + memo + ".html (" + c.declared + ")\n");
    EXPECT_EQ(ReadFile(memo + ".html"), ReferenceHeader("&#x30E1;&#x30E2;.txt", c.declared) +
                                            ReferenceBody(c.source, true) + kReferenceFooter)
        << c.declared;
  }
}

// A source that is ASCII for longer than the detection's window is looked
// at further, through reads that leave the page's own reading where it
// was: a FILE, and "-" from a regular file, counted from the standard
// input's offset at the start (which the shell's dd leaves past a prefix
// whose own text beyond ASCII is then no part of the source); "-" from a
// pipe keeps to the window.
TEST_F(CliTest, UnicodeAfterALongAsciiStartIsFoundInAFileOnly) {
  // The look ends well before the page's reading, which is past the first
  // MiB by then.
  const std::string source = std::string(300 * 1024, 'a') + "\n\xe3\x83\xa1\xe3\x83\xa2\n" +
                             std::string(2 * 1024 * 1024, 'b');
  WriteFile("log.txt", source);
  const std::string body = ReferenceBody(source, true) + kReferenceFooter;
  Outcome file = Run({"log.txt"});
  EXPECT_EQ(file.exit_status, 0) << file.err;
  EXPECT_TRUE(ReadFile("log.html") == ReferenceHeader("log.txt", "UTF-8") + body);
  const std::string prefix = std::string(256 * 1024 + 10, 'p') + "\xe3\x83\xa1" +
                             std::string(50 * 1024, 'p');
  const std::string japanese = std::string(300 * 1024, 'a') + "\n\x93\xfa\x96\x7b\n";
  WriteFile("skip.txt", prefix + japanese);
  const std::string skip_prefix =
      "dd bs=" + std::to_string(prefix.size()) + " count=1 of=/dev/null 2>/dev/null; ";
  const struct {
    std::string line;
    const char* declared;
    std::string body;
  } cases[] = {
      {CommandLine({"-"}) + " <log.txt >.stdout", "UTF-8", body},
      {"cat log.txt | " + CommandLine({"-"}) + " >.stdout", "Shift_JIS", body},
      {"(" + skip_prefix + CommandLine({"-"}) + " >.stdout) <skip.txt", "Shift_JIS",
       ReferenceBody(japanese, true) + kReferenceFooter},
  };
  for (const auto& c : cases) {
    Outcome stream = RunShell(c.line);
    EXPECT_EQ(stream.exit_status, 0) << c.line << ": " << stream.err;
    EXPECT_TRUE(ReadFile(".stdout") == ReferenceHeader("", c.declared) + c.body) << c.line;
  }
}

// In the after style, the pages the Windows program makes and "https:/"
// with its option; the inline style, the default, links both.
TEST_F(CliTest, HttpsIsLinkedOnlyWithItsOption) {
  const std::string text = "https://s http://p\r\n";
  WriteFile("memo.txt", text);
  const std::string both =
      "<A HREF=\"https://s\">https://s</A> <A HREF=\"http://p\">http://p</A>\r\n";
  const std::vector<OptionsRow> rows = {
      {{"--link-style=after"}, "https://s http://p" + ReferenceAnchor("/p") + "\r\n"},
      {{"--link-style=after", "--https"},
       "https://s" + ReferenceAnchor("/s", "https:/") + " http://p" + ReferenceAnchor("/p") +
           "\r\n"},
      {{}, both},
      {{"--https"}, both},
      {{"--https", "--no-link"}, text},
  };
  ExpectBodies(rows);
}

// The inline style, for a FILE and for -: --no-link wins in either order,
// the last --link-style wins, and --https changes nothing beside inline.
TEST_F(CliTest, LinkStyleChoosesHowAddressesAreLinked) {
  const std::string text = "(https://s/a). http://p/b\r\n";
  WriteFile("memo.txt", text);
  const std::string after = "(https://s/a). http://p/b" + ReferenceAnchor("/p/b") + "\r\n";
  const std::string inline_body = "(<A HREF=\"https://s/a\">https://s/a</A>). "
                                  "<A HREF=\"http://p/b\">http://p/b</A>\r\n";
  const std::vector<OptionsRow> rows = {
      {{"--link-style=after"}, after},
      {{"--link-style", "inline"}, inline_body},
      {{"--link-style=inline", "--https"}, inline_body},
      {{"--https", "--link-style=inline"}, inline_body},
      {{"--link-style=after", "--link-style=inline"}, inline_body},
      {{"--link-style=inline", "--link-style=after"}, after},
      {{"--no-link", "--link-style=inline"}, text},
      {{"--link-style=inline", "--no-link"}, text},
  };
  ExpectBodies(rows);
  Outcome standard = Run({"--link-style=inline", "-"}, text);
  EXPECT_EQ(standard.exit_status, 0);
  EXPECT_EQ(standard.out, ReferenceHeader("") + inline_body + kReferenceFooter);

  Outcome wrong = Run({"--link-style=before", "memo.txt"});
  EXPECT_EQ(wrong.exit_status, 2);
  EXPECT_NE(wrong.err.find("option --link-style takes after or inline"), std::string::npos)
      << wrong.err;
}

TEST_F(CliTest, OutputFolderWithOrWithoutTrailingSlash) {
  WriteFile("memo.txt", "x");
  fs::create_directory(Path("out"));
  for (const char* folder : {"out", "out/", "--output-dir=out"}) {
    fs::remove(Path("out/memo.html"));
    std::vector<std::string> arguments = {"-v", "memo.txt"};
    if (std::string(folder).rfind("--", 0) == 0) {
      arguments.insert(arguments.begin(), folder);
    } else {
      arguments.insert(arguments.begin(), {"-o", folder});
    }
    Outcome run = Run(arguments);
    EXPECT_EQ(run.exit_status, 0) << folder;
    EXPECT_EQ(run.out, "memo.txt -> out/memo.html (Shift_JIS)\n") << folder;
    EXPECT_TRUE(fs::exists(Path("out/memo.html"))) << folder;
  }
}

TEST_F(CliTest, FailuresAreReportedAndTheRestConverted) {
  WriteFile("good.txt", "x");
  WriteFile("same.html", "keep me");
  fs::create_directory(Path("dir.txt"));
  Outcome run = Run({"missing.txt", "dir.txt", "same.html", "good.txt"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            "kestrova: missing.txt: cannot open: No such file or directory\n"
            "kestrova: dir.txt: is a folder (use -r to convert the text files in it)\n"
            "kestrova: same.html: same.html is this very file; not converted\n");
  EXPECT_TRUE(fs::exists(Path("good.html")));
  EXPECT_FALSE(fs::exists(Path("missing.html")));
  EXPECT_FALSE(fs::exists(Path("dir.html")));
  EXPECT_EQ(ReadFile("same.html"), "keep me");
}

// A page written in this run is not replaced by another source's page:
// found by its path (the same base name, or one name through -o from two
// folders) or as the same file (a symbolic link to it). The first page
// stays; a source whose page was not written takes nothing away. The
// message names the first source as the command line gave it, long names
// too (a copy of one, freed, would no longer hold it).
TEST_F(CliTest, ASecondSourceForAPageWrittenInThisRunIsRefused) {
  WriteFile("notes.txt", "txt");
  WriteFile("notes.md", "md");
  WriteFile("notes", "plain");
  fs::create_directories(Path("a"));
  fs::create_directories(Path("b"));
  fs::create_directories(Path("out"));
  WriteFile("a/memo.txt", "a");
  WriteFile("b/memo.txt", "b");
  const std::string first_long = "the-first-folder-of-memos/a-memo-with-a-long-name.txt";
  const std::string second_long = "the-second-folder-of-memos/a-memo-with-a-long-name.txt";
  fs::create_directories(Path("the-first-folder-of-memos"));
  fs::create_directories(Path("the-second-folder-of-memos"));
  WriteFile(first_long, "first");
  WriteFile(second_long, "second");
  WriteFile("real.txt", "real");
  WriteFile("link.txt", "link");
  fs::create_symlink("real.html", Path("link.html"));  // dangling until real.html is written
  WriteFile("kept.md", "kept");
  const struct {
    std::vector<std::string> arguments;
    std::string err;
    std::string page;
    std::string title;
    std::string text;
  } cases[] = {
      {{"notes.txt", "notes.md", "notes"},
       "kestrova: notes.md: notes.html is the page of notes.txt, written in this run; "
       "not converted\n"
       "kestrova: notes: notes.html is the page of notes.txt, written in this run; "
       "not converted\n",
       "notes.html", "notes.txt", "txt"},
      {{"-o", "out", "a/memo.txt", "b/memo.txt"},
       "kestrova: b/memo.txt: out/memo.html is the page of a/memo.txt, written in this run; "
       "not converted\n",
       "out/memo.html", "memo.txt", "a"},
      {{"-o", "out", first_long, "-v", second_long},
       "kestrova: " + second_long + ": out/a-memo-with-a-long-name.html is the page of " +
           first_long + ", written in this run; not converted\n",
       "out/a-memo-with-a-long-name.html", "a-memo-with-a-long-name.txt", "first"},
      {{"real.txt", "link.txt"},
       "kestrova: link.txt: link.html is the page of real.txt, written in this run; "
       "not converted\n",
       "real.html", "real.txt", "real"},
      {{"kept.txt", "kept.md"},
       "kestrova: kept.txt: cannot open: No such file or directory\n",
       "kept.html", "kept.md", "kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    Outcome run = Run(c.arguments);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadFile(c.page), ReferenceHeader(c.title) + c.text + kReferenceFooter);
  }
  EXPECT_TRUE(fs::is_symlink(Path("link.html")));
}

// A run of many files keeps every page it wrote, the first as the last:
// the record is sorted in batches, and a page is found in either part.
TEST_F(CliTest, AManyFileRunRefusesEachSecondSourceForItsFirstOne) {
  std::vector<std::string> arguments;
  for (int n = 0; n < 300; ++n) {
    const std::string name = "n" + std::to_string(1000 + n);
    WriteFile(name + ".txt", name);
    arguments.push_back(name + ".txt");
  }
  std::string expected;
  for (int n : {0, 150, 298, 299}) {
    const std::string name = "n" + std::to_string(1000 + n);
    WriteFile(name + ".md", "second");
    arguments.push_back(name + ".md");
    expected += "kestrova: " + name + ".md: " + name + ".html is the page of " + name +
                ".txt, written in this run; not converted\n";
  }
  Outcome run = Run(arguments);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, expected);
  EXPECT_EQ(ReadFile("n1150.html"), ReferenceHeader("n1150.txt") + "n1150" + kReferenceFooter);
}

// On a file system that gives a freed inode to the next new file, as ext4
// does and tmpfs (often /tmp) does not.
class CliInodeReuseTest : public TempFolderTest {
 protected:
  CliInodeReuseTest() : TempFolderTest("/var/tmp") {}

  // How child ended, killed if it has not within seconds.
  static int WaitAtMost(pid_t child, int seconds) {
    int status = 0;
    for (int waited = 0; waited < seconds * 100; ++waited) {
      if (waitpid(child, &status, WNOHANG) == child) return status;
      usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return status;
  }
};

// Another run replaces f1.html while this run waits on slow.txt, and the
// file system gives the old f1.html's inode to that run's f2.html. This
// run recorded that inode as f1.html, which it no longer is: f2.txt is
// converted, not refused as a second source for f1.txt's page.
TEST_F(CliInodeReuseTest, APageReplacedByAnotherRunIsNoLongerThisRunsPage) {
  WriteFile("f1.txt", "one");
  WriteFile("f2.txt", "two");
  ASSERT_EQ(mkfifo(Path("slow.txt").c_str(), 0600), 0);
  const int err = open(Path("first.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t first = fork();
  if (first == 0) {
    dup2(err, STDERR_FILENO);
    if (chdir(folder().c_str()) == 0) {
      execl(KESTROVA_BINARY, "kestrova", "f1.txt", "slow.txt", "f2.txt",
            static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  close(err);
  // The first run has written and recorded f1.html once it opens slow.txt,
  // and a writer that does not wait can open the pipe only then.
  int writer = -1;
  for (int waited = 0; writer < 0 && waited < 1000; ++waited) {
    writer = open(Path("slow.txt").c_str(), O_WRONLY | O_NONBLOCK);
    if (writer < 0) usleep(10000);
  }
  struct stat recorded = {};
  EXPECT_EQ(stat(Path("f1.html").c_str(), &recorded), 0);
  const int second = std::system(("cd " + Quote(folder().string()) + " && timeout 30 " +
                                  CommandLine({"f1.txt", "f2.txt"}))
                                     .c_str());
  struct stat reused = {};
  EXPECT_EQ(stat(Path("f2.html").c_str(), &reused), 0);
  WriteFile("f2.txt", "two, as the first run reads it");
  if (writer >= 0) close(writer);  // slow.txt ends empty
  const int status = WaitAtMost(first, 30);
  ASSERT_GE(writer, 0) << "the first run never opened slow.txt";
  ASSERT_EQ(second, 0);
  if (reused.st_ino != recorded.st_ino) {
    GTEST_SKIP() << "the file system of " << folder() << " gave f1.html's freed inode to "
                 << "no new file: nothing to tell apart";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile("first.err"), "");
  EXPECT_EQ(ReadFile("f2.html"),
            ReferenceHeader("f2.txt") + "two, as the first run reads it" + kReferenceFooter);
}

// An -o folder that cannot take pages is said once, naming it, before any
// file: nothing is converted, not even a FILE that cannot be opened is
// looked at, and a missing folder is not made.
TEST_F(CliTest, AnOutputFolderThatCannotTakePagesIsSaidOnceForTheRun) {
  fs::permissions(folder(), fs::perms::all);
  for (const char* name : {"a.txt", "b.txt", "notes"}) WriteFile(name, "x");
  fs::create_directory(Path("locked"));
  ASSERT_EQ(chmod(Path("locked").c_str(), 0755), 0);
  const struct {
    std::string as;
    const char* folder;
    const char* err;
  } cases[] = {
      {"", "nowhere", "kestrova: nowhere: no such folder; nothing converted\n"},
      {"", "nowhere/below", "kestrova: nowhere/below: no such folder; nothing converted\n"},
      {"", "notes", "kestrova: notes: not a folder; nothing converted\n"},
      {"", "notes/below", "kestrova: notes/below: not a folder; nothing converted\n"},
      {AsUser("--clear-groups"), "locked",
       "kestrova: locked: folder not writable; nothing converted\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    if (!c.as.empty() && getuid() != 0) {
      std::printf("[ SKIPPED  ] %s: needs root to act as another user\n", c.folder);
      continue;
    }
    std::set<std::string> names = Names();
    names.insert(".stderr");
    Outcome run = RunShell(c.as + CommandLine({"-o", c.folder, "a.txt", "missing.txt", "b.txt"}));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Names(), names);
    EXPECT_TRUE(fs::is_empty(Path("locked")));
  }
}

TEST_F(CliTest, FullDiskFailsAndRemovesNothingElse) {
  WriteFile("memo.txt", "x");
  fs::create_symlink("/dev/full", Path("memo.html"));
  Outcome run = Run({"memo.txt"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("cannot write memo.html: No space left on device"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(fs::read_symlink(Path("memo.html")), "/dev/full");
}

TEST_F(CliTest, StandardInputToStandardOutput) {
  Outcome run = Run({"--title", "<memo>", "-"}, "a & b\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, ReferenceHeader("&lt;memo&gt;") + "a &amp; b\r\n" + kReferenceFooter);

  // The verbose line keeps out of the page, and names what it declares.
  Outcome verbose = Run({"-v", "-"}, "x");
  EXPECT_EQ(verbose.exit_status, 0);
  EXPECT_EQ(verbose.out, ReferenceHeader("") + "x" + kReferenceFooter);
  EXPECT_EQ(verbose.err, "- -> the standard output (Shift_JIS)\n");
  Outcome utf8 = Run({"-v", "-"}, "\xe3\x83\xa1");
  EXPECT_EQ(utf8.err, "- -> the standard output (UTF-8)\n");

  Outcome full = Run({"-"}, "text", "/dev/full");
  EXPECT_EQ(full.exit_status, 1);
  EXPECT_EQ(full.err, "kestrova: -: cannot write the standard output: "
                      "No space left on device; the page is incomplete\n");
}

// A page whose standard input is its standard output would read itself
// without end.
TEST_F(CliTest, StandardInputThatIsTheStandardOutputIsRefused) {
  WriteFile("f", "text\n");
  for (const char* redirection : {" <f >>f", " <f 1<>f"}) {
    Outcome run = RunShell(CommandLine({"-"}) + redirection);
    EXPECT_EQ(run.exit_status, 1) << redirection;
    EXPECT_EQ(run.err, "kestrova: -: the standard output is this very file; not converted\n");
    EXPECT_EQ(ReadFile("f"), "text\n");
  }
}

// The refusal is for one ordinary file only: a device on both sides, such
// as /dev/null or one terminal, is no page that reads itself.
TEST_F(CliTest, StandardStreamsOnOneDeviceConvert) {
  Outcome null = RunShell(CommandLine({"-"}) + " </dev/null >/dev/null");
  EXPECT_EQ(null.exit_status, 0);
  EXPECT_EQ(null.err, "");

  int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  // The test keeps the program's side open until the program has ended, so
  // that reading the terminal ends only once everything shown was read.
  int side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  ASSERT_GE(side, 0);
  ASSERT_EQ(write(terminal, "typed\n\x04", 7), 7);  // a line, then the end
  pid_t child = fork();
  if (child == 0) {
    dup2(side, STDIN_FILENO);
    dup2(side, STDOUT_FILENO);
    execl(KESTROVA_BINARY, "kestrova", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(side);
  std::string shown;
  char buffer[4096];
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
  close(terminal);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(shown.find("typed"), std::string::npos);
  EXPECT_NE(shown.find("</HTML>"), std::string::npos) << shown;
}

// What cannot reach the standard output is said on the standard error.
TEST_F(CliTest, ALostStandardOutputIsReported) {
  WriteFile("a.txt", "x");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-v", "a.txt"}, {"--help"}, {"--version"}}) {
    Outcome run = Run(arguments, "", "/dev/full");
    EXPECT_EQ(run.exit_status, 1) << arguments[0];
    EXPECT_EQ(run.err, "kestrova: cannot write to the standard output: "
                       "No space left on device\n");
  }
  EXPECT_TRUE(fs::exists(Path("a.html")));
}

// A source that opens but cannot be read, and a file size limit: reported,
// exit 1, and an old page stays as it was (the limit's signal is no end).
TEST_F(CliTest, ReadAndWriteFailuresKeepTheOldPage) {
  fs::create_directory(Path("out"));
  WriteFile("out/mem.html", "old");
  Outcome read = Run({"-o", "out", "/proc/self/mem"});
  EXPECT_EQ(read.exit_status, 1);
  EXPECT_EQ(read.err, "kestrova: /proc/self/mem: read error: Input/output error; "
                      "not converted\n");
  EXPECT_EQ(ReadFile("out/mem.html"), "old");

  WriteFile("big.txt", std::string(1 << 20, '&'));
  WriteFile("big.html", "old");
  Outcome write = RunShell("ulimit -f 8 && " + CommandLine({"big.txt"}));
  EXPECT_EQ(write.exit_status, 1);
  EXPECT_EQ(write.err, "kestrova: big.txt: cannot write big.html: File too large; "
                       "not converted\n");
  EXPECT_EQ(ReadFile("big.html"), "old");
  EXPECT_EQ(Names(), (std::set<std::string>{".stdin", ".stdout", ".stderr", "out",
                                             "big.txt", "big.html"}));
}

// A run ended by a signal removes its temporary file and ends as that
// signal ends a program; an old page stays as it was. Each signal whose
// default action ends a program is sent in the middle of a page.
TEST_F(CliTest, AnEndingSignalLeavesNoTemporaryFile) {
  const int signals[] = {
      SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT,   SIGBUS, SIGFPE,
      SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM,   SIGXCPU,
      SIGPROF, SIGSYS,  SIGPOLL, SIGVTALRM, SIGSTKFLT, SIGPWR, SIGRTMIN, SIGRTMAX};
  for (int signal_number : signals) {
    SCOPED_TRACE(signal_number);
    WriteFile("slow.html", "old");
    std::set<std::string> names = Names();
    names.insert({"slow.txt", ".stderr"});
    HeldRun run = StartHeldRun();
    kill(run.child, signal_number);
    int status = Finish(run);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(Names(), names);
    EXPECT_EQ(ReadFile("slow.html"), "old");
    EXPECT_EQ(ReadFile(".stderr"), "");
    fs::remove(Path("slow.txt"));
  }
}

// Started with SIGINT ignored, as a script's background jobs are, the
// program keeps it ignored: a SIGINT in the middle of a page changes
// nothing.
TEST_F(CliTest, AnIgnoredSignalStaysIgnored) {
  HeldRun run = StartHeldRun(SIGINT);
  ASSERT_EQ(write(run.writer, " more", 5), 5);
  kill(run.child, SIGINT);
  int status = Finish(run);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile("slow.html"), ReferenceHeader("slow.txt") + "text more" + kReferenceFooter);
}

// SIGKILL, which no program can catch, in the middle of a page: a new
// page's file has no name and goes with the process; an old page's
// temporary file stays beside it, and the old page as it was.
TEST_F(CliTest, SigkillLeavesOnlyAReplacedPagesTemporaryFile) {
  const struct {
    const char* name;
    bool old_page;
  } cases[] = {{"new page", false}, {"replaced page", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Path("slow.html"));
    if (c.old_page) WriteFile("slow.html", "old");
    std::set<std::string> names = Names();
    names.insert({"slow.txt", ".stderr"});
    HeldRun run = StartHeldRun();
    EXPECT_EQ(UnnamedFileOf(run.child).empty(), c.old_page);
    const std::string temporary = TemporaryFile();
    kill(run.child, SIGKILL);
    int status = Finish(run);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    if (c.old_page) {
      EXPECT_FALSE(temporary.empty());
      names.insert(temporary);
      EXPECT_EQ(ReadFile("slow.html"), "old");
    }
    EXPECT_EQ(Names(), names);
    fs::remove(Path("slow.txt"));
    if (!temporary.empty()) fs::remove(Path(temporary));
  }
}

// A file that takes a new page's name while the page is written was never
// looked at (it might be read-only, or another user's): it stays as it is,
// and the page is not converted. So too where the page's file is a named
// one (no procfs to name an unnamed file by, or a file system without
// unnamed files): it is put in place by a rename that replaces nothing or,
// where the file system has none, given the page's name as a second name.
TEST_F(CliTest, AFileMadeAtANewPagesNameMeanwhileIsNotReplaced) {
  const struct {
    const char* name;
    Preparation prepare;
  } cases[] = {
      {"unnamed file", nullptr},
      {"named file, no procfs", CoverProcFd},
      {"named file, no unnamed files", [] { return Refuse({kNoUnnamedFiles}); }},
      {"named file, no rename without replacing",
       [] { return Refuse({kNoUnnamedFiles, kNoRenameWithoutReplacing}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.prepare && !Preparable(c.prepare)) {
      std::printf("[ SKIPPED  ] %s: cannot be prepared here\n", c.name);
      continue;
    }
    fs::remove(Path("slow.txt"));
    fs::remove(Path("slow.html"));
    HeldRun run = StartHeldRun(0, c.prepare);
    WriteFile("slow.html", "theirs");
    int status = Finish(run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(ReadFile(".stderr"),
              "kestrova: slow.txt: cannot write slow.html: File exists; not converted\n");
    EXPECT_EQ(ReadFile("slow.html"), "theirs");
    EXPECT_EQ(Names(), (std::set<std::string>{"slow.txt", "slow.html", ".stderr"}));
  }
}

// Where no procfs shows the program's open files, nothing can name an
// unnamed file: a new page is written to a named temporary file instead,
// with a new file's permissions, and nothing else is left.
TEST_F(CliTest, WithoutProcfsANewPageIsStillWritten) {
  if (!Preparable(CoverProcFd)) GTEST_SKIP() << "no mount namespace here";
  WriteFile("memo.txt", "text");
  const mode_t mask = umask(022);
  umask(mask);
  Outcome run = RunShell(CommandLine({"memo.txt"}), CoverProcFd);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile("memo.html"), ReferenceHeader("memo.txt") + "text" + kReferenceFooter);
  struct stat info;
  ASSERT_EQ(stat(Path("memo.html").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask) << std::oct << info.st_mode;
  EXPECT_EQ(Names(), (std::set<std::string>{"memo.txt", "memo.html", ".stderr"}));
}

// A page on the standard output whose reader has gone ends the program by
// SIGPIPE, quietly, as with any filter in a pipeline.
TEST_F(CliTest, AClosedPipeEndsTheRunBySigpipe) {
  WriteFile("big.txt", std::string(1 << 20, '&'));
  Outcome run = RunShell("{ " + CommandLine({"-"}) + " <big.txt; echo $? >.status; } | true");
  EXPECT_EQ(ReadFile(".status"), std::to_string(128 + SIGPIPE) + "\n");
  EXPECT_EQ(run.err, "");
}

// The page's last step fails: the old page was replaced by a folder in the
// middle of the run, so the rename fails; no temporary file is left.
TEST_F(CliTest, AFailedRenameLeavesNoTemporaryFile) {
  WriteFile("slow.html", "old");
  HeldRun run = StartHeldRun();
  fs::remove(Path("slow.html"));
  fs::create_directory(Path("slow.html"));
  int status = Finish(run);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(ReadFile(".stderr"),
            "kestrova: slow.txt: cannot write slow.html: Is a directory; not converted\n");
  EXPECT_EQ(Names(), (std::set<std::string>{"slow.txt", "slow.html", ".stderr"}));
  EXPECT_TRUE(fs::is_empty(Path("slow.html")));
}

// The temporary file of an old page is the user's alone from the moment it
// exists until it has the page's owner, group and permissions (its group is
// the user's until then): the program is stopped at each system call until
// the file is there. A new page's file, an unnamed one, has its page's
// permissions from the start.
TEST_F(CliTest, TheTemporaryFileIsMadeWithNoMoreRightsThanItsPage) {
  WriteFile("memo.txt", "secret");
  const mode_t mask = umask(022);
  umask(mask);
  const struct {
    const char* name;
    int old_mode;  // -1: no old page
    mode_t widest;
  } cases[] = {
      {"private page", 0600, 0600},
      {"page for its group", 0640, 0600},
      {"new page", -1, 0666 & ~mask},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Path("memo.html"));
    if (c.old_mode >= 0) {
      WriteFile("memo.html", "old");
      fs::permissions(Path("memo.html"), fs::perms(c.old_mode));
    }
    pid_t child = fork();
    if (child == 0) {
      if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
      if (chdir(folder().c_str()) == 0) {
        execl(KESTROVA_BINARY, "kestrova", "memo.txt", static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);  // stopped at its start
    if (WIFEXITED(status) && WEXITSTATUS(status) == 126) GTEST_SKIP() << "no ptrace here";
    ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_EXITKILL));
    std::string temporary;
    std::string unnamed;
    while (WIFSTOPPED(status) && (temporary = TemporaryFile()).empty() &&
           (unnamed = UnnamedFileOf(child)).empty()) {
      ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
      waitpid(child, &status, 0);
    }
    const std::string file = unnamed.empty() ? Path(temporary) : unnamed;
    struct stat info;
    const bool seen = !(temporary.empty() && unnamed.empty()) && stat(file.c_str(), &info) == 0;
    if (WIFSTOPPED(status)) ptrace(PTRACE_DETACH, child, nullptr, nullptr);
    waitpid(child, &status, 0);
    ASSERT_TRUE(seen);
    EXPECT_EQ(info.st_mode & 07777 & ~c.widest, 0u) << std::oct << info.st_mode;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(unnamed.empty(), c.old_mode >= 0) << "a new page's file has no name";
    if (!unnamed.empty()) continue;
    // A name no other user can guess and take first: twelve letters and
    // digits between ".kestrova-" and ".tmp".
    const std::string part = temporary.substr(10, temporary.size() - 14);
    EXPECT_EQ(temporary, ".kestrova-" + part + ".tmp");
    EXPECT_EQ(part.size(), 12u) << temporary;
    EXPECT_EQ(part.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
              std::string::npos)
        << temporary;
  }
}

// A new page is no more readable than its source: its group may read it
// where anyone may read the source, or where the source's group may and is
// the page's (as the folder gives it, where it is set-group-ID); others
// only where anyone may. That less the umask, as for any new file, in
// every way the page's file is made and put in place. A source that is no
// regular file (a pipe) tells nothing of who may read it: its page is as
// any new file.
TEST_F(CliTest, ANewPageIsNoMoreReadableThanItsSource) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to give a source another group";
  fs::permissions(folder(), fs::perms::all);
  const struct {
    const char* name;
    Preparation prepare;
  } ways[] = {
      {"unnamed file", nullptr},
      {"named file", [] { return Refuse({kNoUnnamedFiles}); }},
      {"named file given a second name",
       [] { return Refuse({kNoUnnamedFiles, kNoRenameWithoutReplacing}); }},
  };
  const struct {
    const char* name;
    int source_mode;  // -1: a pipe
    gid_t source_gid;
    bool setgid_folder;  // out is set-group-ID, of group 100
    mode_t page_mode;    // with the umask 002
  } cases[] = {
      {"a source anyone may read", 0644, 0, false, 0664},
      {"a private source", 0600, 0, false, 0600},
      {"a source its owner may not even read", 0200, 0, false, 0600},
      {"a source only others may read", 0604, 0, false, 0664},
      {"a source for the page's group", 0640, 0, false, 0660},
      {"a source for another group", 0640, 100, false, 0600},
      {"a source for the group the folder gives", 0640, 100, true, 0660},
      {"a pipe", -1, 0, false, 0664},
  };
  for (const auto& way : ways) {
    if (way.prepare && !Preparable(way.prepare)) {
      std::printf("[ SKIPPED  ] %s: cannot be prepared here\n", way.name);
      continue;
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ": " + c.name);
      fs::remove_all(Path("out"));
      fs::create_directory(Path("out"));
      if (c.setgid_folder) {
        ASSERT_EQ(chown(Path("out").c_str(), 0, 100), 0);
        ASSERT_EQ(chmod(Path("out").c_str(), 02775), 0);
      }
      std::string line = "umask 002 && ";
      std::string page = "out/memo.html";
      if (c.source_mode < 0) {
        line += "printf x | " + CommandLine({"-o", "out", "/dev/fd/3"}) + " 3<&0";
        page = "out/3.html";
      } else {
        WriteFile("memo.txt", "x");
        ASSERT_EQ(chown(Path("memo.txt").c_str(), 0, c.source_gid), 0);
        ASSERT_EQ(chmod(Path("memo.txt").c_str(), static_cast<mode_t>(c.source_mode)), 0);
        line += CommandLine({"-o", "out", "memo.txt"});
      }
      Outcome run = RunShell(line, way.prepare);
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.err, "");
      struct stat info;
      ASSERT_EQ(stat(Path(page).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, c.page_mode) << std::oct << info.st_mode;
      EXPECT_EQ(info.st_gid, c.setgid_folder ? 100u : 0u);
      EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), 1);
    }
  }
}

// A replaced page keeps its owner and group as far as the user may give
// them: root both, another user a group of its own; ids the user namespace
// has no number for cannot be given at all, and the page becomes the
// user's. Special bits are not kept. Any write permission lets root
// replace a page, and a sticky folder lets its owner replace another
// user's page.
TEST_F(CliTest, AReplacedPageKeepsItsOwnerAndGroup) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to hand files to other users";
  WriteFile("memo.txt", "x");
  fs::permissions(folder(), fs::perms::all);
  fs::permissions(Path("memo.txt"), fs::perms(0644));
  const std::string in_user_namespace = "unshare --user --map-root-user ";
  const bool user_namespaces = RunShell(in_user_namespace + "true").exit_status == 0;
  const struct {
    const char* name;
    std::string as;
    int folder_mode;  // of out, the page's folder
    uid_t folder_uid;
    uid_t uid;
    gid_t gid;
    int mode;
    uid_t kept_uid;
    gid_t kept_gid;
    int kept_mode;
  } cases[] = {
      {"root replacing nobody's page", "", 0777, 0, 65534, 65534, 0640, 65534, 65534, 0640},
      {"root replacing a page only its group may write", "", 0777, 0, 65534, 100, 0464, 65534,
       100, 0464},
      {"root replacing a setgid page", "", 0777, 0, 0, 100, 02775, 0, 100, 0775},
      {"a member of the page's group", AsUser("--groups=100"), 0777, 0, 65534, 100, 0664, 65534,
       100, 0664},
      {"no member of the page's group", AsUser("--clear-groups"), 0777, 0, 65534, 100, 0664,
       65534, 65534, 0664},
      {"the sticky folder's owner replacing root's page", AsUser("--clear-groups"), 01777, 65534,
       0, 0, 0666, 65534, 65534, 0666},
      {"ids outside the user namespace", in_user_namespace, 0777, 0, 65534, 65534, 0666, 0, 0,
       0666},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.as == in_user_namespace && !user_namespaces) {
      std::printf("[ SKIPPED  ] %s: no user namespaces here\n", c.name);
      continue;
    }
    fs::remove_all(Path("out"));
    fs::create_directory(Path("out"));
    ASSERT_EQ(chown(Path("out").c_str(), c.folder_uid, 0), 0);
    ASSERT_EQ(chmod(Path("out").c_str(), static_cast<mode_t>(c.folder_mode)), 0);
    WriteFile("out/memo.html", "old");
    ASSERT_EQ(chown(Path("out/memo.html").c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(chmod(Path("out/memo.html").c_str(), static_cast<mode_t>(c.mode)), 0);
    Outcome run = RunShell(c.as + CommandLine({"-o", "out", "memo.txt"}));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    struct stat info;
    ASSERT_EQ(stat(Path("out/memo.html").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, c.kept_uid);
    EXPECT_EQ(info.st_gid, c.kept_gid);
    EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(c.kept_mode)) << std::oct << info.st_mode;
    EXPECT_EQ(ReadFile("out/memo.html"), ReferenceHeader("memo.txt") + "x" + kReferenceFooter);
  }
}

// A replaced page is no more readable than its source, by the rule for a
// new page: it keeps its group and its owner's bits, and its group's and
// others' bits as far as the source allows; root's umask of 077 changes
// nothing of that. A page that root would leave to another user who may
// not read the source (neither its owner nor let by its bits for others)
// is refused before anything is written, whatever that user's groups may
// read, and stays as it was.
TEST_F(CliTest, AReplacedPageIsNoMoreReadableThanItsSource) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to hand files to other users";
  fs::permissions(folder(), fs::perms::all);
  const struct {
    const char* name;
    mode_t source_mode;
    uid_t source_uid;
    gid_t source_gid;
    uid_t page_uid;
    gid_t page_gid;
    mode_t page_mode;
    int kept_mode;  // -1: refused
  } cases[] = {
      {"root's page from a source anyone may read", 0644, 0, 0, 0, 0, 0644, 0644},
      {"root's page from a private source", 0600, 0, 0, 0, 0, 0644, 0600},
      {"a group's page from its group's source", 0640, 0, 100, 0, 100, 0664, 0660},
      {"a group's page from another group's source", 0640, 0, 0, 0, 100, 0664, 0600},
      {"another user's page from a source anyone may read", 0604, 0, 0, 65534, 65534, 0666,
       0666},
      {"another user's page from that user's private source", 0600, 65534, 65534, 65534, 65534,
       0666, 0600},
      {"another user's page from root's private source", 0600, 0, 0, 65534, 65534, 0666, -1},
      {"another user's page from a source its group may read", 0640, 0, 65534, 65534, 65534,
       0666, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("pub"));
    fs::create_directory(Path("pub"));
    ASSERT_EQ(chmod(Path("pub").c_str(), 01777), 0);
    WriteFile("pub/notes.txt", "text");
    ASSERT_EQ(chown(Path("pub/notes.txt").c_str(), c.source_uid, c.source_gid), 0);
    ASSERT_EQ(chmod(Path("pub/notes.txt").c_str(), c.source_mode), 0);
    WriteFile("pub/notes.html", "old");
    ASSERT_EQ(chown(Path("pub/notes.html").c_str(), c.page_uid, c.page_gid), 0);
    ASSERT_EQ(chmod(Path("pub/notes.html").c_str(), c.page_mode), 0);
    Outcome run = RunShell("umask 077 && " + CommandLine({"pub/notes.txt"}));
    struct stat info;
    ASSERT_EQ(stat(Path("pub/notes.html").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, c.page_uid);
    EXPECT_EQ(info.st_gid, c.page_gid);
    if (c.kept_mode < 0) {
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.err, "kestrova: pub/notes.txt: cannot replace pub/notes.html: it belongs to "
                         "another user, who may not read notes.txt\n");
      EXPECT_EQ(ReadFile("pub/notes.html"), "old");
      EXPECT_EQ(info.st_mode & 07777, c.page_mode) << std::oct << info.st_mode;
    } else {
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(ReadFile("pub/notes.html"), ReferenceHeader("notes.txt") + "text" + kReferenceFooter);
      EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(c.kept_mode)) << std::oct << info.st_mode;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("pub")), fs::directory_iterator()), 2);
  }
}

// A replaced page keeps its access ACL, as with sed -i: its entries stay,
// limited through its mask as the page's group is (by the source, as
// above). A page that had none gets none, not even the entries that its
// folder's default ACL gives a new file. The ACL is read through a
// descriptor of the old page: one for writing where the user may only
// write it.
TEST_F(CliTest, AReplacedPageKeepsItsAccessAcl) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  fs::permissions(folder(), fs::perms::all);
  WriteFile("probe", "");
  if (RunShell("setfacl -m u:65534:r probe").exit_status != 0) {
    GTEST_SKIP() << "no ACLs here: " << RunShell("setfacl -m u:65534:r probe").err;
  }
  fs::remove(Path("probe"));
  const struct {
    const char* name;
    std::string as;
    mode_t source_mode;
    mode_t page_mode;
    std::string acl;  // setfacl's arguments, on the old page or (-d) on out
    std::string kept_acl;  // getfacl -cEn of the page after the run
    bool nobody_reads;  // whether user 65534 may read the page then
  } cases[] = {
      {"an entry that keeps a user out", "", 0644, 0644, "-m u:65534:--- out/notes.html",
       "user::rw-\nuser:65534:---\ngroup::r--\nmask::r--\nother::r--\n\n", false},
      {"an entry that lets a user in", "", 0644, 0600, "-m u:65534:r-- out/notes.html",
       "user::rw-\nuser:65534:r--\ngroup::---\nmask::r--\nother::---\n\n", true},
      {"an entry limited as the group is", "", 0600, 0640, "-m u:65534:r-- out/notes.html",
       "user::rw-\nuser:65534:r--\ngroup::r--\nmask::---\nother::---\n\n", false},
      {"none, in a folder with a default ACL", "", 0644, 0640, "-d -m u:65534:r-- out",
       "user::rw-\ngroup::r--\nother::---\n\n", false},
      {"a page this user may write and not read", AsUser("--clear-groups"), 0644, 0644,
       "-m u:65534:-w- out/notes.html",
       "user::rw-\nuser:65534:-w-\ngroup::r--\nmask::rw-\nother::r--\n\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("out"));
    fs::create_directory(Path("out"));
    fs::permissions(Path("out"), fs::perms::all);
    WriteFile("out/notes.txt", "text");
    ASSERT_EQ(chmod(Path("out/notes.txt").c_str(), c.source_mode), 0);
    WriteFile("out/notes.html", "old");
    ASSERT_EQ(chmod(Path("out/notes.html").c_str(), c.page_mode), 0);
    ASSERT_EQ(RunShell("setfacl " + c.acl).exit_status, 0) << c.acl;
    Outcome run = RunShell(c.as + CommandLine({"out/notes.txt"}));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile("out/notes.html"), ReferenceHeader("notes.txt") + "text" + kReferenceFooter);
    ASSERT_EQ(RunShell("getfacl -cEn out/notes.html >.acl").exit_status, 0);
    EXPECT_EQ(ReadFile(".acl"), c.kept_acl);
    EXPECT_EQ(RunShell(AsUser("--clear-groups") + "cat out/notes.html >/dev/null").exit_status == 0,
              c.nobody_reads);
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), 2);
  }
}

// What keeps a page from being put in place is found before anything is
// written, or where the page's file cannot take its place without
// overwriting what may have come there meanwhile, and named as it is; the
// old page stays and nothing is left.
TEST_F(CliTest, APageThatCannotBePutInPlaceIsRefusedForItsCause) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string other_user = AsUser("--clear-groups");
  // Run so, each temporary file name is ".kestrova-AAAAAAAAAAAA.tmp": the
  // random bytes' buffer is left as it was, all zeros.
  const std::string fixed_names =
      "ASAN_OPTIONS=detect_leaks=0 strace -o /dev/null -e inject=getrandom:retval=256 ";
  const bool traceable = RunShell("strace -o /dev/null true").exit_status == 0;
  const struct {
    const char* name;
    const char* folder;  // of the page, made with folder_mode
    int folder_mode;
    int page_mode;  // -1: no old page
    std::string line;
    std::string err;
    bool linked = false;  // memo.html is root's link to the page
    std::string source = "memo.txt";
    const char* planted = nullptr;  // a file made in the page's folder first
    Preparation prepare = nullptr;
  } cases[] = {
      {"read-only page, root", ".", 0777, 0444, CommandLine({"memo.txt"}),
       "cannot replace memo.html: it is read-only"},
      {"read-only page, other user", ".", 0777, 0444, other_user + CommandLine({"memo.txt"}),
       "cannot replace memo.html: it is read-only"},
      {"page of another user", ".", 0777, 0644, other_user + CommandLine({"memo.txt"}),
       "cannot replace memo.html: the page exists, and this user may not write it"},
      {"writable page, folder not writable", "lock", 0755, 0666,
       other_user + CommandLine({"lock/memo.txt"}),
       "cannot write lock/memo.html: its folder is not writable "
       "(the page is written there as a new file)",
       false, "lock/memo.txt"},
      {"new page, folder not writable", "lock", 0755, -1,
       other_user + CommandLine({"lock/memo.txt"}),
       "cannot write lock/memo.html: its folder is not writable "
       "(the page is written there as a new file)",
       false, "lock/memo.txt"},
      {"another user's page, sticky folder", "shared", 01777, 0666,
       other_user + CommandLine({"-o", "shared", "memo.txt"}),
       "cannot replace shared/memo.html: it belongs to another user, in a folder "
       "where only its owner may replace it"},
      {"link into a folder not writable", "lock", 0755, 0666,
       other_user + CommandLine({"memo.txt"}),
       "cannot write memo.html: it is a link, and the folder of its target is not "
       "writable (the page is written there as a new file)", true},
      {"every temporary file name taken", ".", 0777, 0644, fixed_names + CommandLine({"memo.txt"}),
       "cannot create memo.html: every temporary file name tried in its folder is taken", false,
       "memo.txt", ".kestrova-AAAAAAAAAAAA.tmp"},
      {"new page, no rename without replacing and no hard links", ".", 0777, -1,
       CommandLine({"memo.txt"}),
       "cannot create memo.html: its file system cannot put the page in place without "
       "overwriting",
       false, "memo.txt", nullptr,
       [] { return Refuse({kNoUnnamedFiles, kNoRenameWithoutReplacing, kNoHardLinks}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.prepare && !Preparable(c.prepare)) || (c.line.rfind(fixed_names, 0) == 0 && !traceable)) {
      std::printf("[ SKIPPED  ] %s: cannot be run so here\n", c.name);
      continue;
    }
    fs::remove_all(folder());
    fs::create_directory(folder());
    fs::permissions(folder(), fs::perms::all);
    fs::create_directories(Path(c.folder));
    WriteFile(c.source, "x");
    fs::permissions(Path(c.source), fs::perms(0644));
    const std::string page = std::string(c.folder) + "/memo.html";
    if (c.page_mode >= 0) {
      WriteFile(page, "old");
      fs::permissions(Path(page), fs::perms(c.page_mode));
    }
    ASSERT_EQ(chmod(Path(c.folder).c_str(), static_cast<mode_t>(c.folder_mode)), 0);
    if (c.linked) fs::create_symlink(page, Path("memo.html"));
    if (c.planted) WriteFile(std::string(c.folder) + "/" + c.planted, "planted");
    std::set<std::string> names = Names();
    Outcome run = RunShell(c.line, c.prepare);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "kestrova: " + c.source + ": " + c.err + "\n");
    if (c.page_mode >= 0) {
      EXPECT_EQ(ReadFile(page), "old");
    } else {
      EXPECT_FALSE(fs::exists(Path(page)));
    }
    if (c.planted) {
      EXPECT_EQ(ReadFile(std::string(c.folder) + "/" + c.planted), "planted");
    }
    names.insert(".stderr");
    EXPECT_EQ(Names(), names);
    if (std::string(c.folder) != ".") {
      const bool source_there = c.source.rfind(std::string(c.folder) + "/", 0) == 0;
      EXPECT_EQ(std::distance(fs::directory_iterator(Path(c.folder)), fs::directory_iterator()),
                (c.page_mode >= 0 ? 1 : 0) + (source_there ? 1 : 0));
    }
  }
}

// Another user who may write a folder plants what root's run meets there.
// No link of that user's is followed, whatever folder holds it (the user's
// own, a sticky one, one given by -o), wherever it comes in a chain, for a
// source as for a page; no FIFO, socket or block device at the page's
// place is opened (a FIFO would hold the run). Root's own links are still
// followed, and so are root's links for another user, to a device too; but
// no page goes into /proc, even through root's link to the standard
// output.
TEST_F(CliTest, AHostileFolderGetsNothingOutOfTheRun) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string nobodys_link =
      "ln -s ../rootonly/secret hostile/notes.html && chown -h 65534:65534 hostile/notes.html";
  const std::string refused = " is a link that belongs to another user; not converted\n";
  const struct {
    const char* name;
    std::string plant;  // shell commands, run in the test folder
    std::string line;
    int exit_status;
    std::string err;
    const char* page;  // the page of notes.txt if written, else no file is made there
    bool written;
    const char* socket = nullptr;  // where the user binds a socket
  } cases[] = {
      {"another user's link in its folder", nobodys_link, CommandLine({"hostile/notes.txt"}), 1,
       "kestrova: hostile/notes.txt: hostile/notes.html" + refused, "hostile/notes.html", false},
      {"another user's link in a sticky folder",
       "ln -s ../rootonly/secret sticky/notes.html && chown -h 65534:65534 sticky/notes.html",
       CommandLine({"sticky/notes.txt"}), 1,
       "kestrova: sticky/notes.txt: sticky/notes.html" + refused, "sticky/notes.html", false},
      {"another user's link in the output folder", nobodys_link,
       CommandLine({"-o", "hostile", "mine/notes.txt"}), 1,
       "kestrova: mine/notes.txt: hostile/notes.html" + refused, "hostile/notes.html", false},
      {"another user's link after root's own",
       "ln -s ../rootonly/secret hostile/far && chown -h 65534:65534 hostile/far && "
       "ln -s ../hostile/far mine/notes.html",
       CommandLine({"mine/notes.txt"}), 1, "kestrova: mine/notes.txt: mine/notes.html" + refused,
       "mine/notes.html", false},
      {"a source that is another user's link",
       "ln -sf ../rootonly/secret hostile/notes.txt && chown -h 65534:65534 hostile/notes.txt",
       CommandLine({"hostile/notes.txt"}), 1,
       "kestrova: hostile/notes.txt: it" + refused, "hostile/notes.html", false},
      {"a source that is root's link to another user's",
       UsersLink("../rootonly/secret", "hostile/far") + " && ln -sf ../hostile/far mine/notes.txt",
       CommandLine({"mine/notes.txt"}), 1, "kestrova: mine/notes.txt: it" + refused,
       "mine/notes.html", false},
      {"a page that is root's link to the standard output", "ln -s /proc/self/fd/1 mine/notes.html",
       CommandLine({"mine/notes.txt"}) + " >out.html", 1,
       "kestrova: mine/notes.txt: cannot write mine/notes.html: it leads to a link in /proc, "
       "where no page can be put\n",
       "mine/notes.html", false},
      {"a FIFO", "mkfifo hostile/notes.html && chown 65534:65534 hostile/notes.html",
       CommandLine({"hostile/notes.txt"}), 1,
       "kestrova: hostile/notes.txt: cannot write hostile/notes.html: it is a FIFO, a socket or "
       "a block device\n",
       "hostile/notes.html", false},
      {"a socket", "", CommandLine({"hostile/notes.txt"}), 1,
       "kestrova: hostile/notes.txt: cannot write hostile/notes.html: it is a FIFO, a socket or "
       "a block device\n",
       "hostile/notes.html", false, "hostile/notes.html"},
      // Device 0:0 is no disk, should the device be opened all the same.
      {"a block device", "mknod hostile/notes.html b 0 0", CommandLine({"hostile/notes.txt"}), 1,
       "kestrova: hostile/notes.txt: cannot write hostile/notes.html: it is a FIFO, a socket or "
       "a block device\n",
       "hostile/notes.html", false},
      {"root's own link in another user's folder", "ln -s ../mine/real.html hostile/notes.html",
       CommandLine({"hostile/notes.txt"}), 0, "", "mine/real.html", true},
      {"root's link to a device, for another user", "ln -s /dev/full hostile/notes.html",
       AsUser("--clear-groups") + CommandLine({"hostile/notes.txt"}), 1,
       "kestrova: hostile/notes.txt: cannot write hostile/notes.html: No space left on device; "
       "not converted\n",
       "hostile/notes.html", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeHostileLayout();
    ASSERT_EQ(RunShell(c.plant).exit_status, 0) << c.plant;
    if (c.socket != nullptr) BindUsersSocket(c.socket);
    Outcome run = RunShell("timeout 10 " + c.line);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.err, c.err);
    ExpectSecretKept();
    EXPECT_EQ(ReadFile("out.html"), "");  // none, or the standard output of a page refused
    if (c.written) {
      EXPECT_EQ(ReadFile(c.page), ReferenceHeader("notes.txt") + "text" + kReferenceFooter);
    } else {
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(Path(c.page))));
    }
    for (const char* name : {"hostile", "sticky", "mine"}) {
      for (const auto& entry : fs::directory_iterator(Path(name))) {
        EXPECT_NE(entry.path().filename().string().rfind(".kestrova-", 0), 0u) << entry.path();
      }
    }
  }
}

// Each folder on a path is walked by the rule for links, as each last part
// is: a folder that is, or leads through, another user's link is refused,
// named as far as the path given goes, for a FILE as for -o (said once for
// the run); a second name of root's link in another user's folder counts
// as that user's. Root's own links on the way are followed, and so is a
// second name of root's link in root's own folder.
TEST_F(CliTest, EachFolderOnAPathIsWalkedByTheRuleForLinks) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string refused = " is a link that belongs to another user; not converted\n";
  const std::string nothing = " is a link that belongs to another user; nothing converted\n";
  const std::string roots_link = "ln -s ../mine/real.html mine/link && ";
  const struct {
    const char* name;
    std::string plant;  // shell commands, run in the test folder
    std::vector<std::string> arguments;
    std::string err;             // "": converted, exit 0
    const char* page = nullptr;  // what the page of notes.txt is written to, if it is
  } cases[] = {
      {"a folder that is another user's link", UsersLink("../rootonly", "hostile/sub"),
       {"hostile/sub/secret"}, "kestrova: hostile/sub/secret: hostile/sub" + refused},
      {"a folder that is root's link to another user's",
       UsersLink("../rootonly", "hostile/sub") + " && ln -s ../hostile/sub mine/via",
       {"mine/via/secret"}, "kestrova: mine/via/secret: mine/via" + refused},
      {"-o that is another user's link", UsersLink("../mine", "hostile/out"),
       {"-o", "hostile/out", "hostile/notes.txt"}, "kestrova: hostile/out" + nothing},
      {"-o through another user's link",
       "mkdir hostile/real && " + UsersLink("../../mine", "hostile/real/x"),
       {"-o", "hostile/real/x/", "hostile/notes.txt"}, "kestrova: hostile/real/x" + nothing},
      {"root's link given a second name in another user's folder",
       roots_link + "ln -P mine/link hostile/notes.html", {"hostile/notes.txt"},
       "kestrova: hostile/notes.txt: hostile/notes.html" + refused},
      {"root's link given a second name in root's folder",
       roots_link + "ln -P mine/link mine/notes.html", {"mine/notes.txt"}, "", "mine/real.html"},
      {"root's own link on the path", "ln -s ../mine hostile/docs", {"hostile/docs/notes.txt"}, "",
       "mine/notes.html"},
      {"root's own link as -o", "ln -s mine pages", {"-o", "pages", "hostile/notes.txt"}, "",
       "mine/notes.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeHostileLayout();
    ASSERT_EQ(RunShell(c.plant).exit_status, 0) << c.plant;
    std::set<std::string> mine = Names("mine");
    Outcome run = RunShell("timeout 10 " + CommandLine(c.arguments));
    EXPECT_EQ(run.exit_status, c.err.empty() ? 0 : 1);
    EXPECT_EQ(run.err, c.err);
    ExpectSecretKept();
    if (c.page != nullptr) {
      EXPECT_EQ(ReadFile(c.page), ReferenceHeader("notes.txt") + "text" + kReferenceFooter);
      mine.insert(fs::path(c.page).filename().string());
    }
    if (c.page == nullptr || std::string(c.page) != "mine/real.html") {
      EXPECT_EQ(ReadFile("mine/real.html"), "old");
    }
    EXPECT_EQ(Names("mine"), mine);
  }
}

// A FILE that is a FIFO, a socket or a device of another user is refused
// before anything is read, through root's link too, and the run goes on:
// another user's FIFO would hold it, and a device could be any. Root's own
// FIFO is read as ever, its writer awaited however late it comes.
TEST_F(CliTest, AnotherUsersFifoSocketOrDeviceIsNoSource) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string users = " && chown 65534:65534 hostile/x.txt";
  const struct {
    const char* name;
    std::string plant;  // shell commands, run in the test folder
    const char* socket;  // where the user binds a socket
    std::string source;
    std::string err;
  } cases[] = {
      {"a FIFO", "mkfifo hostile/x.txt" + users, nullptr, "hostile/x.txt",
       "x.txt is a FIFO that belongs to another user; not converted"},
      {"a socket", "", "hostile/x.txt", "hostile/x.txt",
       "x.txt is a socket that belongs to another user; not converted"},
      {"a device", "mknod hostile/x.txt c 1 3" + users, nullptr, "hostile/x.txt",
       "x.txt is a device that belongs to another user; not converted"},
      {"a FIFO through root's link",
       "mkfifo hostile/x.txt" + users + " && ln -s ../hostile/x.txt mine/x.txt", nullptr,
       "mine/x.txt", "x.txt is a FIFO that belongs to another user; not converted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeHostileLayout();
    ASSERT_EQ(RunShell(c.plant).exit_status, 0) << c.plant;
    if (c.socket != nullptr) BindUsersSocket(c.socket);
    Outcome run = RunShell("timeout 10 " + CommandLine({c.source, "hostile/notes.txt"}));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "kestrova: " + c.source + ": " + c.err + "\n");
    EXPECT_EQ(ReadFile("hostile/notes.html"),
              ReferenceHeader("notes.txt") + "text" + kReferenceFooter);
    const std::string page = c.source.substr(0, c.source.size() - 3) + "html";
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path(page))));
  }

  MakeHostileLayout();
  ASSERT_EQ(mkfifo(Path("mine/late.txt").c_str(), 0600), 0);
  Outcome late = RunShell("{ (sleep 0.5 && timeout 10 sh -c 'printf late >mine/late.txt') & } && "
                          "timeout 10 " + CommandLine({"mine/late.txt"}) +
                          "; status=$?; wait; exit $status");
  EXPECT_EQ(late.exit_status, 0);
  EXPECT_EQ(late.err, "");
  EXPECT_EQ(ReadFile("mine/late.html"), ReferenceHeader("late.txt") + "late" + kReferenceFooter);
}

// A source that is the system's link to an open file, /dev/stdin or the
// /dev/fd/N of a shell's process substitution, is read from that file: the
// link's target in procfs is a pipe, not a path. Another user's process's
// link is refused like any link of another user's.
TEST_F(CliTest, ASourceThatIsTheSystemsLinkToAPipeIsReadThroughIt) {
  fs::create_directory(Path("out"));
  const struct {
    const char* name;
    std::string line;
    const char* page;
    const char* title;
  } cases[] = {
      {"/dev/stdin", "printf 'piped <x>' | " + CommandLine({"-o", "out", "/dev/stdin"}),
       "out/stdin.html", "stdin"},
      {"/dev/fd/3",
       "printf 'piped <x>' | " + CommandLine({"-o", "out", "/dev/fd/3"}) + " 3<&0 </dev/null",
       "out/3.html", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome run = RunShell("timeout 10 sh -c " + Quote(c.line));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(c.page), ReferenceHeader(c.title) + "piped &lt;x&gt;" + kReferenceFooter);
  }
  // Without -o the page of such a FILE has no folder of its own (it would
  // go into /dev, or /proc): refused before anything is read, the pipe's
  // text left for the next reader.
  for (const std::string stream : {"/dev/stdin", "/dev/fd/3"}) {
    SCOPED_TRACE(stream + " without -o");
    Outcome run = RunShell("printf piped | { " + CommandLine({stream}) +
                           " 3<&0; echo $? >.status; cat >rest; }");
    EXPECT_EQ(ReadFile(".status"), "1\n");
    EXPECT_EQ(run.err,
              "kestrova: " + stream + ": give -o DIR for the page of a stream, or use -\n");
    EXPECT_EQ(ReadFile("rest"), "piped");
    EXPECT_FALSE(fs::exists(stream + ".html"));
    fs::remove(stream + ".html");  // where a failing run made it, in /dev
  }

  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // Another user's FIFO that the shell has open already is read through
  // the system's link too: the file was not found by name.
  fs::permissions(folder(), fs::perms::all);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(chown(Path("fifo").c_str(), 65534, 65534), 0);
  Outcome fifo = RunShell("{ " + AsUser("--clear-groups") +
                          "timeout 10 sh -c 'printf piped >fifo' & } && timeout 10 " +
                          CommandLine({"-o", "out", "/dev/fd/3"}) +
                          " 3<fifo; status=$?; wait; exit $status");
  EXPECT_EQ(fifo.exit_status, 0);
  EXPECT_EQ(fifo.err, "");
  EXPECT_EQ(ReadFile("out/3.html"), ReferenceHeader("3") + "piped" + kReferenceFooter);
  // The other user's process has its standard input open; its links are
  // that user's once its folder in /proc is.
  Outcome other = RunShell(
      "( { " + AsUser("--clear-groups") + "sleep 30 </dev/null & } && pid=$! && n=0 && "
      "until [ \"$(stat -c %u /proc/$pid)\" = 65534 ] || [ $n = 1000 ]; do "
      "sleep 0.01; n=$((n + 1)); done && "
      "timeout 10 " + Quote(KESTROVA_BINARY) + " -o out /proc/$pid/fd/0; "
      "status=$?; kill $pid; echo $pid >.pid; exit $status )");
  const std::string source = "/proc/" + ReadFile(".pid").substr(0, ReadFile(".pid").size() - 1) +
                             "/fd/0";
  EXPECT_EQ(other.exit_status, 1);
  EXPECT_EQ(other.err, "kestrova: " + source + ": it is a link that belongs to another user; "
                       "not converted\n");
  EXPECT_FALSE(fs::exists(Path("out/0.html")));
}

// Another user swaps its own file, the page or the source, for its own
// link to root's secret at any moment of root's run: the run is stopped at
// its k-th system call, the link renamed over the file, and the run let go
// on, for every k up to the end of the run. Whatever the run had learned
// of the file before the swap, the secret keeps its text, owner and mode
// and is not read into the page; a page written in place of the link has
// the owner and mode of the file it replaced. The link may also take a new
// page's name, where no file was, or the name of root's own link to the
// source, which the run follows.
TEST_F(CliTest, AFileSwappedForALinkAtAnyMomentLeavesTheLinksTargetAlone) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const mode_t mask = umask(022);
  umask(mask);
  const struct {
    const char* swapped;
    bool old_page;  // hostile/notes.html is there, the other user's
    bool roots_link = false;  // hostile/notes.txt is root's link to mine/notes.txt
  } cases[] = {
      {"hostile/notes.html", true},
      {"hostile/notes.txt", true},
      {"hostile/notes.html", false},
      {"hostile/notes.txt", true, true},
  };
  for (const auto& c : cases) {
    const char* swapped = c.swapped;
    bool ended_before_the_swap = false;
    for (int k = 1; !ended_before_the_swap; ++k) {
      SCOPED_TRACE(std::string(swapped) + (c.old_page ? "" : " (new page)") +
                   (c.roots_link ? " (root's link)" : "") + " swapped at system call " +
                   std::to_string(k));
      MakeHostileLayout();
      if (c.roots_link) {
        fs::remove(Path("hostile/notes.txt"));
        fs::create_symlink("../mine/notes.txt", Path("hostile/notes.txt"));
      }
      if (c.old_page) {
        WriteFile("hostile/notes.html", "own");
        ASSERT_EQ(chmod(Path("hostile/notes.html").c_str(), 0666), 0);
        ASSERT_EQ(chown(Path("hostile/notes.html").c_str(), 65534, 65534), 0);
      }
      fs::create_symlink("../rootonly/secret", Path("hostile/swap"));
      ASSERT_EQ(lchown(Path("hostile/swap").c_str(), 65534, 65534), 0);
      int status = 0;
      const auto swap = [&] {
        EXPECT_EQ(rename(Path("hostile/swap").c_str(), Path(swapped).c_str()), 0);
      };
      ended_before_the_swap = !RunSwappingAt(k, {"hostile/notes.txt"}, swap, &status);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 126) GTEST_SKIP() << "no ptrace here";
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
      ExpectSecretKept();
      struct stat page;
      ASSERT_EQ(lstat(Path("hostile/notes.html").c_str(), &page), 0);
      if (S_ISREG(page.st_mode)) {
        const uid_t owner = c.old_page ? 65534 : 0;
        EXPECT_EQ(page.st_uid, owner);
        EXPECT_EQ(page.st_gid, owner);
        EXPECT_EQ(page.st_mode & 07777, c.old_page ? 0666u : 0666u & ~mask)
            << std::oct << page.st_mode;
        EXPECT_EQ(ReadFile("hostile/notes.html").find("secret"), std::string::npos);
      }
    }
  }
}

// Another user exchanges its folder on root's path with its link to root's
// folder (one rename, RENAME_EXCHANGE) at any moment of root's run, as
// above, or with root's own link that its folder holds: the folder a FILE
// was found in is the one its page is made in, and the next FILE with the
// same folder part is found in it too, however the path reads by then.
// Nothing in root's folders changes, and no page holds root's secret.
TEST_F(CliTest, AFolderSwappedForALinkAtAnyMomentLeavesRootsFoldersAlone) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const struct {
    const char* name;
    const char* folder;  // the user's, holding a.txt and real.txt
    const char* link;    // a link to root's folder, in the user's
    const char* target;
    std::vector<std::string> arguments;
    bool users_link = true;  // else root's
  } cases[] = {
      {"the folder of the source and its page", "hostile/sub", "hostile/sublink", "../mine",
       {"hostile/sub/real.txt"}},
      {"the folder of the source and its page, for root's link", "hostile/sub", "hostile/docs",
       "../mine", {"hostile/sub/real.txt"}, false},
      {"the folder of a second FILE", "hostile/d", "hostile/dlink", "../rootonly",
       {"hostile/d/a.txt", "hostile/d/secret"}},
  };
  for (const auto& c : cases) {
    bool ended_before_the_swap = false;
    for (int k = 1; !ended_before_the_swap; ++k) {
      SCOPED_TRACE(std::string(c.name) + " swapped at system call " + std::to_string(k));
      MakeHostileLayout();
      fs::create_directory(Path(c.folder));
      for (const std::string name : {"a.txt", "real.txt"}) {
        const std::string file = std::string(c.folder) + "/" + name;
        WriteFile(file, "the user's");
        ASSERT_EQ(chown(Path(file).c_str(), 65534, 65534), 0);
      }
      ASSERT_EQ(chown(Path(c.folder).c_str(), 65534, 65534), 0);
      fs::create_symlink(c.target, Path(c.link));
      if (c.users_link) {
        ASSERT_EQ(lchown(Path(c.link).c_str(), 65534, 65534), 0);
      }
      const auto swap = [&] {
        EXPECT_EQ(renameat2(AT_FDCWD, Path(c.folder).c_str(), AT_FDCWD, Path(c.link).c_str(),
                            RENAME_EXCHANGE),
                  0);
      };
      int status = 0;
      ended_before_the_swap = !RunSwappingAt(k, c.arguments, swap, &status);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 126) GTEST_SKIP() << "no ptrace here";
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
      ExpectSecretKept();
      EXPECT_EQ(ReadFile("mine/real.html"), "old");
      EXPECT_EQ(std::distance(fs::directory_iterator(Path("mine")), fs::directory_iterator()), 2);
      for (const auto& entry : fs::recursive_directory_iterator(folder())) {
        if (entry.is_regular_file() && entry.path().parent_path() != Path("rootonly")) {
          EXPECT_EQ(ReadFile(entry.path().lexically_relative(folder())).find("secret\r\n"),
                    std::string::npos)
              << entry.path();
        }
      }
    }
  }
}

// Links in a row are followed as far as the system follows them, 40, and
// no further: a chain of 41 of the user's own links is refused with the
// system's error, and the file it leads to is left alone, whether the
// chain is the page, the source or a folder on the source's path.
TEST_F(CliTest, ALinkChainIsFollowedAsFarAsTheSystemFollowsOne) {
  const struct {
    const char* name;
    const char* start;  // the chain's first link, the FILE or its page
    const char* end;    // what its last link leads to
    std::string source;
    const char* page;  // where the page of the FILE is
    std::string refused;
  } cases[] = {
      {"page", "p.html", "real.html", "p.txt", "real.html",
       "cannot create p.html: Too many levels of symbolic links"},
      {"source", "s.txt", "real.txt", "s.txt", "s.html",
       "cannot open: Too many levels of symbolic links"},
      {"folder", "f", "real", "f/notes.txt", "real/notes.html",
       "cannot open: Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    for (int length : {40, 41}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(length) + " links");
      fs::remove_all(folder());
      fs::create_directories(Path("real"));
      WriteFile("p.txt", "text");
      WriteFile("real.txt", "text");
      WriteFile("real/notes.txt", "text");
      WriteFile("real.html", "old");
      std::string link = c.start;
      for (int n = 2; n <= length; ++n) {
        const std::string next = "chain" + std::to_string(n);
        fs::create_symlink(next, Path(link));
        link = next;
      }
      fs::create_symlink(c.end, Path(link));
      const std::set<std::string> names = Names();
      Outcome run = RunShell(CommandLine({c.source}));
      if (length == 40) {
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.err, "");
        const std::string title = fs::path(c.source).filename().string();
        EXPECT_EQ(ReadFile(c.page), ReferenceHeader(title) + "text" + kReferenceFooter);
      } else {
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, "kestrova: " + c.source + ": " + c.refused + "\n");
        EXPECT_EQ(ReadFile("real.html"), "old");
        std::set<std::string> with_stderr = names;
        with_stderr.insert(".stderr");
        EXPECT_EQ(Names(), with_stderr);
        EXPECT_EQ(Names("real"), std::set<std::string>{"notes.txt"});
      }
    }
  }
}

// The page of a source named title holding text, as this run's options
// make it.
std::string PageOf(const std::string& title, const std::string& text,
                   const char* charset = "Shift_JIS") {
  return ReferenceHeader(title, charset) + ReferenceInlineBody(text) + kReferenceFooter;
}

// Lays out notes, a tree of sources in the test folder: files to convert,
// in it and in folders below it, one name with a space and Japanese, and
// names whose byte order is not that of letters (Z before a); files whose
// names match no pattern, names beginning with "." and a folder with no
// file to convert; a link to a file and one to a folder elsewhere, neither
// followed.
class CliTreeTest : public CliTest {
 protected:
  CliTreeTest() {
    fs::create_directories(Path("notes/.git"));
    fs::create_directories(Path("notes/empty"));
    fs::create_directories(Path("notes/pics"));
    fs::create_directories(Path("notes/sub dir/deep"));
    fs::create_directories(Path("notes/Zettel"));
    fs::create_directories(Path("elsewhere"));
    WriteFile("notes/a.txt", "A <a>\n");
    WriteFile("notes/B.md", "B http://x\n");
    WriteFile("notes/Zettel/z.txt", "Z");
    WriteFile("notes/c.png", "C");
    WriteFile("notes/.hidden.txt", "H");
    WriteFile("notes/.git/config.txt", "G");
    WriteFile("notes/pics/p.png", "P");
    WriteFile("notes/sub dir/" + kMemo + ".md", kMemo + "\n");
    WriteFile("notes/sub dir/deep/d.txt", "D");
    WriteFile("elsewhere/e.txt", "E");
    fs::create_symlink("a.txt", Path("notes/l.txt"));
    fs::create_symlink("../elsewhere", Path("notes/linked"));
  }

  // The pages of notes, by their paths below the folder they go into.
  static std::map<std::string, std::string> NotesPages() {
    return {
        {"a.html", PageOf("a.txt", "A <a>\n")},
        {"B.html", PageOf("B.md", "B http://x\n")},
        {"Zettel/z.html", PageOf("z.txt", "Z")},
        {"sub dir/" + kMemo + ".html", PageOf("&#x30E1;&#x30E2;.md", kMemo + "\n", "UTF-8")},
        {"sub dir/deep/d.html", PageOf("d.txt", "D")},
    };
  }

  // What -v says of notes, walked from root, with the pages in pages.
  static std::string NotesWalk(const std::string& root, const std::string& pages) {
    return root + "B.md -> " + pages + "B.html (Shift_JIS)\n" +
           root + "a.txt -> " + pages + "a.html (Shift_JIS)\n" +
           root + "l.txt: a symbolic link; skipped\n" +
           root + "linked: a symbolic link; skipped\n" +
           root + "Zettel/z.txt -> " + pages + "Zettel/z.html (Shift_JIS)\n" +
           root + "sub dir/" + kMemo + ".md -> " + pages + "sub dir/" + kMemo +
           ".html (UTF-8)\n" +
           root + "sub dir/deep/d.txt -> " + pages + "sub dir/deep/d.html (Shift_JIS)\n";
  }

  static const std::string kMemo;  // メモ in UTF-8
};

const std::string CliTreeTest::kMemo = "\xe3\x83\xa1\xe3\x83\xa2";

// With -r each page goes beside its source: the files of a folder in the
// order of their names, then its folders likewise; nothing else in the
// tree changes, and nothing where its link leads.
TEST_F(CliTreeTest, AFolderIsWalkedWithEachPageBesideItsSource) {
  std::map<std::string, std::string> expected = TreeOf("notes");
  for (const auto& [path, page] : NotesPages()) expected[path] = page;
  Outcome run = Run({"-r", "-v", "notes"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, NotesWalk("notes/", "notes/"));
  EXPECT_EQ(TreeOf("notes"), expected);
  EXPECT_EQ(TreeOf("elsewhere"), (std::map<std::string, std::string>{{"e.txt", "E"}}));
}

// With -o the pages go into the same folders below DIR, made where a page
// goes and only there; the folder's own name is not repeated, with or
// without its "/".
TEST_F(CliTreeTest, AFolderIsWalkedIntoTheSameFoldersUnderDir) {
  const std::map<std::string, std::string> notes = TreeOf("notes");
  std::map<std::string, std::string> expected = NotesPages();
  expected["sub dir"] = "folder";
  expected["sub dir/deep"] = "folder";
  expected["Zettel"] = "folder";
  for (const std::string root : {"notes", "notes/", "--recursive"}) {
    SCOPED_TRACE(root);
    fs::remove_all(Path("site"));
    fs::create_directory(Path("site"));
    const bool long_form = root == "--recursive";
    Outcome run = Run({long_form ? "--recursive" : "-r", "-v", "-o", "site",
                       long_form ? "notes" : root});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, NotesWalk("notes/", "site/"));
    EXPECT_EQ(TreeOf("site"), expected);
    EXPECT_EQ(TreeOf("notes"), notes);
  }
}

// DIR inside the tree is not walked: neither the page nor any other file
// there is a source, in the first run or in the next one.
TEST_F(CliTreeTest, AnOutputFolderInsideTheTreeIsNotWalked) {
  fs::create_directory(Path("notes/site"));
  WriteFile("notes/site/old.md", "old");
  std::map<std::string, std::string> expected = NotesPages();
  expected["sub dir"] = "folder";
  expected["sub dir/deep"] = "folder";
  expected["Zettel"] = "folder";
  expected["old.md"] = "old";
  for (int run_number = 1; run_number <= 2; ++run_number) {
    SCOPED_TRACE(run_number);
    Outcome run = Run({"-r", "-o", "notes/site", "notes"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(TreeOf("notes/site"), expected);
  }
}

// Two sources of one page are refused as two FILEs are, naming both: in
// one folder, and from two folders into one DIR. The first page stays.
TEST_F(CliTest, TwoSourcesOfOnePageInAWalkAreRefusedNamingBoth) {
  fs::create_directories(Path("one"));
  fs::create_directories(Path("a"));
  fs::create_directories(Path("b"));
  fs::create_directories(Path("out"));
  WriteFile("one/x.md", "md");
  WriteFile("one/x.txt", "txt");
  WriteFile("a/n.md", "a");
  WriteFile("b/n.md", "b");
  const struct {
    std::vector<std::string> arguments;
    std::string err;
    const char* page;
    std::string title;
    std::string text;
  } cases[] = {
      {{"-r", "one"},
       "kestrova: one/x.txt: one/x.html is the page of one/x.md, written in this run; "
       "not converted\n",
       "one/x.html", "x.md", "md"},
      {{"-r", "-o", "out", "a", "b"},
       "kestrova: b/n.md: out/n.html is the page of a/n.md, written in this run; "
       "not converted\n",
       "out/n.html", "n.md", "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    Outcome run = Run(c.arguments);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadFile(c.page), PageOf(c.title, c.text));
  }
}

// A page that this run wrote is never a source, though a later walk finds
// it and its name matches: converted, it would be its own page.
TEST_F(CliTest, APageWrittenInThisRunIsNoSourceForAWalk) {
  fs::create_directories(Path("a"));
  fs::create_directories(Path("out"));
  WriteFile("a/n.md", "n");
  Outcome run = Run({"-r", "--include=*", "-o", "out", "a", "out"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(TreeOf("out"), (std::map<std::string, std::string>{{"n.html", PageOf("n.md", "n")}}));
}

// --include replaces *.txt and *.md, given once or more, with fnmatch's
// patterns, whose letter case counts; a FILE named is converted whatever
// its name.
TEST_F(CliTest, IncludeChoosesTheNamesAWalkConverts) {
  fs::create_directories(Path("n"));
  for (const char* name : {"a.txt", "ab.md", "b.md", "c.TXT", "d.png"}) {
    WriteFile(std::string("n/") + name, name);
  }
  const struct {
    std::vector<std::string> options;
    std::set<std::string> pages;
  } cases[] = {
      {{}, {"a.html", "ab.html", "b.html"}},
      {{"--include=*.png"}, {"d.html"}},
      {{"--include", "?.md", "--include=*.png"}, {"b.html", "d.html"}},
      {{"--include=[ab]*"}, {"a.html", "ab.html", "b.html"}},
      {{"--include=[!ab]*"}, {"c.html", "d.html"}},
      {{"--include=*.TXT"}, {"c.html"}},
      {{"--include=*"}, {"a.html", "ab.html", "b.html", "c.html", "d.html"}},
      {{"--include=*.md", "n/d.png"}, {"ab.html", "b.html", "d.html"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"-r", "n"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(CommandLine(arguments));
    for (const std::string& page : PagesIn("n")) fs::remove(Path("n/" + page));
    Outcome run = Run(arguments);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(PagesIn("n"), c.pages);
  }
}

// A folder made for pages under DIR is no more open than its source
// folder: its mode, less the umask. A folder that is there already stays
// as it was.
TEST_F(CliTest, AFolderMadeForPagesIsNoMoreOpenThanItsSource) {
  const struct {
    const char* folder;
    mode_t mode;
  } folders[] = {{"open", 0755}, {"private", 0700}, {"shared", 0750}, {"private/deeper", 0775}};
  for (const auto& f : folders) {
    fs::create_directories(Path(std::string("notes/") + f.folder));
    WriteFile(std::string("notes/") + f.folder + "/x.txt", "x");
    ASSERT_EQ(chmod(Path(std::string("notes/") + f.folder).c_str(), f.mode), 0);
  }
  fs::create_directories(Path("kept/open"));
  ASSERT_EQ(chmod(Path("kept/open").c_str(), 0777), 0);
  const struct {
    const char* site;
    mode_t umask;
    mode_t expected[4];
  } cases[] = {
      {"site", 022, {0755, 0700, 0750, 0755}},
      {"private", 077, {0700, 0700, 0700, 0700}},
      {"kept", 022, {0777, 0700, 0750, 0755}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site);
    fs::create_directories(Path(c.site));
    const mode_t mask = umask(c.umask);
    Outcome run = Run({"-r", "-o", c.site, "notes"});
    umask(mask);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    for (size_t i = 0; i < std::size(folders); ++i) {
      const std::string made = std::string(c.site) + "/" + folders[i].folder;
      struct stat info;
      ASSERT_EQ(stat(Path(made).c_str(), &info), 0) << made;
      EXPECT_EQ(info.st_mode & 07777, c.expected[i]) << made << " " << std::oct << info.st_mode;
      EXPECT_EQ(ReadFile(made + "/x.html"), PageOf("x.txt", "x")) << made;
    }
  }
}

// A folder of the tree that this user may not read is said, and the rest
// of the tree is converted.
TEST_F(CliTest, AFolderOfTheTreeThatCannotBeReadIsSaidAndTheRestConverted) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  fs::permissions(folder(), fs::perms::all);
  fs::create_directories(Path("notes/locked"));
  fs::create_directories(Path("notes/z"));
  WriteFile("notes/a.txt", "a");
  WriteFile("notes/locked/b.txt", "b");
  WriteFile("notes/z/c.txt", "c");
  ASSERT_EQ(RunShell("chown -R 65534:65534 notes && chown 0:0 notes/locked && "
                     "chmod 0700 notes/locked")
                .exit_status,
            0);
  Outcome run = RunShell(AsUser("--clear-groups") + CommandLine({"-r", "notes"}));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "kestrova: notes/locked: cannot open: Permission denied\n");
  EXPECT_EQ(ReadFile("notes/a.html"), PageOf("a.txt", "a"));
  EXPECT_EQ(ReadFile("notes/z/c.html"), PageOf("c.txt", "c"));
  EXPECT_EQ(Names("notes/locked"), std::set<std::string>{"b.txt"});
}

// Another user's link leads a walk nowhere: as the folder given, or on its
// path, it is refused; below it, skipped as every link is; where a folder
// of pages goes under DIR, refused for each page that would go through
// it. Root's own link as the folder given is followed.
TEST_F(CliTest, AWalkFollowsNoLinkOfAnotherUser) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string refused = " is a link that belongs to another user; not converted\n";
  const struct {
    const char* name;
    std::string plant;  // shell commands, run in the test folder
    std::vector<std::string> arguments;
    std::string err;             // "": converted, exit 0
    const char* page = nullptr;  // the page written, if any
  } cases[] = {
      {"the folder given", UsersLink("../rootonly", "hostile/tree"),
       {"-r", "--include=*", "hostile/tree"}, "kestrova: hostile/tree: it" + refused},
      {"a folder on its path", UsersLink("../rootonly", "hostile/sub"),
       {"-r", "--include=*", "hostile/sub/"}, "kestrova: hostile/sub/: hostile/sub" + refused},
      {"a link in the tree",
       "mkdir hostile/tree && echo t >hostile/tree/a.txt && " +
           UsersLink("../../rootonly", "hostile/tree/link"),
       {"-r", "--include=*", "hostile/tree"}, "", "hostile/tree/a.html"},
      {"a folder of pages under DIR",
       "mkdir -p mine/tree/a hostile/site && echo t >mine/tree/a/x.txt && " +
           UsersLink("../../rootonly", "hostile/site/a"),
       {"-r", "-o", "hostile/site", "mine/tree"},
       "kestrova: mine/tree/a/x.txt: hostile/site/a" + refused},
      {"root's own link as the folder given", "ln -s ../mine hostile/docs",
       {"-r", "hostile/docs"}, "", "mine/notes.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeHostileLayout();
    ASSERT_EQ(RunShell(c.plant).exit_status, 0) << c.plant;
    Outcome run = RunShell("timeout 10 " + CommandLine(c.arguments));
    EXPECT_EQ(run.exit_status, c.err.empty() ? 0 : 1);
    EXPECT_EQ(run.err, c.err);
    ExpectSecretKept();
    if (c.page != nullptr) {
      EXPECT_TRUE(fs::is_regular_file(Path(c.page))) << c.page;
    }
  }
}

// Another user exchanges a folder of the tree with its link to root's
// folder (RENAME_EXCHANGE) at any moment of root's walk, as in the tests
// above: whatever the walk had read of the tree, no page is made of
// root's secret, nor beside it.
TEST_F(CliTest, AFolderOfTheTreeSwappedForALinkAtAnyMomentLeadsNowhere) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  bool ended_before_the_swap = false;
  for (int k = 1; !ended_before_the_swap; ++k) {
    SCOPED_TRACE("swapped at system call " + std::to_string(k));
    MakeHostileLayout();
    fs::create_directories(Path("hostile/tree/sub"));
    WriteFile("hostile/tree/sub/a.txt", "the user's");
    ASSERT_EQ(RunShell("chown -R 65534:65534 hostile/tree && " +
                       UsersLink("../../rootonly", "hostile/tree/link"))
                  .exit_status,
              0);
    const auto swap = [&] {
      EXPECT_EQ(renameat2(AT_FDCWD, Path("hostile/tree/sub").c_str(), AT_FDCWD,
                          Path("hostile/tree/link").c_str(), RENAME_EXCHANGE),
                0);
    };
    int status = 0;
    ended_before_the_swap = !RunSwappingAt(k, {"-r", "--include=*", "hostile/tree"}, swap, &status);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 126) GTEST_SKIP() << "no ptrace here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
    ExpectSecretKept();
    for (const auto& entry : fs::recursive_directory_iterator(folder())) {
      if (entry.is_regular_file() && entry.path().parent_path() != Path("rootonly")) {
        EXPECT_EQ(ReadFile(entry.path().lexically_relative(folder())).find("secret\r\n"),
                  std::string::npos)
            << entry.path();
      }
    }
  }
}

// Only the page's own name counts against the path limit, not its
// temporary file's, which is longer.
TEST_F(CliTest, APagePathNearTheLimitIsWritten) {
  std::string page = folder().string();
  while (page.size() + 1 + 200 + 8 < PATH_MAX - 1) page += "/" + std::string(200, 'd');
  page += "/" + std::string(PATH_MAX - 1 - 8 - page.size(), 'd') + "/m.html";
  ASSERT_EQ(page.size(), static_cast<size_t>(PATH_MAX - 1));
  const std::string source = page.substr(0, page.size() - 5) + ".txt";
  fs::create_directories(fs::path(page).parent_path());
  WriteFile(source, "x");
  Outcome run = RunShell(CommandLine({source}));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(page), ReferenceHeader("m.txt") + "x" + kReferenceFooter);
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(page).parent_path()),
                          fs::directory_iterator()),
            2);
}

TEST_F(CliTest, HelpAndVersionGoToStandardOutput) {
  Outcome help = Run({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.out.rfind("Usage: kestrova", 0), 0u);
  EXPECT_NE(help.out.find("\nReport problems to the Kestrova developers"), std::string::npos);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(Run({"-h"}).out, help.out);

  // As GNU tools say it: the name and version, then copyright and license.
  Outcome version = Run({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  std::istringstream lines(version.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("kestrova ", 0), 0u) << line;
  std::getline(lines, line);
  EXPECT_EQ(line, "Copyright (C) 2026 the Kestrova developers.");
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("MIT License", 0), 0u) << line;
  EXPECT_FALSE(std::getline(lines, line)) << line;
}

TEST_F(CliTest, UsageErrorsExitWithTwoAndConvertNothing) {
  WriteFile("memo.txt", "x");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", "memo.txt"},
      {"memo.txt", "-o"},
      {"--charset", "x\"onload=\"y", "memo.txt"},
      {"-", "-"},
      {"--ver", "memo.txt"},
      {"--title", "T", "memo.txt"},
      {"-o", ".", "-"},
      {"-r", "--include=a/*.txt", "."},
      {"-r", "--include=", "."},
      {"-r", ".", "--include"},
  };
  for (const auto& arguments : cases) {
    Outcome run = Run(arguments);
    EXPECT_EQ(run.exit_status, 2) << (arguments.empty() ? "" : arguments[0]);
    EXPECT_NE(run.err.find("Try 'kestrova --help'."), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("memo.html")));
  }
}

TEST_F(CliTest, DoubleDashEndsOptions) {
  WriteFile("-v.txt", "x");
  Outcome run = Run({"--", "-v.txt"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(fs::exists(Path("-v.html")));
}

}  // namespace
}  // namespace kestrova
