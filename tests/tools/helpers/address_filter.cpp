// vq-address-filter FAMILY... -- COMMAND [ARG]...: runs COMMAND with socket(2) refused
// (EAFNOSUPPORT) for every address family but those named (AF_UNIX, AF_INET, AF_INET6,
// AF_NETLINK, AF_PACKET), by a seccomp filter as systemd's RestrictAddressFamilies= installs
// one; system calls of a foreign architecture end the process (SystemCallArchitectures=native).
// For the tests of the service unit, which run its command line under the unit's families.

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture for this machine"
#endif

struct Family {
  const char* name;
  unsigned value;
};
constexpr Family kFamilies[] = {{"AF_UNIX", AF_UNIX},
                                {"AF_INET", AF_INET},
                                {"AF_INET6", AF_INET6},
                                {"AF_NETLINK", AF_NETLINK},
                                {"AF_PACKET", AF_PACKET}};

int usage() {
  std::fprintf(stderr, "usage: vq-address-filter FAMILY... -- COMMAND [ARG]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<unsigned> allowed;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    bool known = false;
    for (const Family& f : kFamilies) {
      if (std::strcmp(argv[i], f.name) == 0) {
        allowed.push_back(f.value);
        known = true;
      }
    }
    if (!known) {
      std::fprintf(stderr, "vq-address-filter: unknown address family \"%s\"\n", argv[i]);
      return 2;
    }
  }
  if (i + 1 >= argc) return usage();

  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      // The family is an int: the low half of the first argument on a little-endian machine.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
  };
  // Each allowed family jumps over the refusal to the final ALLOW.
  for (std::size_t k = 0; k < allowed.size(); ++k) {
    const auto over = static_cast<unsigned char>(allowed.size() - k);
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, allowed[k], over, 0));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAFNOSUPPORT));
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    std::fprintf(stderr, "vq-address-filter: no seccomp filter: %s\n", std::strerror(errno));
    return 125;
  }
  execvp(argv[i + 1], argv + i + 1);
  std::fprintf(stderr, "vq-address-filter: %s: %s\n", argv[i + 1], std::strerror(errno));
  return 127;
}
