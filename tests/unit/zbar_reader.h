#pragma once
// Reading a QR code as a phone's camera would, with Debian's zbar-tools.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/image.h"

namespace tv {

// zbarimg reads the PNG that the test writes; its raw output is the decoded text and a newline.
// What it says on its error stream (ImageMagick also talks there) only explains a failure.
inline std::string DecodeWithZbar(const Image& image, const std::string& name) {
  const std::filesystem::path stem =
      std::filesystem::temp_directory_path() / ("tastovolant_qr_" + std::to_string(getpid()) + "_" + name);
  const std::filesystem::path path = stem.string() + ".png";
  const std::filesystem::path errors = stem.string() + ".err";
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.Width());
  png.height = static_cast<png_uint_32>(image.Height());
  png.format = PNG_FORMAT_RGBA;
  const bool written = png_image_write_to_file(&png, path.c_str(), 0, image.Pixels().data(), 0, nullptr) != 0;
  EXPECT_TRUE(written) << png.message;
  std::string output;
  FILE* pipe = popen(("zbarimg --raw -q '" + path.string() + "' 2>'" + errors.string() + "'").c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe) {
    char buffer[512];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int status = pclose(pipe);
    std::ifstream said(errors);
    const std::string complaint((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << "zbarimg (Debian's zbar-tools) could not read " << path << ": " << complaint;
  }
  std::filesystem::remove(path);
  std::filesystem::remove(errors);
  return output;
}

}  // namespace tv
