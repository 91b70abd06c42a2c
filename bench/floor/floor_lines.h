/* What both acquisition floors share: their command line and opening their meters' lines, and
 * the CPU time between two getrusage figures. */
#ifndef VQ_FLOOR_LINES_H
#define VQ_FLOOR_LINES_H

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

/* Opens each KIND:PATH of `args` raw and non-blocking into `fds`, with `polled` 1 for KIND p
 * (a polled meter, frames end with CR) and 0 for s (it streams, frames end with ETX). 0 on
 * success, else the exit status: 2 for a bad argument, 1 for a line that does not open. */
static int open_lines(int count, char** args, int* fds, int* polled) {
  for (int i = 0; i < count; ++i) {
    const char* arg = args[i];
    if ((arg[0] != 'p' && arg[0] != 's') || arg[1] != ':') return 2;
    polled[i] = arg[0] == 'p';
    const int fd = open(arg + 2, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      perror(arg + 2);
      return 1;
    }
    struct termios t;
    if (tcgetattr(fd, &t) == 0) {
      cfmakeraw(&t);
      t.c_cc[VMIN] = 1;
      t.c_cc[VTIME] = 0;
      tcsetattr(fd, TCSANOW, &t);
    }
    tcflush(fd, TCIFLUSH);
    fds[i] = fd;
  }
  return 0;
}

struct floor_args {
  long warmup;
  double seconds;
  double period_ms;
  int lines;
};

/* Reads WARMUP_CYCLES SECONDS PERIOD_MS KIND:PATH... (at most `max_lines` lines) into `a` and
 * opens the lines. 0 on success, else the exit status. */
static int floor_start(int argc, char** argv, int max_lines, struct floor_args* a, int* fds,
                       int* polled) {
  if (argc < 5 || argc - 4 > max_lines) {
    fprintf(stderr, "usage: %s WARMUP_CYCLES SECONDS PERIOD_MS KIND:PATH...\n", argv[0]);
    return 2;
  }
  a->warmup = atol(argv[1]);
  a->seconds = atof(argv[2]);
  a->period_ms = atof(argv[3]);
  a->lines = argc - 4;
  return open_lines(a->lines, argv + 4, fds, polled);
}

static long cpu_us_between(const struct rusage* before, const struct rusage* after) {
  return (after->ru_utime.tv_sec - before->ru_utime.tv_sec) * 1000000L +
         (after->ru_utime.tv_usec - before->ru_utime.tv_usec) +
         (after->ru_stime.tv_sec - before->ru_stime.tv_sec) * 1000000L +
         (after->ru_stime.tv_usec - before->ru_stime.tv_usec);
}

#endif
