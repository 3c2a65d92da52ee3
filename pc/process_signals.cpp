#include "pc/process_signals.h"

#include <csignal>

namespace wirefox::pc {

namespace {

volatile std::sig_atomic_t hangupSignal = 0;
volatile std::sig_atomic_t terminationSignal = 0;
volatile std::sig_atomic_t resizeSignal = 0;

extern "C" void OnHangup(int) {
  hangupSignal = 1;
}
extern "C" void OnTermination(int signal) {
  terminationSignal = signal;
}
extern "C" void OnResize(int) {
  resizeSignal = 1;
}
extern "C" void OnBrokenPipe(int) {}

void Catch(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // poll and ppoll still return early, so waits look again
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  Catch(SIGPIPE, OnBrokenPipe);
  Catch(SIGHUP, OnHangup);
  Catch(SIGTERM, OnTermination);
  Catch(SIGINT, OnTermination);
  Catch(SIGWINCH, OnResize);
}

bool TerminationRequested() {
  return terminationSignal != 0;
}

int TerminationSignal() {
  return terminationSignal;
}

bool HangupSignalled() {
  return hangupSignal != 0;
}

void ClearHangupSignal() {
  hangupSignal = 0;
}

bool TakeResizeSignal() {
  if (resizeSignal == 0) return false;
  resizeSignal = 0;
  return true;
}

}  // namespace wirefox::pc
