// The requests the portal has received, kept in memory for tests (GET /__requests) and written
// as JSON lines to an optional log file.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace portal {

class RequestLog {
 public:
  // An empty path writes no file. Returns false when the file cannot be opened.
  bool OpenFile(const std::string& path);

  // Records a request as it arrives, before it is answered, so a test that reads the log after
  // its response always finds it. Returns the record's sequence number.
  uint64_t Record(const httplib::Request& req);

  // Adds the fields of a form body (read only after routing begins) to a record; secrets are
  // masked. Handlers call it before they answer, Complete() at the latest.
  void AttachForm(uint64_t seq, const httplib::Request& req);

  // Adds the account of the session the request came with (never the session's token).
  void AttachPlayer(uint64_t seq, const std::string& account);

  // Completes a record with the status that was answered and writes it to the log file.
  void Complete(uint64_t seq, const httplib::Request& req, int status);

  // The records as a JSON array, oldest first; only those whose path starts with prefix.
  std::string ToJson(const std::string& pathPrefix) const;

  void Clear();

 private:
  struct Entry {
    uint64_t seq = 0;
    std::string time;  // ISO 8601, UTC, milliseconds
    std::string method;
    std::string path;
    std::string query;  // raw, bytes outside printable ASCII percent-encoded
    std::vector<std::pair<std::string, std::string>> params;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::pair<std::string, std::string>> form;  // secrets masked
    std::string player;                                     // the session's account, "" without one
    std::string remote;
    int status = 0;
    bool formAttached = false;
  };

  Entry* FindLocked(uint64_t seq);

  static std::string EntryJson(const Entry& e);

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  uint64_t nextSeq_ = 1;
  std::ofstream file_;
};

// True for form fields that carry a secret (passwords); the log keeps only a mask for them.
bool IsSecretField(const std::string& name);

}  // namespace portal
