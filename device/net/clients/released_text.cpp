// The releases file's text: words each ended by a zero byte.
#include "device/net/clients/released_file.h"
#include "device/net/text_tables.h"

namespace dev::net {
namespace {

constexpr std::string_view kHeading = "pelmora-released 1";
constexpr size_t kMostWords = 256;  // of one command
constexpr std::string_view kNoCommand = "-";

// A word must hold no zero byte of its own, or it would read back as two.
void Put(std::string& text, std::string_view word) {
  text += word;
  text += '\0';
}

// For index 3, eth0, client c and the command "a b" the words are 3, eth0, c, 2, a, b; without a
// command they end 3, eth0, c, -.
std::string EntryText(const Released& r) {
  std::string text;
  Put(text, std::to_string(r.index));
  Put(text, r.interface);
  Put(text, r.client);
  if (!r.again) {
    Put(text, kNoCommand);
    return text;
  }
  Put(text, std::to_string(r.again->size()));
  for (const std::string& word : *r.again) Put(text, word);
  return text;
}

// The text's words in turn; each must end with its zero byte.
class WordReader {
 public:
  explicit WordReader(std::string_view text) : text_(text) {}
  // An unended word leaves the position where it was, so each later call fails too; an empty word
  // still counts as one.
  std::optional<std::string_view> Next() {
    const size_t end = text_.find('\0', at_);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view word = text_.substr(at_, end - at_);
    at_ = end + 1;
    return word;
  }
  std::optional<uint64_t> Number(uint64_t most) {
    const auto word = Next();
    const auto n = word ? ParseDecimal(*word) : std::nullopt;
    if (!n || *n < 0 || static_cast<uint64_t>(*n) > most) return std::nullopt;
    return static_cast<uint64_t>(*n);
  }
  bool AtEnd() const { return at_ == text_.size(); }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

std::optional<Released> ReadEntry(WordReader& words) {
  Released r;
  const auto index = words.Number(UINT32_MAX);
  const auto interface = words.Next();
  const auto client = words.Next();
  const auto count = words.Next();
  // One check serves all four reads, since a missing word leaves those after it missing as well.
  // The client's name may be empty.
  if (!index || *index == 0 || !interface || interface->empty() || !client || !count) return std::nullopt;
  r.index = static_cast<uint32_t>(*index);
  r.interface = *interface;
  r.client = *client;
  if (*count == kNoCommand) return r;
  const auto n = ParseDecimal(*count);
  // Zero is refused: a release without a command is written as "-".
  if (!n || *n <= 0 || static_cast<size_t>(*n) > kMostWords) return std::nullopt;
  r.again.emplace();
  for (int64_t i = 0; i < *n; ++i) {
    const auto word = words.Next();
    if (!word) return std::nullopt;
    r.again->emplace_back(*word);
  }
  return r;
}

}  // namespace

std::string ReleasedText(std::string_view scope, const std::vector<Released>& releases) {
  std::string head;
  Put(head, kHeading);
  Put(head, scope);
  // The newest that fit, taken from the end.
  std::vector<std::string> kept;
  // The heading and scope count towards the limit, which ReadReleasedFile sets for the whole file.
  size_t size = head.size();
  for (auto r = releases.rbegin(); r != releases.rend() && kept.size() < kReleasedEntries; ++r) {
    std::string entry = EntryText(*r);
    // Stops rather than skips, so that no older, smaller release is kept in place of a newer one.
    if (size + entry.size() > kReleasedLimit) break;
    size += entry.size();
    kept.push_back(std::move(entry));
  }
  std::string text = std::move(head);
  // Turned round again: of A, B, C with room for two, kept holds C, B and the text gets B, C.
  for (auto e = kept.rbegin(); e != kept.rend(); ++e) text += *e;
  return text;
}

std::optional<std::vector<Released>> ReadReleasedText(std::string_view text, std::string_view scope) {
  WordReader words(text);
  // A missing word equals neither, so an empty text ends here too.
  if (words.Next() != kHeading || words.Next() != scope) return std::nullopt;
  std::vector<Released> releases;
  while (!words.AtEnd()) {
    // Exactly kReleasedEntries pass; anything after them refuses the whole text.
    if (releases.size() == kReleasedEntries) return std::nullopt;
    auto r = ReadEntry(words);
    if (!r) return std::nullopt;
    releases.push_back(std::move(*r));
  }
  return releases;
}

}  // namespace dev::net
