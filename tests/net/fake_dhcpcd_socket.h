// A dhcpcd control socket served by this process: each request is kept,
// and answered with the bytes a real daemon wrote (tests/net/recorded).
// A request ends with the "--version" device/net sends after it.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace net_test {

class FakeDhcpcdSocket {
 public:
  // Listens at the path; each connection is answered with the reply.
  FakeDhcpcdSocket(const std::string& path, std::string reply);
  ~FakeDhcpcdSocket();
  FakeDhcpcdSocket(const FakeDhcpcdSocket&) = delete;
  FakeDhcpcdSocket& operator=(const FakeDhcpcdSocket&) = delete;

  // Each request's arguments, the "--version" after it left out.
  std::vector<std::vector<std::string>> Requests() const;

 private:
  void Serve();

  int listening_ = -1;
  int stop_[2] = {-1, -1};
  std::string reply_;
  mutable std::mutex mutex_;
  std::vector<std::vector<std::string>> requests_;
  std::thread server_;
};

}  // namespace net_test
