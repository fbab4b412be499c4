// The per-user instance registry across real processes: one holder however
// many start at once, whatever PID namespace each is in, peers found and
// brought forward, a crashed or killed holder never in the way, a claimer
// held while the holder ends still the only holder, one instance per
// network namespace, other users' sockets and requests ignored, and the
// directory kept private or refused with a word.
#include "device/core/instance_registry.h"
#include "device/core/instance_registry_hooks.h"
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

// What a claim of the class found, as one number a child can report: 0
// when this process holds the class now, -1 when nobody does (the registry
// could not be used), else the holder's process id.
int Claim(std::u16string_view className) {
  const reg::ClassHolder holder = reg::ClaimClass(className);
  switch (holder.kind) {
    case reg::ClassHolder::Kind::kThisProcess: return 0;
    case reg::ClassHolder::Kind::kNobody: return -1;
    case reg::ClassHolder::Kind::kAnotherProcess: return holder.pid;
  }
  return -1;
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

// Claims the class, says 'p', then reports 'y' or 'n' for each wake-up of the
// request descriptor: whether it was a forward request.
void ServingInstance(Child& self) {
  reg::ClaimClass(u"PELMORA");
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

  // Where the holder of the class listens.
  std::string Socket() const { return directory_ + "/PELMORA." + NetworkNamespacePart() + ".socket"; }

  const test::TempFolder base_{"registry"};
  const std::string directory_ = (base_ / "instances").string();
};

TEST_F(InstanceRegistry, FindsTheSameUsersPeerByClassAndBringsItForward) {
  Child peer(ServingInstance);
  ASSERT_EQ(peer.Hear(), 'p');

  EXPECT_EQ(Claim(u"OTHERCLASS"), 0);
  const reg::ClassHolder holder = reg::ClaimClass(u"PELMORA");
  ASSERT_EQ(holder.kind, reg::ClassHolder::Kind::kAnotherProcess);
  EXPECT_EQ(holder.pid, peer.pid());
  EXPECT_EQ(peer.Hear(), 'n') << "a look for live peers is not a forward request";
  EXPECT_EQ(reg::LastForwardRequest(), reg::ForwardRequest::kNotMade);

  EXPECT_TRUE(reg::BringForward(holder.peer));
  EXPECT_EQ(peer.Hear(), 'y');
  EXPECT_EQ(reg::LastForwardRequest(), reg::ForwardRequest::kAnswered);
  EXPECT_FALSE(reg::BringForward(holder.peer + 1)) << "a peer never met";
}

TEST_F(InstanceRegistry, NoPeerAndNoDescriptorBeforeAnythingIsClaimed) {
  EXPECT_EQ(Claim(u"PELMORA"), 0);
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
      self.TellNumber(Claim(u"PELMORA"));
      self.Receive();
      if (c.end == End::kAbort) ::abort();
      if (c.end == End::kNormal) std::exit(0);
    });
    ASSERT_EQ(gone.HearNumber(), 0) << "the first start holds the class";
    EXPECT_EQ(Names(), (std::vector<std::string>{prefix + "lock", prefix + "socket"}));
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
      self.TellNumber(Claim(u"PELMORA"));
      self.Receive();
    });
    EXPECT_EQ(next.HearNumber(), 0) << "the next start holds the class";
    EXPECT_EQ(Names(), (std::vector<std::string>{prefix + "lock", prefix + "socket"}))
        << "what the earlier holder left is gone";
    EXPECT_EQ(Claim(u"PELMORA"), next.pid()) << "the socket is the new holder's";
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
        self.TellNumber(Claim(u"PELMORA"));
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
        self.TellNumber(Claim(u"PELMORA"));
        if (self.Receive() == 'e') std::exit(0);
      });
      ASSERT_EQ(holder->HearNumber(), 0);
    }
  }
}

// A claimer held just after it opened the holder's lock file, while the
// holder ends and removes that file: let go, it must not take the removed
// file's lock for the claim (the next start would lock a new file of that
// name and hold the class beside it), but claim the file named so.
TEST_F(InstanceRegistry, AClaimerHeldWhileTheHolderEndsLocksTheFileNamedSo) {
  const std::string prefix = "PELMORA." + NetworkNamespacePart() + ".";
  Child holder([](Child& self) {
    self.TellNumber(Claim(u"PELMORA"));
    if (self.Receive() == 'e') std::exit(0);
  });
  ASSERT_EQ(holder.HearNumber(), 0);
  Child claimer([](Child& self) {
    bool held = false;
    reg::SetBeforeLock([&] {
      if (held) return;
      held = true;
      self.Tell('o');  // the holder's lock file is open here
      self.Receive();
    });
    self.TellNumber(Claim(u"PELMORA"));
    self.Receive();
  });
  ASSERT_EQ(claimer.Hear(), 'o');
  holder.Send('e');
  holder.Wait();
  ASSERT_TRUE(Names().empty()) << "the ending holder removed its files";
  claimer.Send('g');
  EXPECT_EQ(claimer.HearNumber(), 0) << "the claimer holds the class";
  Child next([](Child& self) {
    self.TellNumber(Claim(u"PELMORA"));
    self.Receive();
  });
  EXPECT_EQ(next.HearNumber(), claimer.pid()) << "and is the one holder";
  EXPECT_EQ(Names(), (std::vector<std::string>{prefix + "lock", prefix + "socket"}));
}

// Runs body in a PID namespace of its own, as process 1 there (as
// `unshare -p -f` starts a program); reports the id it has outside first.
std::unique_ptr<Child> InPidNamespaceOfItsOwn(const std::function<void(Child&)>& body) {
  return std::make_unique<Child>([body](Child& self) {
    if (::unshare(CLONE_NEWPID) != 0) {
      self.TellNumber(-1);
      return;
    }
    const pid_t first = ::fork();
    if (first == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      body(self);
      ::_exit(0);
    }
    self.TellNumber(first);
    int status = 0;
    ::waitpid(first, &status, 0);
  });
}

// The claim is keyed by user and network namespace alone: a start in
// another PID namespace meets the holder (which it cannot see by id), and
// a holder in one is met from outside, by the id it has here.
TEST_F(InstanceRegistry, OneHolderAcrossPidNamespaces) {
  ASSERT_EQ(::geteuid(), 0u) << "the terminal tests run as root, like CI";
  const auto kindOf = [](const reg::ClassHolder& h) { return static_cast<int>(h.kind); };
  const int another = static_cast<int>(reg::ClassHolder::Kind::kAnotherProcess);
  {
    SCOPED_TRACE("the holder outside");
    Child peer(ServingInstance);
    ASSERT_EQ(peer.Hear(), 'p');
    auto inside = InPidNamespaceOfItsOwn([kindOf](Child& self) {
      const reg::ClassHolder holder = reg::ClaimClass(u"PELMORA");
      self.TellNumber(::getpid());
      self.TellNumber(kindOf(holder));
      self.TellNumber(holder.pid);
      self.Receive();
      self.TellNumber(reg::BringForward(holder.peer));
    });
    ASSERT_GT(inside->HearNumber(), 0);
    EXPECT_EQ(inside->HearNumber(), 1) << "process 1 of its namespace";
    EXPECT_EQ(inside->HearNumber(), another);
    EXPECT_EQ(inside->HearNumber(), 0) << "the holder is hidden from it";
    EXPECT_EQ(peer.Hear(), 'n') << "a look";
    inside->Send('f');
    EXPECT_EQ(inside->HearNumber(), 1) << "brought forward all the same";
    EXPECT_EQ(peer.Hear(), 'y');
  }
  {
    SCOPED_TRACE("the holder inside");
    auto inside = InPidNamespaceOfItsOwn([](Child& self) {
      self.TellNumber(Claim(u"PELMORA"));
      self.Receive();
    });
    const pid_t outsideId = inside->HearNumber();
    ASSERT_GT(outsideId, 0);
    ASSERT_EQ(inside->HearNumber(), 0);
    const reg::ClassHolder holder = reg::ClaimClass(u"PELMORA");
    EXPECT_EQ(kindOf(holder), another);
    EXPECT_EQ(holder.pid, outsideId);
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
      self.TellNumber(Claim(u"PELMORA"));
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

TEST_F(InstanceRegistry, AForkedChildThatEndsLeavesItsParentsClaim) {
  Child parent([](Child& self) {
    reg::ClaimClass(u"PELMORA");
    Child grandchild([](Child&) { std::exit(0); });
    grandchild.Wait();
    self.Tell('p');
    self.Receive();
  });
  ASSERT_EQ(parent.Hear(), 'p');
  EXPECT_EQ(Claim(u"PELMORA"), parent.pid());
}

TEST_F(InstanceRegistry, APeerThatNeverAnswersIsNotBroughtForward) {
  Child stuck([](Child& self) {
    reg::ClaimClass(u"PELMORA");
    self.Tell('p');
    self.Receive();
  });
  ASSERT_EQ(stuck.Hear(), 'p');
  const reg::ClassHolder holder = reg::ClaimClass(u"PELMORA");
  EXPECT_EQ(holder.pid, stuck.pid());
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(reg::BringForward(holder.peer));
  EXPECT_GE(std::chrono::steady_clock::now() - asked, reg::kAnswerBound) << "given the bound";
  EXPECT_EQ(reg::LastForwardRequest(), reg::ForwardRequest::kUnanswered);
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
    std::strcpy(address.sun_path, (prefix + "socket").c_str());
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
  EXPECT_EQ(Claim(u"PELMORA"), -1) << "neither held here nor by a peer";
  EXPECT_TRUE(fs::exists(prefix + "socket"));
  EXPECT_TRUE(fs::exists(prefix + "lock"));
}

// Another user's process that reaches the socket (here through a path
// opened before it gave up root) is not answered.
TEST_F(InstanceRegistry, AnotherUsersRequestIsRefused) {
  ASSERT_EQ(::geteuid(), 0u) << "the terminal tests run as root, like CI";
  Child peer(ServingInstance);
  ASSERT_EQ(peer.Hear(), 'p');
  const std::string path = Socket();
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
      reg::ClaimClass(u"PELMORA");
      self.Tell('p');
      self.Receive();
    });
    ASSERT_EQ(instance.Hear(), 'p');
    EXPECT_EQ(Claim(u"PELMORA"), c.usable ? instance.pid() : -1);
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
// instance meets in /tmp/pelmora-<uid>, under the same checks. A folder
// refused is told: where the registry is looked for instead, or, when
// /tmp/pelmora-<uid> is refused too, why there is none (and then nothing
// is claimed, so that a start can refuse to run).
TEST_F(InstanceRegistry, FallsBackToTmpWhereTheRunTimeDirectoryIsUnusable) {
  ASSERT_EQ(::geteuid(), 0u) << "the terminal tests run as root, like CI";
  const std::string fallback = "/tmp/pelmora-" + std::to_string(::geteuid());
  const std::string instead = ": looking for a running Pelmora in '" + fallback + "' instead";
  const std::string none = ": Pelmora cannot tell whether it runs already (set XDG_RUNTIME_DIR to a folder of your own)";
  const auto theirs = [](const char* path) {
    fs::create_directories(path);
    EXPECT_EQ(::chown(path, kOtherUser, kOtherUser), 0);
  };
  struct Case {
    const char* name;
    std::function<std::optional<std::string>()> runTimeDirectory;  // nothing: unset
    std::optional<std::string> registry;                           // nothing: none
    std::vector<std::string> notices;
  };
  const Case cases[] = {
      {"usable",
       [] {
         fs::create_directory("/tmp/run");
         return "/tmp/run";
       },
       "/tmp/run/pelmora",
       {}},
      {"unset", [] { return std::nullopt; }, fallback, {}},
      {"missing", [] { return "/tmp/gone"; }, fallback, {"XDG_RUNTIME_DIR '/tmp/gone' does not exist" + instead}},
      {"relative",
       [] {
         fs::create_directory("run");
         return "run";
       },
       fallback,
       {"XDG_RUNTIME_DIR 'run' is not an absolute path" + instead}},
      {"not a directory",
       [] {
         std::FILE* f = std::fopen("/tmp/file", "w");
         if (f) std::fclose(f);
         return "/tmp/file";
       },
       fallback,
       {"XDG_RUNTIME_DIR '/tmp/file' is not a folder" + instead}},
      {"another user's",
       [&] {
         theirs("/tmp/theirs");
         return "/tmp/theirs";
       },
       fallback,
       {"XDG_RUNTIME_DIR '/tmp/theirs' belongs to another user" + instead}},
      {"its pelmora directory another user's",
       [&] {
         theirs("/tmp/run/pelmora");
         return "/tmp/run";
       },
       fallback,
       {"'/tmp/run/pelmora' belongs to another user" + instead}},
      {"unset, and the fallback another user's",
       [&]() -> std::optional<std::string> {
         theirs(fallback.c_str());
         return std::nullopt;
       },
       std::nullopt,
       {"'" + fallback + "' belongs to another user" + none}},
      {"unset, and the fallback a link",
       [&]() -> std::optional<std::string> {
         fs::create_directory("/tmp/elsewhere");
         fs::create_directory_symlink("/tmp/elsewhere", fallback);
         return std::nullopt;
       },
       std::nullopt,
       {"'" + fallback + "' is a link" + none}},
      {"another user's, and so is the fallback",
       [&] {
         theirs("/tmp/theirs");
         theirs(fallback.c_str());
         return "/tmp/theirs";
       },
       std::nullopt,
       {"XDG_RUNTIME_DIR '/tmp/theirs' belongs to another user" + instead,
        "'" + fallback + "' belongs to another user" + none}},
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
      const reg::Folder folder = reg::FindFolder();
      EXPECT_EQ(folder.path, c.registry);
      EXPECT_EQ(folder.notices, c.notices);
      Child instance([](Child& self) {
        self.TellNumber(Claim(u"PELMORA"));
        self.Receive();
      });
      EXPECT_EQ(instance.HearNumber(), c.registry ? 0 : -1);
      EXPECT_EQ(Claim(u"PELMORA"), c.registry ? instance.pid() : -1) << "a second start finds the first";
      if (c.registry) {
        EXPECT_TRUE(fs::exists(*c.registry + "/PELMORA." + NetworkNamespacePart() + ".socket"));
      }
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
      reg::ClaimClass(name);
      self.Tell('p');
      self.Receive();
    });
    ASSERT_EQ(instance.Hear(), 'p');
    EXPECT_EQ(Claim(name), instance.pid());
    EXPECT_FALSE(fs::exists(base_ / ("escape." + std::to_string(instance.pid()))));
    EXPECT_EQ(Claim(u"PELMORA"), 0);
  }
  EXPECT_EQ(fs::directory_iterator(base_.path())->path(), fs::path(directory_));
}

}  // namespace
