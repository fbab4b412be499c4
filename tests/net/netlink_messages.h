// Netlink messages built by hand, appended one after another into an
// aligned buffer, as a dump reply or a notification would bring them.
#pragma once

#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>

#include <array>
#include <span>

namespace dev::net {

class Messages {
 public:
  template <typename Header>
  nlmsghdr* Add(uint16_t type, const Header& header, uint16_t flags = 0) {
    nlmsghdr* nlh = mnl_nlmsg_put_header(buf_.data() + used_);
    nlh->nlmsg_type = type;
    nlh->nlmsg_flags = flags;
    auto* h = static_cast<Header*>(mnl_nlmsg_put_extra_header(nlh, sizeof(Header)));
    *h = header;
    last_ = nlh;
    return nlh;
  }
  void Close() { used_ += last_->nlmsg_len; }
  std::span<const unsigned char> Bytes() const {
    return {reinterpret_cast<const unsigned char*>(buf_.data()), used_};
  }
  void Clear() { used_ = 0; }

 private:
  alignas(8) std::array<char, 16384> buf_{};
  size_t used_ = 0;
  nlmsghdr* last_ = nullptr;
};

}  // namespace dev::net
