/* The least a program can do to collect the readings of the acquisition benchmark's meters:
 * one thread, one poll() over all lines, one read() of what has come, a cycle at a fixed
 * period. Every cycle it writes the poll byte to the polled meters and reads until each line has
 * brought the byte that ends its frame; nothing is decoded, timed out or handed on.
 *
 *   velquor-acq-floor WARMUP_CYCLES SECONDS PERIOD_MS KIND:PATH...
 *
 * KIND is p for a polled meter (its frame ends with CR) or s for one that streams (ETX).
 * It prints one line: readings cpu_us voluntary_switches involuntary_switches, counted over the
 * SECONDS after the warm-up cycles. */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "floor_lines.h"

#define MAX_LINES 8

static double now_s(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void sleep_until(double at) {
  struct timespec t;
  t.tv_sec = (time_t)at;
  t.tv_nsec = (long)((at - (double)t.tv_sec) * 1e9);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, NULL) == EINTR) {
  }
}

int main(int argc, char** argv) {
  int line_fd[MAX_LINES];
  int polled[MAX_LINES];
  struct floor_args args;
  const int started = floor_start(argc, argv, MAX_LINES, &args, line_fd, polled);
  if (started != 0) return started;
  const long warmup = args.warmup;
  const double seconds = args.seconds;
  const double period = args.period_ms / 1000.0;
  const int lines = args.lines;
  struct pollfd fds[MAX_LINES];
  for (int i = 0; i < lines; ++i) fds[i].events = POLLIN;

  long cycles = 0, readings = 0;
  double end = 0;
  struct rusage before;
  memset(&before, 0, sizeof before);
  double next = now_s();
  for (;;) {
    if (cycles == warmup) {
      getrusage(RUSAGE_SELF, &before);
      end = now_s() + seconds;
      readings = 0;
    }
    if (cycles >= warmup && now_s() >= end) break;
    int done[MAX_LINES];
    int waiting = lines;
    for (int i = 0; i < lines; ++i) {
      done[i] = 0;
      if (polled[i] && write(line_fd[i], "D", 1) != 1) return 1;
    }
    const double give_up = now_s() + 2.0;
    while (waiting > 0 && now_s() < give_up) {
      for (int i = 0; i < lines; ++i) fds[i].fd = done[i] ? -1 : line_fd[i];
      if (poll(fds, (nfds_t)lines, 2000) < 0 && errno != EINTR) return 1;
      for (int i = 0; i < lines; ++i) {
        if (done[i] || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        unsigned char buf[4096];
        const ssize_t n = read(line_fd[i], buf, sizeof buf);
        if (n <= 0) continue;
        if (memchr(buf, polled[i] ? '\r' : 0x03, (size_t)n) != NULL) {
          done[i] = 1;
          --waiting;
          ++readings;
        }
      }
    }
    ++cycles;
    next += period;
    const double t = now_s();
    if (next < t) next = t;
    sleep_until(next);
  }
  struct rusage after;
  getrusage(RUSAGE_SELF, &after);
  const long cpu_us = cpu_us_between(&before, &after);
  printf("%ld %ld %ld %ld\n", readings, cpu_us, after.ru_nvcsw - before.ru_nvcsw,
         after.ru_nivcsw - before.ru_nivcsw);
  return 0;
}
