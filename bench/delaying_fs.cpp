// delaying_fs - the file system of the file-server benchmark: it mirrors FOLDER at MOUNTPOINT
// (mirror_fs.h: nothing cached, locks taken on the folder's files), waits a set time before it
// serves each request that a client waits for, as a round trip to a file server takes, and
// counts the requests it served by kind into the shared file FILE (request_counts.h).
//
//   delaying_fs [--delay-us N] [--counts FILE] FOLDER MOUNTPOINT     (N default 500)
//
// It stays in the foreground and serves requests on kWorkers threads side by side, as a server
// serves its clients. It unmounts on SIGTERM, SIGINT or SIGHUP, when the process that started
// it ends (so that a benchmark killed in mid-run leaves nothing mounted), or when it is
// unmounted from outside (fusermount3 -u); then it prints what it served to standard error.
// Exit codes: 0 after an unmount, 1 on bad arguments or an unreadable FOLDER, 2 when it cannot
// mount (no FUSE here, or /dev/fuse not to be used).
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mirror_fs.h"
#include "request_counts.h"

namespace {

constexpr int kWorkers = 8;
constexpr std::int64_t kDefaultDelayMicroseconds = 500;

struct Options {
  std::int64_t delayNanoseconds = kDefaultDelayMicroseconds * 1000;
  std::string counts;
  std::string folder;
  std::string mountPoint;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: delaying_fs [--delay-us N] [--counts FILE] FOLDER MOUNTPOINT "
               "(N default %lld)\n",
               static_cast<long long>(kDefaultDelayMicroseconds));
  std::exit(1);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  std::vector<std::string> places;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--delay-us" && i + 1 < argc) {
      char* end = nullptr;
      const long long microseconds = std::strtoll(argv[++i], &end, 10);
      if (*end != '\0' || microseconds < 0) Usage();
      options.delayNanoseconds = microseconds * 1000;
    } else if (argument == "--counts" && i + 1 < argc) {
      options.counts = argv[++i];
    } else if (argument.starts_with("--")) {
      Usage();
    } else {
      places.push_back(argument);
    }
  }
  if (places.size() != 2) Usage();
  options.folder = places[0];
  options.mountPoint = places[1];
  return options;
}

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Waits `nanoseconds` from now; the nanoseconds it took.
std::uint64_t Wait(std::int64_t nanoseconds) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const std::int64_t end = Nanoseconds(start) + nanoseconds;
  const timespec until{static_cast<time_t>(end / 1'000'000'000), end % 1'000'000'000};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(Nanoseconds(now) - Nanoseconds(start));
}

struct Server {
  fuse_session* session;
  RequestCounts* counts;
  std::int64_t delayNanoseconds;
};

// One worker: takes the next request, counts it, waits the delay when a client waits for the
// answer, serves it. It is cancelled only while it waits for a request, never inside one.
void* Serve(void* argument) {
  const Server& server = *static_cast<const Server*>(argument);
  // A thread's timer slack (50 us by default) would lengthen every wait by up to that much.
  prctl(PR_SET_TIMERSLACK, 1UL);
  fuse_buf buffer{};
  while (!fuse_session_exited(server.session)) {
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    const int size = fuse_session_receive_buf(server.session, &buffer);
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    if (size == -EINTR || size == -EAGAIN) continue;
    if (size <= 0) break;  // unmounted: the session has ended
    const int kind = RequestKindOf(buffer.mem, static_cast<std::size_t>(size));
    if (IsRoundTrip(kind) && server.delayNanoseconds > 0) {
      server.counts->waitedNanoseconds += Wait(server.delayNanoseconds);
    }
    // Counted before the answer, so that a client that has its answer finds it counted.
    server.counts->served[kind] += 1;
    fuse_session_process_buf(server.session, &buffer);
  }
  std::free(buffer.mem);
  return nullptr;
}

void PrintServed(const RequestCounts& counts) {
  const RequestTally tally = ReadTally(counts);
  std::fprintf(stderr, "delaying_fs: %llu round trips, %.1f ms waited: %s\n",
               static_cast<unsigned long long>(tally.RoundTrips()), tally.waitedNanoseconds / 1e6,
               tally.Breakdown().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const pid_t parent = getppid();
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) return 1;
  // The stop signals wait for the main thread, which unmounts; the workers inherit the mask.
  sigset_t stops;
  sigemptyset(&stops);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, signal);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  MirrorFolder folder(options.folder);
  if (!folder.Opened()) {
    std::fprintf(stderr, "delaying_fs: cannot open %s: %s\n", options.folder.c_str(),
                 std::strerror(errno));
    return 1;
  }
  RequestCounts* counts =
      options.counts.empty() ? new RequestCounts{} : MapRequestCounts(options.counts);
  if (counts == nullptr) {
    std::fprintf(stderr, "delaying_fs: cannot map %s: %s\n", options.counts.c_str(),
                 std::strerror(errno));
    return 1;
  }

  const char* fuseArguments[] = {argv[0], "-o", "fsname=delaying_fs,subtype=delaying_fs"};
  fuse_args arguments = FUSE_ARGS_INIT(3, const_cast<char**>(fuseArguments));
  fuse_session* session =
      fuse_session_new(&arguments, &MirrorOperations(), sizeof(fuse_lowlevel_ops), &folder);
  if (session == nullptr || fuse_session_mount(session, options.mountPoint.c_str()) != 0) {
    std::fprintf(stderr, "delaying_fs: cannot mount %s at %s\n", options.folder.c_str(),
                 options.mountPoint.c_str());
    return 2;
  }

  Server server{session, counts, options.delayNanoseconds};
  std::vector<pthread_t> workers(kWorkers);
  for (pthread_t& worker : workers) pthread_create(&worker, nullptr, Serve, &server);
  const timespec tick{0, 100'000'000};
  while (!fuse_session_exited(session) && sigtimedwait(&stops, nullptr, &tick) < 0) {
  }
  fuse_session_exit(session);
  for (const pthread_t worker : workers) {
    pthread_cancel(worker);
    pthread_join(worker, nullptr);
  }
  fuse_session_unmount(session);
  fuse_session_destroy(session);
  PrintServed(*counts);
  return 0;
}
