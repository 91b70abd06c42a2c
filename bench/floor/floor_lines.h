/* What both acquisition floors share: opening their meters' lines from KIND:PATH arguments, and
 * the CPU time between two getrusage figures. */
#ifndef VQ_FLOOR_LINES_H
#define VQ_FLOOR_LINES_H

#include <fcntl.h>
#include <stdio.h>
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

static long cpu_us_between(const struct rusage* before, const struct rusage* after) {
  return (after->ru_utime.tv_sec - before->ru_utime.tv_sec) * 1000000L +
         (after->ru_utime.tv_usec - before->ru_utime.tv_usec) +
         (after->ru_stime.tv_sec - before->ru_stime.tv_sec) * 1000000L +
         (after->ru_stime.tv_usec - before->ru_stime.tv_usec);
}

#endif
