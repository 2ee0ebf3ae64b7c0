/*
 * Runs a function in a forked child that reports to the parent one byte at a time over a pipe.
 * start() forks; the child writes with report() to the write end, and the parent reads with
 * waitReport() from the read end. kill() or wait() reap the child and set m_pid to -1, after which
 * both return at once.
 */
#include "host/system/HostChildProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

HostChildProcess::~HostChildProcess() {
  if (m_pid > 0) kill();
  if (m_readFd >= 0) close(m_readFd);
}

bool HostChildProcess::start(Body body, void* user) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  // The child's copy of this object holds the write end, so report() works there; _exit skips the
  // exit handlers and stdio flushing inherited from the parent.
  if (pid == 0) {
    close(fds[0]);
    m_writeFd = fds[1];
    _exit(body(user, this));
  }
  close(fds[1]);
  m_pid = pid;
  m_readFd = fds[0];
  return true;
}

void HostChildProcess::report(char byte) {
  while (m_writeFd >= 0 && write(m_writeFd, &byte, 1) < 0 && errno == EINTR) {
  }
}

bool HostChildProcess::waitReport(char* byte) {
  if (m_readFd < 0) return false;
  for (;;) {
    ssize_t got = read(m_readFd, byte, 1);
    if (got == 1) return true;
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

bool HostChildProcess::kill() {
  if (m_pid <= 0) return false;
  ::kill(m_pid, SIGKILL);
  int status = 0;
  while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

int HostChildProcess::wait(int* endedBy, int timeoutMs) {
  if (endedBy) *endedBy = 0;
  if (m_pid <= 0) return -1;
  int status = 0;
  for (int waited = 0;; waited += 10) {
    const pid_t got = waitpid(m_pid, &status, timeoutMs < 0 ? 0 : WNOHANG);
    if (got == m_pid) break;
    if (got < 0 && errno != EINTR) return -1;
    if (got == 0) {
      // The child is polled every 10 ms: with timeoutMs 25 the checks run at 0, 10, 20 and 30 ms
      // before -2 is returned.
      if (waited >= timeoutMs) return -2;
      usleep(10000);
    }
  }
  m_pid = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (endedBy && WIFSIGNALED(status)) *endedBy = WTERMSIG(status);
  return -1;
}

bool HostChildProcess::signal(int sig) { return m_pid > 0 && ::kill(m_pid, sig) == 0; }
