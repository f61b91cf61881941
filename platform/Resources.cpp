/*
 * Keeps one process-wide map from type and id to byte spans, with a mutex that lookup,
 * registration and removal each hold while they touch it. Only the spans are stored, so the bytes
 * stay the registrant's.
 */
#include "platform/Resources.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace platform {
namespace {

struct Table {
  std::mutex mutex;
  std::map<std::pair<std::string, int>, ResourceBytes, std::less<>> entries;
};

// Function-local so registration from static initialisers in any order is safe.
Table& table() {
  static Table t;
  return t;
}

}  // namespace

ResourceBytes FindResource(std::string_view type, int id) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.entries.find(std::pair<std::string, int>(type, id));
  // The span is copied out under the lock, so removing the entry later does not change what the
  // caller holds.
  return it == t.entries.end() ? ResourceBytes{} : it->second;
}

void RegisterResource(std::string_view type, int id, ResourceBytes bytes) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.entries[{std::string(type), id}] = bytes;
}

void UnregisterResource(std::string_view type, int id) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.entries.erase({std::string(type), id});
}

}  // namespace platform
