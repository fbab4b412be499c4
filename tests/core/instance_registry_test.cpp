// The per-user instance registry across real processes: one holder however
// many start at once, peers found and brought forward, a crashed or killed
// holder never in the way, one instance per network namespace, other
// users' sockets and requests ignored, and the directory kept private.
#include "device/core/instance_registry.h"
#include "tests/temp_folder.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace reg = dev::core::instances;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kOtherUser = 65534;
// How long either side of a Child waits for the other: far beyond what a
// loaded machine needs, and still a clear failure instead of a hang.
constexpr int kPatienceMs = 20000;

bool Readable(int fd, int milliseconds) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, milliseconds) == 1;
}

// A child process that runs body; it reports one byte to the parent
// through Tell, and the parent waits for it with Hear. Each side keeps only
// its own ends of the pipes, so that a side that ends is heard as '\0'
// rather than waited for; every wait is bounded, and a child whose parent
// is gone dies with it.
class Child {
 public:
  explicit Child(const std::function<void(Child&)>& body) {
    EXPECT_EQ(::pipe(toParent_), 0);
    EXPECT_EQ(::pipe(toChild_), 0);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(1);
      CloseEnd(toParent_[0]);
      CloseEnd(toChild_[1]);
      body(*this);
      ::_exit(0);
    }
    CloseEnd(toParent_[1]);
    CloseEnd(toChild_[0]);
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {toParent_[0], toParent_[1], toChild_[0], toChild_[1]})
      if (fd >= 0) ::close(fd);
  }
  pid_t pid() const { return pid_; }
  static void CloseEnd(int& fd) {
    ::close(fd);
    fd = -1;
  }

  void Tell(char c) { ASSERT_EQ(::write(toParent_[1], &c, 1), 1); }
  void TellNumber(int n) { ASSERT_EQ(::write(toParent_[1], &n, sizeof n), static_cast<ssize_t>(sizeof n)); }
  int HearNumber() {
    int n = -1;
    if (!Readable(toParent_[0], kPatienceMs) || ::read(toParent_[0], &n, sizeof n) != sizeof n)
      ADD_FAILURE() << "child " << pid_ << " gave no number";
    return n;
  }
  char Hear() {
    if (!Readable(toParent_[0], kPatienceMs)) {
      ADD_FAILURE() << "child " << pid_ << " said nothing for " << kPatienceMs << " ms";
      return '\0';
    }
    return ReadOne(toParent_[0]);
  }
  void Send(char c) { ASSERT_EQ(::write(toChild_[1], &c, 1), 1); }
  char Receive() { return Readable(toChild_[0], kPatienceMs) ? ReadOne(toChild_[0]) : '\0'; }
  // Its exit status; a child that does not end in time is killed and the
  // test fails.
  int Wait() {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "child " << pid_ << " did not end within " << kPatienceMs << " ms";
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = -1;
    return status;
  }

 private:
  static char ReadOne(int fd) {
    char c = 0;
    return ::read(fd, &c, 1) == 1 ? c : '\0';
  }

  pid_t pid_ = -1;
  int toParent_[2] = {-1, -1};
  int toChild_[2] = {-1, -1};
};

// Publishes, says 'p', then reports 'y' or 'n' for each wake-up of the
// request descriptor: whether it was a forward request.
void ServingInstance(Child& self) {
  reg::Publish(u"PELMORA");
  self.Tell('p');
  for (;;) {
    if (!Readable(reg::RequestDescriptor(), 5000)) return;
    self.Tell(reg::TakeForwardRequest() ? 'y' : 'n');
  }
}

std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  if (!fs::exists(directory)) return names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string SocketIn(const std::string& directory, pid_t pid) {
  const std::string suffix = "." + std::to_string(pid);
  for (const std::string& name : NamesIn(directory))
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      return directory + "/" + name;
  return "";
}

// This process's network namespace as the registry names it.
std::string NetworkNamespacePart() {
  struct stat st {};
  EXPECT_EQ(::stat("/proc/self/ns/net", &st), 0);
  return "net" + std::to_string(st.st_ino);
}

class InstanceRegistry : public ::testing::Test {
 protected:
  void SetUp() override { reg::UseDirectory(directory_); }

  // The names in the registry's directory, sorted.
  std::vector<std::string> Names() const { return NamesIn(directory_); }

  // The socket a process listens on in the directory, or "".
  std::string SocketOf(pid_t pid) const { return SocketIn(directory_, pid); }

  const test::TempFolder base_{"registry"};
  const std::string directory_ = (base_ / "instances").string();
};

TEST_F(InstanceRegistry, FindsTheSameUsersPeerByClassAndBringsItForward) {
  Child peer(ServingInstance);
  ASSERT_EQ(peer.Hear(), 'p');

  EXPECT_EQ(reg::FindPeer(u"OTHERCLASS"), 0);
  EXPECT_EQ(reg::FindPeer(u"PELMORA"), peer.pid());
  EXPECT_EQ(peer.Hear(), 'n') << "a look for live peers is not a forward request";

  EXPECT_TRUE(reg::BringForward(peer.pid()));
  EXPECT_EQ(peer.Hear(), 'y');
  EXPECT_FALSE(reg::BringForward(peer.pid() + 100000));
}

TEST_F(InstanceRegistry, NoPeerAndNoDescriptorBeforeAnythingIsPublished) {
  EXPECT_EQ(reg::FindPeer(u"PELMORA"), 0);
  Child fresh([](Child& self) { self.Tell(reg::RequestDescriptor() == -1 ? 'y' : 'n'); });
  EXPECT_EQ(fresh.Hear(), 'y');
}

// However a holder ends, the next start holds the class: a normal end and
// an ending signal's handler take the claim away, and what a crash or
// SIGKILL leaves is removed by the next holder.
TEST_F(InstanceRegistry, HoweverAHolderEndsTheNextStartHoldsTheClass) {
  enum class End { kNormal, kSignalHandler, kAbort, kSigkill };
  struct Case {
    const char* name;
    End end;
    bool leavesFiles;
  };
  const std::string prefix = "PELMORA." + NetworkNamespacePart() + ".";
  for (Case c : {Case{"normal end", End::kNormal, false}, Case{"ending signal", End::kSignalHandler, false},
                 Case{"crash", End::kAbort, true}, Case{"SIGKILL", End::kSigkill, true}}) {
    SCOPED_TRACE(c.name);
    Child gone([&](Child& self) {
      if (c.end == End::kSignalHandler) {
        struct sigaction action {};
        action.sa_handler = [](int) {
          reg::WithdrawFromSignal();
          ::_exit(1);
        };
        ::sigaction(SIGTERM, &action, nullptr);
      }
      self.TellNumber(reg::FindPeer(u"PELMORA"));
      self.Receive();
      if (c.end == End::kAbort) ::abort();
      if (c.end == End::kNormal) std::exit(0);
    });
    ASSERT_EQ(gone.HearNumber(), 0) << "the first start holds the class";
    EXPECT_EQ(Names(), (std::vector<std::string>{prefix + std::to_string(gone.pid()), prefix + "lock"}));
    if (c.end == End::kSigkill) {
      ASSERT_EQ(::kill(gone.pid(), SIGKILL), 0);
    } else if (c.end == End::kSignalHandler) {
      ASSERT_EQ(::kill(gone.pid(), SIGTERM), 0);
    } else {
      gone.Send('x');  // to end by itself
    }
    gone.Wait();
    EXPECT_EQ(!Names().empty(), c.leavesFiles);

    Child next([](Child& self) {
      self.TellNumber(reg::FindPeer(u"PELMORA"));
      self.Receive();
    });
    EXPECT_EQ(next.HearNumber(), 0) << "the next start holds the class";
    EXPECT_EQ(Names(), (std::vector<std::string>{prefix + std::to_string(next.pid()), prefix + "lock"}))
        << "what the earlier holder left is gone";
  }
}

// Many starts at the same moment, round after round, while the holder of
// the round before lives on, has just ended, or was killed: exactly one
// start holds the class (none, when all of them met the ending holder
// still alive), and every other names the holder it met.
TEST_F(InstanceRegistry, ManyStartsAtOnceLeaveOneHolder) {
  constexpr int kStarts = 20;
  constexpr int kRounds = 12;
  enum class Before { kLives, kEndsMeanwhile, kKilled };
  std::unique_ptr<Child> holder;
  for (int round = 0; round < kRounds; ++round) {
    const Before before = static_cast<Before>(round % 3);
    SCOPED_TRACE("round " + std::to_string(round) + ", the earlier holder " +
                 (!holder                          ? "none"
                  : before == Before::kLives        ? "lives"
                  : before == Before::kEndsMeanwhile ? "ends meanwhile"
                                                     : "was killed"));
    if (holder && before == Before::kKilled) {
      ::kill(holder->pid(), SIGKILL);
      holder->Wait();
      holder.reset();
    }
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<std::unique_ptr<Child>> starts;
    for (int i = 0; i < kStarts; ++i)
      starts.push_back(std::make_unique<Child>([&](Child& self) {
        ::close(go[1]);
        self.Tell('r');
        Readable(go[0], kPatienceMs);  // all wake when the last write end closes
        self.TellNumber(reg::FindPeer(u"PELMORA"));
        if (self.Receive() == 'e') std::exit(0);
      }));
    for (auto& start : starts) ASSERT_EQ(start->Hear(), 'r');
    if (holder && before == Before::kEndsMeanwhile) holder->Send('e');
    ::close(go[1]);
    ::close(go[0]);

    std::vector<pid_t> claimed;
    std::vector<int> met;
    for (auto& start : starts) {
      int found = start->HearNumber();
      if (found == 0)
        claimed.push_back(start->pid());
      else
        met.push_back(found);
    }
    const pid_t earlier = holder ? holder->pid() : 0;
    if (!holder) {
      ASSERT_EQ(claimed.size(), 1u);
      for (int m : met) EXPECT_EQ(m, claimed.front());
    } else if (before == Before::kLives) {
      EXPECT_TRUE(claimed.empty()) << "the living holder keeps the class";
      for (int m : met) EXPECT_EQ(m, earlier);
    } else {
      EXPECT_LE(claimed.size(), 1u);
      for (int m : met) EXPECT_TRUE(m == earlier || (!claimed.empty() && m == claimed.front())) << m;
    }
    if (holder && before == Before::kEndsMeanwhile) {
      holder->Wait();
      holder.reset();
    }
    // The round's new holder, if any, lives on into the next round.
    for (auto& start : starts) {
      if (!holder && !claimed.empty() && start->pid() == claimed.front()) {
        holder = std::move(start);
        continue;
      }
      start->Send('x');
      start->Wait();
    }
    if (!holder) {
      // All met the ending holder: the next start holds the class.
      holder = std::make_unique<Child>([](Child& self) {
        self.TellNumber(reg::FindPeer(u"PELMORA"));
        if (self.Receive() == 'e') std::exit(0);
      });
      ASSERT_EQ(holder->HearNumber(), 0);
    }
  }
}

// One instance per network namespace: a start in another namespace holds
// the class there, and starts in one namespace meet the one holder there.
TEST_F(InstanceRegistry, OneHolderPerNetworkNamespace) {
  ASSERT_EQ(::geteuid(), 0u) << "the terminal tests run as root, like CI";
  auto startIn = [](std::function<bool()> enter) {
    return std::make_unique<Child>([enter](Child& self) {
      if (!enter()) {
        self.TellNumber(-1);
        return;
      }
      self.TellNumber(reg::FindPeer(u"PELMORA"));
      self.Receive();
    });
  };
  auto newNamespace = [] { return ::unshare(CLONE_NEWNET) == 0; };
  auto here = [] { return true; };
  auto first = startIn(newNamespace);
  ASSERT_EQ(first->HearNumber(), 0) << "holds the class in its own namespace";
  auto host = startIn(here);
  EXPECT_EQ(host->HearNumber(), 0) << "holds the class in the test's namespace";
  const std::string firstNamespace = "/proc/" + std::to_string(first->pid()) + "/ns/net";
  auto beside = startIn([firstNamespace] {
    int ns = ::open(firstNamespace.c_str(), O_RDONLY | O_CLOEXEC);
    return ns >= 0 && ::setns(ns, CLONE_NEWNET) == 0;
  });
  EXPECT_EQ(beside->HearNumber(), first->pid()) << "meets the holder of the namespace it joined";
  auto again = startIn(here);
  EXPECT_EQ(again->HearNumber(), host->pid());
  auto third = startIn(newNamespace);
  EXPECT_EQ(third->HearNumber(), 0);
}

TEST_F(InstanceRegistry, AForkedChildThatEndsLeavesItsParentPublished) {
  Child parent([](Child& self) {
    reg::Publish(u"PELMORA");
    Child grandchild([](Child&) { std::exit(0); });
    grandchild.Wait();
    self.Tell('p');
    self.Receive();
  });
  ASSERT_EQ(parent.Hear(), 'p');
  EXPECT_EQ(reg::FindPeer(u"PELMORA"), parent.pid());
}

TEST_F(InstanceRegistry, APeerThatNeverAnswersIsNotBroughtForward) {
  Child stuck([](Child& self) {
    reg::Publish(u"PELMORA");
    self.Tell('p');
    self.Receive();
  });
  ASSERT_EQ(stuck.Hear(), 'p');
  EXPECT_EQ(reg::FindPeer(u"PELMORA"), stuck.pid());
  EXPECT_FALSE(reg::BringForward(stuck.pid()));
}

// A claim held by another user, in this user's directory (only a
// privileged process could put it there): never taken for a peer, and not
// removed either, since it is live.
TEST_F(InstanceRegistry, AnotherUsersClaimIsNoPeer) {
  ASSERT_EQ(::geteuid(), 0u) << "the terminal tests run as root, like CI";
  ASSERT_EQ(::mkdir(directory_.c_str(), 0700), 0);
  const std::string prefix = directory_ + "/PELMORA." + NetworkNamespacePart() + ".";
  Child foreign([&](Child& self) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = prefix + std::to_string(::getpid());
    std::strcpy(address.sun_path, path.c_str());
    int lock = ::open((prefix + "lock").c_str(), O_RDWR | O_CREAT, 0600);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    if (lock < 0 || ::fcntl(lock, F_SETLK, &whole) != 0) return;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    if (::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0) return;
    if (::listen(fd, 8) != 0) return;  // the kernel records the listener's user here
    self.Tell('p');
    self.Receive();
  });
  ASSERT_EQ(foreign.Hear(), 'p');
  EXPECT_EQ(reg::FindPeer(u"PELMORA"), 0);
  EXPECT_FALSE(reg::BringForward(foreign.pid()));
  EXPECT_TRUE(fs::exists(prefix + std::to_string(foreign.pid())));
  EXPECT_TRUE(fs::exists(prefix + "lock"));
}

// Another user's process that reaches the socket (here through a path
// opened before it gave up root) is not answered.
TEST_F(InstanceRegistry, AnotherUsersRequestIsRefused) {
  ASSERT_EQ(::geteuid(), 0u) << "the terminal tests run as root, like CI";
  Child peer(ServingInstance);
  ASSERT_EQ(peer.Hear(), 'p');
  std::string path = SocketOf(peer.pid());
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);

  Child foreign([&](Child& self) {
    int handle = ::open(path.c_str(), O_PATH);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (handle < 0 || fd < 0 || ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0) return;
    // Its own /proc/self/fd stays its own to open only while it is dumpable.
    if (::prctl(PR_SET_DUMPABLE, 1) != 0) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d", handle);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    // The peer may have closed already: a refusal either way.
    char request = 'F';
    char answer = 0;
    pollfd p{fd, POLLIN, 0};
    bool answered = ::send(fd, &request, 1, MSG_NOSIGNAL) == 1 && ::poll(&p, 1, 1000) == 1 &&
                    ::read(fd, &answer, 1) == 1 && answer == 'A';
    self.Tell(answered ? 'A' : '-');
  });
  EXPECT_EQ(peer.Hear(), 'n');
  EXPECT_EQ(foreign.Hear(), '-');
}

TEST_F(InstanceRegistry, KeepsItsDirectoryPrivateOrRefusesIt) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> prepare;
    bool usable;
  };
  const Case cases[] = {
      {"made anew", [](const std::string&) {}, true},
      {"left open to others",
       [](const std::string& d) {
         fs::create_directory(d);
         ASSERT_EQ(::chmod(d.c_str(), 0777), 0);
       },
       true},
      {"owned by another user",
       [](const std::string& d) {
         fs::create_directory(d);
         ASSERT_EQ(::chown(d.c_str(), kOtherUser, kOtherUser), 0);
       },
       false},
      {"a link to elsewhere",
       [this](const std::string& d) {
         fs::create_directory(base_ / "elsewhere");
         fs::create_directory_symlink(base_ / "elsewhere", d);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(directory_);
    fs::remove_all(base_ / "elsewhere");
    c.prepare(directory_);
    Child instance([](Child& self) {
      reg::Publish(u"PELMORA");
      self.Tell('p');
      self.Receive();
    });
    ASSERT_EQ(instance.Hear(), 'p');
    EXPECT_EQ(reg::FindPeer(u"PELMORA") == instance.pid(), c.usable);
    if (c.usable) {
      struct stat st {};
      ASSERT_EQ(::lstat(directory_.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
  }
}

// While one lives, this process and the children it starts see a /tmp of
// their own, so that the registry's fallback there is the test's alone.
class PrivateTmp {
 public:
  PrivateTmp()
      : namespace_(::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC)),
        workingDirectory_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    ready_ = namespace_ >= 0 && ::unshare(CLONE_NEWNS) == 0 &&
             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
             ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") == 0;
  }
  ~PrivateTmp() {
    if (namespace_ >= 0) {
      EXPECT_EQ(::setns(namespace_, CLONE_NEWNS), 0);
      ::close(namespace_);
    }
    if (workingDirectory_ >= 0) {
      EXPECT_EQ(::fchdir(workingDirectory_), 0);
      ::close(workingDirectory_);
    }
  }
  bool ready() const { return ready_; }

 private:
  int namespace_;
  int workingDirectory_;
  bool ready_ = false;
};

// The user's run-time directory holds the registry when it can; else every
// instance meets in /tmp/pelmora-<uid>, under the same checks.
TEST_F(InstanceRegistry, FallsBackToTmpWhereTheRunTimeDirectoryIsUnusable) {
  ASSERT_EQ(::geteuid(), 0u) << "the terminal tests run as root, like CI";
  const std::string fallback = "/tmp/pelmora-" + std::to_string(::geteuid());
  struct Case {
    const char* name;
    std::function<std::optional<std::string>()> runTimeDirectory;  // nothing: unset
    std::string registry;
  };
  const Case cases[] = {
      {"usable",
       [] {
         fs::create_directory("/tmp/run");
         return "/tmp/run";
       },
       "/tmp/run/pelmora"},
      {"unset", [] { return std::nullopt; }, fallback},
      {"missing", [] { return "/tmp/gone"; }, fallback},
      {"relative",
       [] {
         fs::create_directory("run");
         return "run";
       },
       fallback},
      {"not a directory",
       [] {
         std::FILE* f = std::fopen("/tmp/file", "w");
         if (f) std::fclose(f);
         return "/tmp/file";
       },
       fallback},
      {"another user's",
       [] {
         fs::create_directory("/tmp/theirs");
         EXPECT_EQ(::chown("/tmp/theirs", kOtherUser, kOtherUser), 0);
         return "/tmp/theirs";
       },
       fallback},
      {"its pelmora directory another user's",
       [] {
         fs::create_directories("/tmp/run/pelmora");
         EXPECT_EQ(::chown("/tmp/run/pelmora", kOtherUser, kOtherUser), 0);
         return "/tmp/run";
       },
       fallback},
  };
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> original = saved ? std::optional<std::string>(saved) : std::nullopt;
  {
    PrivateTmp tmp;
    ASSERT_TRUE(tmp.ready()) << "no private /tmp: " << std::strerror(errno);
    ASSERT_EQ(::chdir("/tmp"), 0);
    reg::UseDirectory("");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      for (const auto& entry : fs::directory_iterator("/tmp")) fs::remove_all(entry.path());
      if (auto value = c.runTimeDirectory())
        ::setenv("XDG_RUNTIME_DIR", value->c_str(), 1);
      else
        ::unsetenv("XDG_RUNTIME_DIR");
      Child instance([](Child& self) {
        reg::Publish(u"PELMORA");
        self.Tell('p');
        self.Receive();
      });
      ASSERT_EQ(instance.Hear(), 'p');
      EXPECT_EQ(reg::FindPeer(u"PELMORA"), instance.pid()) << "a second start finds the first";
      EXPECT_NE(SocketIn(c.registry, instance.pid()), "");
    }
  }
  if (original)
    ::setenv("XDG_RUNTIME_DIR", original->c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(InstanceRegistry, AClassNameCannotReachOutsideTheDirectory) {
  for (std::u16string_view name : {u"../escape", u"a/b", u"\u00e9t\u00e9 ."}) {
    Child instance([&](Child& self) {
      reg::Publish(name);
      self.Tell('p');
      self.Receive();
    });
    ASSERT_EQ(instance.Hear(), 'p');
    EXPECT_EQ(reg::FindPeer(name), instance.pid());
    EXPECT_FALSE(fs::exists(base_ / ("escape." + std::to_string(instance.pid()))));
    EXPECT_EQ(reg::FindPeer(u"PELMORA"), 0);
  }
  EXPECT_EQ(fs::directory_iterator(base_.path())->path(), fs::path(directory_));
}

}  // namespace
