// Writing the platform's records into a caller's buffer: fixed text fields
// byte for byte, and address chains whose further links are taken from a
// spare area inside the same buffer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "device/sim/net/network.h"

namespace dev::sim {

// Copies text into a field of `size` bytes; terminated only when it is
// shorter than the field.
void CopyText(char* field, std::size_t size, const std::string& text);

template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  CopyText(field, N, text);
}

// Addresses alone (gateways, servers) as pairs with empty masks.
std::vector<AddressPair> WithoutMasks(const std::vector<std::string>& addresses);

// Records taken one after another from the spare area that follows the
// fixed records of a filled buffer.
class SpareLinks {
 public:
  explicit SpareLinks(void* start) : next_(static_cast<IP_ADDR_STRING*>(start)) {}
  IP_ADDR_STRING* Take() { return next_++; }

  // Writes the pairs into `first` and, from the second on, into spare
  // records linked by Next. No pairs: `first` stays as it was (zero).
  void WriteChain(IP_ADDR_STRING& first, const std::vector<AddressPair>& pairs);

 private:
  IP_ADDR_STRING* next_;
};

// Spare records a chain of `count` entries needs besides its embedded first.
inline std::size_t SpareFor(std::size_t count) { return count > 1 ? count - 1 : 0; }

}  // namespace dev::sim
