/*
 * Keeps a prepared copy of the adapter records that can be moved to any address. The constructor
 * writes the records once and notes the offset of each pointer that is set; CopyTo shifts those
 * pointers to the target's address when it differs from the last one, then copies the bytes.
 */
#include "device/net/records_image.h"

#include <cstring>

#include "device/net/platform_records.h"
#include "platform/iphelper.h"

namespace dev::net {

// The initializers depend on each other in member order: size_ before bytes_, bytes_ before base_.
RecordsImage::RecordsImage(const std::vector<Adapter>& adapters)
    : count_(adapters.size()),
      size_(AdapterRecordsSize(adapters)),
      bytes_(std::make_unique<std::byte[]>(size_)),
      base_(reinterpret_cast<uintptr_t>(bytes_.get())) {
  WriteAdapterRecords(adapters, bytes_.get());
  const auto note = [this](const void* pointer, const void* field) {
    if (pointer != nullptr) pointers_.push_back(static_cast<const std::byte*>(field) - bytes_.get());
  };
  auto* records = reinterpret_cast<IP_ADAPTER_INFO*>(bytes_.get());
  for (size_t i = 0; i < count_; ++i) {
    const IP_ADAPTER_INFO& r = records[i];
    note(r.Next, &r.Next);
    note(r.CurrentIpAddress, &r.CurrentIpAddress);
    for (const IP_ADDR_STRING* head :
         {&r.IpAddressList, &r.GatewayList, &r.DhcpServer, &r.PrimaryWinsServer, &r.SecondaryWinsServer})
      for (const IP_ADDR_STRING* e = head; e->Next != nullptr; e = e->Next) note(e->Next, &e->Next);
  }
}

void RecordsImage::PointInto(uintptr_t base) {
  // Moving from 0x1000 to 0x5000 adds 0x4000, so a pointer to 0x1040 becomes 0x5040.
  const uintptr_t shift = base - base_;  // unsigned: wraps to the same sum
  for (const size_t at : pointers_) {
    uintptr_t pointer;
    std::memcpy(&pointer, bytes_.get() + at, sizeof pointer);
    pointer += shift;
    std::memcpy(bytes_.get() + at, &pointer, sizeof pointer);
  }
  base_ = base;
}

void RecordsImage::CopyTo(void* buffer) {
  // This changes the image itself, so calls on one image must not overlap.
  if (const auto base = reinterpret_cast<uintptr_t>(buffer); base != base_) PointInto(base);
  std::memcpy(buffer, bytes_.get(), size_);
}

}  // namespace dev::net
