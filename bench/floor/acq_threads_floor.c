/* The least the acquisition's own thread structure costs on the acquisition benchmark's meters,
 * beside the one-thread floor (acq_floor.c): a user-interface thread with the poll timer and the
 * evaluation message, one reader thread per line woken by an auto-reset event of its own, and a
 * monitor thread. The reader that completes a cycle paces it as the session does (asks for the
 * evaluation no earlier than 100 ms before the period ends, polls again 50 ms after). Nothing is
 * decoded, timed out, recorded or drawn: what it costs is the wake-ups and system calls the
 * structure needs.
 *
 *   velquor-acq-threads-floor WARMUP_CYCLES SECONDS PERIOD_MS KIND:PATH...
 *
 * KIND is p for a polled meter (its frame ends with CR) or s for one that streams (ETX).
 * It prints one line: readings cpu_us voluntary_switches involuntary_switches, counted over the
 * SECONDS after the warm-up cycles. */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "floor_lines.h"

#define MAX_LINES 4

/* An auto-reset event: at most one pending signal. */
struct event {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  int set;
};

static void event_init(struct event* e) {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_mutex_init(&e->mutex, NULL);
  pthread_cond_init(&e->cond, &attr);
  pthread_condattr_destroy(&attr);
  e->set = 0;
}

static void event_set(struct event* e) {
  pthread_mutex_lock(&e->mutex);
  e->set = 1;
  pthread_cond_signal(&e->cond);
  pthread_mutex_unlock(&e->mutex);
}

/* Waits for the signal, or until `until_ns` (CLOCK_MONOTONIC) when it is above 0; 1 when
 * signalled. */
static int event_wait(struct event* e, int64_t until_ns) {
  pthread_mutex_lock(&e->mutex);
  while (!e->set) {
    if (until_ns > 0) {
      struct timespec t = {(time_t)(until_ns / 1000000000), (long)(until_ns % 1000000000)};
      if (pthread_cond_timedwait(&e->cond, &e->mutex, &t) == ETIMEDOUT) break;
    } else {
      pthread_cond_wait(&e->cond, &e->mutex);
    }
  }
  const int was = e->set;
  e->set = 0;
  pthread_mutex_unlock(&e->mutex);
  return was;
}

static int64_t now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static int lines;
static int line_fd[MAX_LINES];
static int polled[MAX_LINES];
static struct event poll_event[MAX_LINES];
static struct event monitor_event;
static struct event pause_event; /* never signalled: the readers' and the monitor's sleeps */
static atomic_int frame_ready[MAX_LINES];
static atomic_int poll_pending[MAX_LINES];
static atomic_int watchdog;
static atomic_int ending;
static atomic_long readings;
static atomic_llong last_poll_ns;
static int64_t period_ns;
static pthread_mutex_t cycle_mutex = PTHREAD_MUTEX_INITIALIZER;
static int evaluate_fd;

static void poll_ports(void) {
  for (int i = 0; i < lines; ++i) {
    if (atomic_load(&frame_ready[i]) || atomic_load(&poll_pending[i])) continue;
    if (polled[i] && write(line_fd[i], "D", 1) != 1) exit(1);
    atomic_store(&poll_pending[i], 1);
    event_set(&poll_event[i]);
  }
  event_set(&monitor_event);
  atomic_store(&last_poll_ns, now_ns());
}

static void complete_cycle(void) {
  const int64_t rest = period_ns - (now_ns() - atomic_load(&last_poll_ns));
  if (rest > 150000000) event_wait(&pause_event, now_ns() + rest - 100000000);
  const uint64_t one = 1;
  if (write(evaluate_fd, &one, sizeof one) != sizeof one) exit(1);
  atomic_store(&watchdog, 4);
  event_wait(&pause_event, now_ns() + 50000000);
  if (!atomic_load(&ending)) poll_ports();
}

static void* reader(void* arg) {
  const int i = (int)(intptr_t)arg;
  const unsigned char end = polled[i] ? '\r' : 0x03;
  for (;;) {
    event_wait(&poll_event[i], 0);
    if (atomic_load(&ending)) return NULL;
    for (;;) {
      struct pollfd p = {line_fd[i], POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      unsigned char buf[4096];
      const ssize_t n = read(line_fd[i], buf, sizeof buf);
      if (n <= 0) break;
      if (memchr(buf, end, (size_t)n) != NULL) break;
    }
    atomic_fetch_add(&readings, 1);
    atomic_store(&poll_pending[i], 0);
    pthread_mutex_lock(&cycle_mutex);
    atomic_store(&frame_ready[i], 1);
    int all = 1;
    for (int q = 0; q < lines; ++q) all = all && atomic_load(&frame_ready[q]);
    pthread_mutex_unlock(&cycle_mutex);
    if (all) complete_cycle();
  }
}

static void* monitor(void* arg) {
  (void)arg;
  for (;;) {
    event_wait(&monitor_event, 0);
    if (atomic_load(&ending)) return NULL;
    atomic_store(&watchdog, 3);
    for (int step = 0; step < 3 && !atomic_load(&ending); ++step) {
      event_wait(&pause_event, now_ns() + 750000000);
      if (atomic_load(&watchdog) > 3) break;
      atomic_fetch_sub(&watchdog, 1);
    }
  }
}

int main(int argc, char** argv) {
  struct floor_args args;
  const int started = floor_start(argc, argv, MAX_LINES, &args, line_fd, polled);
  if (started != 0) return started;
  const long warmup = args.warmup;
  const double seconds = args.seconds;
  period_ns = (int64_t)(args.period_ms * 1e6);
  lines = args.lines;
  for (int i = 0; i < lines; ++i) event_init(&poll_event[i]);
  event_init(&monitor_event);
  event_init(&pause_event);
  evaluate_fd = eventfd(0, EFD_CLOEXEC);
  const int timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  if (evaluate_fd < 0 || timer_fd < 0) return 1;
  const struct itimerspec every = {{(time_t)(period_ns / 1000000000), (long)(period_ns % 1000000000)},
                                   {(time_t)(period_ns / 1000000000), (long)(period_ns % 1000000000)}};
  timerfd_settime(timer_fd, 0, &every, NULL);

  pthread_t threads[MAX_LINES + 1];
  for (int i = 0; i < lines; ++i) pthread_create(&threads[i], NULL, reader, (void*)(intptr_t)i);
  pthread_create(&threads[lines], NULL, monitor, NULL);

  /* The user-interface thread: the evaluation message and the poll timer. */
  long cycles = 0;
  int64_t end_ns = 0;
  struct rusage before;
  memset(&before, 0, sizeof before);
  poll_ports();
  for (;;) {
    struct pollfd fds[2] = {{evaluate_fd, POLLIN, 0}, {timer_fd, POLLIN, 0}};
    if (poll(fds, 2, 2000) < 0 && errno != EINTR) return 1;
    uint64_t count;
    if (fds[1].revents & POLLIN) {
      if (read(timer_fd, &count, sizeof count) < 0) return 1;
      poll_ports();
    }
    if (fds[0].revents & POLLIN) {
      if (read(evaluate_fd, &count, sizeof count) < 0) return 1;
      for (int i = 0; i < lines; ++i) atomic_store(&frame_ready[i], 0);
      if (++cycles == warmup) {
        getrusage(RUSAGE_SELF, &before);
        end_ns = now_ns() + (int64_t)(seconds * 1e9);
        atomic_store(&readings, 0);
      }
    }
    if (cycles >= warmup && end_ns > 0 && now_ns() >= end_ns) break;
  }
  struct rusage after;
  getrusage(RUSAGE_SELF, &after);
  const long counted = atomic_load(&readings);
  const long cpu_us = cpu_us_between(&before, &after);
  printf("%ld %ld %ld %ld\n", counted, cpu_us, after.ru_nvcsw - before.ru_nvcsw,
         after.ru_nivcsw - before.ru_nivcsw);
  fflush(stdout);
  /* The threads are left blocked; exiting ends them. */
  _exit(0);
}
