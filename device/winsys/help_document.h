// A help file as the help viewer shows it: the HTML read into a title and
// blocks of text (headings, paragraphs, list items, terms and their
// definitions, preformatted text), and the blocks laid out in lines of the
// viewer's width as a text browser would lay them out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dev::winsys {

enum class HelpBlockKind { Heading, Subheading, Paragraph, Item, Term, Definition, Preformatted };

struct HelpBlock {
  HelpBlockKind kind = HelpBlockKind::Paragraph;
  // Blanks collapsed as HTML has them, a line break (<br>) as a line feed;
  // preformatted text as it stands.
  std::u16string text;
  bool operator==(const HelpBlock&) const = default;
};

struct HelpDocument {
  std::u16string title;  // the <title>, blanks collapsed; empty without one
  std::vector<HelpBlock> blocks;
};

// The document the HTML (UTF-8) holds; nothing when the HTML parser cannot
// be loaded. Markup it does not know is read for its text; scripts, styles
// and comments are passed over.
std::optional<HelpDocument> ReadHelpDocument(std::string_view html);

// The blocks in lines of at most width units: headings underlined, a blank
// line between paragraphs, items bulleted and definitions indented below
// their terms, long lines broken at blanks.
std::vector<std::u16string> LayOutHelp(const std::vector<HelpBlock>& blocks, size_t width);

}  // namespace dev::winsys
