/*
 * Builds the text that tells adapters apart and detects wireless links. ReadDeviceFacts does the
 * file reading, and Describe works from its two arguments alone. A link without a parent device
 * skips the files and ends up with its alias or its bare name.
 */
#include "device/net/description.h"

#include <unistd.h>

#include <climits>

#include "device/net/files.h"
#include "device/net/text_tables.h"

namespace dev::net {
namespace {

std::string LinkTarget(const std::string& path) {
  char buf[PATH_MAX];
  // readlink writes no terminating zero, so the length it returns bounds the text.
  const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  const std::string_view target(buf, static_cast<size_t>(n));
  // Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the whole target.
  return std::string(target.substr(target.rfind('/') + 1));
}

// A file of the link's directory in sysfs; nothing for a name that could
// lead anywhere else (the kernel never gives one).
std::optional<std::string> SysfsPath(const SystemRoots& roots, const Link& link, const char* leaf) {
  if (link.name.empty() || link.name.find('/') != std::string::npos || link.name == "." || link.name == "..")
    return std::nullopt;
  return roots.sys + "/class/net/" + link.name + "/" + leaf;
}

}  // namespace

// Either entry in the link's sysfs directory is enough; a name that SysfsPath turns down counts as
// not wireless.
bool IsWireless(const SystemRoots& roots, const Link& link) {
  for (const char* leaf : {"wireless", "phy80211"})
    if (const auto path = SysfsPath(roots, link, leaf); path && access(path->c_str(), F_OK) == 0) return true;
  return false;
}

namespace {

// What is known of the link beyond its name; empty when nothing is.
std::string Known(const Link& link, const DeviceFacts& facts) {
  if (!link.alias.empty()) return link.alias;
  if (link.parentDevice.empty()) return {};
  if (facts.udevEntry) {
    const auto model = UdevProperty(*facts.udevEntry, "ID_MODEL_FROM_DATABASE");
    const auto vendor = UdevProperty(*facts.udevEntry, "ID_VENDOR_FROM_DATABASE");
    if (model && vendor) return *vendor + " " + *model;
    // A vendor alone is not enough: it falls through to the driver text below.
    if (model) return *model;
  }
  // Driver e1000e on bus pci with device 0000:00:1f.6 gives "e1000e adapter, pci 0000:00:1f.6".
  std::string text = facts.driver.empty() ? std::string("Network") : facts.driver;
  text += " adapter, ";
  if (!link.parentBus.empty()) text += link.parentBus + " ";
  return text + link.parentDevice;
}

}  // namespace

std::string Describe(const Link& link, const DeviceFacts& facts) {
  const std::string known = Known(link, facts);
  return known.empty() ? link.name : link.name + ": " + known;
}

DeviceFacts ReadDeviceFacts(const SystemRoots& roots, const Link& link) {
  DeviceFacts facts;
  if (link.parentDevice.empty()) return facts;
  if (auto f = ReadFile(roots.run + "/udev/data/n" + std::to_string(link.index))) facts.udevEntry = std::move(f->data);
  if (const auto driver = SysfsPath(roots, link, "device/driver")) facts.driver = LinkTarget(*driver);
  return facts;
}

}  // namespace dev::net
