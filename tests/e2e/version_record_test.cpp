// The built program's version record, as Explorer's properties and installers read it: the
// version the build filled in, in both its numbers and its texts.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "shared/version.h"

namespace tv::e2e {
namespace {

TEST(VersionRecordTest, NamesTheBuildsVersionInItsNumbersAndTexts) {
  const std::wstring exe = ProgramDir() + L"\\Tastovolant.exe";
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version record";
  std::vector<unsigned char> record(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, record.data()));

  // The version's parts, counted to four as version records count them: 2.0 is 2.0.0.0.
  unsigned parts[4] = {};
  const int read = std::sscanf(TASTOVOLANT_VERSION, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
  ASSERT_GE(read, 1);
  const std::wstring recordText = std::to_wstring(parts[0]) + L"." + std::to_wstring(parts[1]) + L"." +
                                  std::to_wstring(parts[2]) + L"." + std::to_wstring(parts[3]);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  const DWORD high = MAKELONG(parts[1], parts[0]), low = MAKELONG(parts[3], parts[2]);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);

  for (const std::string name : {"FileVersion", "ProductVersion"}) {
    SCOPED_TRACE(name);
    wchar_t* text = nullptr;
    const std::wstring path = L"\\StringFileInfo\\000004e4\\" + std::wstring(name.begin(), name.end());
    ASSERT_TRUE(VerQueryValueW(record.data(), path.c_str(), reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(std::wstring(text), recordText);
  }
}

}  // namespace
}  // namespace tv::e2e
