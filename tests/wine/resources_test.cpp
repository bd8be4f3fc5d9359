// What both Windows executables carry: the application manifest and the
// version resource, read from the built files as Windows reads them.
#include <windows.h>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// One row of the table below: where a built file lies and what its resources must say about it.
struct Executable {
  // Becomes the end of the test's name, where googletest takes only letters, digits and
  // underscores; the file name, with its dot, would not do.
  const char* test_name;
  const char* path;
  const char* file_name;
  const char* description;
};

const Executable kExecutables[] = {
    {"Gui", KESTROVA_GUI_EXE, "kestrova-gui.exe", "Kestrova for GUI"},
    {"Cli", KESTROVA_CLI_EXE, "kestrova.exe", "Kestrova command-line converter"},
};

// Listings name the executable rather than print its bytes.
void PrintTo(const Executable& executable, std::ostream* out) { *out << executable.file_name; }

// Holds no state: it only lets each TEST_P below run once per row of kExecutables.
class ExecutableTest : public testing::TestWithParam<Executable> {};

// Returns the manifest's text, or an empty string when the file cannot be opened or has no such
// resource; the caller asserts that it isn't empty.
std::string ManifestOf(const char* path) {
  // Mapped as data, the program's code does not run and its DLLs are not loaded.
  HMODULE module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return "";
  std::string manifest;
  // Resource 1 of type RT_MANIFEST: the manifest a process starts with.
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  if (loaded != nullptr) {
    // Copied by size, as resource data has no ending null, and before FreeLibrary, which takes the
    // memory away.
    manifest.assign(static_cast<const char*>(LockResource(loaded)),
                    SizeofResource(module, found));
  }
  FreeLibrary(module);
  return manifest;
}

TEST_P(ExecutableTest, ManifestAsksForTheUsersRightsAndCommonControls6) {
  std::string manifest = ManifestOf(GetParam().path);
  ASSERT_NE(manifest, "") << GetParam().path;
  // An assembly version has four parts, so ".0" is joined to the program's three: 1.2.3 would be
  // sought as 1.2.3.0.
  for (const char* part : {
           "<requestedExecutionLevel level=\"asInvoker\"",
           "name=\"Microsoft.Windows.Common-Controls\"",
           "version=\"6.0.0.0\"",
           "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // 10 and 11
           "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",  // 7
           "version=\"" KESTROVA_VERSION ".0\"",
       }) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
  // The window is laid out in fixed pixels: Windows must scale it.
  EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
}

// Looks up one string in the table for language 0x0411 (Japanese) and code page 0x04B0 (1200,
// Unicode). A table under another language or code page gives "(none)", which fails the comparison
// with a readable message.
std::string VersionString(const std::string& block, const char* name) {
  UINT size = 0;
  char* value = nullptr;
  std::string query = "\\StringFileInfo\\041104B0\\" + std::string(name);
  if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &size) ||
      size == 0) {
    return "(none)";
  }
  // The size counts the ending null, hence the 1 taken off; the check for 0 above keeps this
  // unsigned subtraction from wrapping.
  return std::string(value, size - 1);
}

TEST_P(ExecutableTest, VersionResourceNamesProductVersionAndFile) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(GetParam().path, &ignored);
  ASSERT_GT(size, 0u) << GetParam().path;
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoA(GetParam().path, 0, size, &block[0]));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  // The root block "\" is the fixed part. The pointer leads into block, which must outlive it.
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixed_size));
  // MAKELONG takes the low word first: version 1.2.3 gives 0x00010002 here and 0x00030000 in the
  // lower half below.
  EXPECT_EQ(fixed->dwFileVersionMS,
            static_cast<DWORD>(MAKELONG(KESTROVA_VERSION_MINOR, KESTROVA_VERSION_MAJOR)));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, KESTROVA_VERSION_PATCH)));
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  EXPECT_EQ(VersionString(block, "ProductName"), "Kestrova");
  EXPECT_EQ(VersionString(block, "ProductVersion"), KESTROVA_VERSION);
  EXPECT_EQ(VersionString(block, "FileVersion"), KESTROVA_VERSION);
  EXPECT_EQ(VersionString(block, "FileDescription"), GetParam().description);
  EXPECT_EQ(VersionString(block, "OriginalFilename"), GetParam().file_name);
  EXPECT_EQ(VersionString(block, "LegalCopyright"),
            "Copyright (c) 2026 the Kestrova developers (MIT License)");
}

INSTANTIATE_TEST_SUITE_P(BothExecutables, ExecutableTest, testing::ValuesIn(kExecutables),
                         [](const testing::TestParamInfo<Executable>& executable) {
                           return std::string(executable.param.test_name);
                         });

}  // namespace
