// pgtool links no Qt and hands every command that names a metafile to the program beside it
// that plays them: the pictures must come out as this process plays them, wherever the file
// stands among the options, and text must find the fonts only an application provides.

#include "metafile_readers.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const bool installed = [] {
    InstallMetafileReaders();
    return true;
}();

struct HandOffCase {
    std::string Name, File, Arguments; // {in} and {out} stand for the files
    bool Fast;
};

void PrintTo(const HandOffCase& c, std::ostream* os) {
    *os << c.Name;
}

std::string filled(std::string text, const std::string& in, const std::string& out) {
    text.replace(text.find("{in}"), 4, in);
    text.replace(text.find("{out}"), 5, out);
    return text;
}

class PgtoolMetafiles : public ::testing::TestWithParam<HandOffCase> {};

TEST_P(PgtoolMetafiles, ConvertAsThisProcessPlays) {
    ASSERT_TRUE(installed);
    const HandOffCase& c = GetParam();
    TTempDir dir;
    const std::string in = TestData(c.File).string(), out = (dir / "out.bmp").string();
    ASSERT_EQ(RunCommand(std::string(GLIMMET_PGTOOL) + " convert " + filled(c.Arguments, in, out)),
              0);
    TPixelGraphic expected;
    expected.SetFastLoad(c.Fast);
    expected.LoadFromFile(in);
    TPixelGraphic converted;
    converted.LoadFromFile(out);
    EXPECT_TRUE(SamePixels(converted, ToReference(expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PgtoolMetafiles,
    ::testing::Values(
        HandOffCase{"TextEMF", "emf/fig2dev-text.emf", "{in} {out}", false},
        HandOffCase{"OptionBeforeTheFile", "emf/fig2dev-text.emf", "--fast {in} {out}", true},
        HandOffCase{"OptionAfterTheFiles", "wmf/libuemf-shapes.wmf", "{in} {out} --fast", true},
        HandOffCase{"PlacedWMF", "wmf/libuemf-shapes.wmf", "{in} {out}", false}),
    [](const auto& info) { return info.param.Name; });

TEST(PgtoolMetafiles, InfoNamesTheMetafileFormat) {
    TTempDir dir;
    const std::string out = (dir / "info.txt").string();
    ASSERT_EQ(RunCommand(std::string(GLIMMET_PGTOOL) + " info " +
                         TestData("emf/fig2dev-shapes.emf").string() + " > " + out),
              0);
    const std::vector<uint8_t> text = ReadFileBytes(out);
    EXPECT_EQ(std::string(text.begin(), text.end()).rfind("FormatName: Enhanced Metafile\n", 0),
              0u);
}

} // namespace
