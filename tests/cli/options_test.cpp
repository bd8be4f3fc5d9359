// The converter's command line as ParseArguments reads it.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova {
namespace {

// Feeds argument lists to ParseArguments and compares the options, file names or error text that
// come back with what is expected. The tests go through Parse, which lays the arguments out as a C
// argv in local strings, runs the parser and packs its results into a Parsed. The parser's file
// names only view those strings, so Parse copies them into files and empties the view before it
// returns; tests read files, not options.files. Link mode and walk patterns are not compared as
// raw options but through LinkModeOf and WalkPatterns, which derive them from the parsed options.
struct Parsed {
  bool ok;
  CliOptions options;  // its files gone with the arguments they viewed
  std::vector<std::string> files;
  std::string error;
};

// Every argument usable unless unusable says otherwise.
Parsed Parse(std::vector<std::string> arguments, std::vector<bool> unusable = {}) {
  // Pads with false up to one flag per argument, so the default empty list marks nothing. The
  // program name has no flag: flag i belongs to argv[i + 1].
  unusable.resize(arguments.size());
  std::string program = "kestrova";
  std::vector<char*> argv = {&program[0]};
  // The pointers go into the strings of arguments, which must not be changed or moved from here
  // until the files are copied. An empty argument still gives a valid pointer, to its terminating
  // null, which the cases with "" rely on.
  for (std::string& argument : arguments) argv.push_back(&argument[0]);
  // As in main, argv ends in a null pointer that argc leaves out: for {"-v", "a.txt"} argv has
  // four entries and argc is 3.
  argv.push_back(nullptr);
  Parsed parsed;
  parsed.ok = ParseArguments(static_cast<int>(argv.size()) - 1, argv.data(), unusable,
                             &parsed.options, &parsed.error);
  // The copying has to happen here, while arguments is still alive. It runs after a failed parse
  // too, taking whatever files the options then hold.
  for (size_t i = 0; i < parsed.options.files.size(); ++i) {
    parsed.files.emplace_back(parsed.options.files[i]);
  }
  // The strings viewed do not outlive this call, so a view left in the returned options would
  // dangle.
  parsed.options.files = FileNames();
  return parsed;
}

// Four spellings of one command line, so one set of expectations serves them all. In "-voout" v
// takes no value and the group goes on to o, which takes the rest, "out". The last row has the
// file ahead of the options.
TEST(ParseArguments, ShortOptionsCombineAndTakeTheirValueGluedOrNext) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"-vo", "out", "a.txt"},
           {"-voout", "a.txt"},
           {"-v", "-o", "out", "a.txt"},
           {"a.txt", "-vo", "out"},
       }) {
    Parsed parsed = Parse(arguments);
    ASSERT_TRUE(parsed.ok) << arguments[0] << ": " << parsed.error;
    EXPECT_TRUE(parsed.options.verbose) << arguments[0];
    EXPECT_EQ(parsed.options.output_dir, "out") << arguments[0];
    EXPECT_EQ(parsed.files, std::vector<std::string>{"a.txt"}) << arguments[0];
  }
}

TEST(ParseArguments, LongOptionsTakeEqualsValueOrTheNextArgument) {
  Parsed parsed = Parse({"--output-dir=out", "--charset", "EUC-JP", "--no-link", "--verbose",
                         "a.txt"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.options.output_dir, "out");
  EXPECT_EQ(parsed.options.charset, "EUC-JP");
  EXPECT_FALSE(parsed.options.links);
  EXPECT_TRUE(parsed.options.verbose);
  EXPECT_EQ(parsed.files, std::vector<std::string>{"a.txt"});

  // After "=" a leading dash is just part of the value, and a lone "-" is a file, not an option.
  // It is also the one file that a title may go with.
  parsed = Parse({"--title=-x", "-"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.options.title, "-x");
  EXPECT_EQ(parsed.files, std::vector<std::string>{"-"});

  // A value that looks like an option is still the value.
  parsed = Parse({"--title", "--help", "-"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.options.title, "--help");
  // "--help" was used up as the title, so it must not act as an option as well.
  EXPECT_FALSE(parsed.options.help);
}

TEST(ParseArguments, FilesKeepTheirOrderAroundOptionsUntilDoubleDash) {
  Parsed parsed = Parse({"b.txt", "-v", "a.txt", "--", "-o", "--no-link", "-"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.files,
            (std::vector<std::string>{"b.txt", "a.txt", "-o", "--no-link", "-"}));
  // "--no-link" and "-o" came after "--" and are already among the files; these two checks show
  // that they were not applied as options too.
  EXPECT_TRUE(parsed.options.links);
  EXPECT_EQ(parsed.options.output_dir, "");
}

TEST(ParseArguments, DefaultsWithOnlyFiles) {
  Parsed parsed = Parse({"a.txt"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_TRUE(parsed.options.links);
  EXPECT_FALSE(parsed.options.verbose);
  EXPECT_EQ(parsed.options.charset, "auto");
  // Empty means that no folder was given. A command line cannot set it so, since an empty value
  // for -o is a usage error.
  EXPECT_EQ(parsed.options.output_dir, "");
}

TEST(ParseArguments, HelpAndVersionNeedNoFile) {
  EXPECT_TRUE(Parse({"--help"}).options.help);
  EXPECT_TRUE(Parse({"-h"}).options.help);
  EXPECT_TRUE(Parse({"-vh"}).options.help);
  EXPECT_TRUE(Parse({"--version"}).options.version);
  // "--vers" fits only --version, as --verbose differs at the fourth letter; "--ver" fits both and
  // is refused as ambiguous.
  EXPECT_TRUE(Parse({"--vers"}).options.version);  // unambiguous abbreviation
}

// Windows programs take "/?" for help, as an argument by itself and before
// "--"; elsewhere it is a file name like any other.
TEST(ParseArguments, SlashQuestionMarkIsHelpOnWindowsOnly) {
#ifdef _WIN32
  const bool windows = true;
#else
  const bool windows = false;
#endif
  Parsed parsed = Parse({"a.txt", "/?"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.options.help, windows);
  // Where "/?" means help it is used up and does not appear among the files.
  const std::vector<std::string> files =
      windows ? std::vector<std::string>{"a.txt"} : std::vector<std::string>{"a.txt", "/?"};
  EXPECT_EQ(parsed.files, files);

  // Cases that are not help on any platform: after "--", as part of a longer argument, and as the
  // value of a short and of a long option.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--", "/?"}, {"/?x"}, {"-o", "/?", "a.txt"}, {"--title", "/?", "-"}}) {
    parsed = Parse(arguments);
    ASSERT_TRUE(parsed.ok) << arguments[0] << ": " << parsed.error;
    EXPECT_FALSE(parsed.options.help) << arguments[0];
  }
}

// One byte more is a usage error (below).
TEST(ParseArguments, CharsetNamesUpToFortyBytes) {
  Parsed parsed = Parse({"--charset", std::string(40, 'x'), "a.txt"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.options.charset, std::string(40, 'x'));
}

// Each parse is afresh: what one left in getopt_long's globals (a group
// half read, a position) does not reach the next.
TEST(ParseArguments, RepeatedParsesStartAfresh) {
  ASSERT_FALSE(Parse({"-vx", "a.txt"}).ok);
  Parsed parsed = Parse({"-v", "a.txt"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  // A scan position left from the failed parse would show here as a file missed or misread.
  EXPECT_EQ(parsed.files, std::vector<std::string>{"a.txt"});
}

TEST(ParseArguments, LinkStyleLastWinsAndNoLinkWinsInEitherOrder) {
  struct Row {
    std::vector<std::string> arguments;
    LinkMode links;
  };
  // The style and https are settled separately and then combined: https matters only with the
  // style after, and inline is the default. For "--link-style=inline --link-style=after --https"
  // the last style is after, and with https that gives kHttpAndHttps. A --no-link anywhere gives
  // kNone whatever the style.
  const Row rows[] = {
      {{"a.txt"}, LinkMode::kInline},
      {{"--https", "a.txt"}, LinkMode::kInline},
      {{"--link-style=after", "a.txt"}, LinkMode::kHttp},
      {{"--link-style=after", "--https", "a.txt"}, LinkMode::kHttpAndHttps},
      {{"--https", "--link-style=after", "a.txt"}, LinkMode::kHttpAndHttps},
      {{"--link-style=inline", "a.txt"}, LinkMode::kInline},
      {{"--link", "inline", "a.txt"}, LinkMode::kInline},  // abbreviated
      {{"--link-style=inline", "--https", "a.txt"}, LinkMode::kInline},
      {{"--link-style=inline", "--link-style=after", "--https", "a.txt"},
       LinkMode::kHttpAndHttps},
      {{"--link-style=after", "a.txt", "--link-style", "inline"}, LinkMode::kInline},
      {{"--no-link", "--link-style=inline", "a.txt"}, LinkMode::kNone},
      {{"--link-style=inline", "--no-link", "a.txt"}, LinkMode::kNone},
      {{"--no-link", "a.txt"}, LinkMode::kNone},
      {{"--link-style=after", "--no-link", "a.txt"}, LinkMode::kNone},
  };
  for (const Row& row : rows) {
    Parsed parsed = Parse(row.arguments);
    ASSERT_TRUE(parsed.ok) << row.arguments[0] << ": " << parsed.error;
    EXPECT_EQ(LinkModeOf(parsed.options), row.links) << row.arguments[0];
  }
}

// -r walks the folders among the FILEs; --include GLOBs replace *.txt and
// *.md, in their order. A GLOB is of names, never of paths: on Windows
// "\\" separates too, but not as the second byte of a character (表 in
// code page 932 ends in it).
TEST(ParseArguments, RecursiveWithTheNamesItConverts) {
  Parsed parsed = Parse({"-rv", "notes"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_TRUE(parsed.options.recursive);
  EXPECT_TRUE(parsed.options.verbose);
  EXPECT_EQ(WalkPatterns(parsed.options), (std::vector<std::string>{"*.txt", "*.md"}));
  EXPECT_FALSE(Parse({"notes"}).options.recursive);

  // The patterns arrive by both spellings, with a file and another option between them, and must
  // come out in the order given. The second one's value must not be counted among the files.
  parsed = Parse({"--include=*.org", "notes", "--recursive", "--include", "\x95\x5c[a-z]*"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_TRUE(parsed.options.recursive);
  EXPECT_EQ(parsed.files, std::vector<std::string>{"notes"});
  EXPECT_EQ(WalkPatterns(parsed.options),
            (std::vector<std::string>{"*.org", "\x95\x5c[a-z]*"}));

#ifdef _WIN32
  const bool backslash_separates = true;
#else
  const bool backslash_separates = false;
#endif
  // The C++ literal holds a single backslash, so the same argument is a path on Windows and a
  // plain name pattern elsewhere. A "/" is refused on both, as the usage errors below show.
  parsed = Parse({"-r", "--include=notes\\*.txt", "notes"});
  EXPECT_EQ(parsed.ok, !backslash_separates) << parsed.error;
}

// The error is the parser's whole message, compared for equality, without the program name and the
// "Try" line that the program prints around it.
struct UsageErrorCase {
  std::vector<std::string> arguments;
  std::string error;
};

TEST(ParseArguments, UsageErrorsSayWhatIsWrong) {
  const std::string charset_error =
      "option --charset needs a character set name (letters, digits, - _ . : +)";
  const std::string link_style_error = "option --link-style takes after or inline";
  const std::string include_error = "option --include takes a pattern of file names, not of paths";
  const std::string title_error =
      "option --title is for - given alone: a FILE's page has the FILE's name";
  // Messages name the option at fault, not its group: "-vo" without a value is reported as -o. An
  // unknown long option is quoted with its value, "--bogus=1", while an ambiguous one is quoted
  // without it, "--v". An empty name, as in "--=x", is unknown rather than ambiguous, though it is
  // a prefix of every long option. The 41 byte charset name is one over the longest accepted.
  const std::vector<UsageErrorCase> cases = {
      {{}, "no FILE given"},
      {{"-v"}, "no FILE given"},
      {{"a.txt", "-o"}, "option -o needs a folder"},
      {{"a.txt", "-vo"}, "option -o needs a folder"},
      {{"-o", "", "a.txt"}, "option -o needs a folder"},
      {{"a.txt", "--output-dir"}, "option --output-dir needs a folder"},
      {{"--output-dir=", "a.txt"}, "option --output-dir needs a folder"},
      {{"a.txt", "--charset"}, charset_error},
      {{"--charset=x\"onload=\"y", "a.txt"}, charset_error},
      {{"--charset", "", "a.txt"}, charset_error},
      {{"-", "--title"}, "option --title needs a text"},
      {{"--bogus", "a.txt"}, "unknown option --bogus"},
      {{"a.txt", "--bogus=1"}, "unknown option --bogus=1"},
      {{"--ver", "a.txt"}, "option --ver is ambiguous (--verbose, --version)"},
      {{"a.txt", "--v=1"}, "option --v is ambiguous (--verbose, --version)"},
      {{"--=x", "a.txt"}, "unknown option --=x"},
      {{"a.txt", "--="}, "unknown option --="},
      {{"--charset=" + std::string(41, 'x'), "a.txt"}, charset_error},
      {{"-vx", "a.txt"}, "unknown option -x"},
      {{"--no-link=0", "a.txt"}, "option --no-link takes no value"},
      {{"--link-style=before", "a.txt"}, link_style_error},
      {{"--link-style=Inline", "a.txt"}, link_style_error},
      {{"--link-style=", "a.txt"}, link_style_error},
      {{"a.txt", "--link-style"}, link_style_error},
      {{"--verbose=1", "a.txt"}, "option --verbose takes no value"},
      {{"-r", "--include=", "a"}, "option --include needs a pattern"},
      {{"-r", "a", "--include"}, "option --include needs a pattern"},
      {{"-r", "--include=notes/*.txt", "a"}, include_error},
      {{"-r", "--include", "/", "a"}, include_error},
      {{"--recursive=1", "a"}, "option --recursive takes no value"},
      {{"-", "a.txt", "-"}, "- (the standard input) may be given only once"},
      {{"--title", "T", "a.txt"}, title_error},
      {{"a.txt", "--title=T"}, title_error},
      {{"--title", "T", "-", "a.txt"}, title_error},
      // The page of - goes to the standard output, wherever the others go.
      {{"-o", "out", "-"}, "option -o is for FILEs: the page of - goes to the standard output"},
      {{"a.txt", "-", "--output-dir=out"},
       "option --output-dir is for FILEs: the page of - goes to the standard output"},
  };
  for (const UsageErrorCase& c : cases) {
    // Brackets keep empty arguments visible in a failure: {"-o", "", "a.txt"} shows as " [-o] []
    // [a.txt]".
    std::string shown;
    for (const std::string& argument : c.arguments) shown += " [" + argument + "]";
    Parsed parsed = Parse(c.arguments);
    EXPECT_FALSE(parsed.ok) << shown;
    EXPECT_EQ(parsed.error, c.error) << shown;
  }
}

// An argument with characters the code page lacks holds '?' for them
// (ReadArguments): as a FILE it is set aside with its place among the
// arguments, never a pattern nor "/?"; as an option's value, however
// given, a usage error naming the option.
TEST(ParseArguments, ArgumentsTheCodePageCannotHold) {
  // Here unusable is the index in arguments of the one argument to flag, and files are the usable
  // ones expected to remain.
  const struct {
    std::vector<std::string> arguments;
    size_t unusable;
    std::vector<std::string> files;
  } set_aside[] = {
      {{"x?.txt"}, 0, {}},
      {{"a.txt", "x?.txt", "b.txt"}, 1, {"a.txt", "b.txt"}},
      {{"-v", "x?.txt", "-"}, 1, {"-"}},
      {{"--", "x?.txt"}, 1, {}},
      {{"/?"}, 0, {}},
  };
  for (const auto& c : set_aside) {
    SCOPED_TRACE(c.arguments[c.unusable]);
    std::vector<bool> unusable(c.arguments.size());
    unusable[c.unusable] = true;
    Parsed parsed = Parse(c.arguments, unusable);
    // Even the rows whose only FILE is unusable parse: it counts as a FILE given, so "no FILE
    // given" does not arise.
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_FALSE(parsed.options.help);
    EXPECT_EQ(parsed.files, c.files);
    // Asserted rather than expected, because the next lines read element 0.
    ASSERT_EQ(parsed.options.unusable_files.size(), 1u);
    EXPECT_EQ(parsed.options.unusable_files[0].name, c.arguments[c.unusable]);
    // The place is counted as in argv, with the program name at 0, and options and "--" count too:
    // "x?.txt" at index 1 is argument 2.
    EXPECT_EQ(parsed.options.unusable_files[0].argument, c.unusable + 1);
  }

  const std::string lacks = ": its value has characters this program cannot use in this code page";
  // The flag covers a whole argument, so for a glued value such as "-voout?" or "--charset=x?" it
  // sits on the option's own argument. The abbreviated "--output" is reported by its full name. In
  // the last row the unusable argument is a FILE, and it still counts as one against --title, so
  // the title error is the one given.
  const struct {
    std::vector<std::string> arguments;
    size_t unusable;
    std::string error;
  } refused[] = {
      {{"-o", "out?", "a.txt"}, 1, "option -o" + lacks},
      {{"-vo", "out?", "a.txt"}, 1, "option -o" + lacks},
      {{"-voout?", "a.txt"}, 0, "option -o" + lacks},
      {{"--output-dir=out?", "a.txt"}, 0, "option --output-dir" + lacks},
      {{"--output", "out?", "a.txt"}, 1, "option --output-dir" + lacks},
      {{"--title", "T?", "-"}, 1, "option --title" + lacks},
      {{"--charset=x?", "a.txt"}, 0, "option --charset" + lacks},
      {{"--title", "T", "-", "x?.txt"}, 3,
       "option --title is for - given alone: a FILE's page has the FILE's name"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.arguments[c.unusable]);
    std::vector<bool> unusable(c.arguments.size());
    unusable[c.unusable] = true;
    Parsed parsed = Parse(c.arguments, unusable);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error, c.error);
  }
}

}  // namespace
}  // namespace kestrova
