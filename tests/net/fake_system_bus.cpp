/*
 * Plays the bus daemon and the services behind it for sd-bus clients, on a Unix socket served by
 * one background thread. Tests script replies as JSON, keyed by path, interface, member and
 * optionally arguments; the thread looks each method call up and turns the JSON into a D-Bus
 * message by walking its type signature. The script and the call log are shared between the
 * threads under the mutex. A reply has to be scripted before the client asks, as an unknown call
 * is answered with an error at once.
 */
#include "tests/net/fake_system_bus.h"

#include "tests/net/client_tree.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <systemd/sd-bus.h>
#include <systemd/sd-id128.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace net_test {
namespace {

using Json = nlohmann::json;

// The one complete type that starts at sig[at], and at moved past it.
std::string NextType(std::string_view sig, size_t& at) {
  // With "a{sv}i" and at = 0 the result is "a{sv}" and at becomes 5. An array takes in the type
  // after it by recursion, and a bracket takes in types up to its partner. A signature cut short
  // throws std::out_of_range from at().
  const size_t start = at;
  const char c = sig.at(at++);
  if (c == 'a') {
    NextType(sig, at);
  } else if (c == '(' || c == '{') {
    const char close = c == '(' ? ')' : '}';
    while (sig.at(at) != close) NextType(sig, at);
    ++at;
  }
  return std::string(sig.substr(start, at - start));
}

int Append(sd_bus_message* m, const std::string& type, const Json& v);

// sd-bus wants strings as the char pointer itself and the other types as a pointer to a variable
// of exactly the right width. A boolean therefore goes through an int, not a one-byte bool.
int AppendBasic(sd_bus_message* m, char type, const Json& v) {
  switch (type) {
    case 's':
    case 'o':
    case 'g': {
      const std::string text = v.get<std::string>();
      return sd_bus_message_append_basic(m, type, text.c_str());
    }
    case 'b': {
      const int b = v.get<bool>();
      return sd_bus_message_append_basic(m, type, &b);
    }
    case 'd': {
      const double d = v.get<double>();
      return sd_bus_message_append_basic(m, type, &d);
    }
    case 'y': {
      const uint8_t y = v.get<uint8_t>();
      return sd_bus_message_append_basic(m, type, &y);
    }
    case 'n':
    case 'q': {
      // Signed and unsigned types share a case because only the bits matter: -1 becomes 0xffff,
      // which the reader of an 'n' sees as -1 again.
      const uint16_t q = static_cast<uint16_t>(v.get<int64_t>());
      return sd_bus_message_append_basic(m, type, &q);
    }
    case 'i':
    case 'u': {
      const uint32_t u = static_cast<uint32_t>(v.get<int64_t>());
      return sd_bus_message_append_basic(m, type, &u);
    }
    case 'x':
    case 't': {
      // Values above the int64_t maximum are kept by JSON as unsigned and must be read that way;
      // negative ones need the signed read.
      const uint64_t t = v.is_number_unsigned() ? v.get<uint64_t>() : static_cast<uint64_t>(v.get<int64_t>());
      return sd_bus_message_append_basic(m, type, &t);
    }
    default:
      throw std::invalid_argument(std::string("no such basic type: ") + type);
  }
}

// A dictionary's key as busctl writes it: always a JSON string.
Json Key(char type, const std::string& key) {
  if (type == 's' || type == 'o' || type == 'g') return key;
  // A number key such as "7" has to become the JSON number 7, or AppendBasic would fail to read it
  // as an integer.
  return Json::parse(key);
}

// Recurses along the signature and the JSON together, and each container opened must be closed
// before its parent goes on. Errors from sd-bus come back as negative numbers, while JSON of the
// wrong shape throws.
int Append(sd_bus_message* m, const std::string& type, const Json& v) {
  int r = 0;
  if (type == "v") {
    // A variant names its own type in the JSON, as in {"type": "s", "data": "x"}, since the outer
    // signature says only "v".
    const std::string inner = v.at("type").get<std::string>();
    if ((r = sd_bus_message_open_container(m, 'v', inner.c_str())) < 0) return r;
    if ((r = Append(m, inner, v.at("data"))) < 0) return r;
    return sd_bus_message_close_container(m);
  }
  if (type[0] == 'a') {
    const std::string element = type.substr(1);
    if ((r = sd_bus_message_open_container(m, 'a', element.c_str())) < 0) return r;
    if (element[0] == '{') {
      // Strips the braces: "{sv}" becomes "sv", which NextType splits into key type "s" and value
      // type "v". The two calls share at, so the key must be taken first.
      const std::string entry = element.substr(1, element.size() - 2);
      size_t at = 0;
      const std::string keyType = NextType(entry, at), valueType = NextType(entry, at);
      for (const auto& [key, value] : v.items()) {
        if ((r = sd_bus_message_open_container(m, 'e', entry.c_str())) < 0 ||
            (r = Append(m, keyType, Key(keyType[0], key))) < 0 || (r = Append(m, valueType, value)) < 0 ||
            (r = sd_bus_message_close_container(m)) < 0)
          return r;
      }
    } else {
      for (const Json& item : v)
        if ((r = Append(m, element, item)) < 0) return r;
    }
    return sd_bus_message_close_container(m);
  }
  if (type[0] == '(') {
    const std::string fields = type.substr(1, type.size() - 2);
    if ((r = sd_bus_message_open_container(m, 'r', fields.c_str())) < 0) return r;
    // Moves through the field types in step with the items: for "(us)" the first item is written
    // as "u" and the second as "s". More items than fields make NextType throw.
    size_t at = 0;
    for (const Json& item : v)
      if ((r = Append(m, NextType(fields, at), item)) < 0) return r;
    return sd_bus_message_close_container(m);
  }
  return AppendBasic(m, type[0], v);
}

// A call's arguments of basic types as text; a container ends them.
std::vector<std::string> ArgumentsOf(sd_bus_message* m) {
  // Numbers are turned into decimal text so that they compare equal to arguments scripted as
  // strings. Reading stops at the first type not handled here, so later arguments are left out of
  // the key.
  std::vector<std::string> out;
  for (;;) {
    char type = 0;
    if (sd_bus_message_peek_type(m, &type, nullptr) <= 0) break;
    if (type == 's' || type == 'o' || type == 'g') {
      const char* text = nullptr;
      if (sd_bus_message_read_basic(m, type, &text) < 0) break;
      out.emplace_back(text);
    } else if (type == 'i') {
      int32_t i = 0;
      if (sd_bus_message_read_basic(m, type, &i) < 0) break;
      out.push_back(std::to_string(i));
    } else if (type == 'u') {
      uint32_t u = 0;
      if (sd_bus_message_read_basic(m, type, &u) < 0) break;
      out.push_back(std::to_string(u));
    } else {
      break;
    }
  }
  // Puts the read position back to the start, because the NameHasOwner branch reads the same
  // message again.
  sd_bus_message_rewind(m, 1);
  return out;
}

struct BusCloser {
  // Flushing first gets replies still queued out to the client before the connection closes.
  void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
struct MessageCloser {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};

}  // namespace

FakeSystemBus::FakeSystemBus(const std::string& socketPath) {
  listening_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  if (listening_ < 0 || bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listening_, 8) != 0 || pipe2(stop_, O_CLOEXEC) != 0)
    throw std::runtime_error("cannot serve a bus at " + socketPath);
  server_ = std::thread([this] { Serve(); });
}

FakeSystemBus::~FakeSystemBus() {
  [[maybe_unused]] const ssize_t n = write(stop_[1], "x", 1);
  server_.join();
  for (int fd : {listening_, stop_[0], stop_[1]}) close(fd);
}

void FakeSystemBus::Own(const std::string& service) {
  const std::lock_guard lock(mutex_);
  owned_.insert(service);
}

void FakeSystemBus::Answer(const std::string& path, const std::string& interface, const std::string& member,
                           Json reply, std::optional<std::vector<std::string>> arguments) {
  const std::lock_guard lock(mutex_);
  // Without arguments the entry serves calls with any arguments that have no exact entry.
  // Scripting the same key again replaces the earlier reply.
  replies_[{path, interface, member, std::move(arguments)}] = std::move(reply);
}

void FakeSystemBus::Refuse(const std::string& path, const std::string& interface, const std::string& member,
                           const std::string& error, const std::string& message,
                           std::optional<std::vector<std::string>> arguments) {
  // A refusal lives in the same table as the answers, told apart by its "error" key, and so the
  // two replace each other. Answer does the locking.
  Answer(path, interface, member, Json{{"error", {{"name", error}, {"message", message}}}}, std::move(arguments));
}

void FakeSystemBus::AnswerAsRecorded(const std::string& client, bool asAnotherUser) {
  std::ifstream in(Recorded(client + "/bus-replies.json"));
  const Json recorded = Json::parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  for (const Json& call : recorded.at("calls")) {
    // Entries with a "user" key are loaded only when asAnotherUser is true, and those without one
    // only when it is false.
    if (call.contains("user") != asAnotherUser) continue;
    // busctl takes the signature first, then the values.
    std::vector<std::string> arguments;
    const auto& args = call.at("args");
    // Starting at 1 skips the signature. A call recorded without arguments gives an empty list,
    // which is an exact match for no arguments and not the wildcard.
    for (size_t i = 1; i < args.size(); ++i) arguments.push_back(args[i].get<std::string>());
    const std::string path = call.at("path"), interface = call.at("interface"), member = call.at("member");
    if (call.contains("error")) {
      Refuse(path, interface, member, call["error"]["name"], call["error"]["message"], arguments);
    } else {
      Answer(path, interface, member, call.at("reply"), arguments);
    }
  }
}

// Matches on the member name alone, whatever the path or interface, and takes precedence over
// scripted replies and the built-in ones.
void FakeSystemBus::Ignore(const std::string& member) {
  const std::lock_guard lock(mutex_);
  ignored_.insert(member);
}

std::vector<std::string> FakeSystemBus::Calls() const {
  const std::lock_guard lock(mutex_);
  return calls_;
}

void FakeSystemBus::Serve() {
  for (;;) {
    pollfd p[2] = {{listening_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0 || (p[1].revents & POLLIN)) return;
    // The socket is non-blocking because ServeConnection does its waiting in poll, where it can
    // also see the stop pipe.
    const int fd = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    ++connections_;
    // Returns only when this connection ends, so a second client waits in the listen queue until
    // then.
    ServeConnection(fd);
  }
}

void FakeSystemBus::ServeConnection(int fd) {
  sd_bus* raw = nullptr;
  if (sd_bus_new(&raw) < 0) return;
  const std::unique_ptr<sd_bus, BusCloser> bus(raw);
  sd_id128_t id;
  // One descriptor serves both directions. Server mode has to be set before the start, since it
  // makes this end answer the authentication handshake instead of opening it.
  if (sd_id128_randomize(&id) < 0 || sd_bus_set_fd(raw, fd, fd) < 0 || sd_bus_set_server(raw, 1, id) < 0 ||
      sd_bus_start(raw) < 0)
    return;
  for (;;) {
    sd_bus_message* incoming = nullptr;
    const int r = sd_bus_process(raw, &incoming);
    if (r < 0) return;  // the client has gone
    const std::unique_ptr<sd_bus_message, MessageCloser> call(incoming);
    uint8_t kind = 0;
    if (call && sd_bus_message_get_type(incoming, &kind) >= 0 && kind == SD_BUS_MESSAGE_METHOD_CALL) {
      // sd-bus gives null for a header field the message lacks, and a std::string can't be built
      // from null.
      const std::string path = sd_bus_message_get_path(incoming) ? sd_bus_message_get_path(incoming) : "";
      const std::string interface =
          sd_bus_message_get_interface(incoming) ? sd_bus_message_get_interface(incoming) : "";
      const std::string member = sd_bus_message_get_member(incoming) ? sd_bus_message_get_member(incoming) : "";
      std::optional<Json> reply;
      bool owner = false;
      bool ignored = false;
      {
        // The lock covers the log and the lookups, and the reply is copied out, so nothing is sent
        // while a test's thread waits for the mutex.
        const std::lock_guard lock(mutex_);
        calls_.push_back(member + " " + path);
        ignored = ignored_.contains(member);
        // An entry for these exact arguments wins over one scripted for any arguments.
        if (const auto found = replies_.find({path, interface, member, ArgumentsOf(incoming)}); found != replies_.end())
          reply = found->second;
        else if (const auto any = replies_.find({path, interface, member, std::nullopt}); any != replies_.end())
          reply = any->second;
        if (member == "NameHasOwner") {
          const char* name = nullptr;
          owner = sd_bus_message_read(incoming, "s", &name) >= 0 && owned_.contains(name);
        }
      }
      if (ignored) {
        // No answer: the client waits as on a hung bus.
      } else if (member == "Hello") {
        sd_bus_reply_method_return(incoming, "s", ":1.1");
      } else if (member == "NameHasOwner") {
        sd_bus_reply_method_return(incoming, "b", owner);
      } else if (reply && reply->contains("error")) {
        const std::string name = (*reply)["error"]["name"], message = (*reply)["error"]["message"];
        // The text goes through "%s" so that a percent sign in a recorded message isn't taken as a
        // format.
        sd_bus_reply_method_errorf(incoming, name.c_str(), "%s", message.c_str());
      } else if (reply) {
        sd_bus_message* out = nullptr;
        if (sd_bus_message_new_method_return(incoming, &out) >= 0) {
          const std::unique_ptr<sd_bus_message, MessageCloser> answer(out);
          const std::string type = reply->at("type").get<std::string>();
          size_t at = 0;
          bool built = true;
          // The signature may hold several types in a row, one for each value in "data". After the
          // first failure built stays false, nothing more is appended and the message is not sent.
          for (const Json& value : reply->at("data")) built = built && Append(out, NextType(type, at), value) >= 0;
          if (built) sd_bus_send(raw, out, nullptr);
        }
      } else {
        sd_bus_reply_method_errorf(incoming, "org.freedesktop.DBus.Error.UnknownMethod", "not recorded");
      }
    }
    // A positive result means sd-bus made progress and may have more queued, so it is asked again
    // before any wait.
    if (r > 0) continue;
    pollfd p[2] = {{sd_bus_get_fd(raw), static_cast<short>(sd_bus_get_events(raw)), 0}, {stop_[0], POLLIN, 0}};
    // The stop byte is never read, so after this return the poll in Serve sees it too and ends the
    // thread.
    if (poll(p, 2, 1000) < 0 || (p[1].revents & POLLIN)) return;
  }
}

}  // namespace net_test
