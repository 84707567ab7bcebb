// A CUPS scheduler of the tests' own, in a temporary folder, with raw queues
// that deliver to loopback listeners. The machine's own CUPS is never touched:
// the scheduler listens only on a socket inside the folder, keeps every file
// there, and this process reaches it through CUPS_SERVER.
//
// What it takes on this machine (Debian 12, CUPS 2.4):
//   cupsd -f -c <dir>/cupsd.conf -s <dir>/cups-files.conf
// with "Listen <dir>/cups.sock" and every path of cups-files.conf inside the
// folder ("Printcap" too, or cupsd writes /etc/printcap). -f keeps it in the
// foreground as our child, so the fixture can stop it by its pid.
// As root, nothing more: cupsd runs its backends as the "lp" user, so the
// folder must be traversable by others (0755) and must live where "lp" can
// reach it; it is made under /tmp rather than a $TMPDIR that may be private,
// which also keeps the socket path within the 108 bytes a Unix socket name
// may have. As another user, cupsd cannot switch users and refuses lpadmin
// ("Forbidden") unless the caller is in its SystemGroup, so "User", "Group"
// and "SystemGroup" are set to the caller's own.
// Queues are raw (lpadmin -m raw, which warns that raw queues are deprecated
// but works) with a socket:// device: a file: device reports raw jobs
// complete without writing them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::testing {

class PrivateCupsd {
 public:
  // Why no private scheduler can be started here (cupsd or lpadmin is not
  // installed), or nothing when it can.
  static std::optional<std::string> unavailable_reason();

  // Starts the scheduler and waits until it answers; throws with the
  // scheduler's log when it does not come up.
  PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;
  // Stops the scheduler, restores the environment and removes the folder.
  ~PrivateCupsd();

  const std::filesystem::path& folder() const { return folder_; }

  // lpadmin -p NAME -E -v socket://127.0.0.1:PORT -m raw
  void add_raw_queue(const std::string& name, std::uint16_t port);
  void remove_queue(const std::string& name);
  // lpadmin -d NAME
  void set_default(const std::string& name);
  // All jobs the scheduler knows for `queue`, finished ones included.
  int job_count(const std::string& queue) const;
  std::string error_log() const;

 private:
  void start();
  void stop();
  void run_lpadmin(const std::vector<std::string>& arguments);

  std::filesystem::path folder_;
  pid_t pid_ = -1;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_environment_;
};

}  // namespace vantrel::testing
