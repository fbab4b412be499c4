#include "device/winsys/help_document.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "device/core/utf16.h"
#include "device/winsys/html_library.h"
#include "device/winsys/text_wrap.h"

namespace dev::winsys {
namespace {

struct NamedKind {
  const char* element;
  HelpBlockKind kind;
};

// Elements that start a block of their own; every other element's text
// runs on in the block around it.
constexpr NamedKind kBlocks[] = {
    {"h1", HelpBlockKind::Heading},      {"h2", HelpBlockKind::Subheading},
    {"h3", HelpBlockKind::Subheading},   {"h4", HelpBlockKind::Subheading},
    {"h5", HelpBlockKind::Subheading},   {"h6", HelpBlockKind::Subheading},
    {"li", HelpBlockKind::Item},         {"dt", HelpBlockKind::Term},
    {"dd", HelpBlockKind::Definition},   {"pre", HelpBlockKind::Preformatted},
    {"p", HelpBlockKind::Paragraph},     {"div", HelpBlockKind::Paragraph},
    {"ul", HelpBlockKind::Paragraph},    {"ol", HelpBlockKind::Paragraph},
    {"dl", HelpBlockKind::Paragraph},    {"blockquote", HelpBlockKind::Paragraph},
    {"table", HelpBlockKind::Paragraph}, {"tr", HelpBlockKind::Paragraph},
    {"body", HelpBlockKind::Paragraph},  {"html", HelpBlockKind::Paragraph},
    {"hr", HelpBlockKind::Paragraph},    {"section", HelpBlockKind::Paragraph},
};

// What the browser runs or styles with, not text.
constexpr const char* kPassedOver[] = {"script", "style", "template"};

bool Named(const xmlNode& node, const char* name) {
  return node.name != nullptr && std::strcmp(reinterpret_cast<const char*>(node.name), name) == 0;
}

const NamedKind* BlockOf(const xmlNode& node) {
  for (const NamedKind& b : kBlocks)
    if (Named(node, b.element)) return &b;
  return nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Appends HTML text with its blanks collapsed into single spaces.
void AppendCollapsed(std::string& out, std::string_view text) {
  for (char c : text) {
    if (!IsBlank(c)) {
      out += c;
    } else if (!out.empty() && out.back() != ' ' && out.back() != '\n') {
      out += ' ';
    }
  }
}

// Drops the blanks at the start and the end of each line, and the line
// breaks at the start and the end of the text.
std::string Trimmed(std::string_view text) {
  std::string out;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    out += line;
    if (end == std::string_view::npos) break;
    out += '\n';
    start = end + 1;
  }
  const size_t first = out.find_first_not_of('\n');
  out.erase(0, first == std::string::npos ? out.size() : first);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class Reader {
 public:
  // True when the walk is to go into the node's children.
  bool Enter(const xmlNode& node) {
    if (node.type == XML_TEXT_NODE || node.type == XML_CDATA_SECTION_NODE) {
      AppendText(reinterpret_cast<const char*>(node.content));
      return false;
    }
    if (node.type != XML_ELEMENT_NODE) return false;
    if (Named(node, "title")) {
      std::string title;
      for (const xmlNode* c = node.children; c != nullptr; c = c->next)
        if (c->type == XML_TEXT_NODE && c->content) AppendCollapsed(title, reinterpret_cast<const char*>(c->content));
      document_.title = core::FromUtf8(Trimmed(title));
      return false;
    }
    for (const char* name : kPassedOver)
      if (Named(node, name)) return false;
    if (Named(node, "br")) {
      text_ += '\n';
      return false;
    }
    if (const NamedKind* block = BlockOf(node)) {
      Flush();
      // A paragraph inside an item or a definition is part of it.
      HelpBlockKind kind = block->kind;
      if (kind == HelpBlockKind::Paragraph && !kinds_.empty() &&
          (kinds_.back() == HelpBlockKind::Item || kinds_.back() == HelpBlockKind::Definition))
        kind = kinds_.back();
      kinds_.push_back(kind);
    }
    return true;
  }

  void Leave(const xmlNode& node) {
    if (node.type != XML_ELEMENT_NODE) return;
    if (BlockOf(node) && !kinds_.empty()) {
      Flush();
      kinds_.pop_back();
    }
  }

  HelpDocument Finish() {
    Flush();
    return std::move(document_);
  }

 private:
  HelpBlockKind Kind() const { return kinds_.empty() ? HelpBlockKind::Paragraph : kinds_.back(); }

  void AppendText(const char* text) {
    if (text == nullptr) return;
    if (Kind() == HelpBlockKind::Preformatted)
      text_ += text;
    else
      AppendCollapsed(text_, text);
  }

  void Flush() {
    std::string text = Kind() == HelpBlockKind::Preformatted ? std::move(text_) : Trimmed(text_);
    text_.clear();
    if (Kind() == HelpBlockKind::Preformatted) {
      // The line break after <pre> and the blanks after the last line are
      // the markup's, not the text's.
      if (!text.empty() && text.front() == '\n') text.erase(0, 1);
      while (!text.empty() && IsBlank(text.back())) text.pop_back();
    }
    if (!text.empty()) document_.blocks.push_back({Kind(), core::FromUtf8(text)});
  }

  HelpDocument document_;
  std::vector<HelpBlockKind> kinds_;
  std::string text_;
};

// Every node in document order, without recursion: a help file nested
// deeper than any stack would still be read.
void Walk(const xmlDoc& doc, Reader& reader) {
  const auto* top = reinterpret_cast<const xmlNode*>(&doc);
  const xmlNode* node = doc.children;
  while (node != nullptr) {
    if (reader.Enter(*node) && node->children != nullptr) {
      node = node->children;
      continue;
    }
    reader.Leave(*node);
    while (node->next == nullptr) {
      node = node->parent;
      if (node == nullptr || node == top) return;
      reader.Leave(*node);
    }
    node = node->next;
  }
}

struct DocumentFree {
  const HtmlLibrary* library;
  void operator()(xmlDoc* doc) const { library->freeDoc(doc); }
};

// Tabs of preformatted text to the next stop of eight.
std::u16string ExpandTabs(std::u16string_view line) {
  std::u16string out;
  for (char16_t c : line) {
    if (c != u'\t') {
      out += c;
      continue;
    }
    do out += u' ';
    while (out.size() % 8 != 0);
  }
  return out;
}

struct Shape {
  size_t indent;             // of every line but a bulleted first
  std::u16string_view lead;  // in place of the first line's indent
  char16_t underline;        // 0: none
};

Shape ShapeOf(HelpBlockKind kind) {
  switch (kind) {
    case HelpBlockKind::Heading: return {0, u"", u'='};
    case HelpBlockKind::Subheading: return {0, u"", u'-'};
    case HelpBlockKind::Item: return {4, u"  - ", 0};
    case HelpBlockKind::Definition:
    case HelpBlockKind::Preformatted: return {4, u"    ", 0};
    case HelpBlockKind::Paragraph:
    case HelpBlockKind::Term: break;
  }
  return {0, u"", 0};
}

// A blank line goes before every block but the first, a definition (under
// its term) and an item that follows an item.
bool BlankBefore(HelpBlockKind kind, const HelpBlock* previous) {
  if (previous == nullptr || kind == HelpBlockKind::Definition) return false;
  return !(kind == HelpBlockKind::Item && previous->kind == HelpBlockKind::Item);
}

}  // namespace

std::optional<HelpDocument> ReadHelpDocument(std::string_view html) {
  const HtmlLibrary* library = LoadHtmlLibrary();
  if (library == nullptr) return std::nullopt;
  if (html.empty() || html.size() > static_cast<size_t>(INT_MAX)) return HelpDocument{};
  // Errors to nobody (the terminal is the screen), nothing from the network.
  constexpr int kOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
  std::unique_ptr<xmlDoc, DocumentFree> doc(
      library->readMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", kOptions),
      DocumentFree{library});
  Reader reader;
  if (doc) Walk(*doc, reader);
  return reader.Finish();
}

std::vector<std::u16string> LayOutHelp(const std::vector<HelpBlock>& blocks, size_t width) {
  std::vector<std::u16string> lines;
  const HelpBlock* previous = nullptr;
  for (const HelpBlock& block : blocks) {
    if (BlankBefore(block.kind, previous)) lines.emplace_back();
    previous = &block;
    const Shape shape = ShapeOf(block.kind);
    const size_t room = width > shape.indent ? width - shape.indent : 1;
    std::vector<std::u16string> wrapped;
    std::u16string_view text = block.text;
    for (size_t start = 0; start <= text.size();) {
      size_t end = std::min(text.find(u'\n', start), text.size());
      std::u16string_view line = text.substr(start, end - start);
      if (block.kind == HelpBlockKind::Preformatted)
        wrapped.push_back(ExpandTabs(line));
      else
        WrapAtBlanks(line, room, wrapped);
      start = end + 1;
    }
    size_t longest = 0;
    for (size_t i = 0; i < wrapped.size(); ++i) {
      std::u16string indent = i == 0 ? std::u16string(shape.lead) : std::u16string(shape.indent, u' ');
      lines.push_back(indent + wrapped[i]);
      longest = std::max(longest, std::min(lines.back().size(), width));
    }
    if (shape.underline) lines.emplace_back(longest, shape.underline);
  }
  return lines;
}

}  // namespace dev::winsys
