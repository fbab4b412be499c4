// Help files as the help viewer reads them: HTML to blocks of text, blocks
// to lines of the viewer's width, and the file found by its name in the
// help folders or a notice of why it cannot be shown.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/core/utf16.h"
#include "device/winsys/help_document.h"
#include "device/winsys/help_file.h"
#include "tests/temp_folder.h"

namespace dev::winsys {
// Sits in the namespace of HelpBlock because GoogleTest looks the printer up by the argument's
// type; from the unnamed namespace below it would not be found.
void PrintTo(const HelpBlock& block, std::ostream* os) {
  *os << "{" << static_cast<int>(block.kind) << ", \"" << core::ToUtf8(block.text) << "\"}";
}
}  // namespace dev::winsys

namespace {

namespace fs = std::filesystem;
using dev::winsys::HelpBlock;
using dev::winsys::HelpBlockKind;
using dev::winsys::HelpDocument;
using Kind = HelpBlockKind;
using Blocks = std::vector<HelpBlock>;

// An empty optional is reported as a parser that did not load. The check is an EXPECT because
// ASSERT cannot be used in a function that returns a value; the empty document then lets the
// caller carry on without dereferencing nothing.
HelpDocument Read(const std::string& html) {
  std::optional<HelpDocument> document = dev::winsys::ReadHelpDocument(html);
  EXPECT_TRUE(document.has_value()) << "the HTML parser loads on this machine";
  return document.value_or(HelpDocument{});
}

std::string Narrow(const std::u16string& text) { return dev::core::ToUtf8(text); }

// Puts all blocks on one line as kind:text| for the failure message, so a wrong split between
// blocks shows at once.
std::string Shown(const HelpDocument& document) {
  std::string out;
  for (const HelpBlock& b : document.blocks) out += std::to_string(static_cast<int>(b.kind)) + ":" + Narrow(b.text) + "|";
  return out;
}

TEST(HelpDocument, ReadsBlocksAsATextBrowserWould) {
  struct Case {
    const char* what;
    std::string html;
    Blocks blocks;
  };
  // Each row gives markup and the exact blocks it must become, kind and text alike. Some rules are
  // easy to miss: blanks around a line break vanish, a heading below h1 is a Subheading whatever
  // its level, pre loses the line break at its start and at its end but keeps inner tabs, and a
  // non-breaking space is not collapsed.
  const Case cases[] = {
      {"blanks collapse, inline markup runs on",
       "<p>  Renew   asks\n the <b>client</b>,\t<em>never</em> a shell. </p>",
       {{Kind::Paragraph, u"Renew asks the client, never a shell."}}},
      {"headings", "<h1>Pelmora Help</h1><h2>Keys</h2><h4>More</h4>",
       {{Kind::Heading, u"Pelmora Help"}, {Kind::Subheading, u"Keys"}, {Kind::Subheading, u"More"}}},
      {"a line break", "<p>one<br>two <br/> three</p>", {{Kind::Paragraph, u"one\ntwo\nthree"}}},
      {"items", "<ul><li>Tab</li><li>Esc <i>closes</i></li></ul>",
       {{Kind::Item, u"Tab"}, {Kind::Item, u"Esc closes"}}},
      {"terms and definitions", "<dl><dt>R</dt><dd>Reads the <code>fields</code> again.</dd></dl>",
       {{Kind::Term, u"R"}, {Kind::Definition, u"Reads the fields again."}}},
      {"a paragraph in an item is the item's", "<ul><li><p>first</p></li></ul>", {{Kind::Item, u"first"}}},
      {"preformatted text as it stands", "<pre>\n  dhcpcd -N eth0\n\tdone\n</pre>",
       {{Kind::Preformatted, u"  dhcpcd -N eth0\n\tdone"}}},
      {"entities", "<p>&lt;eth0&gt; &amp; caf&eacute; &#233; 80&nbsp;x&nbsp;24</p>",
       {{Kind::Paragraph, u"<eth0> & caf\u00e9 \u00e9 80\u00a0x\u00a024"}}},
      {"scripts, styles and comments are not text",
       "<style>p { color: red }</style><script>alert(1)</script><!-- note --><p>text</p>",
       {{Kind::Paragraph, u"text"}}},
      {"loose text is a paragraph", "Just words.", {{Kind::Paragraph, u"Just words."}}},
      {"unknown markup keeps its text", "<blink>on</blink> <frob a=1>off</frob>", {{Kind::Paragraph, u"on off"}}},
      {"unclosed markup", "<p>one<p>two<ul><li>three", {{Kind::Paragraph, u"one"}, {Kind::Paragraph, u"two"},
                                                       {Kind::Item, u"three"}}},
      {"empty blocks are dropped", "<p> </p><p></p><h2>\n</h2>", {}},
      {"a reference to a control character is no character", "<p>a&#7;b</p>", {{Kind::Paragraph, u"ab"}}},
  };
  // Runs every row even after one has failed, and names the failing row by its what.
  for (const Case& c : cases) {
    HelpDocument document = Read(c.html);
    EXPECT_EQ(document.blocks, c.blocks) << c.what << "\n" << Shown(document);
  }
}

TEST(HelpDocument, TakesTheTitleAndNothingElseFromTheHead) {
  // The title's line breaks and runs of blanks collapse as they do in a paragraph. The meta
  // element and the blanks around it must leave no block behind.
  HelpDocument document =
      Read("<html><head>\n <title>\n Pelmora   Help </title>\n<meta charset=utf-8>\n</head><body><p>x</p></body>");
  EXPECT_EQ(document.title, u"Pelmora Help");
  EXPECT_EQ(document.blocks, (Blocks{{Kind::Paragraph, u"x"}}));
  // The reader leaves a missing title empty; the default "Help" is put in by LoadHelp.
  EXPECT_EQ(Read("<p>x</p>").title, u"");
}

TEST(HelpDocument, SurvivesWhatNoHelpFileShouldHold) {
  // Nesting deeper than the parser follows (it stops there), bytes that
  // are not UTF-8, a NUL.
  std::string deep = "<p>top</p>";
  // Leaves 400000 elements open. What comes of the text "bottom" is not checked, because the
  // parser may have given up by then; only the block before the nesting has to survive.
  for (int i = 0; i < 200000; ++i) deep += "<div><b>";
  deep += "bottom";
  HelpDocument nested = Read(deep);
  // Stops the test here if there are no blocks, since the next line indexes the first one.
  ASSERT_FALSE(nested.blocks.empty());
  EXPECT_EQ(nested.blocks[0], (HelpBlock{Kind::Paragraph, u"top"}));
  // The length is given because a string built from the bare literal would end at the NUL. The 14
  // bytes are 3 for the opening tag, 7 for the content and 4 for the closing tag.
  HelpDocument bytes = Read(std::string("<p>a\xff\xfe b\0c</p>", 14));
  ASSERT_FALSE(bytes.blocks.empty());
  // Only the letter before the bad bytes is compared, as what stands in for them is left open.
  EXPECT_EQ(Narrow(bytes.blocks[0].text).substr(0, 1), "a");
  EXPECT_TRUE(Read("").blocks.empty());
}

// Turns the laid-out lines into UTF-8 so that they can be compared with plain literals.
std::vector<std::string> LaidOut(const Blocks& blocks, size_t width) {
  std::vector<std::string> lines;
  for (const std::u16string& line : dev::winsys::LayOutHelp(blocks, width)) lines.push_back(Narrow(line));
  return lines;
}

TEST(HelpLayout, UnderlinesIndentsBulletsAndWrapsAtTheWidth) {
  using Lines = std::vector<std::string>;
  // Holds each kind of block once or more, with two items in a row and a term before its
  // definition, because the blank line between blocks is left out in just those two places.
  const Blocks blocks = {
      {Kind::Heading, u"Pelmora Help"},
      {Kind::Paragraph, u"Renew asks the client that holds the lease."},
      {Kind::Subheading, u"Keys"},
      {Kind::Item, u"Tab moves on"},
      {Kind::Item, u"Esc closes the open list or the report"},
      {Kind::Term, u"F1"},
      {Kind::Definition, u"This help, shown by the device."},
      {Kind::Paragraph, u"one\ntwo"},
      {Kind::Preformatted, u"a\tb\n  a long preformatted line"},
  };
  // At width 20, "Renew asks the" has 14 columns and " client" would make 21, so it wraps; "
  // open list or the" has exactly 20 and stays whole. Indents count towards the width, and an
  // item's further lines align with its text and not with its dash. Preformatted lines are
  // indented but not wrapped, and their tab stops count from the text: a is followed by seven
  // blanks to reach column 8.
  EXPECT_EQ(LaidOut(blocks, 20), (Lines{
                                     "Pelmora Help",
                                     "============",
                                     "",
                                     "Renew asks the",
                                     "client that holds",
                                     "the lease.",
                                     "",
                                     "Keys",
                                     "----",
                                     "",
                                     "  - Tab moves on",
                                     "  - Esc closes the",
                                     "    open list or the",
                                     "    report",
                                     "",
                                     "F1",
                                     "    This help, shown",
                                     "    by the device.",
                                     "",
                                     "one",
                                     "two",
                                     "",
                                     "    a       b",
                                     "      a long preformatted line",
                                 }));
  // A word longer than the width is cut, a heading's rule never passes it.
  EXPECT_EQ(LaidOut({{Kind::Heading, u"Supercalifragilistic"}}, 8),
            (Lines{"Supercal", "ifragili", "stic", "========"}));
  // No blocks give no lines at all, not even a blank one.
  EXPECT_TRUE(LaidOut({}, 76).empty());
}

// Gives each test two help folders under a temporary root. The folder list belongs to the library
// and outlives a test, so it is set anew before each test and cleared after it.
class HelpFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "first");
    fs::create_directories(root_ / "second");
    // The order is part of the contract: first is searched before second.
    dev::winsys::SetHelpFolders({(root_ / "first").string(), (root_ / "second").string()});
  }
  void TearDown() override { dev::winsys::SetHelpFolders({}); }
  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // test goes on to load it.
  void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

  // Ends each block with a line break, which is why the expected notices below all finish with
  // one.
  static std::string Text(const HelpDocument& document) {
    std::string out;
    for (const HelpBlock& b : document.blocks) out += Narrow(b.text) + "\n";
    return out;
  }

  // As a member it is constructed before SetUp needs it and destroyed only after TearDown has
  // cleared the folder list.
  const test::TempFolder root_{"help"};
};

TEST_F(HelpFiles, TheFirstFolderThatHoldsTheFileGivesIt) {
  Write(root_ / "second" / "Pelmora.htc", "<title>Second</title><p>from the second</p>");
  // The first folder exists but lacks the file, so the search has to go on to the second.
  EXPECT_EQ(dev::winsys::LoadHelp(u"Pelmora.htc").title, u"Second");
  // Written after a successful load of the same name: the next load must look through the folders
  // again and not repeat the earlier answer.
  Write(root_ / "first" / "Pelmora.htc", "<title>First</title><p>from the first</p>");
  HelpDocument first = dev::winsys::LoadHelp(u"Pelmora.htc");
  EXPECT_EQ(first.title, u"First");
  EXPECT_EQ(Text(first), "from the first\n");
  // A file without a title is still shown, under "Help".
  Write(root_ / "first" / "Untitled.htc", "<p>words</p>");
  EXPECT_EQ(dev::winsys::LoadHelp(u"Untitled.htc").title, u"Help");
}

TEST_F(HelpFiles, WhatCannotBeShownIsSaidInTheViewer) {
  fs::create_directories(root_ / "first" / "Folder.htc");  // not a file: passed over
  // Opening a pipe for reading normally blocks until somebody writes to it, so a loader that
  // simply opened the path would hang the test here.
  ASSERT_EQ(::mkfifo((root_ / "first" / "Pipe.htc").c_str(), 0600), 0);  // never waited on
  Write(root_ / "first" / "Empty.htc", "<html><body> </body></html>");
  // One byte over the limit, the smallest size that must be refused.
  Write(root_ / "first" / "Large.htc", std::string(dev::winsys::kHelpFileLimit + 1, 'x'));
  Write(root_ / "first" / "Unreadable.htc", "<p>secret</p>");
  fs::permissions(root_ / "first" / "Unreadable.htc", fs::perms::none);
  // The file really exists where "../secret.htc" leads from either folder. A loader that joined
  // the name to a folder would show its text, so the notice proves that the name was turned down.
  Write(root_ / "secret.htc", "<p>outside the folders</p>");
  const std::string first = (root_ / "first").string(), second = (root_ / "second").string();
  struct Case {
    std::u16string name;
    std::string says;
  };
  // The wording tells three outcomes apart. Not found lists the folders in search order, a file
  // that was found but is of no use is named by its full path, and a name that is no plain file
  // name is quoted back without mention of a folder.
  const std::vector<Case> cases = {
      {u"Missing.htc", "The help file Missing.htc was not found.\nIt was looked for in:\n" + first + "\n" + second +
                           "\n"},
      {u"Folder.htc", "The help file Folder.htc was not found.\nIt was looked for in:\n" + first + "\n" + second +
                          "\n"},
      {u"Pipe.htc", "The help file Pipe.htc was not found.\nIt was looked for in:\n" + first + "\n" + second + "\n"},
      {u"Empty.htc", "The help file " + first + "/Empty.htc holds no text.\n"},
      {u"Large.htc", "The help file " + first + "/Large.htc cannot be read.\n"},
      {u"../secret.htc", "\"../secret.htc\" is not the name of a help file.\n"},
      {u"/etc/passwd", "\"/etc/passwd\" is not the name of a help file.\n"},
      {u".hidden", "\".hidden\" is not the name of a help file.\n"},
      {u"", "\"\" is not the name of a help file.\n"},
  };
  for (const Case& c : cases) {
    HelpDocument document = dev::winsys::LoadHelp(c.name);
    // A notice is an ordinary document under the default title, so the viewer can show it like any
    // other help.
    EXPECT_EQ(document.title, u"Help") << Narrow(c.name);
    EXPECT_EQ(Text(document), c.says) << Narrow(c.name);
  }
  if (::geteuid() != 0) {  // root reads any file
    EXPECT_EQ(Text(dev::winsys::LoadHelp(u"Unreadable.htc")), "The help file " + first + "/Unreadable.htc cannot be read.\n");
  }
  // With no folders set, the notice stops after its first sentence and leaves out the list of
  // places.
  dev::winsys::SetHelpFolders({});
  EXPECT_EQ(Text(dev::winsys::LoadHelp(u"Pelmora.htc")), "The help file Pelmora.htc was not found.\n");
}

// Counts the calls of a folder finder to pin down when it runs: not when it is registered, once at
// the first lookup, and not at all if folders are set before a lookup.
TEST_F(HelpFiles, FoldersFoundWhenAHelpFileIsFirstLookedForAndOnlyThen) {
  Write(root_ / "second" / "Pelmora.htc", "<title>Second</title><p>from the second</p>");
  int asked = 0;
  // The finder refers to this test's local counter, so it must not be called after the test has
  // ended.
  dev::winsys::FindHelpFoldersWhenAsked([&] {
    ++asked;
    return std::vector<std::string>{(root_ / "second").string()};
  });
  EXPECT_EQ(asked, 0) << "not at the start";
  EXPECT_EQ(dev::winsys::LoadHelp(u"Pelmora.htc").title, u"Second");
  // The second lookup misses, yet it still names the folder found the first time, so the answer
  // was kept.
  EXPECT_EQ(Text(dev::winsys::LoadHelp(u"Missing.htc")),
            "The help file Missing.htc was not found.\nIt was looked for in:\n" + (root_ / "second").string() + "\n");
  EXPECT_EQ(asked, 1) << "found once";
  // Folders named later replace what was to be found.
  dev::winsys::FindHelpFoldersWhenAsked([&] {
    ++asked;
    return std::vector<std::string>{};
  });
  // Set between registering the second finder and the next lookup, so that finder is dropped
  // without ever being asked.
  dev::winsys::SetHelpFolders({(root_ / "first").string()});
  EXPECT_EQ(Text(dev::winsys::LoadHelp(u"Missing.htc")),
            "The help file Missing.htc was not found.\nIt was looked for in:\n" + (root_ / "first").string() + "\n");
  // Still 1: had the second finder run, the count would be 2 and the notice above would list no
  // folder.
  EXPECT_EQ(asked, 1);
}

}  // namespace
