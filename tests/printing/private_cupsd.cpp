/*
 * Runs a private CUPS scheduler for the printing tests. start() makes a folder under /tmp and
 * writes cupsd.conf and cups-files.conf so that the listening socket and every path stay inside
 * it. It then points this process's CUPS client environment at that socket, spawns cupsd and polls
 * until the socket accepts a connection. Queues are changed by running lpadmin as a waited-for
 * child, and job_count asks the scheduler through libcups. stop() ends the child, restores the
 * saved environment and deletes the folder; the constructor also calls it when start() throws, so
 * a partial start is undone.
 */
#include "private_cupsd.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// The environment is handed to every spawned child, so cupsd and lpadmin see the CUPS_SERVER and
// CUPS_SERVERROOT values that start() has set by then.
extern char** environ;

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// cupsd and lpadmin live in sbin folders that a non-root PATH may lack.
std::optional<fs::path> find_program(const std::string& name) {
  // PATH entries come first, in their order, then the fixed folders; the first executable match
  // wins, so a copy earlier in PATH shadows the system one. Empty PATH entries are skipped rather
  // than taken as the current folder.
  std::vector<fs::path> folders;
  if (const char* path = std::getenv("PATH")) {
    std::stringstream entries(path);
    for (std::string entry; std::getline(entries, entry, ':');) {
      if (!entry.empty()) folders.emplace_back(entry);
    }
  }
  for (const char* extra : {"/usr/sbin", "/usr/local/sbin", "/sbin", "/usr/bin"}) {
    folders.emplace_back(extra);
  }
  for (const auto& folder : folders) {
    const fs::path candidate = folder / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// A file that cannot be opened yields an empty string instead of an error, so failure messages
// that append logs can still be built.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Only a failed write throws, so a config file that cannot be written stops start() before cupsd
// is spawned.
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.native());
}

// Runs `program` with `arguments` (no shell), output to `log`; returns the pid.
pid_t spawn(const fs::path& program, const std::vector<std::string>& arguments,
            const fs::path& log) {
  // posix_spawn wants non-const char pointers, so argv points into local copies that stay alive
  // until the call returns; argv[0] is the program path and the list ends with a null pointer.
  std::vector<char*> argv;
  std::string program_text = program.native();
  argv.push_back(program_text.data());
  std::vector<std::string> copies = arguments;
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdin is /dev/null and its stdout is appended to `log`, so repeated lpadmin runs
  // add to one file; stderr then duplicates that stdout.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno, which is why that number goes
  // to strerror.
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    throw std::runtime_error("cannot start " + program.native() + ": " + std::strerror(failed));
  }
  return pid;
}

// A successful connect means cupsd is listening. The descriptor is closed at once and is
// close-on-exec, so it cannot leak into a child spawned meanwhile. The zeroed address keeps
// sun_path terminated even when strncpy truncates.
bool socket_answers(const fs::path& socket_path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

// cupsd is checked before lpadmin, so only the first missing program is reported.
std::optional<std::string> PrivateCupsd::unavailable_reason() {
  if (!find_program("cupsd")) {
    return "cupsd is not installed (Debian package cups-daemon), so the private CUPS "
           "scheduler these printing tests need cannot run; skipping them";
  }
  if (!find_program("lpadmin")) {
    return "lpadmin is not installed (Debian package cups-client), so no test queue can be "
           "made; skipping the private-CUPS printing tests";
  }
  return std::nullopt;
}

// start() can throw after creating the folder, changing the environment or spawning cupsd. stop()
// undoes only what exists, because each part is guarded by its own state.
PrivateCupsd::PrivateCupsd() {
  try {
    start();
  } catch (...) {
    stop();
    throw;
  }
}

void PrivateCupsd::start() {
  std::string pattern = "/tmp/vantrel-cupsd-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  }
  folder_ = pattern;
  ::chmod(folder_.c_str(), 0755);
  for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log"}) {
    fs::create_directories(folder_ / sub);
  }
  const fs::path socket_path = folder_ / "cups.sock";

  write_file(folder_ / "cupsd.conf",
             "Listen " + socket_path.native() +
                 "\n"
                 "LogLevel debug\n"
                 "WebInterface No\n"
                 "Browsing No\n"
                 "DefaultShared No\n"
                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                 "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n");
  std::string files =
      "ServerRoot " + folder_.native() + "\nRequestRoot " + (folder_ / "spool").native() +
      "\nCacheDir " + (folder_ / "cache").native() + "\nStateDir " + (folder_ / "state").native() +
      "\nTempDir " + (folder_ / "spool/tmp").native() + "\nAccessLog " +
      (folder_ / "log/access_log").native() + "\nErrorLog " + (folder_ / "log/error_log").native() +
      "\nPageLog " + (folder_ / "log/page_log").native() + "\nPrintcap " +
      (folder_ / "printcap").native() + "\n";
  // As root, no User, Group or SystemGroup lines are written. Otherwise the caller's own names are
  // used, and a name that cannot be looked up is left out.
  if (::geteuid() != 0) {
    // Not root: cupsd stays who it is, and lpadmin needs the caller's group
    // to be the administrators' group.
    const passwd* user = ::getpwuid(::geteuid());
    const group* primary = ::getgrgid(::getegid());
    if (user != nullptr) files += std::string("User ") + user->pw_name + "\n";
    if (primary != nullptr) {
      files += std::string("Group ") + primary->gr_name + "\n";
      files += std::string("SystemGroup ") + primary->gr_name + "\n";
    }
  }
  write_file(folder_ / "cups-files.conf", files);

  // The client side of this process and of lpadmin: this scheduler only, and
  // none of the user's or the machine's CUPS client settings or defaults.
  const std::pair<const char*, std::optional<std::string>> environment[] = {
      {"CUPS_SERVER", socket_path.native()},
      {"CUPS_SERVERROOT", folder_.native()},
      {"HOME", folder_.native()},
      {"LPDEST", std::nullopt},
      {"PRINTER", std::nullopt},
  };
  // Each variable's previous value is saved before it is changed, with nothing recorded for an
  // unset one, so stop() can put back or unset exactly what was there.
  for (const auto& [name, value] : environment) {
    const char* previous = std::getenv(name);
    saved_environment_.emplace_back(name,
                                    previous ? std::optional<std::string>(previous) : std::nullopt);
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Clearing the cached server makes the next libcups call in this thread read CUPS_SERVER again.
  cupsSetServer(nullptr);  // libcups caches the server name per thread

  // -f keeps cupsd in the foreground, so pid_ is the scheduler itself and stop() can signal and
  // reap it.
  pid_ = spawn(
      *find_program("cupsd"),
      {"-f", "-c", (folder_ / "cupsd.conf").native(), "-s", (folder_ / "cups-files.conf").native()},
      folder_ / "log/cupsd.out");
  // The socket is polled every 50 ms, so the 20 s limit allows roughly 400 tries.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!socket_answers(socket_path)) {
    int status = 0;
    // If the child has already exited it has been reaped here, so pid_ is set to -1 to keep stop()
    // from signalling or waiting on that pid again.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("cupsd exited at start-up:\n" +
                               read_file(folder_ / "log/cupsd.out") + error_log());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("cupsd did not open its socket within 20 s:\n" + error_log());
    }
    std::this_thread::sleep_for(50ms);
  }
}

PrivateCupsd::~PrivateCupsd() { stop(); }

// cupsd gets SIGTERM and up to 10 s, polled every 20 ms, to exit; after that SIGKILL and a
// blocking wait reap it.
void PrivateCupsd::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    pid_ = -1;
  }
  for (const auto& [name, value] : saved_environment_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  // Clearing the list, pid_ and folder_ makes a second stop() do nothing.
  saved_environment_.clear();
  cupsSetServer(nullptr);
  if (!folder_.empty()) {
    std::error_code ignored;
    // Errors are collected instead of thrown, because stop() also runs in the destructor.
    fs::remove_all(folder_, ignored);
    folder_.clear();
  }
}

// Blocks until lpadmin exits. A nonzero exit or death by a signal throws with lpadmin's output and
// the tail of the scheduler log.
void PrivateCupsd::run_lpadmin(const std::vector<std::string>& arguments) {
  const fs::path log = folder_ / "log/lpadmin.out";
  const pid_t pid = spawn(*find_program("lpadmin"), arguments, log);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("lpadmin failed:\n" + read_file(log) + error_log());
  }
}

void PrivateCupsd::add_raw_queue(const std::string& name, std::uint16_t port) {
  // -E enables the queue and makes it accept jobs.
  run_lpadmin({"-p", name, "-E", "-v", "socket://127.0.0.1:" + std::to_string(port), "-m", "raw"});
}

void PrivateCupsd::remove_queue(const std::string& name) { run_lpadmin({"-x", name}); }

void PrivateCupsd::set_default(const std::string& name) { run_lpadmin({"-d", name}); }

int PrivateCupsd::job_count(const std::string& queue) const {
  // cupsServer() returns the socket path taken from CUPS_SERVER; the connection is blocking with a
  // 30000 ms timeout.
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              30000, nullptr);
  if (http == nullptr) throw std::runtime_error("cannot reach the private cupsd");
  cups_job_t* jobs = nullptr;
  // A user argument of 0 counts jobs of all users, and CUPS_WHICHJOBS_ALL includes completed ones.
  const int count = cupsGetJobs2(http, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  cupsFreeJobs(count, jobs);
  httpClose(http);
  return count;
}

std::string PrivateCupsd::error_log() const {
  // The end is what explains a failure; the debug log grows large.
  const std::string log = read_file(folder_ / "log/error_log");
  // Only the last 6000 bytes are kept: a 10000-byte log returns the bytes from offset 4000 to its
  // end.
  constexpr std::size_t kTail = 6000;
  return log.size() > kTail ? log.substr(log.size() - kTail) : log;
}

}  // namespace vantrel::testing
