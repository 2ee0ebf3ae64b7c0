// A child process forked from this one, for tests that must stop a process at an arbitrary moment: the
// child runs a function and reports progress through a pipe; the parent reads the reports and can end
// the child at once with a kill that nothing in the child can catch.
#pragma once

class HostChildProcess {
 public:
  using Body = int (*)(void* user, HostChildProcess* self);

  HostChildProcess() = default;
  // Kills and reaps a child that is still running.
  ~HostChildProcess();
  HostChildProcess(const HostChildProcess&) = delete;
  HostChildProcess& operator=(const HostChildProcess&) = delete;

  // Forks; the child runs body(user, this) and leaves with its result as exit status, without running
  // the parent's exit handlers. False when the process cannot be forked.
  bool start(Body body, void* user);
  // In the child: one progress byte to the parent.
  void report(char byte);
  // In the parent: waits for the next progress byte; false when the child ended or closed the pipe.
  bool waitReport(char* byte);
  // In the parent: SIGKILL, then reaps the child. True when the child was running until the kill.
  bool kill();
  // In the parent: waits for the child's end, at most `timeoutMs` milliseconds (without end when negative);
  // its exit status, or -1 when it did not exit normally (`endedBy`, when given, is then the signal that
  // ended it, else 0), or -2 when it still runs after the time (it is left running).
  int wait(int* endedBy = nullptr, int timeoutMs = -1);
  // In the parent: sends the signal `sig` to the running child.
  bool signal(int sig);

 private:
  int m_pid = -1;
  int m_readFd = -1;
  int m_writeFd = -1;
};
