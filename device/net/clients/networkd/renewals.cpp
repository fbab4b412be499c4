#include "device/net/clients/networkd/renewals.h"

#include "device/core/trace.h"
#include "device/net/time_sum.h"

namespace dev::net::networkd {
namespace {

constexpr int64_t kSecond = 1'000'000'000;
// Two accounts of one setting lie within this of each other; two settings
// lie seconds apart (a renewal comes at half the lease, the least lease a
// server gives is a minute).
constexpr int64_t kOneSetting = kSecond;
constexpr size_t kMostKept = 4096;

bool OfOneSetting(int64_t a, int64_t b) {
  const int64_t apart = TimeBefore(a, b);
  return apart > -kOneSetting && apart < kOneSetting;
}

// A stamp's moment as CLOCK_MONOTONIC would have it, nanoseconds since
// 1970 GMT.
int64_t StampMoment(uint32_t centiseconds, const Clock& clock) {
  return TimeSum(clock.monotonicZero, int64_t{centiseconds} * 10'000'000);
}

// How far the file's time stands from the stamp's moment, when the two are
// of one setting.
std::optional<int64_t> FromStamp(const FileIdentity& file, uint32_t stamp, const Clock& clock) {
  const int64_t written = Nanoseconds(file.modifiedSeconds, file.modifiedNanoseconds);
  const int64_t moment = StampMoment(stamp, clock);
  if (!OfOneSetting(written, moment)) return std::nullopt;
  return written - moment;
}

}  // namespace

int64_t Renewals::Obtained(const Address& a, const FileIdentity& file, int64_t leaseTime, const AskBus& askBus,
                           const Clock& clock) {
  if (!a.haveLifetimes) return file.modifiedSeconds;
  const std::tuple setting{a.index, a.address, a.updatedCentiseconds};
  if (const auto known = known_.find(setting); known != known_.end()) return known->second;
  int64_t obtained = file.modifiedSeconds;
  if (const auto offset = FromStamp(file, a.updatedCentiseconds, clock)) {
    stampOffset_ = offset;
  } else {
    if (const auto created = FromStamp(file, a.createdCentiseconds, clock)) stampOffset_ = created;
    const int64_t byStamp = TimeSum(StampMoment(a.updatedCentiseconds, clock), stampOffset_.value_or(0));
    obtained = WholeSeconds(byStamp);
    if (const auto ends = askBus()) {
      const int64_t endsAt = TimeSum(clock.boottimeZero, Nanoseconds(*ends / 1'000'000, *ends % 1'000'000 * 1000));
      const int64_t byBus = TimeBefore(endsAt, Nanoseconds(leaseTime, 0));
      // An account of another setting (one made meanwhile) is none of this.
      if (OfOneSetting(byBus, byStamp)) {
        obtained = WholeSeconds(byBus);
      } else {
        core::Trace("net: networkd: its bus tells of another setting of the address");
      }
    }
  }
  if (known_.size() >= kMostKept) known_.clear();
  known_.emplace(setting, obtained);
  return obtained;
}

}  // namespace dev::net::networkd
