/*
 * Logs a size-protocol call and settles it: forced failures first, then nothing to report, then a
 * missing or short buffer, and otherwise a fill.
 */
#include "device/sim/net/size_protocol.h"

namespace dev::sim {

SizeAnswer Answer(Network& net, const SizeQuery& query, const ForcedResults& forced, const void* buffer, PULONG size) {
  bool filling = buffer != nullptr;
  net.Log(std::string(query.name) + (filling ? " fill" : " size"));
  if (size == nullptr) return {false, ERROR_INVALID_PARAMETER};

  std::optional<DWORD> force = filling ? forced.fill : forced.sizeQuery;
  ULONG reported = forced.reportedSize.value_or(query.needed);
  if (force && *force != NO_ERROR) {
    if (*force == query.tooSmall) *size = reported;
    return {false, *force};
  }
  // Even a forced NO_ERROR skips this answer.
  if (query.nothingToReport && !force) return {false, *query.nothingToReport};
  // Compared with the true need, so a smaller reportedSize cannot lead to a fill beyond the size
  // the caller stated.
  if (!filling || *size < query.needed) {
    *size = reported;
    return {false, force ? NO_ERROR : query.tooSmall};
  }
  return {true, NO_ERROR};
}

}  // namespace dev::sim
