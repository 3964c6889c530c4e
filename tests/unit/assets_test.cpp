// What the program carries inside itself, as the program reads it. The pictures' sizes, formats and
// drawing are checked by tools/artwork/check_artwork.py and the documents' form by
// tools/check_documents.py, both run by CTest; here: that the program's own reader takes every
// picture, and that the documents it embeds are the filled documents that checker reads.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "assets/catalogue.h"
#include "platform/image.h"
#include "shared/version.h"

namespace tv {
namespace {

std::uint32_t BigEndian(std::span<const unsigned char> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         std::uint32_t{bytes[at + 3]};
}

TEST(EmbeddedPicturesTest, EachDecodesWithTheProgramsReaderAtTheSizeItsHeaderNames) {
  struct Case {
    const char* name;
    std::span<const unsigned char> png;
  };
  const Case cases[] = {
      {"MainBackdrop", assets::kMainBackdrop},
      {"LogoSheet", assets::kLogoSheet},
      {"AddIcon", assets::kAddIcon},
      {"RemoveIcon", assets::kRemoveIcon},
      {"InfoIcon", assets::kInfoIcon},
      {"ServingPicture", assets::kServingPicture},
      {"NoAccessPicture", assets::kNoAccessPicture},
      {"StoppedPicture", assets::kStoppedPicture},
      {"StatusBackdrop", assets::kStatusBackdrop},
      {"ErrorImage", assets::kErrorImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.png.size(), 33u);
    const std::optional<Image> image = DecodePng(c.png);
    ASSERT_TRUE(image.has_value());
    // The header chunk's width and height.
    EXPECT_EQ(image->Width(), static_cast<int>(BigEndian(c.png, 16)));
    EXPECT_EQ(image->Height(), static_cast<int>(BigEndian(c.png, 20)));
  }
}

std::string FileContents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedDocumentsTest, AreTheFilledDocumentsThatTheirCheckerReads) {
  const std::filesystem::path filled = TASTOVOLANT_FILLED_DOCUMENTS;
  struct Case {
    const char* file;
    std::string_view embedded;
  };
  const Case cases[] = {{"main_page.html", assets::AsText(assets::kMainPage)},
                        {"refusal_page.html", assets::AsText(assets::kRefusalPage)},
                        {"host_frame.html", assets::AsText(assets::kHostFrame)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(std::filesystem::is_regular_file(filled / c.file));
    EXPECT_FALSE(c.embedded.empty());
    EXPECT_EQ(FileContents(filled / c.file), c.embedded);
  }
}

TEST(VersionTest, IsFilledInAsNumbersBetweenDots) {
  const std::string version = TASTOVOLANT_VERSION;
  ASSERT_FALSE(version.empty());
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version.front())) &&
              std::isdigit(static_cast<unsigned char>(version.back())))
      << version;
  for (char c : version) EXPECT_TRUE(c == '.' || std::isdigit(static_cast<unsigned char>(c))) << version;
  EXPECT_EQ(version.find(".."), std::string::npos) << version;
}

}  // namespace
}  // namespace tv
