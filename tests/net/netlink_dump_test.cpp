// The dump's receive loop on replayed reply chunks: what it hands on, when
// it runs the dump again and when it gives up.
#include <gtest/gtest.h>

#include <libmnl/libmnl.h>
#include <linux/if_arp.h>
#include <linux/rtnetlink.h>

#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "device/net/netlink_dump.h"
#include "device/net/rtnl_messages.h"
#include "tests/net/trace_file.h"

namespace dev::net {
namespace {

// Runs Dump against scripted replies in place of a socket. A test writes a script with one list of
// chunks per request; Replay gives it to a ReplayChannel, whose Send takes up the next run and
// whose Receive builds netlink messages from it, stamped from the request last sent. The names
// parsed from the chunks that Dump hands on, and its restarts, end up in an Outcome. Further tests
// look at ErrorOf and the request builders directly, and one puts a request to the live kernel.
constexpr uint32_t kPort = 4242;

// One reply message as the kernel would address it, relative to the
// request it answers.
struct Reply {
  uint16_t type = RTM_NEWLINK;
  std::string link;  // the name of the link a data message carries
  uint16_t flags = NLM_F_MULTI;
  uint32_t seqOffset = 0;  // added to the request's sequence number
  uint32_t port = kPort;
  int error = 0;        // of an ERROR (EINVAL when 0, none when kAck) or a DONE
  std::string words = "";  // the kernel's extended acknowledgement
};

// Needs a value of its own, since 0 in the error field of an ERROR already stands for EINVAL.
constexpr int kAck = -1;

Reply Link(const char* name) { return {RTM_NEWLINK, name}; }
Reply Done() { return {NLMSG_DONE, ""}; }
// What ends the answer to a request that is not a dump: an ERROR without one.
Reply Ack() { return {NLMSG_ERROR, "", 0, 0, kPort, kAck}; }

// One read: replies one after another, and bytes to cut from its end.
struct Chunk {
  std::vector<Reply> replies;
  // Shortens only the length that Receive reports; the messages keep their full nlmsg_len, so the
  // last one claims more than was read.
  size_t cut = 0;
};

// Replays one script of chunks per request sent, stamping each reply with
// that request's sequence number.
class ReplayChannel final : public DumpChannel {
 public:
  explicit ReplayChannel(std::vector<std::vector<Chunk>> runs) : runs_(runs.begin(), runs.end()) {}

  // Notes the request's header even when no run is left, so attempts past the script's end still
  // count. Chunks the last run left unread are dropped.
  bool Send(const nlmsghdr* request) override {
    requests.push_back(*request);
    if (runs_.empty()) return false;
    pending_.assign(runs_.front().begin(), runs_.front().end());
    runs_.pop_front();
    return true;
  }

  // Hands out one chunk per call. Once the run is used up it returns -1, so a Dump that reads past
  // the scripted end sees a failed read instead of waiting forever.
  ssize_t Receive(std::span<unsigned char> buffer) override {
    if (pending_.empty()) return -1;
    const Chunk chunk = pending_.front();
    pending_.pop_front();
    size_t used = 0;
    // Each message starts where the one before ended. libmnl pads what it appends to four bytes,
    // so the next header stays aligned: a link named eth0 takes 16 + 16 + 12 = 44 bytes.
    for (const Reply& r : chunk.replies) used += Put(r, buffer.data() + used);
    const size_t n = used - chunk.cut;
    return static_cast<ssize_t>(n);
  }

  uint32_t Port() const override { return kPort; }

  std::vector<nlmsghdr> requests;

 private:
  size_t Put(const Reply& r, unsigned char* at) const {
    // libmnl zeroes the header and sets nlmsg_len to its size; each put below then extends
    // nlmsg_len, which is why it can be returned as the bytes used.
    nlmsghdr* nlh = mnl_nlmsg_put_header(at);
    nlh->nlmsg_type = r.type;
    nlh->nlmsg_flags = r.flags;
    nlh->nlmsg_seq = requests.back().nlmsg_seq + r.seqOffset;
    nlh->nlmsg_pid = r.port;
    if (r.type == RTM_NEWLINK) {
      auto* ifi = static_cast<ifinfomsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(ifinfomsg)));
      ifi->ifi_index = 2;
      ifi->ifi_type = ARPHRD_ETHER;
      mnl_attr_put_strz(nlh, IFLA_IFNAME, r.link.c_str());
    } else if (r.type == NLMSG_ERROR) {
      auto* err = static_cast<nlmsgerr*>(mnl_nlmsg_put_extra_header(nlh, sizeof(nlmsgerr)));
      // Netlink carries errno values negated: ENODEV goes out as -ENODEV, a 0 in the script as
      // -EINVAL, and kAck as a plain 0, which is an acknowledgement.
      err->error = r.error == kAck ? 0 : -(r.error ? r.error : EINVAL);
      err->msg = requests.back();
      // Only the request's header is copied, while its nlmsg_len still counts the whole request.
      // The flag tells a reader not to skip that length, so it finds the words right behind the
      // nlmsgerr.
      nlh->nlmsg_flags |= NLM_F_CAPPED;
    } else {
      *static_cast<int*>(mnl_nlmsg_put_extra_header(nlh, sizeof(int))) = -r.error;
    }
    // The words follow the fixed part, behind the nlmsgerr of an ERROR or the int of a DONE, so
    // they must be put last.
    if (!r.words.empty()) {
      nlh->nlmsg_flags |= NLM_F_ACK_TLVS;
      mnl_attr_put_strz(nlh, NLMSGERR_ATTR_MSG, r.words.c_str());
    }
    return nlh->nlmsg_len;
  }

  std::deque<std::vector<Chunk>> runs_;
  std::deque<Chunk> pending_;
};

struct Outcome {
  bool ok;
  std::vector<std::string> links;
  int restarts = 0;
  size_t requests = 0;
};

using Script = std::vector<std::vector<Chunk>>;

// Plays the part of Dump's caller: it gathers names chunk by chunk and empties the list on a
// restart, since chunks of an interrupted run may have been handed on before the interruption
// showed. A failed Dump takes nothing back, so links can hold names although ok is false.
Outcome Replay(Script runs, const DumpRequest& request = LinkDumpRequest) {
  ReplayChannel channel(std::move(runs));
  Outcome out{};
  out.ok = Dump(
      channel, request,
      [&](std::span<const unsigned char> chunk) {
        for (const auto& l : ParseLinks(chunk)) out.links.push_back(l.name);
      },
      [&] {
        ++out.restarts;
        out.links.clear();
      });
  out.requests = channel.requests.size();
  return out;
}

Reply Interrupted(Reply r) {
  r.flags |= NLM_F_DUMP_INTR;
  return r;
}

TEST(NetlinkDump, HandsOnEveryChunkUpToDone) {
  const Outcome o = Replay({{Chunk{{Link("eth0"), Link("eth1")}}, Chunk{{Link("eth2"), Done()}}}});
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.links, (std::vector<std::string>{"eth0", "eth1", "eth2"}));
  EXPECT_EQ(o.restarts, 0);
  EXPECT_EQ(o.requests, 1u);
}

// The request is no dump, so its answer ends with an ERROR message carrying 0 and not with a DONE.
// ENODEV counts as an empty answer here, but any other error still fails.
TEST(NetlinkDump, ALinkAskedForByNameEndsAtTheAcknowledgement) {
  const DumpRequest named = NamedLinkRequest("bn7");
  const Outcome found = Replay({{Chunk{{Link("bn7")}}, Chunk{{Ack()}}}}, named);
  EXPECT_TRUE(found.ok);
  EXPECT_EQ(found.links, (std::vector<std::string>{"bn7"}));
  const Outcome missing = Replay({{Chunk{{Reply{NLMSG_ERROR, "", 0, 0, kPort, ENODEV}}}}}, named);
  EXPECT_TRUE(missing.ok) << "no link of that name: an answer without links";
  EXPECT_TRUE(missing.links.empty());
  EXPECT_FALSE(Replay({{Chunk{{Reply{NLMSG_ERROR, "", 0, 0, kPort, EINVAL}}}}}, named).ok);
  EXPECT_FALSE(Replay({{Chunk{{Link("eth0"), Reply{NLMSG_ERROR, "", 0, 0, kPort, ENODEV}}}}}).ok)
      << "a dump's ENODEV is a failure";
}

TEST(NetlinkDump, RepliesToAnotherRequestOrPortFailTheDump) {
  Reply wrongSeq = Link("stale");
  wrongSeq.seqOffset = 1;
  Reply wrongPort = Link("other");
  wrongPort.port = kPort + 1;
  for (const Reply& foreign : {wrongSeq, wrongPort}) {
    // eth0 came in a chunk of its own and was handed on before the foreign one arrived. The second
    // chunk's DONE is addressed properly, yet it does not save the chunk.
    const Outcome o = Replay({{Chunk{{Link("eth0")}}, Chunk{{foreign, Done()}}}});
    EXPECT_FALSE(o.ok) << foreign.link;
    EXPECT_EQ(o.links, (std::vector<std::string>{"eth0"})) << "nothing of a foreign chunk is handed on";
  }
}

TEST(NetlinkDump, ErrorFailsTheDumpAndNothingAfterItIsRead) {
  // The error shares its chunk with eth0, so that name is lost too: a chunk is checked before it
  // is handed on. The second chunk would show up as eth1 if reading went on.
  const Outcome o = Replay({{Chunk{{Link("eth0"), {NLMSG_ERROR, ""}}}, Chunk{{Link("eth1"), Done()}}}});
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.links.empty());
}

TEST(NetlinkDump, TheKernelsErrnoAndWordsGoToTheTrace) {
  struct Case {
    const char* what;
    Reply end;
    bool ok;
    const char* said;
  };
  const Case cases[] = {
      {"an error with words", {NLMSG_ERROR, "", 0, 0, kPort, EOPNOTSUPP, "Dump not supported"}, false,
       "link dump: the kernel said EOPNOTSUPP (Operation not supported): Dump not supported\n"},
      {"an error without", {NLMSG_ERROR, "", 0, 0, kPort, EPERM, ""}, false,
       "link dump: the kernel said EPERM (Operation not permitted)\n"},
      // As a route dump of a table not made yet ends: all there is.
      {"a dump done with an error", {NLMSG_DONE, "", NLM_F_MULTI, 0, kPort, ENOENT, "FIB table does not exist"}, true,
       "link dump: the kernel ended it with ENOENT (No such file or directory): FIB table does not exist\n"},
  };
  for (const Case& c : cases) {
    // Made before Replay, so that it is in place when Dump reports the reason.
    const net_test::TraceFile trace;
    const Outcome o = Replay({{Chunk{{Link("eth0"), c.end}}}});
    EXPECT_EQ(o.ok, c.ok) << c.what;
    // An error in a DONE still ends the dump well and keeps the links before it; an ERROR message
    // fails it and drops the chunk.
    EXPECT_EQ(o.links, c.ok ? std::vector<std::string>{"eth0"} : std::vector<std::string>{}) << c.what;
    EXPECT_TRUE(trace.Says(c.said)) << c.what << ": " << trace.Text();
  }
}

TEST(NetlinkDump, TheReasonIsReadOnlyWhereTheMessageHoldsIt) {
  // An ERROR whose copy of the request claims more than the message holds,
  // or less than a header.
  for (uint32_t claimed : {uint32_t{0}, uint32_t{8}, uint32_t{1} << 30}) {
    alignas(nlmsghdr) unsigned char buffer[256] = {};
    nlmsghdr* nlh = mnl_nlmsg_put_header(buffer);
    nlh->nlmsg_type = NLMSG_ERROR;
    // NLM_F_CAPPED is left out on purpose: the attributes then lie behind the copied request, and
    // finding them depends on the length that copy claims. 0 and 8 are less than the 16 bytes of a
    // header, and 1 << 30 runs far past the message.
    nlh->nlmsg_flags = NLM_F_ACK_TLVS;
    auto* err = static_cast<nlmsgerr*>(mnl_nlmsg_put_extra_header(nlh, sizeof(nlmsgerr)));
    err->error = -EINVAL;
    err->msg.nlmsg_len = claimed;
    mnl_attr_put_strz(nlh, NLMSGERR_ATTR_MSG, "words");
    const KernelError e = ErrorOf(nlh);
    // The errno stands ahead of the copied request, so it is read whatever length the copy claims.
    EXPECT_EQ(e.error, EINVAL) << claimed;
    EXPECT_EQ(e.message, "") << claimed;
  }
}

TEST(NetlinkDump, TheLiveKernelsWordsForARequestItRefuses) {
  // An address dump that filters by prefix, which the kernel's strict
  // checking refuses, and says why: at the dump's end, which has given
  // nothing.
  const net_test::TraceFile trace;
  const auto badRequest = [](char* buffer, uint32_t seq) {
    nlmsghdr* nlh = AddressDumpRequest(buffer, seq);
    // Set after the builder has filled in the request, so everything else is as in a normal
    // address dump.
    static_cast<ifaddrmsg*>(mnl_nlmsg_get_payload(nlh))->ifa_prefixlen = 24;
    return nlh;
  };
  const auto channel = OpenDumpChannel();
  ASSERT_TRUE(channel);
  int chunks = 0;
  // The refusal comes in the DONE, which ends a dump without failing it; hence true, with no
  // address parsed.
  EXPECT_TRUE(Dump(*channel, badRequest, [&](auto chunk) { chunks += !ParseAddresses(chunk).empty(); }, [] {}));
  EXPECT_EQ(chunks, 0);
  const std::string text = trace.Text();
  const std::string said = "address dump: the kernel ended it with EINVAL (Invalid argument): ";
  const size_t at = text.find(said);
  ASSERT_NE(at, std::string::npos) << text;
  // The wording is the running kernel's own, so the test asks only that some text follows the
  // errno.
  EXPECT_NE(text[at + said.size()], '\n') << "the kernel's words: " << text;
}

TEST(NetlinkDump, ACutMessageFailsTheDump) {
  for (size_t cut : {1u, 8u, 20u}) {
    // The two links take 88 bytes, the second starting at 44. Cuts of 1, 8 and 20 leave 43, 36 and
    // 24 bytes of it: its header is whole each time, but its nlmsg_len of 44 reaches past the end.
    const Outcome o = Replay({{Chunk{{Link("eth0"), Link("eth1")}, cut}, Chunk{{Done()}}}});
    EXPECT_FALSE(o.ok) << cut;
  }
}

TEST(NetlinkDump, AnInterruptedDumpIsReadToItsEndDroppedAndRunAgain) {
  // The kernel marks the messages after the change; the first chunk looked
  // whole when it came.
  const Outcome o = Replay({
      {Chunk{{Link("gone")}}, Chunk{{Interrupted(Link("half")), Interrupted(Done())}}},
      {Chunk{{Link("eth0"), Link("eth1"), Done()}}},
  });
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.links, (std::vector<std::string>{"eth0", "eth1"}));
  // The restart is what removes "gone", which had been handed on from an unmarked chunk.
  EXPECT_EQ(o.restarts, 1);
  EXPECT_EQ(o.requests, 2u) << "one request after the interrupted dump had been read to its end";
}

TEST(NetlinkDump, InterruptedOnlyAtDoneIsStillInterrupted) {
  // No link carries the mark here, so the flags of the DONE itself have to be looked at as well.
  const Outcome o = Replay({{Chunk{{Link("old"), Interrupted(Done())}}}, {Chunk{{Link("new"), Done()}}}});
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.links, (std::vector<std::string>{"new"}));
}

TEST(NetlinkDump, ADumpInterruptedEveryTimeFailsWithNothingKept) {
  const std::vector<Chunk> interrupted = {Chunk{{Link("eth0"), Interrupted(Done())}}};
  // Ten runs are more than Dump may ask for, so its own limit ends the attempts and not a Send
  // that finds the script empty.
  const Outcome o = Replay(Script(10, interrupted));
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.links.empty());
  EXPECT_LT(o.requests, 10u) << "a few attempts at most";
}

TEST(NetlinkDump, EachRunAsksWithANewSequenceNumber) {
  // Uses the channel directly, because an Outcome keeps only the number of requests. With a new
  // number per run, a late reply to the earlier request can be told apart as foreign.
  ReplayChannel channel({{Chunk{{Interrupted(Done())}}}, {Chunk{{Done()}}}});
  EXPECT_TRUE(Dump(channel, LinkDumpRequest, [](auto) {}, [] {}));
  ASSERT_EQ(channel.requests.size(), 2u);
  EXPECT_NE(channel.requests[0].nlmsg_seq, channel.requests[1].nlmsg_seq);
  EXPECT_EQ(channel.requests[0].nlmsg_type, RTM_GETLINK);
  EXPECT_TRUE(channel.requests[0].nlmsg_flags & NLM_F_DUMP);
}

// The attribute of that type in a request, or null.
const nlattr* Attribute(const nlmsghdr* nlh, size_t header, uint16_t type) {
  // Carries the wanted type in and the found attribute out, as libmnl takes a plain function
  // pointer and the lambda can capture nothing. Parsing runs to the end, so the last of several
  // attributes of one type wins.
  std::pair<uint16_t, const nlattr*> wanted{type, nullptr};
  mnl_attr_parse(
      nlh, static_cast<unsigned>(header),
      [](const nlattr* attr, void* data) {
        auto* w = static_cast<std::pair<uint16_t, const nlattr*>*>(data);
        if (mnl_attr_get_type(attr) == w->first) w->second = attr;
        return MNL_CB_OK;
      },
      &wanted);
  return wanted.second;
}

TEST(NetlinkDump, RequestsAskForLinksWithoutCountersAndTheMainRoutingTable) {
  // The requests are built in this one buffer in turn, so each has to be checked before the next
  // overwrites it.
  char buffer[MNL_SOCKET_BUFFER_SIZE];
  nlmsghdr* links = LinkDumpRequest(buffer, 7);
  EXPECT_EQ(links->nlmsg_seq, 7u);
  const nlattr* mask = Attribute(links, sizeof(ifinfomsg), IFLA_EXT_MASK);
  ASSERT_NE(mask, nullptr);
  EXPECT_TRUE(mnl_attr_get_u32(mask) & RTEXT_FILTER_SKIP_STATS);
  const auto* route = static_cast<const rtmsg*>(mnl_nlmsg_get_payload(RouteDumpRequest(buffer, 8)));
  EXPECT_EQ(route->rtm_table, RT_TABLE_MAIN);
  EXPECT_EQ(route->rtm_family, AF_INET);
  const auto* route6 = static_cast<const rtmsg*>(mnl_nlmsg_get_payload(Route6DumpRequest(buffer, 8)));
  EXPECT_EQ(route6->rtm_table, RT_TABLE_MAIN);
  EXPECT_EQ(route6->rtm_family, AF_INET6);
  // Both families' addresses in one dump; IPv4's alone where the kernel
  // reordered them.
  const auto* address = static_cast<const ifaddrmsg*>(mnl_nlmsg_get_payload(AddressDumpRequest(buffer, 9)));
  EXPECT_EQ(address->ifa_family, AF_UNSPEC);
  // Index 0 names no link, so the dump is not narrowed to one.
  EXPECT_EQ(address->ifa_index, 0);
  const auto* address4 = static_cast<const ifaddrmsg*>(mnl_nlmsg_get_payload(Address4DumpRequest(buffer, 9)));
  EXPECT_EQ(address4->ifa_family, AF_INET);
}

TEST(NetlinkDump, RequestsOfOneLinkAskForItAlone) {
  char buffer[MNL_SOCKET_BUFFER_SIZE];
  const nlmsghdr* named = NamedLinkRequest("bn7")(buffer, 3);
  EXPECT_EQ(named->nlmsg_type, RTM_GETLINK);
  // NLM_F_DUMP is made of two bits, and this asks that neither is set. Without a dump no DONE
  // comes, so NLM_F_ACK is needed to get a message that ends the answer.
  EXPECT_FALSE(named->nlmsg_flags & NLM_F_DUMP);
  EXPECT_TRUE(named->nlmsg_flags & NLM_F_ACK);
  const nlattr* name = Attribute(named, sizeof(ifinfomsg), IFLA_IFNAME);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(mnl_attr_get_str(name), "bn7");
  for (const DumpRequest& dump : {DumpRequest(AddressDumpRequest), DumpRequest(Address6DumpRequest)}) {
    const nlmsghdr* addresses = OnLinkAlone(dump, 42)(buffer, 4);
    EXPECT_TRUE(addresses->nlmsg_flags & NLM_F_DUMP);
    EXPECT_EQ(static_cast<const ifaddrmsg*>(mnl_nlmsg_get_payload(addresses))->ifa_index, 42);
  }
  // A route's header has no field for a link as an address's has, so the index travels in an
  // RTA_OIF attribute, and the table chosen by the wrapped request must survive.
  for (const DumpRequest& dump : {DumpRequest(RouteDumpRequest), DumpRequest(Route6DumpRequest)}) {
    const nlmsghdr* routes = OnLinkAlone(dump, 42)(buffer, 5);
    EXPECT_EQ(static_cast<const rtmsg*>(mnl_nlmsg_get_payload(routes))->rtm_table, RT_TABLE_MAIN);
    const nlattr* through = Attribute(routes, sizeof(rtmsg), RTA_OIF);
    ASSERT_NE(through, nullptr);
    EXPECT_EQ(mnl_attr_get_u32(through), 42u);
  }
}

}  // namespace
}  // namespace dev::net
