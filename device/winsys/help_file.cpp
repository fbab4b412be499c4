/*
 * Turns a help file's name into a document to show, searching a list of folders in order and
 * reading the first regular file of that name. Failures come back as documents too, with a title
 * and a sentence on what went wrong, so the caller has no separate error path. The folder list
 * lives in the shared state, set directly or left to a finder that runs at the first search
 * needing it.
 */
#include "device/winsys/help_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>

#include "device/core/unique_fd.h"
#include "device/core/utf16.h"
#include "device/winsys/html_library.h"
#include "device/winsys/state.h"

namespace dev::winsys {
namespace {

std::vector<std::string>& Folders() {
  State& s = Current();
  // The exchange empties the finder before it is called, so it runs once and its result is kept,
  // even an empty one.
  if (s.findHelpFolders) s.helpFolders = std::exchange(s.findHelpFolders, nullptr)();
  return s.helpFolders;
}

// A help file names a file in the folders and nothing else: no folder, no
// way up, no hidden file.
bool IsPlainName(std::string_view name) {
  // Refusing a leading dot rules out ".." as well as hidden files; the slash fails the character
  // test below.
  if (name.empty() || name.front() == '.') return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == '_'))
      return false;
  return true;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A regular file, whole, read without waiting on it; nothing past the limit.
std::optional<std::string> ReadRegularFile(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging if the path has become a FIFO since the caller's check;
  // fstat then judges the file actually opened.
  const core::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (st.st_size < 0 || static_cast<size_t>(st.st_size) > kHelpFileLimit) return std::nullopt;
  // The spare byte lets an unchanged file end with room left: 100 bytes fill 100 of 101, and the
  // next read returns 0. A full buffer means the file grew.
  std::string data(static_cast<size_t>(st.st_size) + 1, '\0');
  size_t have = 0;
  for (;;) {
    const ssize_t n = ::read(file.get(), data.data() + have, data.size() - have);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    have += static_cast<size_t>(n);
    if (have == data.size()) {
      if (data.size() > kHelpFileLimit) return std::nullopt;  // it grew past the limit
      data.resize(data.size() * 2);
    }
  }
  data.resize(have);
  return data;
}

std::u16string Wide(std::string_view text) { return core::FromUtf8(text); }

HelpDocument Notice(std::vector<HelpBlock> blocks) { return HelpDocument{u"Help", std::move(blocks)}; }

HelpDocument NotFound(std::string_view name) {
  std::vector<HelpBlock> blocks = {
      {HelpBlockKind::Paragraph, u"The help file " + Wide(name) + u" was not found."}};
  if (Folders().empty()) return Notice(std::move(blocks));
  blocks.push_back({HelpBlockKind::Paragraph, u"It was looked for in:"});
  for (const std::string& folder : Folders()) blocks.push_back({HelpBlockKind::Item, Wide(folder)});
  return Notice(std::move(blocks));
}

}  // namespace

void SetHelpFolders(std::vector<std::string> folders) {
  // A finder still pending would otherwise replace this list at the next search.
  Current().findHelpFolders = nullptr;
  Current().helpFolders = std::move(folders);
}

void FindHelpFoldersWhenAsked(std::function<std::vector<std::string>()> find) {
  Current().findHelpFolders = std::move(find);
}

HelpDocument LoadHelp(std::u16string_view fileName) {
  const std::string name = core::ToUtf8(fileName);
  if (!IsPlainName(name))
    return Notice({{HelpBlockKind::Paragraph, u"\"" + Wide(name) + u"\" is not the name of a help file."}});
  for (const std::string& folder : Folders()) {
    const std::string path = folder + "/" + name;
    if (!IsRegularFile(path)) continue;
    const std::optional<std::string> html = ReadRegularFile(path);
    // An unreadable file ends the search; later folders are not tried.
    if (!html) return Notice({{HelpBlockKind::Paragraph, u"The help file " + Wide(path) + u" cannot be read."}});
    std::optional<HelpDocument> document = ReadHelpDocument(*html);
    if (!document)
      return Notice({{HelpBlockKind::Paragraph, u"The help cannot be shown: the HTML library " +
                                                    Wide(kHtmlLibraryFile) +
                                                    u" is missing (the package libxml2 provides it)."}});
    if (document->blocks.empty())
      return Notice({{HelpBlockKind::Paragraph, u"The help file " + Wide(path) + u" holds no text."}});
    if (document->title.empty()) document->title = u"Help";
    return std::move(*document);
  }
  return NotFound(name);
}

}  // namespace dev::winsys
