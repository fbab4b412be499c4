/*
 * Builds virtual networks out of Linux namespaces, using the ip tool for links and dnsmasq and
 * dhclient for a lease. MakeLabs must come first: it records the process's own namespaces and
 * registers the clean-up. EnterLab then goes back to those namespaces, builds a lab on first use,
 * keeps its descriptors in a table and moves the caller into it. Namespace changes apply to the
 * calling thread and are inherited by what it starts, so the order of the unshare and setns calls
 * decides where each command acts.
 */
#include "lab_namespaces.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench_lab {
namespace {

// The descriptors stay open to keep the namespaces alive while nothing runs in them. A mounts
// value of -1 marks a lab without DHCP, and a pid of 0 a daemon that was not started.
struct Lab {
  int network = -1;
  int mounts = -1;
  pid_t server = 0;  // dnsmasq
  pid_t client = 0;  // dhclient
};

// What the labs started, for an ending signal to stop: it may come at any
// moment, so only a fixed array and kill().
pid_t g_started[16];
int g_startedCount = 0;

// kill and _exit may be called from a signal handler; exit may not, as it would run the atexit
// handlers.
void StopStarted(int) {
  for (int i = 0; i < g_startedCount; ++i) kill(g_started[i], SIGTERM);
  _exit(1);
}

pid_t Remember(pid_t child) {
  // A pid of 0 from a failed Start must stay out, since kill(0) signals the whole process group.
  // Sixteen places hold the two daemons of eight DHCP labs.
  if (child > 0 && g_startedCount < 16) g_started[g_startedCount++] = child;
  return child;
}

// The process's own namespaces, which every lab is made from, and what
// MakeLabs was asked for.
struct Home {
  int network = -1;
  int mounts = -1;
  bool dhcp = false;
  std::vector<int> linkCounts;
};

Home& TheHome() {
  static Home home;
  return home;
}

std::map<int, Lab>& Labs() {
  static std::map<int, Lab> labs;  // link count -> its namespaces
  return labs;
}

std::string& Folder() {
  static std::string folder;
  return folder;
}

bool Fail(const std::string& why) {
  std::fprintf(stderr, "bench lab: %s\n", why.c_str());
  return false;
}

// The open descriptor lets setns come back to the namespace later; O_CLOEXEC keeps it out of the
// programs started.
int OwnNamespace(const char* kind) {
  return open((std::string("/proc/self/ns/") + kind).c_str(), O_RDONLY | O_CLOEXEC);
}

pid_t Start(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  // The arguments point into the strings of argv, which outlive the call. The program is looked up
  // in PATH, and a failure becomes 0, not -1.
  const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? child : 0;
}

bool IpBatch(const std::string& commands) {
  FILE* ip = popen("ip -batch - >/dev/null", "w");
  if (ip == nullptr) return false;
  std::fputs(commands.c_str(), ip);
  // Closing the pipe ends the input and waits for ip, whose status is nonzero if a command failed.
  // Its error text still reaches standard error.
  return pclose(ip) == 0;
}

std::string MacOf(int adapter) {
  if (adapter == 0) return "02:1a:2b:3c:4d:5e";
  char mac[32];
  // The adapter's number fills the fourth and fifth bytes: adapter 300 (0x12c) gets
  // 02:00:00:01:2c:01. The leading 02 marks a locally administered address.
  std::snprintf(mac, sizeof mac, "02:00:00:%02x:%02x:01", (adapter >> 8) & 0xff, adapter & 0xff);
  return mac;
}

// The machine's lease folders, run folder and resolv.conf are left alone:
// this process and what it starts see private ones.
bool PrivateMounts() {
  char folder[] = "/tmp/pelmora-bench-lab-XXXXXX";
  if (!mkdtemp(folder)) return Fail("no folder of its own");
  Folder() = folder;
  // The new namespace begins as a copy whose mounts may still be shared with the machine's; making
  // them private keeps the mounts below from spreading back.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return Fail("no mount namespace of its own (needs root)");
  if (mount("pelmora-bench-run", "/run", "tmpfs", 0, nullptr) != 0) return Fail("no private /run");
  const std::string resolv = Folder() + "/resolv.conf";
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the file is bound.
  std::ofstream(resolv) << "nameserver 198.18.0.2\n";
  // A resolv.conf that is a link into /run needs its target in the new one.
  char target[4096];
  const ssize_t n = readlink("/etc/resolv.conf", target, sizeof target - 1);
  if (n > 0) {
    // readlink adds no terminator, which is why one byte was held back. A relative target is then
    // taken from /etc: "../run/x/resolv.conf" becomes "/etc/../run/x/resolv.conf".
    target[n] = 0;
    const std::string path = target[0] == '/' ? target : std::string("/etc/") + target;
    RunQuietly({"mkdir", "-p", path.substr(0, path.rfind('/'))});
    std::ofstream{path};
  }
  if (mount(resolv.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) return Fail("no private resolv.conf");
  return true;
}

std::string LinkCommands(int links, int server) {
  std::string c = "link set lo up\n";
  // The server namespace is named through this process's own descriptor, because ip does not
  // inherit it. eth0 is made first, so it has a lower index than the bn links.
  c += "link add name eth0 address " + MacOf(0) + " type veth peer name srv0 netns /proc/" +
       std::to_string(getpid()) + "/fd/" + std::to_string(server) + "\nlink set eth0 up\n";
  const int more = links - 1;
  // Links are made in pairs: with links = 4, more is 3, so bn0 and bn1 are each other's peers and
  // bn2 is the odd one. bn k takes MacOf(k + 1), as 0 belongs to eth0.
  for (int k = 0; k < more; k += 2) {
    const std::string a = "bn" + std::to_string(k), b = "bn" + std::to_string(k + 1);
    // A veth's peer is made first, so it has the lower index: bn0 before bn1.
    if (k + 1 < more)
      c += "link add name " + b + " address " + MacOf(k + 2) + " type veth peer name " + a + " address " +
           MacOf(k + 1) + "\nlink set " + b + " up\n";
    else  // an odd one out: its other end on the server side
      c += "link add name " + a + " address " + MacOf(k + 1) + " type veth peer name srv1 netns /proc/" +
           std::to_string(getpid()) + "/fd/" + std::to_string(server) + "\n";
    c += "link set " + a + " up\n";
  }
  for (int k = 0; k < more; ++k) {
    const int host = k + 256;  // from 198.18.1.0 on, clear of eth0's 198.18.0.0/24
    char line[96];
    std::snprintf(line, sizeof line, "addr add 198.%d.%d.%d/32 dev bn%d\n", 18 + host / 65536, (host / 256) % 256,
                  host % 256, k);
    c += line;
  }
  return c;
}

bool Listening(pid_t server) {
  // The net folder under a process's /proc entry shows that process's network namespace, so this
  // works from any other. Ports are in hex there: 0043 is 67, the DHCP server port.
  std::ifstream udp("/proc/" + std::to_string(server) + "/net/udp");
  std::string line;
  while (std::getline(udp, line))
    if (line.find(":0043 ") != std::string::npos) return true;
  return false;
}

// Whether eth0 holds the leased address (the client's script puts it there).
bool Leased() {
  FILE* ip = popen("ip -4 -o addr show dev eth0 2>/dev/null", "r");
  if (ip == nullptr) return false;
  char line[512];
  const bool found = std::fgets(line, sizeof line, ip) != nullptr && std::strstr(line, "198.18.0.") != nullptr;
  pclose(ip);
  return found;
}

bool StartDhcp(int links, Lab& lab, int server) {
  const std::string tag = std::to_string(links);
  // From here until the setns back to lab.network, commands act on the server side; dnsmasq is
  // started in between so that it inherits that side.
  if (setns(server, CLONE_NEWNET) != 0 || !IpBatch("link set lo up\naddr add 198.18.0.1/24 dev srv0\nlink set srv0 up\n"))
    return Fail("no server side");
  lab.server = Remember(Start({"dnsmasq", "-k", "--conf-file=/dev/null", "--no-resolv", "--no-hosts", "--port=0",
                      "--interface=srv0", "--bind-interfaces", "--dhcp-authoritative",
                      "--dhcp-range=198.18.0.100,198.18.0.150,255.255.255.0,3600",
                      "--dhcp-option=option:router,198.18.0.1", "--dhcp-leasefile=" + Folder() + "/dnsmasq." + tag,
                      "--pid-file=" + Folder() + "/dnsmasq." + tag + ".pid"}));
  // Waits at most 300 times 20 ms, 6 seconds, so that the client does not ask before anyone
  // answers. The client below gets 1500 rounds, 30 seconds.
  for (int i = 0; i < 300 && lab.server > 0 && !Listening(lab.server); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (lab.server <= 0 || !Listening(lab.server)) return Fail("dnsmasq does not serve");
  if (setns(lab.network, CLONE_NEWNET) != 0) return false;
  // In the foreground, so that it stays this process's child.
  const std::string leases = "/var/lib/dhcp/dhclient.eth0.leases";
  lab.client = Remember(Start({"dhclient", "-d", "-1", "-sf", PELMORA_DHCLIENT_SCRIPT, "-cf", "/dev/null", "-lf",
                               leases, "-pf", Folder() + "/dhclient." + tag + ".pid", "eth0"}));
  for (int i = 0; i < 1500 && lab.client > 0 && !Leased(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return Leased() || Fail("dhclient found no lease");
}

void EndLabs() {
  for (auto& [links, lab] : Labs())
    for (pid_t child : {lab.client, lab.server})
      if (child > 0) {
        kill(child, SIGTERM);
        // Waiting for each daemon means it is gone before the folder with its pid file is removed.
        waitpid(child, nullptr, 0);
      }
  if (!Folder().empty()) RunQuietly({"rm", "-rf", Folder()});
}

bool MakeLab(int links, bool dhcp, Lab& lab) {
  if (dhcp) {
    // Each DHCP lab has its own lease folder, since dhclient's lease file has the same name in all
    // of them.
    if (unshare(CLONE_NEWNS) != 0) return Fail("no mount namespace for the lab");
    mkdir("/var/lib/dhcp", 0755);
    if (mount("pelmora-bench-leases", "/var/lib/dhcp", "tmpfs", 0, nullptr) != 0) return Fail("no private lease folder");
    lab.mounts = OwnNamespace("mnt");
  }
  if (unshare(CLONE_NEWNET) != 0) return Fail("no network namespace (needs root)");
  const int server = OwnNamespace("net");
  // The first new network is the server side, held only by its descriptor. The second becomes the
  // lab's, and the process stays in it while the links are made.
  if (unshare(CLONE_NEWNET) != 0) return Fail("no network namespace");
  lab.network = OwnNamespace("net");
  const bool made = IpBatch(LinkCommands(links, server)) && (!dhcp || StartDhcp(links, lab, server));
  close(server);
  return made || Fail("lab of " + std::to_string(links) + " links not made");
}

}  // namespace

bool MakeLabs(std::initializer_list<int> linkCounts, bool dhcp) {
  Home& home = TheHome();
  if (geteuid() != 0) return Fail("needs root");
  home.network = OwnNamespace("net");
  if (home.network < 0 || (dhcp && !PrivateMounts())) return false;
  // Taken after PrivateMounts, so labs start from the private /run and resolv.conf.
  home.mounts = OwnNamespace("mnt");
  home.dhcp = dhcp;
  home.linkCounts.assign(linkCounts.begin(), linkCounts.end());
  // The table is made before EndLabs is registered, so that it is still
  // there when EndLabs runs at exit.
  Labs();
  std::atexit(EndLabs);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, StopStarted);
  return true;
}

void EnterLab(int linkCount) {
  const Home& home = TheHome();
  if (!Labs().count(linkCount)) {
    const auto& counts = home.linkCounts;
    if (std::find(counts.begin(), counts.end(), linkCount) == counts.end()) {
      Fail("no lab of " + std::to_string(linkCount) + " links was asked for");
      std::exit(1);
    }
    // Made from the process's own namespaces, as every lab is.
    setns(home.network, CLONE_NEWNET);
    setns(home.mounts, CLONE_NEWNS);
    // The table entry exists before MakeLab runs, so if that fails midway, EndLabs still finds and
    // stops a daemon already started.
    if (!MakeLab(linkCount, home.dhcp, Labs()[linkCount])) std::exit(1);
  }
  const Lab& lab = Labs().at(linkCount);
  if (lab.mounts >= 0) setns(lab.mounts, CLONE_NEWNS);
  setns(lab.network, CLONE_NEWNET);
}

std::string HardwareText(int adapter) {
  std::string text = MacOf(adapter);
  // Adapter 1 gives "02-00-00-00-01-01".
  for (char& c : text) c = c == ':' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string LinkName(int adapter) { return adapter == 0 ? "eth0" : "bn" + std::to_string(adapter - 1); }

bool RunQuietly(const std::vector<std::string>& argv) {
  const pid_t child = Start(argv);
  int status = 0;
  // The test for a positive pid comes first because waitpid(0) would wait for other children.
  // Death by a signal counts as failure.
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench_lab
