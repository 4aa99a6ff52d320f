#include "driver/termination_signals.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace qiro {

namespace {

// Room for the files of the three outputs: each a temporary file and an older file.
constexpr int kPlaces = 8;

// A place of the list. The handler reads a place only while listed is set, and set() writes
// the path before it sets listed, so that the handler never reads a path being written.
struct Place {
  std::atomic<bool> taken{false};
  std::atomic<bool> listed{false};
  char path[PATH_MAX] = {};
};

Place places[kPlaces];

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Removes the listed regular files, then raises the signal again in its default action. Uses
// only calls that are safe in a signal handler.
void on_termination(int signal_number) {
  for (Place& place : places) {
    if (!place.listed.load()) continue;
    struct stat info {};
    if (::lstat(place.path, &info) == 0 && S_ISREG(info.st_mode)) ::unlink(place.path);
  }
  ::signal(signal_number, SIG_DFL);
  sigset_t raised;
  ::sigemptyset(&raised);
  ::sigaddset(&raised, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &raised, nullptr);
  ::raise(signal_number);
}

}  // namespace

void remove_listed_files_on_termination() {
  for (const int signal_number : kSignals) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
      continue;
    struct sigaction handler {};
    handler.sa_handler = on_termination;
    ::sigemptyset(&handler.sa_mask);
    for (const int other : kSignals) ::sigaddset(&handler.sa_mask, other);
    handler.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &handler, nullptr);
  }
}

RemovalOnTermination::RemovalOnTermination() {
  for (int place = 0; place < kPlaces; ++place) {
    if (!places[place].taken.exchange(true)) {
      place_ = place;
      return;
    }
  }
}

RemovalOnTermination::~RemovalOnTermination() {
  if (place_ < 0) return;
  clear();
  places[place_].taken.store(false);
}

void RemovalOnTermination::set(const std::string& path) {
  if (place_ < 0) return;
  Place& place = places[place_];
  place.listed.store(false);
  if (path.size() >= sizeof place.path) return;
  std::memcpy(place.path, path.c_str(), path.size() + 1);
  place.listed.store(true);
}

void RemovalOnTermination::clear() {
  if (place_ >= 0) places[place_].listed.store(false);
}

}  // namespace qiro
