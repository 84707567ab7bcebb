// Objects that outlive one call and that the page refers to by number (a
// found update, say). The page frees one with "plugin:resources|close".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vantrel::framework {

class Resource {
 public:
  virtual ~Resource() = default;
};

// "resource id {} is invalid"
inline std::string invalid_resource_text(std::uint64_t rid) {
  return "resource id " + std::to_string(rid) + " is invalid";
}

// Shared between the command worker and the plugins' own threads.
class ResourceTable {
 public:
  std::uint32_t add(std::shared_ptr<Resource> resource) {
    std::lock_guard lock(mutex_);
    const std::uint32_t rid = next_rid_++;
    items_.emplace(rid, std::move(resource));
    return rid;
  }

  // The resource `rid` if it is open and of type T.
  template <typename T>
  std::shared_ptr<T> get(std::uint64_t rid) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find(rid);
    return it == items_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
  }

  // False when `rid` was not open. A holder of the resource keeps it alive
  // until it lets go.
  bool close(std::uint64_t rid) {
    std::lock_guard lock(mutex_);
    return items_.erase(rid) > 0;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::uint64_t, std::shared_ptr<Resource>> items_;
  std::uint32_t next_rid_ = 1;
};

}  // namespace vantrel::framework
