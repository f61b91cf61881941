// The uninstall manifest: the list the installation keeps and the XML file made from it.
#include "install/UnistManifest.h"

#include <gtest/gtest.h>

#include "app/CYxGameWeb.h"

namespace {

// The text is compared whole, so a change in node order, spacing or the form of the empty list
// shows up here.
TEST(UnistManifestTest, ElementsInListOrderWithoutDeclarationOrWhiteSpace) {
  EXPECT_EQ(UnistXmlText({{"/p/static.ini", 3}, {"mrvq", 7}}),
            "<unist><Node><Name>/p/static.ini</Name><Type>3</Type></Node>"
            "<Node><Name>mrvq</Name><Type>7</Type></Node></unist>");
  EXPECT_EQ(UnistXmlText({}), "<unist/>");
}

// The names cover markup characters, text that already looks escaped, a CDATA end, non-ASCII
// letters and line breaks; the last entry covers a negative type.
TEST(UnistManifestTest, NamesRoundTripThroughTheFile) {
  const std::vector<__UNISTINFO> entries = {
      {"a&b<c>d\"e'f", 8},     {"&amp;]]>", 8}, {"/home/玩家/新 建/Aurvane.desktop", 3},
      {"line\nbreak\ttab", 8}, {"x", -1},
  };
  const std::string text = UnistXmlText(entries);
  EXPECT_EQ(text.find("a&b"), std::string::npos) << text;
  EXPECT_EQ(ParseUnistXml(text), entries);
}

// A wrong root or broken XML gives no list at all, whereas a bad node is skipped on its own. Of
// the six nodes in the last text, two survive: the others have the type 3x, an empty name, no name
// or no type.
TEST(UnistManifestTest, ReadingSkipsWhatIsNotAnEntry) {
  EXPECT_FALSE(ParseUnistXml(""));
  EXPECT_FALSE(ParseUnistXml("<other><Node><Name>a</Name><Type>3</Type></Node></other>"));
  EXPECT_FALSE(ParseUnistXml("<unist><Node>"));
  const auto entries = ParseUnistXml(
      "<?xml version=\"1.0\"?>\n<unist>\n <Node><Name>a</Name><Type>3</Type></Node>\n"
      " <Node><Name>b</Name><Type>3x</Type></Node><Node><Name></Name><Type>4</Type></Node>"
      "<Node><Type>4</Type></Node><Node><Name>c</Name></Node>"
      "<Node><Name>d</Name><Type>10</Type></Node></unist>");
  ASSERT_TRUE(entries);
  EXPECT_EQ(*entries, (std::vector<__UNISTINFO>{{"a", 3}, {"d", 10}}));
}

TEST(UnistManifestTest, EmptyNamesAddNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "the application object draws, which the Windows build does not do yet";
#else
  CYxGameWeb app;
  AddUnistEntry(app, "", UNIST_UID);
  AddUnistEntry(app, "12345", UNIST_UID);
  AddUnistEntry(app, "mrvq", UNIST_ABBR);
  // The empty name is dropped although its type is valid, and the other two keep the order in
  // which they were added.
  EXPECT_EQ(app.m_arrUnist, (std::vector<__UNISTINFO>{{"12345", 8}, {"mrvq", 7}}));
#endif
}

}  // namespace
