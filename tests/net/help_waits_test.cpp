// The help's wait for Renew and Release, client by client, is the one each
// client's requests are given: the help names each client's own time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "device/net/clients/client.h"
#include "tests/net/client_tree.h"

namespace dev::net {
namespace {

// The help's text as one line: its tags taken out, every run of blanks
// and line ends one space.
std::string HelpText() {
  std::ostringstream file;
  file << std::ifstream(PELMORA_HELP_FILE).rdbuf();
  const std::string untagged = std::regex_replace(file.str(), std::regex("<[^>]*>"), " ");
  return std::regex_replace(untagged, std::regex("\\s+"), " ");
}

TEST(HelpWaits, EachClientsIsItsTimeLimit) {
  const std::string help = HelpText();
  const size_t from = help.find("at most as long as the client itself tries for a lease:");
  ASSERT_NE(from, std::string::npos) << "the help's paragraph of the wait";
  const std::string waits = help.substr(from, help.find('.', from) - from);
  net_test::ClientTree tree;
  ASSERT_FALSE(tree.net().clients.empty());
  for (const auto& client : tree.net().clients) {
    const std::string name(client->Name());
    std::smatch said;
    ASSERT_TRUE(std::regex_search(waits, said, std::regex("(\\d+)( seconds)? for " + name + "(,| |$)")))
        << name << " has no wait in: " << waits;
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(
        std::min<std::chrono::milliseconds>(client->TimeLimit(), kLongestWait));
    EXPECT_EQ(std::stoll(said[1]), waited.count()) << name;
  }
}

}  // namespace
}  // namespace dev::net
